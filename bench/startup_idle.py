#!/usr/bin/env python3
"""Start-up and idle figures of the companion binary.

Measures, over several runs: the time from starting the process to the first
accepted TCP connection on its port, its resident memory once idle, and the
time from SIGTERM to exit. Each run gets a fresh settings folder.

usage: startup_idle.py BINARY [RUNS]
"""
import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from process_stats import free_port, rss_kib


def one_run(binary):
    with tempfile.TemporaryDirectory() as home:
        port = free_port()
        settings = os.path.join(home, "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.json"), "w") as f:
            json.dump({"port": port}, f)
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "XDG_DATA_HOME": os.path.join(home, "data")}
        start = time.perf_counter()
        proc = subprocess.Popen([binary, "-config", settings, "-no-browser"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    break
            except OSError:
                if time.perf_counter() - start > 10:
                    raise RuntimeError("the companion did not start listening")
                time.sleep(0.0002)
        listening = time.perf_counter() - start
        time.sleep(2)
        rss = rss_kib(proc.pid)
        stop = time.perf_counter()
        proc.send_signal(signal.SIGTERM)
        proc.wait(10)
        return listening, rss, time.perf_counter() - stop


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    results = [one_run(binary) for _ in range(runs)]
    listen_ms = sorted(r[0] * 1000 for r in results)
    rss = sorted(r[1] for r in results)
    stop_ms = sorted(r[2] * 1000 for r in results)
    print(f"runs: {runs}")
    print(f"start to first accepted connection: median {statistics.median(listen_ms):.1f} ms, "
          f"worst {listen_ms[-1]:.1f} ms")
    print(f"idle resident memory: median {statistics.median(rss) / 1024:.1f} MiB, "
          f"worst {rss[-1] / 1024:.1f} MiB")
    print(f"SIGTERM to exit: median {statistics.median(stop_ms):.1f} ms, worst {stop_ms[-1]:.1f} ms")


if __name__ == "__main__":
    main()
