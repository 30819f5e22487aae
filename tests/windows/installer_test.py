#!/usr/bin/env python3
"""The Windows installer under Wine, in a Wine prefix of its own made
afresh: a silent per-user install and what it leaves (the program, the
Start menu entry, the entry in Windows' list of apps, a start with Windows
only when asked for); the installed program runs from the player's own
folder, so it updates itself; an install while it runs changes nothing and
stops nothing; an upgrade over it; and an uninstall that removes all of it
but keeps the player's settings folder.

usage: installer_test.py --wine WINE64 --installer SETUP.EXE --version V --prefix FOLDER
"""
import argparse
import json
import os
import secrets
import shutil
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

PRODUCT = "Wayloom Companion"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\WayloomCompanion"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


class Wine:
    def __init__(self, wine, prefix):
        self.wine = wine
        self.prefix = prefix
        self.env = dict(os.environ, WINEPREFIX=prefix)

    def run(self, *args, timeout=120):
        return subprocess.run([self.wine, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def boot(self):
        """Makes the prefix. Wine's services outlive wineboot, so its output
        is not waited for."""
        return subprocess.run([self.wine, "wineboot", "--init"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=240).returncode == 0

    def start(self, *args):
        return subprocess.Popen([self.wine, *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        return os.path.join(self.prefix, f"drive_{drive.lower()}", *rest.strip("\\").split("\\"))

    def environment(self):
        out = self.run("cmd", "/c", "set").stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def reg_values(self, key):
        """The values of a registry key as {name: text}, or None without the key."""
        result = self.run("reg", "query", key)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split("    ")
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def state(port, token):
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/state",
                                     headers={"Cookie": f"korvel_companion={token}"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.load(reply)


def wait_for_state(port, token, program):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if program.poll() is not None:
            fail(f"the installed program ended with code {program.returncode} before it served")
        try:
            return state(port, token)
        except (OSError, urllib.error.URLError):
            time.sleep(0.2)
    fail("the installed program did not serve its dashboard within 60 seconds")


def stop(program):
    program.terminate()
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait(15)


def wait_until(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.3)
    fail(f"{what} within {seconds} seconds")


def uninstall(wine, folder, folder_goes=True):
    """Runs the silent uninstaller, which works from a copy of itself and
    returns at once, and waits for its work."""
    result = wine.run(wine.unix_path(folder + "\\uninstall.exe"), "/S")
    check(result.returncode == 0, f"silent uninstall ended with {result.returncode}")
    wait_until(lambda: wine.reg_values(UNINSTALL_KEY) is None
               and not os.path.exists(wine.unix_path(folder + "\\korvel-companion.exe"))
               and os.path.exists(wine.unix_path(folder)) != folder_goes,
               "the uninstaller did not remove the program and its entry")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.prefix, ignore_errors=True)
    wine = Wine(args.wine, args.prefix)
    check(wine.boot(), "wineboot could not make the prefix")
    env = wine.environment()
    folder = env["LOCALAPPDATA"] + "\\Programs\\" + PRODUCT
    program = folder + "\\korvel-companion.exe"
    shortcut = wine.unix_path(env["APPDATA"] + "\\Microsoft\\Windows\\Start Menu\\Programs\\" + PRODUCT + ".lnk")
    settings_dir = wine.unix_path(env["APPDATA"] + "\\Korvel Companion")

    # A silent install, nothing asked for.
    result = wine.run(args.installer, "/S")
    check(result.returncode == 0, f"silent install ended with {result.returncode}: {result.stdout}{result.stderr}")
    for name in ("korvel-companion.exe", "uninstall.exe"):
        check(os.path.isfile(wine.unix_path(folder + "\\" + name)), f"{name} not installed in {folder}")
    check(os.path.isfile(shortcut), f"no Start menu entry at {shortcut}")
    with open(shortcut, "rb") as f:
        link = f.read()
    check("korvel-companion.exe".encode("utf-16-le") in link or b"korvel-companion.exe" in link,
          "the Start menu entry does not name the program")
    entry = wine.reg_values(UNINSTALL_KEY)
    check(entry is not None, "no entry in the list of apps")
    expected = {
        "DisplayName": PRODUCT,
        "DisplayVersion": args.version,
        "Publisher": "Wayloom",
        "UninstallString": f'"{folder}\\uninstall.exe"',
        "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
        "InstallLocation": folder,
        "DisplayIcon": program + ",0",
        "NoModify": "0x1",
        "NoRepair": "0x1",
    }
    for name, value in expected.items():
        check(entry.get(name) == value, f"apps entry {name} is {entry.get(name)!r}, expected {value!r}")
    size_kib = int(entry.get("EstimatedSize", "0"), 16)
    program_kib = os.path.getsize(wine.unix_path(program)) // 1024
    check(program_kib <= size_kib <= program_kib * 2, f"EstimatedSize {size_kib} KiB for a {program_kib} KiB program")
    check(PRODUCT not in (wine.reg_values(RUN_KEY) or {}), "starts with Windows without being asked to")

    result = wine.run(program, "-version")
    check(result.returncode == 0 and result.stdout.strip() == args.version,
          f"-version printed {result.stdout!r} (code {result.returncode}), expected {args.version}")

    # The installed copy, started with the default settings folder the
    # test prepares, sees itself in the player's own folder.
    os.makedirs(settings_dir)
    port, token = free_port(), secrets.token_hex(24)
    settings_file = os.path.join(settings_dir, "settings.json")
    with open(settings_file, "w") as f:
        json.dump({"port": port, "token": token}, f)
    running = wine.start(program, "-no-browser")
    try:
        view = wait_for_state(port, token, running)
        check(view.get("update", {}).get("kind") == "folder",
              f"the installed copy's update kind is {view.get('update')!r}, expected \"folder\"")

        # Installing over it while it runs: refused, and it keeps running.
        result = wine.run(args.installer, "/S", "/STARTWITHWINDOWS")
        check(result.returncode == 2, f"an install over the running program ended with {result.returncode}, expected 2")
        check(running.poll() is None, "the install stopped the running program")
        state(port, token)
        check(PRODUCT not in (wine.reg_values(RUN_KEY) or {}), "a refused install changed the start with Windows")
    finally:
        stop(running)
    with open(settings_file, "rb") as f:
        settings = f.read()

    # An upgrade over the stopped copy, asked to start with Windows.
    result = wine.run(args.installer, "/S", "/STARTWITHWINDOWS")
    check(result.returncode == 0, f"upgrade ended with {result.returncode}")
    run_value = (wine.reg_values(RUN_KEY) or {}).get(PRODUCT)
    check(run_value == f'"{program}" -no-browser', f"the start with Windows is {run_value!r}")

    # What an update leaves beside the program goes with it.
    for leftover in ("korvel-companion.exe.old", ".korvel-update-x1y2"):
        open(wine.unix_path(folder + "\\" + leftover), "w").close()
    uninstall(wine, folder)
    check(not os.path.exists(shortcut), "the Start menu entry stayed")
    check(PRODUCT not in (wine.reg_values(RUN_KEY) or {}), "the start with Windows stayed")
    with open(settings_file, "rb") as f:
        check(f.read() == settings, "the uninstaller changed the settings")

    # A folder the player chose that holds files of theirs keeps them.
    chosen = "C:\\Games\\Wayloom"
    os.makedirs(wine.unix_path(chosen))
    notes = wine.unix_path(chosen + "\\notes.txt")
    with open(notes, "w") as f:
        f.write("mine")
    result = wine.run(args.installer, "/S", "/D=" + chosen)
    check(result.returncode == 0, f"install into {chosen} ended with {result.returncode}")
    check(os.path.isfile(wine.unix_path(chosen + "\\korvel-companion.exe")), f"the program is not in {chosen}")
    check((wine.reg_values(UNINSTALL_KEY) or {}).get("InstallLocation") == chosen, "InstallLocation is not the chosen folder")
    uninstall(wine, chosen, folder_goes=False)
    check(os.listdir(wine.unix_path(chosen)) == ["notes.txt"], f"the chosen folder holds {os.listdir(wine.unix_path(chosen))}")
    print("installer: install, run, refused install, upgrade and uninstalls as expected")


if __name__ == "__main__":
    main()
