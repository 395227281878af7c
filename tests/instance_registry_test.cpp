/*
 * Tests InstanceList, which keeps records by pointer and finds them by NPP instance or by
 * scriptable NPObject. A find by instance gives the record, a find by object gives its launcher,
 * and remove hands the record back or returns null. holdLauncher gives a LauncherReference that
 * owns one extra reference for as long as it lives. Creation tickets from beginCreation stay valid
 * until their instance is abandoned or the ticket is ended. All pointers except the FakeLauncher
 * are integers used only as keys and are never dereferenced.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "registry/instance_registry.h"
#include "tests/support/fake_launcher.h"

namespace {

// Builds a record from plain integers cast to the three pointer types. They serve only as keys.
NP_TOVASK_INSTANCE Record(uintptr_t instance, uintptr_t so, uintptr_t launcher) {
  return {reinterpret_cast<NPP>(instance), reinterpret_cast<NPObject*>(so),
          reinterpret_cast<ITovaskLauncher*>(launcher)};
}

TEST(InstanceRegistry, EmptyRegistryFindsNothing) {
  InstanceList list;
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.find(reinterpret_cast<NPObject*>(0x10)), nullptr);
  EXPECT_EQ(list.find(reinterpret_cast<NPP>(0x10)), nullptr);
  EXPECT_EQ(list.remove(reinterpret_cast<NPP>(0x10)), nullptr);
}

// Removing an unknown instance returns null and leaves the size alone. Removing one record leaves
// the others findable.
TEST(InstanceRegistry, FindsByObjectAndByInstanceWithoutRemoving) {
  InstanceList list;
  NP_TOVASK_INSTANCE a = Record(1, 11, 111), b = Record(2, 22, 222);
  ASSERT_TRUE(list.add(&a));
  ASSERT_TRUE(list.add(&b));
  EXPECT_EQ(list.find(b.so), b.launcher);
  EXPECT_EQ(list.find(a.instance), &a);
  EXPECT_EQ(list.find(a.instance), &a);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.remove(reinterpret_cast<NPP>(99)), nullptr);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.remove(a.instance), &a);
  EXPECT_EQ(list.find(a.so), nullptr);
  EXPECT_EQ(list.find(b.so), b.launcher) << "the others keep their place";
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.remove(b.instance), &b);
  EXPECT_EQ(list.size(), 0u);
}

// Two records with the same instance and object: finds return the earlier one, and removes take
// the earlier, then the later, then return null.
TEST(InstanceRegistry, DuplicatesAreFoundAndRemovedOldestFirst) {
  InstanceList list;
  NP_TOVASK_INSTANCE earlier = Record(7, 70, 700), later = Record(7, 70, 701);
  list.add(&earlier);
  list.add(&later);
  EXPECT_EQ(list.find(earlier.instance), &earlier);
  EXPECT_EQ(list.find(earlier.so), earlier.launcher);
  EXPECT_EQ(list.remove(earlier.instance), &earlier);
  EXPECT_EQ(list.remove(earlier.instance), &later);
  EXPECT_EQ(list.remove(earlier.instance), nullptr);
}

// A record with a null launcher finds null by object, just like an unknown object. holdLauncher
// then returns an empty reference without touching the launcher.
TEST(InstanceRegistry, RecordWithoutLauncherFindsNull) {
  InstanceList list;
  NP_TOVASK_INSTANCE record = Record(1, 11, 0);
  list.add(&record);
  EXPECT_EQ(list.find(record.so), nullptr);
  EXPECT_FALSE(list.holdLauncher(record.so)) << "nothing to hold, and nothing dereferenced";
  list.remove(record.instance);
}

// The record keeps its own reference throughout; a holder adds one of its own.
TEST(InstanceRegistry, HoldingALauncherTakesOneReferenceForTheHolderAlone) {
  // References start at 1 for the record. Holding adds one (2), an unknown object adds none, and
  // leaving the scope gives back only the holder's reference (1).
  FakeLauncher launcher;
  launcher.references = 1;  // the record's
  InstanceList list;
  NP_TOVASK_INSTANCE record = {reinterpret_cast<NPP>(1), reinterpret_cast<NPObject*>(11), &launcher};
  ASSERT_TRUE(list.add(&record));
  {
    LauncherReference held = list.holdLauncher(record.so);
    EXPECT_EQ(held.get(), &launcher);
    EXPECT_EQ(launcher.references, 2u);
    LauncherReference unknown = list.holdLauncher(reinterpret_cast<NPObject*>(99));
    EXPECT_FALSE(unknown);
    EXPECT_EQ(launcher.references, 2u) << "an unknown object takes nothing";
  }
  EXPECT_EQ(launcher.references, 1u) << "only the record's is left";
  EXPECT_EQ(list.remove(record.instance), &record);
}

// beginCreation returns a nonzero ticket per creation. The ticket stands until endCreation ends it
// or abandonCreation is called for its instance.
TEST(InstanceRegistry, CreationStandsUntilItsInstanceIsDestroyedOrItEnds) {
  InstanceList list;
  NPP instance = reinterpret_cast<NPP>(5);
  uint64_t first = list.beginCreation(instance);
  uint64_t other = list.beginCreation(reinterpret_cast<NPP>(6));
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(list.creationStands(first));
  // Abandoning instance 5 ends only its own creations. The ticket for instance 6 keeps standing.
  EXPECT_TRUE(list.abandonCreation(instance));
  EXPECT_FALSE(list.creationStands(first)) << "destroyed meanwhile";
  EXPECT_TRUE(list.creationStands(other)) << "another instance's creation is untouched";
  // A new creation at the same address gets a fresh ticket that stands, while the old ticket stays
  // ended. Ticket 0 never stands.
  uint64_t again = list.beginCreation(instance);
  EXPECT_TRUE(list.creationStands(again)) << "a new creation at the same address stands";
  EXPECT_FALSE(list.creationStands(first));
  for (uint64_t ticket : {first, other, again}) list.endCreation(ticket);
  EXPECT_FALSE(list.creationStands(other)) << "ended";
  EXPECT_FALSE(list.creationStands(0));
}

// Browsers call from one thread, but the registry promises every operation is
// one locked unit for any thread; a sanitizer run of this proves no torn state.
TEST(InstanceRegistry, ThreadsAddingFindingAndRemovingAtOnceKeepItConsistent) {
  // Four threads each add, find and then remove 500 records of their own. Any lookup that does not
  // match counts as wrong, and the list must end empty.
  InstanceList list;
  constexpr int kThreads = 4;
  constexpr int kRecords = 500;
  std::vector<std::vector<NP_TOVASK_INSTANCE>> records(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRecords; ++i) {
      // Keys do not overlap between threads. For example, thread 0's record 7 gets instance
      // 100007, object 100008 and launcher 100009, and thread 1 starts at 200000.
      uintptr_t key = static_cast<uintptr_t>((t + 1) * 100000 + i);
      records[t].push_back(Record(key, key + 1, key + 2));
    }
    threads.emplace_back([&, t] {
      for (auto& record : records[t]) {
        list.add(&record);
        if (list.find(record.so) != record.launcher) wrong++;
        if (list.find(record.instance) != &record) wrong++;
        // The result is unused. The call only makes reads of the count race with other threads'
        // adds and removes.
        list.size();
      }
      for (auto& record : records[t]) {
        if (list.remove(record.instance) != &record) wrong++;
        if (list.find(record.so) != nullptr) wrong++;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
