// The site lock: which pages may drive the launcher (scheme and host, from the
// browser's document origin or from window.location), and that the check
// releases everything it borrows from the browser, whatever the browser answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "common/site_rules.h"
#include "plugin/module_entry.h"
#include "plugin/site_lock.h"
#include "tests/support/fake_browser.h"
#include "tests/support/trace_capture.h"

namespace {

// One host text and whether the domain check must accept it; shared by the direct check and by the
// check made through the browser.
struct HostCase {
  const char* host;
  bool accepted;
};

// Accepted: the domain, its subdomains in any case, one trailing dot, and a port from 0 to 65535.
// Refused: other domains that contain or end in the text, non-ASCII bytes, bracketed literals,
// path, query, userinfo or escape characters, malformed ports, a double trailing dot, and labels
// starting "xn--" in any case (while "xn-" passes).
const HostCase kHosts[] = {
    {"tovask.com", true},
    {"www.tovask.com", true},
    {"a.b.tovask.com", true},
    {"tovask.com:8080", true},
    {"www.tovask.com:443", true},
    {"WWW.TOVASK.COM", true},
    {"Play.Tovask.Com:8443", true},
    {"tovask.com.", true},
    {"www.tovask.com.:80", true},
    {"", false},
    {":8080", false},
    {"com", false},
    {"ovask.com", false},
    {"nottovask.com", false},
    {"my-tovask.com", false},
    {"tovask.com.attacker.net", false},
    {"tovask.com-cdn.evil.org", false},
    {"www.tovask.com.evil.org:8080", false},
    {"tovask.co", false},
    {"tovask.com:80.evil.org", false},
    {"tovask.com:abc", false},
    {"evil.org/tovask.com", false},
    {"tovask\xC3\xA9.com", false},
    {"t\xC3\x96vask.com", false},
    {"[::1]:8080", false},
    // Raw texts no standard browser gives, each read by a URL parser as another host.
    {"evil.com/.tovask.com", false},
    {"evil.com\\.tovask.com", false},
    {"evil.com?.tovask.com", false},
    {"evil.com#.tovask.com", false},
    {"evil.com@tovask.com", false},
    {"evil.com%2F.tovask.com", false},
    {"evil.com:1.tovask.com", false},
    {"[1::2].tovask.com", false},
    {"tovask.com:65535", true},
    {"tovask.com:0", true},
    {"tovask.com:65536", false},
    {"tovask.com:123456", false},
    {"tovask.com:", false},
    {"tovask.com:+80", false},
    {"tovask.com:80:80", false},
    {"www.tovask.com..", false},
    {"xn--zz.tovask.com", false},
    {"a.XN--tvask-jua.tovask.com", false},
    {"xn-.tovask.com", true},
};

// The length comes from `strlen`, so the check sees exactly each text.
TEST(HostIsWithinDomain, AcceptsOnlyTheDomainAndItsSubdomains) {
  for (const HostCase& c : kHosts) {
    EXPECT_EQ(HostIsWithinDomain(c.host, std::strlen(c.host), "tovask.com"), c.accepted) << '"' << c.host << '"';
  }
}

// Only the given length is read: the first 14 bytes of the longer text form an accepted subdomain,
// although the full text is not one. The 20-byte text has a zero at index 10 and is refused. An
// empty domain, and a null host with length 0, are refused too.
TEST(HostIsWithinDomain, ReadsOnlyTheGivenLengthAndRefusesEmbeddedZeros) {
  const char host[] = "www.tovask.com.evil.org";
  EXPECT_TRUE(HostIsWithinDomain(host, 14, "tovask.com"));
  EXPECT_FALSE(HostIsWithinDomain("tovask.com\0.evil.org", 20, "tovask.com"));
  EXPECT_FALSE(HostIsWithinDomain("www.tovask.com", 14, ""));
  EXPECT_FALSE(HostIsWithinDomain(nullptr, 0, "tovask.com"));
}

// Before each test the module is initialized with the fake browser's function table. After
// shutdown, the fake browser must report no imbalance of borrowed objects, strings or variants.
class SiteLock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ModuleInitialize(browser.table()), NPERR_NO_ERROR); }
  void TearDown() override {
    ModuleShutdown();
    EXPECT_EQ(browser.imbalance(), "");
  }
  // Judges a new instance against the domain. Only the ProductSite verdict counts as true.
  bool check(bool allowHttp = false) {
    return JudgePage(browser.newInstance(), "tovask.com", allowHttp, [] { return true; }) == PageVerdict::ProductSite;
  }

  FakeBrowser browser;
};

TEST_F(SiteLock, ReadsTheHostThroughTheBrowserAndReleasesWhatItBorrowed) {
  // The same host table, now read through the browser from `location.host`. Balance is checked
  // after each case, so any leak is tied to the host that caused it.
  for (const HostCase& c : kHosts) {
    browser.setHost(c.host);
    EXPECT_EQ(check(), c.accepted) << '"' << c.host << '"';
    EXPECT_EQ(browser.imbalance(), "") << '"' << c.host << '"';
  }
}

struct SchemeCase {
  const char* protocol;  // as location.protocol gives it
  bool served;           // by default
  bool servedWithHttp;   // in a build that allows http
};

// The scheme must be "https:" or, when allowed, "http:", in any case and ending in the colon. A
// missing colon, extra characters or any other scheme is refused.
const SchemeCase kSchemes[] = {
    {"https:", true, true},        {"HTTPS:", true, true},  {"http:", false, true},    {"HTTP:", false, true},
    {"file:", false, false},       {"ftp:", false, false},  {"data:", false, false},   {"about:", false, false},
    {"javascript:", false, false}, {"blob:", false, false}, {"ws:", false, false},     {"wss:", false, false},
    {"https", false, false},       {"http", false, false},  {"", false, false},        {":", false, false},
    {"httpss:", false, false},     {"htt:", false, false},  {"https:x", false, false}, {"https::", false, false},
};

TEST_F(SiteLock, ServesOnlySecureSchemesFromLocationAndHttpOnlyWhenAllowed) {
  for (const SchemeCase& scheme : kSchemes) {
    // Pairs each scheme with one accepted host and one refused host. A page is served only when
    // both scheme and host pass.
    for (const HostCase& c : {kHosts[1], kHosts[15]}) {
      browser.setProtocol(scheme.protocol);
      browser.setHost(c.host);
      EXPECT_EQ(check(false), scheme.served && c.accepted) << scheme.protocol << c.host;
      EXPECT_EQ(check(true), scheme.servedWithHttp && c.accepted) << scheme.protocol << c.host;
      EXPECT_EQ(browser.imbalance(), "") << scheme.protocol << c.host;
    }
  }
}

struct OriginCase {
  const char* origin;  // as the browser answers NPNVdocumentOrigin
  bool served;
  bool servedWithHttp;
};

// An origin passes only as scheme "://" host, with an optional port and nothing after it. A path
// (even a lone slash), userinfo, query, fragment, space or control byte is refused. "null" and
// empty origins count as opaque or malformed.
const OriginCase kOrigins[] = {
    {"https://www.tovask.com", true, true},
    {"https://tovask.com", true, true},
    {"https://www.tovask.com:8443", true, true},
    {"HTTPS://PLAY.TOVASK.COM", true, true},
    {"https://www.tovask.com.", true, true},
    {"http://www.tovask.com", false, true},
    {"http://tovask.com:8080", false, true},
    {"https://tovask.com.attacker.net", false, false},
    {"https://nottovask.com", false, false},
    {"https://www.example.org", false, false},
    {"http://tovask.com.attacker.net", false, false},
    {"ftp://www.tovask.com", false, false},
    {"file://", false, false},
    {"file:///home/tovask.com", false, false},
    {"javascript://www.tovask.com", false, false},
    {"wss://www.tovask.com", false, false},
    {"blob:https://www.tovask.com/0b1c", false, false},
    {"null", false, false},
    {"", false, false},
    {"https://", false, false},
    {"https:/www.tovask.com", false, false},
    {"://www.tovask.com", false, false},
    {"https://www.tovask.com/", false, false},
    {"https://www.tovask.com/path", false, false},
    {"https://user@www.tovask.com", false, false},
    {"https://evil.org\\@www.tovask.com", false, false},
    {"https://www.tovask.com?q", false, false},
    {"https://www.tovask.com#f", false, false},
    {"https://www.tovask.com evil.org", false, false},
    {"https://www.tovask.com\x7F", false, false},
    {"https://[::1]:8443", false, false},
    {"https://www.tovask.com:65535", true, true},
    {"https://evil.com:1.tovask.com", false, false},
    {"https://[1::2].tovask.com", false, false},
    {"https://evil.com%2F.tovask.com", false, false},
    {"https://tovask.com:65536", false, false},
    {"https://tovask.com:99999", false, false},
};

TEST_F(SiteLock, DocumentOriginDecidesWhereTheBrowserOffersIt) {
  for (const OriginCase& c : kOrigins) {
    // Giving a string makes the browser offer a document origin for this case.
    browser.setDocumentOrigin(std::string(c.origin));
    // The page's location says otherwise each time: the origin alone decides.
    browser.setProtocol(c.served ? "http:" : "https:");
    browser.setHost(c.served ? "www.example.org" : "www.tovask.com");
    EXPECT_EQ(check(false), c.served) << '"' << c.origin << '"';
    EXPECT_EQ(check(true), c.servedWithHttp) << '"' << c.origin << '"';
    EXPECT_EQ(browser.imbalance(), "") << '"' << c.origin << '"';
  }
}

// With an origin present the location is never needed, so a failing GetWindow still passes. An
// origin with a 3000-character label is refused even though it ends in the domain.
TEST_F(SiteLock, DocumentOriginNeedsNoLocationAndAnOverlongOneIsRefused) {
  browser.setDocumentOrigin(std::string("https://www.tovask.com"));
  browser.setFailing(BrowserService::GetWindow);
  EXPECT_TRUE(check());
  browser.setDocumentOrigin("https://" + std::string(3000, 'a') + ".tovask.com");
  EXPECT_FALSE(check());
  EXPECT_EQ(browser.imbalance(), "");
}

// Each check traces exactly one line, naming its source (document origin or location) and the
// outcome. A nullopt origin means the browser offers none, so the location is used.
TEST_F(SiteLock, TracesWhatItCompared) {
  struct {
    std::optional<std::string> origin;
    const char* protocol;
    const char* host;
    const char* line;
  } const cases[] = {
      {std::nullopt, "https:", "www.tovask.com", "location.host is within domain=tovask.com\n"},
      {std::nullopt, "https:", "tovask.com.attacker.net", "location.host is NOT within domain=tovask.com\n"},
      {std::nullopt, "http:", "www.tovask.com", "location.protocol is NOT served\n"},
      {std::string("https://www.tovask.com"), "http:", "x", "document origin host is within domain=tovask.com\n"},
      {std::string("https://evil.org"), "https:", "www.tovask.com",
       "document origin host is NOT within domain=tovask.com\n"},
      {std::string("http://www.tovask.com"), "https:", "www.tovask.com", "document origin scheme is NOT served\n"},
      {std::string("null"), "https:", "www.tovask.com", "document origin is opaque or malformed\n"},
  };
  for (const auto& c : cases) {
    browser.setDocumentOrigin(c.origin);
    browser.setProtocol(c.protocol);
    browser.setHost(c.host);
    TraceCapture trace;
    check();
    EXPECT_EQ(trace.lines(), std::vector<std::string>{c.line});
  }
}

// An unreadable protocol is refused silently, unlike a readable but wrong one, which traces "NOT
// served".
TEST_F(SiteLock, ProtocolThatIsNotAStringIsRefusedWithoutATrace) {
  TraceCapture trace;
  browser.setFailing(BrowserService::GetProtocol);
  EXPECT_FALSE(check());
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(SiteLock, HostThatIsNotAStringIsRefusedWithoutATrace) {
  TraceCapture trace;
  // A Null variant is made by overwriting the type of an Int32 one.
  NPVariant values[] = {FakeBrowser::int32Value(1)};
  values[0].type = NPVariantType_Null;
  // Both an Int32 host and a Null host are refused.
  for (NPVariant value : {FakeBrowser::int32Value(42), values[0]}) {
    browser.setHostValue(value);
    EXPECT_FALSE(check());
  }
  EXPECT_TRUE(trace.lines().empty());
}

// An Int32 location instead of an object is refused.
TEST_F(SiteLock, LocationThatIsNotAnObjectIsRefused) {
  browser.setLocationValue(FakeBrowser::int32Value(3));
  EXPECT_FALSE(check());
}

// Each of the five services failing alone causes a refusal, with everything borrowed released.
// Passing again once all are restored shows that the failures caused the refusals. A service
// removed from the table also refuses.
TEST_F(SiteLock, EveryFailedOrMissingBrowserServiceRefuses) {
  browser.setHost("www.tovask.com");
  for (BrowserService service : {BrowserService::GetWindow, BrowserService::GetLocation, BrowserService::GetProtocol,
                                 BrowserService::GetHost, BrowserService::GetStringIdentifier}) {
    browser.setFailing(service);
    EXPECT_FALSE(check()) << static_cast<int>(service);
    EXPECT_EQ(browser.imbalance(), "");
    browser.setFailing(service, false);
  }
  EXPECT_TRUE(check());
  browser.removeService(BrowserService::GetStringIdentifier);
  EXPECT_FALSE(check());
  EXPECT_EQ(browser.imbalance(), "");
}

TEST_F(SiteLock, ShortBrowserTableCountsAsMissingServices) {
  browser.setHost("www.tovask.com");
  // The table size ends before `getproperty`, so `getproperty` and every later entry count as
  // absent.
  browser.table()->size = offsetof(NPNetscapeFuncs, getproperty);  // ends before getproperty
  EXPECT_FALSE(check());
  EXPECT_EQ(browser.imbalance(), "");
}

}  // namespace
