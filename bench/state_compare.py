#!/usr/bin/env python3
"""GET /api/state of several builds of the program side by side in one run.

usage: state_compare.py MAKE_GAME SECONDS ROUNDS NAME=BINARY...

For every round, every build and a state of 0 and of 50 characters (game
folders written by MAKE_GAME) in turn: wrk for SECONDS with 2 threads and 16
connections, then with 8 connections while 20 live-update streams are open,
then 1,000 requests one after another from one client with the 20 streams
still open (latency without the queueing wrk's own load causes on a small
machine). Prints one line per measure, then the median requests per second
and p99 of each over the rounds, and each build's ratio of 50 characters
to 0.
"""
import shutil
import statistics
import sys
import tempfile
import time

from state_load import drain, latencies, open_stream, start, wrk_figures

COUNTS = (0, 50)
LOADS = (("alone, 16 connections", 16, 0), ("20 streams open, 8 connections", 8, 20))
SEQUENTIAL = "20 streams open, one client, one request at a time"


def ms(text):
    """wrk's latency text ("812.00us", "1.20ms", "2.01s") in milliseconds."""
    for unit, scale in (("us", 0.001), ("ms", 1.0), ("s", 1000.0)):
        if text.endswith(unit):
            return float(text[: -len(unit)]) * scale
    return float("nan")


def measure(binary, make_game, count, seconds):
    home = tempfile.mkdtemp(prefix="kv-state-compare-")
    program = None
    try:
        program, port, cookie = start(binary, make_game, count, home)
        time.sleep(1)
        figures = {}
        for name, connections, stream_count in LOADS:
            streams = [open_stream(port, cookie) for _ in range(stream_count)]
            time.sleep(0.5)
            drain(streams)
            figures[name] = wrk_figures(port, cookie, connections, seconds)
            if stream_count:
                took, _ = latencies(port, cookie, 1000)
                figures[SEQUENTIAL] = (1000 / (sum(took) / 1000), {
                    "50%": f"{took[len(took) // 2]:.3f}ms", "99%": f"{took[int(len(took) * 0.99)]:.3f}ms"})
            for s in streams:
                s.close()
        return figures
    finally:
        if program is not None:
            program.terminate()
            program.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


def main():
    make_game, seconds, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    builds = [arg.split("=", 1) for arg in sys.argv[4:]]
    results = {}  # (build, count, load) -> [(rate, p99 ms)]
    for round_number in range(rounds):
        for build, binary in builds:
            for count in COUNTS:
                for load, (rate, dist) in measure(binary, make_game, count, seconds).items():
                    p99 = ms(dist.get("99%", "nan"))
                    results.setdefault((build, count, load), []).append((rate, p99))
                    print(f"round {round_number + 1}, {build}, {count} characters, {load}: "
                          f"{rate:,.0f} requests/s, p50 {dist.get('50%')}, p99 {dist.get('99%')}", flush=True)
    print("\nmedians over the rounds:")
    for build, _ in builds:
        for load in [name for name, _, _ in LOADS] + [SEQUENTIAL]:
            rates = {}
            for count in COUNTS:
                runs = results[(build, count, load)]
                rates[count] = statistics.median(r for r, _ in runs)
                p99 = statistics.median(p for _, p in runs)
                print(f"{build}, {count} characters, {load}: {rates[count]:,.0f} requests/s, p99 {p99:.2f} ms")
            print(f"{build}, {load}: 50 characters / 0 = {rates[50] / rates[0]:.2f}")


if __name__ == "__main__":
    main()
