// The published NPAPI plug-in interface, declared from its public description.
// Only what the module and its tests use; slot orders are pinned below because a
// shifted slot breaks every browser at once.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Exports that Windows browsers resolve by name use the system calling convention.
#define NP_OSCALL __stdcall
#else
#define NP_OSCALL
#endif

// A one-byte boolean, unlike the C++ bool that NPVariant holds.
typedef unsigned char NPBool;
typedef int16_t NPError;
typedef int16_t NPReason;
typedef char* NPMIMEType;
typedef char NPUTF8;
// An opaque handle the browser owns. The browser hands back the same identifier for the same name,
// so identifiers can be compared as values.
typedef void* NPIdentifier;

// The browser passes one of these to every instance call. pdata is where the plug-in keeps its
// per-instance state, and ndata must be left alone.
typedef struct _NPP {
  void* pdata;  // plug-in's private data
  void* ndata;  // browser's private data
} NPP_t;
typedef NPP_t* NPP;

// NPP entry points return these codes, and zero is success.
constexpr NPError NPERR_NO_ERROR = 0;
constexpr NPError NPERR_GENERIC_ERROR = 1;
constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
constexpr NPError NPERR_INVALID_PLUGIN_ERROR = 6;
constexpr NPError NPERR_INVALID_PLUGIN_DIR_ERROR = 7;
constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
constexpr NPError NPERR_INVALID_PARAM = 9;

// Any int is a valid value: browsers ask for variables beyond those listed here.
typedef enum : int {
  // These are passed as NPP_GetValue's variable. What the value pointer points at depends on the
  // variable. The numbers are fixed by the interface, and the gaps are variables not declared
  // here.
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString = 2,
  NPPVpluginWindowBool = 3,
  NPPVpluginTransparentBool = 4,
  NPPVpluginScriptableInstance = 10,
  NPPVpluginScriptableIID = 11,
  NPPVpluginNeedsXEmbed = 14,
  // The plug-in answers this with an NPObject* in *value. By the interface's rules, the plug-in
  // retains that object on the browser's behalf.
  NPPVpluginScriptableNPObject = 15,
} NPPVariable;

// These are the browser-side variables the module asks for through NPN_GetValue. Their numbers
// come from the interface, not from their order here.
typedef enum {
  NPNVxDisplay = 1,
  NPNVSupportsXEmbedBool = 14,
  NPNVWindowNPObject = 15,
  NPNVPluginElementNPObject = 16,
  NPNVSupportsWindowless = 17,
  NPNVprivateModeBool = 18,
  NPNVdocumentOrigin = 22,
} NPNVariable;

// ---- Scripting ---------------------------------------------------------------

typedef struct NPObject NPObject;
typedef struct NPClass NPClass;

// The length is counted, so a consumer must use UTF8Length and copy the bytes before handing them
// to any function that expects a terminator.
typedef struct _NPString {
  const NPUTF8* UTF8Characters;  // not guaranteed to be zero-terminated
  uint32_t UTF8Length;           // in bytes
} NPString;

// The tag in NPVariant::type. Only the union member that matches it may be read.
typedef enum {
  NPVariantType_Void = 0,
  NPVariantType_Null = 1,
  NPVariantType_Bool = 2,
  NPVariantType_Int32 = 3,
  NPVariantType_Double = 4,
  NPVariantType_String = 5,
  NPVariantType_Object = 6,
} NPVariantType;

// The 4-byte tag is followed by the union, which the assertions below require to sit at offset 8.
// On 64-bit, NPString is 16 bytes with padding, so the variant is 24. On 32-bit, the largest
// members are 8 bytes, so it is 16.
typedef struct _NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    // A variant holding an object or a string owns it, and releasevariantvalue gives it back.
    NPObject* objectValue;
  } value;
} NPVariant;

// These are the callbacks an NPClass supplies. Each one receives the object itself, so one class
// table can serve every object of that class.
typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                           NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);

// The version is stored in NPClass::structVersion. The browser reads it to learn which trailing
// slots exist, and 3 covers every slot through construct.
#define NP_CLASS_STRUCT_VERSION 3

// 13 pointer-sized fields. On 64-bit, structVersion is padded to 8 bytes by the pointer after it,
// which is what the size assertion relies on.
struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
};

// The header every scriptable object starts with. The browser reads _class to dispatch and keeps
// the count in referenceCount. The 32-bit count is padded to pointer size.
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

// ---- Plug-in callbacks (the plug-in's table) ---------------------------------

typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                                  char* argv[], void* saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, void** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, void* window);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, int variable, void* value);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
// The type is left incomplete, so no field of a stream can be reached by mistake.
typedef struct _NPStream NPStream;  // never looked into: the module takes no data
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                                        uint16_t* stype);
// Unused slots are still pointer-sized, so the slots after them keep their offsets.
typedef void* NPP_OtherProcPtr;  // slots the module never fills

// The two 16-bit header fields are padded to one pointer. That is why NP_SLOT_OFFSET adds a
// pointer before counting the 20 slots from newp to didComposite.
typedef struct _NPPluginFuncs {
  uint16_t size;
  uint16_t version;
  NPP_NewProcPtr newp;
  NPP_DestroyProcPtr destroy;
  NPP_SetWindowProcPtr setwindow;
  NPP_NewStreamProcPtr newstream;
  NPP_OtherProcPtr destroystream;
  NPP_OtherProcPtr asfile;
  NPP_OtherProcPtr writeready;
  NPP_OtherProcPtr write;
  NPP_OtherProcPtr print;
  NPP_HandleEventProcPtr event;
  NPP_OtherProcPtr urlnotify;
  // A plain data pointer, but it still takes slot 11, so event stays at 9 and getvalue at 12.
  void* javaClass;
  NPP_GetValueProcPtr getvalue;
  NPP_SetValueProcPtr setvalue;
  NPP_OtherProcPtr gotfocus;
  NPP_OtherProcPtr lostfocus;
  NPP_OtherProcPtr urlredirectnotify;
  NPP_OtherProcPtr clearsitedata;
  NPP_OtherProcPtr getsiteswithdata;
  NPP_OtherProcPtr didComposite;
} NPPluginFuncs;

// ---- Browser services (the browser's table) ----------------------------------

typedef NPError (*NPN_GetValueProcPtr)(NPP instance, NPNVariable variable, void* ret_value);
// NPN_SetValue takes the plug-in's own variable set, not NPNVariable.
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
// Memory that the browser frees, such as a string in a returned NPVariant, has to come from
// memalloc rather than the module's own allocator.
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8* name);
typedef void (*NPN_GetStringIdentifiersProcPtr)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
// The returned text is the caller's, and it is freed with memfree.
typedef NPUTF8* (*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);
typedef int32_t (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
typedef NPObject* (*NPN_CreateObjectProcPtr)(NPP npp, NPClass* aClass);
typedef NPObject* (*NPN_RetainObjectProcPtr)(NPObject* obj);
typedef void (*NPN_ReleaseObjectProcPtr)(NPObject* obj);
typedef bool (*NPN_InvokeProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args,
                                  uint32_t argCount, NPVariant* result);
typedef bool (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount,
                                         NPVariant* result);
typedef bool (*NPN_EvaluateProcPtr)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
typedef bool (*NPN_GetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
typedef bool (*NPN_SetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
typedef bool (*NPN_RemovePropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasMethodProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
// This releases the object or frees the string held by a variant the browser returned. The variant
// must not be read afterwards.
typedef void (*NPN_ReleaseVariantValueProcPtr)(NPVariant* variant);
// This raises a script exception with the message on the script call in progress.
typedef void (*NPN_SetExceptionProcPtr)(NPObject* obj, const NPUTF8* message);
typedef void* NPN_OtherProcPtr;  // services the module never calls

// The browser's table, with 58 pointer-sized slots after the header. Each NPN_OtherProcPtr only
// holds a place, so the services after it keep their offsets.
typedef struct _NPNetscapeFuncs {
  // The browser fills in size with the bytes its table holds. A service whose offset is at or
  // beyond size is absent from that browser's table.
  uint16_t size;
  uint16_t version;
  NPN_OtherProcPtr geturl;
  NPN_OtherProcPtr posturl;
  NPN_OtherProcPtr requestread;
  NPN_OtherProcPtr newstream;
  NPN_OtherProcPtr write;
  NPN_OtherProcPtr destroystream;
  NPN_OtherProcPtr status;
  NPN_OtherProcPtr uagent;
  NPN_MemAllocProcPtr memalloc;
  NPN_MemFreeProcPtr memfree;
  NPN_OtherProcPtr memflush;
  NPN_OtherProcPtr reloadplugins;
  NPN_OtherProcPtr getJavaEnv;
  NPN_OtherProcPtr getJavaPeer;
  NPN_OtherProcPtr geturlnotify;
  NPN_OtherProcPtr posturlnotify;
  NPN_GetValueProcPtr getvalue;
  NPN_SetValueProcPtr setvalue;
  NPN_OtherProcPtr invalidaterect;
  NPN_OtherProcPtr invalidateregion;
  NPN_OtherProcPtr forceredraw;
  NPN_GetStringIdentifierProcPtr getstringidentifier;
  NPN_GetStringIdentifiersProcPtr getstringidentifiers;
  NPN_GetIntIdentifierProcPtr getintidentifier;
  NPN_IdentifierIsStringProcPtr identifierisstring;
  NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
  NPN_IntFromIdentifierProcPtr intfromidentifier;
  NPN_CreateObjectProcPtr createobject;
  NPN_RetainObjectProcPtr retainobject;
  NPN_ReleaseObjectProcPtr releaseobject;
  NPN_InvokeProcPtr invoke;
  NPN_InvokeDefaultProcPtr invokeDefault;
  NPN_EvaluateProcPtr evaluate;
  NPN_GetPropertyProcPtr getproperty;
  NPN_SetPropertyProcPtr setproperty;
  NPN_RemovePropertyProcPtr removeproperty;
  NPN_HasPropertyProcPtr hasproperty;
  NPN_HasMethodProcPtr hasmethod;
  NPN_ReleaseVariantValueProcPtr releasevariantvalue;
  NPN_SetExceptionProcPtr setexception;
  NPN_OtherProcPtr pushpopupsenabledstate;
  NPN_OtherProcPtr poppopupsenabledstate;
  NPN_OtherProcPtr enumerate;
  NPN_OtherProcPtr pluginthreadasynccall;
  NPN_OtherProcPtr construct;
  NPN_OtherProcPtr getvalueforurl;
  NPN_OtherProcPtr setvalueforurl;
  NPN_OtherProcPtr getauthenticationinfo;
  NPN_OtherProcPtr scheduletimer;
  NPN_OtherProcPtr unscheduletimer;
  NPN_OtherProcPtr popupcontextmenu;
  NPN_OtherProcPtr convertpoint;
  NPN_OtherProcPtr handleevent;
  NPN_OtherProcPtr unfocusinstance;
  NPN_OtherProcPtr urlredirectresponse;
  NPN_OtherProcPtr initasyncsurface;
  NPN_OtherProcPtr finalizeasyncsurface;
  NPN_OtherProcPtr setcurrentasyncsurface;
} NPNetscapeFuncs;

// Browsers compile against these tables; a misplaced slot is silent and fatal.
#define NP_SLOT_OFFSET(i) (sizeof(void*) + sizeof(void*) * (i))
// Two pointers each, so the NPObject count and the NPString length are padded out to pointer size.
static_assert(sizeof(NPP_t) == 2 * sizeof(void*), "NPP_t layout");
static_assert(sizeof(NPString) == 2 * sizeof(void*), "NPString layout");
static_assert(sizeof(NPObject) == 2 * sizeof(void*), "NPObject layout");
// For example, on 64-bit the tag takes 4 bytes plus 4 of padding, then a 16-byte union, which
// gives 24.
static_assert(sizeof(NPVariant) == (sizeof(void*) == 8 ? 24 : 16), "NPVariant layout");
static_assert(offsetof(NPVariant, value) == 8, "NPVariant value offset");
static_assert(sizeof(NPClass) == 13 * sizeof(void*), "NPClass layout");
static_assert(offsetof(NPClass, construct) == 12 * sizeof(void*), "NPClass slot order");
// NP_SLOT_OFFSET(20) is 8 + 160 = 168 on 64-bit and 4 + 80 = 84 on 32-bit, which matches the fixed
// numbers below.
static_assert(sizeof(NPPluginFuncs) == NP_SLOT_OFFSET(20), "NPPluginFuncs size");
static_assert(offsetof(NPPluginFuncs, newp) == NP_SLOT_OFFSET(0), "NPPluginFuncs slot order");
static_assert(offsetof(NPPluginFuncs, event) == NP_SLOT_OFFSET(9), "NPPluginFuncs slot order");
static_assert(offsetof(NPPluginFuncs, getvalue) == NP_SLOT_OFFSET(12), "NPPluginFuncs slot order");
static_assert(offsetof(NPPluginFuncs, setvalue) == NP_SLOT_OFFSET(13), "NPPluginFuncs slot order");
// For example, slot 16 (getvalue) is at 8 + 16 × 8 = 136 on 64-bit and 4 + 16 × 4 = 68 on 32-bit.
static_assert(sizeof(NPNetscapeFuncs) == NP_SLOT_OFFSET(58), "NPNetscapeFuncs size");
static_assert(offsetof(NPNetscapeFuncs, memalloc) == NP_SLOT_OFFSET(8), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, getvalue) == NP_SLOT_OFFSET(16), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, getstringidentifier) == NP_SLOT_OFFSET(21), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, utf8fromidentifier) == NP_SLOT_OFFSET(25), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, createobject) == NP_SLOT_OFFSET(27), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, getproperty) == NP_SLOT_OFFSET(33), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, releasevariantvalue) == NP_SLOT_OFFSET(38), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, setexception) == NP_SLOT_OFFSET(39), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, pluginthreadasynccall) == NP_SLOT_OFFSET(43), "NPNetscapeFuncs slot order");
static_assert(offsetof(NPNetscapeFuncs, urlredirectresponse) == NP_SLOT_OFFSET(54), "NPNetscapeFuncs slot order");
// These fixed numbers cross-check the slot formula itself. The leading sizeof test makes the
// assertion pass without checking on the other pointer width.
static_assert(sizeof(void*) != 4 || (sizeof(NPNetscapeFuncs) == 236 && offsetof(NPNetscapeFuncs, getvalue) == 68 &&
                                     offsetof(NPNetscapeFuncs, releasevariantvalue) == 156 &&
                                     sizeof(NPPluginFuncs) == 84 && offsetof(NPPluginFuncs, getvalue) == 52),
              "32-bit table layout");
static_assert(sizeof(void*) != 8 || (sizeof(NPNetscapeFuncs) == 472 && offsetof(NPNetscapeFuncs, getvalue) == 136 &&
                                     offsetof(NPNetscapeFuncs, releasevariantvalue) == 312 &&
                                     sizeof(NPPluginFuncs) == 168 && offsetof(NPPluginFuncs, getvalue) == 104),
              "64-bit table layout");

// Exported entry points: by the .def file on Windows, by visibility elsewhere.
#if defined(_WIN32)
#define NP_EXPORT(type) extern "C" type
#else
// Default visibility keeps the entry points exported even when the library's symbols are hidden by
// default.
#define NP_EXPORT(type) extern "C" __attribute__((visibility("default"))) type
#endif
