// The calling thread's COM apartment, entered once and left once.
#pragma once

#include "platform/com.h"

HRESULT ComInitialize();
void ComUninitialize();
bool IsComInitialized();
