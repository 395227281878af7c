// Registration as regsvr32 expects it: the machine-wide class key, because
// that is the one every user's CoCreateInstance reads (under Wine, the only one).
#include <string>
#include <vector>

#include "tools/reference_launcher/server.h"

namespace reflauncher {
namespace {

const wchar_t kDescription[] = L"Tovask reference launcher";

std::wstring ClassKeyPath() {
  wchar_t guid[40] = {};
  StringFromGUID2(kLauncherClsid, guid, 40);
  return std::wstring(L"Software\\Classes\\CLSID\\") + guid;
}

HRESULT FromRegistryError(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// The full path this DLL was loaded from, whatever its length.
std::wstring ThisLibraryPath() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisLibraryPath), &self)) {
    return std::wstring();
  }
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(self, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The default value of InprocServer32, or nothing when the class is not registered.
bool RegisteredPath(std::wstring& path) {
  std::wstring key = ClassKeyPath() + L"\\InprocServer32";
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
  bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  path = buffer.data();
  return true;
}

}  // namespace

HRESULT RegisterServer() {
  std::wstring path = ThisLibraryPath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  HKEY classKey = nullptr;
  LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ClassKeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &classKey,
                               nullptr);
  if (error != ERROR_SUCCESS) return FromRegistryError(error);
  error = SetText(classKey, nullptr, kDescription);
  HKEY serverKey = nullptr;
  if (error == ERROR_SUCCESS) {
    error = RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
  }
  if (error == ERROR_SUCCESS) error = SetText(serverKey, nullptr, path);
  // The page's thread is a single-threaded apartment; Apartment lets it call us directly.
  if (error == ERROR_SUCCESS) error = SetText(serverKey, L"ThreadingModel", L"Apartment");
  if (serverKey) RegCloseKey(serverKey);
  RegCloseKey(classKey);
  return FromRegistryError(error);
}

// Removes the class only while it names this DLL, so unregistering the reference
// launcher never takes away a real launcher registered after it.
HRESULT UnregisterServer() {
  std::wstring registered;
  if (!RegisteredPath(registered)) return S_OK;
  if (CompareStringOrdinal(registered.c_str(), -1, ThisLibraryPath().c_str(), -1, TRUE) != CSTR_EQUAL) return S_FALSE;
  LONG error = RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKeyPath().c_str());
  return error == ERROR_FILE_NOT_FOUND ? S_OK : FromRegistryError(error);
}

}  // namespace reflauncher
