// The owning launcher reference: how many references each way in takes, and
// that each one taken is given back exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "launcher/launcher_reference.h"
#include "tests/support/fake_launcher.h"

namespace {

// The launcher starts with one reference, its owner's (a record's, say), which
// no case may take away unless it adopted it.
struct ReferenceCase {
  // Label shown by SCOPED_TRACE, so a failing expectation names the case it came from.
  const char* what;
  // Builds the reference under test from a fake that starts each case holding one reference, its
  // owner's.
  std::function<LauncherReference(FakeLauncher&)> take;
  // Whether the returned reference still holds the launcher; only the reset case ends up empty.
  bool holds;
  // Count while the returned reference lives: 1 for the owner plus 1 for each reference held. A
  // retain therefore gives 2, and an adoption, which takes over the owner's reference, gives 1.
  ULONG whileHeld;
  // Count once the returned reference is destroyed. A retain falls back to the owner's 1; an
  // adopted reference gives the owner's reference back, so the count reaches 0.
  ULONG afterwards;
};

const ReferenceCase kReferenceCases[] = {
    {"retained", [](FakeLauncher& l) { return LauncherReference::Retain(&l); }, true, 2, 1},
    {"adopted", [](FakeLauncher& l) { return LauncherReference(&l); }, true, 1, 0},
    {"retained, then moved",
     [](FakeLauncher& l) {
       LauncherReference first = LauncherReference::Retain(&l);
       LauncherReference second(std::move(first));
       EXPECT_FALSE(first) << "a moved-from reference holds nothing";
       return second;
     },
     true, 2, 1},
    {"retained twice, one assigned over the other",
     [](FakeLauncher& l) {
       LauncherReference kept = LauncherReference::Retain(&l);
       LauncherReference other = LauncherReference::Retain(&l);
       EXPECT_EQ(l.references, 3u);
       // Move assignment releases what kept held and takes over other's reference without
       // retaining again, so the count goes from 3 to 2.
       kept = std::move(other);
       EXPECT_EQ(l.references, 2u) << "the one overwritten is released";
       return kept;
     },
     true, 2, 1},
    {"retained, then reset",
     [](FakeLauncher& l) {
       LauncherReference held = LauncherReference::Retain(&l);
       // reset gives the reference back at once, so the count is already 1 while the empty held is
       // returned, and destroying it releases nothing more.
       held.reset();
       return held;
     },
     false, 1, 1},
};

TEST(LauncherReference, EachWayInTakesItsCountAndGivesItBackOnce) {
  for (const ReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(c.what);
    FakeLauncher launcher;
    // Stands for the owner's reference, the baseline every case's counts are measured from.
    launcher.references = 1;
    {
      LauncherReference held = c.take(launcher);
      EXPECT_EQ(launcher.references, c.whileHeld);
      EXPECT_EQ(static_cast<bool>(held), c.holds);
      if (c.holds) {
        EXPECT_EQ(held.get(), &launcher);
      }
    }
    // held has left its block here, so its one release, if any, has been counted.
    EXPECT_EQ(launcher.references, c.afterwards);
  }
}

TEST(LauncherReference, RetainingNothingHoldsNothing) {
  LauncherReference held = LauncherReference::Retain(nullptr);
  EXPECT_FALSE(held);
  EXPECT_EQ(held.get(), nullptr);
}

TEST(LauncherReference, ReleasedOutTheCallerOwnsItAndNothingIsReleased) {
  FakeLauncher launcher;
  launcher.references = 1;
  ITovaskLauncher* out = nullptr;
  {
    LauncherReference held = LauncherReference::Retain(&launcher);
    // release() hands the pointer out and empties held without calling Release, so leaving the
    // block changes no count.
    out = held.release();
    EXPECT_FALSE(held);
  }
  EXPECT_EQ(out, &launcher);
  EXPECT_EQ(launcher.references, 2u) << "the released-out reference is the caller's to give back";
  out->Release();
  EXPECT_EQ(launcher.references, 1u);
}

}  // namespace
