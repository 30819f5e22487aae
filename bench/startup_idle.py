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


def start_and_wait_for_port(argv, env, port, limit=10):
    """Starts the program and returns it with the seconds until its port
    accepted a connection."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return proc, time.perf_counter() - start
        except OSError:
            if time.perf_counter() - start > limit:
                proc.kill()
                raise RuntimeError("the companion did not start listening")
            time.sleep(0.0002)


def write_settings(folder, port):
    os.makedirs(folder)
    with open(os.path.join(folder, "settings.json"), "w") as f:
        json.dump({"port": port}, f)


def start_companion(binary, home, port):
    """Starts the Linux program with a fresh settings folder in `home`."""
    settings = os.path.join(home, "settings")
    write_settings(settings, port)
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "XDG_DATA_HOME": os.path.join(home, "data")}
    return start_and_wait_for_port([binary, "-config", settings, "-no-browser"], env, port)


def one_run(binary):
    with tempfile.TemporaryDirectory() as home:
        proc, listening = start_companion(binary, home, free_port())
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
