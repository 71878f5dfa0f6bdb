#!/usr/bin/env python3
"""The score server while a flood of long replays is being checked, on the loopback address:
flooders post replay files one after another (each is played again in full before anything
is stored, so a repeated file costs as much as a new one), while a prober alternates a result
send and a read of the leaderboard page. Prints the prober's latencies (p50, p99, max,
failures) for each, and how the flood fared (checked, turned away with 503, refused).
A benchmark, not a test: run it with nice -n 19 and say how loaded the machine was.

  replay_flood.py PORT CODES-FILE REPLAY... [--flooders 8] [--seconds 30]

CODES-FILE holds one encoded result a line (scorecode encode), each a distinct result; the
server must take that many from one address (--rate-limit 0).
"""
import argparse
import http.client
import threading
import time


def post_replay(port, body):
    """The status of one replay sent, or 0 when it failed."""
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        c.request("POST", "/api/replays?name=Flood", body,
                  {"Content-Type": "application/octet-stream"})
        status = c.getresponse().status
        c.close()
        return status
    except OSError:
        return 0


def timed_get(port, path):
    """Milliseconds for one GET answered 200 on a new connection, or None."""
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        c.request("GET", path)
        r = c.getresponse()
        r.read()
        c.close()
        if r.status != 200:
            return None
    except OSError:
        return None
    return (time.monotonic() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("codes")
    parser.add_argument("replays", nargs="+")
    parser.add_argument("--flooders", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    codes = [line.strip() for line in open(args.codes) if line.strip()]
    bodies = [open(path, "rb").read() for path in args.replays]
    stop = threading.Event()
    counts = {}
    lock = threading.Lock()

    def flooder(k):
        i = k
        while not stop.is_set():
            status = post_replay(args.port, bodies[i % len(bodies)])
            i += 1
            with lock:
                counts[status] = counts.get(status, 0) + 1

    threads = [threading.Thread(target=flooder, args=(k,)) for k in range(args.flooders)]
    for t in threads:
        t.start()
    time.sleep(2)  # the flood in full swing before the first probe
    sends, pages, failures = [], [], {"send": 0, "page": 0}
    end = time.monotonic() + args.seconds
    i = 0
    while time.monotonic() < end and i < len(codes):
        took = timed_get(args.port, f"/cgi-bin/gameres.pl?g=bdz&e={codes[i]}")
        i += 1
        (sends.append(took) if took is not None else failures.__setitem__("send", failures["send"] + 1))
        took = timed_get(args.port, "/")
        (pages.append(took) if took is not None else failures.__setitem__("page", failures["page"] + 1))
        time.sleep(0.05)
    stop.set()
    for t in threads:
        t.join()

    def summary(name, values):
        values.sort()
        p = lambda q: values[min(len(values) - 1, int(q * len(values)))] if values else 0
        return (f"{name}: {len(values)} answered, {failures[name]} failed; p50 {p(0.5):.1f} ms, "
                f"p99 {p(0.99):.1f} ms, max {values[-1] if values else 0:.1f} ms")

    print(f"{args.flooders} flooders posting {len(bodies)} replay file(s) for {args.seconds:.0f} s: "
          + ", ".join(f"{n} answered {s}" for s, n in sorted(counts.items())))
    print(summary("send", sends))
    print(summary("page", pages))


main()
