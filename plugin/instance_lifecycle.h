// The instance callbacks the module puts into the browser's plug-in table.
#pragma once

#include "npapi/npapi.h"

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                void* saved);
NPError NPP_Destroy(NPP instance, void** save);
NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value);
NPError NPP_SetWindow(NPP instance, void* window);
int16_t NPP_HandleEvent(NPP instance, void* event);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
