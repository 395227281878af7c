// What the COM objects and the exported Dll* functions share.
#pragma once

#include "platform/com.h"

#if defined(_WIN32)
// Exported through tovask_launcher.def, under their undecorated names.
#define REFLAUNCHER_EXPORT
#else
// The project hides every symbol by default; COM finds these by name.
#define REFLAUNCHER_EXPORT __attribute__((visibility("default")))
#endif

namespace reflauncher {

extern const CLSID kLauncherClsid;
extern const IID kLauncherIid;

// Live objects (launchers and class-factory references) and LockServer locks;
// the library may be unloaded only when both are zero.
void ModuleAddRef();
void ModuleRelease();
bool ModuleInUse();

HRESULT GetClassFactory(REFIID riid, void** object);

// Platform part: the registry on Windows, the stand-in's registrations elsewhere.
HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace reflauncher
