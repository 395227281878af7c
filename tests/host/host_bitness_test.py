#!/usr/bin/env python3
"""The Windows hosts, x64 and x86, installed side by side as the installer lays
them out (host-x64/ and host-x86/ in one folder per user; each in its own
Program Files machine-wide), under Wine, against the
reference launcher registered in one registry view, the other, or neither.

Usage: host_bitness_test.py WINE X64_BUILD X86_BUILD
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_program_test as program  # noqa: E402

check = program.check
HOST = "tovask-launcher-host.exe"
HANDED_ON = "TOVASK_LAUNCHER_HOST_HANDED_ON"
ARGUMENTS = ["chrome-extension://kimogebjofggccjploiklpolgokpmfdo/", "--parent-window=0", "C:\\Program Files\\a b.json"]


def register_launchers(wine, launcher, *views):
    """The reference launcher DLLs (launcher: bitness -> file) registered in those views ("x64", "x86") only."""
    regsvr32 = {"x64": [wine, "regsvr32", "/s"], "x86": [wine, "C:\\windows\\syswow64\\regsvr32.exe", "/s"]}
    for bitness in ("x64", "x86"):
        command = regsvr32[bitness] + ([] if bitness in views else ["/u"]) + [launcher[bitness]]
        if subprocess.call(command) != 0:
            raise SystemExit("%s failed" % command)


def main():
    wine, x64, x86 = sys.argv[1:4]
    launcher = {"x64": os.path.join(x64, "launcher", "tovask_launcher.dll"),
                "x86": os.path.join(x86, "launcher", "tovask_launcher.dll")}

    def registered_in(*views):
        register_launchers(wine, launcher, *views)

    work = tempfile.mkdtemp(prefix="host-bitness-")
    # The installer's layout; a second one whose x64 folder is missing.
    side_by_side = os.path.join(work, "both")
    alone = os.path.join(work, "alone")
    hosts = {"x64": os.path.join(side_by_side, "host-x64", HOST), "x86": os.path.join(side_by_side, "host-x86", HOST)}
    for bitness, build in (("x64", x64), ("x86", x86)):
        os.makedirs(os.path.dirname(hosts[bitness]))
        shutil.copy(os.path.join(build, "host", HOST), hosts[bitness])
    os.makedirs(os.path.join(alone, "host-x86"))
    shutil.copy(os.path.join(x86, "host", HOST), os.path.join(alone, "host-x86", HOST))
    # A machine-wide install: each host in its own bitness's Program Files.
    drive_c = os.path.join(os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine")), "drive_c")
    product = os.path.join("Tovask", os.path.basename(work))
    machine_wide = {"x64": os.path.join(drive_c, "Program Files", product, "host-x64", HOST),
                    "x86": os.path.join(drive_c, "Program Files (x86)", product, "host-x86", HOST)}
    for bitness, build in (("x64", x64), ("x86", x86)):
        os.makedirs(os.path.dirname(machine_wide[bitness]))
        shutil.copy(os.path.join(build, "host", HOST), machine_wide[bitness])

    log = os.path.join(work, "launcher.log")
    base, environment = program.environments("Z:" + log.replace("/", "\\"))

    def shown(host):
        return os.path.relpath(host, work) if host.startswith(work) else os.path.relpath(host, drive_c)

    def six_calls_through(host, view):
        program.check_six_calls([wine, host], environment, log, "%s, launcher in the %s view" % (shown(host), view))

    def not_available(host, why, extra=None):
        program.check_not_available([wine, host], dict(environment, **(extra or {})), "%s: %s" % (shown(host), why))

    try:
        # Each host reaches the launcher, in its own view or through the other host.
        registered_in("x86")
        for bitness in ("x64", "x86"):
            six_calls_through(hosts[bitness], "32-bit")
        six_calls_through(machine_wide["x64"], "32-bit")
        registered_in("x64")
        for bitness in ("x64", "x86"):
            six_calls_through(hosts[bitness], "64-bit")
        six_calls_through(machine_wide["x86"], "64-bit")

        # A host the conversation was handed to never hands it on again.
        not_available(hosts["x86"], "a host handed the conversation", {HANDED_ON: "1"})
        # Without the other host beside it, the host does what it can.
        not_available(os.path.join(alone, "host-x86", HOST), "with no host-x64 beside it")
        registered_in()
        for bitness in ("x64", "x86"):
            not_available(hosts[bitness], "a launcher in neither view")

        # What the host hands on arrives whole: the bytes of the conversation, its
        # arguments, standard error, and the other program's exit status coming back.
        registered_in("x86")
        shutil.copy(os.path.join(x86, "launcher", "tovask_launcher_noisy_child.exe"), hosts["x86"])
        if os.path.exists(log):
            os.remove(log)
        with tempfile.TemporaryFile() as errors:
            session = program.Host([wine, hosts["x64"]], dict(base, TOVASK_LAUNCHER_CHILD_STATUS="7"), stderr=errors,
                                   arguments=ARGUMENTS)
            sent = struct.pack("=I", 3) + b"abc" + bytes(range(256))
            session.process.stdin.write(sent)
            status, rest = session.finish()
            errors.seek(0)
            error_text = errors.read().decode("utf-8", "replace")
        lines = program.log_lines(log) if os.path.exists(log) else []
        check(lines == ["child\tend of input after %d bytes\t%s" % (len(sent), " ".join(ARGUMENTS))],
              "the other program read the whole input and got the same arguments: %r" % lines)
        check(rest == b"noisy child on descriptor 1\n", "its output is the browser's: %r" % rest)
        check("noisy child on descriptor 2" in error_text, "its standard error is the host's: %r" % error_text)
        check(status == 7, "its exit status is the host's: %r" % status)
    finally:
        registered_in()
        shutil.rmtree(work, ignore_errors=True)
        for bitness in ("x64", "x86"):
            shutil.rmtree(os.path.dirname(os.path.dirname(machine_wide[bitness])), ignore_errors=True)

    print("%d check(s) failed" % len(program.failures) if program.failures else "all checks passed")
    return 1 if program.failures else 0


if __name__ == "__main__":
    sys.exit(main())
