"""Frame arrival to page: how long after a packet reaches the simulator its
frame is drawn on the web page in headless Chromium, at the game's pace (one
frame each 30 ms), alone and with other viewers following the stream.

usage: web_latency.py SIGN_PROGRAM [FRAMES]"""

import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import browser  # noqa: E402
from browser import Browser  # noqa: E402
from sign_process import SignSimulator, packet  # noqa: E402

GAP_S = 0.030


def follow_stream(port, stop):
    """A viewer reading the stream as fast as it comes, until stop is set."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(b"GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        s.settimeout(0.5)
        while not stop.is_set():
            try:
                if not s.recv(65536):
                    return
            except socket.timeout:
                pass


def measure(program, frames, others):
    with SignSimulator(program) as sign, Browser() as page:
        stop = threading.Event()
        viewers = [threading.Thread(target=follow_stream, args=(sign.web_port, stop)) for _ in range(others)]
        for v in viewers:
            v.start()
        page.open(sign.page_url)
        page.wait_for("return window.signView && window.signView.view.streamOpen")
        sent = {}
        with sign.send_to() as game:
            for n in range(1, frames + 1):
                cells = [(n + i) % 256 for i in range(100)]
                game.sendall(packet(cells))
                sent[n] = time.time() * 1000.0
                time.sleep(GAP_S)
            page.wait_for("return window.signView.view.frames >= arguments[0]", frames)
        arrivals = page.run("return window.signView.view.arrivals;")
        stop.set()
        for v in viewers:
            v.join()
        sign.stop()
    latencies = sorted(at - sent[n] for n, at in arrivals if n in sent)
    return latencies, frames - len(latencies)


def percentile(values, p):
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    why = browser.missing()
    if why:
        print(f"web latency skipped: {why}")
        return
    program = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    print(f"frame arrival to page, {frames} frames one each {GAP_S * 1000:.0f} ms (target p99 <= 50 ms)")
    for others in (0, 49):
        latencies, skipped = measure(program, frames, others)
        print(f"  {others + 1:2d} viewer(s): p50 {percentile(latencies, 50):5.1f} ms  "
              f"p99 {percentile(latencies, 99):5.1f} ms  max {latencies[-1]:5.1f} ms  "
              f"frames not drawn {skipped}")


if __name__ == "__main__":
    main()
