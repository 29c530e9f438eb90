"""The X server as a user's hands and eyes, for the end-to-end tests: top-level
windows, their titles and kinds, fake input through XTEST (clicks, keys and
typed text), pixels, and the window manager's ping.

Only Debian's python3 and python3-xlib are used: thousands of events cost no
process each.
"""

import contextlib
import os
import select
import struct
import time
import zlib

from Xlib import X, XK, Xatom, display as xdisplay, error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from e2e_harness import CAPTION, CLIENT_SIZE, fail, log, wait_for

# The main window's background, where no control is drawn.
NAVY = (0, 0, 128)
# Modifiers as a chord names them ("ctrl+a", "shift+Tab", "alt+3").
MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}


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

    def find_with_keyboard(self, title, timeout):
        """Waits for the window titled TITLE until it also has the keyboard:
        mapped is not yet focused, and a key sent between the two goes to the
        window before it."""
        window = self.find(title, timeout)
        wait_for(f"{title!r} to take the keyboard",
                 lambda: self.focus() == window[0].id, timeout, 0.05)
        return window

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

    def on_view(self, title):
        """The windows on view titled TITLE."""
        return [w for w in self.windows() if w[1] == title]

    def wait_gone(self, title, what, timeout):
        """Waits until no window titled TITLE is on view; WHAT says what closes it."""
        wait_for(what, lambda: not self.on_view(title), timeout)

    def wait_more_windows(self, than, what, timeout):
        """Waits for more than THAN windows on view (a popup or a dialog opening)."""
        wait_for(what, lambda: len(self.windows()) > than, timeout)

    def cardinals(self, window, name):
        """A window property of 32-bit numbers (_NET_WM_PID, _NET_WM_ICON), as a
        list; empty when the window has none."""
        prop = window.get_full_property(self.d.intern_atom(name), X.AnyPropertyType)
        return list(prop.value) if prop is not None and prop.format == 32 else []

    def names(self, window):
        """The window's title in both properties a desktop may read: the old
        WM_NAME, then _NET_WM_NAME, each None when missing; and whether the
        latter has the type UTF8_STRING."""
        def text(prop):
            if prop is None:
                return None
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else value
        old = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        new = window.get_full_property(self.NET_WM_NAME, X.AnyPropertyType)
        return text(old), text(new), new is not None and new.property_type == self.UTF8_STRING

    def give_keyboard(self, window, timeout):
        """Hands WINDOW the keyboard as a window manager does (an X input focus
        request, no mouse event) and waits until it has it."""
        def has_it():
            self.d.set_input_focus(window, X.RevertToParent, X.CurrentTime)
            self.d.sync()
            return self.focus() == window.id
        wait_for("the window to take the keyboard", has_it, timeout, 0.05)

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

    def chord(self, keys):
        """Presses and releases a key with its modifiers held, as "ctrl+a"."""
        *modifiers, name = keys.split("+")
        held = [self.keycode(MODIFIERS[m]) for m in modifiers]
        for code in held:
            xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyPress, self.keycode(name))
        xtest.fake_input(self.d, X.KeyRelease, self.keycode(name))
        for code in reversed(held):
            xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def keys(self, *chords, delay=0.012):
        """Chords in turn, each followed by DELAY seconds."""
        for keys in chords:
            self.chord(keys)
            time.sleep(delay)

    def type_text(self, text, delay=0.0):
        """Types TEXT key by key, with Shift where the keymap wants it."""
        for char in text:
            # Latin-1 keysyms are the characters' own numbers; others are offset.
            keysym = ord(char) if ord(char) < 0x100 else 0x01000000 + ord(char)
            codes = list(self.d.keysym_to_keycodes(keysym))
            if not codes:
                fail(f"no key types {char!r}")
            code, index = min(codes, key=lambda c: c[1])
            shift = self.keycode("Shift_L")
            if index & 1:
                xtest.fake_input(self.d, X.KeyPress, shift)
            xtest.fake_input(self.d, X.KeyPress, code)
            xtest.fake_input(self.d, X.KeyRelease, code)
            if index & 1:
                xtest.fake_input(self.d, X.KeyRelease, shift)
            self.d.sync()
            if delay:
                time.sleep(delay)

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

    def shows(self, origin, wanted):
        """Whether the points given relative to ORIGIN are navy, the main window's
        background (False), or not (True), as WANTED maps them; one grab for all."""
        rows = self.pixels(origin[0], origin[1], *CLIENT_SIZE)
        return all((rows[y][x] != NAVY) == control for (x, y), control in wanted.items())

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


def shot(screen, name):
    """With SUMQUILL_E2E_SHOTS set to a folder, keeps a picture of the screen
    there as NAME.png."""
    shots = os.environ.get("SUMQUILL_E2E_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
        screen.save_png(os.path.join(shots, name + ".png"))
