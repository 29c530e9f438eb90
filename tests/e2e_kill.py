"""The real program killed with SIGKILL at random moments while it is clicked,
as a family computer is switched off mid-click.

    /usr/bin/python3 e2e_kill.py PATH_TO_SUMQUILL

Each round starts the program on a private X server (sounds on, menus still
so the question screen comes at once), picks an operation and a level, and
clicks answer buttons as fast as X takes them until a kill at a random moment;
some rounds kill it during start-up instead. After every kill:
  - the settings file parses, both counters decimal;
  - neither counter is below any value seen before (nothing lost, nothing reset),
    and together they never exceed the answer clicks sent;
and at the next start that gets as far as a click:
  - the window shows and the click reaches the file within a bound (a lock left
    by a killed writer must not stall the write);
  - the locks and temporary copies that killed runs left beside the settings
    file are gone.
At the end one run is closed normally: exit code 0 and nothing left beside the
settings file.

The seed is printed first; SUMQUILL_KILL_SEED replays a run and
SUMQUILL_KILL_ROUNDS changes the number of kills.
"""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (ANSWER_BUTTONS, CAPTION, MAIN_WINDOW, Failure, Program, Screen,
                         Workspace, audio_environment, centre, counters, fail, log,
                         record_screen, start_xvfb, wait_for)

ROUNDS = int(os.environ.get("SUMQUILL_KILL_ROUNDS", "150"))
SEED = int(os.environ.get("SUMQUILL_KILL_SEED", str(random.SystemRandom().randrange(1 << 32))))

# Generous for a loaded machine; a lock that Qt calls stale only after 30 s
# stalls the first write far longer.
START_BOUND = 20.0
FIRST_WRITE_BOUND = 10.0
STARTUP_KILL_SHARE = 0.2
BURST_SECONDS = 0.5
CLICK_GAP = 0.004

OPERATION = centre("Button1")  # in the still operation menu
LEVEL = centre("Button5")  # in the still level menu
ANSWERS = [MAIN_WINDOW[name] for name in ANSWER_BUTTONS]


class Rounds:
    def __init__(self, screen, program):
        self.screen = screen
        self.program = program
        self.rng = random.Random(SEED)
        self.seen = None  # the highest counters seen so far
        self.start_counters = None
        self.answer_clicks = 0
        self.kills = 0
        self.startup_kills = 0
        self.starts = []
        self.first_writes = []
        self.pending = {}  # files killed runs left: name -> (inode, modified)
        self.most_leftovers = 0
        self.leftovers_made = {}  # kind -> how many kills left one

    # ---- the file ----

    def check_file(self, when):
        try:
            now = counters(self.program.read_settings())
        except FileNotFoundError:
            fail(f"the settings file is gone {when}")
        if self.seen is not None:
            if any(n < s for n, s in zip(now, self.seen)):
                fail(f"a counter went down {when}: Correct, Wrong {self.seen} -> {now}")
            if sum(now) - sum(self.start_counters) > self.answer_clicks:
                fail(f"the counters rose by {sum(now) - sum(self.start_counters)} for "
                     f"{self.answer_clicks} answer clicks {when}")
        self.seen = now
        return now

    # ---- the window ----

    def main_window(self, started):
        window = self.screen.find_main(START_BOUND * 2)
        took = time.monotonic() - started
        self.starts.append(took)
        if took > START_BOUND:
            fail(f"the window took {took:.1f} s to show after a kill")
        return window

    def client(self, window, x, y):
        return window[3] + x, window[4] + y

    def question_shown(self, window):
        x, y, w, h = ANSWERS[0]
        # Above the caption, clear of the focus frame.
        pixel = self.screen.pixels(window[3] + x + w // 2, window[4] + y + 5, 1, 1)[0][0]
        return min(pixel) > 150  # the light face of a button, not the navy window

    def reach_question(self, window):
        """Operation and level: the question screen is there at once."""
        def shown():
            if self.question_shown(window):
                return True
            self.screen.click(*self.client(window, *OPERATION))
            self.screen.click(*self.client(window, *LEVEL))
            time.sleep(0.05)
            return self.question_shown(window)
        wait_for("the question screen", shown, START_BOUND)

    def click_answer(self, window):
        x, y, w, h = self.rng.choice(ANSWERS)
        self.answer_clicks += 1
        self.screen.click(*self.client(window, x + self.rng.randint(3, w - 4),
                                       y + self.rng.randint(3, h - 4)))

    def first_write(self, window):
        """One answer click; returns the seconds until it reached the file."""
        before = self.check_file("before the first click of a start")
        started = time.monotonic()
        self.click_answer(window)

        def written():
            return sum(self.check_file("while waiting for the first write")) > sum(before)
        try:
            wait_for("the first click to reach the settings file", written, 60)
        except Failure:
            fail("the first answer click after a kill did not reach the settings file "
                 "within 60 s")
        took = time.monotonic() - started
        self.first_writes.append(took)
        if took > FIRST_WRITE_BOUND:
            fail(f"the first write after a kill took {took:.1f} s")

    def check_cleared(self):
        """What killed runs left is gone once a start has written."""
        now = self.program.leftovers()
        stale = sorted(name for name, made in self.pending.items() if now.get(name) == made)
        if stale:
            fail(f"left by killed runs and still there after the next start wrote: {stale}")
        self.pending = {}

    def window_gone(self):
        wait_for("the killed program's window to go",
                 lambda: all(w[1] != CAPTION for w in self.screen.windows()), 30)

    # ---- one round ----

    def round(self, number):
        started = time.monotonic()
        self.program.start()
        if self.rng.random() < STARTUP_KILL_SHARE:
            time.sleep(self.rng.uniform(0, 0.4))
            self.startup_kills += 1
        else:
            window = self.main_window(started)
            self.reach_question(window)
            self.first_write(window)
            self.check_cleared()
            deadline = time.monotonic() + self.rng.uniform(0, BURST_SECONDS)
            while time.monotonic() < deadline:
                self.click_answer(window)
                time.sleep(CLICK_GAP)
        if self.program.ended():
            fail(f"the program ended by itself in round {number} ({self.program.ended()})")
        self.program.kill()
        self.kills += 1
        self.window_gone()
        self.check_file(f"after kill {number}")
        left = self.program.leftovers()
        for name, made in set(left.items()) - set(self.pending.items()):
            kind = "lock" if name.endswith(".lock") else "temporary"
            self.leftovers_made[kind] = self.leftovers_made.get(kind, 0) + 1
        self.pending.update(left)
        self.most_leftovers = max(self.most_leftovers, len(left))

    def close_normally(self):
        started = time.monotonic()
        self.program.start()
        window = self.main_window(started)
        self.reach_question(window)
        self.first_write(window)
        self.check_cleared()
        self.screen.close_window(window[0])
        try:
            self.program.process.wait(30)
        except Exception:
            fail("the program did not end within 30 s of its window being closed")
        if self.program.process.returncode != 0:
            fail(f"closing the window ended the program with {self.program.ended()}")
        self.check_file("after a normal end")
        if self.program.leftovers():
            fail(f"files left beside the settings file after a normal end: "
                 f"{sorted(self.program.leftovers())}")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    log(f"e2e_kill: seed {SEED} (replay with SUMQUILL_KILL_SEED={SEED}), {ROUNDS} kills")
    work = Workspace("sumquill-kill.")
    rounds = None
    program = None
    screen = None
    try:
        display = start_xvfb(work)
        program = Program(work, executable, display, audio_environment(work))
        screen = Screen(display)
        work.on_exit(screen.close)
        program.seed_settings(Animated_Buttons="No")
        rounds = Rounds(screen, program)

        # A first start completes the settings file and gives the counters a start.
        started = time.monotonic()
        program.start()
        window = rounds.main_window(started)
        rounds.start_counters = rounds.check_file("after the first start")
        rounds.reach_question(window)
        rounds.first_write(window)
        program.kill()
        rounds.window_gone()
        rounds.check_file("after the first kill")
        rounds.pending.update(program.leftovers())

        began = time.monotonic()
        for number in range(1, ROUNDS + 1):
            rounds.round(number)
        rounds.close_normally()
        took = time.monotonic() - began

        final = rounds.seen
        log(f"e2e_kill: {rounds.kills} kills survived in {took:.1f} s "
            f"({rounds.startup_kills} during start-up); "
            f"{rounds.answer_clicks} answer clicks sent, counters "
            f"Correct {rounds.start_counters[0]} -> {final[0]}, "
            f"Wrong {rounds.start_counters[1]} -> {final[1]}, never lower than seen before")
        log(f"  longest start after a kill {max(rounds.starts):.2f} s, longest first write "
            f"{max(rounds.first_writes):.2f} s")
        made = ", ".join(f"{n} {kind}" for kind, n in sorted(rounds.leftovers_made.items()))
        log(f"  files left by kills: {made or 'none'}; at most {rounds.most_leftovers} at "
            f"once, all gone once the next start had written")
        log("e2e_kill: passed")
        return 0
    except Failure as failure:
        log(f"FAIL: {failure}")
        if rounds is not None:
            log(f"  seed {SEED}; kills so far {rounds.kills}; longest start "
                f"{max(rounds.starts, default=0):.2f} s, longest first write "
                f"{max(rounds.first_writes, default=0):.2f} s")
        if screen is not None:
            record_screen(screen, f"kill-{SEED}")
        if program is not None:
            log(f"  program {program.ended() or 'running, state ' + program.state()}")
            log(f"  beside the settings file: {sorted(program.leftovers())}")
            log("--- program output:\n" + program.log_tail())
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
