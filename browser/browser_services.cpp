/*
 * Wraps each browser service the module calls so that it goes through the table in npnfuncs only
 * when that table is set, long enough to hold the slot, and the slot is filled. Otherwise a
 * wrapper returns a failure value (NPERR_GENERIC_ERROR, nullptr or false) or, for a void service,
 * does nothing. For example, a slot at offset 40 that is 8 bytes wide counts only when the table's
 * size is at least 48.
 */
#include "browser/browser_services.h"

#include <cstddef>

#include "browser/browser_table.h"

// Null until a table is kept, and while it is null every wrapper below fails.
NPNetscapeFuncs* npnfuncs = nullptr;

// A slot counts only when the browser's table is long enough to hold it and
// fills it: older browsers pass shorter tables.
#define BROWSER_SERVICE(slot)                                                               \
  ((npnfuncs && offsetof(NPNetscapeFuncs, slot) + sizeof(npnfuncs->slot) <= npnfuncs->size) \
       ? npnfuncs->slot                                                                     \
       : decltype(npnfuncs->slot)(nullptr))

NPError NPN_GetValue(NPP instance, NPNVariable variable, void* value) {
  auto service = BROWSER_SERVICE(getvalue);
  return service ? service(instance, variable, value) : NPERR_GENERIC_ERROR;
}

NPError NPN_SetValue(NPP instance, NPPVariable variable, void* value) {
  auto service = BROWSER_SERVICE(setvalue);
  return service ? service(instance, variable, value) : NPERR_GENERIC_ERROR;
}

NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name) {
  auto service = BROWSER_SERVICE(getstringidentifier);
  return service ? service(name) : nullptr;
}

bool NPN_GetProperty(NPP instance, NPObject* object, NPIdentifier name, NPVariant* result) {
  auto service = BROWSER_SERVICE(getproperty);
  return service ? service(instance, object, name, result) : false;
}

void NPN_ReleaseVariantValue(NPVariant* variant) {
  if (auto service = BROWSER_SERVICE(releasevariantvalue)) service(variant);
}

NPObject* NPN_CreateObject(NPP instance, NPClass* npClass) {
  auto service = BROWSER_SERVICE(createobject);
  return service ? service(instance, npClass) : nullptr;
}

// A missing slot gives nullptr rather than the object passed in, so callers cannot rely on getting
// the object back.
NPObject* NPN_RetainObject(NPObject* object) {
  auto service = BROWSER_SERVICE(retainobject);
  return service ? service(object) : nullptr;
}

void NPN_ReleaseObject(NPObject* object) {
  if (auto service = BROWSER_SERVICE(releaseobject)) service(object);
}

// The returned text belongs to the browser and goes back through NPN_MemFree, as BrowserText does.
NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier identifier) {
  auto service = BROWSER_SERVICE(utf8fromidentifier);
  return service ? service(identifier) : nullptr;
}

void* NPN_MemAlloc(uint32_t size) {
  auto service = BROWSER_SERVICE(memalloc);
  return service ? service(size) : nullptr;
}

void NPN_MemFree(void* memory) {
  if (auto service = BROWSER_SERVICE(memfree)) service(memory);
}

void NPN_SetException(NPObject* object, const NPUTF8* message) {
  if (auto service = BROWSER_SERVICE(setexception)) service(object, message);
}
