// One handler per script method; each looks its launcher up afresh and always
// answers with a value (true), never with a script exception.
#pragma once

#include "npapi/npapi.h"

typedef bool (*MethodHandler)(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);

bool invokeTovaskAdapterHelloWorld(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterHello(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterStartGame(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterGet_InstallHost(NPObject* object, const NPVariant* args, uint32_t argCount,
                                        NPVariant* result);
bool invokeTovaskAdapterUpdate(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);
bool invokeTovaskAdapterPut_AuthenticationTicket(NPObject* object, const NPVariant* args, uint32_t argCount,
                                                 NPVariant* result);
