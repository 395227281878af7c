// The browser services the module calls, through the kept table. A service
// whose slot the browser's table lacks or leaves empty counts as failed.
#pragma once

#include "npapi/npapi.h"

NPError NPN_GetValue(NPP instance, NPNVariable variable, void* value);
NPError NPN_SetValue(NPP instance, NPPVariable variable, void* value);
NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name);
bool NPN_GetProperty(NPP instance, NPObject* object, NPIdentifier name, NPVariant* result);
void NPN_ReleaseVariantValue(NPVariant* variant);
NPObject* NPN_CreateObject(NPP instance, NPClass* npClass);
NPObject* NPN_RetainObject(NPObject* object);
void NPN_ReleaseObject(NPObject* object);
NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier identifier);
void* NPN_MemAlloc(uint32_t size);
void NPN_MemFree(void* memory);
void NPN_SetException(NPObject* object, const NPUTF8* message);

// Releases a variant the browser filled, once, when it goes out of scope.
class ScopedVariant {
 public:
  ScopedVariant() { value.type = NPVariantType_Void; }
  ~ScopedVariant() { NPN_ReleaseVariantValue(&value); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  NPVariant value;
};

// Releases one object reference, once, when it goes out of scope.
class ScopedObject {
 public:
  ScopedObject() = default;
  ~ScopedObject() {
    if (object) NPN_ReleaseObject(object);
  }
  ScopedObject(const ScopedObject&) = delete;
  ScopedObject& operator=(const ScopedObject&) = delete;
  NPObject* object = nullptr;
};

// Browser text (identifier names) given back with NPN_MemFree.
class BrowserText {
 public:
  explicit BrowserText(NPUTF8* text) : text_(text) {}
  ~BrowserText() {
    if (text_) NPN_MemFree(text_);
  }
  BrowserText(const BrowserText&) = delete;
  BrowserText& operator=(const BrowserText&) = delete;
  const NPUTF8* get() const { return text_; }

 private:
  NPUTF8* text_;
};
