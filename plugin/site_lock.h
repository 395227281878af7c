// The site lock: which pages may drive the launcher.
#pragma once

#include "npapi/npapi.h"

// True only when the page that embeds the instance is served over https (and
// http when allowHttp) from the product web domain itself or one of its
// subdomains. Decided from the browser's document origin where it offers one,
// from window.location otherwise.
bool PageIsProductSite(NPP instance, const char* productDomain, bool allowHttp);
