#!/usr/bin/env python3
"""The real program's window and tray side under a private X server: the
window's title, size and content, close hides it while a tray shows the icon
and quits the program when none does, /api/window and a second start bring
it back in front, a hidden start, a window folder that cannot be written,
the stop signal, and the browser when there is no display.

usage: desktop_test.py BINARY [--screenshots FOLDER] [unittest arguments]"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

from x_session import XSession, colour_share, save_png, wait_for

BINARY = None
SCREENSHOTS = None
TITLE = "Wayloom Companion"
MODULE = "korvel-companion-window.so"
TRAYLESS_CLOSE = "No tray is showing Wayloom Companion's icon, so closing its window quits it."


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Companion:
    """One settings folder and the copies of the program started on it."""

    def __init__(self, home):
        self.home = home
        self.port = free_port()
        self.settings = os.path.join(home, "settings")
        os.makedirs(self.settings)
        with open(os.path.join(self.settings, "settings.json"), "w") as f:
            json.dump({"port": self.port}, f)
        self.opened = os.path.join(home, "opened.txt")
        self.browser = os.path.join(home, "browser.sh")
        with open(self.browser, "w") as f:
            f.write(f"#!/bin/sh\necho \"$1\" >> '{self.opened}'\n")
        os.chmod(self.browser, 0o700)

    def start(self, env, *args, binary=None):
        env = dict(env, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"), BROWSER=self.browser)
        out = tempfile.TemporaryFile()
        process = subprocess.Popen([binary or BINARY, "-config", self.settings, *args], env=env, stdout=out,
                                   stderr=subprocess.STDOUT)
        process.output = out
        return process

    def answers(self):
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{self.port}/api/state", timeout=1)
        except urllib.error.HTTPError as e:
            return e.code == 401
        except OSError:
            return False
        return False

    def raise_window(self):
        """POST /api/window with the dashboard's cookie; the status."""
        with open(os.path.join(self.settings, "settings.json")) as f:
            token = json.load(f)["token"]
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/api/window", method="POST",
                                         headers={"Cookie": f"korvel_companion={token}"})
        try:
            with urllib.request.urlopen(request, timeout=2) as reply:
                return reply.status
        except urllib.error.HTTPError as e:
            return e.code

    def opened_lines(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()


def output_of(process):
    process.output.seek(0)
    return process.output.read().decode(errors="replace")


def web_helpers(pid):
    """The processes the program started (WebKit's web and network processes)."""
    helpers = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        helpers.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return helpers


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class DesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession()

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.companion = Companion(self.home.name)
        self.running = []

    def tearDown(self):
        for process in self.running:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.output.close()
        self.home.cleanup()

    def start(self, *args, env=None, binary=None):
        process = self.companion.start(env if env is not None else self.x.env(), *args, binary=binary)
        self.running.append(process)
        return process

    def tray(self, **options):
        """A stand-in panel on a private session bus, closed after the test."""
        # Imported here: the benchmarks borrow this file's helpers without GObject.
        from tray_host import TrayHost
        host = TrayHost(**options)
        self.addCleanup(host.close)
        return host

    def close_window(self, window):
        self.x.xdotool("windowactivate", "--sync", str(window))
        # The window manager's close key sends WM_DELETE_WINDOW.
        self.x.xdotool("key", "alt+F4")

    def close_hides(self, window, run):
        self.close_window(window)
        self.assertIsNotNone(wait_for(lambda: not self.x.visible_windows(TITLE), 5), "close did not hide the window")
        time.sleep(0.3)
        self.assertIsNone(run.poll(), "closing the window ended the program: " + output_of(run))

    def close_quits(self, window, run):
        self.close_window(window)
        self.assertEqual(run.wait(5), 0, output_of(run))
        self.assertEqual(output_of(run).count(TRAYLESS_CLOSE), 1, output_of(run))

    def shown_window(self, seconds=10):
        windows = wait_for(lambda: self.x.visible_windows(TITLE), seconds)
        self.assertTrue(windows, "no visible window titled " + TITLE)
        self.assertEqual(len(windows), 1)
        return windows[0]

    def painted(self, window):
        """The window's picture once the page has drawn something on it."""
        def drawn():
            picture = self.x.picture(window)
            colours, largest = colour_share(picture)
            return picture if colours >= 3 and largest < 0.995 else None
        picture = wait_for(drawn, 10, 0.2)
        self.assertIsNotNone(picture, "the window stayed blank")
        return picture

    def stop(self, process):
        started = time.monotonic()
        helpers = web_helpers(process.pid)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(5), 0, output_of(process))
        self.assertLess(time.monotonic() - started, 3.0)
        self.assertFalse(wait_for(lambda: not any(alive(pid) for pid in helpers), 3, 0.1) is None,
                         "web processes outlived the program")

    def test_window_shows_hides_and_comes_back_to_the_front(self):
        host = self.tray()
        first = self.start(env=self.x.env(**host.env()))
        window = self.shown_window()
        self.assertEqual(self.x.geometry(window), (1280, 880))
        picture = self.painted(window)
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            save_png(picture, os.path.join(SCREENSHOTS, "window.png"))
        self.assertEqual(self.companion.opened_lines(), [], "the browser was opened beside the window")

        # With a tray, closing only hides it; the program and its dashboard go on.
        self.assertTrue(host.wait_for_host_question(5), "the program never asked whether a tray shows its icon")
        self.close_hides(window, first)
        self.assertTrue(self.companion.answers())

        self.assertEqual(self.companion.raise_window(), 204)
        self.assertEqual(self.shown_window(), window)
        self.assertEqual(wait_for(lambda: self.x.active_window() == window, 5), True)

        # A second start restores the minimised window in front and leaves.
        self.x.xdotool("windowminimize", "--sync", str(window))
        # The window manager moves the focus away a moment later.
        self.assertEqual(wait_for(lambda: self.x.active_window() != window, 5), True)
        second = self.start(env=self.x.env(**host.env()))
        self.assertEqual(second.wait(10), 0, output_of(second))
        self.assertEqual(self.shown_window(), window)
        self.assertEqual(wait_for(lambda: self.x.active_window() == window, 5), True)
        self.assertEqual(self.companion.opened_lines(), [])

        self.stop(first)

    def test_hidden_start_waits_in_the_tray_until_shown(self):
        run = self.start("-no-browser")
        # The window exists, unmapped.
        self.assertTrue(wait_for(lambda: self.x.xdotool("search", "--name", f"^{TITLE}$"), 10))
        time.sleep(0.5)
        self.assertEqual(self.x.visible_windows(TITLE), [])
        self.assertEqual(self.companion.raise_window(), 204)
        self.painted(self.shown_window())
        self.stop(run)

    def test_show_before_the_window_exists_is_kept(self):
        run = self.start("-no-browser")
        # Asked as soon as the port answers: before the window is made.
        self.assertTrue(wait_for(self.companion.answers, 10, 0.01))
        self.assertEqual(self.companion.raise_window(), 204)
        self.shown_window()
        self.stop(run)

    def test_tray_menu_opens_the_window_and_quits(self):
        host = self.tray()
        run = self.start("-no-browser", env=self.x.env(**host.env()))
        item = host.wait_for_item(10)
        self.assertIsNotNone(item, "no tray item registered: " + output_of(run))
        self.assertEqual(host.item_property(item, "Title"), TITLE)
        menu = host.menu(item)
        self.assertEqual([(label, kind) for _, label, kind in menu],
                         [("Open Wayloom Companion", "standard"), ("", "separator"), ("Quit", "standard")])
        entry = {label: entry_id for entry_id, label, _ in menu}

        self.assertEqual(self.x.visible_windows(TITLE), [])
        host.click(item, entry["Open Wayloom Companion"])
        window = self.shown_window()
        self.painted(window)
        # Closed, it comes back with a middle click on the icon.
        self.assertTrue(host.wait_for_host_question(5))
        self.close_hides(window, run)
        host.middle_click(item)
        self.assertEqual(self.shown_window(), window)

        host.click(item, entry["Quit"])
        self.assertEqual(run.wait(5), 0, output_of(run))

    def test_without_a_tray_closing_the_window_quits(self):
        # No session bus; a bus with no panel (a desktop without a tray, such
        # as GNOME without its indicator extension); a watcher with no host.
        for case in ("no bus", "no panel", "no host"):
            with self.subTest(case):
                self.companion = Companion(os.path.join(self.home.name, case.replace(" ", "-")))
                env = self.x.env()
                if case != "no bus":
                    host = self.tray(panel=case == "no host", host_registered=False)
                    env.update(host.env())
                run = self.start(env=env)
                window = self.shown_window()
                if case == "no host":
                    self.assertTrue(host.wait_for_host_question(5))
                self.close_quits(window, run)
                self.assertEqual(self.x.visible_windows(TITLE), [])

    def test_a_tray_that_comes_later_keeps_the_program_when_closed(self):
        host = self.tray(panel=False, host_registered=False)
        run = self.start(env=self.x.env(**host.env()))
        window = self.shown_window()
        # The panel's watcher comes first, its host a moment later.
        host.arrive()
        item = host.wait_for_item(10)
        self.assertIsNotNone(item, "the icon did not register with a panel that came later: " + output_of(run))
        self.assertEqual(host.item_property(item, "Title"), TITLE)
        self.assertTrue(host.wait_for_host_question(5))
        host.register_host()
        self.assertTrue(host.wait_for_host_question(5, count=2), "the program did not notice the host")
        self.close_hides(window, run)
        self.assertNotIn(TRAYLESS_CLOSE, output_of(run))

        # Once the panel has gone again, closing quits.
        host.middle_click(item)
        self.assertEqual(self.shown_window(), window)
        host.leave()
        time.sleep(0.3)
        self.close_quits(window, run)

    def test_window_folder_that_cannot_be_written(self):
        with open(os.path.join(self.companion.settings, "window"), "w") as f:
            f.write("in the way")
        run = self.start()
        self.painted(self.shown_window())
        self.assertIn("The window keeps no cookies, cache or storage this time: can't write to ", output_of(run))
        self.stop(run)

    def copy_program(self, module_folder, module=None):
        """The program in a bin folder of its own, with `module` (a file, or
        the built window module when None) in `module_folder` below it."""
        root = os.path.join(self.home.name, "prefix")
        os.makedirs(os.path.join(root, "bin"))
        copy = os.path.join(root, "bin", "korvel-companion")
        shutil.copy2(BINARY, copy)
        folder = os.path.normpath(os.path.join(root, "bin", module_folder))
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, MODULE)
        if module is None:
            shutil.copy2(os.path.join(os.path.dirname(BINARY), MODULE), target)
        else:
            with open(target, "wb") as f:
                f.write(module)
        return copy

    def test_installed_layout_finds_its_window(self):
        run = self.start(binary=self.copy_program("../lib/korvel-companion"))
        self.painted(self.shown_window())
        self.assertEqual(self.companion.opened_lines(), [])
        self.stop(run)

    def test_a_window_module_that_cannot_load_means_the_browser(self):
        # With a display, xdg-open asks the desktop rather than $BROWSER.
        tools = os.path.join(self.home.name, "tools")
        os.makedirs(tools)
        os.symlink(self.companion.browser, os.path.join(tools, "xdg-open"))
        env = self.x.env()
        env["PATH"] = tools + os.pathsep + env.get("PATH", os.defpath)
        run = self.start(binary=self.copy_program(".", module=b"not a library"), env=env)
        opened = wait_for(self.companion.opened_lines, 10)
        self.assertTrue(opened, output_of(run))
        self.assertIn("The program's window could not be loaded (", output_of(run))
        self.assertEqual(self.x.visible_windows(TITLE), [])
        self.stop(run)

    def test_fatal_error_shows_a_dialog_until_closed(self):
        # The port is held by a program that does not speak HTTP.
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", self.companion.port))
            holder.listen()
            run = self.start()
            dialog = self.shown_window()
            time.sleep(0.3)
            self.assertIsNone(run.poll(), "the program ended before the dialog was closed")
            self.x.xdotool("windowactivate", "--sync", str(dialog))
            self.x.xdotool("key", "Return")
            self.assertEqual(run.wait(5), 1)
        self.assertIn(f"can't use port {self.companion.port} (is another program using it?)", output_of(run))
        self.assertEqual(self.x.visible_windows(TITLE), [])

    def test_without_a_display_the_browser_opens(self):
        env = self.x.env()
        del env["DISPLAY"]
        run = self.start(env=env)
        opened = wait_for(self.companion.opened_lines, 10)
        self.assertTrue(opened, output_of(run))
        self.assertTrue(opened[0].startswith(f"http://127.0.0.1:{self.companion.port}/?t="), opened)
        self.assertIsNone(run.poll())
        self.stop(run)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="The program's window and tray under a private X server; "
                                                 "other arguments (test names) go to unittest.")
    parser.add_argument("binary", help="the built korvel-companion")
    parser.add_argument("--screenshots", metavar="FOLDER", help="keep the window's picture here as window.png")
    options, unittest_args = parser.parse_known_args()
    BINARY = os.path.abspath(options.binary)
    SCREENSHOTS = options.screenshots
    unittest.main(argv=[sys.argv[0], "-v", *unittest_args])
