// The extension's site rules against the origins the plug-in's site lock is
// tested with (tests/site_lock_test.cpp): the same verdict, with and without
// http, and the sender's origin taken from what the browser reports.
"use strict";
const assert = require("assert");
const rules = require("../../extension/site_rules.js");

// origin, served, served when http is allowed
const ORIGINS = [
  ["https://www.tovask.com", true, true],
  ["https://tovask.com", true, true],
  ["https://www.tovask.com:8443", true, true],
  ["HTTPS://PLAY.TOVASK.COM", true, true],
  ["https://www.tovask.com.", true, true],
  ["https://a.b.tovask.com", true, true],
  ["https://www.tovask.com.:80", true, true],
  ["http://www.tovask.com", false, true],
  ["http://tovask.com:8080", false, true],
  ["https://tovask.com.attacker.net", false, false],
  ["https://nottovask.com", false, false],
  ["https://my-tovask.com", false, false],
  ["https://ovask.com", false, false],
  ["https://com", false, false],
  ["https://tovask.com-cdn.evil.org", false, false],
  ["https://www.tovask.com.evil.org:8080", false, false],
  ["https://tovask.co", false, false],
  ["https://tovask.com:80.evil.org", false, false],
  ["https://tovask.com:abc", false, false],
  ["https://tovask.com:65535", true, true],
  ["https://tovask.com:65536", false, false],
  ["https://tovask.com:", false, false],
  ["https://tovask.com:123456", false, false],
  ["https://xn--tvask-jua.tovask.com", false, false],
  ["https://a.XN--zz.tovask.com", false, false],
  ["https://ab--c.tovask.com", true, true],
  ["https://xn--tovask-9ua.com", false, false],
  ["https://www.example.org", false, false],
  ["http://tovask.com.attacker.net", false, false],
  ["ftp://www.tovask.com", false, false],
  ["file://", false, false],
  ["file:///home/tovask.com", false, false],
  ["javascript://www.tovask.com", false, false],
  ["wss://www.tovask.com", false, false],
  ["chrome-extension://www.tovask.com", false, false],
  ["blob:https://www.tovask.com/0b1c", false, false],
  ["null", false, false],
  ["", false, false],
  ["https://", false, false],
  ["https:/www.tovask.com", false, false],
  ["://www.tovask.com", false, false],
  ["https://www.tovask.com/", false, false],
  ["https://www.tovask.com/path", false, false],
  ["https://user@www.tovask.com", false, false],
  ["https://evil.org\\@www.tovask.com", false, false],
  ["https://www.tovask.com?q", false, false],
  ["https://www.tovask.com#f", false, false],
  ["https://www.tovask.com evil.org", false, false],
  ["https://www.tovask.com\x7F", false, false],
  ["https://www.tovask.com\0.evil.org", false, false],
  ["https://tovaské.com", false, false],
  ["https://[::1]:8443", false, false],
  ["https://" + "a".repeat(3000) + ".tovask.com", false, false],
];

let failures = 0;
function check(label, got, want) {
  try {
    assert.strictEqual(got, want, label);
  } catch (e) {
    failures++;
    console.log("FAIL " + label + ": got " + got + ", wanted " + want);
  }
}

for (const [origin, served, servedWithHttp] of ORIGINS) {
  check(JSON.stringify(origin), rules.isProductOrigin(origin, "tovask.com", false), served);
  check(JSON.stringify(origin) + " with http", rules.isProductOrigin(origin, "tovask.com", true), servedWithHttp);
}
for (const value of [undefined, null, 42, {}, ["https://www.tovask.com"]]) {
  check("origin " + JSON.stringify(value), rules.isProductOrigin(value, "tovask.com", true), false);
}
check("another domain", rules.isProductOrigin("https://play.example.net", "example.net", false), true);
check("empty domain", rules.isProductOrigin("https://www.tovask.com", "", false), false);

// Only the origin the browser gives counts: never the URL, which a sandboxed
// product frame keeps while its origin is opaque, and which older browsers
// give alone. A sender without one is not served.
const SENDERS = [
  [{ origin: "https://www.tovask.com", url: "https://www.example.org/" }, "https://www.tovask.com"],
  [{ origin: "null", url: "https://www.tovask.com/" }, "null"],
  [{ url: "https://www.tovask.com:8443/a/b?c#d" }, null],
  [{ url: "https://www.tovask.com/", tab: { id: 1, url: "https://www.tovask.com/" } }, null],
  [{ origin: undefined, url: "https://www.tovask.com/" }, null],
  [{ origin: 42, url: "https://www.tovask.com/" }, null],
  [{ origin: { toString: () => "https://www.tovask.com" } }, null],
  [{ url: "about:blank" }, null],
  [{ url: "not a url" }, null],
  [{}, null],
  [null, null],
  [undefined, null],
];
for (const [sender, origin] of SENDERS) {
  check("sender " + JSON.stringify(sender), rules.senderOrigin(sender), origin);
  const served = origin === "https://www.tovask.com";
  check("sender " + JSON.stringify(sender) + " served",
        rules.isProductOrigin(rules.senderOrigin(sender), "tovask.com", true), served);
}

console.log(failures ? failures + " failed" : "all " + (ORIGINS.length * 2 + SENDERS.length * 2 + 7) + " checks passed");
process.exit(failures ? 1 : 0);
