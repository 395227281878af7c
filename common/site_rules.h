// The site rules as text: which origins and hosts belong to the product's
// secure pages. No browser in here, so every front (the plug-in, the native
// host) judges a page the same way.
#pragma once

#include <cstddef>

// An origin this long or longer is refused; a real one is far shorter.
constexpr size_t kMaxOriginLength = 2048;

// The host comparison alone, for a host text ("name[:port]") of the given
// length, as location.host or an origin gives it: false unless the text is a
// name of ASCII letters, digits, '-' and '.' with at most a port of 1 to 5
// digits (no greater than 65535), and the name, less one trailing dot, is the
// domain or ends with "." and the domain, ASCII case ignored.
bool HostIsWithinDomain(const char* host, size_t hostLength, const char* domain);
// A scheme without its colon, ASCII case ignored.
bool SchemeIsServed(const char* scheme, size_t length, bool allowHttp);
// "scheme://host[:port]" as browsers serialise a tuple origin; false for an
// opaque ("null"), empty or otherwise malformed one.
struct OriginParts {
  const char* scheme;
  size_t schemeLength;
  const char* host;  // with the port, if any
  size_t hostLength;
};
bool ParseTupleOrigin(const char* origin, size_t length, OriginParts& parts);

enum class OriginVerdict { Malformed, SchemeNotServed, OutsideDomain, ProductSite };
// A whole origin of the given length judged: only ProductSite may drive the launcher.
OriginVerdict JudgeOrigin(const char* origin, size_t length, const char* domain, bool allowHttp);
