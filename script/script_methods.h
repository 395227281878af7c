// Which handler serves a script method name.
#pragma once

#include <cstdint>

#include "npapi/npapi.h"

// A method call as invoke receives it, less the name.
typedef bool (*ScriptMethodHandler)(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result);

// Matched in full and by case; null for a name outside the six, and for null.
ScriptMethodHandler FindScriptMethod(const char* name);
