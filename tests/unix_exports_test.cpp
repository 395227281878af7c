// The exports as Unix browsers call them.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/browser_table.h"
#include "plugin/instance_lifecycle.h"
#include "tests/support/fake_browser.h"

// Declared with C linkage, because the test calls the exports directly rather than through a
// browser table.
extern "C" NPError NP_Initialize(NPNetscapeFuncs* bFuncs, NPPluginFuncs* pFuncs);
extern "C" NPError NP_Shutdown();
extern "C" NPError NP_GetValue(void*, NPPVariable variable, void* value);

namespace {

// On Unix, NP_Initialize takes both tables: it fills the plug-in table with the module's own
// functions and keeps the browser table in npnfuncs. After shutdown, a null plug-in table is
// refused.
TEST(UnixExports, InitializeAlsoFillsThePluginTable) {
  FakeBrowser browser;
  NPPluginFuncs table;
  std::memset(&table, 0, sizeof table);
  table.size = sizeof table;
  EXPECT_EQ(NP_Initialize(browser.table(), &table), NPERR_NO_ERROR);
  EXPECT_EQ(table.newp, &NPP_New);
  EXPECT_EQ(table.getvalue, &NPP_GetValue);
  EXPECT_EQ(npnfuncs, browser.table());
  NP_Shutdown();
  EXPECT_EQ(NP_Initialize(browser.table(), nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

// With no instance, the name and the description are answered, but a scriptable object is refused
// because no instance exists to own it.
TEST(UnixExports, GetValueNamesThePluginBeforeAnyInstance) {
  const char* name = nullptr;
  const char* description = nullptr;
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, &name), NPERR_NO_ERROR);
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginDescriptionString, &description), NPERR_NO_ERROR);
  EXPECT_STREQ(name, "TovaskLauncherPlugin");
  EXPECT_NE(std::strstr(description, "TovaskLauncherPlugin</a> plugin."), nullptr);
  NPObject* object = nullptr;
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginScriptableNPObject, &object), NPERR_INVALID_PARAM);
}

}  // namespace
