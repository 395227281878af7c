// The site lock: only pages served from the product web domain or one of its
// subdomains may drive the launcher. A host that merely contains the domain
// ("tovask.com.attacker.net") is someone else's site.
#include <cstring>

#include "common/debug_trace.h"
#include "plugin/browser_services.h"
#include "plugin/plugin.h"

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool AsciiEqualIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Drops ":digits" at the end, then one trailing dot.
size_t HostNameLength(const char* host, size_t length) {
  size_t colon = length;
  while (colon > 0 && host[colon - 1] >= '0' && host[colon - 1] <= '9') --colon;
  if (colon > 0 && host[colon - 1] == ':') length = colon - 1;
  if (length > 0 && host[length - 1] == '.') --length;
  return length;
}

// Borrowed from the browser: released only when the browser really filled it.
bool ReadProperty(NPP instance, NPObject* object, const char* name, ScopedVariant& result) {
  NPIdentifier identifier = NPN_GetStringIdentifier(name);
  if (!identifier || !NPN_GetProperty(instance, object, identifier, &result.value)) {
    result.value.type = NPVariantType_Void;
    return false;
  }
  return true;
}

}  // namespace

bool HostIsWithinDomain(const char* host, size_t hostLength, const char* domain) {
  if (!host || !domain) return false;
  // A zero byte inside the host would make its text differ from what the page shows.
  if (std::memchr(host, '\0', hostLength)) return false;
  size_t length = HostNameLength(host, hostLength);
  size_t domainLength = std::strlen(domain);
  if (length == 0 || domainLength == 0 || length < domainLength) return false;
  const char* tail = host + (length - domainLength);
  if (!AsciiEqualIgnoringCase(tail, domain, domainLength)) return false;
  return length == domainLength || tail[-1] == '.';
}

bool LocationHostIsProductSite(NPP instance, const char* productDomain) {
  ScopedObject window;
  if (NPN_GetValue(instance, NPNVWindowNPObject, &window.object) != NPERR_NO_ERROR) window.object = nullptr;
  if (!window.object) return false;

  ScopedVariant location;
  if (!ReadProperty(instance, window.object, "location", location)) return false;
  if (location.value.type != NPVariantType_Object || !location.value.value.objectValue) return false;

  ScopedVariant host;
  if (!ReadProperty(instance, location.value.value.objectValue, "host", host)) return false;
  if (host.value.type != NPVariantType_String) return false;

  const NPString& text = host.value.value.stringValue;
  bool within = HostIsWithinDomain(text.UTF8Characters, text.UTF8Length, productDomain);
  char line[1000];
  DebugTraceFormat(line, sizeof line,
                   within ? "location.host is within domain=%s\n" : "location.host is NOT within domain=%s\n",
                   productDomain);
  return within;
}
