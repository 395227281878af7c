// What the exported entry points do, shared by the Windows and the Unix exports.
#pragma once

#include "npapi/npapi.h"

NPError ModuleGetEntryPoints(NPPluginFuncs* pFuncs);
NPError ModuleInitialize(NPNetscapeFuncs* bFuncs);
NPError ModuleShutdown();
const char* ModuleGetMIMEDescription();
