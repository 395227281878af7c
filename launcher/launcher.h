// The module's client of the separately installed launcher: the COM apartment,
// launcher creation and one adapter per launcher method.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com.h"

// Slot order is the contract with every launcher build: IUnknown (0-2),
// IDispatch (3-6), then these methods in exactly this order (7-12).
struct ITovaskLauncher : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE StartGame(BSTR first, BSTR second) = 0;
  virtual HRESULT STDMETHODCALLTYPE HelloWorld() = 0;
  virtual HRESULT STDMETHODCALLTYPE Hello(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_InstallHost(BSTR* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE Update() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AuthenticationTicket(BSTR ticket) = 0;
};

extern const CLSID CLSID_TovaskLauncher;
extern const IID IID_ITovaskLauncher;

// A launcher's text result: 2047 bytes of UTF-8 and the terminator.
constexpr size_t kLauncherMessageCapacity = 2048;
typedef char LauncherMessage[kLauncherMessageCapacity];

HRESULT ComInitialize();
void ComUninitialize();
bool IsComInitialized();

// One reference for the caller, or null.
ITovaskLauncher* GetITovaskLauncherInstance();

// Owns one launcher reference and releases it once. A call into a launcher holds
// one of these for its whole duration: the launcher may run the browser's message
// loop, and a destroy meanwhile must not free the object whose method is running.
class LauncherReference {
 public:
  LauncherReference() = default;
  explicit LauncherReference(ITovaskLauncher* adopted) : launcher_(adopted) {}
  ~LauncherReference() { reset(); }
  LauncherReference(LauncherReference&& other) noexcept : launcher_(other.release()) {}
  LauncherReference& operator=(LauncherReference&& other) noexcept {
    reset(other.release());
    return *this;
  }
  LauncherReference(const LauncherReference&) = delete;
  LauncherReference& operator=(const LauncherReference&) = delete;

  ITovaskLauncher* get() const { return launcher_; }
  explicit operator bool() const { return launcher_ != nullptr; }
  void reset(ITovaskLauncher* adopted = nullptr) {
    ITovaskLauncher* old = launcher_;
    launcher_ = adopted;
    if (old) old->Release();
  }
  ITovaskLauncher* release() {
    ITovaskLauncher* kept = launcher_;
    launcher_ = nullptr;
    return kept;
  }

 private:
  ITovaskLauncher* launcher_ = nullptr;
};

// Texts are UTF-8 and zero-terminated; results are the launcher's HRESULTs.
int32_t TovaskAdapterStartGame(ITovaskLauncher* launcher, const char* first, const char* second);
int32_t TovaskAdapterHelloWorld(ITovaskLauncher* launcher);
int32_t TovaskAdapterHello(ITovaskLauncher* launcher, LauncherMessage& ssMess);
int32_t TovaskAdapterGet_InstallHost(ITovaskLauncher* launcher, LauncherMessage& ssMess);
int32_t TovaskAdapterUpdate(ITovaskLauncher* launcher);
int32_t TovaskAdapterPut_AuthenticationTicket(ITovaskLauncher* launcher, const char* ticket);
