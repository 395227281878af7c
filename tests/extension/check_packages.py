#!/usr/bin/env python3
"""The built extension packages agree with the native host's manifests.

  check_packages.py BUILD_DIR

The Chromium package's ID (from its manifest key) is one the host's Chromium
manifest admits, the Firefox package's gecko ID the one its Firefox manifest
admits, and both packages name the host and serve the domain the build was
configured with. A mismatch builds fine and only shows as "Access to the
specified native messaging host is forbidden" in a browser.
"""
import base64
import hashlib
import json
import os
import sys
import zipfile


def main(build):
    ext = os.path.join(build, "extension")
    ids = json.load(open(os.path.join(ext, "ids.json")))
    problems = []
    manifests = {}
    for flavour in ("chromium", "firefox"):
        manifests[flavour] = json.load(open(os.path.join(ext, flavour, "manifest.json")))
        config = open(os.path.join(ext, flavour, "config.js")).read()
        if '"%s"' % ids["host"] not in config or '"%s"' % ids["domain"] not in config:
            problems.append("%s config.js names another host or domain" % flavour)
        archive = [n for n in os.listdir(ext) if n.startswith("tovask-launcher-" + flavour)]
        if len(archive) != 1:
            problems.append("%s: %d archives" % (flavour, len(archive)))
            continue
        with zipfile.ZipFile(os.path.join(ext, archive[0])) as z:
            packed = sorted(z.namelist())
            for name in packed:
                if z.read(name) != open(os.path.join(ext, flavour, name), "rb").read():
                    problems.append("%s: %s differs from the unpacked folder" % (archive[0], name))
        if packed != sorted(os.listdir(os.path.join(ext, flavour))):
            problems.append("%s holds %s" % (archive[0], packed))

    key = manifests["chromium"].get("key")
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32] if key else ""
    chromium_id = digest.translate(str.maketrans("0123456789abcdef", "abcdefghijklmnop"))
    host_chromium = json.load(open(os.path.join(build, "host", "chromium", ids["host"] + ".json")))
    host_firefox = json.load(open(os.path.join(build, "host", "firefox", ids["host"] + ".json")))
    if "chrome-extension://%s/" % chromium_id not in host_chromium["allowed_origins"]:
        problems.append("the host admits %s, not the package's ID %s" % (host_chromium["allowed_origins"], chromium_id))
    gecko = manifests["firefox"]["browser_specific_settings"]["gecko"]["id"]
    if host_firefox["allowed_extensions"] != [gecko] or gecko != ids["firefox"]:
        problems.append("the host admits %s, the package is %s" % (host_firefox["allowed_extensions"], gecko))
    for manifest in (host_chromium, host_firefox):
        if manifest["name"] != ids["host"]:
            problems.append("a host manifest is named %s, not %s" % (manifest["name"], ids["host"]))
    matches = "https://*.%s/*" % ids["domain"]
    for flavour, manifest in manifests.items():
        if manifest["content_scripts"][0]["matches"][0] != matches:
            problems.append("%s content script matches %s" % (flavour, manifest["content_scripts"][0]["matches"]))
    if manifests["chromium"]["externally_connectable"]["matches"][0] != matches:
        problems.append("externally_connectable matches %s" % manifests["chromium"]["externally_connectable"])

    for problem in problems:
        print("FAIL " + problem)
    print("extension ID %s, add-on %s, host %s: %s" % (chromium_id, gecko, ids["host"],
                                                      "agree" if not problems else "disagree"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
