#include "launcher/launcher_instance.h"

#include "common/build_config.h"
#include "launcher/com_apartment.h"

// Installed launchers register and answer under these (the CLSID is set at
// configure time): a changed value strands every launcher already installed.
const CLSID CLSID_TovaskLauncher = ZURADIDI_LAUNCHER_CLSID_INIT;
const IID IID_ITovaskLauncher = ZURADIDI_LAUNCHER_IID_INIT;

LauncherReference GetITovaskLauncherInstance() {
  if (!IsComInitialized()) return LauncherReference();
  void* launcher = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_TovaskLauncher, nullptr, CLSCTX_INPROC_SERVER, IID_ITovaskLauncher, &launcher);
  if (FAILED(hr)) return LauncherReference();
  return LauncherReference(static_cast<ITovaskLauncher*>(launcher));
}
