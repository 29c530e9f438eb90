"""End to end with the keyboard alone: the real program under a private X server,
driven by key events only (not one mouse event), with moving menus as at a first
start. The menu button's popup opens both dialogs and the progress window, which
close with Esc and Enter; then a whole set is played with Tab, Space, the
level's digit and Enter, the statistics window is closed with Enter, and the
operation menu that comes back takes the keys again.

    /usr/bin/python3 e2e_keyboard.py PATH_TO_SUMQUILL

Every answer of every question is pressed in turn (Space, Tab, Space...), so one
is judged right and three wrong; the stored counters say how each key was taken.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import STATISTICS_TITLE, fail, run_program, stored_counters, wait_for

TIMEOUT = 20  # seconds for anything to show; the intro alone takes 3.5
KEY_DELAY = 0.03  # between the keys of one go, as a quick typist

# Points of the main window's client: inside a control (True) or on the navy
# background (False) on each screen.
OPERATION_MENU = {(14, 14): True, (94, 54): True, (174, 94): True, (254, 134): True,
                  (14, 134): True, (200, 60): False, (300, 75): False}
LEVEL_MENU = {(24, 34): True, (24, 74): True, (115, 132): True, (14, 14): False}
QUESTION = {(20, 52): True, (106, 52): True, (192, 52): True, (278, 52): True,
            (110, 40): False}
FIRST_ANSWER = (16, 48, 70, 60)  # Button8, x y w h


class Keyboard:
    def __init__(self, screen, program, main):
        self.screen = screen
        self.program = program
        self.main = main[0]
        self.origin = main[3:5]

    def keys(self, *chords):
        # Keys go to the window that has the X keyboard focus; with no window
        # manager the program asks for it itself when a dialog shows.
        self.screen.keys(*chords, delay=KEY_DELAY)

    def shown(self, what, points):
        wait_for(what, lambda: self.screen.shows(self.origin, points), TIMEOUT, 0.05)

    def give_main_the_keyboard(self):
        # With no window manager nobody hands the main window the keyboard, at
        # start or when a dialog has gone: do what a window manager does. Without
        # it the window is never active, so Qt draws no focus and takes no Alt
        # accelerators.
        self.screen.give_keyboard(self.main, TIMEOUT)

    def open_popup(self):
        """Opens the menu button's popup with Space (the menu button has the
        focus) and leaves the window with a popup on view."""
        before = len(self.screen.windows())
        self.keys("space")
        self.screen.wait_more_windows(before, "the popup menu", TIMEOUT)

    def open_and_close(self, downs, title, closing_key):
        self.open_popup()
        self.keys(*["Down"] * downs, "Return")  # a popup opened by a key has its first entry chosen
        self.screen.find_with_keyboard(title, TIMEOUT)
        self.keys(closing_key)
        self.screen.wait_gone(title, f"{closing_key} to close {title}", TIMEOUT)
        self.give_main_the_keyboard()

    def first_answer(self):
        x, y, w, h = FIRST_ANSWER
        return self.screen.pixels(self.origin[0] + x, self.origin[1] + y, w, h)

    def counters(self):
        return stored_counters(self.program.ini)

    def until_judged(self, clicks, what):
        return wait_for(what, lambda: (c := self.counters()) and sum(c) == clicks and c,
                        TIMEOUT, 0.05)


def check(work, program, screen):
    hands = Keyboard(screen, program, screen.find_main(TIMEOUT))
    hands.give_main_the_keyboard()
    hands.shown("the intro to bring in the operation menu", OPERATION_MENU)

    # The menu button and the windows of its popup. The operation menu's
    # first button has the focus; four Tabs reach the menu button.
    hands.keys("Tab", "Tab", "Tab", "Tab")
    hands.open_and_close(0, "Settings", "Escape")
    hands.open_and_close(1, "Progress", "Escape")
    hands.open_and_close(2, "About Sumquill", "Return")

    # A whole set.
    hands.keys("Tab")  # from the menu button round to Button1: nothing else is on view
    hands.keys("space")
    hands.shown("the level buttons to drop in", LEVEL_MENU)
    hands.keys("1")  # the level's digit alone
    for number in range(1, 11):
        hands.shown(f"question {number}", QUESTION)
        # The first answer has the focus on every new question, and shows it.
        if number == 1:
            focused = hands.first_answer()
            hands.keys("Tab")
            wait_for("the focus frame to leave the first answer",
                     lambda: hands.first_answer() != focused, TIMEOUT, 0.05)
            hands.keys("shift+Tab")
            wait_for("Shift+Tab to bring the focus frame back",
                     lambda: hands.first_answer() == focused, TIMEOUT, 0.05)
        for answer in range(1, 5):
            stored = hands.counters()
            hands.keys("space")
            hands.until_judged(sum(stored) + 1,
                               f"answer {answer} of question {number} to be judged")
            if answer != 4:
                hands.keys("Tab")
        if hands.counters()[0] != number:
            fail(f"question {number}: not exactly one answer was judged right")
        hands.keys("Return")  # Next, the default button once the right answer is in

    screen.find(STATISTICS_TITLE, TIMEOUT)
    if hands.counters() != (10, 30):
        fail(f"stored counters {hands.counters()}, expected Correct=10 Wrong=30")
    hands.keys("Return")
    screen.wait_gone(STATISTICS_TITLE, "Enter to close the statistics window", TIMEOUT)
    hands.give_main_the_keyboard()
    hands.shown("the operation menu to come back", OPERATION_MENU)

    # The menu that came back takes the keys.
    hands.keys("space")
    hands.shown("the level buttons for a second set", LEVEL_MENU)
    hands.keys("alt+3")  # the level button's accelerator
    hands.shown("the second set's first question", QUESTION)
    hands.keys("space")
    hands.until_judged(41, "the second set's first answer to be judged")
    if program.ended():
        fail(f"the program has ended ({program.ended()})")
    return ("both dialogs, the progress window and a whole set from the keyboard "
            "alone, no mouse event sent")


def main():
    return run_program(check, "640x480x24", Animated_Buttons="Yes", Play_Sounds="No")


if __name__ == "__main__":
    sys.exit(main())
