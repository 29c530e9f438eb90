"""End to end: the real program under a private X server, played with real mouse
clicks as a child would: through the menus and two whole sets of ten, one with
the menus moving and closed with Enter, one without and closed with OK.

    /usr/bin/python3 e2e_main_window.py PATH_TO_SUMQUILL

The program cannot tell us which answer is right, so every question gets a
click on each of its four answers: one is judged right and three wrong, and
each question counts as wrong for the set. What is checked is what a user sees
(window titles, buttons on screen, the colour of the feedback) and what the
program stored (the lifetime counters in the settings file). With
SUMQUILL_E2E_SHOTS set to a folder, a picture of each screen is kept there.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, CLIENT_SIZE, STATISTICS_TITLE, centre, fail, read_values,
                         run_program, stored_counters, wait_for)
from e2e_screen import shot

TIMEOUT = 20  # seconds for anything to show; the intro alone takes 3.5

# A point inside each control, clear of its text and its rounded border.
OPERATION_POINTS = ((14, 14), (94, 54), (174, 94), (254, 134))  # Button1 to Button4
MENU_POINT = (14, 134)  # BitBtn1
LEVEL_POINTS = ((24, 34), (24, 74), (24, 114))  # Button5 to Button7
# Inside Button7 only once it has landed: no other control of the two menus covers it.
LEVEL_THREE_LANDED = (115, 132)
LEVEL_ONE_ONLY = (110, 40)  # inside Button5 and no control of the question screen
ANSWER_POINTS = ((20, 52), (106, 52), (192, 52), (278, 52))  # Button8 to Button11
ANSWER_ONLY = ((200, 60), (300, 75))  # inside answer buttons, clear of every menu button
# Where to click: the middle of each control.
OPERATION_CLICKS = [centre(f"Button{n}") for n in (1, 2, 3, 4)]
LEVEL_CLICKS = [centre(f"Button{n}") for n in (5, 6, 7)]
ANSWER_CLICKS = [centre(f"Button{n}") for n in (8, 9, 10, 11)]
NEXT_CLICK = centre("Button12")
OK_CLICK = (108, 179)  # on the statistics window
STATISTICS_SIZE = (218, 208)


def operation_menu(origin):
    return lambda screen: screen.shows(origin, {
        **{p: True for p in OPERATION_POINTS}, MENU_POINT: True,
        **{p: False for p in ANSWER_ONLY}, LEVEL_THREE_LANDED: False})


def level_menu(origin):
    return lambda screen: screen.shows(origin, {
        LEVEL_POINTS[0]: True, LEVEL_POINTS[1]: True, LEVEL_THREE_LANDED: True,
        OPERATION_POINTS[0]: False, OPERATION_POINTS[3]: False})


def question(origin):
    return lambda screen: screen.shows(origin, {
        **{p: True for p in ANSWER_POINTS}, LEVEL_ONE_ONLY: False})


def feedback(screen, origin):
    """The feedback label, between Back and Next under the answer buttons: lime
    when right and red when wrong, each blended only with navy and its black
    shadow. "correct", "wrong" or "none"."""
    rows = screen.pixels(origin[0] + 90, origin[1] + 118, 180, 34)
    red = max(p[0] for row in rows for p in row)
    green = max(p[1] for row in rows for p in row)
    if red == 0 and green == 0:
        return "none"
    if red == 0:
        return "correct"
    if green == 0:
        return "wrong"
    return f"unclear ({red} {green})"


class Player:
    def __init__(self, screen, program, origin):
        self.screen = screen
        self.program = program
        self.origin = origin

    def click(self, point, origin=None):
        x, y = origin or self.origin
        self.screen.click(x + point[0], y + point[1])

    def until(self, what, shown):
        wait_for(what, lambda: shown(self.screen), TIMEOUT, 0.05)

    def counters(self):
        return stored_counters(self.program.ini)

    def expect_counters(self, correct, wrong):
        if self.counters() != (correct, wrong):
            fail(f"stored counters {self.counters()}, expected Correct={correct} Wrong={wrong}")

    def until_judged(self, clicks, what):
        """Waits until the stored counters add up to CLICKS; returns them."""
        return wait_for(what, lambda: (c := self.counters()) and sum(c) == clicks and c,
                        TIMEOUT, 0.05)

    def play_set(self, correct_before):
        """Plays a whole set once its first question shows: every answer of every
        question, then Next. Leaves the statistics window open."""
        stored = self.counters()
        for number in range(1, 11):
            self.until(f"question {number}", question(self.origin))
            for answer in range(4):
                correct = stored[0]
                self.click(ANSWER_CLICKS[answer])
                stored = self.until_judged(
                    sum(stored) + 1, f"answer {answer + 1} of question {number} to be judged")
                # The feedback's colour is looked at on the first question only:
                # the stored counters already tell how every click was judged.
                if number == 1:
                    kind = "wrong" if stored[0] == correct else "correct"
                    wait_for(f"the {kind} feedback of question {number}",
                             lambda: feedback(self.screen, self.origin) == kind, TIMEOUT, 0.05)
            if number == 1:
                shot(self.screen, f"4-question-answered-{correct_before}")
            if stored[0] != correct_before + number:
                fail(f"question {number}: not exactly one answer was judged right")
            self.click(NEXT_CLICK)
            # Next hides the feedback of the question it closes.
            if number != 10:
                wait_for(f"Next after question {number}",
                         lambda: feedback(self.screen, self.origin) == "none", TIMEOUT, 0.05)

    def statistics_window(self):
        window = self.screen.find(STATISTICS_TITLE, TIMEOUT)
        if tuple(window[5:7]) != STATISTICS_SIZE:
            fail(f"the statistics window's client is {window[5]}x{window[6]}, not 218x208")
        return window


def check(work, program, screen):
    # The title bar shows exactly the stored caption, in both the old property
    # (WM_NAME) and the one desktops read first (_NET_WM_NAME).
    main = screen.find_main(TIMEOUT)
    player = Player(screen, program, main[3:5])
    stored_caption = read_values(program.ini).get("Interface", {}).get("Caption", "")
    if stored_caption != CAPTION:
        fail(f"the stored caption is {stored_caption!r}")
    old, new, utf8 = screen.names(main[0])
    if old != CAPTION:
        fail(f"the main window is titled {old!r}, not {CAPTION!r}")
    if new != CAPTION or not utf8:
        fail(f"the main window's _NET_WM_NAME is not {CAPTION!r} in UTF8_STRING: {new!r}")
    if tuple(main[5:7]) != CLIENT_SIZE:
        fail(f"the client area is {main[5]}x{main[6]}, not 360x165")
    player.expect_counters(0, 0)

    # First set: moving menus, closed with Enter.
    player.until("the intro to bring in the operation menu", operation_menu(player.origin))
    shot(screen, "1-operation-menu")
    player.click(OPERATION_CLICKS[0])
    player.until("the level buttons to drop in", level_menu(player.origin))
    shot(screen, "2-level-menu")
    player.click(LEVEL_CLICKS[0])
    player.until("the first question", question(player.origin))
    shot(screen, "3-question")
    player.play_set(0)
    player.statistics_window()
    shot(screen, "5-statistics")
    player.expect_counters(10, 30)
    screen.keys("Return")
    screen.wait_gone(STATISTICS_TITLE, "Enter to close the statistics window", TIMEOUT)
    player.until("the operation menu to come back", operation_menu(player.origin))

    # Second set: still menus, read at the moment of use, closed with OK.
    with open(program.ini, encoding="utf-8") as ini:
        text = ini.read()
    with open(program.ini + ".new", "w", encoding="utf-8") as ini:
        ini.write(re.sub(r"(?m)^Animated%20Buttons=.*$", "Animated%20Buttons=No", text))
    os.replace(program.ini + ".new", program.ini)
    player.click(OPERATION_CLICKS[1])
    player.until("the level menu", level_menu(player.origin))
    player.click(LEVEL_CLICKS[1])
    player.play_set(10)
    statistics = player.statistics_window()
    player.click(OK_CLICK, statistics[3:5])
    screen.wait_gone(STATISTICS_TITLE, "OK to close the statistics window", TIMEOUT)
    player.until("the operation menu to come back", operation_menu(player.origin))
    shot(screen, "6-back-at-menu")
    player.expect_counters(20, 60)
    # The main window is still the same one and keeps its caption.
    if screen.title(main[0]) != CAPTION:
        fail("the main window lost its caption")
    if program.ended():
        fail(f"the program has ended ({program.ended()})")
    return "two sets of ten played, 80 clicks judged"


def main():
    # Silent, so that no audio server is needed; moving menus for the first set.
    # Start-up seeds everything else.
    return run_program(check, "640x480x24", Animated_Buttons="Yes", Play_Sounds="No")


if __name__ == "__main__":
    sys.exit(main())
