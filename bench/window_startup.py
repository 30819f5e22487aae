#!/usr/bin/env python3
"""Start-up time and memory of the program's window under a private X server
(Xvfb with openbox).

Per run, with a fresh settings folder: the time from starting the process to
the window being mapped and to the dashboard's first paint in it (pictures
taken with xwd every few tens of milliseconds, so the figure is late by up to
one picture), then the resident memory (RSS and PSS) of the program and of
the web processes it started, with the window open and after closing it
(hidden: a stand-in tray panel runs beside it, since without a tray closing
quits). Last, the same program started without a display, which runs
without a window.

usage: window_startup.py BINARY [RUNS]"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TEST_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop")
sys.path.insert(0, TEST_FOLDER)
from desktop_test import Companion, web_helpers  # noqa: E402
from x_session import XSession, parse_xwd, wait_for  # noqa: E402

import desktop_test  # noqa: E402
from process_stats import memory_kib  # noqa: E402


def first_paint(x, window):
    """True once the top of the window shows more than its background."""
    data = subprocess.run(["xwd", "-silent", "-id", str(window)], env=x.env(), capture_output=True).stdout
    if not data:
        return False
    _, _, rows = parse_xwd(data)
    colours = set()
    for row in rows[:120:3]:
        colours.update(row[i:i + 3] for i in range(0, len(row), 12))
        if len(colours) >= 3:
            return True
    return False


class TrayPanel:
    """The tests' stand-in tray panel in the system's Python (it needs
    GObject, which this script does without)."""

    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(TEST_FOLDER, "tray_host.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)
        self.process.stdout.close()


def one_run(x, binary, panel):
    with tempfile.TemporaryDirectory() as home:
        companion = Companion(home)
        start = time.perf_counter()
        process = companion.start(x.env(DBUS_SESSION_BUS_ADDRESS=panel.address))
        window = wait_for(lambda: x.visible_windows("Wayloom Companion"), 20, 0.005)[0]
        mapped = time.perf_counter() - start
        wait_for(lambda: first_paint(x, window), 20, 0.0)
        painted = time.perf_counter() - start
        time.sleep(2)
        helpers = web_helpers(process.pid)
        own_open = memory_kib(process.pid)
        all_open = [sum(v) for v in zip(*(memory_kib(p) for p in [process.pid, *helpers]))]
        x.xdotool("windowactivate", "--sync", str(window))
        x.xdotool("key", "alt+F4")
        wait_for(lambda: not x.visible_windows("Wayloom Companion"), 5)
        time.sleep(3)
        own_hidden = memory_kib(process.pid)
        all_hidden = [sum(v) for v in zip(*(memory_kib(p) for p in [process.pid, *web_helpers(process.pid)]))]
        process.send_signal(signal.SIGTERM)
        process.wait(10)
        process.output.close()

        env = x.env()
        del env["DISPLAY"]
        plain = companion.start(env, "-no-browser")
        wait_for(companion.answers, 10)
        time.sleep(2)
        own_plain = memory_kib(plain.pid)
        plain.send_signal(signal.SIGTERM)
        plain.wait(10)
        plain.output.close()
        return {"mapped": mapped, "painted": painted, "own_open": own_open, "all_open": all_open,
                "own_hidden": own_hidden, "all_hidden": all_hidden, "own_plain": own_plain,
                "helpers": len(helpers)}


def main():
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    desktop_test.BINARY = binary
    x = XSession()
    panel = TrayPanel()
    try:
        results = [one_run(x, binary, panel) for _ in range(runs)]
    finally:
        panel.close()
        x.close()

    def median(key, index=None):
        values = [r[key] if index is None else r[key][index] for r in results]
        return statistics.median(values)

    print(f"runs: {runs}")
    print(f"window mapped after start: median {median('mapped') * 1000:.0f} ms, "
          f"max {max(r['mapped'] for r in results) * 1000:.0f} ms")
    print(f"dashboard painted after start: median {median('painted') * 1000:.0f} ms, "
          f"max {max(r['painted'] for r in results) * 1000:.0f} ms")
    print(f"web processes: {results[0]['helpers']}")
    for label, key in [("program alone, window open", "own_open"), ("with web processes, window open", "all_open"),
                       ("program alone, window hidden", "own_hidden"),
                       ("with web processes, window hidden", "all_hidden"),
                       ("program without a display (no window)", "own_plain")]:
        print(f"{label}: RSS {median(key, 0) / 1024:.1f} MiB, PSS {median(key, 1) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
