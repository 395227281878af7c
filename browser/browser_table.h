// The browser's function table, as the last successful NP_Initialize passed it;
// the services in browser_services.h call through it.
#pragma once

#include "npapi/npapi.h"

extern NPNetscapeFuncs* npnfuncs;
