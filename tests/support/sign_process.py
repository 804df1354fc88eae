"""The sign simulator as a child process with its web view on, for page
tests and measurements; and the frame packets the game sends it."""

import re
import signal
import socket
import subprocess
import tempfile

from browser import wait_until

WIRE_HEADER = bytes([0x0F, 0x20, 0x0E, 0x02, 0x20])
WIRE_TRAILER = bytes([0x03, 0x09, 0x00])


def packet(cells):
    assert len(cells) == 100
    return WIRE_HEADER + bytes(cells) + WIRE_TRAILER


class SignSimulator:
    """Runs the simulator with --plain and --web; ports 0 take free ones."""

    def __init__(self, program, web="127.0.0.1:0", listen="127.0.0.1:0"):
        self._errors = tempfile.TemporaryFile()
        self._process = subprocess.Popen([program, "--plain", "--listen", listen, "--web", web],
                                         stdout=subprocess.DEVNULL, stderr=self._errors)
        text = wait_until(self._started, what="the simulator to start")
        self.game_port = int(re.search(r"listening on [0-9.]+:(\d+)", text).group(1))
        found = re.search(r"web view at (http://([0-9.]+):(\d+)/)", text)
        self.page_url = found.group(1)
        self.web_port = int(found.group(3))

    @property
    def pid(self):
        return self._process.pid

    def errors(self):
        self._errors.seek(0)
        return self._errors.read().decode(errors="replace")

    def _started(self):
        text = self.errors()
        if "web view at" in text:
            return text
        if self._process.poll() is not None:
            raise AssertionError(f"the simulator ended: {text}")
        return None

    def send_to(self):
        """A connection to the simulator, as the game opens it."""
        return socket.create_connection(("127.0.0.1", self.game_port), timeout=10)

    def stop(self):
        """Stops it as a user would; its exit status."""
        if self._process.poll() is None:
            self._process.send_signal(signal.SIGINT)
        try:
            return self._process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
            raise AssertionError("the simulator did not stop on SIGINT")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        self._errors.close()
