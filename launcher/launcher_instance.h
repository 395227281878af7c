// Creation of the installed launcher, by the class id this build names.
#pragma once

#include "launcher/launcher_interface.h"
#include "launcher/launcher_reference.h"

extern const CLSID CLSID_TovaskLauncher;
extern const IID IID_ITovaskLauncher;

// The caller's own reference; empty outside an apartment or when creation fails.
LauncherReference GetITovaskLauncherInstance();
