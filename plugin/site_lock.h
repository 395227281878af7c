// The site lock: which pages may drive the launcher.
#pragma once

#include <functional>

#include "npapi/npapi.h"

enum class PageVerdict { ProductSite, Elsewhere, Destroyed };
// ProductSite only when the page that embeds the instance is served over https
// (and http when allowHttp) from the product web domain itself or one of its
// subdomains. Decided from the browser's document origin where it offers one,
// from window.location otherwise. Each read of the page can run page script, in
// which the browser may destroy the instance: `stands` is asked after every call
// to the browser; once it says no, the verdict is Destroyed and the instance
// gets no further browser call.
PageVerdict JudgePage(NPP instance, const char* productDomain, bool allowHttp, const std::function<bool()>& stands);
