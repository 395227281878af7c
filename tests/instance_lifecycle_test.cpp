// One embedded object from NPP_New to NPP_Destroy.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/build_config.h"
#include "common/fault_injection.h"
#include "script/scriptable_object.h"
#include "tests/support/module_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

using Lifecycle = ModuleFixture;

// A product page gets exactly one launcher, one reference to it, one record, and an object of
// class npcRefObject whose only reference is the record's. The trace pins the exact log text and
// order, including pointers printed with %p.
TEST_F(Lifecycle, ProductPageGetsItsOwnLauncherAndObject) {
  TraceCapture trace;
  NPP instance = newInstance();
  ASSERT_EQ(registration->created().size(), 1u);
  EXPECT_EQ(launcher().references, 1u);
  EXPECT_EQ(objList.size(), 1u);
  NP_TOVASK_INSTANCE* record = objList.find(instance);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->so->_class, &npcRefObject);
  EXPECT_EQ(browser.referenceCount(record->so), 1);
  EXPECT_EQ(
      trace.lines(),
      (std::vector<std::string>{
          "zuradidi: new\n", "location.host is within domain=tovask.com\n",
          Formatted("zuradidi: new instance : NPP instance=%p NPObject *obj=%p  ITovaskLauncher=%p\n",
                    static_cast<void*>(instance), static_cast<void*>(record->so), static_cast<void*>(record->launcher)),
          Formatted("zuradidi: new instance : ITovaskLauncher=objList.find(object->so)=%p\n",
                    static_cast<void*>(record->launcher)),
          "zuradidi: new instance : objList.size()=1\n"}));
  // Cleared so that only destroy's lines are compared. Destroy drops the launcher to zero
  // references and logs the list size as 0.
  trace.clear();
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(launcher().references, 0u);
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{"zuradidi: destroy\n",
                                      Formatted("zuradidi: destroy : NPP instance=%p \n objList.size()=%d\n",
                                                static_cast<void*>(instance), 0)}));
}

// Off Windows, NPP_New makes one SetValue call that sets NPPVpluginWindowBool to null (false),
// asking for windowless mode. On Windows it makes none.
TEST_F(Lifecycle, LinuxHostsAreAskedForWindowlessModeFirst) {
  NPP instance = newInstance();
#if defined(_WIN32)
  EXPECT_TRUE(browser.setValueCalls.empty());
#else
  EXPECT_EQ(browser.setValueCalls, std::vector<NPPVariable>{NPPVpluginWindowBool});
  EXPECT_EQ(browser.setValueValues, std::vector<void*>{nullptr});
#endif
  NPP_Destroy(instance, nullptr);
}

// NPP_New fails with no launcher installed. Off Windows it first asks for windowless mode, then
// sets the window flag back to 1. The registration is recreated at the end so the fixture has one
// again.
TEST_F(Lifecycle, RefusedInstanceIsHandedBackWindowed) {
  registration.reset();  // the launcher is not installed
  NPP instance = newInstance(NPERR_INVALID_INSTANCE_ERROR);
#if defined(_WIN32)
  EXPECT_TRUE(browser.setValueCalls.empty());
#else
  EXPECT_EQ(browser.setValueCalls, (std::vector<NPPVariable>{NPPVpluginWindowBool, NPPVpluginWindowBool}));
  EXPECT_EQ(browser.setValueValues, (std::vector<void*>{nullptr, reinterpret_cast<void*>(1)}));
#endif
  NPP_Destroy(instance, nullptr);
  registration = std::make_unique<FakeLauncherRegistration>();
}

// A host whose name only begins with the allowed domain is not inside it. NPP_New still reports
// success, but no launcher or record is made. GetValue and Destroy then both report an invalid
// instance.
TEST_F(Lifecycle, ForeignPageGetsAnInertInstance) {
  browser.setHost("tovask.com.attacker.net");
  TraceCapture trace;
  NPP instance = newInstance(NPERR_NO_ERROR);
  EXPECT_TRUE(trace.contains("zuradidi: new isTovaskHost = FALSE\n"));
  EXPECT_TRUE(registration->created().empty());
  EXPECT_EQ(objList.size(), 0u);
  // The sentinel is never dereferenced. It shows that GetValue leaves the out-parameter untouched
  // when it has no record.
  NPObject* object = reinterpret_cast<NPObject*>(0x1);
  trace.clear();
  EXPECT_EQ(NPP_GetValue(instance, NPPVpluginScriptableNPObject, &object), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(object, reinterpret_cast<NPObject*>(0x1));
  EXPECT_EQ(trace.lines(), std::vector<std::string>{Formatted(
                               "zuradidi: getvalue - scriptable object : NPP instance=%p objList.find(instance)=%p\n",
                               static_cast<void*>(instance), static_cast<void*>(nullptr))});
  trace.clear();
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: destroy\n"});
}

// The packager's choice: plain http product pages are bound only in a build that allows them.
TEST_F(Lifecycle, HttpProductPageIsBoundOnlyWhenTheBuildAllowsIt) {
  // The origin, when given, decides the scheme. The protocol is used only when there is no origin,
  // so an http origin with an https: protocol is still bound only when allowed. file: is never
  // bound.
  const bool allowed = ZURADIDI_ALLOW_HTTP != 0;
  struct {
    std::optional<std::string> origin;
    const char* protocol;
    bool bound;
  } const pages[] = {
      {std::nullopt, "https:", true},
      {std::nullopt, "http:", allowed},
      {std::string("https://www.tovask.com"), "https:", true},
      {std::string("http://www.tovask.com"), "https:", allowed},
      {std::nullopt, "file:", false},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.protocol);
    browser.setDocumentOrigin(page.origin);
    browser.setProtocol(page.protocol);
    NPP instance = newInstance(NPERR_NO_ERROR);
    NPObject* object = scriptableObject(instance);
    EXPECT_EQ(object != nullptr, page.bound);
    // Gives back the reference scriptableObject took for the browser before destroying. Destroy
    // succeeds only for bound instances, since unbound ones have no record.
    if (object) browser.releaseObject(object);
    EXPECT_EQ(NPP_Destroy(instance, nullptr), page.bound ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR);
  }
}

// With no launcher, NPP_New fails and leaves no live browser object and no record.
TEST_F(Lifecycle, WithoutLauncherNoObjectIsCreated) {
  registration.reset();  // the launcher is not installed
  TraceCapture trace;
  NPP instance = newInstance(NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_TRUE(trace.contains("zuradidi: new GetITovaskLauncherInstance() = NULL\n"));
  EXPECT_EQ(browser.liveObjects(), 0);
  EXPECT_EQ(objList.size(), 0u);
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  registration = std::make_unique<FakeLauncherRegistration>();
}

// The launcher is obtained before createobject fails, and it must be released again, back to zero
// references.
TEST_F(Lifecycle, ObjectCreationFailureReleasesTheLauncher) {
  browser.setFailing(BrowserService::CreateObject);
  TraceCapture trace;
  newInstance(NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_TRUE(trace.contains("zuradidi: new npnfuncs->createobject(instance, &npcRefObject) = NULL\n"));
  EXPECT_EQ(launcher().references, 0u);
  EXPECT_EQ(objList.size(), 0u);
}

// Record allocation fails before any launcher is created, so created() stays empty. Registry
// growth fails after both launcher and object exist, and both must be released. Destroy then finds
// no record.
TEST_F(Lifecycle, OutOfMemoryForTheRecordOrTheRegistryLeavesNothingBehind) {
  TraceCapture trace;
  SetFaultInjected(FaultPoint::RecordAllocation, true);
  newInstance(NPERR_OUT_OF_MEMORY_ERROR);
  SetFaultInjected(FaultPoint::RecordAllocation, false);
  EXPECT_TRUE(trace.contains("zuradidi: new malloc(sizeof(NP_TOVASK_INSTANCE) -> NULL\n"));
  EXPECT_TRUE(registration->created().empty());

  SetFaultInjected(FaultPoint::RegistryGrowth, true);
  NPP instance = newInstance(NPERR_OUT_OF_MEMORY_ERROR);
  SetFaultInjected(FaultPoint::RegistryGrowth, false);
  EXPECT_EQ(launcher().references, 0u);
  EXPECT_EQ(browser.liveObjects(), 0);
  EXPECT_EQ(objList.size(), 0u);
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
}

// Each instance gets its own launcher. objList.find on each object gives the launcher created for
// it, in creation order. Destroying the first touches only launcher(0) and leaves one record.
TEST_F(Lifecycle, TwoInstancesEachHaveTheirOwnLauncherAndObject) {
  TraceCapture trace;
  NPP first = newInstance();
  NPP second = newInstance();
  EXPECT_TRUE(trace.contains("zuradidi: new instance : objList.size()=2\n"));
  ASSERT_EQ(registration->created().size(), 2u);
  NPObject* firstObject = scriptableObject(first);
  NPObject* secondObject = scriptableObject(second);
  EXPECT_NE(firstObject, secondObject);
  EXPECT_EQ(objList.find(firstObject), static_cast<ITovaskLauncher*>(&launcher(0)));
  EXPECT_EQ(objList.find(secondObject), static_cast<ITovaskLauncher*>(&launcher(1)));
  trace.clear();
  NPP_Destroy(first, nullptr);
  EXPECT_EQ(trace.lines().back(),
            Formatted("zuradidi: destroy : NPP instance=%p \n objList.size()=%d\n", static_cast<void*>(first), 1));
  EXPECT_EQ(launcher(0).references, 0u);
  EXPECT_EQ(launcher(1).references, 1u);
  NPP_Destroy(second, nullptr);
  browser.releaseObject(firstObject);
  browser.releaseObject(secondObject);
}

// Each request returns the same object and adds one reference for the browser: 1 for the record
// plus 2 requests is 3.
TEST_F(Lifecycle, EachScriptableObjectRequestAddsOneReferenceForTheBrowser) {
  NPP instance = newInstance();
  NPObject* first = scriptableObject(instance);
  NPObject* second = scriptableObject(instance);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(browser.referenceCount(first), 3);  // the record's and two of the browser's
  browser.releaseObject(first);
  browser.releaseObject(second);
  NPP_Destroy(instance, nullptr);
}

// The second destroy finds no record, so it returns an invalid-instance error without releasing
// again. An empty imbalance() means every retain was matched by a release.
TEST_F(Lifecycle, DestroyTwiceReleasesOnce) {
  NPP instance = newInstance();
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(launcher().references, 0u);
  EXPECT_EQ(browser.imbalance(), "");
}

// Variable numbers the plugin does not serve, such as 0 or 1000, give a generic error, leave the
// value untouched and log only the default line.
TEST_F(Lifecycle, GetValueServesOnlyItsVariables) {
  NPP instance = newInstance();
  for (int variable : {0, 3, 10, 11, 13, 16, 1000}) {
    TraceCapture trace;
    void* value = reinterpret_cast<void*>(0x5);
    EXPECT_EQ(NPP_GetValue(instance, static_cast<NPPVariable>(variable), &value), NPERR_GENERIC_ERROR);
    EXPECT_EQ(value, reinterpret_cast<void*>(0x5));
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: getvalue - default\n"});
  }
  // Every served variable needs somewhere to write its answer, so a null value pointer gives
  // NPERR_INVALID_PARAM.
  for (NPPVariable served :
       {NPPVpluginNameString, NPPVpluginDescriptionString, NPPVpluginNeedsXEmbed, NPPVpluginScriptableNPObject}) {
    EXPECT_EQ(NPP_GetValue(instance, served, nullptr), NPERR_INVALID_PARAM) << "no place to write the answer";
  }
  // NeedsXEmbed answers even without an instance and writes one NPBool, false. The byte after it
  // keeps 0xEE.
  unsigned char xembed[2] = {0xEE, 0xEE};
  EXPECT_EQ(NPP_GetValue(nullptr, NPPVpluginNeedsXEmbed, xembed), NPERR_NO_ERROR);
  EXPECT_EQ(xembed[0], 0);
  EXPECT_EQ(xembed[1], 0xEE) << "one NPBool and nothing beyond";
  NPP_Destroy(instance, nullptr);
}

// If retaining the object fails, GetValue reports an error and leaves the out-pointer null.
TEST_F(Lifecycle, RetainFailureHandsOutNothing) {
  NPP instance = newInstance();
  browser.setFailing(BrowserService::RetainObject);
  NPObject* object = nullptr;
  EXPECT_NE(NPP_GetValue(instance, NPPVpluginScriptableNPObject, &object), NPERR_NO_ERROR);
  EXPECT_EQ(object, nullptr);
  NPP_Destroy(instance, nullptr);
}

}  // namespace
