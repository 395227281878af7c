// One adapter per launcher method: UTF-8 texts in, BSTRs to the launcher, the
// launcher's HRESULT (and text) back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/launcher_interface.h"

// A launcher's text result: 2047 bytes of UTF-8 and the terminator.
constexpr size_t kLauncherMessageCapacity = 2048;
typedef char LauncherMessage[kLauncherMessageCapacity];

// Texts are UTF-8 and zero-terminated; results are the launcher's HRESULTs.
int32_t TovaskAdapterStartGame(ITovaskLauncher* launcher, const char* first, const char* second);
int32_t TovaskAdapterHelloWorld(ITovaskLauncher* launcher);
int32_t TovaskAdapterHello(ITovaskLauncher* launcher, LauncherMessage& ssMess);
int32_t TovaskAdapterGet_InstallHost(ITovaskLauncher* launcher, LauncherMessage& ssMess);
int32_t TovaskAdapterUpdate(ITovaskLauncher* launcher);
int32_t TovaskAdapterPut_AuthenticationTicket(ITovaskLauncher* launcher, const char* ticket);
