"""The history of answers when the real program is killed with SIGKILL at random
moments while questions are answered and closed with Next.

    /usr/bin/python3 e2e_history_kill.py PATH_TO_SUMQUILL

Each round starts the program on a private X server (menus still, sounds off),
picks an operation and a level, and answers question after question: answers
are clicked in a random order until the settings file's "Correct" counter
shows the right one was judged, then Next. A question counts as acknowledged
once the program has shown the next question (its feedback gone) after it:
by then the program has taken a later input. The kill comes at a random moment,
also in the middle of a question or just after a right click. After every kill:
  - sqlite3 opens the history and PRAGMA integrity_check says ok;
  - every acknowledged question is there, and no more than were solved;
  - no question is there twice and every set's count matches its questions.
The seed is printed first; SUMQUILL_HISTORY_KILL_SEED replays a run and
SUMQUILL_HISTORY_KILL_ROUNDS changes the number of kills.
"""

import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, STATISTICS_TITLE, Failure, Program, Screen, Workspace,
                         counters, fail, log, record_screen, start_xvfb, wait_for)

ROUNDS = int(os.environ.get("SUMQUILL_HISTORY_KILL_ROUNDS", "40"))
SEED = int(os.environ.get("SUMQUILL_HISTORY_KILL_SEED",
                          str(random.SystemRandom().randrange(1 << 32))))
START_BOUND = 40.0
ANSWER_BOUND = 20.0
ROUND_SECONDS = 4.0

OPERATION = (60, 23)
LEVEL = (70, 42)
ANSWERS = [(51, 78), (137, 78), (223, 78), (309, 78)]
NEXT = (317, 144)
FEEDBACK = (90, 118, 180, 34)  # where the right or wrong words show


class Killed(Exception):
    """The moment for the kill has come."""


class Rounds:
    def __init__(self, screen, program, history):
        self.screen = screen
        self.program = program
        self.history = history
        self.rng = random.Random(SEED)
        self.acknowledged = 0
        self.solved = 0
        self.deadline = 0.0
        self.right_click_kills = 0
        self.stored = []

    def at(self, window, point):
        return window[3] + point[0], window[4] + point[1]

    def maybe_kill(self):
        if time.monotonic() >= self.deadline:
            raise Killed()

    def feedback_shown(self, window):
        x, y, w, h = FEEDBACK
        rows = self.screen.pixels(window[3] + x, window[4] + y, w, h)
        # Lime or red words on the navy window; navy and the black shadow otherwise.
        return any(r > 100 or g > 100 for row in rows for r, g, b in row)

    def question_shown(self, window):
        # The light faces of all four answer buttons: the level menu's first
        # button covers one of these points, never all four.
        row = self.screen.pixels(window[3], window[4] + 53, 360, 1)[0]
        return all(min(row[x]) > 150 for x, _ in ANSWERS)

    def reach_question(self, window):
        def shown():
            if self.question_shown(window):
                return True
            for title in (w[1] for w in self.screen.windows()):
                if title == STATISTICS_TITLE:
                    self.screen.key("Return")
                    time.sleep(0.05)
            self.screen.click(*self.at(window, OPERATION))
            self.screen.click(*self.at(window, LEVEL))
            time.sleep(0.05)
            return self.question_shown(window)
        wait_for("the question screen", shown, START_BOUND)

    def answer(self, window):
        """Solves the question on view and closes it with Next."""
        for choice in self.rng.sample(range(4), 4):
            self.maybe_kill()
            right, wrong = counters(self.program.read_settings())
            self.screen.click(*self.at(window, ANSWERS[choice]))
            self.maybe_kill()  # a kill while the click is on its way
            now = wait_for("a click to be judged", lambda: (
                lambda c: c if sum(c) > right + wrong else None)(
                    counters(self.program.read_settings())), ANSWER_BOUND)
            if now[0] > right:
                break
        self.solved += 1
        if self.rng.random() < 0.15:
            self.right_click_kills += 1
            self.deadline = time.monotonic()  # kill just after the right click
        self.maybe_kill()
        self.screen.click(*self.at(window, NEXT))
        # The next question (feedback gone), or the statistics after the tenth.
        def moved_on():
            if any(w[1] == STATISTICS_TITLE for w in self.screen.windows()):
                return True
            return not self.feedback_shown(window)
        wait_for("Next to show the next question", moved_on, ANSWER_BOUND)
        self.acknowledged += 1
        if any(w[1] == STATISTICS_TITLE for w in self.screen.windows()):
            self.screen.key("Return")
            wait_for("the statistics window to close",
                     lambda: all(w[1] != STATISTICS_TITLE for w in self.screen.windows()),
                     ANSWER_BOUND)
            # Back takes the finished set's question screen away first.
            wait_for("the operation menu", lambda: not self.question_shown(window), ANSWER_BOUND)
            self.reach_question(window)

    def check_history(self, when):
        if not os.path.exists(self.history):
            if self.acknowledged:
                fail(f"no history file {when}, {self.acknowledged} questions acknowledged")
            return
        def query(sql):
            done = subprocess.run(["sqlite3", "-batch", self.history, sql], capture_output=True,
                                  text=True, timeout=60)
            if done.returncode != 0:
                fail(f"sqlite3 cannot read the history {when}: {done.stderr.strip()}")
            return done.stdout.strip()
        integrity = query("PRAGMA integrity_check")
        if integrity != "ok":
            fail(f"the history is damaged {when}: {integrity}")
        stored = int(query("SELECT COUNT(*) FROM questions"))
        if stored < self.acknowledged:
            fail(f"{stored} questions in the history {when}, {self.acknowledged} acknowledged")
        if stored > self.solved:
            fail(f"{stored} questions in the history {when}, only {self.solved} solved")
        doubles = query("SELECT COUNT(*) FROM (SELECT set_id, number FROM questions "
                        "GROUP BY set_id, number HAVING COUNT(*) > 1)")
        if doubles != "0":
            fail(f"{doubles} questions stored twice {when}")
        mismatched = query("SELECT COUNT(*) FROM sets s WHERE answered != "
                           "(SELECT COUNT(*) FROM questions q WHERE q.set_id = s.id)")
        if mismatched != "0":
            fail(f"{mismatched} sets whose count does not match their questions {when}")
        self.stored.append(stored)
        # A question solved but not acknowledged may or may not be there; from
        # here on, what is stored is what counts.
        self.solved = self.acknowledged = stored

    def round(self, number):
        started = time.monotonic()
        self.program.start()
        window = self.screen.find_main(START_BOUND)
        self.deadline = time.monotonic() + self.rng.uniform(0.2, ROUND_SECONDS)
        try:
            self.reach_question(window)
            while True:
                self.answer(window)
        except Killed:
            pass
        if self.program.ended():
            fail(f"the program ended by itself in round {number} ({self.program.ended()})")
        self.program.kill()
        wait_for("the killed program's window to go",
                 lambda: all(w[1] != CAPTION for w in self.screen.windows()), 30)
        self.check_history(f"after kill {number} ({time.monotonic() - started:.1f} s)")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    log(f"e2e_history_kill: seed {SEED} (replay with SUMQUILL_HISTORY_KILL_SEED={SEED}), "
        f"{ROUNDS} kills")
    work = Workspace("sumquill-history-kill.")
    screen = program = rounds = None
    try:
        display = start_xvfb(work)
        program = Program(work, executable, display, {})
        screen = Screen(display)
        work.on_exit(screen.close)
        program.seed_settings(Animated_Buttons="No", Play_Sounds="No")
        history = os.path.join(program.env["XDG_DATA_HOME"], "sumquill", "history.sqlite")
        rounds = Rounds(screen, program, history)
        began = time.monotonic()
        for number in range(1, ROUNDS + 1):
            rounds.round(number)
        log(f"e2e_history_kill: {ROUNDS} kills in {time.monotonic() - began:.1f} s; "
            f"{rounds.stored[-1] if rounds.stored else 0} questions in the history, every "
            f"acknowledged one kept; {rounds.right_click_kills} kills just after a right click; "
            "integrity ok after each kill")
        log("e2e_history_kill: passed")
        return 0
    except Failure as failure:
        log(f"FAIL: {failure}")
        if screen is not None:
            record_screen(screen, f"history-kill-{SEED}")
        if program is not None:
            log("--- program output:\n" + program.log_tail())
        return 1
    finally:
        work.on_exit(lambda: None)
        work.close()


if __name__ == "__main__":
    sys.exit(main())
