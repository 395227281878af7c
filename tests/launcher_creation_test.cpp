// The apartment and launcher creation, through the platform's CoCreateInstance.
#include <gtest/gtest.h>

#include "launcher/com_apartment.h"
#include "launcher/launcher_instance.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/platform_probe.h"

namespace {

// A second ComInitialize returns S_FALSE but is counted only once, so one ComUninitialize leaves
// the apartment. A further ComUninitialize finds nothing held and does nothing.
TEST(Apartment, SecondInitializeIsCountedOnceAndUninitializeBalancesIt) {
  ASSERT_FALSE(IsComInitialized());
  EXPECT_TRUE(SUCCEEDED(ComInitialize()));
  EXPECT_EQ(ComInitialize(), S_FALSE);
  EXPECT_TRUE(IsComInitialized());
  ComUninitialize();
  EXPECT_FALSE(IsComInitialized());
  EXPECT_FALSE(ApartmentEntered());
  ComUninitialize();  // nothing held: nothing to do
  EXPECT_FALSE(ApartmentEntered());
}

// When other code entered the apartment first, ComUninitialize undoes only this module's entry.
// Only the other code's CoUninitialize leaves the apartment.
TEST(Apartment, InitializeThatReturnsSFalseIsStillBalanced) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // someone else entered first
  EXPECT_EQ(ComInitialize(), S_FALSE);
  EXPECT_TRUE(IsComInitialized());
  ComUninitialize();
  EXPECT_TRUE(ApartmentEntered()) << "the other entry must stay";
  CoUninitialize();
  EXPECT_FALSE(ApartmentEntered());
}

// Outside the apartment, creation gives an empty reference. Inside it, the registered launcher is
// created with exactly one reference, which the LauncherReference gives back at the end of its
// scope.
TEST(LauncherCreation, NeedsTheApartment) {
  EXPECT_FALSE(GetITovaskLauncherInstance());  // before
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  {
    FakeLauncherRegistration registration;
    ASSERT_TRUE(registration.registered());
    {
      LauncherReference launcher = GetITovaskLauncherInstance();
      ASSERT_TRUE(launcher);
      ASSERT_EQ(registration.created().size(), 1u);
      EXPECT_EQ(registration.created()[0]->references, 1u) << "exactly one reference for the caller";
    }
    EXPECT_EQ(registration.created()[0]->references, 0u);
  }
  ComUninitialize();
  EXPECT_FALSE(GetITovaskLauncherInstance());  // after
}

// With the apartment entered but nothing registered, creation gives an empty reference.
TEST(LauncherCreation, UnregisteredLauncherGivesNull) {
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  EXPECT_FALSE(GetITovaskLauncherInstance());
  ComUninitialize();
}

}  // namespace
