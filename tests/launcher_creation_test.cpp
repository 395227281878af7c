// The apartment and launcher creation, through the platform's CoCreateInstance.
#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/platform_probe.h"

namespace {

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

TEST(Apartment, InitializeThatReturnsSFalseIsStillBalanced) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // someone else entered first
  EXPECT_EQ(ComInitialize(), S_FALSE);
  EXPECT_TRUE(IsComInitialized());
  ComUninitialize();
  EXPECT_TRUE(ApartmentEntered()) << "the other entry must stay";
  CoUninitialize();
  EXPECT_FALSE(ApartmentEntered());
}

TEST(LauncherCreation, NeedsTheApartment) {
  EXPECT_EQ(GetITovaskLauncherInstance(), nullptr);  // before
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  {
    FakeLauncherRegistration registration;
    ASSERT_TRUE(registration.registered());
    ITovaskLauncher* launcher = GetITovaskLauncherInstance();
    ASSERT_NE(launcher, nullptr);
    ASSERT_EQ(registration.created().size(), 1u);
    EXPECT_EQ(registration.created()[0]->references, 1u) << "exactly one reference for the caller";
    launcher->Release();
    EXPECT_EQ(registration.created()[0]->references, 0u);
  }
  ComUninitialize();
  EXPECT_EQ(GetITovaskLauncherInstance(), nullptr);  // after
}

TEST(LauncherCreation, UnregisteredLauncherGivesNull) {
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  EXPECT_EQ(GetITovaskLauncherInstance(), nullptr);
  ComUninitialize();
}

}  // namespace
