// The entry points a browser calls outside any instance.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/browser_table.h"
#include "launcher/com_apartment.h"
#include "launcher/launcher_instance.h"
#include "plugin/identity.h"
#include "plugin/instance_lifecycle.h"
#include "plugin/module_entry.h"
#include "tests/support/fake_browser.h"
#include "tests/support/platform_probe.h"
#include "tests/support/trace_capture.h"

namespace {

TEST(GetEntryPoints, WritesTheVersionAndSixCallbacksAndNothingElse) {
  NPPluginFuncs table;
  // Fills the table with a byte pattern so that any field the call writes beyond the expected ones
  // shows up in the byte comparison below.
  std::memset(&table, 0xA5, sizeof table);
  // An arbitrary size, not sizeof the table. The call still succeeds and the size comes back
  // untouched, so it neither rejects the table by size nor rewrites it.
  table.size = 123;
  NPPluginFuncs before = table;
  TraceCapture trace;

  EXPECT_EQ(ModuleGetEntryPoints(&table), NPERR_NO_ERROR);

  EXPECT_EQ(table.version, 22);
  EXPECT_EQ(table.newp, &NPP_New);
  EXPECT_EQ(table.destroy, &NPP_Destroy);
  EXPECT_EQ(table.getvalue, &NPP_GetValue);
  EXPECT_EQ(table.event, &NPP_HandleEvent);
  EXPECT_EQ(table.setwindow, &NPP_SetWindow);
  EXPECT_EQ(table.newstream, &NPP_NewStream);
  // Every other byte, size included, is as the browser left it.
  NPPluginFuncs expected = before;
  // Copies over only the seven fields the call is meant to set, so memcmp over the whole struct
  // catches a write anywhere else.
  expected.version = table.version;
  expected.newp = table.newp;
  expected.destroy = table.destroy;
  expected.getvalue = table.getvalue;
  expected.event = table.event;
  expected.setwindow = table.setwindow;
  expected.newstream = table.newstream;
  EXPECT_EQ(std::memcmp(&table, &expected, sizeof table), 0);
  // The call writes exactly one trace line.
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: NP_GetEntryPoints\n"});
}

// A stream for the element's src or data URL is refused, whatever the page.
TEST(NewStream, RefusesEveryStream) {
  // A sentinel stream type that must come back untouched, because the refusal sets no type.
  uint16_t type = 0x5A5A;
  TraceCapture trace;
  EXPECT_EQ(NPP_NewStream(nullptr, nullptr, nullptr, 0, &type), NPERR_GENERIC_ERROR);
  EXPECT_EQ(type, 0x5A5A);
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: newstream\n"});
}

TEST(GetEntryPoints, RefusesANullTable) { EXPECT_EQ(ModuleGetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR); }

TEST(Initialize, AcceptsEveryMinorVersionAndRefusesOtherMajors) {
  FakeBrowser earlier;
  ASSERT_EQ(ModuleInitialize(earlier.table()), NPERR_NO_ERROR);
  struct Case {
    uint16_t version;
    NPError result;
  };
  // The major version is the high byte. 0x00FF and 0x0000 are major 0 with any minor and are
  // accepted; 0x0100 and 0xFF1B have majors 1 and 0xFF and are refused.
  for (Case c : {Case{0x00FF, NPERR_NO_ERROR}, Case{0x0000, NPERR_NO_ERROR},
                 Case{0x0100, NPERR_INCOMPATIBLE_VERSION_ERROR}, Case{0xFF1B, NPERR_INCOMPATIBLE_VERSION_ERROR}}) {
    SCOPED_TRACE(c.version);
    // A copy of a good table with only the version changed, so the version alone decides the
    // result.
    NPNetscapeFuncs table = *earlier.table();
    table.version = c.version;
    // Each case starts with the earlier table kept, so a refusal can be seen to leave it in place.
    ASSERT_EQ(ModuleInitialize(earlier.table()), NPERR_NO_ERROR);
    TraceCapture trace;
    EXPECT_EQ(ModuleInitialize(&table), c.result);
    // A refused table is never kept.
    EXPECT_EQ(npnfuncs, c.result == NPERR_NO_ERROR ? &table : earlier.table());
    if (c.result != NPERR_NO_ERROR) {
      // A refused table gives only the entry trace line and no apartment line.
      EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: NP_Initialize\n"});
    }
  }
  // Points npnfuncs back at a live table before shutting down, because the loop's local copy has
  // gone out of scope.
  npnfuncs = earlier.table();
  ModuleShutdown();
  EXPECT_FALSE(ApartmentEntered());
}

// The null check comes before the apartment is entered, so only the entry trace line appears.
TEST(Initialize, NullTableLeavesTheApartmentAlone) {
  TraceCapture trace;
  EXPECT_EQ(ModuleInitialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_FALSE(IsComInitialized());
  EXPECT_FALSE(ApartmentEntered());
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"zuradidi: NP_Initialize\n"});
}

TEST(Initialize, TwiceEntersTheApartmentOnceAndOneShutdownLeavesIt) {
  FakeBrowser first, second;
  TraceCapture trace;
  ASSERT_EQ(ModuleInitialize(first.table()), NPERR_NO_ERROR);
  // The second initialisation replaces the kept table and logs a second apartment line, yet a
  // single shutdown with a single uninitialise leaves the apartment.
  ASSERT_EQ(ModuleInitialize(second.table()), NPERR_NO_ERROR);
  EXPECT_EQ(npnfuncs, second.table());
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"zuradidi: NP_Initialize\n", "CoInitialize Ok\n",
                                                     "zuradidi: NP_Initialize\n", "CoInitialize Ok\n"}));
  trace.clear();
  EXPECT_EQ(ModuleShutdown(), NPERR_NO_ERROR);
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"zuradidi: NP_Shutdown\n", "CoUninitialize Ok\n"}));
  EXPECT_FALSE(ApartmentEntered());
  // After shutdown, initialisation works as the first time did.
  ASSERT_EQ(ModuleInitialize(first.table()), NPERR_NO_ERROR);
  EXPECT_TRUE(ApartmentEntered());
  ModuleShutdown();
  EXPECT_FALSE(ApartmentEntered());
}

TEST(Initialize, ApartmentOfAnotherKindIsReportedAndNoLauncherCanBeMade) {
  // The thread already lives in a multi-threaded apartment, so CoInitialize fails for real.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  FakeBrowser browser;
  TraceCapture trace;
  // Initialisation still reports success; the failure shows only in the trace and in
  // IsComInitialized.
  EXPECT_EQ(ModuleInitialize(browser.table()), NPERR_NO_ERROR);
  EXPECT_TRUE(trace.contains("CoInitialize fail\n"));
  EXPECT_FALSE(IsComInitialized());
  // Without the apartment, no launcher object can be obtained.
  EXPECT_FALSE(GetITovaskLauncherInstance());
  ModuleShutdown();
  // Leaves the multithreaded apartment that the test entered itself.
  CoUninitialize();
  EXPECT_FALSE(ApartmentEntered());
}

TEST(Shutdown, WithoutInitializeReportsSuccess) {
  TraceCapture trace;
  // With nothing to undo, shutdown still reports success and writes the same two trace lines as a
  // real shutdown.
  EXPECT_EQ(ModuleShutdown(), NPERR_NO_ERROR);
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"zuradidi: NP_Shutdown\n", "CoUninitialize Ok\n"}));
  EXPECT_FALSE(ApartmentEntered());
}

TEST(Identity, MimeDescriptionIsOneConstantBeforeAndAfterInitialize) {
  const char* before = ModuleGetMIMEDescription();
  FakeBrowser browser;
  ModuleInitialize(browser.table());
  // The same pointer, not merely equal text, before and after initialisation.
  EXPECT_EQ(ModuleGetMIMEDescription(), before);
  ModuleShutdown();
  EXPECT_STREQ(before, "application/x-vnd-tovask-launcher:.launcher:support@tovask.com");
}

TEST(Identity, NameAndDescriptionNeedNoInstance) {
  const char* name = nullptr;
  const char* description = nullptr;
  // A null instance is accepted for the name and description queries.
  EXPECT_EQ(NPP_GetValue(nullptr, NPPVpluginNameString, &name), NPERR_NO_ERROR);
  EXPECT_EQ(NPP_GetValue(nullptr, NPPVpluginDescriptionString, &description), NPERR_NO_ERROR);
  // Pointer equality: the name handed out is the kPluginName constant itself.
  EXPECT_EQ(name, kPluginName);
  EXPECT_STREQ(name, "TovaskLauncherPlugin");
  EXPECT_STREQ(description, "<a href=\"https://www.tovask.com/\">TovaskLauncherPlugin</a> plugin.");
}

TEST(WindowAndEvents, AreAnsweredAndIgnored) {
  TraceCapture trace;
  int event = 7;
  // A null instance and a null window are accepted; the call only traces.
  EXPECT_EQ(NPP_SetWindow(nullptr, nullptr), NPERR_NO_ERROR);
  // Returning 0 reports the event as not handled.
  EXPECT_EQ(NPP_HandleEvent(nullptr, &event), 0);
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"zuradidi: setWindow\n", "zuradidi: handleEvent\n"}));
}

}  // namespace
