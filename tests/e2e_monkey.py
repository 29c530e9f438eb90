"""The real program under a monkey: thousands of random clicks and keys, faster
than any child, on a private X server with sounds on.

    /usr/bin/python3 e2e_monkey.py PATH_TO_SUMQUILL

Clicks go mostly to the window's controls (wherever they are at that moment),
the rest to random points of the window and of the screen; keys are Tab,
Shift+Tab, space, Return, Escape and the digits. Checked throughout:
  - the program never ends;
  - no error box appears, and no window but the main window, the statistics
    window and the popup menu stays up: the menu's dialogs (settings, about,
    progress, the grown-ups' and the children's) may be opened through the
    menu, and are closed at once with Escape, which must
    work; random input inside them would rewrite the very settings this test
    holds fixed. The maker's link may be clicked: the program finds a stand-in
    for xdg-open that only notes the address;
  - the program answers: a _NET_WM_PING comes back from its GUI thread, and the
    link label turns yellow while held and lime again when let go off it (so
    the window repaints);
  - the settings file always parses, both counters are decimal and never go
    down, and nothing but the counters changes;
  - resident memory after warm-up grows by less than a bound.
At the end the window is closed as a window manager would, and the program
must end with exit code 0 and leave nothing beside its settings file.

The seed is printed first; SUMQUILL_MONKEY_SEED replays a run, and
SUMQUILL_MONKEY_EVENTS and SUMQUILL_MONKEY_RATE (events a second) change its
length and pace.
"""

import collections
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (ANSWER_BUTTONS, CAPTION, CLIENT_SIZE, ERROR_BOX_TITLE, LEVEL_BUTTONS,
                         MAIN_WINDOW, OPERATION_BUTTONS, STATISTICS_TITLE, Failure,
                         Program, Screen, Workspace, audio_environment, counters, fail, log,
                         pulse_client_pids, record_screen, start_xvfb, wait_for)

EVENTS = int(os.environ.get("SUMQUILL_MONKEY_EVENTS", "4000"))
RATE = float(os.environ.get("SUMQUILL_MONKEY_RATE", "40"))
SEED = int(os.environ.get("SUMQUILL_MONKEY_SEED", str(random.SystemRandom().randrange(1 << 32))))

PING_EVERY = 25
FILE_EVERY = 50
RSS_EVERY = 100
REPAINT_EVERY = 250
WARM_UP = EVENTS // 4
# Generous: the machine may be loaded; a real hang lasts longer than this.
ANSWER_TIMEOUT = 20.0
RSS_GROWTH_BOUND_KIB = 10 * 1024

# The popup menu's dialogs, titled from the English pack that start-up chooses:
# the grown-ups' ones too, and the choice of player once a child is kept.
MENU_DIALOGS = ("Settings", "Progress", "About Sumquill", "Children", "Grown-ups' PIN",
                "Grown-ups only", "Who is playing?")

# Controls in client pixels (x, y, w, h), with how often the monkey aims at each.
TARGETS = (
    [("operation", MAIN_WINDOW[name], 2) for name in OPERATION_BUTTONS]
    + [("menu", MAIN_WINDOW["BitBtn1"], 1)]
    + [("level", MAIN_WINDOW[name], 2) for name in LEVEL_BUTTONS]
    + [("answer", MAIN_WINDOW[name], 5) for name in ANSWER_BUTTONS]
    + [("next", MAIN_WINDOW["Button12"], 8), ("back", MAIN_WINDOW["Button13"], 0.1),
       ("link", MAIN_WINDOW["Label7"], 0.5)])
# Back ends a set, so it is rare enough for whole sets to be played now and
# then; so is space, which presses Back when Next has just handed it the focus.
KEYS = ([("Tab", 1), ("space", 1), ("Return", 6), ("Escape", 1.5), ("Tab+shift", 0.5)]
        + [(str(digit), 0.3) for digit in range(10)])

NAVY = (0, 0, 128)

# The link label: a point surely on it (clear of every button's path) and one
# off it, and the strip it is drawn in.
LINK_HOLD = (354, 6)
LINK_AWAY = (357, 40)
LINK_STRIP = MAIN_WINDOW["Label7"]


def poll(check, timeout, interval=0.02):
    """Polls CHECK until it returns something true or TIMEOUT s have passed."""
    deadline = time.monotonic() + timeout
    while not check():
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)
    return True


def is_yellow(pixel):
    r, g, b = pixel
    return r > 96 and g > 96 and b < 64 and abs(r - g) < 48


class Monkey:
    def __init__(self, screen, program, main):
        self.screen = screen
        self.program = program
        self.main = main[0]
        self.origin = (main[3], main[4])
        self.rng = random.Random(SEED)
        self.sent = 0
        self.clicks = 0
        self.keys = 0
        self.dialogs = {}
        self.popups = 0
        self.statistics = 0
        self.pings = []
        self.repaints = 0
        self.stacked_dialogs = 0
        self.statistics_seen = None
        self.popup_seen = None
        self.rss = []
        # The last events, told on failure.
        self.history = collections.deque(maxlen=40)
        self.settings = program.read_settings()
        self.last_counters = counters(self.settings)
        self.first_counters = self.last_counters
        self.fixed = {s: v for s, v in self.settings.items() if s != "Stats"}

    # ---- what is on screen ----

    def survey(self):
        """Classifies the windows on view; fails on an error box or a stray
        window. Returns (statistics, popup, whether a menu dialog is up)."""
        statistics = popup = None
        dialogs = False
        for window in self.screen.windows():
            _, title, kind, *_ = window
            if window[0].id == self.main.id:
                if title != CAPTION:
                    fail(f"the main window's caption became {title!r}")
            elif title == ERROR_BOX_TITLE:
                fail("an error box appeared")
            elif title == STATISTICS_TITLE:
                statistics = window
            elif kind == "popup":
                popup = window
            elif kind == "dialog" and title in MENU_DIALOGS:
                dialogs = True
            else:
                fail(f"an unexpected window appeared: {title!r} ({kind}, {window[5]}x{window[6]})")
        if statistics is not None and self.statistics_seen != statistics[0].id:
            self.statistics += 1
        self.statistics_seen = statistics[0].id if statistics else None
        if popup is not None and self.popup_seen != popup[0].id:
            self.popups += 1
        self.popup_seen = popup[0].id if popup else None
        return statistics, popup, dialogs

    def menu_dialogs(self):
        return [w for w in self.screen.windows() if w[2] == "dialog" and w[1] in MENU_DIALOGS]

    def close_dialogs(self):
        """Closes the menu's dialogs with Escape, the one with the keyboard first.
        A double click on a popup item opens its dialog twice, one over the
        other; both must close."""
        seen = set()
        while True:
            dialogs = self.menu_dialogs()
            if not dialogs:
                return
            for window in dialogs:
                if window[0].id not in seen:
                    seen.add(window[0].id)
                    self.dialogs[window[1]] = self.dialogs.get(window[1], 0) + 1
            if len(dialogs) > 1:
                self.stacked_dialogs = max(self.stacked_dialogs, len(dialogs))
            # With no window manager Qt gives a new window the keyboard itself,
            # just after mapping it: a key sent before then goes elsewhere.
            def with_keyboard():
                focus = self.screen.focus()
                return next((w for w in self.menu_dialogs() if w[0].id == focus), None)
            try:
                focused = wait_for("a dialog to take the keyboard", with_keyboard,
                                   ANSWER_TIMEOUT)
            except Failure:
                if self.menu_dialogs():
                    raise
                return
            before = {w[0].id for w in self.menu_dialogs()}
            self.note(f"key Escape to {focused[1]!r} {focused[0].id:#x} "
                      f"({len(before)} dialog(s) up)")
            self.screen.key("Escape")

            # With two copies up, Qt hands the key to the top one whichever has
            # the X focus, and a copy may still come up over the one addressed:
            # what must happen is that the dialogs on view change.
            def changed():
                return {w[0].id for w in self.menu_dialogs()} != before
            try:
                wait_for(f"Escape to close the dialog {focused[1]!r}", changed, ANSWER_TIMEOUT)
            except Failure:
                fail(f"the dialog {focused[1]!r} did not close on Escape")

    # ---- the monkey's hands ----

    def point_in(self, rect, base=None):
        x, y, w, h = rect
        bx, by = base if base is not None else self.origin
        return (bx + x + self.rng.randint(2, max(2, w - 3)),
                by + y + self.rng.randint(2, max(2, h - 3)))

    def shown_targets(self):
        """The controls on view now: those whose probe pixel is not the window's navy."""
        ox, oy = self.origin
        rows = self.screen.pixels(ox, oy, *CLIENT_SIZE)
        return [t for t in TARGETS
                if rows[t[1][1] + t[1][3] // 2][t[1][0] + 3] != NAVY]

    def note(self, what):
        self.history.append(f"{time.monotonic():.3f} #{self.sent + 1} {what}")

    def pick(self, table):
        return self.rng.choices(table, weights=[entry[-1] for entry in table])[0]

    def act(self, statistics, popup):
        roll = self.rng.random()
        if roll < 0.35:
            name = self.pick(KEYS)[0]
            self.note(f"key {name}")
            self.screen.key(name.split("+")[0], shift=name.endswith("+shift"))
            self.keys += 1
            return
        if popup is not None and roll < 0.55:
            point = self.point_in((0, 0, popup[5], popup[6]), (popup[3], popup[4]))
        elif statistics is not None and roll < 0.75:
            point = self.point_in((0, 0, statistics[5], statistics[6]),
                                  (statistics[3], statistics[4]))
        else:
            where = self.rng.random()
            if where < 0.75:
                shown = self.shown_targets() if statistics is None and popup is None else []
                point = self.point_in(self.pick(shown or TARGETS)[1])
            elif where < 0.95:
                point = self.point_in((0, 0) + CLIENT_SIZE)
            else:
                point = (self.rng.randrange(self.screen.width),
                         self.rng.randrange(self.screen.height))
        times = 2 if self.rng.random() < 0.05 else 1
        self.note(f"{'double ' if times == 2 else ''}click {point[0] - self.origin[0]},"
                  f"{point[1] - self.origin[1]}")
        self.screen.click(*point, times=times)
        self.clicks += 1

    # ---- checks ----

    def check_alive(self):
        ended = self.program.ended()
        if ended:
            fail(f"the program ended ({ended}) after {self.sent} events")
        if self.program.state() == "D":
            # A moment in the disk's wait is normal; a long one is not.
            wait_for("the program to leave uninterruptible sleep",
                     lambda: self.program.state() != "D", ANSWER_TIMEOUT)

    def check_ping(self):
        answered = self.screen.ping(self.main, ANSWER_TIMEOUT)
        if answered is None:
            fail(f"the program did not answer a ping within {ANSWER_TIMEOUT} s "
                 f"after {self.sent} events")
        self.pings.append(answered)

    def check_settings(self):
        self.settings = self.program.read_settings()
        now = counters(self.settings)
        if any(n < b for n, b in zip(now, self.last_counters)):
            fail(f"a counter went down: Correct, Wrong {self.last_counters} -> {now}")
        self.last_counters = now
        changed = {s: v for s, v in self.settings.items() if s != "Stats"}
        if changed != self.fixed:
            fail(f"settings other than the counters changed:\n{self.fixed}\n->\n{changed}")

    def link_is_yellow(self):
        x, y, w, h = LINK_STRIP
        rows = self.screen.pixels(self.origin[0] + x, self.origin[1] + y, w, h)
        return any(is_yellow(p) for row in rows for p in row)

    def check_repaint(self):
        """Holds the mouse on the link label and lets go off it, so nothing is
        opened: the label must turn yellow, then back. Only with the main
        window alone on view, once the program has handled the input before."""
        for _ in range(2):  # the second answer comes after the input was dispatched
            self.check_ping()
        ox, oy = self.origin
        with self.screen.held():
            statistics, popup, dialogs = self.survey()
            if statistics or popup or dialogs:
                return
            self.screen.press(ox + LINK_HOLD[0], oy + LINK_HOLD[1])
        try:
            turned = poll(self.link_is_yellow, ANSWER_TIMEOUT)
            self.screen.move(ox + LINK_AWAY[0], oy + LINK_AWAY[1])
        finally:
            self.screen.release()
        if not turned:
            # A window that was already on its way (the statistics after a last
            # Next) may have taken the press; only a main window alone must answer.
            with self.screen.held():
                statistics, popup, dialogs = self.survey()
            if statistics or popup or dialogs:
                return
            fail(f"timed out after {ANSWER_TIMEOUT} s waiting for the link label "
                 "to turn yellow while held")
        wait_for("the link label to turn back when let go",
                 lambda: not self.link_is_yellow(), ANSWER_TIMEOUT)
        self.repaints += 1

    def sample_rss(self):
        self.rss.append((self.sent, self.program.rss_kib()))

    # ---- the run ----

    def run(self):
        period = 1.0 / RATE
        started = time.monotonic()
        next_at = started
        while self.sent < EVENTS:
            # The X server is held while the monkey looks and acts, so a dialog
            # mapped in between cannot take input meant for the window below.
            with self.screen.held():
                statistics, popup, dialogs = self.survey()
                if not dialogs:
                    self.act(statistics, popup)
            if dialogs:
                self.close_dialogs()
                continue
            self.sent += 1
            self.check_alive()
            if self.sent % PING_EVERY == 0:
                self.check_ping()
            if self.sent % FILE_EVERY == 0:
                self.check_settings()
            if self.sent % RSS_EVERY == 0:
                self.sample_rss()
            if self.sent % REPAINT_EVERY == 0:
                self.check_repaint()
            next_at += period
            pause = next_at - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            else:
                next_at = time.monotonic()  # behind: go on at once, no catching up in bursts
        self.duration = time.monotonic() - started


def close_everything_but_main(screen, monkey):
    """Escape closes a popup or the statistics window, and Back would follow."""
    for _ in range(20):
        monkey.close_dialogs()
        statistics, popup, _ = monkey.survey()
        if statistics is None and popup is None:
            return
        screen.key("Escape")
        time.sleep(0.2)
    fail("the statistics window or the popup menu would not close with Escape")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    log(f"e2e_monkey: seed {SEED} (replay with SUMQUILL_MONKEY_SEED={SEED}), "
        f"{EVENTS} events at {RATE:g}/s")
    work = Workspace("sumquill-monkey.")
    program = None
    monkey = None
    screen = None
    try:
        display = start_xvfb(work)
        audio = audio_environment(work)
        program = Program(work, executable, display, audio)
        screen = Screen(display)
        work.on_exit(screen.close)
        program.start()
        main_window = screen.find_main(30)
        wait_for("the settings file", lambda: os.path.exists(program.ini), 30)
        settings = program.read_settings()
        if settings["Interface"].get("Play%20Sounds") != "Yes":
            fail("sounds are not on after the first start")

        monkey = Monkey(screen, program, main_window)
        monkey.run()

        heard = program.process.pid in pulse_client_pids(audio)
        close_everything_but_main(screen, monkey)
        monkey.check_settings()
        screen.close_window(monkey.main)
        try:
            program.process.wait(30)
        except Exception:
            fail("the program did not end within 30 s of its window being closed")
        if program.process.returncode != 0:
            fail(f"closing the window ended the program with {program.ended()}")
        final = counters(program.read_settings())
        if any(n < b for n, b in zip(final, monkey.last_counters)):
            fail(f"a counter went down at exit: {monkey.last_counters} -> {final}")
        if program.leftovers():
            fail(f"files left beside the settings file: {sorted(program.leftovers())}")
        if not heard:
            fail("the program never connected to the audio server, though sounds are on")
        if final == monkey.first_counters:
            fail("no answer was ever judged: the monkey never reached a question")
        opened = program.opened_addresses()
        if any(address != opened[0] for address in opened):
            fail(f"the link opened different addresses: {sorted(set(opened))}")

        warm = [kib for sent, kib in monkey.rss if sent >= WARM_UP]
        growth = warm[-1] - warm[0]
        peak = max(kib for _, kib in monkey.rss)
        log(f"e2e_monkey: {monkey.sent} events ({monkey.clicks} clicks, {monkey.keys} keys) "
            f"in {monkey.duration:.1f} s ({monkey.sent / monkey.duration:.1f}/s)")
        log(f"  answers judged: Correct {final[0] - monkey.first_counters[0]}, "
            f"Wrong {final[1] - monkey.first_counters[1]}; statistics windows "
            f"{monkey.statistics}, popup menus {monkey.popups}, dialogs closed with "
            f"Escape {monkey.dialogs or 'none'}, link opened {len(opened)} time(s) "
            f"into the stand-in")
        if monkey.stacked_dialogs:
            log(f"  NOTE: up to {monkey.stacked_dialogs} copies of a menu dialog were open "
                "at once (a double click on a popup item opens its dialog twice)")
        log(f"  pings {len(monkey.pings)}, slowest {max(monkey.pings) * 1000:.0f} ms; "
            f"repaint checks {monkey.repaints}")
        log(f"  RSS: peak {peak / 1024:.1f} MiB, after warm-up {warm[0] / 1024:.1f} MiB, "
            f"final {warm[-1] / 1024:.1f} MiB, growth {growth / 1024:+.1f} MiB "
            f"(bound {RSS_GROWTH_BOUND_KIB / 1024:.0f} MiB)")
        if "ASAN_OPTIONS" in os.environ:
            # AddressSanitizer keeps freed memory aside for a while: growth means nothing.
            log("  (sanitized run: memory growth not judged)")
        elif growth >= RSS_GROWTH_BOUND_KIB:
            fail(f"resident memory grew by {growth / 1024:.1f} MiB after warm-up: "
                 + ", ".join(f"{sent}:{kib // 1024}M" for sent, kib in monkey.rss))
        log("e2e_monkey: passed")
        return 0
    except Failure as failure:
        log(f"FAIL: {failure}")
        log(f"  seed {SEED}; events sent {monkey.sent if monkey else 0}")
        if monkey is not None:
            log("  last events (seconds, number, event; click positions in the main "
                "window's client pixels):\n    " + "\n    ".join(monkey.history))
        if screen is not None:
            record_screen(screen, f"monkey-{SEED}")
        if program is not None:
            log("--- program output:\n" + program.log_tail())
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
