#!/usr/bin/env python3
"""The dashboard's server with many characters, against the real program.

usage: state_load.py BINARY MAKE_GAME [CHARACTERS]

Starts BINARY with a game folder of CHARACTERS (default 50) game-style saves
(written by MAKE_GAME) and prints: the size of the state, resident memory at
idle, GET /api/state under wrk (alone, then with 20 live-update streams open)
and memory after it, the CPU time one change costs with 100 streams open
(against none), and memory and /api/state latency while 10,000 idle
connections are held open.
"""
import http.client
import json
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from process_stats import cpu_seconds, free_port, rss_kib


def latencies(port, cookie, count):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    took = []
    for _ in range(count):
        start = time.perf_counter()
        conn.request("GET", "/api/state", headers={"Cookie": cookie})
        body = conn.getresponse().read()
        took.append((time.perf_counter() - start) * 1000)
    conn.close()
    took.sort()
    return took, len(body)


def wrk_figures(port, cookie, connections, seconds=10):
    """GET /api/state under wrk: requests per second and the latency
    percentiles wrk prints ("50%", "90%", "99%") as text."""
    out = subprocess.run(
        ["wrk", "-t2", f"-c{connections}", f"-d{seconds}s", "--latency", "-H", f"Cookie: {cookie}",
         f"http://127.0.0.1:{port}/api/state"], capture_output=True, text=True).stdout
    rate = float(next(l.split()[1] for l in out.splitlines() if l.startswith("Requests/sec")))
    dist = {l.split()[0]: l.split()[1] for l in out.splitlines() if l.strip()[:3] in ("50%", "90%", "99%")}
    return rate, dist


def wrk(port, cookie, connections):
    rate, dist = wrk_figures(port, cookie, connections)
    return f"{rate:,.0f} requests/s, p50 {dist.get('50%')}, p90 {dist.get('90%')}, p99 {dist.get('99%')}"


def open_stream(port, cookie):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nCookie: {cookie}\r\n\r\n".encode())
    s.setblocking(False)
    return s


def drain(streams):
    for s in streams:
        try:
            while s.recv(1 << 20):
                pass
        except BlockingIOError:
            pass


def start(binary, make_game, count, home):
    """Starts BINARY on a game folder of COUNT characters in HOME; returns the
    process, its port and the dashboard cookie once the state holds them."""
    subprocess.run([make_game, f"{home}/wow", str(count)], check=True)
    port = free_port()
    os.makedirs(f"{home}/settings")
    token = "ab" * 24
    with open(f"{home}/settings/settings.json", "w") as f:
        json.dump({"port": port, "token": token, "wowRoot": f"{home}/wow"}, f)
    env = {"HOME": home, "XDG_DATA_HOME": f"{home}/data", "PATH": os.environ["PATH"]}
    program = subprocess.Popen([binary, "-config", f"{home}/settings", "-no-browser"], env=env,
                               stdout=subprocess.DEVNULL)
    cookie = f"korvel_companion={token}"
    for _ in range(200):
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
            conn.request("GET", "/api/state", headers={"Cookie": cookie})
            state = json.loads(conn.getresponse().read())
            if len(state.get("characters") or []) == count:
                break
        except OSError:
            pass
        time.sleep(0.1)
    return program, port, cookie


def main():
    binary, make_game = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    home = tempfile.mkdtemp(prefix="kv-state-load-")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    try:
        program, port, cookie = start(binary, make_game, count, home)
        time.sleep(2)
        took, size = latencies(port, cookie, 200)
        print(f"state with {count} characters: {size:,} bytes; one request alone p50 {statistics.median(took):.2f} ms")
        print(f"resident memory, idle: {rss_kib(program.pid) / 1024:.1f} MiB")
        print(f"GET /api/state, wrk 2 threads 16 connections 10 s: {wrk(port, cookie, 16)}")
        streams = [open_stream(port, cookie) for _ in range(20)]
        time.sleep(0.5)
        print(f"the same, 8 connections, 20 streams open: {wrk(port, cookie, 8)}")
        drain(streams)
        print(f"resident memory after that load, 20 streams open: {rss_kib(program.pid) / 1024:.1f} MiB")
        for s in streams:
            s.close()

        # CPU time per change, with and without 100 open streams. A change is
        # a new save of one character, which the engine reads and announces.
        save = next(os.path.join(d, f) for d, _, fs in os.walk(f"{home}/wow/_classic_era_/WTF") for f in fs
                    if f == "Wayloom.lua")
        original = open(save).read()

        def per_change(stream_count, changes=10):
            streams = [open_stream(port, cookie) for _ in range(stream_count)]
            time.sleep(1)
            drain(streams)
            before = cpu_seconds(program.pid)
            for i in range(changes):
                with open(save, "w") as f:
                    f.write(original.replace('["seq"] = 1', f'["seq"] = {i + 2}'))
                time.sleep(1.5)
                drain(streams)
            used = (cpu_seconds(program.pid) - before) / changes
            for s in streams:
                s.close()
            return used * 1000

        alone = per_change(0)
        with_streams = per_change(100)
        print(f"CPU per change: {alone:.1f} ms with no stream open, {with_streams:.1f} ms with 100 streams open")

        # 10,000 idle connections (the first request's header has 10 s to come).
        before = rss_kib(program.pid)
        idle = []
        for _ in range(10000):
            idle.append(socket.create_connection(("127.0.0.1", port)))
        time.sleep(0.5)
        after = rss_kib(program.pid)
        took, _ = latencies(port, cookie, 300)
        print(f"10,000 idle connections: {(after - before) * 1024 / 10000:,.0f} bytes each; "
              f"/api/state meanwhile p50 {statistics.median(took):.2f} ms, p99 {took[int(len(took) * 0.99)]:.2f} ms")
        for s in idle:
            s.close()
        time.sleep(1)
        print(f"resident memory at the end: {rss_kib(program.pid) / 1024:.1f} MiB")
        program.terminate()
        program.wait(timeout=10)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
