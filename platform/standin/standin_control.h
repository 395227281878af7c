// What the stand-in offers beyond the Windows names: the registration of
// in-process servers (its counterpart of the registry's InprocServer32 keys) and
// the knobs through which tests make a service fail or count what is live.
#pragma once

#include <functional>
#include <string>

#include "platform/standin/win_api.h"

namespace standin {

// Registrations are files named by the CLSID ("{XXXXXXXX-...}") that hold the
// absolute path of a shared library exporting DllGetClassObject. The folder is
// $COMSTANDIN_REGISTRY, else ~/.local/share/comstandin/inproc in the home that
// HOME or else the password database gives; with no home there is none (""),
// and no class is registered. A folder, entry or library that is not the
// user's (or root's), or that group or others may write, is refused, and so is
// a symbolic link or such a folder anywhere on the way from "/" (a folder on the
// way may be shared like /tmp when it is sticky and the user's or root's). The
// library is loaded from the very file checked.
std::string RegistrationFolder();
// Why the last lookup on this thread refused a registration; "" when none was.
std::string LastRegistrationRefusal();
// Runs between the checks of a registration's library and its load (null: none),
// where a test exchanges the file as another user could.
void SetBeforeLibraryLoad(std::function<void()> hook);
std::string GuidText(REFGUID guid);
HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& libraryPath);
HRESULT UnregisterInprocServer(REFCLSID clsid);

enum class Service { CoInitialize, CoCreateInstance, SysAllocString, MultiByteToWideChar, WideCharToMultiByte };
// While set, every call of the service fails as the real one does when it runs out.
void SetServiceFailing(Service service, bool failing);
void ClearServiceFailures();

long LiveBstrCount();

}  // namespace standin
