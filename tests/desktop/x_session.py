"""A private X server (Xvfb) with a small window manager, for tests and
benchmarks of the program's window: find windows with xdotool, take their
pictures with xwd, keep pictures as PNG files."""
import os
import shutil
import struct
import subprocess
import time
import zlib


class XSession:
    """Xvfb on a display number it picks itself, and openbox when installed
    (raising and focusing windows is the window manager's work)."""

    def __init__(self, width=1920, height=1080):
        self.xvfb = self.window_manager = None
        # A server the window manager could not start on (as when another
        # server answers on the same display number) stays up until a try
        # works, so that the next try gets another number.
        given_up = []
        try:
            for _ in range(3):
                self._start_server(width, height)
                if self._start_window_manager():
                    break
                given_up.append(self.xvfb)
            else:
                raise RuntimeError("the window manager did not start on Xvfb")
        except BaseException:
            self.close()
            raise
        finally:
            for server in given_up:
                server.terminate()
                server.wait(5)

    def _start_server(self, width, height):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def _start_window_manager(self):
        """Starts openbox when installed; False when it ended or never took
        the screen."""
        self.window_manager = None
        if not shutil.which("openbox"):
            return True
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # A fraction of a second mostly; far longer on a busy machine.
        wait_for(lambda: manager.poll() is not None or self._manager_ready(), 30)
        if manager.poll() is not None or not self._manager_ready():
            manager.kill()
            manager.wait()
            return False
        self.window_manager = manager
        self._take_keys_from_xtest()
        return True

    def _manager_ready(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(), capture_output=True,
                             text=True).stdout
        return "window id" in out

    def _desktops(self):
        out = subprocess.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], env=self.env(), capture_output=True,
                             text=True).stdout
        return int(out.rsplit("=", 1)[1]) if "=" in out else None

    def _take_keys_from_xtest(self):
        """Returns once the window manager has its key bindings for the keys
        xdotool types. The first key typed moves the server's keyboard over
        to the XTEST one, which tells every client that the key map changed;
        the window manager then drops its key bindings and grabs them again,
        and a key typed before it has (a test's close key) reaches the window
        instead. So a key nothing acts on is typed first, and the window
        manager is asked to change the number of desktops and back, which it
        does only after the events that came before."""
        # Set once the window manager has started up, a while after it took
        # the screen.
        desktops = wait_for(self._desktops, 30)
        if desktops is None:
            raise RuntimeError("the window manager shows no number of desktops")
        self.xdotool("key", "shift")
        for count in (desktops + 1, desktops):
            self.xdotool("set_num_desktops", str(count))
            if not wait_for(lambda: self._desktops() == count, 10):
                raise RuntimeError("the window manager did not change the number of desktops")

    def env(self, **extra):
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": self.display, "NO_AT_BRIDGE": "1"}
        env.update(extra)
        return env

    def close(self):
        for process in (self.window_manager, self.xvfb):
            if process:
                process.terminate()
                process.wait(5)

    def xdotool(self, *args):
        """xdotool's output, or None when it failed (found nothing)."""
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def visible_windows(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
        return [int(w) for w in found.split()] if found else []

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", str(window)) or ""
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def active_window(self):
        active = self.xdotool("getactivewindow")
        return int(active) if active else None

    def picture(self, window):
        """The window's pixels as (width, height, rows of (r, g, b) bytes)."""
        data = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env(), capture_output=True,
                              timeout=10, check=True).stdout
        return parse_xwd(data)


def wait_for(condition, seconds, step=0.05):
    """The first true value of condition() within the time, else None."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value or None
        time.sleep(step)


def parse_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise ValueError(f"xwd picture with {bits_per_pixel} bits per pixel")
    start = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        if byte_order == 0:  # least significant byte first: blue, green, red, unused
            blue, green, red = line[0::4], line[1::4], line[2::4]
        else:
            red, green, blue = line[1::4], line[2::4], line[3::4]
        row = bytearray(3 * width)
        row[0::3], row[1::3], row[2::3] = red, green, blue
        rows.append(bytes(row))
    return width, height, rows


def colour_share(picture):
    """How many different colours the picture has, and the share of pixels
    in its most common colour."""
    width, height, rows = picture
    counts = {}
    for row in rows[::4]:
        for x in range(0, 3 * width, 12):
            key = row[x:x + 3]
            counts[key] = counts.get(key, 0) + 1
    total = sum(counts.values())
    return len(counts), max(counts.values()) / total if total else 1.0


def save_png(picture, path):
    width, height, rows = picture
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))
