#!/usr/bin/env python3
"""The built tovask-launcher-host's diagnostics log, as a support desk gets it:
switched on by the environment (and on Windows by the per-user registry value),
written where the README says, holding every method called and none of the
argument values or launcher texts, bounded by its cap with one old file, and
never in the way of the conversation.

Usage: host_log_program_test.py [--wine WINE] --log-folder VENDOR/PRODUCT|NAME HOST_PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_program_test import PRODUCT, Host, check, failures  # noqa: E402

CAP = 256 * 1024
LOG = "tovask-launcher-host.log"
OLD = "tovask-launcher-host.log.old"
LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ (.+)$")
# Recognisable values that must never reach the log.
SECRETS = {"StartGame": ["arg-one-3f9c7", "arg-two-8d1e2"], "Put_AuthenticationTicket": ["ticket-51ab9e"]}
LAUNCHER_TEXTS = {"TOVASK_LAUNCHER_HELLO": "hello-text-77e2a", "TOVASK_LAUNCHER_INSTALL_HOST": "install-text-0c4d3"}


def wine_local_app_data(wine):
    # Wine sets LOCALAPPDATA from its prefix, whatever the environment says.
    out = subprocess.run([wine, "cmd", "/c", "echo", "%LOCALAPPDATA%"], capture_output=True, text=True, check=True)
    windows = out.stdout.strip().splitlines()[-1].strip()
    out = subprocess.run([wine, "winepath", "-u", windows], capture_output=True, text=True, check=True)
    return out.stdout.strip()


def six_calls(host):
    answers = [
        host.ready(1),
        host.call(2, "HelloWorld", []),
        host.call(3, "Hello", []),
        host.call(4, "StartGame", SECRETS["StartGame"]),
        host.call(5, "Get_InstallHost", []),
        host.call(6, "Update", []),
        host.call(7, "Put_AuthenticationTicket", SECRETS["Put_AuthenticationTicket"]),
        host.call(8, "Update", [], origin="https://tovask.com.attacker.net"),
    ]
    status, rest = host.finish()
    expected = [
        {"v": 1, "id": 1, "ready": True},
        {"v": 1, "id": 2, "status": 0},
        {"v": 1, "id": 3, "text": LAUNCHER_TEXTS["TOVASK_LAUNCHER_HELLO"]},
        {"v": 1, "id": 4, "status": 0},
        {"v": 1, "id": 5, "text": LAUNCHER_TEXTS["TOVASK_LAUNCHER_INSTALL_HOST"]},
        {"v": 1, "id": 6, "status": 0},
        {"v": 1, "id": 7, "status": 0},
    ]
    return answers[:7] == expected and answers[7]["error"]["kind"] == "refused" and status == 0 and rest == b""


def events(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.decode("utf-8").split("\n")
    check(lines[-1] == "", "%s ends with a whole line" % os.path.basename(path))
    found = []
    for line in lines[:-1]:
        match = LINE.match(line)
        check(match is not None, "a line of time, pid and event: %r" % line)
        found.append(match.group(1) if match else line)
    return data, found


def main():
    args = sys.argv[1:]
    prefix = []
    if args[0] == "--wine":
        prefix, args = [args[1]], args[2:]
    assert args[0] == "--log-folder"
    parts, program = args[1].split("/"), args[2]
    work = tempfile.mkdtemp(prefix="host-log-")

    base = dict(os.environ)
    for name in list(base):
        if name.startswith("TOVASK_LAUNCHER_"):
            del base[name]
    base.update(LAUNCHER_TEXTS)
    if prefix:
        root = wine_local_app_data(prefix[0])
        registry_key = "HKCU\\Software\\" + "\\".join(parts)
        subprocess.run(prefix + ["reg", "delete", registry_key, "/v", "HostLog", "/f"], capture_output=True)
    else:
        root = os.path.join(work, "state")
        base["XDG_STATE_HOME"] = root
    folder = os.path.join(root, *parts)
    shutil.rmtree(folder, ignore_errors=True)
    on = dict(base, TOVASK_LAUNCHER_HOST_LOG="1")

    # Off unless switched on: not even the folder is made.
    for value in [None, "0", "yes"]:
        environment = base if value is None else dict(base, TOVASK_LAUNCHER_HOST_LOG=value)
        check(six_calls(Host(prefix + [program], environment)), "the calls answer with the log off (%r)" % value)
        check(not os.path.exists(folder), "no log without the switch (%r)" % value)

    # On: every method, the origins judged, how each was answered; no value, no launcher text.
    check(six_calls(Host(prefix + [program], on)), "the calls answer with the log on")
    check(sorted(os.listdir(folder)) == [LOG], "one log file in %s: %r" % (folder, os.listdir(folder)))
    data, found = events(os.path.join(folder, LOG))
    check(len(found) > 0 and re.match(r"^start version=\d+\.\d+\.\d+\.\d+ domain=\S+ bits=(32|64) pid=\d+$", found[0]),
          "the log starts with version, domain, bitness and pid: %r" % found[:1])
    for method in ["HelloWorld", "Hello", "StartGame", "Get_InstallHost", "Update", "Put_AuthenticationTicket"]:
        check(any(re.match(r"^id=\d+ call %s$" % method, e) for e in found), "the log names the call of %s" % method)
    for expected in ['id=1 origin "%s" served' % PRODUCT, "id=1 answer ready", "id=3 answer text",
                     "id=4 answer status=0", 'id=8 origin "https://tovask.com.attacker.net" refused',
                     "id=8 answer error=refused", "launcher created", "launcher released", "end: input ended"]:
        check(expected in found, "the log says %r" % expected)
    for secret in SECRETS["StartGame"] + SECRETS["Put_AuthenticationTicket"] + list(LAUNCHER_TEXTS.values()):
        check(secret.encode("utf-8") not in data, "the log holds no %r" % secret)

    if prefix:
        # The per-user registry value, for players who cannot set an environment variable for their browser.
        shutil.rmtree(folder)
        subprocess.run(prefix + ["reg", "add", registry_key, "/v", "HostLog", "/t", "REG_DWORD", "/d", "1", "/f"],
                       capture_output=True, check=True)
        check(six_calls(Host(prefix + [program], base)), "the calls answer with the log on by the registry")
        subprocess.run(prefix + ["reg", "delete", registry_key, "/v", "HostLog", "/f"], capture_output=True, check=True)
        found = events(os.path.join(folder, LOG))[1] if os.path.exists(os.path.join(folder, LOG)) else []
        check("id=4 call StartGame" in found, "the registry value switches the log on: %r" % found[:3])

    # The cap: a log about to reach it rolls over once to the old file, which replaces the one before.
    shutil.rmtree(folder)
    os.makedirs(folder)
    # Ten bytes short of the cap: no line of the host fits.
    full = b"f" * (CAP - 11) + b"\n"
    with open(os.path.join(folder, LOG), "wb") as f:
        f.write(full)
    with open(os.path.join(folder, OLD), "wb") as f:
        f.write(b"the old file before\n")
    check(six_calls(Host(prefix + [program], on)), "the calls answer while the log rolls over")
    check(sorted(os.listdir(folder)) == [LOG, OLD], "two files after the roll-over: %r" % os.listdir(folder))
    with open(os.path.join(folder, OLD), "rb") as f:
        check(f.read() == full, "the full log became the old file, once")
    data, found = events(os.path.join(folder, LOG))
    check(len(data) < CAP and found[-1] == "end: input ended" and "id=4 call StartGame" in found,
          "the new log goes on where the old one stopped: %r" % found[-3:])

    # A log that cannot be written is skipped: the conversation is all that matters.
    shutil.rmtree(folder)
    os.makedirs(os.path.join(folder, LOG))
    check(six_calls(Host(prefix + [program], on)), "the calls answer when the log file is a folder")
    check(os.listdir(folder) == [LOG] and os.listdir(os.path.join(folder, LOG)) == [], "and nothing else is written")
    shutil.rmtree(folder)
    if not prefix:
        with open(os.path.join(work, "not-a-folder"), "w") as f:
            f.write("x")
        environment = dict(on, XDG_STATE_HOME=os.path.join(work, "not-a-folder"))
        check(six_calls(Host(prefix + [program], environment)), "the calls answer when the log folder cannot be made")
        environment = dict(on, XDG_STATE_HOME="relative", HOME=os.path.join(work, "home"))
        check(six_calls(Host(prefix + [program], environment)), "the calls answer with a relative XDG_STATE_HOME")
        check(os.path.exists(os.path.join(work, "home", ".local", "state", *parts, LOG)),
              "a relative XDG_STATE_HOME is ignored for ~/.local/state")
    shutil.rmtree(work, ignore_errors=True)
    # Under Wine the vendor's folder is the prefix's own: leave it as it was found, if empty.
    for depth in range(1, len(parts)):
        try:
            os.rmdir(os.path.join(root, *parts[:len(parts) - depth]))
        except OSError:
            break

    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
