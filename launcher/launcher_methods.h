// The six launcher methods, each named once for every front (the plug-in's
// script object, the native host): how many texts it takes, what it gives
// back and the adapter that carries it to the launcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/adapters.h"

enum class LauncherResult {
  Status,  // the launcher's status code
  Text,    // the launcher's text (the error text on failure), and its status code
};

// The most texts a method takes.
constexpr uint32_t kMaxLauncherArguments = 2;
constexpr size_t kLauncherMethodCount = 6;

struct LauncherMethod {
  const char* name;  // matched in full and by case
  uint32_t stringCount;
  LauncherResult result;
  // The adapter: texts holds stringCount texts (UTF-8, terminated); a text
  // method leaves its text in ssMess, a status method leaves ssMess alone.
  // Gives the launcher's HRESULT.
  int32_t (*call)(ITovaskLauncher* launcher, const char* const* texts, LauncherMessage& ssMess);
};

extern const LauncherMethod kLauncherMethods[kLauncherMethodCount];

// Null for a name outside the six; the name need not be terminated.
const LauncherMethod* FindLauncherMethod(const char* name, size_t length);
