#!/usr/bin/env python3
"""The score server under the open internet's usual attacks, on the loopback address: slow
clients that trickle a request a byte a second and clients that flood endless header lines,
each reconnecting as soon as it is dropped, while a prober sends results one after another.
Prints the prober's latencies (p50, p99, max, failures) and the server's largest resident
memory. A benchmark, not a test: run it with nice -n 19 and say how loaded the machine was.

  scores_attack.py PORT SERVER-PID CODES-FILE [--slow 200] [--floods 20] [--seconds 30]

CODES-FILE holds one encoded result a line (scorecode encode), each a distinct result; the
server must take that many from one address (--rate-limit 0).
"""
import argparse
import asyncio
import socket
import statistics
import time


async def slow_client(port, stop):
    request = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 10000
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            for byte in request:
                if stop.is_set():
                    break
                writer.write(bytes([byte]))
                await writer.drain()
                await asyncio.sleep(1)
            writer.close()
        except OSError:
            await asyncio.sleep(0.2)


async def flood_client(port, stop):
    chunk = b"a" * 65536
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(b"GET / HTTP/1.1\r\nHost: x\r\nX-Flood: ")
            while not stop.is_set():
                writer.write(chunk)
                await writer.drain()
        except OSError:
            await asyncio.sleep(0.05)


def probe(port, code):
    """One send on a new connection; its time in ms, or None when it failed."""
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(f"GET /cgi-bin/gameres.pl?g=bdz&e={code} HTTP/1.1\r\nHost: x\r\n"
                      "Connection: close\r\n\r\n".encode())
            answer = b""
            while True:
                data = s.recv(65536)
                if not data:
                    break
                answer += data
        if not answer.startswith(b"HTTP/1.1 200"):
            return None
    except OSError:
        return None
    return (time.monotonic() - start) * 1000


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("pid", type=int)
    parser.add_argument("codes")
    parser.add_argument("--slow", type=int, default=200)
    parser.add_argument("--floods", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    codes = [line.strip() for line in open(args.codes) if line.strip()]
    stop = asyncio.Event()
    before = resident_kb(args.pid)
    attackers = [asyncio.create_task(slow_client(args.port, stop)) for _ in range(args.slow)]
    attackers += [asyncio.create_task(flood_client(args.port, stop)) for _ in range(args.floods)]
    await asyncio.sleep(3)  # the attack in full swing before the first probe
    latencies, failures, most = [], 0, before
    loop = asyncio.get_running_loop()
    end = time.monotonic() + args.seconds
    i = 0
    while time.monotonic() < end and i < len(codes):
        took = await loop.run_in_executor(None, probe, args.port, codes[i])
        i += 1
        most = max(most, resident_kb(args.pid))
        if took is None:
            failures += 1
        else:
            latencies.append(took)
        await asyncio.sleep(0.05)
    stop.set()
    for task in attackers:
        task.cancel()
    await asyncio.gather(*attackers, return_exceptions=True)
    latencies.sort()
    p = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))] if latencies else 0
    print(f"{args.slow} slow clients, {args.floods} header floods: prober {len(latencies)} sends "
          f"answered, {failures} failed or timed out (10 s); p50 {p(0.5):.1f} ms, "
          f"p99 {p(0.99):.1f} ms, max {latencies[-1] if latencies else 0:.1f} ms; "
          f"server resident {before} kB before, at most {most} kB")


asyncio.run(main())
