// What the stand-in offers beyond the Windows names: the registration of
// in-process servers (its counterpart of the registry's InprocServer32 keys) and
// the knobs through which tests make a service fail or count what is live.
#pragma once

#include <string>

#include "platform/standin/win_api.h"

namespace standin {

// Registrations are files named by the CLSID ("{XXXXXXXX-...}") that hold the
// path of a shared library exporting DllGetClassObject. The folder is
// $COMSTANDIN_REGISTRY, else ~/.local/share/comstandin/inproc.
std::string RegistryFolder();
std::string GuidText(REFGUID guid);
HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& libraryPath);
HRESULT UnregisterInprocServer(REFCLSID clsid);

enum class Service { CoInitialize, CoCreateInstance, SysAllocString, MultiByteToWideChar, WideCharToMultiByte };
// While set, every call of the service fails as the real one does when it runs out.
void SetServiceFailing(Service service, bool failing);
void ClearServiceFailures();

long LiveBstrCount();

}  // namespace standin
