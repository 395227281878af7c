// The launcher's interface as every launcher build implements it, and its
// identifiers; what a launcher needs from this module and nothing more.
#pragma once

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
