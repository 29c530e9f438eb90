"""End to end: the history and the progress window in the real program under a
private X server. A set of ten is played with real clicks (answers tried in a
random order until the right one, so some questions are missed first), the
progress window is opened from the menu button's popup, the export is written
through the save dialog, and the file is compared with what was played and with
the database as sqlite3 reads it.

    /usr/bin/python3 e2e_progress.py PATH_TO_SUMQUILL

With SUMQUILL_E2E_SHOTS set to a folder, a picture of the window is kept there.
"""

import csv
import json
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import STATISTICS_TITLE, fail, run_program, stored_counters, wait_for
from e2e_screen import shot

TIMEOUT = 20
ANSWER_CLICKS = ((51, 78), (137, 78), (223, 78), (309, 78))
NEXT_CLICK = (317, 144)
MENU_CLICK = (60, 143)
ADD_CLICK = (60, 23)
LEVEL_ONE_CLICK = (70, 42)
EXPORT_CLICK = (78, 645)  # Export... in the progress window
PROGRESS_SIZE = (800, 668)


def expected_rows(stored, wrong_clicks):
    """What the export must say of each question, from the database's rows and
    the wrong clicks made; the problems found, in words."""
    return [{"operation": "addition", "level": "1", "set end": "finished",
             "set questions answered": "10", "question number": str(db["number"]),
             "question": db["question"], "right answer": db["answer"],
             "shown date": db["shown"][:10], "shown time": db["shown"][11:19],
             "shown UTC offset": db["shown"][-6:], "practice": "no",
             "wrong clicks after right": "0",
             "wrong clicks": str(wrong), "right at first try": "yes" if wrong == 0 else "no"}
            for db, wrong in zip(stored, wrong_clicks)]


def compare(export_path, history, wrong_clicks):
    query = ("SELECT s.outcome, s.answered, q.number, q.question, q.answer, q.first_try_right, "
             "q.wrong_clicks, q.shown FROM questions q JOIN sets s ON s.id = q.set_id "
             "ORDER BY q.number")
    read = subprocess.run(["sqlite3", "-json", history, query], capture_output=True, text=True)
    if read.returncode != 0:
        fail(f"sqlite3 cannot read the history: {read.stderr}")
    stored = json.loads(read.stdout or "[]")
    check = subprocess.run(["sqlite3", history, "PRAGMA integrity_check"],
                           capture_output=True, text=True)
    if check.stdout.strip() != "ok":
        fail(f"the history is damaged: {check.stdout}{check.stderr}")
    with open(export_path, newline="", encoding="utf-8-sig") as export:
        rows = list(csv.DictReader(export))
    problems = []
    if len(rows) != 10 or len(stored) != 10:
        problems.append(f"{len(rows)} rows exported, {len(stored)} stored, 10 played")
    for row, db, want, wrong in zip(rows, stored, expected_rows(stored, wrong_clicks),
                                    wrong_clicks):
        for key, value in want.items():
            if row[key] != value:
                problems.append(f"question {db['number']}: {key} {row[key]!r}, expected {value!r}")
        if db["wrong_clicks"] != wrong:
            problems.append(f"question {db['number']}: stored {db['wrong_clicks']} wrong clicks, "
                            f"{wrong} made")
    if problems:
        fail("the export does not match the set played:\n" + "\n".join(problems))


def check(work, program, screen):
    history = os.path.join(program.env["XDG_DATA_HOME"], "sumquill", "history.sqlite")
    # Qt's save dialog reads quotes in a typed name as a list of names: commas
    # and blanks only here; the history suite covers quotes.
    export_path = os.path.join(work.path, "export for the teacher, week 50.csv")
    main = screen.find_main(TIMEOUT)

    def click(point, origin=main[3:5]):
        screen.click(origin[0] + point[0], origin[1] + point[1])

    def counters():
        return stored_counters(program.ini)

    def until_judged(clicks, what):
        return wait_for(what, lambda: (c := counters()) and sum(c) == clicks and c,
                        TIMEOUT, 0.05)

    until_judged(0, "start-up to seed the counters")

    # One set, each question's answers tried in a random order.
    click(ADD_CLICK)
    click(LEVEL_ONE_CLICK)
    wrong_clicks = []
    for number in range(1, 11):
        stored = counters()
        correct_before = stored[0]
        wrong = 0
        for answer in random.sample(range(4), 4):
            click(ANSWER_CLICKS[answer])
            stored = until_judged(sum(stored) + 1, f"question {number} to judge a click")
            if stored[0] != correct_before:
                break
            wrong += 1
        wrong_clicks.append(wrong)
        click(NEXT_CLICK)
    screen.find(STATISTICS_TITLE, TIMEOUT)
    screen.keys("Return")
    screen.wait_gone(STATISTICS_TITLE, "the statistics window to close", TIMEOUT)

    # The progress window from the popup, and the export.
    before = len(screen.windows())
    click(MENU_CLICK)
    screen.wait_more_windows(before, "the popup menu", TIMEOUT)
    screen.keys("Down", "Down", "Return")
    progress = screen.find("Progress", TIMEOUT)
    if tuple(progress[5:7]) != PROGRESS_SIZE:
        fail(f"the progress window is {progress[5]}x{progress[6]}")
    shot(screen, "progress")
    before = len(screen.windows())
    click(EXPORT_CLICK, progress[3:5])
    screen.wait_more_windows(before, "the save dialog", TIMEOUT)
    time.sleep(0.5)
    screen.keys("ctrl+a")
    screen.type_text(export_path, 0.005)
    screen.keys("Return")
    wait_for("the export to be written",
             lambda: os.path.exists(export_path) and os.path.getsize(export_path) > 0,
             TIMEOUT, 0.05)
    wait_for("the save dialog to close", lambda: len(screen.windows()) <= before,
             TIMEOUT, 0.05)
    screen.keys("Escape")
    screen.wait_gone("Progress", "Escape to close the progress window", TIMEOUT)
    if program.ended():
        fail(f"the program has ended ({program.ended()})")

    # The export against what was played and against the database.
    compare(export_path, history, wrong_clicks)
    return (f"a set of ten played (wrong clicks {' '.join(map(str, wrong_clicks))}), "
            "the window opened from the popup, the export matches")


def main():
    # Silent, so that no audio server is needed; the operation menu at once.
    return run_program(check, "1024x768x24", Animated_Buttons="No", Play_Sounds="No")


if __name__ == "__main__":
    sys.exit(main())
