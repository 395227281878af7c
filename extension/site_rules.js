// Which pages may reach the launcher: the same rules, in the same order, as
// common/site_rules.cpp applies to an origin, so the extension, the native host
// and the plug-in refuse exactly the same pages.
var TovaskSiteRules = (function () {
  "use strict";

  var MAX_ORIGIN_LENGTH = 2048;

  function asciiLower(text) {
    return text.replace(/[A-Z]/g, function (c) { return String.fromCharCode(c.charCodeAt(0) + 32); });
  }

  // "scheme://host[:port]" as a browser serialises a tuple origin; null for
  // "null", an empty text or anything with a path, user name or odd byte.
  function parseOrigin(origin) {
    var match = /^([A-Za-z0-9+.-]+):\/\/([\x21-\x7e]+)$/.exec(origin);
    if (!match || /[\/\\?#@]/.test(match[2])) return null;
    return { scheme: match[1], host: match[2] };
  }

  // A name of ASCII letters, digits, '-' and '.', then at most ":" and a port
  // of 1 to 5 digits no greater than 65535; the name, less one trailing dot,
  // is the domain or ends with "." and the domain, and no label before the
  // domain is Punycode ("xn--"), which no page of ours is served under.
  function hostIsWithinDomain(host, domain) {
    var match = /^([A-Za-z0-9.-]*)(?::([0-9]{1,5}))?$/.exec(host);
    if (!match || (match[2] !== undefined && Number(match[2]) > 65535)) return false;
    var name = match[1].replace(/\.$/, "");
    if (!name || !domain || name.length < domain.length) return false;
    var tail = name.slice(name.length - domain.length);
    if (asciiLower(tail) !== asciiLower(domain)) return false;
    if (name.length === domain.length) return true;
    var subdomains = name.slice(0, name.length - domain.length);
    if (subdomains.charAt(subdomains.length - 1) !== ".") return false;
    return !/(^|\.)xn--/i.test(subdomains);
  }

  function isProductOrigin(origin, domain, allowHttp) {
    if (typeof origin !== "string" || origin.length >= MAX_ORIGIN_LENGTH) return false;
    var parts = parseOrigin(origin);
    if (!parts) return false;
    var scheme = asciiLower(parts.scheme);
    if (scheme !== "https" && !(allowHttp && scheme === "http")) return false;
    return hostIsWithinDomain(parts.host, domain);
  }

  // The browser's own word on who is calling, and nothing else: a sandboxed
  // frame keeps its product URL while its real origin is opaque, so an origin
  // made up from sender.url would let it in. No origin given, no service.
  function senderOrigin(sender) {
    if (!sender || typeof sender.origin !== "string") return null;
    return sender.origin;
  }

  return Object.freeze({ isProductOrigin: isProductOrigin, senderOrigin: senderOrigin });
})();

if (typeof module === "object" && module.exports) module.exports = TovaskSiteRules;
