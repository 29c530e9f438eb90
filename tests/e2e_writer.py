"""The real program's disk writes, seen from outside, under a private X server.

    /usr/bin/python3 e2e_writer.py PATH_TO_SUMQUILL

1. A set played to its end, then SIGKILL while the statistics window is still
   open: the set's end is already in the history (sqlite3 sees it while the
   window is up) and is still there after the kill.
2. A set played quickly under strace with every fsync and fdatasync made
   0.1 s slower, then the window closed at once: the GUI thread made no sync
   call and wrote no file from the first click to the close, and the quit
   still wrote every counted click and every solved question.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (ANSWER_BUTTONS, STATISTICS_TITLE, Failure, Program, Screen, Workspace,
                         centre, counters, fail, log, parse_settings, record_screen, start_xvfb,
                         wait_for)

START_BOUND = 40.0
STEP_BOUND = 20.0
SYNC_DELAY_US = 100000
OPERATION = centre("Button1")
LEVEL = centre("Button5")
NEXT = centre("Button12")
ANSWERS = [centre(name) for name in ANSWER_BUTTONS]
FEEDBACK = (90, 118, 180, 34)  # where the right or wrong words show
# What the GUI thread must not do once the window is up.
WATCHED = ("fsync", "fdatasync", "sync_file_range", "write", "pwrite64", "writev", "pwritev",
           "pwritev2", "rename", "renameat", "renameat2")


def query(history, sql):
    done = subprocess.run(["sqlite3", "-batch", history, sql], capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 0:
        fail(f"sqlite3 cannot read the history: {done.stderr.strip()}")
    return done.stdout.strip()


class Player:
    def __init__(self, screen, window):
        self.screen = screen
        self.window = window

    def at(self, point):
        return self.window[3] + point[0], self.window[4] + point[1]

    def statistics_open(self):
        return any(w[1] == STATISTICS_TITLE for w in self.screen.windows())

    def feedback_shown(self):
        x, y, w, h = FEEDBACK
        rows = self.screen.pixels(self.window[3] + x, self.window[4] + y, w, h)
        return any(r > 100 or g > 100 for row in rows for r, g, b in row)

    def question_shown(self):
        row = self.screen.pixels(self.window[3], self.window[4] + 53, 360, 1)[0]
        return all(min(row[x]) > 150 for x, _ in ANSWERS)

    def reach_question(self):
        def shown():
            if self.question_shown():
                return True
            self.screen.click(*self.at(OPERATION))
            self.screen.click(*self.at(LEVEL))
            time.sleep(0.05)
            return self.question_shown()
        wait_for("the question screen", shown, START_BOUND)

    def play_set(self, answer_question):
        """Ten questions, each answered by answer_question(), closed with Next;
        returns once the statistics window is on view."""
        for number in range(10):
            answer_question()
            self.screen.click(*self.at(NEXT))
            wait_for(f"Next after question {number + 1}",
                     lambda: self.statistics_open() or not self.feedback_shown(), STEP_BOUND)
        wait_for("the statistics window", self.statistics_open, STEP_BOUND)


def kill_while_statistics_open(work, executable, display, screen):
    program = Program(work, executable, display, {})
    program.seed_settings(Animated_Buttons="No", Play_Sounds="No")
    history = os.path.join(program.env["XDG_DATA_HOME"], "sumquill", "history.sqlite")
    program.start()
    player = Player(screen, screen.find_main(START_BOUND))
    player.reach_question()

    def solve():
        # Every answer in turn until the right one is counted.
        for choice in range(4):
            right, wrong = counters(program.read_settings())
            player.screen.click(*player.at(ANSWERS[choice]))
            now = wait_for("a click to be counted", lambda: (
                lambda c: c if sum(c) > right + wrong else None)(
                    counters(program.read_settings())), STEP_BOUND)
            if now[0] > right:
                return
        fail("no answer was right")
    player.play_set(solve)

    def ended():
        if not os.path.exists(history):
            return None
        return query(history, "SELECT outcome, answered FROM sets ORDER BY id DESC LIMIT 1")
    seen = wait_for("the set's end in the history while the statistics window is open",
                    ended, STEP_BOUND)
    if not player.statistics_open():
        fail("the statistics window closed by itself")
    program.kill()
    if query(history, "PRAGMA integrity_check") != "ok":
        fail("the history is damaged after the kill")
    after = query(history, "SELECT outcome, answered FROM sets ORDER BY id DESC LIMIT 1")
    if seen != "finished|10" or after != seen:
        fail(f"the set's end: {seen!r} while the window was open, {after!r} after the kill")
    log("e2e_writer: the set's end was written before the statistics window and kept by the kill")


def gui_thread_writes_nothing(work, executable, display, screen):
    program = Program(work, executable, display, {})
    program.seed_settings(Animated_Buttons="No", Play_Sounds="No")
    history = os.path.join(program.env["XDG_DATA_HOME"], "sumquill", "history.sqlite")
    trace = os.path.join(work.path, "strace.log")
    program.executable = "/usr/bin/strace"
    strace = ["-f", "--seccomp-bpf", "-qq", "-ttt", "-y", "-o", trace,
              "-e", "trace=execve," + ",".join(WATCHED),
              "-e", f"inject=fsync,fdatasync:delay_exit={SYNC_DELAY_US}", executable]
    with open(program.log_path, "ab") as plog:
        program.process = subprocess.Popen([program.executable] + strace, env=program.env,
                                           stdout=plog, stderr=subprocess.STDOUT,
                                           start_new_session=True)
    window = screen.find_main(START_BOUND)
    player = Player(screen, window)
    player.reach_question()
    first_click = time.time()
    clicks = [0]

    def click_all():
        # All four, quickly: the right one among them, and three wrong ones.
        for point in ANSWERS:
            player.screen.click(*player.at(point))
            clicks[0] += 1
        wait_for("the feedback", player.feedback_shown, STEP_BOUND)
    player.play_set(click_all)
    screen.key("Return")
    wait_for("the statistics window to close", lambda: not player.statistics_open(), STEP_BOUND)
    closed = time.time()
    screen.close_window(window[0])
    try:
        code = program.process.wait(120)
    except subprocess.TimeoutExpired:
        fail("the program did not quit within 120 s of its window being closed")
    if code != 0:
        fail(f"the program quit with {code}")

    right, wrong = counters(parse_settings(program.ini))
    if (right, wrong) != (10, clicks[0] - 10):
        fail(f"counters {right}, {wrong} after the quit; {clicks[0]} clicks, 10 of them right")
    stored = query(history, "SELECT COUNT(*) FROM questions")
    outcome = query(history, "SELECT outcome, answered FROM sets")
    if stored != "10" or outcome != "finished|10":
        fail(f"{stored} questions and the set {outcome!r} in the history after the quit")

    main_thread = None
    found = []
    syncs = 0
    with open(trace) as log_file:
        for line in log_file:
            parts = line.split(None, 2)
            if len(parts) < 3:
                continue
            pid, stamp, call = int(parts[0]), float(parts[1]), parts[2]
            if main_thread is None and call.startswith("execve("):
                main_thread = pid
            name = call.split("(", 1)[0]
            if name in ("fsync", "fdatasync"):
                syncs += 1
            if pid != main_thread or not first_click <= stamp <= closed or name not in WATCHED:
                continue
            target = call.split("(", 1)[1]
            # A file by its path; sockets, pipes, event counters and the
            # program's own output are not the disk.
            if name.startswith("rename") or (
                    target.split("<", 1)[-1].startswith("/") and
                    not target.split("<", 1)[-1].startswith("/dev/") and
                    not target.split("<", 1)[0] in ("1", "2")):
                found.append(line.strip())
    if main_thread is None:
        fail("strace saw no start of the program")
    if syncs < 20:
        fail(f"only {syncs} syncs were seen: the trace missed the writer")
    if found:
        fail("the GUI thread wrote to disk during the set:\n  " + "\n  ".join(found[:20]))
    log(f"e2e_writer: no sync or file write on the GUI thread over a set ({syncs} syncs on the "
        f"writer, each {SYNC_DELAY_US // 1000} ms slower); the quit wrote all {clicks[0]} clicks "
        "and 10 questions")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    screen = None
    for name, check in (("kill-statistics", kill_while_statistics_open),
                        ("gui-thread", gui_thread_writes_nothing)):
        work = Workspace(f"sumquill-writer-{name}.")
        try:
            display = start_xvfb(work)
            screen = Screen(display)
            work.on_exit(screen.close)
            check(work, executable, display, screen)
        except Failure as failure:
            log(f"FAIL ({name}): {failure}")
            if screen is not None:
                record_screen(screen, f"writer-{name}")
            log("--- program output:\n" + Program(work, executable, "", {}).log_tail())
            return 1
        finally:
            work.close()
    log("e2e_writer: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
