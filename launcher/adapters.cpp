// One adapter per launcher method: convert the texts, call, free, pass the
// launcher's HRESULT on unchanged.
#include "launcher/adapters.h"

#include <cstring>

#include "launcher/com_string.h"
#include "launcher/text_conversion.h"

namespace {

// The page's answer when the launcher fails, which the page helper and product
// pages compare byte for byte: spelling ("occured") and spacing stay as shipped.
const char kHelloError[] = "ITovaskLauncher->Hello() Error occured !";
const char kInstallHostError[] = "ITovaskLauncher->get_InstallHost() Error occured !";

void CopyText(LauncherMessage& ssMess, const char* text) {
  std::strncpy(ssMess, text, kLauncherMessageCapacity - 1);
  ssMess[kLauncherMessageCapacity - 1] = '\0';
}

// A null or unconvertible text from a successful call leaves an empty text.
void ReceiveText(LauncherMessage& ssMess, BSTR text) {
  if (!text || FAILED(WideToUtf8(text, ssMess, kLauncherMessageCapacity))) ssMess[0] = '\0';
}

typedef HRESULT (STDMETHODCALLTYPE ITovaskLauncher::*TextMethod)(BSTR*);

int32_t CallTextMethod(ITovaskLauncher* launcher, TextMethod method, LauncherMessage& ssMess, const char* errorText) {
  ComString text;
  HRESULT hr = (launcher->*method)(text.receive());
  if (FAILED(hr)) {
    // Whatever the launcher wrote on failure is not the caller's to free.
    text.release();
    CopyText(ssMess, errorText);
    return hr;
  }
  ReceiveText(ssMess, text.get());
  return hr;
}

}  // namespace

int32_t TovaskAdapterStartGame(ITovaskLauncher* launcher, const char* first, const char* second) {
  ComString firstText, secondText;
  HRESULT hr = Utf8ToBstr(first, firstText.receive());
  if (SUCCEEDED(hr)) hr = Utf8ToBstr(second, secondText.receive());
  if (FAILED(hr)) return hr;
  return launcher->StartGame(firstText.get(), secondText.get());
}

int32_t TovaskAdapterHelloWorld(ITovaskLauncher* launcher) { return launcher->HelloWorld(); }

int32_t TovaskAdapterHello(ITovaskLauncher* launcher, LauncherMessage& ssMess) {
  return CallTextMethod(launcher, &ITovaskLauncher::Hello, ssMess, kHelloError);
}

int32_t TovaskAdapterGet_InstallHost(ITovaskLauncher* launcher, LauncherMessage& ssMess) {
  return CallTextMethod(launcher, &ITovaskLauncher::get_InstallHost, ssMess, kInstallHostError);
}

int32_t TovaskAdapterUpdate(ITovaskLauncher* launcher) { return launcher->Update(); }

int32_t TovaskAdapterPut_AuthenticationTicket(ITovaskLauncher* launcher, const char* ticket) {
  ComString ticketText;
  HRESULT hr = Utf8ToBstr(ticket, ticketText.receive());
  if (FAILED(hr)) return hr;
  return launcher->put_AuthenticationTicket(ticketText.get());
}
