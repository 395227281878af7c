#include "browser/browser_services.h"
#include "plugin/window_mode.h"

// Unix hosts of today embed windowless plug-ins only.
void RequestWindowlessMode(NPP instance) { NPN_SetValue(instance, NPPVpluginWindowBool, nullptr); }
void WithdrawWindowlessMode(NPP instance) { NPN_SetValue(instance, NPPVpluginWindowBool, reinterpret_cast<void*>(1)); }
