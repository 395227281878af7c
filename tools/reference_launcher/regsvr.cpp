// regsvr32 for the stand-in: loads an in-process server library and calls its
// DllRegisterServer, or DllUnregisterServer with /u.
//   regsvr [/u] [/s] library.so
// Exit status as regsvr32 reports it: 0 done, 1 bad arguments, 3 the library
// would not load, 4 it lacks the entry point, 5 the entry point failed.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

typedef int32_t (*EntryPoint)();

int Usage() {
  std::fprintf(stderr, "usage: regsvr [/u] [/s] library\n  /u  unregister\n  /s  print nothing on success\n");
  return 1;
}

bool IsOption(const char* arg, char letter) {
  return (arg[0] == '/' || arg[0] == '-') && (arg[1] == letter || arg[1] == letter - 'a' + 'A') && arg[2] == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (IsOption(argv[i], 'u')) {
      unregister = true;
    } else if (IsOption(argv[i], 's')) {
      silent = true;
    } else if (!library && argv[i][0] != '-' && !(argv[i][0] == '/' && std::strlen(argv[i]) == 2)) {
      library = argv[i];
    } else {
      return Usage();
    }
  }
  if (!library) return Usage();

  // dlopen searches the library path for a bare name; regsvr32 means a file.
  char resolved[PATH_MAX];
  std::string path = realpath(library, resolved) ? resolved : library;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "regsvr: cannot load %s: %s\n", library, dlerror());
    return 3;
  }
  const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, name));
  if (!entry) {
    std::fprintf(stderr, "regsvr: %s has no %s\n", library, name);
    return 4;
  }
  int32_t hr = entry();
  if (hr < 0) {
    std::fprintf(stderr, "regsvr: %s in %s failed: 0x%08X\n", name, library, static_cast<unsigned>(hr));
    return 5;
  }
  if (!silent) std::printf("%s in %s succeeded (0x%08X).\n", name, library, static_cast<unsigned>(hr));
  return 0;
}
