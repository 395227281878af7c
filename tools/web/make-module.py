#!/usr/bin/env python3
"""Makes web/tovask-launcher.mjs from web/tovask-launcher.js, so the two cannot drift.

  make-module.py           rewrites web/tovask-launcher.mjs
  make-module.py --check   exits 1 (showing the difference) when the file is not what it makes

The module is the classic script's shared body, one indent level less, with the
names the script puts on its global as named exports.
"""
import difflib
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "web", "tovask-launcher.js")
MODULE = os.path.join(ROOT, "web", "tovask-launcher.mjs")
BEGIN = "  // --- shared body: tovask-launcher.mjs is this part plus its exports ---\n"
END = "  // --- end of shared body ---\n"

HEADER = """\
/*
 * Tovask launcher page helper, ES module: the same helper as the classic script
 * tovask-launcher.js, with its names as named exports. Made from
 * tovask-launcher.js by tools/web/make-module.py: edit that file, not this one.
 */
"""


def make():
    with open(SCRIPT, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        sys.exit(f"make-module.py: {SCRIPT} lacks the shared body markers")
    body = text[start + len(BEGIN):end]
    lines = []
    for line in body.splitlines(True):
        if line.strip() and not line.startswith("  "):
            sys.exit(f"make-module.py: shared body line not indented: {line!r}")
        lines.append(line[2:] if line.strip() else line)
    # The global's members, in the script's order, become the exports.
    names = re.findall(r"^    (\w+): \1,?$", text[end:], re.M)
    if not names:
        sys.exit("make-module.py: no global members found after the shared body")
    return HEADER + "".join(lines).rstrip("\n") + "\n\nexport { " + ", ".join(names) + " };\n"


def main():
    wanted = make()
    if sys.argv[1:] == ["--check"]:
        with open(MODULE, encoding="utf-8") as f:
            seen = f.read()
        if seen != wanted:
            sys.stdout.writelines(difflib.unified_diff(seen.splitlines(True), wanted.splitlines(True),
                                                       "web/tovask-launcher.mjs", "made from tovask-launcher.js"))
            print("make-module.py: web/tovask-launcher.mjs is stale; run tools/web/make-module.py")
            return 1
        print("make-module.py: web/tovask-launcher.mjs matches web/tovask-launcher.js")
        return 0
    if sys.argv[1:]:
        sys.exit(__doc__)
    with open(MODULE, "w", encoding="utf-8") as f:
        f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
