// The site lock: which pages may drive the launcher.
#pragma once

#include <functional>

#include "npapi/npapi.h"

// True only when the page that embeds the instance is served over https (and
// http when allowHttp) from the product web domain itself or one of its
// subdomains. Decided from the browser's document origin where it offers one,
// from window.location otherwise.
bool PageIsProductSite(NPP instance, const char* productDomain, bool allowHttp);

enum class PageVerdict { ProductSite, Elsewhere, Destroyed };
// The same judgement for an instance the browser may destroy meanwhile: each
// read of the page can run page script. `stands` is asked after every call to
// the browser; once it says no, the verdict is Destroyed and the instance gets
// no further browser call.
PageVerdict JudgePage(NPP instance, const char* productDomain, bool allowHttp, const std::function<bool()>& stands);
