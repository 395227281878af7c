#!/usr/bin/env python3
"""The native host an installer put in place, reached as a browser reaches it:
through the manifest a browser's key names, the program that manifest's "path"
names, over pipes. With the reference launcher registered in the 32-bit view
only, then in the 64-bit view only, each answers the six calls (the host hands
the conversation to the other bitness's host where it must); with the launcher
in neither view, each answers not-available.

Usage: installed_hosts_test.py WINE X64_LAUNCHER_DLL X86_LAUNCHER_DLL LABEL=MANIFEST...
MANIFEST is the manifest's path on this side of Wine; LABEL names it in the report.
Prints a line "ok - ..." or "not ok - ..." a check; exits 1 when one failed.
"""
import json
import ntpath
import os
import shutil
import sys
import tempfile

# The imports below are of the source tree's modules: leave no compiled copies in it.
sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "host"))
import host_bitness_test as bitness  # noqa: E402
import host_program_test as program  # noqa: E402


def windows_name(path):
    return "Z:" + path.replace("/", "\\")


def program_of(manifest_file):
    """The command that runs the manifest's program, and the arguments its browser passes; None when unreadable."""
    try:
        with open(manifest_file, encoding="utf-8") as f:
            manifest = json.load(f)
        path = manifest["path"]
    except (OSError, ValueError, KeyError, TypeError):
        return None, None
    # Browsers on Windows take a relative path from the manifest's folder.
    if ntpath.isabs(path):
        command = path
    else:
        command = os.path.join(os.path.dirname(manifest_file), *path.replace("\\", "/").split("/"))
    if "allowed_extensions" in manifest:
        arguments = [windows_name(manifest_file), manifest["allowed_extensions"][0]]
    else:
        arguments = [manifest["allowed_origins"][0]]
    return command, arguments


def main():
    wine, x64, x86 = sys.argv[1:4]
    launcher = {"x64": windows_name(os.path.abspath(x64)), "x86": windows_name(os.path.abspath(x86))}
    hosts = []
    for entry in sys.argv[4:]:
        label, _, manifest_file = entry.partition("=")
        command, arguments = program_of(manifest_file)
        program.check(command is not None, "%s: the manifest names a program (%s)" % (label, manifest_file))
        if command is not None:
            hosts.append((label, [wine, command], arguments))

    work = tempfile.mkdtemp(prefix="installed-hosts-")
    log = os.path.join(work, "launcher.log")
    _, environment = program.environments(windows_name(log))
    try:
        for view, bitness_of_view in (("32-bit", "x86"), ("64-bit", "x64")):
            bitness.register_launchers(wine, launcher, bitness_of_view)
            for label, command, arguments in hosts:
                program.check_six_calls(command, environment, log, "%s, launcher in the %s view only" % (label, view),
                                        arguments)
        bitness.register_launchers(wine, launcher)
        for label, command, arguments in hosts:
            program.check_not_available(command, environment, "%s: a launcher in neither view" % label, arguments)
    finally:
        bitness.register_launchers(wine, launcher)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if program.failures else 0


if __name__ == "__main__":
    sys.exit(main())
