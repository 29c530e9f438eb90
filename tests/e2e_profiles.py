"""End to end: two children on one account, in the real program under a private
X server. A grown-up adds them through the popup's Children dialog; the program
then asks who is playing, and each child plays a set of ten, the answers
pressed from the keyboard, the second child chosen from the popup. The history
file, read with sqlite3, keeps each child's set apart; the title names the
child. Started again, the program asks at once, with the child who played last
first; the guest's answers are kept nowhere.

    /usr/bin/python3 e2e_profiles.py PATH_TO_SUMQUILL

With SUMQUILL_E2E_SHOTS set to a folder, pictures of the question at start and
of the main window naming the child are kept there.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, CLIENT_SIZE, STATISTICS_TITLE, Failure, Program, Workspace,
                         fail, log, private_runtime, report_failure, start_xvfb, stored_counters,
                         wait_for)
from e2e_screen import Screen, shot

TIMEOUT = 20
KEY_DELAY = 0.03
WHO = "Who is playing?"
CHILDREN = "Children"
GUEST = "Guest"
DASH = " \u2014 "
MENU_CLICK = (60, 143)
ADD_CLICK = (60, 23)
LEVEL_ONE_CLICK = (70, 42)
BACK_CLICK = (51, 140)
# Points of the operation menu at rest: on a control (True) or the background (False).
OPERATION_MENU = {(14, 14): True, (94, 54): True, (254, 134): True, (14, 134): True,
                  (200, 60): False, (300, 75): False}
# The popup's entries in order; "Who is playing?" only once there are children.
SETTINGS, PROGRESS, ABOUT, WHO_ENTRY, CHILDREN_ENTRY = range(1, 6)


class Session:
    """One run of the program, seen and driven as a child at the keyboard."""

    def __init__(self, screen, program):
        self.screen = screen
        self.program = program
        self.main = None

    def keys(self, *chords):
        self.screen.keys(*chords, delay=KEY_DELAY)

    def find_main(self):
        """The main window, whatever its title says of the player."""
        def look():
            found = [w for w in self.screen.windows()
                     if w[1].startswith(CAPTION) and tuple(w[5:7]) == CLIENT_SIZE]
            return found[0] if found else None
        self.main = wait_for("the main window", look, TIMEOUT)
        return self.main

    def title(self):
        return self.screen.title(self.main[0])

    def wait_title(self, wanted):
        wait_for(f"the title {wanted!r}", lambda: self.title() == wanted, TIMEOUT, 0.05)

    def click(self, point):
        self.screen.click(self.main[3] + point[0], self.main[4] + point[1])

    def popup_entry(self, downs):
        """Opens the popup at the menu button and chooses its entry number DOWNS
        with the arrows (a popup opened by the mouse has none chosen)."""
        self.screen.give_keyboard(self.main[0], TIMEOUT)
        before = len(self.screen.windows())
        self.click(MENU_CLICK)
        self.screen.wait_more_windows(before, "the popup menu", TIMEOUT)
        time.sleep(0.3)  # the popup takes the keyboard just after it shows
        self.keys(*["Down"] * downs, "Return")

    def has_keyboard(self, title):
        """Waits for the window titled TITLE, until it has the keyboard: keys
        sent sooner go to the window before it."""
        self.screen.find_with_keyboard(title, TIMEOUT)

    def choose(self, downs, shot_name=None):
        """In the question who is playing, the choice DOWNS below the first."""
        self.has_keyboard(WHO)
        if shot_name:
            time.sleep(0.3)  # drawn
            shot(self.screen, shot_name)
        self.keys(*["Down"] * downs, "space")
        self.screen.wait_gone(WHO, "the choice to close the question", TIMEOUT)

    def counters(self):
        return stored_counters(self.program.ini)

    def until_judged(self, clicks, what):
        return wait_for(what, lambda: (c := self.counters()) and sum(c) == clicks and c,
                        TIMEOUT, 0.05)

    def answer_question(self, number):
        """Space on the first answer, then Tab and Space until one is right."""
        correct = self.counters()[0]
        for answer in range(1, 5):
            stored = self.counters()
            self.keys("space")
            stored = self.until_judged(sum(stored) + 1,
                                       f"answer {answer} of question {number} to be judged")
            if stored[0] != correct:
                return
            self.keys("Tab")
        fail(f"question {number}: no answer was judged right")

    def play_set(self):
        """A set of ten on addition level 1: the menus by mouse, the answers by keys."""
        self.screen.give_keyboard(self.main[0], TIMEOUT)
        self.click(ADD_CLICK)
        self.click(LEVEL_ONE_CLICK)
        time.sleep(0.2)
        for number in range(1, 11):
            self.answer_question(number)
            self.keys("Return")  # Next
        self.screen.find(STATISTICS_TITLE, TIMEOUT)
        self.keys("Return")
        self.screen.wait_gone(STATISTICS_TITLE, "the statistics window to close", TIMEOUT)

    def quit(self):
        self.screen.close_window(self.main[0])
        wait_for("the program to end", lambda: self.program.ended(), TIMEOUT, 0.05)


def history_rows(history, query):
    read = subprocess.run(["sqlite3", "-json", history, query], capture_output=True, text=True)
    if read.returncode != 0:
        fail(f"sqlite3 cannot read the history: {read.stderr}")
    return json.loads(read.stdout or "[]")


def sets_by_child(history):
    """{child name or None: [questions of each set]}"""
    rows = history_rows(history,
                        "SELECT c.name AS child, s.id AS set_id, COUNT(q.id) AS questions "
                        "FROM sets s LEFT JOIN children c ON c.id = s.child_id "
                        "LEFT JOIN questions q ON q.set_id = s.id GROUP BY s.id ORDER BY s.id")
    found = {}
    for row in rows:
        found.setdefault(row["child"], []).append(row["questions"])
    return found


def run(work, executable):
    display = start_xvfb(work, "1024x768x24")
    screen = Screen(display)
    work.on_exit(screen.close)
    program = Program(work, executable, display, private_runtime(work))
    program.seed_settings(Animated_Buttons="No", Play_Sounds="No")
    history = os.path.join(program.env["XDG_DATA_HOME"], "sumquill", "history.sqlite")
    session = Session(screen, program)
    try:
        # A first start knows no child: nothing is asked, no history made.
        program.start()
        session.find_main()
        time.sleep(1)
        if screen.on_view(WHO) or os.path.exists(history):
            fail("a first start asked who is playing, or made a history file")

        # A grown-up adds two children; the program then asks who plays.
        session.popup_entry(CHILDREN_ENTRY - 1)  # "Who is playing?" is not offered yet
        session.has_keyboard(CHILDREN)
        for name in ("Anna", "Ben"):
            screen.type_text(name, 0.01)
            session.keys("Return")  # Add, the dialog's default button
            time.sleep(0.3)
        session.keys("Escape")
        screen.wait_gone(CHILDREN, "Escape to close the children dialog", TIMEOUT)
        session.choose(0)
        first = session.title().partition(DASH)[2]
        if first not in ("Anna", "Ben"):
            fail(f"the title {session.title()!r} names no child")
        second = "Ben" if first == "Anna" else "Anna"
        wait_for("the operation menu to be drawn again",
                 lambda: screen.shows(session.main[3:5], OPERATION_MENU), TIMEOUT, 0.05)
        shot(screen, "main-window-with-child")
        session.play_set()

        # The other child, chosen from the popup.
        session.popup_entry(WHO_ENTRY)
        session.choose(1)
        session.wait_title(CAPTION + DASH + second)
        session.play_set()
        session.quit()

        kept = sets_by_child(history)
        if kept != {first: [10], second: [10]}:
            fail(f"the sets kept by child are {kept}, expected one of ten each for "
                 f"{first} and {second}")

        # Started again, the program asks at once, the child who played last first.
        program.start()
        session.find_main()
        session.choose(0, "who-is-playing-at-start")
        session.wait_title(CAPTION + DASH + second)
        # The guest's question is kept nowhere.
        session.popup_entry(WHO_ENTRY)
        session.choose(2)
        session.wait_title(CAPTION + DASH + GUEST)
        session.screen.give_keyboard(session.main[0], TIMEOUT)
        session.click(ADD_CLICK)
        session.click(LEVEL_ONE_CLICK)
        time.sleep(0.2)
        session.answer_question(1)
        session.click(BACK_CLICK)
        time.sleep(0.5)
        session.quit()
        kept = sets_by_child(history)
        if kept != {first: [10], second: [10]}:
            fail(f"after the guest's question the sets kept by child are {kept}")
    except Failure as failure:
        report_failure(failure, program, screen, "profiles-failure")
        return 1
    log(f"e2e_profiles: {first} and {second} added in the Children dialog, asked at start, "
        "a set each kept apart, the title naming the child; the guest kept nothing")
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    work = Workspace("sumquill-profiles.")
    try:
        return run(work, os.path.abspath(sys.argv[1]))
    except Failure as failure:
        report_failure(failure)
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
