#include "plugin/window_mode.h"

// Windows browsers give the plug-in a window, which it never draws into.
void RequestWindowlessMode(NPP) {}
void WithdrawWindowlessMode(NPP) {}
