// The site lock: which page hosts may drive the launcher, and that the check
// releases everything it borrows from the browser, whatever the browser answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plugin/module_entry.h"
#include "plugin/plugin.h"
#include "tests/support/fake_browser.h"
#include "tests/support/trace_capture.h"

namespace {

struct HostCase {
  const char* host;
  bool accepted;
};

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
};

TEST(HostIsWithinDomain, AcceptsOnlyTheDomainAndItsSubdomains) {
  for (const HostCase& c : kHosts) {
    EXPECT_EQ(HostIsWithinDomain(c.host, std::strlen(c.host), "tovask.com"), c.accepted) << '"' << c.host << '"';
  }
}

TEST(HostIsWithinDomain, ReadsOnlyTheGivenLengthAndRefusesEmbeddedZeros) {
  const char host[] = "www.tovask.com.evil.org";
  EXPECT_TRUE(HostIsWithinDomain(host, 14, "tovask.com"));
  EXPECT_FALSE(HostIsWithinDomain("tovask.com\0.evil.org", 20, "tovask.com"));
  EXPECT_FALSE(HostIsWithinDomain("www.tovask.com", 14, ""));
  EXPECT_FALSE(HostIsWithinDomain(nullptr, 0, "tovask.com"));
}

class SiteLock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ModuleInitialize(browser.table()), NPERR_NO_ERROR); }
  void TearDown() override {
    ModuleShutdown();
    EXPECT_EQ(browser.imbalance(), "");
  }
  bool check() { return LocationHostIsProductSite(browser.newInstance(), "tovask.com"); }

  FakeBrowser browser;
};

TEST_F(SiteLock, ReadsTheHostThroughTheBrowserAndReleasesWhatItBorrowed) {
  for (const HostCase& c : kHosts) {
    browser.setHost(c.host);
    EXPECT_EQ(check(), c.accepted) << '"' << c.host << '"';
    EXPECT_EQ(browser.imbalance(), "") << '"' << c.host << '"';
  }
}

TEST_F(SiteLock, TracesItsVerdict) {
  TraceCapture trace;
  browser.setHost("www.tovask.com");
  check();
  browser.setHost("tovask.com.attacker.net");
  check();
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"location.host is within domain=tovask.com\n",
                                                     "location.host is NOT within domain=tovask.com\n"}));
}

TEST_F(SiteLock, HostThatIsNotAStringIsRefusedWithoutATrace) {
  TraceCapture trace;
  NPVariant values[] = {FakeBrowser::int32Value(1)};
  values[0].type = NPVariantType_Null;
  for (NPVariant value : {FakeBrowser::int32Value(42), values[0]}) {
    browser.setHostValue(value);
    EXPECT_FALSE(check());
  }
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(SiteLock, LocationThatIsNotAnObjectIsRefused) {
  browser.setLocationValue(FakeBrowser::int32Value(3));
  EXPECT_FALSE(check());
}

TEST_F(SiteLock, EveryFailedOrMissingBrowserServiceRefuses) {
  browser.setHost("www.tovask.com");
  for (BrowserService service : {BrowserService::GetWindow, BrowserService::GetLocation, BrowserService::GetHost,
                                 BrowserService::GetStringIdentifier}) {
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
  browser.table()->size = offsetof(NPNetscapeFuncs, getproperty);  // ends before getproperty
  EXPECT_FALSE(check());
  EXPECT_EQ(browser.imbalance(), "");
}

}  // namespace
