// The product's secure pages, judged from text alone.
#include "common/site_rules.h"

#include <cstring>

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

bool IsSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Anything that a serialised host and port never hold: a path, query, fragment,
// user name, or a byte that is not printable ASCII.
bool IsHostAndPortCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != '/' && c != '\\' && c != '?' && c != '#' && c != '@';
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

OriginVerdict JudgeOrigin(const char* origin, size_t length, const char* domain, bool allowHttp) {
  OriginParts parts;
  if (!origin || length >= kMaxOriginLength || !ParseTupleOrigin(origin, length, parts))
    return OriginVerdict::Malformed;
  if (!SchemeIsServed(parts.scheme, parts.schemeLength, allowHttp)) return OriginVerdict::SchemeNotServed;
  return HostIsWithinDomain(parts.host, parts.hostLength, domain) ? OriginVerdict::ProductSite
                                                                  : OriginVerdict::OutsideDomain;
}
