// The Windows kernel, COM and OLE services the module and its tests use.
// On Windows these are the system's own; elsewhere a small stand-in of ours
// provides the same names with the behaviour the module relies on.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// windows.h first: the COM and OLE headers build on it.
#include <windows.h>

#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#else
#include "platform/standin/win_api.h"
#endif
