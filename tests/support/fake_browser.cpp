/*
 * A fake browser for plugin tests. It fills a table of browser entry points (table_) whose static
 * functions all reach the FakeBrowser in current_, the one constructed last. That browser records
 * each call, hands out objects, identifiers and memory, and tracks them so that imbalance() can
 * report leaks, double frees, wrong reference counts and calls on destroyed instances. Tests steer
 * it by setting location and host values, by making services fail with setFailing, by clearing
 * entries with removeService, or by putting one-time page script in during, which runs when a
 * given property is read.
 */
#include "tests/support/fake_browser.h"

#include <cstdlib>
#include <cstring>

// Shared by all entry points; the destructor clears it only while it still points at the browser
// being destroyed.
FakeBrowser* FakeBrowser::current_ = nullptr;

namespace {
FakeBrowser& Browser() { return *FakeBrowser::current(); }
}  // namespace

// Static functions that are placed in table_; each one looks up the current FakeBrowser on every
// call.
struct BrowserEntries {
  static bool Fails(BrowserService service) { return Browser().failing_.count(service) != 0; }

  // The document origin is copied into tracked browser memory, so the plugin must free it through
  // MemFree or imbalance() reports an allocation not freed. This read is not affected by
  // setFailing or by script in during.
  static NPError GetValue(NPP instance, NPNVariable variable, void* value) {
    FakeBrowser& b = Browser();
    b.noteCall(instance, "NPN_GetValue");
    if (variable == NPNVdocumentOrigin) {
      if (!b.documentOrigin_) return NPERR_GENERIC_ERROR;
      const std::string& origin = *b.documentOrigin_;
      auto* text = static_cast<char*>(b.allocate(origin.size() + 1));
      std::memcpy(text, origin.c_str(), origin.size() + 1);
      *static_cast<char**>(value) = text;
      return NPERR_NO_ERROR;
    }
    if (variable != NPNVWindowNPObject) return NPERR_GENERIC_ERROR;
    // Page script runs before the failure check, so it still runs when GetWindow is set to fail.
    b.runDuring(BrowserService::GetWindow);
    if (Fails(BrowserService::GetWindow)) return NPERR_GENERIC_ERROR;
    // The plugin receives its own reference, on top of the one the page holds from construction.
    b.window_->referenceCount++;
    *static_cast<NPObject**>(value) = b.window_;
    return NPERR_NO_ERROR;
  }

  static NPError SetValue(NPP instance, NPPVariable variable, void* value) {
    Browser().noteCall(instance, "NPN_SetValue");
    // The variable and value pointer are recorded even when the call is then made to fail.
    Browser().setValueCalls.push_back(variable);
    Browser().setValueValues.push_back(value);
    return Fails(BrowserService::SetValue) ? NPERR_GENERIC_ERROR : NPERR_NO_ERROR;
  }

  static NPIdentifier GetStringIdentifier(const NPUTF8* name) {
    if (Fails(BrowserService::GetStringIdentifier) || !name) return nullptr;
    return Browser().identifier(name);
  }

  static NPUTF8* UTF8FromIdentifier(NPIdentifier identifier) {
    FakeBrowser& b = Browser();
    // String identifiers point at std::string objects held in identifiers_; integer identifiers
    // have no text and give null.
    if (Fails(BrowserService::UTF8FromIdentifier) || !identifier || b.intIdentifiers_.count(identifier)) return nullptr;
    const std::string& name = *static_cast<std::string*>(identifier);
    auto* text = static_cast<NPUTF8*>(b.allocate(name.size() + 1));
    std::memcpy(text, name.c_str(), name.size() + 1);
    // The text stays listed in identifierTexts_ until MemFree releases it, so imbalance() can
    // count any the plugin kept.
    b.identifierTexts_.insert(text);
    return text;
  }

  static NPObject* CreateObject(NPP instance, NPClass* npClass) {
    Browser().noteCall(instance, "NPN_CreateObject");
    if (Fails(BrowserService::CreateObject)) return nullptr;
    return Browser().create(npClass, instance);
  }

  static NPObject* RetainObject(NPObject* object) {
    FakeBrowser& b = Browser();
    if (Fails(BrowserService::RetainObject)) return nullptr;
    // An unknown object is recorded as an error and returned without touching any count.
    if (!object || (!b.objects_.count(object) && object != b.window_ && object != b.location_)) {
      b.errors_.push_back("retain of an object the browser does not know");
      return object;
    }
    object->referenceCount++;
    return object;
  }

  static void ReleaseObject(NPObject* object) { Browser().releaseObject(object); }

  static bool GetProperty(NPP instance, NPObject* object, NPIdentifier name, NPVariant* result) {
    FakeBrowser& b = Browser();
    b.noteCall(instance, "NPN_GetProperty");
    if (!name || b.intIdentifiers_.count(name)) return false;
    const std::string& property = *static_cast<std::string*>(name);
    if (object == b.window_ && property == "location") {
      b.runDuring(BrowserService::GetLocation);
      if (Fails(BrowserService::GetLocation)) return false;
      if (!b.locationIsObject_) {
        *result = b.locationValue_;
        return true;
      }
      b.location_->referenceCount++;
      result->type = NPVariantType_Object;
      result->value.objectValue = b.location_;
      return true;
    }
    if (object == b.location_ && property == "protocol") {
      b.runDuring(BrowserService::GetProtocol);
      if (Fails(BrowserService::GetProtocol)) return false;
      // The protocol string is built by stringResult, so it has no terminator after its bytes.
      b.stringResult(b.protocol_, result);
      return true;
    }
    if (object == b.location_ && property == "host") {
      b.runDuring(BrowserService::GetHost);
      if (Fails(BrowserService::GetHost)) return false;
      if (!b.hostIsString_) {
        *result = b.hostValue_;
        return true;
      }
      b.stringResult(b.host_, result);
      return true;
    }
    // Any other property read goes to the object's own class, if that class has a getProperty.
    if (object && object->_class && object->_class->getProperty)
      return object->_class->getProperty(object, name, result);
    return false;
  }

  static void ReleaseVariantValue(NPVariant* variant) { Browser().releaseVariant(variant); }

  static void* MemAlloc(uint32_t size) {
    if (Fails(BrowserService::MemAlloc)) return nullptr;
    // The size is recorded only for requests that succeed; a failing MemAlloc returns null and
    // leaves lastAllocationSize unchanged.
    Browser().lastAllocationSize = size;
    return Browser().allocate(size);
  }

  static void MemFree(void* memory) { Browser().free(memory); }

  static void SetException(NPObject*, const NPUTF8* message) {
    // A null message is stored as "(null)" so that it is still counted.
    Browser().exceptions_.push_back(message ? message : "(null)");
  }

  // Maps each service to the table entry that serves it. The three location services share
  // getproperty, so removing one removes every property read. A value outside the switch falls
  // back to the geturl slot.
  static void*& Slot(NPNetscapeFuncs& table, BrowserService service) {
    switch (service) {
      case BrowserService::GetWindow: return reinterpret_cast<void*&>(table.getvalue);
      case BrowserService::GetLocation:
      case BrowserService::GetHost:
      case BrowserService::GetProtocol: return reinterpret_cast<void*&>(table.getproperty);
      case BrowserService::GetStringIdentifier: return reinterpret_cast<void*&>(table.getstringidentifier);
      case BrowserService::CreateObject: return reinterpret_cast<void*&>(table.createobject);
      case BrowserService::RetainObject: return reinterpret_cast<void*&>(table.retainobject);
      case BrowserService::MemAlloc: return reinterpret_cast<void*&>(table.memalloc);
      case BrowserService::UTF8FromIdentifier: return reinterpret_cast<void*&>(table.utf8fromidentifier);
      case BrowserService::SetValue: return reinterpret_cast<void*&>(table.setvalue);
    }
    return reinterpret_cast<void*&>(table.geturl);
  }
};

// The page's window and location belong to the browser, which holds one
// reference to each for the page's whole life.
static NPClass kPageObjectClass = {NP_CLASS_STRUCT_VERSION,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};

// Becomes current_ and zeroes the table, so any entry not set below is null. The window and
// location start with a count of 1, which is the page's own reference.
FakeBrowser::FakeBrowser() {
  current_ = this;
  std::memset(&table_, 0, sizeof table_);
  table_.size = sizeof table_;
  table_.version = 27;
  table_.getvalue = BrowserEntries::GetValue;
  table_.setvalue = BrowserEntries::SetValue;
  table_.getstringidentifier = BrowserEntries::GetStringIdentifier;
  table_.utf8fromidentifier = BrowserEntries::UTF8FromIdentifier;
  table_.createobject = BrowserEntries::CreateObject;
  table_.retainobject = BrowserEntries::RetainObject;
  table_.releaseobject = BrowserEntries::ReleaseObject;
  table_.getproperty = BrowserEntries::GetProperty;
  table_.releasevariantvalue = BrowserEntries::ReleaseVariantValue;
  table_.memalloc = BrowserEntries::MemAlloc;
  table_.memfree = BrowserEntries::MemFree;
  table_.setexception = BrowserEntries::SetException;
  window_ = new NPObject{&kPageObjectClass, 1};
  location_ = new NPObject{&kPageObjectClass, 1};
  hostValue_.type = NPVariantType_Void;
  locationValue_.type = NPVariantType_Void;
}

FakeBrowser::~FakeBrowser() {
  for (NPObject* object : objects_) {
    // Objects the plugin leaked are freed the way releaseObject would free them; string
    // identifiers need no step here because identifiers_ owns them through unique_ptr.
    if (object->_class && object->_class->deallocate) {
      object->_class->deallocate(object);
    } else {
      delete object;
    }
  }
  for (auto& allocation : allocations_) std::free(allocation.first);
  for (void* identifier : intIdentifiers_) delete static_cast<int32_t*>(identifier);
  delete window_;
  delete location_;
  if (current_ == this) current_ = nullptr;
}

// Each NPP_t is owned by a unique_ptr, so the handle stays valid when instances_ grows, until the
// browser itself is destroyed.
NPP FakeBrowser::newInstance() {
  instances_.push_back(std::make_unique<NPP_t>());
  return instances_.back().get();
}

// Switches host back to string form after an earlier setHostValue.
void FakeBrowser::setHost(const std::string& host) {
  host_ = host;
  hostIsString_ = true;
}

void FakeBrowser::setProtocol(const std::string& protocol) { protocol_ = protocol; }

void FakeBrowser::setDocumentOrigin(std::optional<std::string> origin) { documentOrigin_ = std::move(origin); }

// Like browsers that marshal strings: no terminator after the text's bytes.
void FakeBrowser::stringResult(const std::string& text, NPVariant* result) {
  // allocate(0) still returns a distinct, tracked pointer, so an empty text gives a non-null
  // pointer with a length of 0; only the memcpy is skipped.
  auto* characters = static_cast<NPUTF8*>(allocate(text.size()));
  if (!text.empty()) std::memcpy(characters, text.data(), text.size());
  result->type = NPVariantType_String;
  result->value.stringValue.UTF8Characters = characters;
  result->value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
}

void FakeBrowser::setHostValue(const NPVariant& value) {
  hostValue_ = value;
  hostIsString_ = false;
}

void FakeBrowser::setLocationValue(const NPVariant& value) {
  locationValue_ = value;
  locationIsObject_ = false;
}

void FakeBrowser::setFailing(BrowserService service, bool failing) {
  if (failing) {
    failing_.insert(service);
  } else {
    failing_.erase(service);
  }
}

void FakeBrowser::removeService(BrowserService service) { BrowserEntries::Slot(table_, service) = nullptr; }

NPError FakeBrowser::destroy(NPP instance, NPP_DestroyProcPtr pluginDestroy) {
  // The instance is marked destroyed only after the plugin's destroy returns, so calls made during
  // that destroy are not flagged, while any call afterwards is.
  NPError result = pluginDestroy(instance, nullptr);
  destroyed_.insert(instance);
  return result;
}

void FakeBrowser::noteCall(NPP instance, const char* name) {
  // Calls with a null instance, or on a live instance, are not recorded.
  if (instance && destroyed_.count(instance)) callsOnDestroyed_.push_back(name);
}

// Once: page script that ran does not run again on the next read.
void FakeBrowser::runDuring(BrowserService service) {
  // The script is moved out and erased before it runs, so a read of the same service from inside
  // the script does not run it again, and the script may register a new one.
  auto found = during.find(service);
  if (found == during.end() || !found->second) return;
  std::function<void()> script = std::move(found->second);
  during.erase(found);
  script();
}

NPIdentifier FakeBrowser::identifier(const std::string& name) {
  // Names are interned: the same name always gives the same identifier pointer.
  auto& slot = identifiers_[name];
  if (!slot) slot = std::make_unique<std::string>(name);
  return slot.get();
}

NPIdentifier FakeBrowser::intIdentifier(int32_t value) {
  // Each call makes a new allocation, so the same number gives different identifiers; the
  // destructor deletes them.
  void* identifier = new int32_t(value);
  intIdentifiers_.insert(identifier);
  return identifier;
}

NPVariant FakeBrowser::stringValue(const char* text, uint32_t length) {
  NPVariant value;
  value.type = NPVariantType_String;
  // Points at the caller's text without copying it; this memory is not tracked, so releasing such
  // a variant records an error.
  value.value.stringValue.UTF8Characters = text;
  value.value.stringValue.UTF8Length = length;
  return value;
}

NPVariant FakeBrowser::stringValue(const char* text) {
  return stringValue(text, static_cast<uint32_t>(std::strlen(text)));
}

NPVariant FakeBrowser::stringValue(const std::string& text) {
  return stringValue(text.data(), static_cast<uint32_t>(text.size()));
}

NPVariant FakeBrowser::int32Value(int32_t number) {
  NPVariant value;
  value.type = NPVariantType_Int32;
  value.value.intValue = number;
  return value;
}

bool FakeBrowser::invoke(NPObject* object, const std::string& method, const std::vector<NPVariant>& args,
                         NPVariant* result) {
  // The result starts as Void, so a method that sets nothing leaves it Void. An empty argument
  // list is passed as null with a count of 0.
  result->type = NPVariantType_Void;
  return object->_class->invoke(object, identifier(method), args.empty() ? nullptr : args.data(),
                                static_cast<uint32_t>(args.size()), result);
}

void FakeBrowser::releaseVariant(NPVariant* value) {
  if (!value) return;
  if (value->type == NPVariantType_String) {
    free(const_cast<NPUTF8*>(value->value.stringValue.UTF8Characters));
  } else if (value->type == NPVariantType_Object) {
    releaseObject(value->value.objectValue);
  }
  // Setting the type back to Void makes a second release of the same variant do nothing.
  value->type = NPVariantType_Void;
}

void FakeBrowser::releaseObject(NPObject* object) {
  bool known = object && (objects_.count(object) || object == window_ || object == location_);
  // A release of an unknown object, or of one whose count is already 0, is recorded as an error
  // and changes nothing.
  if (!known || object->referenceCount == 0) {
    errors_.push_back("release of an object that is not held");
    return;
  }
  if (--object->referenceCount > 0) return;
  // The page objects are never deallocated. If the window holds 1 and the plugin gets it (2), then
  // releases it twice (0), this error is recorded and windowReferences() reports -1.
  if (object == window_ || object == location_) {
    errors_.push_back("the page's own reference was released");
    return;
  }
  objects_.erase(object);
  if (object->_class && object->_class->deallocate) {
    object->_class->deallocate(object);
  } else {
    delete object;
  }
}

std::string FakeBrowser::text(const NPVariant& value) {
  if (value.type != NPVariantType_String) return "(not a string)";
  return std::string(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
}

int FakeBrowser::referenceCount(NPObject* object) const {
  // Gives 0 for anything not in objects_, including objects already freed and the page's window
  // and location.
  return objects_.count(object) ? static_cast<int>(object->referenceCount) : 0;
}

// The page's own reference is subtracted: a window count of 3 means the plugin holds 2 references.
int FakeBrowser::windowReferences() const { return static_cast<int>(window_->referenceCount) - 1; }
int FakeBrowser::locationReferences() const { return static_cast<int>(location_->referenceCount) - 1; }

NPObject* FakeBrowser::create(NPClass* npClass, NPP instance) {
  // The class and count are set after any allocate hook, so the hook need not set them.
  NPObject* object = npClass && npClass->allocate ? npClass->allocate(instance, npClass) : new NPObject;
  if (!object) return nullptr;
  object->_class = npClass;
  object->referenceCount = 1;
  objects_.insert(object);
  return object;
}

void* FakeBrowser::allocate(size_t size) {
  // A request for 0 bytes gets 1 byte, so every allocation has a distinct non-null address, while
  // the size that was asked for is the one recorded.
  void* memory = std::malloc(size ? size : 1);
  allocations_[memory] = size;
  return memory;
}

void FakeBrowser::free(void* memory) {
  if (!memory) return;
  auto found = allocations_.find(memory);
  if (found == allocations_.end()) {
    // A second free of the same pointer lands here, because the first free erased it from
    // allocations_.
    errors_.push_back("free of memory the browser did not hand out, or freed twice");
    return;
  }
  allocations_.erase(found);
  identifierTexts_.erase(memory);
  std::free(memory);
}

// An empty report means everything the plugin received was handed back and no call came after a
// destroy.
std::string FakeBrowser::imbalance() const {
  std::string report;
  for (const std::string& error : errors_) report += error + "; ";
  for (const std::string& call : callsOnDestroyed_) report += call + " on a destroyed instance; ";
  if (!objects_.empty()) report += std::to_string(objects_.size()) + " object(s) still alive; ";
  if (!allocations_.empty()) report += std::to_string(allocations_.size()) + " allocation(s) not freed; ";
  if (!identifierTexts_.empty()) report += std::to_string(identifierTexts_.size()) + " identifier text(s) not freed; ";
  if (windowReferences() != 0) report += "window references off by " + std::to_string(windowReferences()) + "; ";
  if (locationReferences() != 0) report += "location references off by " + std::to_string(locationReferences()) + "; ";
  return report;
}
