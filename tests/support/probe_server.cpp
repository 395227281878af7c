// A server library for the stand-in's registration tests: it marks the process
// when it is loaded and offers no class, so a test can tell which file a
// registration really loaded.
#include <cstdlib>

#include "platform/com.h"

namespace {

struct LoadedMark {
  LoadedMark() { setenv("COMSTANDIN_PROBE_LOADED", "1", 1); }
};
LoadedMark mark;

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID, REFIID, LPVOID* object) {
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
