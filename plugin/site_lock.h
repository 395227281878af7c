// The site lock: which pages may drive the launcher.
#pragma once

#include <cstddef>

#include "npapi/npapi.h"

// True only when the page that embeds the instance is served over https (and
// http when allowHttp) from the product web domain itself or one of its
// subdomains. Decided from the browser's document origin where it offers one,
// from window.location otherwise.
bool PageIsProductSite(NPP instance, const char* productDomain, bool allowHttp);
// The host comparison alone, for a host text of the given length.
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
