// Registration through the stand-in, its counterpart of the InprocServer32 key.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/standin/standin_control.h"
#include "tools/reference_launcher/server.h"

namespace reflauncher {
namespace {

// Absolute and canonical, whatever relative name the library was opened by.
std::string CanonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string ThisLibraryPath() {
  Dl_info info = {};
  if (!dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) || !info.dli_fname) return std::string();
  return CanonicalPath(info.dli_fname);
}

bool RegisteredPath(std::string& path) {
  std::ifstream registration(standin::RegistrationFolder() + "/" + standin::GuidText(kLauncherClsid));
  return registration && std::getline(registration, path) && !path.empty();
}

}  // namespace

HRESULT RegisterServer() {
  std::string path = ThisLibraryPath();
  if (path.empty()) return SELFREG_E_CLASS;
  return standin::RegisterInprocServer(kLauncherClsid, path);
}

// Removes the class only while it names this library, so unregistering the
// reference launcher never takes away a real launcher registered after it.
HRESULT UnregisterServer() {
  std::string registered;
  if (!RegisteredPath(registered)) return S_OK;
  if (CanonicalPath(registered) != ThisLibraryPath()) return S_FALSE;
  return standin::UnregisterInprocServer(kLauncherClsid) == S_OK ? S_OK : SELFREG_E_CLASS;
}

}  // namespace reflauncher
