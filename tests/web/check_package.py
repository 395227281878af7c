#!/usr/bin/env python3
"""Checks web/package.json against the project: its version is the project's,
every file it ships and every target of its exports exists in the built
package (tools/web/build.sh), it names its repository, bugs, home page and
engines, its README links the guide, and its licence is the repository's.

  check_package.py PROJECT_VERSION BUILT_PACKAGE_DIR

npm versions have three numbers: the package carries the project version's
first three (1.0.0.1 -> 1.0.0); the fourth, a build number, does not change
what a page gets.
"""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WEB = os.path.join(ROOT, "web")


def export_targets(value):
    """Every file an exports entry (string or nested conditions) points at."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for inner in value.values():
            yield from export_targets(inner)


def main():
    project, built = sys.argv[1], sys.argv[2]
    with open(os.path.join(WEB, "package.json"), encoding="utf-8") as f:
        package = json.load(f)
    problems = []
    wanted = ".".join(project.split(".")[:3])
    if package.get("version") != wanted:
        problems.append(f"version {package.get('version')!r}, wanted {wanted!r} (project version {project})")
    shipped = [os.path.normpath(n) for n in package.get("files", [])]
    for name in shipped:
        if not os.path.isfile(os.path.join(built, name)):
            problems.append(f"files names {name}, which the built package {built} lacks")
    targets = [package.get("types"), package.get("main"), package.get("module")]
    targets += list(export_targets(package.get("exports", {})))
    for target in filter(None, targets):
        if os.path.normpath(target) not in shipped + ["package.json"]:
            problems.append(f"{target} is not shipped (files)")
    for field in ("repository", "bugs", "homepage", "engines"):
        if not package.get(field):
            problems.append(f"package.json names no {field}")
    with open(os.path.join(WEB, "README.md"), encoding="utf-8") as f:
        if package.get("homepage") and package["homepage"] not in f.read():
            problems.append("web/README.md does not link the guide (homepage)")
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
