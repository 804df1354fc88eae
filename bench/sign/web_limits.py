"""The web view under load: its threads at rest, its memory through requests
with a huge header block, how long the page takes to answer while 500 idle
connections are held, and how many of 200 viewers opening the stream at once
get an answer (the stream or a 503) within 8 s.

usage: web_limits.py SIGN_PROGRAM"""

import os
import selectors
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from sign_process import SignSimulator  # noqa: E402

HEADER_LINES = 2_000_000
IDLE = 500
VIEWERS = 200
VIEWER_WAIT_S = 8.0


def status_of(pid):
    """Threads, VmRSS and VmHWM (kB) from /proc."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()[0] if value.split() else ""
    return int(fields["Threads"]), int(fields["VmRSS"]), int(fields["VmHWM"])


def answer_head(port, request, timeout=30.0):
    """Sends the request (as much as the server takes) and returns the status line, or ''."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(request)
        except OSError:
            pass
        got = b""
        try:
            while b"\n" not in got:
                chunk = s.recv(4096)
                if not chunk:
                    break
                got += chunk
        except OSError:
            pass
        return got.split(b"\r\n", 1)[0].decode(errors="replace")


def header_attack(sign):
    block = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + b"".join(
        b"X-%07d: v\r\n" % i for i in range(HEADER_LINES)) + b"\r\n"
    pid = sign.pid
    _, before, _ = status_of(pid)
    answers = []
    for _ in range(3):
        answers.append(answer_head(sign.web_port, block) or "(no answer)")
    time.sleep(1.0)   # what the simulator gives back, it has given back by now
    _, after, peak = status_of(pid)
    print(f"  header block of {HEADER_LINES} lines ({len(block) / 1e6:.0f} MB), 3 requests: "
          f"answered {sorted(set(answers))}; VmRSS {before / 1024:.1f} MB before, "
          f"{after / 1024:.1f} MB after, VmHWM {peak / 1024:.1f} MB")


def page_under_idle(sign):
    idle = [socket.create_connection(("127.0.0.1", sign.web_port), timeout=5) for _ in range(IDLE)]
    time.sleep(0.2)
    start = time.monotonic()
    line = answer_head(sign.web_port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
    took = time.monotonic() - start
    threads, _, _ = status_of(sign.pid)
    print(f"  page with {IDLE} idle connections held: '{line}' after {took:.2f} s ({threads} threads)")
    for s in idle:
        s.close()


def many_viewers(sign):
    sel = selectors.DefaultSelector()
    socks = []
    for _ in range(VIEWERS):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", sign.web_port))
        socks.append(s)
        sel.register(s, selectors.EVENT_WRITE, b"")
    answered = {}
    deadline = time.monotonic() + VIEWER_WAIT_S
    while len(answered) < VIEWERS and time.monotonic() < deadline:
        for key, events in sel.select(timeout=0.1):
            s = key.fileobj
            if events & selectors.EVENT_WRITE:
                try:
                    s.send(b"GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                except OSError:
                    answered[s] = "reset"
                    sel.unregister(s)
                    continue
                sel.modify(s, selectors.EVENT_READ, b"")
            elif events & selectors.EVENT_READ:
                try:
                    chunk = s.recv(4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    answered[s] = "closed"
                    sel.unregister(s)
                    continue
                data = key.data + chunk
                if b"\r\n" in data:
                    answered[s] = data.split(b" ", 2)[1].decode(errors="replace")
                    sel.unregister(s)
                else:
                    sel.modify(s, selectors.EVENT_READ, data)
    counts = {}
    for what in answered.values():
        counts[what] = counts.get(what, 0) + 1
    print(f"  {VIEWERS} viewers at once: {len(answered)} answered within {VIEWER_WAIT_S:.0f} s "
          f"({', '.join(f'{n} {w}' for w, n in sorted(counts.items()))}), {VIEWERS - len(answered)} with no answer")
    for s in socks:
        s.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    print("web view limits (targets: memory within a few MB and given back, page within 2 s, no viewer unanswered)")
    for step in (header_attack, page_under_idle, many_viewers):
        with SignSimulator(program) as sign:
            time.sleep(0.3)
            if step is header_attack:
                threads, rss, _ = status_of(sign.pid)
                print(f"  at rest: {threads} threads, VmRSS {rss / 1024:.1f} MB")
            step(sign)
            sign.stop()


if __name__ == "__main__":
    main()
