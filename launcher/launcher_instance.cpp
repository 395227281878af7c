#include "common/build_config.h"
#include "launcher/launcher.h"

const CLSID CLSID_TovaskLauncher = ZURADIDI_LAUNCHER_CLSID_INIT;
const IID IID_ITovaskLauncher = ZURADIDI_LAUNCHER_IID_INIT;

ITovaskLauncher* GetITovaskLauncherInstance() {
  if (!IsComInitialized()) return nullptr;
  void* launcher = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_TovaskLauncher, nullptr, CLSCTX_INPROC_SERVER, IID_ITovaskLauncher, &launcher);
  if (FAILED(hr)) return nullptr;
  return static_cast<ITovaskLauncher*>(launcher);
}
