"""What the end-to-end tests share: a private X server, an audio server, the real
program started with settings of its own, its windows as X sees them, the main
window's controls where they stand at rest, and readings of its settings file.

The shell scripts reach the layout and the settings file through its command
line (see main() at the end):

    e2e_harness.py centres NAME...        the middle of each control, "X,Y" each
    e2e_harness.py stored INI SECTION KEY a stored value, empty when missing
    e2e_harness.py counters INI           the lifetime counters, "missing" for any absent
    e2e_harness.py names                  the caption, then the settings file under the
                                          configuration folder, a line each

Only Debian's python3 and python3-xlib are used; X input is faked through the
XTEST extension, so thousands of events cost no process each.
"""

import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import struct
import time
import zlib

from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

CAPTION = "Sumquill 1.10"
STATISTICS_TITLE = "Statistics"
# The error box carries the application title alone.
ERROR_BOX_TITLE = "Sumquill"
SETTINGS_FOLDER = "Tarnwick Software"
SETTINGS_NAME = "Sumquill 1.10.ini"
COUNTERS = ("Correct", "Wrong")
CLIENT_SIZE = (360, 165)

# The main window's controls at rest, in client pixels (x, y, w, h), by their
# designer names: the operation menu as it stands once in, the level menu once
# dropped, and the question screen.
MAIN_WINDOW = {
    "Button1": (10, 10, 100, 26), "Button2": (90, 50, 100, 26),
    "Button3": (170, 90, 100, 26), "Button4": (250, 130, 100, 26),
    "BitBtn1": (10, 130, 100, 26),
    "Button5": (20, 30, 100, 25), "Button6": (20, 70, 100, 25), "Button7": (20, 110, 100, 25),
    "Button8": (16, 48, 70, 60), "Button9": (102, 48, 70, 60),
    "Button10": (188, 48, 70, 60), "Button11": (274, 48, 70, 60),
    "Button12": (282, 132, 70, 25), "Button13": (16, 128, 70, 25),
    "Label7": (220, 0, 140, 14),  # the strip the link is drawn in
}
OPERATION_BUTTONS = ("Button1", "Button2", "Button3", "Button4")
LEVEL_BUTTONS = ("Button5", "Button6", "Button7")
ANSWER_BUTTONS = ("Button8", "Button9", "Button10", "Button11")


def centre(name):
    """The middle of a main window control, in client pixels."""
    x, y, w, h = MAIN_WINDOW[name]
    return (x + w // 2, y + h // 2)


class Failure(Exception):
    """A check of the program failed."""


def fail(message):
    raise Failure(message)


def log(message):
    print(message, flush=True)


def wait_for(what, check, timeout, interval=0.02):
    """Polls CHECK until it returns something true; returns that, or fails after TIMEOUT s."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Workspace:
    """A temporary folder that holds everything one test makes, gone afterwards;
    or a folder the caller made and removes itself, given as a path."""

    def __init__(self, prefix=None, path=None):
        self.path = path if path is not None else tempfile.mkdtemp(prefix=prefix)
        self._stops = []

    def on_exit(self, stop):
        self._stops.append(stop)

    def close(self, keep=False):
        """Stops what was started here, last first; KEEP leaves the folder."""
        while self._stops:
            try:
                self._stops.pop()()
            except Exception as exc:  # tidying up must go on
                log(f"(cleanup: {exc})")
        if not keep:
            shutil.rmtree(self.path, ignore_errors=True)


def stop_process(process, grace=5):
    """Ends a process this test started, by its own handle."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_xvfb(work):
    """Starts Xvfb on a display it picks itself; returns the display name."""
    read_end, write_end = os.pipe()
    with open(os.path.join(work.path, "xvfb.log"), "wb") as xlog:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=xlog, stderr=subprocess.STDOUT,
            start_new_session=True)
    os.close(write_end)
    work.on_exit(lambda: stop_process(server))
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            os.close(read_end)
            fail("Xvfb did not start: " + open(os.path.join(work.path, "xvfb.log")).read())
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def audio_environment(work):
    """The environment of a private PulseAudio server started here: what the
    program plays must not reach the suites that listen to the test command's
    own server, which run at the same time."""
    runtime = os.path.join(work.path, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = {"XDG_RUNTIME_DIR": runtime}
    with open(os.path.join(work.path, "pulseaudio.log"), "wb") as plog:
        server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-null-sink sink_name=null rate=44100 norewinds=1",
             "--load=module-native-protocol-unix"],
            env=dict(os.environ, **env, HOME=work.path), stdout=plog, stderr=subprocess.STDOUT,
            start_new_session=True)
    work.on_exit(lambda: stop_process(server))
    wait_for("PulseAudio to answer", lambda: pulse_answers(env), 30, 0.05)
    return env


def pulse_answers(env):
    return subprocess.run(["pactl", "info"], env=dict(os.environ, **env),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def pulse_client_pids(audio_env):
    """The process ids of the clients the audio server has."""
    listing = subprocess.run(["pactl", "list", "clients"], env=dict(os.environ, **audio_env),
                             capture_output=True, text=True).stdout
    return {int(pid) for pid in re.findall(r'application\.process\.id = "(\d+)"', listing)}


class Program:
    """The real program with settings, home and helpers of its own.

    It finds a stand-in xdg-open first on its PATH, which only notes the address
    it was given: a click on the maker's link opens nothing on this machine.
    """

    def __init__(self, work, executable, display, audio_env):
        self.work = work
        self.executable = executable
        self.config = os.path.join(work.path, "config")
        self.folder = os.path.join(self.config, SETTINGS_FOLDER)
        self.ini = os.path.join(self.folder, SETTINGS_NAME)
        self.opened = os.path.join(work.path, "opened-addresses")
        home = os.path.join(work.path, "home")
        stubs = os.path.join(work.path, "bin")
        empty = os.path.join(work.path, "no-handlers")
        for folder in (self.folder, home, stubs, empty):
            os.makedirs(folder, exist_ok=True)
        opener = os.path.join(stubs, "xdg-open")
        with open(opener, "w") as stub:
            stub.write('#!/bin/sh\nprintf \'%s\\n\' "$*" >>"$SUMQUILL_TEST_OPENED"\n')
        os.chmod(opener, 0o755)
        self.env = {
            "PATH": stubs + ":/usr/bin:/bin",
            "HOME": home,
            "LANG": "C.UTF-8",
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            # Should anything look past the stand-in, it finds no handler either.
            "XDG_DATA_DIRS": empty,
            "XDG_CONFIG_DIRS": empty,
            "BROWSER": opener,
            "SUMQUILL_TEST_OPENED": self.opened,
            **audio_env,
            # So the tests can also be run by hand against the sanitized build.
            **{k: v for k, v in os.environ.items()
               if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")},
        }
        self.process = None
        self.log_path = os.path.join(work.path, "program.log")
        work.on_exit(self.stop)

    def start(self):
        with open(self.log_path, "ab") as plog:
            self.process = subprocess.Popen([self.executable], env=self.env, stdout=plog,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        return self.process

    def stop(self):
        if self.process is not None:
            stop_process(self.process)

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def ended(self):
        """None while it runs; otherwise how it ended, in words."""
        code = self.process.poll()
        if code is None:
            return None
        return f"killed by signal {-code}" if code < 0 else f"exit code {code}"

    def log_tail(self, lines=40):
        try:
            with open(self.log_path, errors="replace") as plog:
                return "".join(plog.readlines()[-lines:])
        except OSError:
            return ""

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def state(self):
        """The process's state letter (R, S, D, Z...)."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def opened_addresses(self):
        try:
            with open(self.opened) as opened:
                return opened.read().splitlines()
        except FileNotFoundError:
            return []

    def leftovers(self):
        """Files beside the settings file that carry its name and more (locks and
        temporary copies), each with what tells it from a later file of the same
        name: inode numbers are reused at once, modification times are not."""
        found = {}
        for entry in os.scandir(self.folder):
            if entry.name.startswith(SETTINGS_NAME + "."):
                try:
                    info = entry.stat(follow_symlinks=False)
                except FileNotFoundError:
                    continue
                found[entry.name] = (info.st_ino, info.st_mtime_ns)
        return found

    def seed_settings(self, **interface):
        """Settings the start-up completes; keys as written in the file."""
        with open(self.ini, "w") as ini:
            ini.write("[Interface]\n")
            for key, value in interface.items():
                ini.write(f"{key.replace('_', '%20')}={value}\n")

    def read_settings(self):
        return parse_settings(self.ini)


_LINE = re.compile(r"^(?:\[(?P<section>[^\]]+)\]|(?P<key>[^=\s][^=]*)=(?P<value>.*))$")


def read_values(path):
    """Reads the settings file leniently, as it stands at any moment:
    {section: {key: value}}, keys as Qt writes them (a blank as %20); a missing
    file reads as empty."""
    sections = {}
    current = None
    try:
        with open(path, encoding="utf-8", errors="replace") as ini:
            lines = ini.read().splitlines()
    except FileNotFoundError:
        return sections
    for line in lines:
        match = _LINE.match(line)
        if not match:
            continue
        if match.group("section") is not None:
            current = sections.setdefault(match.group("section"), {})
        elif current is not None:
            current[match.group("key")] = match.group("value")
    return sections


def parse_settings(path):
    """Reads the settings file strictly: only empty lines, "[Section]" lines and
    "key=value" lines inside a section, and both counters decimal. Returns
    {section: {key: value}}."""
    with open(path, "rb") as ini:
        raw = ini.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as exc:
        fail(f"the settings file is not UTF-8 ({exc}): {raw[:200]!r}")
    sections = {}
    current = None
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        match = _LINE.match(line)
        if not match:
            fail(f"settings file line {number} is malformed: {line!r}\n{text}")
        if match.group("section") is not None:
            current = sections.setdefault(match.group("section"), {})
            continue
        if current is None:
            fail(f"settings file line {number} stands before any section: {line!r}")
        if match.group("key") in current:
            fail(f"settings file line {number} repeats key {match.group('key')!r}")
        current[match.group("key")] = match.group("value")
    stats = sections.get("Stats")
    if stats is None:
        fail(f"the settings file has no [Stats] section:\n{text}")
    for name in COUNTERS:
        if not re.fullmatch(r"[0-9]+", stats.get(name, "")):
            fail(f"the counter {name} is {stats.get(name)!r}, not a decimal number")
    return sections


def counters(sections):
    return tuple(int(sections["Stats"][name]) for name in COUNTERS)


class Screen:
    """The X server as a user's hands and eyes: top-level windows, their titles
    and kinds, fake input through XTEST, pixels, and the window manager's ping."""

    def __init__(self, display_name):
        self.d = xdisplay.Display(display_name)
        if not self.d.has_extension("XTEST"):
            fail("the X server has no XTEST extension")
        self.root = self.d.screen().root
        self.width = self.d.screen().width_in_pixels
        self.height = self.d.screen().height_in_pixels
        atom = self.d.intern_atom
        self.NET_WM_NAME = atom("_NET_WM_NAME")
        self.UTF8_STRING = atom("UTF8_STRING")
        self.NET_WM_WINDOW_TYPE = atom("_NET_WM_WINDOW_TYPE")
        self.WM_PROTOCOLS = atom("WM_PROTOCOLS")
        self.WM_DELETE_WINDOW = atom("WM_DELETE_WINDOW")
        self.NET_WM_PING = atom("_NET_WM_PING")
        self.kinds = {atom("_NET_WM_WINDOW_TYPE_" + k): k.lower() for k in ("DIALOG", "NORMAL")}
        # Qt answers a ping to the root window with the structure-notify mask,
        # as a window manager would receive it.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.d.sync()
        self._ping_serial = 0
        self._keycodes = {}

    def close(self):
        self.d.close()

    # ---- windows ----

    def windows(self):
        """The top-level windows on view: a list of (window, title, kind, x, y, w, h)."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = window.get_geometry()
                found.append((window, self.title(window), self.kind(window),
                              geometry.x, geometry.y, geometry.width, geometry.height))
            except xerror.XError:
                continue  # gone while we looked
        return found

    def title(self, window):
        name = window.get_full_property(self.NET_WM_NAME, self.UTF8_STRING)
        if name is not None:
            value = name.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else value
        value = window.get_wm_name()
        return value.decode("latin-1") if isinstance(value, bytes) else (value or "")

    def kind(self, window):
        """"popup" for an override-redirect window (a menu or a tooltip: Qt marks
        its popup menus as normal windows), else the window type, in lower case."""
        if window.get_attributes().override_redirect:
            return "popup"
        types = window.get_full_property(self.NET_WM_WINDOW_TYPE, X.AnyPropertyType)
        for atom in types.value if types is not None else []:
            if atom in self.kinds:
                return self.kinds[atom]
        return "normal"

    def find(self, title, timeout):
        """Waits for the one window on view titled TITLE; returns its tuple."""
        def look():
            matches = [w for w in self.windows() if w[1] == title]
            if len(matches) > 1:
                fail(f"{len(matches)} windows titled {title!r}")
            return matches[0] if matches else None
        return wait_for(f"a window titled {title!r}", look, timeout)

    def focus(self):
        """The id of the window that has the keyboard."""
        focus = self.d.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def find_main(self, timeout):
        """Waits for the main window at its place, centred on the screen: Qt may
        map it at the corner first, and clicks must not go there."""
        width, height = CLIENT_SIZE
        place = ((self.width - width) // 2, (self.height - height) // 2)

        def placed():
            window = self.find(CAPTION, timeout)
            if (window[5], window[6]) != CLIENT_SIZE:
                fail(f"the main window is {window[5]}x{window[6]}, not {width}x{height}")
            centred = all(abs(a - b) <= 1 for a, b in zip(window[3:5], place))
            return window if centred else None
        return wait_for("the main window to be centred on the screen", placed, timeout)

    @contextlib.contextmanager
    def held(self):
        """Holds the X server for this connection alone: no other client's
        request (a window mapped, the keyboard given away) is carried out
        meanwhile. Wait for nothing from the program inside."""
        self.d.grab_server()
        try:
            yield
        finally:
            self.d.ungrab_server()
            self.d.sync()

    # ---- input ----

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))

    def click(self, x, y, button=1, times=1):
        self.move(x, y)
        for _ in range(times):
            xtest.fake_input(self.d, X.ButtonPress, button)
            xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def press(self, x, y, button=1):
        self.move(x, y)
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()

    def release(self, button=1):
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def keycode(self, name):
        if name not in self._keycodes:
            code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
            if not code:
                fail(f"no key for {name!r}")
            self._keycodes[name] = code
        return self._keycodes[name]

    def key(self, name, shift=False):
        shift_code = self.keycode("Shift_L")
        if shift:
            xtest.fake_input(self.d, X.KeyPress, shift_code)
        xtest.fake_input(self.d, X.KeyPress, self.keycode(name))
        xtest.fake_input(self.d, X.KeyRelease, self.keycode(name))
        if shift:
            xtest.fake_input(self.d, X.KeyRelease, shift_code)
        self.d.sync()

    def close_window(self, window):
        """Asks a window to close, as a window manager's close button does."""
        message = xevent.ClientMessage(window=window, client_type=self.WM_PROTOCOLS,
                                       data=(32, [self.WM_DELETE_WINDOW, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=0)
        self.d.sync()

    # ---- eyes ----

    def pixels(self, x, y, w, h):
        """The screen's pixels in a rectangle, as rows of (r, g, b)."""
        image = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        stride = len(data) // h
        rows = []
        for row in range(h):
            line = data[row * stride:row * stride + w * 4]
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, w * 4, 4)])
        return rows

    def save_png(self, path):
        """Writes the whole screen to PATH as a PNG, for a failure's record."""
        rows = self.pixels(0, 0, self.width, self.height)
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n"
                      + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height,
                                                   8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    # ---- the window manager's ping ----

    def ping(self, window, timeout):
        """Sends _NET_WM_PING; returns the seconds until the program's GUI thread
        answered, or None when it did not answer within TIMEOUT."""
        self._ping_serial += 1
        stamp = self._ping_serial
        message = xevent.ClientMessage(window=window, client_type=self.WM_PROTOCOLS,
                                       data=(32, [self.NET_WM_PING, stamp, window.id, 0, 0]))
        started = time.monotonic()
        window.send_event(message, event_mask=0)
        self.d.flush()
        deadline = started + timeout
        while True:
            while self.d.pending_events():
                reply = self.d.next_event()
                if (reply.type == X.ClientMessage and reply.client_type == self.WM_PROTOCOLS
                        and reply.data[1][0] == self.NET_WM_PING and reply.data[1][1] == stamp):
                    return time.monotonic() - started
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.d.fileno()], [], [], min(left, 0.05))


def record_screen(screen, name):
    """Lists the windows on view and, with SUMQUILL_E2E_SHOTS set to a folder,
    keeps a picture of the screen there."""
    try:
        for window in screen.windows():
            log(f"  window {window[0].id:#x} {window[1]!r} {window[2]} "
                f"{window[5]}x{window[6]}+{window[3]}+{window[4]}")
        log(f"  keyboard focus {screen.focus():#x}")
        shots = os.environ.get("SUMQUILL_E2E_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            path = os.path.join(shots, name + ".png")
            screen.save_png(path)
            log(f"  screen saved to {path}")
    except Exception as exc:  # the X server may be what failed
        log(f"  (no picture of the screen: {exc})")


def main(argv):
    """The command line the shell scripts use; see the top of this file."""
    command, args = argv[1], argv[2:]
    if command == "centres":
        print(" ".join("%d,%d" % centre(name) for name in args))
    elif command == "stored":
        path, section, key = args
        print(read_values(path).get(section, {}).get(key, ""))
    elif command == "names":
        print(CAPTION)
        print(os.path.join(SETTINGS_FOLDER, SETTINGS_NAME))
    elif command == "counters":
        stats = read_values(args[0]).get("Stats", {})
        print(" ".join(stats.get(name) or "missing" for name in COUNTERS))
    else:
        raise SystemExit(f"e2e_harness.py: unknown command {command!r}")


if __name__ == "__main__":
    import sys
    main(sys.argv)
