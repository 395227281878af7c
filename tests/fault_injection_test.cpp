// Every point where the module can be refused something (its own memory, a
// browser service, a platform service, the launcher) and the defined answer it
// gives there. After every row the fixture's own checks run: nothing leaked,
// nothing left registered, the apartment balanced.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/fault_injection.h"
#include "launcher/com_apartment.h"
#include "tests/support/module_fixture.h"
#if !defined(_WIN32)
#include "platform/standin/standin_control.h"
#endif

namespace {

enum class Fault {
  // The module's own memory.
  RecordAllocation,
  RegistryGrowth,
  ArgumentCopy,
  // Browser services.
  SetValue,
  GetWindow,
  GetLocation,
  GetProtocol,
  GetHost,
  GetStringIdentifier,
  CreateObject,
  RetainObject,
  UTF8FromIdentifier,
  MemAlloc,
  // Platform services; only the stand-in can make them fail.
  CoInitialize,
  CoCreateInstance,
  BstrAllocation,
  Utf8ToUtf16,
  Utf16ToUtf8,
  // The launcher method the row reaches answers E_FAIL.
  Launcher,
};

// The step taken while the fault is in place; the steps before it succeed.
enum class Step { New, GetObject, Call };

// A script call's defined outcome: a script exception, or a value.
struct Answer {
  // When true, the call must return false and add one script exception. Otherwise type, and then
  // number or text, give the value expected.
  bool exception;
  NPVariantType type;
  int32_t number;
  const char* text;
};
Answer Exception() { return {true, NPVariantType_Void, 0, nullptr}; }
Answer Int(int32_t number) { return {false, NPVariantType_Int32, number, nullptr}; }
Answer Text(const char* text) { return {false, NPVariantType_String, 0, text}; }

// One failure point and its expected outcome; run reads only the fields that belong to the row's
// step.
struct Row {
  const char* name;
  Fault fault;
  Step step;
  NPError result;            // New: NPP_New's; GetObject: NPP_GetValue's
  bool bound;                // New: the instance holds a launcher and an object
  size_t launchersCreated;   // New
  const char* method;        // Call: the script method
  Answer answer;             // Call
  const char* launcherCall;  // Call: the launcher method reached, or null
};

Row New(const char* name, Fault fault, NPError result, bool bound, size_t launchersCreated) {
  return {name, fault, Step::New, result, bound, launchersCreated, nullptr, Int(0), nullptr};
}
// GetObject rows start from a bound instance with one launcher created; run asserts the record
// exists before arming the fault.
Row GetObject(const char* name, Fault fault, NPError result) {
  return {name, fault, Step::GetObject, result, true, 1, nullptr, Int(0), nullptr};
}
// Call rows need NPP_New to have bound the instance unfaulted; only the script call runs under the
// fault.
Row Call(const char* name, Fault fault, const char* method, Answer answer, const char* launcherCall) {
  return {name, fault, Step::Call, NPERR_NO_ERROR, true, 1, method, answer, launcherCall};
}

// Expected string answers of Hello and Get_InstallHost when their launcher method answers E_FAIL:
// the handler returns whatever text the launcher left.
const char kHelloError[] = "ITovaskLauncher->Hello() Error occured !";
const char kInstallHostError[] = "ITovaskLauncher->get_InstallHost() Error occured !";

// Reading New rows: the record allocation fault fails NPP_New before any launcher exists (0),
// while registry growth fails it after one launcher was created. The site lock rows return
// NPERR_NO_ERROR yet bind nothing and create no launcher. For Call rows, a null launcherCall means
// the fault struck before the launcher, as with the argument copy. A method name means it struck
// after: NPN_MemAlloc for Hello's text still reaches Hello, and the answer is then -1.
const Row kRows[] = {
    New("malloc of the instance record", Fault::RecordAllocation, NPERR_OUT_OF_MEMORY_ERROR, false, 0),
    New("registry growth", Fault::RegistryGrowth, NPERR_OUT_OF_MEMORY_ERROR, false, 1),
    New("NPN_SetValue(windowless) is only a request", Fault::SetValue, NPERR_NO_ERROR, true, 1),
    New("NPN_GetValue(window) in the site lock", Fault::GetWindow, NPERR_NO_ERROR, false, 0),
    New("NPN_GetProperty(location) in the site lock", Fault::GetLocation, NPERR_NO_ERROR, false, 0),
    New("NPN_GetProperty(protocol) in the site lock", Fault::GetProtocol, NPERR_NO_ERROR, false, 0),
    New("NPN_GetProperty(host) in the site lock", Fault::GetHost, NPERR_NO_ERROR, false, 0),
    New("NPN_GetStringIdentifier in the site lock", Fault::GetStringIdentifier, NPERR_NO_ERROR, false, 0),
    New("NPN_CreateObject", Fault::CreateObject, NPERR_INVALID_INSTANCE_ERROR, false, 1),
#if !defined(_WIN32)
    New("CoInitialize at NP_Initialize", Fault::CoInitialize, NPERR_INVALID_INSTANCE_ERROR, false, 0),
    New("CoCreateInstance", Fault::CoCreateInstance, NPERR_INVALID_INSTANCE_ERROR, false, 0),
#endif
    GetObject("NPN_RetainObject", Fault::RetainObject, NPERR_GENERIC_ERROR),
    Call("NPN_UTF8FromIdentifier", Fault::UTF8FromIdentifier, "HelloWorld", Exception(), nullptr),
    Call("NPN_MemAlloc for Hello's text", Fault::MemAlloc, "Hello", Int(-1), "Hello"),
    Call("NPN_MemAlloc for Get_InstallHost's text", Fault::MemAlloc, "Get_InstallHost", Int(-1), "get_InstallHost"),
    Call("copy of StartGame's arguments", Fault::ArgumentCopy, "StartGame", Int(-1), nullptr),
    Call("copy of the ticket", Fault::ArgumentCopy, "Put_AuthenticationTicket", Int(-1), nullptr),
#if !defined(_WIN32)
    Call("BSTR for StartGame's arguments", Fault::BstrAllocation, "StartGame", Int(E_OUTOFMEMORY), nullptr),
    Call("BSTR for the ticket", Fault::BstrAllocation, "Put_AuthenticationTicket", Int(E_OUTOFMEMORY), nullptr),
    Call("UTF-8 to UTF-16 of StartGame's arguments", Fault::Utf8ToUtf16, "StartGame", Int(E_INVALIDARG), nullptr),
    Call("UTF-8 to UTF-16 of the ticket", Fault::Utf8ToUtf16, "Put_AuthenticationTicket", Int(E_INVALIDARG), nullptr),
    Call("UTF-16 to UTF-8 of Hello's text", Fault::Utf16ToUtf8, "Hello", Text(""), "Hello"),
    Call("UTF-16 to UTF-8 of the install host", Fault::Utf16ToUtf8, "Get_InstallHost", Text(""), "get_InstallHost"),
#endif
    Call("launcher HelloWorld", Fault::Launcher, "HelloWorld", Int(E_FAIL), "HelloWorld"),
    Call("launcher Hello", Fault::Launcher, "Hello", Text(kHelloError), "Hello"),
    Call("launcher StartGame", Fault::Launcher, "StartGame", Int(E_FAIL), "StartGame"),
    Call("launcher get_InstallHost", Fault::Launcher, "Get_InstallHost", Text(kInstallHostError), "get_InstallHost"),
    Call("launcher Update", Fault::Launcher, "Update", Int(E_FAIL), "Update"),
    Call("launcher put_AuthenticationTicket", Fault::Launcher, "Put_AuthenticationTicket", Int(E_FAIL),
         "put_AuthenticationTicket"),
};

// Names the row in gtest's messages instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FaultInjection : public ModuleFixture, public ::testing::WithParamInterface<Row> {
 protected:
  // true arms the fault and false disarms it. run disarms right after the one step it covers, so
  // NPP_Destroy and the releases run without it.
  void inject(const Row& row, bool failing) {
    switch (row.fault) {
      case Fault::RecordAllocation: SetFaultInjected(FaultPoint::RecordAllocation, failing); break;
      case Fault::RegistryGrowth: SetFaultInjected(FaultPoint::RegistryGrowth, failing); break;
      case Fault::ArgumentCopy: SetFaultInjected(FaultPoint::ArgumentCopy, failing); break;
      case Fault::SetValue: browser.setFailing(BrowserService::SetValue, failing); break;
      case Fault::GetWindow: browser.setFailing(BrowserService::GetWindow, failing); break;
      case Fault::GetLocation: browser.setFailing(BrowserService::GetLocation, failing); break;
      case Fault::GetProtocol: browser.setFailing(BrowserService::GetProtocol, failing); break;
      case Fault::GetHost: browser.setFailing(BrowserService::GetHost, failing); break;
      case Fault::GetStringIdentifier: browser.setFailing(BrowserService::GetStringIdentifier, failing); break;
      case Fault::CreateObject: browser.setFailing(BrowserService::CreateObject, failing); break;
      case Fault::RetainObject: browser.setFailing(BrowserService::RetainObject, failing); break;
      case Fault::UTF8FromIdentifier: browser.setFailing(BrowserService::UTF8FromIdentifier, failing); break;
      case Fault::MemAlloc: browser.setFailing(BrowserService::MemAlloc, failing); break;
#if !defined(_WIN32)
      case Fault::CoInitialize:
        // The apartment is entered once, at NP_Initialize: the module starts over under the fault.
        standin::SetServiceFailing(standin::Service::CoInitialize, failing);
        // NP_Initialize is where the apartment is entered, so arming restarts the module to let
        // that call fail. Disarming does not restart, and the row goes on with no apartment
        // entered.
        if (failing) {
          ASSERT_EQ(ModuleShutdown(), NPERR_NO_ERROR);
          ASSERT_EQ(ModuleInitialize(browser.table()), NPERR_NO_ERROR);
          EXPECT_FALSE(IsComInitialized());
        }
        break;
      case Fault::CoCreateInstance: standin::SetServiceFailing(standin::Service::CoCreateInstance, failing); break;
      case Fault::BstrAllocation: standin::SetServiceFailing(standin::Service::SysAllocString, failing); break;
      case Fault::Utf8ToUtf16: standin::SetServiceFailing(standin::Service::MultiByteToWideChar, failing); break;
      case Fault::Utf16ToUtf8: standin::SetServiceFailing(standin::Service::WideCharToMultiByte, failing); break;
#endif
      case Fault::Launcher:
        // Only arming writes: launcherCall keys the fake launcher's status map, so only that
        // method answers E_FAIL.
        if (failing) launcher().status[row.launcherCall] = E_FAIL;
        break;
      // Reached by a fault with no case on this platform; FAIL() records a fatal failure and
      // returns from inject.
      default: FAIL() << "this platform cannot make it fail";
    }
  }

  // Arguments that pass each handler's checks: two strings for StartGame, one for
  // Put_AuthenticationTicket, and none for the rest. With none, run passes a null pointer and a
  // count of 0.
  static std::vector<NPVariant> ArgumentsOf(const char* method) {
    std::string name = method;
    if (name == "StartGame") return {FakeBrowser::stringValue("game"), FakeBrowser::stringValue("\xC3\xA9t\xC3\xA9")};
    if (name == "Put_AuthenticationTicket") return {FakeBrowser::stringValue("ticket")};
    return {};
  }

  // The row's steps up to and including the failing one; returns what the page then holds.
  void run(const Row& row, NPP& instance, NPObject*& object) {
    // The fault covers NPP_New alone; afterwards the registry and the launcher registration are
    // compared with bound and launchersCreated.
    if (row.step == Step::New) {
      inject(row, true);
      instance = newInstance(row.result);
      inject(row, false);
      EXPECT_EQ(objList.find(instance) != nullptr, row.bound);
      EXPECT_EQ(registration->created().size(), row.launchersCreated);
      return;
    }
    instance = newInstance();
    // Later steps need a bound instance; the ASSERT ends the row here if the unfaulted NPP_New did
    // not bind it.
    ASSERT_NE(objList.find(instance), nullptr);
    if (row.step == Step::GetObject) {
      // A pointer no real answer can equal, never dereferenced. When NPP_GetValue fails, it shows
      // the out value was left untouched.
      NPObject* const untouched = reinterpret_cast<NPObject*>(&instance);
      NPObject* answer = untouched;
      inject(row, true);
      EXPECT_EQ(NPP_GetValue(instance, NPPVpluginScriptableNPObject, &answer), row.result);
      inject(row, false);
      if (row.result == NPERR_NO_ERROR) {
        object = answer;
      } else {
        EXPECT_EQ(answer, untouched);
      }
      return;
    }
    // The object is fetched before arming, so only invoke runs under the fault.
    object = scriptableObject(instance);
    ASSERT_NE(object, nullptr);
    std::vector<NPVariant> args = ArgumentsOf(row.method);
    size_t exceptions = browser.exceptions().size();
    // A sentinel: on the exception path invoke must leave it as it was, showing that no value was
    // written.
    NPVariant result = FakeBrowser::int32Value(0x5EED);
    inject(row, true);
    // Calls the class's invoke as the browser would, with the method named by a browser
    // identifier.
    bool answered = object->_class->invoke(object, browser.identifier(row.method), args.empty() ? nullptr : args.data(),
                                           static_cast<uint32_t>(args.size()), &result);
    inject(row, false);
    if (row.answer.exception) {
      EXPECT_FALSE(answered);
      EXPECT_EQ(browser.exceptions().size(), exceptions + 1);
      EXPECT_EQ(result.type, NPVariantType_Int32);
      EXPECT_EQ(result.value.intValue, 0x5EED) << "the result is left as it was";
    } else {
      EXPECT_TRUE(answered);
      EXPECT_EQ(browser.exceptions().size(), exceptions);
      EXPECT_EQ(result.type, row.answer.type);
      if (result.type == NPVariantType_Int32) {
        EXPECT_EQ(result.value.intValue, row.answer.number);
      } else if (result.type == NPVariantType_String) {
        EXPECT_EQ(FakeBrowser::text(result), row.answer.text);
      }
      // Frees a string result's browser memory so the fixture's leak check does not count it.
      browser.releaseVariant(&result);
    }
    // The fake launcher records each call: exactly one, named launcherCall, or none when the fault
    // struck before the launcher was reached.
    const auto& calls = launcher().calls;
    if (row.launcherCall) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].method, row.launcherCall);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
};

// One named result per row; the fixture's own checks then run for it: nothing
// leaked, nothing left registered, the apartment balanced.
TEST_P(FaultInjection, GivesItsDefinedAnswerAndLeavesNothingBehind) {
  NPP instance = nullptr;
  NPObject* object = nullptr;
  run(GetParam(), instance, object);
  // The instance is destroyed before the object is released; each is skipped when run left it
  // null.
  if (instance) NPP_Destroy(instance, nullptr);
  if (object) browser.releaseObject(object);
}

// "NPN_MemAlloc for Hello's text" -> "NPN_MemAlloc_for_Hello_s_text".
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) {
    // Letters and digits are kept; runs of other characters collapse into one underscore, and
    // leading and trailing ones are dropped, since gtest accepts only letters, digits and
    // underscores in parameter names.
    bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (word) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// One test per row, named by RowName. gtest needs those names unique, so two rows whose names
// differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, FaultInjection, ::testing::ValuesIn(kRows), RowName);

}  // namespace
