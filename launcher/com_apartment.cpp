#include "launcher/com_apartment.h"

namespace {
// Only the plug-in thread touches it, as with every entry point.
bool comInitialized = false;
}  // namespace

HRESULT ComInitialize() {
  if (comInitialized) return S_FALSE;
  HRESULT hr = CoInitialize(nullptr);
  if (SUCCEEDED(hr)) comInitialized = true;
  return hr;
}

// S_FALSE from CoInitialize also counts, so it too is balanced here.
void ComUninitialize() {
  if (!comInitialized) return;
  CoUninitialize();
  comInitialized = false;
}

bool IsComInitialized() { return comInitialized; }
