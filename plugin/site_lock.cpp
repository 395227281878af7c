// The site lock: only pages served securely from the product web domain or one
// of its subdomains may drive the launcher. A host that merely contains the
// domain ("tovask.com.attacker.net") is someone else's site, and a page that came
// over plain http may be anyone's who sits on the network path.
#include <cstring>

#include "browser/browser_services.h"
#include "common/debug_trace.h"
#include "plugin/site_lock.h"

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

// Longest origin read from the browser; a real one is far shorter.
constexpr size_t kMaxOriginLength = 2048;

// The browser's text, read up to its terminator but never past the bound.
bool BoundedLength(const char* text, size_t bound, size_t& length) {
  for (length = 0; length < bound; ++length) {
    if (text[length] == '\0') return true;
  }
  return false;
}

bool IsSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Anything that a serialised host and port never hold: a path, query, fragment,
// user name, or a byte that is not printable ASCII.
bool IsHostAndPortCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != '?' && c != '#' && c != '@';
}

bool ServedOrigin(const char* origin, bool allowHttp, const char* productDomain) {
  char line[1000];
  OriginParts parts;
  size_t length = 0;
  if (!BoundedLength(origin, kMaxOriginLength, length) || !ParseTupleOrigin(origin, length, parts)) {
    DebugTrace("document origin is opaque or malformed\n");
    return false;
  }
  if (!SchemeIsServed(parts.scheme, parts.schemeLength, allowHttp)) {
    DebugTrace("document origin scheme is NOT served\n");
    return false;
  }
  bool within = HostIsWithinDomain(parts.host, parts.hostLength, productDomain);
  DebugTraceFormat(
      line, sizeof line,
      within ? "document origin host is within domain=%s\n" : "document origin host is NOT within domain=%s\n",
      productDomain);
  return within;
}

bool ServedLocation(NPP instance, bool allowHttp, const char* productDomain) {
  ScopedObject window;
  if (NPN_GetValue(instance, NPNVWindowNPObject, &window.object) != NPERR_NO_ERROR) window.object = nullptr;
  if (!window.object) return false;

  ScopedVariant location;
  if (!ReadProperty(instance, window.object, "location", location)) return false;
  if (location.value.type != NPVariantType_Object || !location.value.value.objectValue) return false;
  NPObject* locationObject = location.value.value.objectValue;

  ScopedVariant protocol;
  if (!ReadProperty(instance, locationObject, "protocol", protocol)) return false;
  if (protocol.value.type != NPVariantType_String) return false;
  const NPString& scheme = protocol.value.value.stringValue;
  // location.protocol carries the scheme's colon.
  size_t schemeLength = scheme.UTF8Length;
  if (schemeLength == 0 || scheme.UTF8Characters[schemeLength - 1] != ':' ||
      !SchemeIsServed(scheme.UTF8Characters, schemeLength - 1, allowHttp)) {
    DebugTrace("location.protocol is NOT served\n");
    return false;
  }

  ScopedVariant host;
  if (!ReadProperty(instance, locationObject, "host", host)) return false;
  if (host.value.type != NPVariantType_String) return false;

  const NPString& text = host.value.value.stringValue;
  bool within = HostIsWithinDomain(text.UTF8Characters, text.UTF8Length, productDomain);
  char line[1000];
  DebugTraceFormat(line, sizeof line,
                   within ? "location.host is within domain=%s\n" : "location.host is NOT within domain=%s\n",
                   productDomain);
  return within;
}

}  // namespace

bool SchemeIsServed(const char* scheme, size_t length, bool allowHttp) {
  if (!scheme) return false;
  if (length == 5 && AsciiEqualIgnoringCase(scheme, "https", 5)) return true;
  return allowHttp && length == 4 && AsciiEqualIgnoringCase(scheme, "http", 4);
}

bool ParseTupleOrigin(const char* origin, size_t length, OriginParts& parts) {
  if (!origin) return false;
  size_t colon = 0;
  while (colon < length && IsSchemeCharacter(origin[colon])) ++colon;
  if (colon == 0 || length - colon < 3 || std::memcmp(origin + colon, "://", 3) != 0) return false;
  size_t hostStart = colon + 3;
  if (hostStart == length) return false;
  for (size_t i = hostStart; i < length; ++i) {
    if (!IsHostAndPortCharacter(origin[i])) return false;
  }
  parts = {origin, colon, origin + hostStart, length - hostStart};
  return true;
}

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

bool PageIsProductSite(NPP instance, const char* productDomain, bool allowHttp) {
  // The document's origin comes from the browser, not from page script, and a
  // blank frame made by a product page inherits it: where offered, it decides.
  char* origin = nullptr;
  if (NPN_GetValue(instance, NPNVdocumentOrigin, &origin) != NPERR_NO_ERROR) origin = nullptr;
  if (origin) {
    BrowserText owned(origin);
    return ServedOrigin(owned.get(), allowHttp, productDomain);
  }
  return ServedLocation(instance, allowHttp, productDomain);
}
