"""Headless Chromium for page tests, driven through chromedriver's WebDriver
interface with the Python standard library only. Everything stays on
loopback: the driver listens on 127.0.0.1 and no proxy is used."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

# A direct opener: proxy settings in the environment must not reroute loopback.
_OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch(url, timeout=10):
    """The body of a GET on loopback."""
    with _OPENER.open(url, timeout=timeout) as answer:
        return answer.read()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(check, timeout=30, what="condition"):
    """Polls check() until it returns something true; its value, or AssertionError."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def missing():
    """What is missing to run a browser, or None."""
    for program in ("chromium", "chromedriver"):
        if shutil.which(program) is None:
            return f"{program} is not on PATH (scripts/install-deps installs it)"
    return None


class Browser:
    """One headless Chromium window; scale sets the device pixel ratio."""

    def __init__(self, scale=1, width=1200, height=800):
        self._profile = tempfile.mkdtemp(prefix="marshdash-chromium-")
        port = free_port()
        self._driver = subprocess.Popen(
            [shutil.which("chromedriver"), f"--port={port}", "--allowed-ips=127.0.0.1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._base = f"http://127.0.0.1:{port}"
        wait_until(self._ready, what="chromedriver")
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-proxy-server", f"--user-data-dir={self._profile}",
                f"--force-device-scale-factor={scale}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")   # the sandbox refuses to run as root
        options = {"binary": shutil.which("chromium"), "args": args}
        answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options}}})
        self._session = f"/session/{answer['sessionId']}"

    def _ready(self):
        try:
            return json.loads(fetch(self._base + "/status", timeout=2))["value"]["ready"]
        except (OSError, ValueError, KeyError):
            return False

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self._base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with _OPENER.open(request, timeout=120) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"WebDriver {method} {path}: {error.read().decode(errors='replace')}")

    def open(self, url):
        self._call("POST", self._session + "/url", {"url": url})

    def run(self, script, *args):
        """Runs a function body in the page; its return value."""
        return self._call("POST", self._session + "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """Runs a function body whose last argument is the callback that returns its value."""
        return self._call("POST", self._session + "/execute/async", {"script": script, "args": list(args)})

    def wait_for(self, script, *args, timeout=30, what=None):
        return wait_until(lambda: self.run(script, *args), timeout, what or script)

    def close(self):
        try:
            self._call("DELETE", self._session)
        except (AssertionError, OSError):
            pass
        self._driver.terminate()
        try:
            self._driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._driver.kill()
            self._driver.wait()
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
