// One handler per script method, named "invoke" and the adapter it calls. Each
// takes the call as the browser hands it to invoke and always answers with a
// value (true), never with a script exception: -1 when the object has no
// launcher or the arguments are refused.
#pragma once

#include <cstdint>

#include "npapi/npapi.h"

bool invokeTovaskAdapterHelloWorld(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterHello(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterStartGame(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterGet_InstallHost(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterUpdate(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterPut_AuthenticationTicket(NPObject* object, const NPVariant* args, uint32_t argCount,
                                                 NPVariant* result);
