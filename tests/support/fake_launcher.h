// A launcher that records every call, counts its references and the strings it
// receives and returns, and answers what a test tells it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher_instance.h"

struct LauncherCall {
  std::string method;
  // Each BSTR argument as UTF-16; nullopt for a null BSTR.
  std::vector<std::optional<std::u16string>> args;
};

class FakeLauncher final : public ITovaskLauncher {
 public:
  // IUnknown and IDispatch.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // The launcher's own methods.
  HRESULT STDMETHODCALLTYPE StartGame(BSTR first, BSTR second) override;
  HRESULT STDMETHODCALLTYPE HelloWorld() override;
  HRESULT STDMETHODCALLTYPE Hello(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_InstallHost(BSTR* host) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE put_AuthenticationTicket(BSTR ticket) override;

  // What the test tells it: a status per method (S_OK by default), and the
  // texts Hello and get_InstallHost return (nullopt: a null BSTR).
  std::map<std::string, HRESULT> status;
  std::optional<std::u16string> helloText = u"Hello from the launcher";
  std::optional<std::u16string> installHostText = u"C:\\Tovask";

  // Runs inside the named method, after the call is recorded: a launcher that
  // runs the browser's message loop, in which the page may do anything.
  std::map<std::string, std::function<void()>> during;

  std::vector<LauncherCall> calls;
  ULONG references = 0;
  // Methods entered or still running with no reference left: a freed object in a real launcher.
  int callsWhileReleased = 0;
  int bstrsReceived = 0;
  int bstrsReturned = 0;

 private:
  HRESULT answer(const char* method, std::vector<std::optional<std::u16string>> args);
  HRESULT answerText(const char* method, const std::optional<std::u16string>& text, BSTR* result);
};

// Makes CLSID_TovaskLauncher creatable through CoCreateInstance for as long as
// it lives; every creation hands out a new FakeLauncher kept here for inspection.
class FakeLauncherRegistration {
 public:
  FakeLauncherRegistration();
  ~FakeLauncherRegistration();
  FakeLauncherRegistration(const FakeLauncherRegistration&) = delete;
  FakeLauncherRegistration& operator=(const FakeLauncherRegistration&) = delete;

  bool registered() const { return cookie_ != 0; }
  std::vector<std::unique_ptr<FakeLauncher>>& created();
  // Set before creation: how the next launchers are configured.
  FakeLauncher& prototype();
  // Runs inside CoCreateInstance once the new launcher is made, as a launcher
  // whose creation runs the browser's message loop.
  std::function<void()>& duringCreation();

 private:
  class Factory;
  std::unique_ptr<Factory> factory_;
  DWORD cookie_ = 0;
};

std::u16string ToUtf16(const BSTR text);
BSTR NewBstr(const std::u16string& text);
std::u16string Utf16(const std::string& utf8);
