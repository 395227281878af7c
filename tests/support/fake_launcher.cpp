/*
 * Implements the recording launcher and the class factory that hands it out through COM. Every
 * launcher method goes through answer, which records the call with its BSTR arguments as UTF-16,
 * picks the configured status and then runs the per-method hook, which may re-enter the page.
 * answerText adds an optional returned BSTR on top of that. The factory copies the prototype into
 * a fresh launcher on each CoCreateInstance, stores it in created and only then runs
 * duringCreation. Reference counts are only tracked: no launcher is freed while the registration
 * lives, so tests can read its counts after the module has let go.
 */
#include "tests/support/fake_launcher.h"

// Copies exactly SysStringLen units, so embedded nulls survive and a null BSTR gives an empty
// string.
std::u16string ToUtf16(const BSTR text) {
  std::u16string result;
  for (UINT i = 0, n = SysStringLen(text); i < n; ++i) result += static_cast<char16_t>(text[i]);
  return result;
}

BSTR NewBstr(const std::u16string& text) {
  // Copied through OLECHAR because OLECHAR and char16_t are distinct types even where both are 16
  // bits wide.
  std::vector<OLECHAR> units(text.begin(), text.end());
  return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

std::u16string Utf16(const std::string& utf8) {
  std::u16string result;
  // Decodes well-formed UTF-8. The lead byte gives the count of continuation bytes, and the mask
  // keeps its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    // Code points above the BMP become a surrogate pair. For example, 0x1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      result += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      result += static_cast<char16_t>(cp);
    }
  }
  return result;
}

HRESULT FakeLauncher::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // Every one of the three interfaces gets the same ITovaskLauncher pointer, and each success adds
  // one reference that the caller must release.
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch) || IsEqualGUID(riid, IID_ITovaskLauncher)) {
    *object = static_cast<ITovaskLauncher*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeLauncher::AddRef() { return ++references; }

// Kept alive by its registration for inspection after the last release.
ULONG FakeLauncher::Release() { return references == 0 ? 0 : --references; }

HRESULT FakeLauncher::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
HRESULT FakeLauncher::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT FakeLauncher::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT FakeLauncher::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return E_NOTIMPL; }

HRESULT FakeLauncher::answer(const char* method, std::vector<std::optional<std::u16string>> args) {
  // The call is recorded before the status lookup and the hook, so it shows even when the hook
  // destroys the caller's state.
  calls.push_back({method, std::move(args)});
  if (references == 0) ++callsWhileReleased;
  auto configured = status.find(method);
  // Read before the hook runs, so a hook that changes status only affects later calls.
  HRESULT hr = configured == status.end() ? S_OK : configured->second;
  auto hook = during.find(method);
  if (hook != during.end() && hook->second) {
    std::function<void()> run = hook->second;  // the hook may change the table
    run();
    // Counted again after the hook, because page script inside it may have dropped the last
    // reference while this method was still running.
    if (references == 0) ++callsWhileReleased;
  }
  return hr;
}

static std::optional<std::u16string> Received(BSTR text, int& counter) {
  // A null BSTR is recorded as nullopt and is not counted as a received string.
  if (!text) return std::nullopt;
  ++counter;
  return ToUtf16(text);
}

HRESULT FakeLauncher::StartGame(BSTR first, BSTR second) {
  return answer("StartGame", {Received(first, bstrsReceived), Received(second, bstrsReceived)});
}

HRESULT FakeLauncher::HelloWorld() { return answer("HelloWorld", {}); }

HRESULT FakeLauncher::answerText(const char* method, const std::optional<std::u16string>& text, BSTR* result) {
  // answer runs first, so the call and its hook happen even when result is null.
  HRESULT hr = answer(method, {});
  if (!result) return E_POINTER;
  *result = nullptr;
  // The out-parameter stays null on a failed status or a nullopt text. With status E_FAIL, for
  // instance, nothing is allocated and bstrsReturned is unchanged.
  if (SUCCEEDED(hr) && text) {
    *result = NewBstr(*text);
    ++bstrsReturned;
  }
  return hr;
}

HRESULT FakeLauncher::Hello(BSTR* text) { return answerText("Hello", helloText, text); }

HRESULT FakeLauncher::get_InstallHost(BSTR* host) { return answerText("get_InstallHost", installHostText, host); }

HRESULT FakeLauncher::Update() { return answer("Update", {}); }

HRESULT FakeLauncher::put_AuthenticationTicket(BSTR ticket) {
  return answer("put_AuthenticationTicket", {Received(ticket, bstrsReceived)});
}

class FakeLauncherRegistration::Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Starts from the prototype's configuration but with an empty call log and no references, so
    // the only reference is the one QueryInterface adds for the caller.
    auto launcher = std::make_unique<FakeLauncher>(prototype);
    launcher->calls.clear();
    launcher->references = 0;
    HRESULT hr = launcher->QueryInterface(riid, object);
    // On an unsupported riid the unique_ptr frees the copy, so it never appears in created.
    if (FAILED(hr)) return hr;
    // Stored before duringCreation runs, so the hook can already reach the new launcher through
    // created.
    created.push_back(std::move(launcher));
    if (duringCreation) {
      // Copied so that a hook which reassigns duringCreation does not destroy the function while
      // it runs.
      std::function<void()> run = duringCreation;
      run();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  FakeLauncher prototype;
  std::function<void()> duringCreation;
  std::vector<std::unique_ptr<FakeLauncher>> created;

 private:
  ULONG references_ = 0;
};

FakeLauncherRegistration::FakeLauncherRegistration() : factory_(std::make_unique<Factory>()) {
  // REGCLS_MULTIPLEUSE lets every CoCreateInstance go through this one factory. Its lifetime
  // belongs to factory_, not to COM's reference count on it.
  if (FAILED(CoRegisterClassObject(CLSID_TovaskLauncher, factory_.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie_))) {
    // A zero cookie marks a failed registration: registered() reads it and the destructor then
    // revokes nothing.
    cookie_ = 0;
  }
}

FakeLauncherRegistration::~FakeLauncherRegistration() {
  if (cookie_) CoRevokeClassObject(cookie_);
}

std::vector<std::unique_ptr<FakeLauncher>>& FakeLauncherRegistration::created() { return factory_->created; }
FakeLauncher& FakeLauncherRegistration::prototype() { return factory_->prototype; }
std::function<void()>& FakeLauncherRegistration::duringCreation() { return factory_->duringCreation; }
