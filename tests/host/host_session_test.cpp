// One connection's requests against the fake launcher: every malformed or
// refused request gets its defined answer without any launcher being made or
// called, accepted ones reach the launcher once each, and every count balances.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "launcher/adapters.h"
#include "launcher/com_apartment.h"
#include "launcher/launcher_methods.h"
#include "tests/support/fake_launcher.h"

using nlohmann::json;

namespace {

// The page most requests come from; it is an https origin under the "tovask.com" domain the
// sessions are given, so it passes the origin check.
const char kProduct[] = "https://www.tovask.com";

// Builds a well-formed request with all five fields, so a test changes only the method, arguments,
// origin or id it is about. The defaults are id 1 and the product origin.
std::string Request(const std::string& method, const json& args, const std::string& origin = kProduct,
                    uint64_t id = 1) {
  return json{{"v", 1}, {"id", id}, {"origin", origin}, {"method", method}, {"args", args}}.dump();
}

// Each test runs inside a COM apartment with the fake launcher registered, so the session can make
// a launcher on its first accepted call. TearDown then checks that every launcher made was fully
// released.
class HostSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp ends the test before its body when the apartment or the registration cannot
    // be had.
    ASSERT_TRUE(SUCCEEDED(ComInitialize()));
    registration = std::make_unique<FakeLauncherRegistration>();
    ASSERT_TRUE(registration->registered());
  }
  // Undoes SetUp in reverse order. The session is ended first, because it holds its launcher until
  // end() is called, and the reference counts below would otherwise still read 1.
  void TearDown() override {
    session.end();
    for (const auto& launcher : registration->created()) {
      // Each launcher made must end with no reference held and with nothing counted in
      // callsWhileReleased.
      EXPECT_EQ(launcher->references, 0u) << "a launcher reference left behind";
      EXPECT_EQ(launcher->callsWhileReleased, 0);
    }
    // The registration is dropped while the apartment still exists, before ComUninitialize.
    registration.reset();
    ComUninitialize();
  }

  // The answer, parsed: it must always be valid JSON with the protocol's version.
  json Ask(const std::string& message) {
    // parse with exceptions off gives a discarded value instead of throwing, so a malformed answer
    // fails this expectation and the test goes on to report its text.
    std::string text = session.answer(message);
    json answer = json::parse(text, nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << text;
    // value("v", 0) yields 0 when the key is missing, so an answer without a version fails here
    // too.
    EXPECT_EQ(answer.value("v", 0), 1) << text;
    return answer;
  }

  // Adds up the calls of every launcher made, so the total stays right even if a session made more
  // than one.
  size_t CallCount() const {
    size_t calls = 0;
    for (const auto& launcher : registration->created()) calls += launcher->calls.size();
    return calls;
  }

  // Held by pointer so TearDown can destroy the registration before leaving the apartment.
  std::unique_ptr<FakeLauncherRegistration> registration;
  // Built with the fixture, before SetUp enters the apartment; NoApartmentMeansNotAvailable shows
  // a session can exist without one. The false flag keeps http pages out, as
  // HttpProductPagesOnlyWhereTheBuildAllowsThem shows.
  HostSession session{"tovask.com", false};
};

// One message that must be turned away, with the error kind and the id its answer must carry.
struct ErrorCase {
  const char* name;
  std::string message;
  const char* kind;
  json id;  // null: the answer carries no id
};

// Each case breaks exactly one thing, and the expected kinds show the order of the checks.
// RefusedBeforeArguments has both a foreign page and a wrong argument count and gets "refused", so
// the origin is judged before the arguments. The id comes back null whenever the message cannot be
// read, or when the id itself is missing, bad or given twice. Duplicated v, origin, method or args
// keys still echo id 3.
std::vector<ErrorCase> ErrorCases() {
  // A valid middle for StartGame, which takes two strings (see the rows of
  // EachMethodOnceWithItsShape), so ["a","b"] is the right count and every other args value is
  // wrong on purpose.
  const std::string ok = R"("origin":"https://www.tovask.com","method":"StartGame")";
  return {
      // Not a request at all.
      {"Malformed", R"({"v":1,"id":3,)", "bad-request", nullptr},
      {"TrailingBytes", R"({"v":1,"id":3,)" + ok + R"(,"args":["a","b"]} x)", "bad-request", nullptr},
      {"Empty", " ", "bad-request", nullptr},
      {"ArrayMessage", R"([{"v":1}])", "bad-request", nullptr},
      {"StringMessage", R"("HelloWorld")", "bad-request", nullptr},
      {"NumberMessage", "1", "bad-request", nullptr},
      {"NullMessage", "null", "bad-request", nullptr},
      {"InvalidUtf8OutsideStrings", "{\xff}", "bad-request", nullptr},
      // The id.
      {"NoId", R"({"v":1,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"NegativeId", R"({"v":1,"id":-1,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"IdAboveTwoTo53", R"({"v":1,"id":9007199254740992,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"HugeId", R"({"v":1,"id":1e300,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"IdBeyond64Bits", R"({"v":1,"id":18446744073709551616,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"FractionalId", R"({"v":1,"id":1.5,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"StringId", R"({"v":1,"id":"1",)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      {"NullId", R"({"v":1,"id":null,)" + ok + R"(,"args":["a","b"]})", "bad-request", nullptr},
      // The version.
      {"NoVersion", R"({"id":3,)" + ok + R"(,"args":["a","b"]})", "bad-request", 3},
      {"VersionTwo", R"({"v":2,"id":3,)" + ok + R"(,"args":["a","b"]})", "bad-request", 3},
      {"VersionAsText", R"({"v":"1","id":3,)" + ok + R"(,"args":["a","b"]})", "bad-request", 3},
      {"VersionFraction", R"({"v":1.5,"id":3,)" + ok + R"(,"args":["a","b"]})", "bad-request", 3},
      // The other fields.
      {"NoOrigin", R"({"v":1,"id":3,"method":"Update","args":[]})", "bad-request", 3},
      {"OriginArray", R"({"v":1,"id":3,"origin":["https://www.tovask.com"],"method":"Update","args":[]})",
       "bad-request", 3},
      {"OriginNull", R"({"v":1,"id":3,"origin":null,"method":"Update","args":[]})", "bad-request", 3},
      {"NoMethod", R"({"v":1,"id":3,"origin":"https://www.tovask.com","args":[]})", "bad-request", 3},
      {"MethodArray", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":["Update"],"args":[]})",
       "bad-request", 3},
      {"UnknownMethod", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"Uninstall","args":[]})",
       "bad-request", 3},
      {"MethodOtherCase", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"update","args":[]})",
       "bad-request", 3},
      {"MethodWithNul", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"Update\u0000","args":[]})",
       "bad-request", 3},
      {"MethodInvalidUtf8",
       "{\"v\":1,\"id\":3,\"origin\":\"https://www.tovask.com\",\"method\":\"Upd\xc3\",\"args\":[]}", "bad-request", 3},
      {"NoArgs", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"Update"})", "bad-request", 3},
      {"ArgsObject", R"({"v":1,"id":3,)" + ok + R"(,"args":{"0":"a","1":"b"}})", "bad-request", 3},
      {"ArgsString", R"({"v":1,"id":3,)" + ok + R"(,"args":"a"})", "bad-request", 3},
      // The page.
      {"HttpPage", R"({"v":1,"id":3,"origin":"http://www.tovask.com","method":"Update","args":[]})", "refused", 3},
      {"LookAlikeHost", R"({"v":1,"id":3,"origin":"https://tovask.com.attacker.net","method":"Update","args":[]})",
       "refused", 3},
      {"SuffixWithoutDot", R"({"v":1,"id":3,"origin":"https://eviltovask.com","method":"Update","args":[]})", "refused",
       3},
      {"OpaqueOrigin", R"({"v":1,"id":3,"origin":"null","method":"Update","args":[]})", "refused", 3},
      {"EmptyOrigin", R"({"v":1,"id":3,"origin":"","method":"Update","args":[]})", "refused", 3},
      {"ExtensionOrigin", R"({"v":1,"id":3,"origin":"chrome-extension://abc","method":"Update","args":[]})", "refused",
       3},
      {"OriginWithPath", R"({"v":1,"id":3,"origin":"https://www.tovask.com/x","method":"Update","args":[]})", "refused",
       3},
      {"OriginWithNul", R"({"v":1,"id":3,"origin":"https://www.tovask.com\u0000.evil","method":"Update","args":[]})",
       "refused", 3},
      {"OriginInvalidUtf8",
       "{\"v\":1,\"id\":3,\"origin\":\"https://www.tovask.com\xff\",\"method\":\"Update\",\"args\":[]}", "refused", 3},
      {"RefusedBeforeArguments", R"({"v":1,"id":3,"origin":"https://evil.example","method":"StartGame","args":[1]})",
       "refused", 3},
      // The arguments.
      {"TooFewArgs", R"({"v":1,"id":3,)" + ok + R"(,"args":["a"]})", "bad-arguments", 3},
      {"TooManyArgs", R"({"v":1,"id":3,)" + ok + R"(,"args":["a","b","c"]})", "bad-arguments", 3},
      {"ArgsForNoArgMethod", R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"Hello","args":["a"]})",
       "bad-arguments", 3},
      {"NumberArg", R"({"v":1,"id":3,)" + ok + R"(,"args":["a",2]})", "bad-arguments", 3},
      {"NullArg", R"({"v":1,"id":3,)" + ok + R"(,"args":[null,"b"]})", "bad-arguments", 3},
      {"ArrayWhereAStringBelongs", R"({"v":1,"id":3,)" + ok + R"(,"args":[["a"],"b"]})", "bad-arguments", 3},
      {"ObjectArg", R"({"v":1,"id":3,)" + ok + R"(,"args":[{},"b"]})", "bad-arguments", 3},
      {"InvalidUtf8Byte", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"a\xff\",\"b\"]}", "bad-arguments", 3},
      {"TruncatedUtf8", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"\xe2\x82\",\"b\"]}", "bad-arguments", 3},
      {"OverlongUtf8", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"\xc0\xaf\",\"b\"]}", "bad-arguments", 3},
      {"EncodedSurrogate", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"\xed\xa0\x80\",\"b\"]}", "bad-arguments", 3},
      {"AboveU10FFFF", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"\xf4\x90\x80\x80\",\"b\"]}", "bad-arguments", 3},
      {"LoneHighSurrogate", R"({"v":1,"id":3,)" + ok + R"(,"args":["\ud83d","b"]})", "bad-arguments", 3},
      {"LoneLowSurrogate", R"({"v":1,"id":3,)" + ok + R"(,"args":["a","\ude00x"]})", "bad-arguments", 3},
      {"HighSurrogateAtEnd", R"({"v":1,"id":3,)" + ok + R"(,"args":["a","x\uD83D"]})", "bad-arguments", 3},
      {"SwappedPair", R"({"v":1,"id":3,)" + ok + R"(,"args":["\ude00\ud83d","b"]})", "bad-arguments", 3},
      {"InvalidUnicodeWithWrongCount", "{\"v\":1,\"id\":3," + ok + ",\"args\":[\"\xff\"]}", "bad-arguments", 3},
      // A key named twice: whichever one a reader keeps, the message is refused.
      {"OriginTwiceForeignFirst",
       R"({"v":1,"id":3,"origin":"https://evil.example","origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", 3},
      {"OriginTwiceProductFirst",
       R"({"v":1,"id":3,"origin":"https://www.tovask.com","origin":"https://evil.example","method":"Update","args":[]})",
       "bad-request", 3},
      {"IdTwice", R"({"v":1,"id":3,"id":4,"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", nullptr},
      {"IdTwiceSameValue", R"({"v":1,"id":3,"id":3,"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", nullptr},
      {"VersionTwice", R"({"v":2,"v":1,"id":3,"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", 3},
      {"MethodTwice",
       R"({"v":1,"id":3,"origin":"https://www.tovask.com","method":"Update","method":"Hello","args":[]})",
       "bad-request", 3},
      {"ArgsTwice", R"({"v":1,"id":3,)" + ok + R"(,"args":["a","b"],"args":["c","d"]})", "bad-request", 3},
      {"KeyTwiceByEscape",
       R"({"v":1,"id":3,"origin":"https://evil.example","\u006frigin":"https://www.tovask.com",)"
       R"("method":"Update","args":[]})",
       "bad-request", 3},
      {"UnknownKeyTwice", R"({"v":1,"id":3,"x":1,"x":1,"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", 3},
      {"KeyTwiceInsideAnArgument", R"({"v":1,"id":3,)" + ok + R"(,"args":[{"a":1,"a":2},"b"]})", "bad-request", 3},
      {"KeyTwiceDeepInside",
       R"({"v":1,"id":3,"x":[{"y":{"z":[{"q":1,"q":2}]}}],"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", 3},
      {"KeyTwiceAfterAClosedInnerObject",
       R"({"v":1,"id":3,"x":{"v":1},"x":{},"origin":"https://www.tovask.com","method":"Update","args":[]})",
       "bad-request", 3},
      {"KeyTwiceWithBadUnicode",
       "{\"v\":1,\"id\":3,\"origin\":\"https://"
       "www.tovask.com\",\"method\":\"Update\",\"args\":[],\"a\xff\":1,\"a\xfe\":1}",
       "bad-request", 3},
      // The readiness request.
      {"ReadyFalse", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":false})", "bad-request", 3},
      {"ReadyAsText", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":"true"})", "bad-request", 3},
      {"ReadyAsNumber", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":1})", "bad-request", 3},
      {"ReadyNull", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":null})", "bad-request", 3},
      {"ReadyWithMethod",
       R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":true,"method":"Update","args":[]})", "bad-request",
       3},
      {"ReadyWithMethodOnly", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":true,"method":"Update"})",
       "bad-request", 3},
      {"ReadyWithArgsOnly", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":true,"args":[]})", "bad-request",
       3},
      {"ReadyWithoutOrigin", R"({"v":1,"id":3,"ready":true})", "bad-request", 3},
      {"ReadyWithoutVersion", R"({"id":3,"origin":"https://www.tovask.com","ready":true})", "bad-request", 3},
      {"ReadyVersionTwo", R"({"v":2,"id":3,"origin":"https://www.tovask.com","ready":true})", "bad-request", 3},
      {"ReadyWithoutId", R"({"v":1,"origin":"https://www.tovask.com","ready":true})", "bad-request", nullptr},
      {"ReadyTwice", R"({"v":1,"id":3,"origin":"https://www.tovask.com","ready":true,"ready":true})", "bad-request", 3},
      {"ReadyForeignPage", R"({"v":1,"id":3,"origin":"https://tovask.com.attacker.net","ready":true})", "refused", 3},
      {"ReadyHttpPage", R"({"v":1,"id":3,"origin":"http://www.tovask.com","ready":true})", "refused", 3},
      {"ReadyOpaqueOrigin", R"({"v":1,"id":3,"origin":"null","ready":true})", "refused", 3},
  };
}

// All cases go through one session, one after another. The answer must be exactly v, id and error,
// and the error must hold a kind and a string message. Only launcher failures carry a status (see
// LauncherStatusesComeBackAsTheyAre).
TEST_F(HostSessionTest, EveryBadRequestGetsItsDefinedAnswerAndNoLauncher) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    json answer = Ask(c.message);
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["error"]["kind"], c.kind);
    EXPECT_TRUE(answer["error"]["message"].is_string());
    EXPECT_FALSE(answer["error"].contains("status"));
    EXPECT_EQ(answer["id"], c.id);
    EXPECT_EQ(answer.size(), 3u) << "v, id and error only";
  }
  // Checked after all the cases, so not one of them made a launcher or reached one.
  EXPECT_TRUE(registration->created().empty()) << "no launcher is made for a refused request";
  EXPECT_EQ(CallCount(), 0u);
  EXPECT_FALSE(session.holdsLauncher());
}

// The wire names Get_InstallHost and Put_AuthenticationTicket reach the launcher as
// get_InstallHost and put_AuthenticationTicket. The origins show that a subdomain with a port and
// the bare domain are accepted alongside the www page.
TEST_F(HostSessionTest, TheSixCallsReachOneLauncherWithUnicodeBothWays) {
  registration->prototype().helloText = u"Grüße 😀";
  registration->prototype().installHostText = u"C:\\Spiele\\Tovask ✓";
  // Id 0 is valid, and a status answer holds exactly v, id and status.
  EXPECT_EQ(Ask(Request("HelloWorld", json::array(), kProduct, 0)), json::parse(R"({"v":1,"id":0,"status":0})"));
  EXPECT_EQ(Ask(Request("Hello", json::array(), kProduct, 1))["text"], "Grüße 😀");
  // A control character such as U+0001 inside an argument is passed on as it is; the arguments
  // arrive as UTF-16, as the checks on calls[2] show.
  EXPECT_EQ(Ask(Request("StartGame", {"ü", "😀\u0001"}, "https://play.tovask.com:8443", 2))["status"], 0);
  EXPECT_EQ(Ask(Request("Get_InstallHost", json::array(), kProduct, 3))["text"], "C:\\Spiele\\Tovask ✓");
  EXPECT_EQ(Ask(Request("Update", json::array(), "https://tovask.com", 4))["status"], 0);
  // 9007199254740991 is 2^53 − 1, the largest integer a double holds exactly, and it is accepted.
  // The case IdAboveTwoTo53 shows that 2^53 is refused.
  EXPECT_EQ(Ask(Request("Put_AuthenticationTicket", {"ticket ✓"}, kProduct, 9007199254740991))["id"],
            9007199254740991u);

  // The six calls share a single launcher; none of them makes a new one.
  ASSERT_EQ(registration->created().size(), 1u) << "one launcher for the connection";
  const FakeLauncher& launcher = *registration->created()[0];
  std::vector<std::string> methods;
  for (const LauncherCall& call : launcher.calls) methods.push_back(call.method);
  EXPECT_EQ(methods, (std::vector<std::string>{"HelloWorld", "Hello", "StartGame", "get_InstallHost", "Update",
                                               "put_AuthenticationTicket"}));
  EXPECT_EQ(launcher.calls[2].args[0], std::u16string(u"ü"));
  EXPECT_EQ(launcher.calls[2].args[1], std::u16string(u"😀\u0001"));
  EXPECT_EQ(launcher.calls[5].args[0], std::u16string(u"ticket ✓"));
  EXPECT_EQ(launcher.references, 1u) << "held while the connection lasts";
  // end() releases the one reference. TearDown calls end() again, so a second end() must do
  // nothing harmful.
  session.end();
  EXPECT_EQ(launcher.references, 0u);
}

// Repeated keys are only refused within one object. The same key in sibling objects, in nested
// objects, or a nested "id" and "v" are accepted. Unknown top-level keys such as "x" and "y" are
// ignored.
TEST_F(HostSessionTest, TheSameKeyInDifferentObjectsIsNoRepetition) {
  const std::string tail = R"("origin":"https://www.tovask.com","method":"Update","args":[]})";
  const std::string accepted[] = {
      R"({"v":1,"id":3,"x":{"id":4,"v":2},)" + tail,
      R"({"v":1,"id":3,"x":[{"a":1},{"a":1}],)" + tail,
      R"({"v":1,"id":3,"x":{"a":{"a":{"a":1}}},)" + tail,
      R"({"v":1,"id":3,"x":{},"y":{},)" + tail,
  };
  for (const std::string& message : accepted) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Ask(message), json::parse(R"({"v":1,"id":3,"status":0})"));
  }
  // Each of the four accepted messages reached the launcher once.
  EXPECT_EQ(CallCount(), 4u);
}

// A readiness request is answered with v, id and ready:true, and with no status. Extra keys such
// as "extra" are ignored. The origin is still checked, as the Ready cases among the errors show.
TEST_F(HostSessionTest, ReadinessAnswersForTheOriginAndMakesNoLauncher) {
  EXPECT_EQ(Ask(R"({"v":1,"id":7,"origin":"https://www.tovask.com","ready":true})"),
            json::parse(R"({"v":1,"id":7,"ready":true})"));
  EXPECT_EQ(Ask(R"({"v":1,"id":8,"origin":"https://play.tovask.com:8443","ready":true,"extra":[1]})"),
            json::parse(R"({"v":1,"id":8,"ready":true})"));
  EXPECT_TRUE(registration->created().empty()) << "readiness makes no launcher";
  EXPECT_FALSE(session.holdsLauncher());

  // Once a call has made the launcher, readiness still neither calls it nor makes another.
  EXPECT_EQ(Ask(Request("Update", json::array()))["status"], 0);
  // Readiness after the launcher exists still adds no call (CallCount stays 1) and no reference
  // (references stays 1).
  EXPECT_EQ(Ask(R"({"v":1,"id":9,"origin":"https://www.tovask.com","ready":true})")["ready"], true);
  ASSERT_EQ(registration->created().size(), 1u);
  EXPECT_EQ(CallCount(), 1u);
  EXPECT_EQ(registration->created()[0]->references, 1u);
}

// Runs without the fixture: there is an apartment but no registered launcher.
TEST(HostSession, ReadinessDoesNotDependOnTheLauncher) {
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  HostSession session("tovask.com", false);
  // No launcher is registered: the page is served all the same; the first call says what is missing.
  EXPECT_EQ(json::parse(session.answer(R"({"v":1,"id":1,"origin":"https://www.tovask.com","ready":true})")),
            json::parse(R"({"v":1,"id":1,"ready":true})"));
  // The first call is what finds the launcher missing; readiness did not look for it.
  EXPECT_EQ(json::parse(session.answer(Request("Update", json::array(), kProduct, 2)))["error"]["kind"],
            "not-available");
  EXPECT_FALSE(session.holdsLauncher());
  ComUninitialize();
}

// Failure statuses (negative as 32-bit values) become a launcher-failed error carrying the status.
// Success values come back as status, whatever their size. E_FAIL, 0x80004005, reads as
// −2147467259; S_FALSE comes back as 1; 0x7FFFFFFF as 2147483647.
TEST_F(HostSessionTest, LauncherStatusesComeBackAsTheyAre) {
  FakeLauncher& prototype = registration->prototype();
  prototype.status["StartGame"] = E_FAIL;
  prototype.status["Update"] = S_FALSE;
  prototype.status["HelloWorld"] = static_cast<HRESULT>(0x7FFFFFFF);
  prototype.status["Hello"] = static_cast<HRESULT>(0x80070005);
  // The status map is keyed by the names the launcher sees, so the lower-case put_ spelling is
  // used here.
  prototype.status["put_AuthenticationTicket"] = static_cast<HRESULT>(0x80000000);

  json failed = Ask(Request("StartGame", {"a", "b"}));
  EXPECT_EQ(failed["error"]["kind"], "launcher-failed");
  EXPECT_EQ(failed["error"]["status"], -2147467259);
  EXPECT_EQ(Ask(Request("Update", json::array()))["status"], 1);
  EXPECT_EQ(Ask(Request("HelloWorld", json::array()))["status"], 2147483647);
  json textFailed = Ask(Request("Hello", json::array()));
  EXPECT_EQ(textFailed["error"]["kind"], "launcher-failed");
  // 0x80070005 is 2147942405 unsigned; less 2^32 that gives −2147024891.
  EXPECT_EQ(textFailed["error"]["status"], -2147024891);
  // A failed text method answers with the error only; there is no partial text.
  EXPECT_FALSE(textFailed.contains("text"));
  // 0x80000000 is −2147483648. It is written as −2147483647 − 1 because the literal 2147483648
  // does not fit in an int.
  EXPECT_EQ(Ask(Request("Put_AuthenticationTicket", {"t"}))["error"]["status"], -2147483647 - 1);
  // After a failure the same launcher serves the next calls; no new one is made.
  EXPECT_EQ(registration->created().size(), 1u) << "a failing launcher is kept for the next call";
}

// Failing to make a launcher is not remembered: once a launcher is registered, the same session
// makes one on its next call.
TEST(HostSession, ALauncherThatCannotBeMadeIsNotAvailableUntilItCanBe) {
  ASSERT_TRUE(SUCCEEDED(ComInitialize()));
  HostSession session("tovask.com", false);
  json answer = json::parse(session.answer(Request("Update", json::array(), kProduct, 5)));
  EXPECT_EQ(answer["error"]["kind"], "not-available");
  // The not-available answer still echoes the request's id.
  EXPECT_EQ(answer["id"], 5);
  EXPECT_FALSE(session.holdsLauncher());
  {
    FakeLauncherRegistration registration;
    EXPECT_EQ(json::parse(session.answer(Request("Update", json::array())))["status"], 0);
    EXPECT_TRUE(session.holdsLauncher());
    // Ended inside the block, so the reference is released before the registration goes away.
    session.end();
    ASSERT_EQ(registration.created().size(), 1u);
    EXPECT_EQ(registration.created()[0]->references, 0u);
  }
  ComUninitialize();
}

// No ComInitialize here: the session answers not-available and never makes a launcher, even with
// one registered.
TEST(HostSession, NoApartmentMeansNotAvailable) {
  HostSession session("tovask.com", false);
  FakeLauncherRegistration registration;
  EXPECT_EQ(json::parse(session.answer(Request("HelloWorld", json::array())))["error"]["kind"], "not-available");
  EXPECT_TRUE(registration.created().empty());
}

// A lone surrogate from the launcher comes back as U+FFFD (EF BF BD in UTF-8), so the answer stays
// valid JSON.
TEST_F(HostSessionTest, TextsALauncherCannotSpellStillGiveValidJson) {
  registration->prototype().helloText = std::u16string(u"a\xD800z");
  // The text is 3000 copies of é, 6000 bytes in UTF-8, which is longer than the message capacity,
  // so the answer must come back cut short.
  registration->prototype().installHostText = std::u16string(3000, u'\x00E9');
  json hello = Ask(Request("Hello", json::array()));
  EXPECT_EQ(hello["text"], "a\xEF\xBF\xBDz");
  json host = Ask(Request("Get_InstallHost", json::array()));
  EXPECT_LT(host["text"].get<std::string>().size(), kLauncherMessageCapacity) << "cut as the plug-in cuts it";
}

// A session built with true also accepts http pages, yet refuses other schemes such as ftp.
TEST_F(HostSessionTest, HttpProductPagesOnlyWhereTheBuildAllowsThem) {
  HostSession httpSession("tovask.com", true);
  EXPECT_EQ(json::parse(httpSession.answer(Request("Update", json::array(), "http://www.tovask.com")))["status"], 0);
  EXPECT_EQ(json::parse(httpSession.answer(Request("Update", json::array(), "ftp://www.tovask.com")))["error"]["kind"],
            "refused");
  // This session's launcher comes from the fixture's registration; ending it here lets TearDown
  // find that launcher released.
  httpSession.end();
  // The fixture's session, built with false, still refuses the same http page.
  EXPECT_EQ(Ask(Request("Update", json::array(), "http://www.tovask.com"))["error"]["kind"], "refused");
}

// Each wire name maps to its count of string arguments, the shape of its result and a call to
// make. The lookup takes a pointer and a length and matches the whole name exactly.
TEST(LauncherMethods, EachMethodOnceWithItsShape) {
  struct Row {
    const char* name;
    uint32_t count;
    LauncherResult result;
  };
  const Row rows[] = {
      {"HelloWorld", 0, LauncherResult::Status}, {"Hello", 0, LauncherResult::Text},
      {"StartGame", 2, LauncherResult::Status},  {"Get_InstallHost", 0, LauncherResult::Text},
      {"Update", 0, LauncherResult::Status},     {"Put_AuthenticationTicket", 1, LauncherResult::Status}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // char_traits::length counts the characters up to the NUL, the same as strlen.
    const LauncherMethod* method = FindLauncherMethod(row.name, std::char_traits<char>::length(row.name));
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->stringCount, row.count);
    EXPECT_EQ(method->result, row.result);
    EXPECT_NE(method->call, nullptr);
  }
  EXPECT_EQ(FindLauncherMethod("Hello", 4), nullptr) << "a prefix is not a name";
  EXPECT_EQ(FindLauncherMethod("HelloWorld!", 11), nullptr);
  // A null name with length 0 finds nothing and does not crash.
  EXPECT_EQ(FindLauncherMethod(nullptr, 0), nullptr);
}

}  // namespace
