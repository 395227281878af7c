#!/usr/bin/env python3
"""Checks web/package.json against the project: its version is the project's,
every file it ships exists, and its licence is the repository's.

  check_package.py PROJECT_VERSION

npm versions have three numbers: the package carries the project version's
first three (1.0.0.1 -> 1.0.0); the fourth, a build number, does not change
what a page gets.
"""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WEB = os.path.join(ROOT, "web")


def main():
    project = sys.argv[1]
    with open(os.path.join(WEB, "package.json"), encoding="utf-8") as f:
        package = json.load(f)
    problems = []
    wanted = ".".join(project.split(".")[:3])
    if package.get("version") != wanted:
        problems.append(f"version {package.get('version')!r}, wanted {wanted!r} (project version {project})")
    for name in package.get("files", []):
        if not os.path.isfile(os.path.join(WEB, name)):
            problems.append(f"files names {name}, which web/ lacks")
    for target in (package.get("types"), package.get("main"), package.get("module")):
        if target and os.path.normpath(target) not in [os.path.normpath(n) for n in package["files"]]:
            problems.append(f"{target} is not shipped (files)")
    root_licence = os.path.join(ROOT, "LICENSE")
    if os.path.exists(root_licence):
        with open(root_licence, encoding="utf-8") as a, open(os.path.join(WEB, "LICENSE"), encoding="utf-8") as b:
            if a.read() != b.read():
                problems.append("web/LICENSE differs from LICENSE")
    for problem in problems:
        print("check_package.py: " + problem)
    print("check_package.py: " + ("FAILED" if problems else f"web/package.json {package['version']} matches"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
