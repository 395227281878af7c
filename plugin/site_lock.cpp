// The site lock: only pages served securely from the product web domain or one
// of its subdomains may drive the launcher. A host that merely contains the
// domain ("tovask.com.attacker.net") is someone else's site, and a page that came
// over plain http may be anyone's who sits on the network path.
#include "plugin/site_lock.h"
#include "browser/browser_services.h"
#include "common/debug_trace.h"
#include "common/site_rules.h"

namespace {

// Borrowed from the browser: released only when the browser really filled it.
bool ReadProperty(NPP instance, NPObject* object, const char* name, ScopedVariant& result) {
  NPIdentifier identifier = NPN_GetStringIdentifier(name);
  if (!identifier || !NPN_GetProperty(instance, object, identifier, &result.value)) {
    result.value.type = NPVariantType_Void;
    return false;
  }
  return true;
}

// The browser's text, read up to its terminator but never past the bound.
bool BoundedLength(const char* text, size_t bound, size_t& length) {
  for (length = 0; length < bound; ++length) {
    if (text[length] == '\0') return true;
  }
  return false;
}

bool ServedOrigin(const char* origin, bool allowHttp, const char* productDomain) {
  size_t length = 0;
  OriginVerdict verdict = BoundedLength(origin, kMaxOriginLength, length)
                              ? JudgeOrigin(origin, length, productDomain, allowHttp)
                              : OriginVerdict::Malformed;
  if (verdict == OriginVerdict::Malformed) {
    DebugTrace("document origin is opaque or malformed\n");
    return false;
  }
  if (verdict == OriginVerdict::SchemeNotServed) {
    DebugTrace("document origin scheme is NOT served\n");
    return false;
  }
  bool within = verdict == OriginVerdict::ProductSite;
  char line[1000];
  DebugTraceFormat(
      line, sizeof line,
      within ? "document origin host is within domain=%s\n" : "document origin host is NOT within domain=%s\n",
      productDomain);
  return within;
}

PageVerdict Served(bool served) { return served ? PageVerdict::ProductSite : PageVerdict::Elsewhere; }

PageVerdict ServedLocation(NPP instance, bool allowHttp, const char* productDomain,
                           const std::function<bool()>& stands) {
  ScopedObject window;
  if (NPN_GetValue(instance, NPNVWindowNPObject, &window.object) != NPERR_NO_ERROR) window.object = nullptr;
  if (!stands()) return PageVerdict::Destroyed;
  if (!window.object) return PageVerdict::Elsewhere;

  ScopedVariant location;
  bool read = ReadProperty(instance, window.object, "location", location);
  if (!stands()) return PageVerdict::Destroyed;
  if (!read) return PageVerdict::Elsewhere;
  if (location.value.type != NPVariantType_Object || !location.value.value.objectValue) return PageVerdict::Elsewhere;
  NPObject* locationObject = location.value.value.objectValue;

  ScopedVariant protocol;
  read = ReadProperty(instance, locationObject, "protocol", protocol);
  if (!stands()) return PageVerdict::Destroyed;
  if (!read || protocol.value.type != NPVariantType_String) return PageVerdict::Elsewhere;
  const NPString& scheme = protocol.value.value.stringValue;
  // location.protocol carries the scheme's colon.
  size_t schemeLength = scheme.UTF8Length;
  if (schemeLength == 0 || scheme.UTF8Characters[schemeLength - 1] != ':' ||
      !SchemeIsServed(scheme.UTF8Characters, schemeLength - 1, allowHttp)) {
    DebugTrace("location.protocol is NOT served\n");
    return PageVerdict::Elsewhere;
  }

  ScopedVariant host;
  read = ReadProperty(instance, locationObject, "host", host);
  if (!stands()) return PageVerdict::Destroyed;
  if (!read || host.value.type != NPVariantType_String) return PageVerdict::Elsewhere;

  const NPString& text = host.value.value.stringValue;
  bool within = HostIsWithinDomain(text.UTF8Characters, text.UTF8Length, productDomain);
  char line[1000];
  DebugTraceFormat(line, sizeof line,
                   within ? "location.host is within domain=%s\n" : "location.host is NOT within domain=%s\n",
                   productDomain);
  return Served(within);
}

}  // namespace

PageVerdict JudgePage(NPP instance, const char* productDomain, bool allowHttp, const std::function<bool()>& stands) {
  // The document's origin comes from the browser, not from page script, and a
  // blank frame made by a product page inherits it: where offered, it decides.
  char* origin = nullptr;
  if (NPN_GetValue(instance, NPNVdocumentOrigin, &origin) != NPERR_NO_ERROR) origin = nullptr;
  BrowserText owned(origin);
  if (!stands()) return PageVerdict::Destroyed;
  if (origin) return Served(ServedOrigin(owned.get(), allowHttp, productDomain));
  return ServedLocation(instance, allowHttp, productDomain, stands);
}
