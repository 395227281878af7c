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
    def __init__(self, command, environment, stderr=None, arguments=None):
        if arguments is None:
            arguments = ["chrome-extension://kimogebjofggccjploiklpolgokpmfdo/"]
        self.process = subprocess.Popen(command + arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=stderr, env=environment)
        self.broken = None

    def send(self, message):
        data = message if isinstance(message, bytes) else json.dumps(message).encode("utf-8")
        self.process.stdin.write(struct.pack("=I", len(data)) + data)
        self.process.stdin.flush()

    def receive(self):
        # Once bytes that are no frame arrived, nothing after them can be read as one.
        if self.broken is not None:
            return None
        header = self.process.stdout.read(4)
        if len(header) < 4:
            return None
        length = struct.unpack("=I", header)[0]
        if length > 1024 * 1024:
            self.broken = header
            return {"not a frame": header.decode("latin-1")}
        data = self.process.stdout.read(length)
        try:
            return json.loads(data.decode("utf-8"))
        except ValueError:
            self.broken = header + data
            return {"not a frame": (header + data).decode("latin-1")}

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


def six_calls(host):
    return [
        host.call(1, "HelloWorld", []),
        host.call(2, "Hello", []),
        host.call(3, "StartGame", ["--mode=ü", "天気 😀"]),
        host.call(4, "Get_InstallHost", []),
        host.call(5, "Update", []),
        host.call(6, "Put_AuthenticationTicket", ["tïcket"]),
    ]


# What six_calls gets with TOVASK_LAUNCHER_HELLO and TOVASK_LAUNCHER_INSTALL_HOST as main sets them.
expected = [
    {"v": 1, "id": 1, "status": 0},
    {"v": 1, "id": 2, "text": "Grüße aus Köln 😀"},
    {"v": 1, "id": 3, "status": 0},
    {"v": 1, "id": 4, "text": "D:\\Spiele ✓"},
    {"v": 1, "id": 5, "status": 0},
    {"v": 1, "id": 6, "status": 0},
]
LAUNCHER_METHODS = ["HelloWorld", "Hello", "StartGame", "get_InstallHost", "Update", "put_AuthenticationTicket"]
SIX_CALLS_LOGGED = ["create", "HelloWorld", "Hello", "StartGame\t--mode=ü\t天気 😀", "get_InstallHost", "Update",
                    "put_AuthenticationTicket\ttïcket", "release\t0", "destroy"]


def log_lines(path):
    # Wine's processes may flush a moment after the host exits; the file is written at once per event.
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def environments(log_for_launcher):
    """The environment without the launcher's settings but its log, and with those six_calls expects."""
    base = {name: value for name, value in os.environ.items() if not name.startswith("TOVASK_LAUNCHER_")}
    base["TOVASK_LAUNCHER_LOG"] = log_for_launcher
    return base, dict(base, TOVASK_LAUNCHER_HELLO="Grüße aus Köln 😀", TOVASK_LAUNCHER_INSTALL_HOST="D:\\Spiele ✓")


def check_six_calls(command, environment, log, what, arguments=None):
    """One session of the six calls through the program: the answers, a clean end, and what the launcher saw."""
    if os.path.exists(log):
        os.remove(log)
    session = Host(command, environment, arguments=arguments)
    answers = six_calls(session)
    status, rest = session.finish()
    check(answers == expected, "%s: the six calls answer: %r" % (what, answers))
    check(status == 0 and rest == b"", "%s: the host exits 0 at end of input (status %r)" % (what, status))
    lines = log_lines(log) if os.path.exists(log) else []
    check(lines == SIX_CALLS_LOGGED, "%s: one launcher, six calls, its release: %r" % (what, lines))


def check_not_available(command, environment, what, arguments=None):
    session = Host(command, environment, arguments=arguments)
    answer = session.call(1, "HelloWorld", [])
    status, rest = session.finish()
    check(answer is not None and answer.get("error", {}).get("kind") == "not-available" and status == 0,
          "%s answers not-available as before (%r, status %r)" % (what, answer, status))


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

    base, environment = environments(log_for_launcher)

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
    check(answers[:6] == expected, "the six calls answer as the launcher does: %r" % answers[:6])
    check(middle == {"v": 1, "id": 40, "ready": True}, "ready between calls: %r" % middle)
    check(answers[6]["error"]["kind"] == "refused", "a look-alike host is refused")
    check(answers[7]["error"]["kind"] == "bad-arguments", "a missing argument is refused")
    check(status == 0 and rest == b"", "the host exits 0 at end of input (status %r)" % status)
    lines = log_lines(log)
    check(lines == SIX_CALLS_LOGGED, "the launcher saw one creation, the six calls (no readiness), and its release: %r" % lines)

    # A launcher that prints and starts a child inside each call: the conversation stays whole,
    # the child reads the end of its input at once, and standard error still reaches the browser's log.
    os.remove(log)
    with tempfile.TemporaryFile() as errors:
        host = Host(prefix + [program], dict(environment, TOVASK_LAUNCHER_NOISE="1"), stderr=errors)
        answers = six_calls(host)
        status, rest = host.finish()
        errors.seek(0)
        error_text = errors.read().decode("utf-8", "replace")
    check(answers == expected, "the six calls answer correctly beside a noisy launcher: %r" % answers)
    check(status == 0 and rest == b"", "nothing the launcher or its child printed reached the browser (status %r, %r)"
          % (status, rest[:200]))
    lines = log_lines(log)
    children = [line for line in lines if line.startswith("child\t")]
    check(children == ["child\tend of input after 0 bytes\t" + method for method in LAUNCHER_METHODS],
          "each call's child read the end of its input at once: %r" % children)
    check([line for line in lines if not line.startswith("child\t")] == SIX_CALLS_LOGGED,
          "and the launcher saw the six calls as usual: %r" % lines)
    missing = [method for method in LAUNCHER_METHODS
               if "reference launcher: %s on standard error" % method not in error_text]
    check(not missing, "the launcher's standard error still reaches the browser (missing %r)" % missing)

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
