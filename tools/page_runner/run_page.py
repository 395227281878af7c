#!/usr/bin/python3
"""Runs one page in headless Chromium or Firefox with the built extension.

  run_page.py --browser chromium|firefox --build DIR PAGE BASEURL
              [--timeout S] [--screenshot OUT.png] [--size WxH]
              [--host PROGRAM|none] [--no-extension] [--hosts-at-verdict N]

The page's folder is served over https (and http) at the base URL's host and at
every other host name a test uses, all mapped to the loopback address; the
browser starts headless with a fresh profile holding the built extension and a
host manifest (the build's, or one naming PROGRAM), and
nothing is registered outside that profile. The page's console goes to stdout;
its "VERDICT: PASS" or "VERDICT: FAIL reason" ends the run, as in browser_host.
Exit status: 0 pass, 1 fail, 2 no verdict in time, 3 the page or the browser
did not load, 4 bad usage.
"""
import argparse
import base64
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from site_server import SiteServer  # noqa: E402
from remote import Chromium, Firefox, RemoteError  # noqa: E402

PASS, FAIL, TIMEOUT, LOAD_FAILED, USAGE = 0, 1, 2, 3, 4
# Every host name a test page or its frames may use; all reach our server.
TEST_HOSTS = ["tovask.com", "www.tovask.com", "play.tovask.com", "www.example.org", "tovask.com.attacker.net",
              "nottovask.com", "tovask.com-cdn.evil.org"]
# Native hosts a run may start: the product's and the benchmark's do-nothing one.
HOST_PROGRAMS = ("tovask-launcher-host", "echo_host")
# Marks the processes of this run, so that a run finds its own host processes.
RUN_MARK = "ZURADIDI_PAGE_RUN"


def say(text):
    print(text.replace("\n", "\\n"), flush=True)


def complain(text):
    print("run_page: " + text, file=sys.stderr, flush=True)


def host_processes(mark):
    """Process ids whose environment carries this run's mark (the browser's children and theirs)."""
    found = []
    wanted = ("%s=%s" % (RUN_MARK, mark)).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if os.path.basename(argv0) in HOST_PROGRAMS:
            found.append(int(pid))
    return found


def memory_of(pid):
    fields = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    fields[key] = value.strip()
    except OSError:
        pass
    return fields


def wait_for_hosts(mark, count, seconds):
    """Waits until at most count host processes of this run are left; returns what is left."""
    deadline = time.monotonic() + seconds
    while True:
        left = host_processes(mark)
        if len(left) <= count or time.monotonic() >= deadline:
            return left
        time.sleep(0.05)


def verdict_of(line):
    """PASS or FAIL for a verdict line, as browser_host reads one; None for any other line."""
    if not line.startswith("VERDICT: "):
        return None
    rest = line[len("VERDICT: "):]
    for word, status in (("PASS", PASS), ("FAIL", FAIL)):
        if rest == word or rest.startswith(word + " "):
            return status
    return None


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--browser", choices=("chromium", "firefox"), required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("page")
    parser.add_argument("base_url")
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--screenshot")
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--host", help="native host program, or 'none' for no host manifest")
    parser.add_argument("--no-extension", action="store_true", help="a browser without the extension")
    parser.add_argument("--hosts-at-verdict", type=int, default=None,
                        help="fail unless at most N host processes run once the page has given its verdict")
    parser.add_argument("--report-host-memory", action="store_true")
    parser.add_argument("--plugin-dir", help=argparse.SUPPRESS)  # QtWebKit's; these browsers load none
    try:
        args = parser.parse_args(argv)
    except SystemExit as exit:
        sys.exit(0 if exit.code == 0 else USAGE)
    url = urllib.parse.urlsplit(args.base_url)
    if url.scheme not in ("http", "https") or not url.hostname:
        complain("bad base URL %s" % args.base_url)
        sys.exit(USAGE)
    size = re.fullmatch(r"([0-9]{1,4})x([0-9]{1,4})", args.size)
    if not size or not (0 < args.timeout <= 86400):
        complain("bad --size or --timeout")
        sys.exit(USAGE)
    args.width, args.height = int(size.group(1)), int(size.group(2))
    return args


def chromium_id(extension_dir):
    """The ID Chromium gives the unpacked package: from its manifest key."""
    with open(os.path.join(extension_dir, "manifest.json")) as f:
        key = json.load(f).get("key")
    if not key:
        return None
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32]
    return digest.translate(str.maketrans("0123456789abcdef", "abcdefghijklmnop"))


def host_manifest(build, browser, name, program):
    """The build's own manifest for this browser (so a run checks it too), or one naming another program."""
    with open(os.path.join(build, "host", browser, name + ".json")) as f:
        manifest = json.load(f)
    if program:
        manifest["path"] = program
    return manifest


def main(argv):
    args = parse_args(argv)
    build = os.path.abspath(args.build)
    page = os.path.abspath(args.page)
    if not os.path.isfile(page):
        complain("cannot read page %s" % args.page)
        return LOAD_FAILED
    extension_dir = os.path.join(build, "extension", args.browser)
    ids_file = os.path.join(build, "extension", "ids.json")
    if not args.no_extension and not os.path.isfile(ids_file):
        complain("no extension in %s (build the extension_packages target)" % build)
        return USAGE
    ids = json.load(open(ids_file)) if os.path.isfile(ids_file) else {}
    if args.browser == "chromium" and not args.no_extension:
        ids["chromium"] = chromium_id(extension_dir)
        if not ids["chromium"]:
            complain("the Chromium package has no key, so no fixed ID: build with ZURADIDI_CHROMIUM_EXTENSION_KEY")
            return USAGE
    with_host = args.host != "none" and not args.no_extension
    program = os.path.abspath(args.host) if with_host and args.host else None
    if with_host and not os.path.isfile(os.path.join(build, "host", args.browser, ids["host"] + ".json")):
        complain("no host manifest in %s/host (build tovask_launcher_host)" % build)
        return USAGE
    if program and not os.access(program, os.X_OK):
        complain("cannot run native host %s" % args.host)
        return USAGE

    url = urllib.parse.urlsplit(args.base_url)
    work = tempfile.mkdtemp(prefix="zuradidi-page-")
    server = None
    browser = None
    try:
        # The page's folder at the base URL's folder; the page file answers the base URL's path.
        site = os.path.join(work, "site")
        base_dir = url.path.rsplit("/", 1)[0].lstrip("/")
        served = os.path.join(site, base_dir)
        shutil.copytree(os.path.dirname(page), served)
        page_path = "/" + "/".join(filter(None, [base_dir, url.path.rsplit("/", 1)[1] or "index.html"]))
        if os.path.basename(page) != os.path.basename(page_path):
            shutil.copy(page, os.path.join(site, page_path.lstrip("/")))
        server = SiteServer(site, work).start()

        profile = os.path.join(work, "profile")
        home = os.path.join(work, "home")
        os.makedirs(profile)
        os.makedirs(home)
        env = dict(os.environ)
        env[RUN_MARK] = work
        # The launcher's registration stays where the caller keeps it, whatever HOME the browser gets.
        env.setdefault("COMSTANDIN_REGISTRY",
                       os.path.join(os.path.expanduser("~"), ".local", "share", "comstandin", "inproc"))
        hosts = sorted(set(TEST_HOSTS + [url.hostname.lower().rstrip(".")]))
        ports = sorted({443, 80, url.port or (443 if url.scheme == "https" else 80)})
        options = {"profile": profile, "home": home, "env": env, "port": server.port, "hosts": hosts,
                   "ports": ports, "width": args.width, "height": args.height,
                   "extension": None if args.no_extension else extension_dir, "ids": ids}
        if with_host:
            manifest = host_manifest(build, args.browser, ids["host"], program)
            if args.browser == "chromium":
                folder = os.path.join(profile, "NativeMessagingHosts")
            else:
                folder = os.path.join(home, ".mozilla", "native-messaging-hosts")
            os.makedirs(folder)
            with open(os.path.join(folder, ids["host"] + ".json"), "w") as f:
                json.dump(manifest, f, indent=2)

        started = time.monotonic()
        browser = (Chromium if args.browser == "chromium" else Firefox)(options)
        try:
            browser.start()
        except RemoteError as error:
            complain("the browser did not start: %s" % error)
            return LOAD_FAILED
        say("run_page: %s ready in %.2f s" % (args.browser, time.monotonic() - started))

        status = None
        browser.navigate(args.base_url)
        deadline = time.monotonic() + args.timeout
        while status is None:
            left = deadline - time.monotonic()
            if left <= 0:
                if page_path not in server.requested:
                    say("run_page: page load failed: %s" % args.base_url)
                    status = LOAD_FAILED
                else:
                    say("run_page: no verdict within %g s" % args.timeout)
                    status = TIMEOUT
                break
            try:
                lines = browser.console(min(left, 0.5))
            except RemoteError as error:
                say("run_page: the browser stopped answering: %s" % error)
                status = LOAD_FAILED
                break
            for line in lines:
                say(line)
                status = verdict_of(line)
                if status is not None:
                    break
        say("run_page: done after %.2f s" % (time.monotonic() - started))

        if args.hosts_at_verdict is not None and status == PASS:
            left = wait_for_hosts(work, args.hosts_at_verdict, 10)
            if len(left) > args.hosts_at_verdict:
                say("run_page: %d host process(es) still running, wanted at most %d" %
                    (len(left), args.hosts_at_verdict))
                status = FAIL
        if args.report_host_memory:
            for pid in host_processes(work):
                fields = memory_of(pid)
                say("run_page: host %d resident %s, peak %s" % (pid, fields.get("VmRSS"), fields.get("VmHWM")))
        if args.screenshot and status != LOAD_FAILED:
            try:
                with open(args.screenshot, "wb") as f:
                    f.write(base64.b64decode(browser.screenshot()))
                complain("screenshot saved to %s" % args.screenshot)
            except (RemoteError, OSError) as error:
                complain("could not save screenshot %s: %s" % (args.screenshot, error))
        return status
    finally:
        if browser:
            browser.stop()
        if server:
            server.shutdown()
        # Hosts get the end of their input once the browser is gone; none may outlive the run.
        for pid in wait_for_hosts(work, 0, 10):
            complain("host process %d outlived the browser; killed" % pid)
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
