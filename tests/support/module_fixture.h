#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "plugin/instance_lifecycle.h"
#include "plugin/module_entry.h"
#include "registry/instance_registry.h"
#include "tests/support/fake_browser.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/platform_probe.h"

// An initialised module in a fake browser, with a fake launcher registered.
// After every test each count must balance: browser references and memory,
// launcher references, BSTRs, registry records and the COM apartment.
class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // NPP_New on the current page host; the scriptable object as the browser gets it (or null).
  NPP newInstance(NPError expected = NPERR_NO_ERROR);
  NPObject* scriptableObject(NPP instance);
  FakeLauncher& launcher(size_t index = 0) { return *registration->created().at(index); }

  FakeBrowser browser;
  std::unique_ptr<FakeLauncherRegistration> registration;
  long bstrsAtStart = 0;
};
