"""The real program started again while it runs, on a private X server.

    /usr/bin/python3 e2e_single_copy.py PATH_TO_SUMQUILL

- A first start on a German desktop shows the German pack.
- A copy for other settings (another XDG_CONFIG_HOME) runs beside it, and its
  window covers the first.
- A second start for the first one's settings exits 0 without a window of its
  own, and the first copy, still alive, comes to the front with the keyboard.
- A thousand idle connections to the first copy's socket cost it no CPU to
  speak of, and a second start still brings it to the front, where a click is
  counted.
- After the first copy is killed, the next start shows a window and answers a
  later start in its turn.
- Two copies started at the same moment give one window, and one of them exits 0.
"""

import glob
import os
import resource
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, Failure, Program, Screen, Workspace, centre, counters, fail,
                         log, record_screen, start_xvfb, wait_for)

# Generous for a loaded machine.
START_TIMEOUT = 60.0
OTHER_CAPTION = "Sums for the neighbours"
FLOOD = 1000
# A copy that spins on its socket takes most of a core; an idle one next to none.
MOST_CPU_SHARE = 0.25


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


def socket_of(runtime, pid):
    """The path of the socket that the process PID listens on in RUNTIME."""
    for path in glob.glob(os.path.join(runtime, "sumquill-*.socket")):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        try:
            probe.connect(path)
            peer = struct.unpack("3i", probe.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                       struct.calcsize("3i")))
            if peer[0] == pid:
                return path
        except OSError:
            pass
        finally:
            probe.close()
    fail(f"no socket of process {pid} in {runtime}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def flood(path):
    """FLOOD connections to PATH that say nothing, held open."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = FLOOD + 256
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))
    held = []
    for _ in range(FLOOD):
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        connection.connect(path)
        held.append(connection)
    return held


def click_counted(screen, copy, window):
    """Operation, level and an answer, until the answer is counted in the file."""
    before = sum(counters(copy.read_settings()))

    def counted():
        for name in ("Button1", "Button5", "Button8"):
            x, y = centre(name)
            screen.click(window[3] + x, window[4] + y)
            time.sleep(0.15)
        return sum(counters(copy.read_settings())) > before
    wait_for("an answer click to be counted", counted, START_TIMEOUT, interval=0.3)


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

        held = flood(socket_of(runtime, first.process.pid))
        time.sleep(1)
        used = cpu_seconds(first.process.pid)
        time.sleep(2)
        share = (cpu_seconds(first.process.pid) - used) / 2
        log(f"{FLOOD} idle connections held: the first copy used {share:.0%} of a core")
        if share > MOST_CPU_SHARE:
            fail(f"with {FLOOD} idle connections the first copy used {share:.0%} of a core")
        flooded = program(work, executable, display, runtime)
        flooded.start()
        expect_exit_0(flooded, "a start during the flood")
        expect_in_front(screen, main_window, "the first copy during the flood")
        click_counted(screen, first, screen.find_main(START_TIMEOUT))
        for connection in held:
            connection.close()
        log("during the flood a second start still raised the first copy, and a click counted")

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
