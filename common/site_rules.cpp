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

bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The one rule for a host, whichever way the page's site was learnt: a name of
// ASCII letters, digits, '-' and '.', then at most ":" and a port of 1 to 5
// digits no greater than 65535. Nothing a parser could read as another host
// (a separator, a bracket, userinfo, an escape, a character outside ASCII)
// passes. Gives the name's length, without the port and one trailing dot.
bool HostNameOf(const char* host, size_t length, size_t& nameLength) {
  size_t name = 0;
  while (name < length && IsHostNameCharacter(host[name])) ++name;
  if (name < length) {
    if (host[name] != ':') return false;
    size_t digits = length - name - 1;
    if (digits == 0 || digits > 5) return false;
    unsigned long port = 0;
    for (size_t i = name + 1; i < length; ++i) {
      if (host[i] < '0' || host[i] > '9') return false;
      port = port * 10 + static_cast<unsigned long>(host[i] - '0');
    }
    if (port > 65535) return false;
  }
  if (name > 0 && host[name - 1] == '.') --name;
  nameLength = name;
  return true;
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
  size_t length = 0;
  if (!host || !domain || !HostNameOf(host, hostLength, length)) return false;
  size_t domainLength = std::strlen(domain);
  if (length == 0 || domainLength == 0 || length < domainLength) return false;
  const char* tail = host + (length - domainLength);
  if (!AsciiEqualIgnoringCase(tail, domain, domainLength)) return false;
  if (length == domainLength) return true;
  if (tail[-1] != '.') return false;
  // The product's own names are plain ASCII; a Punycode label ("xn--") is one a
  // URL parser may refuse outright, and no page of ours is served under one.
  // Each label before the domain, up to the dot that ends it.
  const size_t subdomains = length - domainLength;
  for (size_t label = 0; label < subdomains;) {
    if (subdomains - label >= 4 && AsciiEqualIgnoringCase(host + label, "xn--", 4)) return false;
    while (host[label] != '.') ++label;
    ++label;
  }
  return true;
}

OriginVerdict JudgeOrigin(const char* origin, size_t length, const char* domain, bool allowHttp) {
  OriginParts parts;
  if (!origin || length >= kMaxOriginLength || !ParseTupleOrigin(origin, length, parts))
    return OriginVerdict::Malformed;
  if (!SchemeIsServed(parts.scheme, parts.schemeLength, allowHttp)) return OriginVerdict::SchemeNotServed;
  return HostIsWithinDomain(parts.host, parts.hostLength, domain) ? OriginVerdict::ProductSite
                                                                  : OriginVerdict::OutsideDomain;
}
