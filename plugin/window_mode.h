#pragma once

#include "npapi/npapi.h"

// Asks the browser for windowless drawing where its hosts support nothing else.
void RequestWindowlessMode(NPP instance);
// Undoes the request for an instance NPP_New refuses.
void WithdrawWindowlessMode(NPP instance);
