#pragma once

#include "npapi/npapi.h"

// Asks the browser for windowless drawing where its hosts support nothing else.
void RequestWindowlessMode(NPP instance);
