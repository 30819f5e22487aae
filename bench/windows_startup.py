#!/usr/bin/env python3
"""The Windows program under Wine beside the Linux program, in one run.

Per run, alternating the two, each with a fresh settings folder and
-no-browser: the time from starting the process to the first accepted TCP
connection on its port, then its resident memory once idle (RSS and PSS,
2 s after start). The Windows program runs in a Wine prefix of its own whose
server is started once before the runs (as Windows is already up when the
player starts the program); its memory is the Wine process's, Wine's own
libraries included, and the Wine server's memory is printed apart. Figures
under Wine are indicative only: they say nothing exact of Windows itself.

Then the sizes of the downloads: the installer, the portable zip, the .exe
as built and as shipped (stripped), and the Linux program for comparison.

usage: windows_startup.py LINUX_BINARY WINDOWS_BUILD_FOLDER [RUNS]
"""
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from process_stats import free_port, memory_kib
from startup_idle import start_and_wait_for_port, start_companion, write_settings

WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def linux_run(binary, home):
    proc, listening = start_companion(binary, home, free_port())
    time.sleep(2)
    memory = memory_kib(proc.pid)
    proc.send_signal(signal.SIGTERM)
    proc.wait(10)
    return listening, memory


def windows_run(exe, prefix, env, server, number):
    port = free_port()
    folder = f"bench-{number}"
    write_settings(os.path.join(prefix, "drive_c", folder), port)
    proc, listening = start_and_wait_for_port(
        [WINE, exe, "-config", f"C:\\{folder}", "-no-browser"], env, port, limit=60)
    time.sleep(2)
    memory = memory_kib(proc.pid)
    server_rss = memory_kib(server.pid)[0]
    proc.kill()
    proc.wait(10)
    shutil.rmtree(os.path.join(prefix, "drive_c", folder), ignore_errors=True)
    return listening, memory, server_rss


def summary(label, seconds, memories):
    ms = sorted(s * 1000 for s in seconds)
    rss = sorted(m[0] for m in memories)
    pss = sorted(m[1] for m in memories)
    print(f"{label}: start to first accepted connection median {statistics.median(ms):.1f} ms, "
          f"worst {ms[-1]:.1f} ms; idle RSS median {statistics.median(rss) / 1024:.1f} MiB, "
          f"PSS median {statistics.median(pss) / 1024:.1f} MiB")


def sizes(linux_binary, build):
    def mib(path):
        return f"{os.path.getsize(path) / 1048576:.2f} MiB ({os.path.getsize(path):,} bytes)"

    for pattern in ("WayloomCompanion-*-setup.exe", "WayloomCompanion-*-portable.zip"):
        for path in glob.glob(os.path.join(build, pattern)):
            print(f"{os.path.basename(path)}: {mib(path)}")
    print(f"korvel-companion.exe as built: {mib(os.path.join(build, 'src/main/korvel-companion.exe'))}")
    print(f"korvel-companion.exe shipped (stripped): {mib(os.path.join(build, 'shipped/korvel-companion.exe'))}")
    print(f"Linux korvel-companion as built: {mib(linux_binary)}")
    with tempfile.TemporaryDirectory() as scratch:
        stripped = os.path.join(scratch, "korvel-companion")
        subprocess.run(["strip", "-o", stripped, linux_binary], check=True)
        print(f"Linux korvel-companion stripped (as in the Debian package): {mib(stripped)}")


def main():
    linux_binary = os.path.abspath(sys.argv[1])
    build = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    exe = os.path.join(build, "src/main/korvel-companion.exe")
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        os.makedirs(prefix)
        server = subprocess.Popen([WINESERVER, "--persistent", "--foreground"], env=env)
        try:
            # Wine's services outlive wineboot, so its output is not waited for.
            subprocess.run([WINE, "wineboot", "--init"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            linux, windows = [], []
            for number in range(runs):
                with tempfile.TemporaryDirectory() as home:
                    linux.append(linux_run(linux_binary, home))
                windows.append(windows_run(exe, prefix, env, server, number))
        finally:
            subprocess.run([WINESERVER, "--kill"], env=env)
            server.wait(10)
    print(f"runs: {runs} each, alternating; load average {os.getloadavg()[0]:.1f}")
    summary("Linux", [r[0] for r in linux], [r[1] for r in linux])
    summary("Windows under Wine", [r[0] for r in windows], [r[1] for r in windows])
    server_rss = sorted(r[2] for r in windows)
    print(f"Wine server beside it: RSS median {statistics.median(server_rss) / 1024:.1f} MiB")
    sizes(linux_binary, build)


if __name__ == "__main__":
    main()
