#!/usr/bin/env python3
"""The built extension packages agree with the native host's manifests, and
each is what its store takes.

  check_packages.py BUILD_DIR
  check_packages.py --self-test

The Chromium package's ID (from its manifest key) is one the host's Chromium
manifest admits, the Firefox package's gecko ID the one its Firefox manifest
admits, and both packages name the host and serve the domain the build was
configured with. A mismatch builds fine and only shows as "Access to the
specified native messaging host is forbidden" in a browser.

Each package also holds what its store requires (store_problems): manifest
version 3, a name and a description within the stores' lengths, a version of
one to four numbers, PNG icons of 16, 32, 48 and 128 px that are that size,
every file the manifest names, a toolbar popup; in the Chromium package the
manifest key the build was given, or none (a store build has none), and never
the test key in a release build;
in the Firefox package a gecko ID, a minimum release that gives the sender's
origin, and the data collection declaration. --self-test runs these rules over
a table of broken manifests, each of which they must catch.
"""
import base64
import hashlib
import json
import os
import sys
import re
import struct
import zipfile

NAME_LIMIT = 75
DESCRIPTION_LIMIT = 132
ICON_SIZES = (16, 32, 48, 128)
# The first Firefox whose runtime.MessageSender carries the sender's origin is
# 126; the extension serves no sender without one.
FIREFOX_ORIGIN_RELEASE = 126
DATA_TYPES = {"none", "authenticationInfo", "bookmarksInfo", "browsingActivity", "financialAndPaymentInfo",
              "healthInfo", "locationInfo", "personalCommunications", "personallyIdentifyingInfo",
              "searchTerms", "websiteActivity", "websiteContent"}


def png_size(data):
    """(width, height) of PNG bytes, None for anything else."""
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def named_files(manifest):
    """Every file of the package the manifest names."""
    names = list(manifest.get("icons", {}).values())
    action = manifest.get("action", {})
    names += list(action.get("default_icon", {}).values()) + [action.get("default_popup")]
    background = manifest.get("background", {})
    names += [background.get("service_worker")] + list(background.get("scripts", []))
    for script in manifest.get("content_scripts", []):
        names += script.get("js", []) + script.get("css", [])
    return [name for name in names if name is not None]


def store_problems(flavour, manifest, files, key_wanted=None, forbidden_key=None):
    """What a store would refuse; files maps each packed name to its bytes.
    key_wanted: the Chromium key the build was given ("" for none), None to
    leave it unchecked; forbidden_key: a key the package must not carry."""
    problems = []
    if manifest.get("manifest_version") != 3:
        problems.append("manifest_version is not 3")
    name = manifest.get("name")
    if not isinstance(name, str) or not name.strip() or len(name) > NAME_LIMIT:
        problems.append("name is missing or longer than %d characters" % NAME_LIMIT)
    description = manifest.get("description")
    if not isinstance(description, str) or not description.strip() or len(description) > DESCRIPTION_LIMIT:
        problems.append("description is missing or longer than %d characters" % DESCRIPTION_LIMIT)
    version = manifest.get("version")
    if not isinstance(version, str) or not re.fullmatch(r"(0|[1-9][0-9]{0,4})(\.(0|[1-9][0-9]{0,4})){0,3}", version) \
            or any(int(part) > 65535 for part in version.split(".")):
        problems.append("version %r is not one to four numbers up to 65535" % (version,))
    icons = manifest.get("icons", {})
    for size in ICON_SIZES:
        if icons.get(str(size)) is None:
            problems.append("no %d px icon" % size)
        elif png_size(files.get(icons[str(size)], b"")) != (size, size):
            problems.append("icon %s is not a %d px PNG" % (icons[str(size)], size))
    if not manifest.get("action", {}).get("default_popup"):
        problems.append("no toolbar popup")
    for named in named_files(manifest):
        if named not in files:
            problems.append("the manifest names %s, which the package lacks" % named)
    if "manifest.json" not in files:
        problems.append("no manifest.json at the package's root")
    if flavour == "chromium":
        if key_wanted is not None and manifest.get("key") != (key_wanted or None):
            problems.append("the manifest key is %r, the build's is %r" % (manifest.get("key"), key_wanted))
        if forbidden_key and manifest.get("key") == forbidden_key:
            problems.append("the test key in a release build")
        if "browser_specific_settings" in manifest:
            problems.append("browser_specific_settings in the Chromium package")
    else:
        gecko = manifest.get("browser_specific_settings", {}).get("gecko", {})
        if not gecko.get("id"):
            problems.append("no gecko id")
        minimum = re.match(r"([0-9]+)", str(gecko.get("strict_min_version", "")))
        if not minimum or int(minimum.group(1)) < FIREFOX_ORIGIN_RELEASE:
            problems.append("strict_min_version %r gives no sender origin" % gecko.get("strict_min_version"))
        required = gecko.get("data_collection_permissions", {}).get("required")
        if not isinstance(required, list) or not required or not set(required) <= DATA_TYPES \
                or ("none" in required and len(required) > 1):
            problems.append("data_collection_permissions.required is %r" % (required,))
        if "key" in manifest:
            problems.append("a key in the Firefox package")
    return problems


def release_key_ban(build):
    """The test key, when the build's release settings say it is a release
    (release-identity.txt: test extensions not allowed); else None."""
    try:
        settings = dict(line.rstrip("\n").split("=", 1)
                        for line in open(os.path.join(build, "release-identity.txt"), encoding="utf-8") if "=" in line)
    except OSError:
        return None
    if settings.get("ZURADIDI_ALLOW_TEST_EXTENSION", "ON").upper() in ("ON", "1", "TRUE", "YES"):
        return None
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "extension", "test-key", "public-key.b64"), encoding="ascii") as f:
        return f.readline().strip()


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
            files = {name: z.read(name) for name in packed}
        key_wanted = ids.get("chromiumKey") if flavour == "chromium" else None
        problems += ["%s: %s" % (archive[0], p)
                     for p in store_problems(flavour, manifests[flavour], files, key_wanted, release_key_ban(build))]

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


def self_test():
    """The store rules catch each broken manifest of the table, and pass a sound one."""
    def png(size):
        return b"\x89PNG\r\n\x1a\n" + b"\0\0\0\rIHDR" + struct.pack(">II", size, size) + b"\0" * 8

    def sound(flavour):
        manifest = {
            "manifest_version": 3, "name": "Tovask Launcher", "description": "Starts games.", "version": "2.3.4.5",
            "icons": {str(s): "icon-%d.png" % s for s in ICON_SIZES},
            "action": {"default_popup": "popup.html", "default_icon": {"16": "icon-16.png"}},
            "content_scripts": [{"matches": ["https://*.tovask.com/*"], "js": ["config.js", "content.js"]}],
        }
        files = {"icon-%d.png" % s: png(s) for s in ICON_SIZES}
        files.update({name: b"" for name in ("manifest.json", "popup.html", "config.js", "content.js")})
        if flavour == "chromium":
            manifest["background"] = {"service_worker": "background.js"}
            files["background.js"] = b""
        else:
            manifest["background"] = {"scripts": ["background.js"]}
            manifest["browser_specific_settings"] = {"gecko": {
                "id": "launcher@tovask.com", "strict_min_version": "140.0",
                "data_collection_permissions": {"required": ["none"]}}}
            files["background.js"] = b""
        return manifest, files

    def drop(path):
        def change(manifest, files):
            *outer, last = path
            for part in outer:
                manifest = manifest[part]
            del manifest[last]
        return change

    def put(path, value):
        def change(manifest, files):
            *outer, last = path
            for part in outer:
                manifest = manifest[part]
            manifest[last] = value
        return change

    def remove_file(name):
        return lambda manifest, files: files.pop(name)

    def replace_file(name, data):
        return lambda manifest, files: files.__setitem__(name, data)

    gecko = ("browser_specific_settings", "gecko")
    # flavour, what breaks, the key the build was given (None: not checked)
    # [, the key a release build must not carry]
    cases = [
        ("chromium", put(("manifest_version",), 2), None),
        ("firefox", drop(("manifest_version",)), None),
        ("chromium", drop(("name",)), None),
        ("chromium", put(("name",), "x" * (NAME_LIMIT + 1)), None),
        ("firefox", put(("name",), "  "), None),
        ("chromium", put(("description",), "x" * (DESCRIPTION_LIMIT + 1)), None),
        ("firefox", drop(("description",)), None),
        ("chromium", put(("version",), "1.2.3.4.5"), None),
        ("chromium", put(("version",), "1.02"), None),
        ("firefox", put(("version",), "1.65536"), None),
        ("chromium", put(("version",), "1.0-beta"), None),
        ("chromium", put(("version",), 1), None),
        ("chromium", drop(("icons", "128")), None),
        ("firefox", drop(("icons", "48")), None),
        ("chromium", drop(("icons",)), None),
        ("chromium", replace_file("icon-128.png", png(96)), None),
        ("firefox", replace_file("icon-16.png", b"GIF89a"), None),
        ("chromium", remove_file("icon-32.png"), None),
        ("chromium", drop(("action", "default_popup")), None),
        ("firefox", remove_file("popup.html"), None),
        ("chromium", remove_file("background.js"), None),
        ("firefox", remove_file("content.js"), None),
        ("chromium", remove_file("manifest.json"), None),
        ("chromium", put(("key",), "QUJD"), ""),
        ("chromium", lambda manifest, files: None, "QUJD"),
        ("chromium", put(("key",), "REVG"), "QUJD"),
        ("chromium", put(("key",), "VEVTVA=="), "VEVTVA==", "VEVTVA=="),
        ("chromium", put(("browser_specific_settings",), {}), None),
        ("firefox", drop(gecko + ("id",)), None),
        ("firefox", put(gecko + ("strict_min_version",), "115.0"), None),
        ("firefox", drop(gecko + ("strict_min_version",)), None),
        ("firefox", drop(gecko + ("data_collection_permissions",)), None),
        ("firefox", put(gecko + ("data_collection_permissions",), {"required": []}), None),
        ("firefox", put(gecko + ("data_collection_permissions",), {"required": ["none", "locationInfo"]}), None),
        ("firefox", put(gecko + ("data_collection_permissions",), {"required": ["everything"]}), None),
        ("firefox", put(("key",), "QUJD"), None),
    ]
    failures = 0
    for flavour in ("chromium", "firefox"):
        manifest, files = sound(flavour)
        found = store_problems(flavour, manifest, files, "" if flavour == "chromium" else None)
        if found:
            failures += 1
            print("FAIL the sound %s package is refused: %s" % (flavour, found))
    for number, (flavour, change, key, *banned) in enumerate(cases):
        manifest, files = sound(flavour)
        change(manifest, files)
        found = store_problems(flavour, manifest, files, key, *banned)
        print("%s case %d (%s): %s" % ("ok  " if found else "FAIL", number, flavour, found or "not caught"))
        failures += 0 if found else 1
    print("%d of %d cases caught" % (len(cases) + 2 - failures, len(cases) + 2))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else main(sys.argv[1]))
