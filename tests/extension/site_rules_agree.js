// The extension's site rules and the module's (common/site_rules.cpp, through
// site_rules_judge) give the same verdict on every generated origin, with and
// without http: the extension must serve exactly the pages the plug-in and the
// native host serve.
//   node site_rules_agree.js SITE_RULES_JUDGE
"use strict";
const { spawnSync } = require("child_process");
const rules = require("../../extension/site_rules.js");

const DOMAIN = "tovask.com";
const judge = process.argv[2];
if (!judge) {
  console.error("usage: site_rules_agree.js SITE_RULES_JUDGE");
  process.exit(2);
}

const SCHEMES = ["https", "HTTPS", "http", "HtTp", "ftp", "wss", "file", "chrome-extension", ""];
const JOINERS = ["://", ":/", ":///", ":", "://\t"];
const NAMES = ["tovask.com", "www.tovask.com", "a.b.tovask.com", "PLAY.Tovask.COM", "tovask.com.", "www.tovask.com.",
  "tovask.com..", "tovask.com.attacker.net", "nottovask.com", "my-tovask.com", "ovask.com", "com", "",
  "xn--tvask-jua.tovask.com", "a.XN--zz.tovask.com", "ab--c.tovask.com", "axn--b.tovask.com", "_x.tovask.com",
  "a..tovask.com", ".tovask.com", "-a.tovask.com", "tovaské.com", "t\u043evask.com", "[::1]", "127.0.0.1",
  "www.tovask.com\u3002", "tovask.com\u0000.evil.org", "www.tovask.com evil.org", "evil.org\\@www.tovask.com"];
const PORTS = ["", ":", ":0", ":443", ":8443", ":65535", ":65536", ":99999", ":123456", ":00080", ":-1", ":+1",
  ":1e3", ":80:80", ": 80", ":80/", ":80?", ":80#", ":x"];
const TAILS = ["", "/", "/path", "?q", "#f", "@evil.org", "\x7f", " "];
const PREFIXES = ["", "user@", "user:pw@", "@"];

const cases = [];
for (const scheme of SCHEMES) {
  for (const joiner of JOINERS) {
    for (const prefix of PREFIXES) {
      for (const name of NAMES) {
        for (const port of PORTS) {
          for (const tail of TAILS) {
            // The full product of the first parts, and of the rest for the common joiner only.
            if ((joiner !== "://" || prefix) && (tail || port.length > 5)) continue;
            cases.push(scheme + joiner + prefix + name + port + tail);
          }
        }
      }
    }
  }
}
cases.push("null", "https://" + "a".repeat(2040) + ".tovask.com", "https://" + "a".repeat(2025) + ".tovask.com");

// The judge reads bytes: the origin as UTF-8, as the extension passes it to the host.
const input = [];
for (const origin of cases) {
  const hex = Buffer.from(origin, "utf8").toString("hex");
  input.push("o " + hex, "O " + hex);
}
const run = spawnSync(judge, [DOMAIN], { input: input.join("\n") + "\n", maxBuffer: 64 * 1024 * 1024 });
if (run.status !== 0) {
  console.error("site_rules_judge failed: " + run.stderr);
  process.exit(2);
}
const verdicts = run.stdout.toString().split("\n");
let differences = 0;
let served = 0;
cases.forEach((origin, i) => {
  [false, true].forEach((allowHttp, k) => {
    const module = verdicts[2 * i + k] === "1";
    const extension = rules.isProductOrigin(origin, DOMAIN, allowHttp);
    if (extension) served++;
    if (module !== extension && differences++ < 20) {
      console.log("DIFFER " + JSON.stringify(origin) + (allowHttp ? " (http allowed)" : "") + ": module " + module +
                  ", extension " + extension);
    }
  });
});
console.log(cases.length + " origins, each with and without http: " + served + " served, " + differences + " differ");
process.exit(differences ? 1 : 0);
