"""End to end: a fact missed in an ordinary set comes back in a practice set.
The real program under a private X server, read and pressed over a private
AT-SPI bus as a screen reader does, with the digit key for the practice set.

    /usr/bin/python3 e2e_practice.py PATH_TO_SUMQUILL

A child plays an ordinary set of multiplication and answers the first
question wrong before the right answer, every other one right at once. The
level menu of multiplication, which offered no practice before, then offers it
for one fact; the key 4 starts the practice set, whose first question is the
fact missed. Played right through, the set ends with the statistics window
like any set, and the fact no longer waits. With SUMQUILL_E2E_SHOTS set to a
folder, a picture of the level menu with practice waiting is kept there.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_accessibility import (QUESTION, Atspi, answer_of, application, find, find_one,  # noqa: E402
                               press, private_session, start_program, wait_for, wait_gone,
                               wait_one, wait_window)
from e2e_harness import CAPTION, Failure, Workspace, fail, start_xvfb, stored_counters  # noqa: E402
from e2e_screen import Screen, shot  # noqa: E402

TIMEOUT = 20
PRACTICE = r"Practise: (\d+) waiting"


def level_menu(main, operation):
    press(find_one(main, operation, name=operation, role_name="push button"))
    return wait_one(main, "Level 1", name="Level 1", role_name="push button")


def answer(main, number, wrong_first):
    """Answers the question on view, with a wrong answer first if asked to;
    returns its words."""
    question = wait_one(main, f"question {number}", pattern=QUESTION, role_name="label")
    text = question.get_name()
    right = answer_of(text)
    answers = find(main, role_name="push button", pattern=r"\d+")
    if len(answers) != 4 or right not in [a.get_name() for a in answers]:
        fail(f"question {text!r}: answers {[a.get_name() for a in answers]}")
    if wrong_first:
        press(next(a for a in answers if a.get_name() != right))
    press(next(a for a in answers if a.get_name() == right))
    solved = text.replace("what?", right + ".")
    wait_for(f"{text!r} to be solved", lambda: question.get_name() == solved)
    return text


def play_to_the_end(app, main):
    """Answers every question of the set on view right at once, then closes its
    statistics window. Returns the questions asked."""
    asked = []
    while not window_titled(app, "Statistics"):
        if len(asked) == 20:
            fail(f"the set does not end: {asked}")
        text = answer(main, len(asked) + 1, False)
        asked.append(text)
        press(find_one(main, "Next", name="Next", role_name="push button"))
        wait_for("the next question or the statistics",
                 lambda: window_titled(app, "Statistics") or question_open(main))
    statistics = wait_window(app, "Statistics")
    press(find_one(statistics, "OK", name="OK", role_name="push button"))
    wait_gone(app, "Statistics")
    return asked


def window_titled(app, title):
    return any(t.get_name() == title and t.get_state_set().contains(Atspi.StateType.SHOWING)
               for t in (app.get_child_at_index(i) for i in range(app.get_child_count())) if t)


def question_open(main):
    """A question is on view and not yet solved: once solved it reads with its answer."""
    return len(find(main, pattern=QUESTION, role_name="label")) == 1


def run(work, executable):
    shots = os.environ.get("SUMQUILL_E2E_SHOTS")
    private_session(work)
    if shots:  # the private session keeps nothing else of ours
        os.environ["SUMQUILL_E2E_SHOTS"] = shots
    display = start_xvfb(work, "640x480x24")
    screen = Screen(display)
    work.on_exit(screen.close)
    Atspi.init()
    Atspi.get_desktop(0).get_child_count()
    program = start_program(work, executable, display)
    process = program.start()
    try:
        app = wait_for("the program on the accessibility bus", lambda: application(process))
        app.set_cache_mask(Atspi.Cache.NONE)
        main = wait_window(app, CAPTION)
        wait_one(main, "Multiply", name="Multiply")

        # The first set: nothing to practise yet, the level menu as ever.
        level_one = level_menu(main, "Multiply")
        if find(main, pattern=PRACTICE):
            fail("practice is offered before anything was missed")
        press(level_one)
        missed = None
        for number in range(1, 11):
            # The missed fact is missed again should the set ask it once more,
            # so that it waits for practice.
            question = wait_one(main, f"question {number}", pattern=QUESTION, role_name="label")
            text = question.get_name()
            wrong_first = missed is None or text == missed
            answer(main, number, wrong_first)
            missed = missed or text
            press(find_one(main, "Next", name="Next", role_name="push button"))
            if number < 10:
                wait_for(f"question {number + 1}", lambda: question_open(main))
        statistics = wait_window(app, "Statistics")
        press(find_one(statistics, "OK", name="OK", role_name="push button"))
        wait_gone(app, "Statistics")
        wait_one(main, "the operation menu again", name="Multiply")

        # The level menu now offers that fact, by its count, to the eye and the ear.
        level_menu(main, "Multiply")
        practice = wait_one(main, "the practice button", pattern=PRACTICE,
                            role_name="push button")
        if re.fullmatch(PRACTICE, practice.get_name()).group(1) != "1":
            fail(f"the practice button reads {practice.get_name()!r}, one fact was missed")
        if practice.get_description() != "A short set of the sums you missed, to learn them.":
            fail(f"the practice button is described as {practice.get_description()!r}")
        find_one(main, "Level 3", name="Level 3", role_name="push button")
        shot(screen, "practice-level-menu")

        # The digit after the levels' starts it; it asks the fact missed first.
        window = screen.find_main(TIMEOUT)
        screen.give_keyboard(window[0], TIMEOUT)
        counters = stored_counters(program.ini)
        screen.keys("4")
        first = wait_one(main, "the practice set's first question", pattern=QUESTION,
                         role_name="label")
        if first.get_name() != missed:
            fail(f"the practice set asks {first.get_name()!r} first, not {missed!r}")
        practised = play_to_the_end(app, main)
        if practised.count(missed) != 1:
            fail(f"the practice set asked {practised}")
        # Every click counted, as in any set.
        correct, wrong = stored_counters(program.ini)
        if (correct - counters[0], wrong - counters[1]) != (len(practised), 0):
            fail(f"the counters went from {counters} to {(correct, wrong)}")

        # Right at the first try, the fact waits a day: nothing is offered now.
        level_menu(main, "Multiply")
        wait_for("the practice button to go", lambda: not find(main, pattern=PRACTICE))
        if program.ended():
            fail(f"the program has ended ({program.ended()})")
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        print("--- program output:\n" + program.log_tail(10000), file=sys.stderr)
        return 1
    print(f"e2e_practice: {missed!r} missed, offered and asked again "
          f"in a practice set of {len(practised)}")
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    work = Workspace("sumquill-practice.")
    try:
        return run(work, os.path.abspath(sys.argv[1]))
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
