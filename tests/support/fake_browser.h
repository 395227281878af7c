// A browser as the module meets it: the NPN table, a page whose window has a
// location with a host, and strict accounting of every object reference,
// allocation, identifier text and variant it hands out.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "npapi/npapi.h"

enum class BrowserService {
  GetWindow,    // NPN_GetValue(NPNVWindowNPObject)
  GetLocation,  // NPN_GetProperty(window, "location")
  GetHost,      // NPN_GetProperty(location, "host")
  GetProtocol,  // NPN_GetProperty(location, "protocol")
  GetStringIdentifier,
  CreateObject,
  RetainObject,
  MemAlloc,
  UTF8FromIdentifier,
  SetValue,
};

class FakeBrowser {
 public:
  FakeBrowser();
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  NPNetscapeFuncs* table() { return &table_; }
  NPP newInstance();

  // The page that embeds every instance.
  void setHost(const std::string& host);          // location.host as a string
  void setProtocol(const std::string& protocol);  // location.protocol, "https:" unless set
  // What NPN_GetValue(NPNVdocumentOrigin) answers, allocated for the caller to
  // free; nullopt (the default): the browser does not offer it.
  void setDocumentOrigin(std::optional<std::string> origin);
  void setHostValue(const NPVariant& value);      // any other kind of value (not a string)
  void setLocationValue(const NPVariant& value);  // location that is not the location object
  void setFailing(BrowserService service, bool failing = true);
  // Removes the service from the table (a null slot).
  void removeService(BrowserService service);
  // Runs inside the window, location, protocol or host getter before it
  // answers: page script, which may do anything, destroy the instance included.
  std::map<BrowserService, std::function<void()>> during;
  // Destroys the instance as the browser does, through the plug-in's callback;
  // from then on every browser call made on it is recorded.
  NPError destroy(NPP instance, NPP_DestroyProcPtr pluginDestroy);

  // Script's side: what page script would do with an object.
  NPIdentifier identifier(const std::string& name);
  NPIdentifier intIdentifier(int32_t value);
  static NPVariant stringValue(const char* text, uint32_t length);
  // The variant borrows the text: it must outlive the call.
  static NPVariant stringValue(const char* text);
  static NPVariant stringValue(const std::string& text);
  static NPVariant stringValue(std::string&&) = delete;
  static NPVariant int32Value(int32_t value);
  bool invoke(NPObject* object, const std::string& method, const std::vector<NPVariant>& args, NPVariant* result);
  void releaseVariant(NPVariant* value);
  void releaseObject(NPObject* object);
  static std::string text(const NPVariant& value);

  // Accounting.
  int liveObjects() const { return static_cast<int>(objects_.size()); }
  int referenceCount(NPObject* object) const;
  int liveAllocations() const { return static_cast<int>(allocations_.size()); }
  int liveIdentifierTexts() const { return static_cast<int>(identifierTexts_.size()); }
  int windowReferences() const;    // held outside the browser
  int locationReferences() const;  // held outside the browser
  const std::vector<std::string>& exceptions() const { return exceptions_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // Browser calls made on an instance after its destroy, by name.
  const std::vector<std::string>& callsOnDestroyed() const { return callsOnDestroyed_; }
  std::vector<NPPVariable> setValueCalls;
  std::vector<void*> setValueValues;  // one per call, as passed
  size_t lastAllocationSize = 0;
  // Empty when every count balances: nothing the browser handed out is still
  // held and nothing was released twice; otherwise what is off.
  std::string imbalance() const;

  static FakeBrowser* current() { return current_; }

 private:
  friend struct BrowserEntries;
  NPObject* create(NPClass* npClass, NPP instance);
  void* allocate(size_t size);
  void stringResult(const std::string& text, NPVariant* result);
  void free(void* memory);

  void noteCall(NPP instance, const char* name);
  void runDuring(BrowserService service);

  static FakeBrowser* current_;
  NPNetscapeFuncs table_;
  std::set<NPObject*> objects_;
  std::map<void*, size_t> allocations_;
  std::map<std::string, std::unique_ptr<std::string>> identifiers_;
  std::set<void*> intIdentifiers_;
  std::set<void*> identifierTexts_;
  std::vector<std::unique_ptr<NPP_t>> instances_;
  std::set<BrowserService> failing_;
  std::string host_ = "www.tovask.com";
  std::string protocol_ = "https:";
  std::optional<std::string> documentOrigin_;
  bool hostIsString_ = true;
  NPVariant hostValue_{};
  bool locationIsObject_ = true;
  NPVariant locationValue_{};
  NPObject* window_ = nullptr;
  NPObject* location_ = nullptr;
  std::vector<std::string> exceptions_;
  mutable std::vector<std::string> errors_;
  std::set<NPP> destroyed_;
  std::vector<std::string> callsOnDestroyed_;
};
