#!/usr/bin/env python3
"""Type-checks every ```js and ```ts snippet of the page developer's guide.

  check_guide_snippets.py --tsc TSC --out DIR

Each snippet becomes a module of its own in DIR (so snippets cannot lean on
one another's names) and is compiled under --strict against the helper's and
the raw object's declarations, JavaScript snippets with --checkJs. The page's
own functions the snippets call are declared in guide-page.d.ts. Exit status
is the compiler's; errors are shown with the guide's line numbers.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
GUIDE = os.path.join(ROOT, "docs", "page-developers-guide.md")
WEB = os.path.join(ROOT, "web")


def snippets():
    """(language, first guide line, text) of each fenced js or ts block."""
    found, language, start, body = [], None, 0, []
    with open(GUIDE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fence = re.match(r"^```(\w*)\s*$", line)
            if language is None and fence:
                language, start, body = fence.group(1), number + 1, []
            elif language is not None and line.startswith("```"):
                if language in ("js", "ts"):
                    found.append((language, start, "".join(body)))
                language = None
            elif language is not None:
                body.append(line)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tsc", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    files, origin = [], {}
    for index, (language, start, text) in enumerate(snippets(), 1):
        name = os.path.join(args.out, f"snippet-{index:02}.{language}")
        # The guide imports the module from the page's folder; here it is in web/.
        text = re.sub(r'"\./(tovask-launcher[\w-]*\.mjs)"', lambda m: '"%s/%s"' % (WEB, m.group(1)), text)
        text = text.replace('path="../web/', 'path="%s/' % WEB)
        with open(name, "w", encoding="utf-8") as f:
            f.write(text + "\nexport {};\n")
        files.append(name)
        origin[os.path.basename(name)] = start
    if not files:
        sys.exit("check_guide_snippets.py: no js or ts snippets in the guide")
    command = [args.tsc, "--noEmit", "--strict", "--lib", "es2017,dom", "--allowJs", "--checkJs",
               "--module", "es2015", "--moduleResolution", "node",
               os.path.join(WEB, "tovask-launcher-global.d.ts"), os.path.join(WEB, "tovask-launcher-object.d.ts"),
               os.path.join(HERE, "guide-page.d.ts")] + files
    result = subprocess.run(command, capture_output=True, text=True)
    for line in (result.stdout + result.stderr).splitlines():
        match = re.search(r"(snippet-\d+\.(?:js|ts))\((\d+),(\d+)\)", line)
        if match:
            line += f"  [guide line {origin[match.group(1)] + int(match.group(2)) - 1}]"
        print(line)
    print(f"check_guide_snippets.py: {len(files)} snippets, tsc exit status {result.returncode}")
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
