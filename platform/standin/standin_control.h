// What the stand-in offers beyond the Windows names: the registration of
// in-process servers (its counterpart of the registry's InprocServer32 keys) and
// the knobs through which tests make a service fail or count what is live.
#pragma once

#include <string>

#include "platform/standin/win_api.h"

namespace standin {

// Registrations are files named by the CLSID ("{XXXXXXXX-...}") that hold the
// absolute path of a shared library exporting DllGetClassObject. The folder is
// $COMSTANDIN_REGISTRY, else ~/.local/share/comstandin/inproc in the home that
// HOME or else the password database gives; with no home there is none (""),
// and no class is registered. A folder, entry or library that is not the
// user's (or root's), or that group or others may write, is refused.
std::string RegistryFolder();
// Why the last lookup on this thread refused a registration; "" when none was.
std::string LastRegistrationRefusal();
std::string GuidText(REFGUID guid);
HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& libraryPath);
HRESULT UnregisterInprocServer(REFCLSID clsid);

enum class Service { CoInitialize, CoCreateInstance, SysAllocString, MultiByteToWideChar, WideCharToMultiByte };
// While set, every call of the service fails as the real one does when it runs out.
void SetServiceFailing(Service service, bool failing);
void ClearServiceFailures();

long LiveBstrCount();

}  // namespace standin
