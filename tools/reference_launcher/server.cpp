// The launcher object, its class factory and the module's four COM entry points.
#include "tools/reference_launcher/server.h"

#include <atomic>
#include <new>

#include "common/build_config.h"
#include "launcher/launcher_interface.h"
#include "tools/reference_launcher/event_log.h"
#include "tools/reference_launcher/message_loop.h"
#include "tools/reference_launcher/noise.h"
#include "tools/reference_launcher/settings.h"
#include "tools/reference_launcher/text.h"

namespace reflauncher {

// Our own copies: the module's definitions live in the plug-in, which this library must not link.
const CLSID kLauncherClsid = ZURADIDI_LAUNCHER_CLSID_INIT;
const IID kLauncherIid = ZURADIDI_LAUNCHER_IID_INIT;

namespace {

std::atomic<long> moduleReferences{0};

// The result for a method that returns no text.
HRESULT StatusFor(Method method) { return MethodFails(method) ? E_FAIL : ChosenStatus(); }

// The result for a method that returns a text: a new BSTR on success, null on every failure.
HRESULT ReturnText(Method method, BSTR* out, const Text& text) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (MethodFails(method)) return E_FAIL;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

class ReferenceLauncher final : public ITovaskLauncher {
 public:
  // Starts with no reference: the factory's QueryInterface gives the caller the first.
  ReferenceLauncher() {
    ModuleAddRef();
    LogEvent("create");
  }
  ReferenceLauncher(const ReferenceLauncher&) = delete;
  ReferenceLauncher& operator=(const ReferenceLauncher&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kLauncherIid) {
      *object = static_cast<ITovaskLauncher*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // Logged: the last release, and any release while one of its calls runs the
  // message loop (the page removed its element or left meanwhile). Other counts
  // say nothing about the page: callers hold references of their own for a call.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG remaining = --references_;
    if (remaining == 0 || callsRunning_ > 0) LogEvent("release", std::to_string(remaining));
    if (remaining == 0) delete this;
    return remaining;
  }

  // IDispatch: the launcher is called through its vtable only, never by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // ITovaskLauncher: every call is logged first, whatever it then returns.
  HRESULT STDMETHODCALLTYPE StartGame(BSTR first, BSTR second) override {
    LogEvent("StartGame", LogField(first), LogField(second));
    Work("StartGame");
    return StatusFor(Method::StartGame);
  }
  HRESULT STDMETHODCALLTYPE HelloWorld() override {
    LogEvent("HelloWorld");
    Work("HelloWorld");
    return StatusFor(Method::HelloWorld);
  }
  HRESULT STDMETHODCALLTYPE Hello(BSTR* text) override {
    LogEvent("Hello");
    Work("Hello");
    return ReturnText(Method::Hello, text, HelloText());
  }
  HRESULT STDMETHODCALLTYPE get_InstallHost(BSTR* host) override {
    LogEvent("get_InstallHost");
    Work("get_InstallHost");
    return ReturnText(Method::InstallHost, host, InstallHostText());
  }
  HRESULT STDMETHODCALLTYPE Update() override {
    LogEvent("Update");
    Work("Update");
    return StatusFor(Method::Update);
  }
  HRESULT STDMETHODCALLTYPE put_AuthenticationTicket(BSTR ticket) override {
    LogEvent("put_AuthenticationTicket", LogField(ticket));
    Work("put_AuthenticationTicket");
    return StatusFor(Method::AuthenticationTicket);
  }

 private:
  // With TOVASK_LAUNCHER_NOISE=1 the call talks on the console and starts a child.
  // With TOVASK_LAUNCHER_PUMP_MS set, the call runs the host's message loop and
  // logs its return, so that what the page did meanwhile shows in between.
  void Work(const char* method) {
    if (Noisy()) MakeNoise(method);
    unsigned milliseconds = PumpMilliseconds();
    if (milliseconds == 0) return;
    ++callsRunning_;
    RunHostMessageLoop(milliseconds);
    --callsRunning_;
    LogEvent("return", method);
  }

  ~ReferenceLauncher() {
    LogEvent("destroy");
    ModuleRelease();
  }

  std::atomic<ULONG> references_{0};
  int callsRunning_ = 0;
};

// One factory for the library's lifetime; its references count as use of the
// library so that it is not unloaded under a caller that still holds it.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    ModuleAddRef();
    return ++references_;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG remaining = --references_;
    ModuleRelease();
    return remaining;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Lets a page show its "no launcher" path without unregistering anything.
    if (Unavailable()) return E_OUTOFMEMORY;
    ReferenceLauncher* launcher = new (std::nothrow) ReferenceLauncher();
    if (!launcher) return E_OUTOFMEMORY;
    HRESULT hr = launcher->QueryInterface(riid, object);
    if (FAILED(hr)) {
      // Never handed out: take and drop one reference so it is freed (and logged) as usual.
      launcher->AddRef();
      launcher->Release();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ModuleAddRef();
    } else {
      ModuleRelease();
    }
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{0};
};

ClassFactory factory;

}  // namespace

void ModuleAddRef() { ++moduleReferences; }
void ModuleRelease() { --moduleReferences; }
bool ModuleInUse() { return moduleReferences.load() != 0; }

HRESULT GetClassFactory(REFIID riid, void** object) { return factory.QueryInterface(riid, object); }

}  // namespace reflauncher

extern "C" {

REFLAUNCHER_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != reflauncher::kLauncherClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return reflauncher::GetClassFactory(riid, object);
}

REFLAUNCHER_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return reflauncher::ModuleInUse() ? S_FALSE : S_OK; }

REFLAUNCHER_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() { return reflauncher::RegisterServer(); }

REFLAUNCHER_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() { return reflauncher::UnregisterServer(); }

}  // extern "C"
