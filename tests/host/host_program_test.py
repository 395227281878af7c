#!/usr/bin/env python3
"""The built tovask-launcher-host as a browser runs it: over pipes, against the
registered reference launcher, whose log shows what reached it.

Usage: host_program_test.py [--wine WINE] HOST_PROGRAM
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

PRODUCT = "https://www.tovask.com"
failures = []


def check(condition, what):
    print(("ok - " if condition else "not ok - ") + what)
    if not condition:
        failures.append(what)


class Host:
    def __init__(self, command, environment):
        self.process = subprocess.Popen(command + ["chrome-extension://kimogebjofggccjploiklpolgokpmfdo/"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment)

    def send(self, message):
        data = message if isinstance(message, bytes) else json.dumps(message).encode("utf-8")
        self.process.stdin.write(struct.pack("=I", len(data)) + data)
        self.process.stdin.flush()

    def receive(self):
        header = self.process.stdout.read(4)
        if len(header) < 4:
            return None
        data = self.process.stdout.read(struct.unpack("=I", header)[0])
        return json.loads(data.decode("utf-8"))

    def call(self, id, method, args, origin=PRODUCT):
        self.send({"v": 1, "id": id, "origin": origin, "method": method, "args": args})
        return self.receive()

    def ready(self, id, origin=PRODUCT):
        self.send({"v": 1, "id": id, "origin": origin, "ready": True})
        return self.receive()

    def finish(self):
        self.process.stdin.close()
        rest = self.process.stdout.read()
        return self.process.wait(timeout=120), rest


def log_lines(path):
    # Wine's processes may flush a moment after the host exits; the file is written at once per event.
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def main():
    args = sys.argv[1:]
    prefix = []
    if args[0] == "--wine":
        prefix, args = [args[1]], args[2:]
    program = args[0]
    work = tempfile.mkdtemp(prefix="host-program-")
    log = os.path.join(work, "launcher.log")
    # The launcher runs inside the host: under Wine it opens the log by its Windows name.
    log_for_launcher = ("Z:" + log.replace("/", "\\")) if prefix else log

    base = dict(os.environ)
    for name in list(base):
        if name.startswith("TOVASK_LAUNCHER_"):
            del base[name]
    base["TOVASK_LAUNCHER_LOG"] = log_for_launcher

    # Readiness alone: answered from the origin, and the launcher is never made.
    host = Host(prefix + [program], base)
    readiness = []
    for id, origin in [(1, PRODUCT), (2, "https://tovask.com.attacker.net"), (3, "https://play.tovask.com:8443")]:
        readiness.append(host.ready(id, origin))
    status, rest = host.finish()
    check(readiness[0] == {"v": 1, "id": 1, "ready": True} and readiness[2] == {"v": 1, "id": 3, "ready": True},
          "a product page is ready: %r" % readiness)
    check(readiness[1]["id"] == 2 and readiness[1]["error"]["kind"] == "refused",
          "a look-alike host is not: %r" % readiness[1])
    check(status == 0 and rest == b"", "the host exits 0 after readiness alone (status %r)" % status)
    check(not os.path.exists(log) or log_lines(log) == [],
          "readiness made no launcher: %r" % (log_lines(log) if os.path.exists(log) else None))

    # A session of the six calls, Unicode both ways, with a readiness request between them.
    environment = dict(base, TOVASK_LAUNCHER_HELLO="Grüße aus Köln 😀", TOVASK_LAUNCHER_INSTALL_HOST="D:\\Spiele ✓")
    host = Host(prefix + [program], environment)
    check(host.ready(0) == {"v": 1, "id": 0, "ready": True}, "ready before the first call")
    answers = [
        host.call(1, "HelloWorld", []),
        host.call(2, "Hello", []),
        host.call(3, "StartGame", ["--mode=ü", "天気 😀"]),
        host.call(4, "Get_InstallHost", []),
    ]
    middle = host.ready(40)
    answers += [
        host.call(5, "Update", []),
        host.call(6, "Put_AuthenticationTicket", ["tïcket"]),
        host.call(7, "Update", [], origin="https://tovask.com.attacker.net"),
        host.call(8, "StartGame", ["a"]),
    ]
    status, rest = host.finish()
    expected = [
        {"v": 1, "id": 1, "status": 0},
        {"v": 1, "id": 2, "text": "Grüße aus Köln 😀"},
        {"v": 1, "id": 3, "status": 0},
        {"v": 1, "id": 4, "text": "D:\\Spiele ✓"},
        {"v": 1, "id": 5, "status": 0},
        {"v": 1, "id": 6, "status": 0},
    ]
    check(answers[:6] == expected, "the six calls answer as the launcher does: %r" % answers[:6])
    check(middle == {"v": 1, "id": 40, "ready": True}, "ready between calls: %r" % middle)
    check(answers[6]["error"]["kind"] == "refused", "a look-alike host is refused")
    check(answers[7]["error"]["kind"] == "bad-arguments", "a missing argument is refused")
    check(status == 0 and rest == b"", "the host exits 0 at end of input (status %r)" % status)
    lines = log_lines(log)
    check(lines == ["create", "HelloWorld", "Hello", "StartGame\t--mode=ü\t天気 😀", "get_InstallHost", "Update",
                    "put_AuthenticationTicket\ttïcket", "release\t0", "destroy"],
          "the launcher saw one creation, the six calls (no readiness), and its release: %r" % lines)

    # A failing launcher and one that cannot be made.
    os.remove(log)
    host = Host(prefix + [program], dict(base, TOVASK_LAUNCHER_FAIL="StartGame", TOVASK_LAUNCHER_STATUS="1"))
    failed = host.call(1, "StartGame", ["a", "b"])
    check(failed.get("error") == {"kind": "launcher-failed", "message": failed["error"]["message"],
                                  "status": -2147467259}, "a failing launcher's status comes back: %r" % failed)
    check(host.call(2, "Update", []) == {"v": 1, "id": 2, "status": 1}, "a success status other than 0 comes back")
    host.finish()
    host = Host(prefix + [program], dict(base, TOVASK_LAUNCHER_UNAVAILABLE="1"))
    check(host.call(1, "HelloWorld", [])["error"]["kind"] == "not-available", "an unavailable launcher")
    host.finish()

    # The page goes in the middle of a call: input closes while the launcher still runs.
    os.remove(log)
    host = Host(prefix + [program], dict(base, TOVASK_LAUNCHER_PUMP_MS="1500"))
    host.send({"v": 1, "id": 1, "origin": PRODUCT, "method": "StartGame", "args": ["x", "y"]})
    # Until the launcher has the call, closing would be the end of input between messages.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (os.path.exists(log) and "StartGame\tx\ty" in log_lines(log)):
        time.sleep(0.05)
    status, rest = host.finish()
    lines = log_lines(log)
    check(status == 0, "the host exits 0 when input closes during a call (status %r)" % status)
    check(lines[:2] == ["create", "StartGame\tx\ty"] and lines[-2:] == ["release\t0", "destroy"],
          "the launcher is released after the interrupted call: %r" % lines)

    # A length above the bound ends the connection with one refusal, nothing read after it.
    host = Host(prefix + [program], base)
    host.process.stdin.write(struct.pack("=I", 0x7FFFFFFF))
    host.process.stdin.flush()
    refusal = host.receive()
    check(refusal is not None and refusal["id"] is None and refusal["error"]["kind"] == "bad-request",
          "an over-long length is refused: %r" % refusal)
    check(host.process.wait(timeout=120) == 0, "and the host ends by itself")

    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
