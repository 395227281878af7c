#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/standin/service_faults.h"
#include "platform/standin/standin_control.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

struct Apartment {
  int entries = 0;  // successful CoInitialize calls not yet balanced
  APTTYPE type = APTTYPE_STA;
};
thread_local Apartment apartment;

struct ClassTable {
  std::mutex lock;
  std::map<DWORD, std::pair<CLSID, IUnknown*>> registered;
  DWORD nextCookie = 1;
};
ClassTable& Classes() {
  static ClassTable table;
  return table;
}

typedef HRESULT (*DllGetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

// Like Windows, a server library stays loaded once COM has loaded it.
HRESULT GetClassObjectFromLibrary(REFCLSID clsid, REFIID riid, LPVOID* object) {
  std::ifstream registration(standin::RegistryFolder() + "/" + standin::GuidText(clsid));
  std::string path;
  if (!registration || !std::getline(registration, path) || path.empty()) return REGDB_E_CLASSNOTREG;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return REGDB_E_CLASSNOTREG;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  if (!getClassObject) return REGDB_E_CLASSNOTREG;
  return getClassObject(clsid, riid, object);
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  IUnknown* factory = nullptr;
  {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& entry : table.registered) {
      if (entry.second.first == clsid) {
        factory = entry.second.second;
        factory->AddRef();
        break;
      }
    }
  }
  if (!factory) return GetClassObjectFromLibrary(clsid, riid, object);
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coinit) {
  if (standin::ServiceFails(standin::Service::CoInitialize)) return E_OUTOFMEMORY;
  APTTYPE wanted = coinit == COINIT_MULTITHREADED ? APTTYPE_MTA : APTTYPE_STA;
  if (apartment.entries > 0 && apartment.type != wanted) return RPC_E_CHANGED_MODE;
  apartment.type = wanted;
  return apartment.entries++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (apartment.entries > 0) --apartment.entries;
}

HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier) {
  if (!type || !qualifier) return E_INVALIDARG;
  *qualifier = APTTYPEQUALIFIER_NONE;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  *type = apartment.type;
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  if (standin::ServiceFails(standin::Service::CoCreateInstance)) return E_OUTOFMEMORY;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  IClassFactory* factory = nullptr;
  HRESULT hr = GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  if (apartment.entries == 0) return CO_E_NOTINITIALIZED;
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  factory->AddRef();
  *cookie = table.nextCookie++;
  table.registered[*cookie] = {clsid, factory};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.registered.find(cookie);
    if (found == table.registered.end()) return E_INVALIDARG;
    factory = found->second.second;
    table.registered.erase(found);
  }
  factory->Release();
  return S_OK;
}

namespace standin {

std::string RegistryFolder() {
  if (const char* folder = std::getenv("COMSTANDIN_REGISTRY")) return folder;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/tmp") + "/.local/share/comstandin/inproc";
}

std::string GuidText(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& libraryPath) {
  std::string folder = RegistryFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return SELFREG_E_CLASS;
  std::ofstream registration(folder + "/" + GuidText(clsid), std::ios::trunc);
  registration << libraryPath << "\n";
  return registration ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
  std::string path = RegistryFolder() + "/" + GuidText(clsid);
  return std::remove(path.c_str()) == 0 ? S_OK : S_FALSE;
}

}  // namespace standin
