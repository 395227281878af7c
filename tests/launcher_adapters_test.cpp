// The six adapters against a fake launcher: argument order, status pass-through,
// texts both ways and the ownership of every BSTR.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/adapters.h"
#include "launcher/com_string.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/platform_probe.h"

namespace {

const char kNonAscii[] = "\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";  // é 日本 🎮

// Records the live BSTR count before each test and checks it again afterwards, so any adapter that
// leaks or double-frees a string fails its test.
class Adapters : public ::testing::Test {
 protected:
  void SetUp() override { bstrsAtStart = LiveBstrs(); }
  void TearDown() override { EXPECT_EQ(LiveBstrs(), bstrsAtStart) << "BSTR leaked or freed twice"; }

  FakeLauncher launcher;
  // The output buffer for the text methods. The long-text cases expect at most 2047 text bytes
  // plus the terminator in it.
  LauncherMessage ssMess;
  long bstrsAtStart = 0;
};

// The status 7 comes back unchanged. The texts arrive in order, each converted to UTF-16 and
// passed as its own BSTR.
TEST_F(Adapters, StartGamePassesBothTextsInOrderAndReturnsTheStatus) {
  launcher.status["StartGame"] = 0x00000007;
  EXPECT_EQ(TovaskAdapterStartGame(&launcher, "first", kNonAscii), 7);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].method, "StartGame");
  EXPECT_EQ(launcher.calls[0].args[0], std::u16string(u"first"));
  EXPECT_EQ(launcher.calls[0].args[1], Utf16(kNonAscii));
  EXPECT_EQ(launcher.bstrsReceived, 2);
}

// An empty text becomes an empty string, while a null text reaches the launcher as a null string.
TEST_F(Adapters, EmptyTextArrivesAsEmptyStringAndNullTextAsNullString) {
  TovaskAdapterStartGame(&launcher, "", nullptr);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].args[0], std::u16string());
  EXPECT_EQ(launcher.calls[0].args[1], std::nullopt);
}

// Each adapter returns whatever status the launcher gives, including S_FALSE and the failure
// value, and calls the launcher exactly once.
TEST_F(Adapters, StatusesPassThroughUnchanged) {
  const HRESULT failure = static_cast<HRESULT>(0x80070005);
  struct Case {
    const char* method;
    int32_t (*call)(FakeLauncher&);
  };
  const Case cases[] = {
      {"StartGame", [](FakeLauncher& l) { return TovaskAdapterStartGame(&l, "a", "b"); }},
      {"HelloWorld", [](FakeLauncher& l) { return TovaskAdapterHelloWorld(&l); }},
      {"Update", [](FakeLauncher& l) { return TovaskAdapterUpdate(&l); }},
      {"put_AuthenticationTicket", [](FakeLauncher& l) { return TovaskAdapterPut_AuthenticationTicket(&l, "t"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // S_FALSE is a success code, so this checks it is passed through as it is, not turned into
    // S_OK.
    for (HRESULT status : {S_OK, S_FALSE, failure}) {
      launcher.status[c.method] = status;
      launcher.calls.clear();
      EXPECT_EQ(c.call(launcher), status);
      ASSERT_EQ(launcher.calls.size(), 1u);
      EXPECT_EQ(launcher.calls[0].method, c.method);
    }
  }
}

TEST_F(Adapters, TicketReachesTheLauncherAsUtf16) {
  EXPECT_EQ(TovaskAdapterPut_AuthenticationTicket(&launcher, kNonAscii), S_OK);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].args[0], Utf16(kNonAscii));
}

// The launcher's UTF-16 text is converted to UTF-8 in ssMess. Two strings are returned, and
// TearDown's count shows the adapters freed both.
TEST_F(Adapters, TextMethodsReturnTheLauncherTextAsUtf8) {
  launcher.helloText = Utf16(kNonAscii);
  EXPECT_EQ(TovaskAdapterHello(&launcher, ssMess), S_OK);
  EXPECT_STREQ(ssMess, kNonAscii);
  launcher.installHostText = u"C:\\Program Files\\Tovask";
  EXPECT_EQ(TovaskAdapterGet_InstallHost(&launcher, ssMess), S_OK);
  EXPECT_STREQ(ssMess, "C:\\Program Files\\Tovask");
  EXPECT_EQ(launcher.bstrsReturned, 2);
}

// On failure, ssMess gets a fixed message naming the method, and the launcher's status is
// returned.
TEST_F(Adapters, FailedTextMethodsLeaveTheirErrorTextAndStatus) {
  const HRESULT failure = E_FAIL;
  launcher.status["Hello"] = failure;
  launcher.status["get_InstallHost"] = failure;
  EXPECT_EQ(TovaskAdapterHello(&launcher, ssMess), failure);
  EXPECT_STREQ(ssMess, "ITovaskLauncher->Hello() Error occured !");
  EXPECT_EQ(TovaskAdapterGet_InstallHost(&launcher, ssMess), failure);
  EXPECT_STREQ(ssMess, "ITovaskLauncher->get_InstallHost() Error occured !");
}

// Success with a null text must empty the buffer, so the earlier "stale" content is gone.
TEST_F(Adapters, SuccessWithoutTextLeavesAnEmptyText) {
  launcher.helloText = std::nullopt;
  std::strcpy(ssMess, "stale");
  EXPECT_EQ(TovaskAdapterHello(&launcher, ssMess), S_OK);
  EXPECT_STREQ(ssMess, "");
}

// Text is cut to fit 2047 bytes without splitting a character. 1500 two-byte characters keep 1023
// (2046 bytes), since the 1024th would need 2048. An emoji after 2045 bytes needs 4, so it is
// dropped whole.
TEST_F(Adapters, LongTextFillsTheBufferExactlyOrIsCutAtACharacterBoundary) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const std::u16string ascii2047(2047, u'x');
  const std::u16string ascii5000(5000, u'y');
  // 1023 two-byte characters take 2046 bytes; one more would not fit with the terminator.
  const std::u16string twoByte(1500, u'\u00E9');
  std::string twoByteExpected;
  for (int i = 0; i < 1023; ++i) twoByteExpected += "\xC3\xA9";
  // 2045 ASCII bytes leave room for 2, not for the 4 of an emoji.
  std::u16string emojiAtEnd(2045, u'a');
  emojiAtEnd += u"\U0001F3AE";
  const Case cases[] = {
      {ascii2047, std::string(2047, 'x')},
      {ascii5000, std::string(2047, 'y')},
      {twoByte, twoByteExpected},
      {emojiAtEnd, std::string(2045, 'a')},
  };
  for (const Case& c : cases) {
    launcher.helloText = c.text;
    // Prefilled with '#' so a missing terminator shows up as extra length in strlen.
    std::memset(ssMess, '#', sizeof ssMess);
    EXPECT_EQ(TovaskAdapterHello(&launcher, ssMess), S_OK);
    EXPECT_EQ(std::string(ssMess), c.expected);
    EXPECT_EQ(std::strlen(ssMess), c.expected.size());
  }
}

// A lone high surrogate between "a" and "b" is replaced, and conversion carries on to "b".
TEST_F(Adapters, UnpairedSurrogatesBecomeReplacementCharacters) {
  launcher.helloText = std::u16string(u"a") + char16_t(0xD800) + u"b";
  EXPECT_EQ(TovaskAdapterHello(&launcher, ssMess), S_OK);
  EXPECT_STREQ(ssMess,
               "a\xEF\xBF\xBD"
               "b");
}

}  // namespace

namespace {

// The holder every adapter keeps its strings in: each path frees what it holds exactly once.
TEST(ComString, ResetReleaseAndReceiveFreeExactlyWhatTheyGiveUp) {
  // A negative count means the platform cannot count BSTRs, so the checks would mean nothing.
  if (LiveBstrs() < 0) GTEST_SKIP() << "this platform does not count its BSTRs";
  const long start = LiveBstrs();
  {
    // reset frees the string it held before taking the new one, so only the second string is live:
    // start + 1.
    ComString text(NewBstr(u"first"));
    text.reset(NewBstr(u"second"));  // frees the first
    EXPECT_EQ(LiveBstrs(), start + 1);
    EXPECT_EQ(ToUtf16(text.get()), u"second");
    // release gives up ownership without freeing. kept stays live, and the holder is left null.
    BSTR kept = text.release();
    EXPECT_EQ(text.get(), nullptr);
    *text.receive() = NewBstr(u"third");
    EXPECT_EQ(LiveBstrs(), start + 2);
    // receive frees what it holds before handing out its address for an out-parameter. The third
    // string is freed, leaving start + 1.
    text.receive();  // frees the third before it is written again
    EXPECT_EQ(text.get(), nullptr);
    EXPECT_EQ(LiveBstrs(), start + 1);
    // The holder owns kept again and frees it when the scope ends, bringing the count back to
    // start.
    text.reset(kept);
    text.reset(kept);  // the same string again is not freed
    EXPECT_EQ(LiveBstrs(), start + 1);
  }
  EXPECT_EQ(LiveBstrs(), start);
}

}  // namespace
