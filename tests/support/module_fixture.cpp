/*
 * Frames each test with module start-up and a strict balance check at the end, and offers NPP_New
 * and the scriptable-object query as a page would make them.
 */
#include "tests/support/module_fixture.h"

#include "launcher/com_apartment.h"

void ModuleFixture::SetUp() {
  // Taken before the module starts, so BSTRs it allocates and still holds at TearDown count as
  // leaks.
  bstrsAtStart = LiveBstrs();
  ASSERT_EQ(ModuleInitialize(browser.table()), NPERR_NO_ERROR);
  ASSERT_TRUE(IsComInitialized());
  registration = std::make_unique<FakeLauncherRegistration>();
  ASSERT_TRUE(registration->registered());
}

void ModuleFixture::TearDown() {
  EXPECT_EQ(objList.size(), 0u) << "instances left registered";
  for (auto& created : registration->created()) {
    EXPECT_EQ(created->references, 0u) << "launcher reference leaked";
    EXPECT_EQ(created->callsWhileReleased, 0) << "a launcher method ran on a released launcher";
  }
  // The class object is revoked before ModuleShutdown, while COM is still initialized on this
  // thread.
  registration.reset();
  EXPECT_EQ(ModuleShutdown(), NPERR_NO_ERROR);
  EXPECT_FALSE(IsComInitialized());
  EXPECT_FALSE(ApartmentEntered()) << "apartment left unbalanced";
  EXPECT_EQ(browser.imbalance(), "");
  EXPECT_EQ(LiveBstrs(), bstrsAtStart) << "BSTR leaked";
}

NPP ModuleFixture::newInstance(NPError expected) {
  NPP instance = browser.newInstance();
  // A mutable copy, because NPP_New takes the type as char*.
  char mimeType[] = "application/x-vnd-tovask-launcher";
  EXPECT_EQ(NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr), expected);
  return instance;
}

NPObject* ModuleFixture::scriptableObject(NPP instance) {
  NPObject* object = nullptr;
  // Any error gives null, so callers test a single value.
  if (NPP_GetValue(instance, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR) return nullptr;
  return object;
}
