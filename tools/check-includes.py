#!/usr/bin/env python3
"""Fails when a folder of the module includes a folder above it.

The module's rooms, top to bottom: each may include only itself and the rooms
below it, so that the road of one call runs one way (plugin -> script ->
registry -> launcher) and the browser's table, the trace sink, the platform and
the NPAPI declarations sit underneath everything.

The native host stands beside the plug-in, not above it: it may include only
the rooms it shares with it (launcher, common, platform), and no room includes it.
"""
import pathlib
import re
import sys

ROOMS = ["plugin", "script", "registry", "launcher", "browser", "common", "platform", "npapi"]
# Rooms beside the plug-in's and what each may include besides itself.
FRONTS = {"host": ["launcher", "common", "platform"]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    for rank, room in enumerate(ROOMS):
        for path in sorted((root / room).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".in"):
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if target in ROOMS and ROOMS.index(target) < rank:
                    problems.append(f"{path.relative_to(root)} includes {target}/, a room above {room}/")
    for front, allowed in FRONTS.items():
        for path in sorted((root / front).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".in"):
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if target != front and target not in allowed:
                    problems.append(f"{path.relative_to(root)} includes {target}/, which {front}/ may not")
        for room in ROOMS:
            for path in sorted((root / room).rglob("*")):
                if path.suffix in (".h", ".cpp", ".in") and front in INCLUDE.findall(path.read_text(encoding="utf-8")):
                    problems.append(f"{path.relative_to(root)} includes {front}/")
    for problem in problems:
        print(problem)
    fronts = "; ".join(f"{front} -> {', '.join(allowed)}" for front, allowed in FRONTS.items())
    print(f"check-includes: {'FAILED' if problems else 'ok'} ({' -> '.join(ROOMS)}; {fronts})")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
