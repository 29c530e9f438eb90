"""The real program started again while it runs, on a private X server.

    /usr/bin/python3 e2e_single_copy.py PATH_TO_SUMQUILL

- A first start on a German desktop shows the German pack.
- A copy for other settings (another XDG_CONFIG_HOME) runs beside it, and its
  window covers the first.
- A second start for the first one's settings exits 0 without a window of its
  own, and the first copy, still alive, comes to the front with the keyboard.
- After the first copy is killed, the next start shows a window and answers a
  later start in its turn.
- Two copies started at the same moment give one window, and one of them exits 0.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, Failure, Program, Screen, Workspace, fail, log,
                         record_screen, start_xvfb, wait_for)

# Generous for a loaded machine.
START_TIMEOUT = 60.0
OTHER_CAPTION = "Sums for the neighbours"


def program(work, executable, display, runtime, **env):
    copy = Program(work, executable, display, {"XDG_RUNTIME_DIR": runtime})
    copy.env.update(env)
    return copy


def windows_titled(screen, title):
    return [w for w in screen.windows() if w[1] == title]


def stacking(screen):
    """The ids of the windows on view, bottom first; hints and menus left out."""
    return [w[0].id for w in screen.windows() if w[2] != "popup"]


def expect_exit_0(copy, what):
    try:
        code = copy.process.wait(START_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(f"{what} is still running")
    if code != 0:
        fail(f"{what} ended with {copy.ended()}:\n{copy.log_tail()}")


def expect_in_front(screen, window, what):
    """Waits until WINDOW is the top of the stack and has the keyboard."""
    def in_front():
        return stacking(screen)[-1] == window.id and screen.focus() == window.id
    wait_for(f"{what} to come to the front with the keyboard", in_front, START_TIMEOUT)


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    work = Workspace("sumquill-single.")
    other_work = Workspace("sumquill-single-other.")
    work.on_exit(other_work.close)
    screen = None
    try:
        display = start_xvfb(work)
        screen = Screen(display)
        work.on_exit(screen.close)
        screen.move(0, 0)  # off the windows, so that no hint shows over them
        screen.d.sync()
        runtime = os.path.join(work.path, "runtime")
        os.makedirs(runtime, mode=0o700)

        first = program(work, executable, display, runtime, LANG="de_DE.UTF-8")
        first.seed_settings(Play_Sounds="No", Animated_Buttons="No")
        first.start()
        main_window = screen.find_main(START_TIMEOUT)[0]
        pack = first.read_settings()["Interface"]["Language%20Pack"]
        if not pack.endswith("/deutsch.lng"):
            fail(f"a first start on a German desktop chose {pack}")
        log(f"first copy up on a German desktop with {pack}")

        other = program(other_work, executable, display, runtime)
        other.seed_settings(Caption=OTHER_CAPTION, Play_Sounds="No")
        other.start()
        other_window = screen.find(OTHER_CAPTION, START_TIMEOUT)[0]
        wait_for("the other copy's window to cover the first",
                 lambda: stacking(screen).index(other_window.id) >
                 stacking(screen).index(main_window.id), START_TIMEOUT)
        log("a copy for other settings runs beside it, on top")

        second = program(work, executable, display, runtime)
        started = time.monotonic()
        second.start()
        expect_exit_0(second, "the second start")
        log(f"second start exited 0 after {time.monotonic() - started:.2f} s")
        expect_in_front(screen, main_window, "the first copy")
        if first.ended() or other.ended():
            fail(f"a running copy ended: first {first.ended()}, other {other.ended()}")
        if len(windows_titled(screen, CAPTION)) != 1:
            fail(f"{len(windows_titled(screen, CAPTION))} windows titled {CAPTION!r}")
        record_screen(screen, "single-copy-raised")
        log("the first copy came to the front with the keyboard; one window")

        first.kill()
        wait_for("the killed copy's window to go", lambda: not windows_titled(screen, CAPTION),
                 START_TIMEOUT)
        after_kill = program(work, executable, display, runtime)
        after_kill.start()
        main_window = screen.find_main(START_TIMEOUT)[0]
        third = program(work, executable, display, runtime)
        third.start()
        expect_exit_0(third, "a start after the killed copy's successor")
        expect_in_front(screen, main_window, "the copy started after the kill")
        log("a killed copy blocked no start, and its successor answers the next")
        after_kill.stop()
        wait_for("the window to close", lambda: not windows_titled(screen, CAPTION),
                 START_TIMEOUT)

        twins = [program(work, executable, display, runtime) for _ in range(2)]
        for twin in twins:
            twin.start()
        wait_for("one of two copies started together to exit",
                 lambda: any(t.ended() for t in twins), START_TIMEOUT)
        ended = [t for t in twins if t.ended()]
        running = [t for t in twins if not t.ended()]
        if len(ended) != 1 or ended[0].ended() != "exit code 0":
            fail(f"of two copies started together: {[t.ended() for t in twins]}")
        screen.find_main(START_TIMEOUT)
        if len(windows_titled(screen, CAPTION)) != 1 or running[0].ended():
            fail(f"{len(windows_titled(screen, CAPTION))} windows after two starts together")
        log("two copies started together: one window, the other exited 0")
        log("e2e_single_copy: passed")
        return 0
    except Failure as failure:
        log(f"FAIL: {failure}")
        if screen is not None:
            record_screen(screen, "single-copy-failure")
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
