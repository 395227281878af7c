// A launcher that runs the browser's message loop inside its calls: meanwhile
// the page may call again, remove the element or leave, and the browser then
// destroys the instance while the launcher's method is still running.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/module_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

// One scriptable method, both as the page names it and as the launcher names it; the two names can
// differ, as Get_InstallHost and get_InstallHost do.
struct PageCall {
  const char* script;
  const char* launcher;
  // String arguments, passed in this order.
  std::vector<const char*> args;
  // True for methods whose result reaches script as text rather than as a status number.
  bool returnsText;
};

// Tests below pick entries by index: 0 is HelloWorld, 1 Hello, 2 StartGame and 4 Update.
const PageCall kMethods[] = {
    {"HelloWorld", "HelloWorld", {}, false},
    {"Hello", "Hello", {}, true},
    {"StartGame", "StartGame", {"game", "--windowed"}, false},
    {"Get_InstallHost", "get_InstallHost", {}, true},
    {"Update", "Update", {}, false},
    {"Put_AuthenticationTicket", "put_AuthenticationTicket", {"ticket"}, false},
};

class Reentrancy : public ModuleFixture {
 protected:
  // The call as page script makes it; its result as script would see it.
  std::string call(NPObject* object, const PageCall& method) {
    std::vector<NPVariant> args;
    // Each argument becomes a browser string variant, as script would pass it.
    for (const char* text : method.args) args.push_back(FakeBrowser::stringValue(text));
    NPVariant result;
    EXPECT_TRUE(browser.invoke(object, method.script, args, &result)) << method.script;
    // Text results come back as their characters and status numbers as decimal text, such as "7"
    // or "-1"; any other variant type shows as "?".
    std::string seen = result.type == NPVariantType_String  ? FakeBrowser::text(result)
                       : result.type == NPVariantType_Int32 ? std::to_string(result.value.intValue)
                                                            : "?";
    // Frees what the invocation handed back, as the browser does once script has used it.
    browser.releaseVariant(&result);
    return seen;
  }
};

TEST_F(Reentrancy, InstanceDestroyedDuringEachCallKeepsItsLauncherUntilTheCallReturns) {
  for (const PageCall& method : kMethods) {
    SCOPED_TRACE(method.script);
    // The launcher list grows by one per creation, so its size before newInstance is the index of
    // this instance's launcher.
    size_t index = registration->created().size();
    NPP instance = newInstance();
    NPObject* object = scriptableObject(instance);
    ASSERT_NE(object, nullptr);
    FakeLauncher& launcher = *registration->created().at(index);
    // A status of 7 makes each method without text return 7, which tells a real result apart from
    // a default 0.
    launcher.status[method.launcher] = 7;
    NPError destroyed = NPERR_GENERIC_ERROR;
    ULONG referencesLeftInCall = 0;
    // Destroys the instance from inside the launcher's own method and records the reference count
    // at that moment.
    launcher.during[method.launcher] = [&] {
      destroyed = NPP_Destroy(instance, nullptr);
      referencesLeftInCall = launcher.references;
    };

    std::string result = call(object, method);
    EXPECT_EQ(destroyed, NPERR_NO_ERROR);
    EXPECT_EQ(referencesLeftInCall, 1u) << "the call's own reference";
    EXPECT_EQ(launcher.references, 0u) << "released when the call returned";
    // No launcher method ran after the launcher's last reference was released.
    EXPECT_EQ(launcher.callsWhileReleased, 0);
    // A failing text method answers with its error text; the status reaches script as it is.
    if (!method.returnsText) {
      EXPECT_EQ(result, "7");
    }
    // Destroying the instance removed its binding from objList.
    EXPECT_EQ(objList.size(), 0u);

    // The object outlives its instance: later calls reach nothing.
    launcher.during.clear();
    // With the instance gone, the object answers -1 and the launcher receives no second call.
    EXPECT_EQ(call(object, method), "-1");
    EXPECT_EQ(launcher.calls.size(), 1u);
    // The script side still holds the object and gives it back here.
    browser.releaseObject(object);
  }
}

TEST_F(Reentrancy, PageCallingAgainDuringACallIsServedAndBalances) {
  NPP instance = newInstance();
  NPObject* object = scriptableObject(instance);
  ASSERT_NE(object, nullptr);
  std::vector<std::string> nested;
  // While HelloWorld runs, page script calls three more methods on the same object before the
  // first call returns.
  launcher().during["HelloWorld"] = [&] {
    nested.push_back(call(object, kMethods[4]));  // Update
    nested.push_back(call(object, kMethods[1]));  // Hello
    nested.push_back(call(object, kMethods[2]));  // StartGame
  };
  EXPECT_EQ(call(object, kMethods[0]), "0");
  EXPECT_EQ(nested, (std::vector<std::string>{"0", "Hello from the launcher", "0"}));
  std::vector<std::string> order;
  // Calls are recorded as they start, so the outer HelloWorld comes first even though it finishes
  // last.
  for (const LauncherCall& c : launcher().calls) order.push_back(c.method);
  EXPECT_EQ(order, (std::vector<std::string>{"HelloWorld", "Update", "Hello", "StartGame"}));
  EXPECT_EQ(launcher().references, 1u) << "only the record's own";
  EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_NO_ERROR);
  browser.releaseObject(object);
}

TEST_F(Reentrancy, NestedCallThatDestroysTheInstanceLeavesTheOuterCallItsLauncher) {
  NPP instance = newInstance();
  NPObject* object = scriptableObject(instance);
  ASSERT_NE(object, nullptr);
  // Update, called from inside Hello, destroys the instance.
  launcher().during["Update"] = [&] { EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_NO_ERROR); };
  std::string inner;
  launcher().during["Hello"] = [&] { inner = call(object, kMethods[4]); };
  EXPECT_EQ(call(object, kMethods[1]), "Hello from the launcher");
  EXPECT_EQ(inner, "0");
  // Both calls have returned and the outer Hello still got its text, so the record's reference and
  // each call's reference have all been given back.
  EXPECT_EQ(launcher().references, 0u);
  EXPECT_EQ(launcher().callsWhileReleased, 0);
  browser.releaseObject(object);
}

// What the browser does while the launcher is being created: destroys the
// instance, and perhaps reuses its address for a page elsewhere or at home.
enum class Reuse { None, ForeignPage, ProductPage };

TEST_F(Reentrancy, InstanceDestroyedDuringCreationIsNeverBound) {
  for (Reuse reuse : {Reuse::None, Reuse::ForeignPage, Reuse::ProductPage}) {
    SCOPED_TRACE(static_cast<int>(reuse));
    NPP instance = browser.newInstance();
    // Index of the launcher that this creation makes.
    size_t first = registration->created().size();
    NPError destroyed = NPERR_GENERIC_ERROR;
    NPError reused = NPERR_GENERIC_ERROR;
    // Acts only on the first creation, because the hook would also fire for the launcher made by
    // the nested NPP_New.
    bool once = true;
    registration->duringCreation() = [&] {
      if (!once) return;
      once = false;
      destroyed = NPP_Destroy(instance, nullptr);
      if (reuse == Reuse::None) return;
      browser.setHost(reuse == Reuse::ForeignPage ? "www.example.org" : "play.tovask.com");
      char mimeType[] = "application/x-vnd-tovask-launcher";
      // Reuses the destroyed instance's address for a new creation while the outer creation is
      // still running.
      reused = NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr);
    };
    TraceCapture trace;
    char mimeType[] = "application/x-vnd-tovask-launcher";
    // The outer creation sees its instance destroyed and reports it invalid instead of binding its
    // launcher.
    EXPECT_EQ(NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    // Cleared so the hook does not fire in later creations.
    registration->duringCreation() = nullptr;
    EXPECT_EQ(destroyed, NPERR_NO_ERROR);
    EXPECT_TRUE(trace.contains("zuradidi: new instance destroyed while being created\n"));
    EXPECT_EQ(registration->created().at(first)->references, 0u) << "the abandoned launcher is released";

    NPObject* object = scriptableObject(instance);
    // On the product's host, the reused instance is bound to its own, second launcher, not to the
    // one the outer creation made.
    if (reuse == Reuse::ProductPage) {
      EXPECT_EQ(reused, NPERR_NO_ERROR);
      ASSERT_EQ(objList.size(), 1u);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(objList.find(object), static_cast<ITovaskLauncher*>(registration->created().at(first + 1).get()))
          << "the later instance has its own launcher";
      browser.releaseObject(object);
      EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_NO_ERROR);
    } else {
      // On another host the reused creation succeeds but binds nothing, so the destroy below finds
      // no record.
      if (reuse == Reuse::ForeignPage) {
        EXPECT_EQ(reused, NPERR_NO_ERROR);
      }
      EXPECT_EQ(object, nullptr) << "no stale binding";
      EXPECT_EQ(objList.size(), 0u);
      EXPECT_EQ(NPP_Destroy(instance, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    }
    // Back to the fixture's default host for the next pass.
    browser.setHost("www.tovask.com");
  }
}

// Reading the page runs page script and creating the launcher may run the
// message loop; the browser may destroy the instance inside any of them.
TEST_F(Reentrancy, InstanceDestroyedWhileNppNewCallsOutGetsNoFurtherCall) {
  struct Case {
    const char* name;
    std::optional<BrowserService> getter;  // nullopt: the launcher's creation
    const char* trace;
  };
  // The trace line shared by the four cases that destroy the instance while a page getter runs.
  const char* const readingPage = "zuradidi: new instance destroyed while its page was read\n";
  const Case cases[] = {
      {"window", BrowserService::GetWindow, readingPage},
      {"location getter", BrowserService::GetLocation, readingPage},
      {"protocol getter", BrowserService::GetProtocol, readingPage},
      {"host getter", BrowserService::GetHost, readingPage},
      {"launcher creation", std::nullopt, "zuradidi: new instance destroyed while being created\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NPP instance = browser.newInstance();
    size_t launchers = registration->created().size();
    size_t setValues = browser.setValueCalls.size();
    NPError destroyed = NPERR_GENERIC_ERROR;
    bool once = true;
    // Destroys only once, since the hook stays installed and later calls to the same service would
    // fire it again.
    auto destroy = [&] {
      if (!once) return;
      once = false;
      destroyed = browser.destroy(instance, NPP_Destroy);
    };
    if (c.getter) {
      browser.during[*c.getter] = destroy;
    } else {
      registration->duringCreation() = destroy;
    }
    TraceCapture trace;
    char mimeType[] = "application/x-vnd-tovask-launcher";
    EXPECT_EQ(NPP_New(mimeType, instance, 1, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    registration->duringCreation() = nullptr;
    EXPECT_EQ(destroyed, NPERR_NO_ERROR);
    EXPECT_TRUE(trace.contains(c.trace));
    // After the destroy, the module makes no browser call on that instance.
    EXPECT_EQ(browser.callsOnDestroyed(), std::vector<std::string>{});
    // A launcher is created only in the creation case; a destroy while the page is read stops
    // NPP_New before any launcher is asked for.
    EXPECT_EQ(registration->created().size(), launchers + (c.getter ? 0 : 1))
        << "a launcher only for a creation that stood when it was asked for";
    for (size_t i = launchers; i < registration->created().size(); ++i) {
      EXPECT_EQ(registration->created()[i]->references, 0u);
    }
#if defined(_WIN32)
    // On Windows no windowless request is made; elsewhere exactly one is made and none withdraws
    // it.
    EXPECT_EQ(browser.setValueCalls.size(), setValues);
#else
    EXPECT_EQ(browser.setValueCalls.size(), setValues + 1) << "the windowless request, and no withdrawal";
#endif
    EXPECT_EQ(objList.size(), 0u);
    // An empty text means every browser resource that was taken has been given back.
    EXPECT_EQ(browser.imbalance(), "");
  }
}

}  // namespace
