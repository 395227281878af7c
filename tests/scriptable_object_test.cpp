// Page script calling the scriptable object: dispatch, argument checks, results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/module_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

// Fixture that gives each test a fresh plugin instance and its scriptable object; tests drive the
// object through the fake browser and then check what the fake launcher recorded in
// `launcher().calls`.
class ScriptCalls : public ModuleFixture {
 protected:
  // Order matters: the module is set up before an instance can be made, and the object is fetched
  // from that instance. A null object stops the test here, so no test body runs against a missing
  // object.
  void SetUp() override {
    ModuleFixture::SetUp();
    instance = newInstance();
    object = scriptableObject(instance);
    ASSERT_NE(object, nullptr);
  }
  // The instance is destroyed only if the test has not already done it and cleared the pointer.
  // The fixture's reference to the object is released in either case.
  void TearDown() override {
    if (instance) NPP_Destroy(instance, nullptr);
    browser.releaseObject(object);
    ModuleFixture::TearDown();
  }
  // Calls the method and returns the result; string results are given back to the browser.
  NPVariant call(const std::string& method, const std::vector<NPVariant>& args = {}) {
    // Left unset on purpose: `invoke` must fill it, and a failed `invoke` is reported with the
    // method name.
    NPVariant result;
    EXPECT_TRUE(browser.invoke(object, method, args, &result)) << method;
    return result;
  }
  // Fails the test unless the result is Int32. The value is copied out before the variant is
  // released, so no test leaves a browser allocation behind.
  int32_t callForInt(const std::string& method, const std::vector<NPVariant>& args = {}) {
    NPVariant result = call(method, args);
    EXPECT_EQ(result.type, NPVariantType_Int32) << method;
    int32_t value = result.value.intValue;
    browser.releaseVariant(&result);
    return value;
  }
  // The text is copied out by `FakeBrowser::text` before `releaseVariant` frees the browser
  // string.
  std::string callForText(const std::string& method) {
    NPVariant result = call(method);
    EXPECT_EQ(result.type, NPVariantType_String) << method;
    std::string text = FakeBrowser::text(result);
    browser.releaseVariant(&result);
    return text;
  }

  // Reset to null by any test that destroys the instance itself, so TearDown does not destroy it
  // twice.
  NPP instance = nullptr;
  NPObject* object = nullptr;
};

// Each status is distinct (11 to 14), so a matching result proves that the call reached that
// launcher method and no other.
TEST_F(ScriptCalls, EachMethodReachesItsLauncherMethod) {
  launcher().status["HelloWorld"] = 11;
  launcher().status["Update"] = 12;
  launcher().status["StartGame"] = 13;
  launcher().status["put_AuthenticationTicket"] = 14;
  EXPECT_EQ(callForInt("HelloWorld"), 11);
  EXPECT_EQ(callForInt("Update"), 12);
  // The second argument holds non-ASCII UTF-8 bytes. It must reach the launcher as the UTF-16 text
  // checked below.
  EXPECT_EQ(callForInt("StartGame", {FakeBrowser::stringValue("game"), FakeBrowser::stringValue("\xC3\xA9t\xC3\xA9")}),
            13);
  // The script name starts with a capital "Put_", while the launcher records "put_…".
  // "Get_InstallHost" likewise maps to "get_InstallHost".
  EXPECT_EQ(callForInt("Put_AuthenticationTicket", {FakeBrowser::stringValue("ticket")}), 14);
  EXPECT_EQ(callForText("Hello"), "Hello from the launcher");
  EXPECT_EQ(callForText("Get_InstallHost"), "C:\\Tovask");
  const auto& calls = launcher().calls;
  // Calls are recorded in call order, so indices 2 to 5 match the StartGame, Put, Hello and Get
  // calls above.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2].method, "StartGame");
  EXPECT_EQ(calls[2].args[0], std::u16string(u"game"));
  EXPECT_EQ(calls[2].args[1], std::u16string(u"\u00E9t\u00E9"));
  EXPECT_EQ(calls[3].args[0], std::u16string(u"ticket"));
  EXPECT_EQ(calls[4].method, "Hello");
  EXPECT_EQ(calls[5].method, "get_InstallHost");
}

// The string length excludes the terminating zero, but the allocation includes it: "abc" gives
// length 3, a 4-byte allocation and a zero at index 3.
TEST_F(ScriptCalls, StringResultsCarryNoTrailingZeroInTheirLength) {
  launcher().helloText = u"abc";
  NPVariant result = call("Hello");
  ASSERT_EQ(result.type, NPVariantType_String);
  EXPECT_EQ(result.value.stringValue.UTF8Length, 3u);
  EXPECT_EQ(browser.lastAllocationSize, 4u);
  EXPECT_EQ(result.value.stringValue.UTF8Characters[3], '\0');
  browser.releaseVariant(&result);

  // Empty text still allocates one byte for the zero and reports length 0.
  launcher().helloText = u"";
  result = call("Hello");
  EXPECT_EQ(result.value.stringValue.UTF8Length, 0u);
  EXPECT_EQ(browser.lastAllocationSize, 1u);
  browser.releaseVariant(&result);
}

// The count is checked before the types: a single string passed to StartGame gives the count line,
// not the type line. Every refusal returns -1.
TEST_F(ScriptCalls, WrongArgumentsAreRefusedWithMinusOneAndNeverReachTheLauncher) {
  NPVariant text = FakeBrowser::stringValue("x");
  NPVariant number = FakeBrowser::int32Value(5);
  struct Case {
    const char* method;
    std::vector<NPVariant> args;
    const char* trace;
  };
  // A wrong type in either position of StartGame gives the same type line.
  const Case cases[] = {
      {"StartGame", {}, "zuradidi: TovaskAdapterStartGame argCount!=2\n"},
      {"StartGame", {text}, "zuradidi: TovaskAdapterStartGame argCount!=2\n"},
      {"StartGame", {text, text, text}, "zuradidi: TovaskAdapterStartGame argCount!=2\n"},
      {"StartGame", {text, number}, "zuradidi: TovaskAdapterStartGame Bad arguments type : MUST BE String\n"},
      {"StartGame", {number, text}, "zuradidi: TovaskAdapterStartGame Bad arguments type : MUST BE String\n"},
      {"Put_AuthenticationTicket", {}, "zuradidi: TovaskAdapterPut_AuthenticationTicket argCount!=1\n"},
      {"Put_AuthenticationTicket", {text, text}, "zuradidi: TovaskAdapterPut_AuthenticationTicket argCount!=1\n"},
      {"Put_AuthenticationTicket",
       {number},
       "zuradidi: TovaskAdapterPut_AuthenticationTicket Bad arguments type : MUST BE String\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // A new capture for each case, so `back()` is the last line traced by this call alone.
    TraceCapture trace;
    EXPECT_EQ(callForInt(c.method, c.args), -1);
    EXPECT_EQ(trace.lines().back(), c.trace);
  }
  // Across all refused cases, nothing reached the launcher.
  EXPECT_TRUE(launcher().calls.empty());
}

// These three methods still reach the launcher, and return normally, when given extra arguments of
// any type.
TEST_F(ScriptCalls, ArgumentsOfTheOtherMethodsAreIgnored) {
  NPVariant number = FakeBrowser::int32Value(5);
  EXPECT_EQ(callForInt("HelloWorld", {number, number}), S_OK);
  EXPECT_EQ(callForInt("Update", {number}), S_OK);
  EXPECT_EQ(callForText("Hello"), "Hello from the launcher");
  EXPECT_EQ(launcher().calls.size(), 3u);
}

// Name matching is exact and case-sensitive. A changed case, a trailing space, a prefix, a suffix,
// an empty name or extra bytes each fail.
TEST_F(ScriptCalls, UnknownOrMiscasedNamesThrowAndLeaveTheResultAlone) {
  for (const char* name :
       {"helloworld", "HELLO", "Start", "StartGame ", "Put_AuthenticationTicketX", "", "Hello\xC3\xA9"}) {
    NPVariant result = FakeBrowser::int32Value(77);
    // Called straight through the class to see the false return. The result must keep its earlier
    // Int32 value of 77.
    EXPECT_FALSE(object->_class->invoke(object, browser.identifier(name), nullptr, 0, &result)) << name;
    EXPECT_EQ(result.type, NPVariantType_Int32);
    EXPECT_EQ(result.value.intValue, 77);
  }
  NPVariant result;
  // An integer identifier is refused as well.
  EXPECT_FALSE(object->_class->invoke(object, browser.intIdentifier(3), nullptr, 0, &result));
  // Seven names plus the integer identifier give eight identical exceptions.
  EXPECT_EQ(browser.exceptions(), std::vector<std::string>(8, "exception during invocation"));
  EXPECT_TRUE(launcher().calls.empty());
}

// `invokeDefault` ignores its argument and answers 42. `hasMethod` says yes to any name even
// though `invoke` refuses unknown ones. `getProperty` fails and leaves its output at 9.
TEST_F(ScriptCalls, ObjectItselfAnswers42AndHasNoProperties) {
  NPVariant args[] = {FakeBrowser::stringValue("x")};
  NPVariant result;
  EXPECT_TRUE(object->_class->invokeDefault(object, args, 1, &result));
  EXPECT_EQ(result.type, NPVariantType_Int32);
  EXPECT_EQ(result.value.intValue, 42);
  EXPECT_TRUE(object->_class->hasMethod(object, browser.identifier("anything")));
  EXPECT_FALSE(object->_class->hasProperty(object, browser.identifier("HelloWorld")));
  NPVariant untouched = FakeBrowser::int32Value(9);
  EXPECT_FALSE(object->_class->getProperty(object, browser.identifier("length"), &untouched));
  EXPECT_EQ(untouched.value.intValue, 9);
}

// For integer methods the launcher's failure status is returned unchanged. Text methods return an
// error message naming the launcher method instead.
TEST_F(ScriptCalls, LauncherFailuresGiveTheStatusOrTheErrorText) {
  const HRESULT failure = static_cast<HRESULT>(0x80004005);
  for (const char* method :
       {"HelloWorld", "Update", "StartGame", "put_AuthenticationTicket", "Hello", "get_InstallHost"})
    launcher().status[method] = failure;
  EXPECT_EQ(callForInt("HelloWorld"), failure);
  EXPECT_EQ(callForInt("Update"), failure);
  EXPECT_EQ(callForInt("StartGame", {FakeBrowser::stringValue("a"), FakeBrowser::stringValue("b")}), failure);
  EXPECT_EQ(callForInt("Put_AuthenticationTicket", {FakeBrowser::stringValue("t")}), failure);
  EXPECT_EQ(callForText("Hello"), "ITovaskLauncher->Hello() Error occured !");
  EXPECT_EQ(callForText("Get_InstallHost"), "ITovaskLauncher->get_InstallHost() Error occured !");
}

// Once the instance is gone the object holds no launcher (references drop to 0). Every method then
// answers -1 without any call being recorded.
TEST_F(ScriptCalls, ObjectOutlivingItsInstanceAnswersMinusOneEverywhere) {
  NPP_Destroy(instance, nullptr);
  instance = nullptr;
  EXPECT_EQ(launcher().references, 0u);
  TraceCapture trace;
  for (const char* method :
       {"HelloWorld", "Hello", "StartGame", "Get_InstallHost", "Update", "Put_AuthenticationTicket"})
    EXPECT_EQ(callForInt(method), -1) << method;
  // Without a launcher the arguments are not examined: the result line, not the count line.
  EXPECT_TRUE(trace.contains("zuradidi: TovaskAdapterStartGame result=-1\n"));
  EXPECT_FALSE(trace.contains("zuradidi: TovaskAdapterStartGame argCount!=2\n"));
  // Hello, without a launcher, traces size=1 and an empty message.
  EXPECT_TRUE(trace.contains("zuradidi: TovaskAdapterHello result=-1 size=1 ssMess=\n"));
  EXPECT_TRUE(launcher().calls.empty());
}

// If the browser cannot allocate the returned text, the text methods answer Int32 -1 instead of a
// string.
TEST_F(ScriptCalls, NoBrowserMemoryForATextGivesMinusOne) {
  browser.setFailing(BrowserService::MemAlloc);
  EXPECT_EQ(callForInt("Hello"), -1);
  EXPECT_EQ(callForInt("Get_InstallHost"), -1);
  browser.setFailing(BrowserService::MemAlloc, false);
}

TEST_F(ScriptCalls, StringArgumentsAreReadOnlyUpToTheirLength) {
  // The argument's bytes end exactly where its allocation ends: an over-read is caught.
  const char bytes[] = {'t', 'i', 'c', 'k', 'e', 't'};
  char* exact = static_cast<char*>(std::malloc(sizeof bytes));
  std::memcpy(exact, bytes, sizeof bytes);
  // The 6-byte buffer has no terminating zero, so only the given length can stop the read.
  EXPECT_EQ(callForInt("Put_AuthenticationTicket", {FakeBrowser::stringValue(exact, sizeof bytes)}), S_OK);
  // Length 3 over the same buffer gives "tic".
  EXPECT_EQ(callForInt("Put_AuthenticationTicket", {FakeBrowser::stringValue(exact, 3)}), S_OK);
  std::free(exact);
  // The text ends at the first zero byte within the length.
  const std::string embeddedZero("ab\0cd", 5);
  // "ab\0cd" with length 5 yields "ab", because reading stops at the zero.
  EXPECT_EQ(callForInt("Put_AuthenticationTicket", {FakeBrowser::stringValue(embeddedZero)}), S_OK);
  // A null pointer with length 0 and an empty string each give an empty argument.
  EXPECT_EQ(callForInt("StartGame", {FakeBrowser::stringValue(nullptr, 0), FakeBrowser::stringValue("", 0)}), S_OK);
  const auto& calls = launcher().calls;
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args[0], std::u16string(u"ticket"));
  EXPECT_EQ(calls[1].args[0], std::u16string(u"tic"));
  EXPECT_EQ(calls[2].args[0], std::u16string(u"ab"));
  EXPECT_EQ(calls[3].args[0], std::u16string(u""));
  EXPECT_EQ(calls[3].args[1], std::u16string(u""));
}

// 5000 characters are cut to 2047, leaving room for the zero in a 2048-byte buffer (traced as
// size=2048). The trace line itself is cut to 255 bytes.
TEST_F(ScriptCalls, LongTextsAreCutToFitAndTraced) {
  launcher().helloText = std::u16string(5000, u'z');
  TraceCapture trace;
  EXPECT_EQ(callForText("Hello"), std::string(2047, 'z'));
  ASSERT_FALSE(trace.lines().empty());
  EXPECT_EQ(trace.lines().back().size(), 255u) << "the trace line is cut to its buffer";
  EXPECT_EQ(trace.lines().back().rfind("zuradidi: TovaskAdapterHello result=0 size=2048 ssMess=zzz", 0), 0u);
}

}  // namespace
