"""Headless Chromium (DevTools protocol) and Firefox (WebDriver BiDi), each
started with a fresh profile and driven over its WebSocket: open a page, read
its console, take a screenshot."""
import json
import os
import queue
import re
import subprocess
import threading
import time

import websocket  # Debian's python3-websocket

CHROMIUM = "/usr/lib/chromium/chromium"
FIREFOX = "firefox-esr"
START_SECONDS = 30
# How browser_host prints a page's dialogs; confirm and prompt are answered "no".
PROMPT_NAMES = {"alert": "ALERT", "confirm": "CONFIRM", "prompt": "PROMPT", "beforeunload": "CONFIRM"}


class RemoteError(Exception):
    pass


class Connection:
    """Commands with ids over one WebSocket; events are queued for the caller."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=START_SECONDS, suppress_origin=True)
        self.next_id = 0
        self.answers = {}
        self.events = queue.Queue()
        self.lock = threading.Lock()
        self.answered = threading.Condition(self.lock)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                message = json.loads(self.socket.recv())
            except Exception:  # closed: wake every waiter
                with self.lock:
                    self.answers[None] = True
                    self.answered.notify_all()
                self.events.put(None)
                return
            if "id" in message and message.get("type") != "event":
                with self.lock:
                    self.answers[message["id"]] = message
                    self.answered.notify_all()
            else:
                self.events.put(message)

    def call(self, method, params=None, session=None, seconds=START_SECONDS):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        command = {"id": ident, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        self.socket.send(json.dumps(command))
        deadline = time.monotonic() + seconds
        with self.lock:
            while ident not in self.answers:
                left = deadline - time.monotonic()
                if None in self.answers or left <= 0:
                    raise RemoteError("no answer to %s" % method)
                self.answered.wait(left)
            answer = self.answers.pop(ident)
        if "error" in answer and answer.get("type") != "success":
            raise RemoteError("%s: %s" % (method, answer.get("message") or answer["error"]))
        return answer.get("result", {})

    def event(self, seconds):
        try:
            return self.events.get(timeout=seconds)
        except queue.Empty:
            return None

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass


def read_until(process, pattern, seconds):
    """The first match of pattern on the browser's stderr, which is then drained in the background."""
    found = queue.Queue()

    def drain():
        for raw in process.stderr:
            line = raw.decode(errors="replace")
            match = re.search(pattern, line)
            if match and found.empty():
                found.put(match.group(1))
            elif os.environ.get("PAGE_RUNNER_DEBUG"):
                print("browser: " + line.rstrip(), flush=True)
        found.put(None)

    threading.Thread(target=drain, daemon=True).start()
    try:
        value = found.get(timeout=seconds)
    except queue.Empty:
        value = None
    if not value:
        raise RemoteError("the browser printed no remote address")
    return value


def text_of(value):
    if "value" in value:
        item = value["value"]
        return item if isinstance(item, str) else json.dumps(item)
    return value.get("description") or value.get("type", "")


class Browser:
    def __init__(self, options):
        self.o = options
        self.process = None
        self.remote = None

    def launch(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)

    def stop(self):
        if self.remote:
            self.close_browser()
            self.remote.close()
        if self.process:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()


class Chromium(Browser):
    def start(self):
        o = self.o
        command = [CHROMIUM, "--headless=new", "--user-data-dir=" + o["profile"], "--remote-debugging-port=0",
                   "--host-resolver-rules=MAP * 127.0.0.1:%d" % o["port"], "--ignore-certificate-errors",
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-dev-shm-usage",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable",
                   "--window-size=%d,%d" % (o["width"], o["height"])]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        if o["extension"]:
            command += ["--load-extension=" + o["extension"], "--disable-extensions-except=" + o["extension"]]
        command.append("about:blank")
        # A private home too: nothing of the run (an NSS database, caches) lands in the user's.
        self.launch(command, dict(o["env"], HOME=o["home"]))
        self.remote = Connection(read_until(self.process, r"DevTools listening on (ws://\S+)", START_SECONDS))
        self.remote.call("Target.setDiscoverTargets", {"discover": True})
        if o["extension"]:
            # The page may load before the extension otherwise, and find no route.
            worker = "chrome-extension://%s/" % o["ids"]["chromium"]
            deadline = time.monotonic() + START_SECONDS
            while not any(t["type"] == "service_worker" and t["url"].startswith(worker)
                          for t in self.remote.call("Target.getTargets")["targetInfos"]):
                if time.monotonic() > deadline:
                    raise RemoteError("the extension's service worker did not start")
                time.sleep(0.05)
        target = self.remote.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.remote.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.remote.call("Runtime.enable", session=self.session)
        self.remote.call("Page.enable", session=self.session)

    def navigate(self, url):
        self.remote.call("Page.navigate", {"url": url}, session=self.session)

    def console(self, seconds):
        lines = []
        event = self.remote.event(seconds)
        while event:
            if event.get("sessionId") == self.session:
                params = event.get("params", {})
                if event["method"] == "Runtime.consoleAPICalled":
                    lines.append(" ".join(text_of(a) for a in params.get("args", [])))
                elif event["method"] == "Page.javascriptDialogOpening":
                    # As browser_host: shown on stdout and answered at once, never left open.
                    lines.append("%s: %s" % (PROMPT_NAMES.get(params.get("type"), "ALERT"), params.get("message", "")))
                    self.remote.call("Page.handleJavaScriptDialog", {"accept": params.get("type") == "alert"},
                                     session=self.session)
                elif event["method"] == "Runtime.exceptionThrown":
                    details = params.get("exceptionDetails", {})
                    lines.append("uncaught: " + text_of(details.get("exception", {})) if details.get("exception")
                                 else "uncaught: " + details.get("text", ""))
            event = self.remote.event(0)
        return lines

    def screenshot(self):
        return self.remote.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                                session=self.session)["data"]

    def close_browser(self):
        try:
            self.remote.call("Browser.close", seconds=5)
        except RemoteError:
            pass


class Firefox(Browser):
    def start(self):
        o = self.o
        prefs = {
            "network.dns.localDomains": ",".join(o["hosts"]),
            "network.socket.forcePort": ";".join("%d=%d" % (p, o["port"]) for p in o["ports"]),
            # An http test page must stay http.
            "dom.security.https_first": False,
            "dom.security.https_first_pbm": False,
            "dom.security.https_first_schemeless": False,
            "dom.security.https_only_mode": False,
            "browser.shell.checkDefaultBrowser": False,
            "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False,
            "app.update.disabledForTesting": True,
            "browser.startup.homepage_override.mstone": "ignore",
            "extensions.update.enabled": False,
            "network.captive-portal-service.enabled": False,
            "network.connectivity-service.enabled": False,
            "browser.safebrowsing.update.enabled": False,
        }
        with open(os.path.join(o["profile"], "user.js"), "w") as f:
            for key, value in prefs.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        env = dict(o["env"], HOME=o["home"], MOZ_CRASHREPORTER_DISABLE="1")
        command = [FIREFOX, "--headless", "--no-remote", "--profile", o["profile"], "--remote-debugging-port=0",
                   "--width=%d" % o["width"], "--height=%d" % o["height"], "about:blank"]
        self.launch(command, env)
        address = read_until(self.process, r"WebDriver BiDi listening on (ws://\S+)", START_SECONDS)
        self.remote = Connection(address.rstrip("/") + "/session")
        self.remote.call("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        if o["extension"]:
            self.remote.call("webExtension.install", {"extensionData": {"type": "path", "path": o["extension"]}})
        self.remote.call("session.subscribe", {"events": ["log.entryAdded", "browsingContext.userPromptOpened"]})
        tree = self.remote.call("browsingContext.getTree", {"maxDepth": 0})
        self.context = tree["contexts"][0]["context"]

    def navigate(self, url):
        self.remote.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "none"})

    def console(self, seconds):
        lines = []
        event = self.remote.event(seconds)
        while event:
            if event.get("method") == "log.entryAdded":
                entry = event["params"]
                if entry.get("type") == "console":
                    lines.append(" ".join(text_of(a) for a in entry.get("args", [])) or entry.get("text", ""))
                elif entry.get("type") == "javascript":
                    lines.append("uncaught: " + entry.get("text", ""))
            elif event.get("method") == "browsingContext.userPromptOpened":
                params = event["params"]
                lines.append("%s: %s" % (PROMPT_NAMES.get(params.get("type"), "ALERT"), params.get("message", "")))
                try:
                    self.remote.call("browsingContext.handleUserPrompt",
                                     {"context": params["context"], "accept": params.get("type") == "alert"})
                except RemoteError:
                    pass  # Firefox may have dismissed it already
            event = self.remote.event(0)
        return lines

    def screenshot(self):
        return self.remote.call("browsingContext.captureScreenshot", {"context": self.context})["data"]

    def close_browser(self):
        try:
            self.remote.call("browser.close", seconds=5)
        except RemoteError:
            pass
