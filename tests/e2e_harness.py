"""What the end-to-end tests share: a private X server, audio server and D-Bus
session, the real program started with settings of its own, the main window's
controls where they stand at rest, and readings of its settings file. The
screen itself (windows, input, pixels) is e2e_screen.py's; Screen and
record_screen are also found here.

Only Debian's python3 and python3-xlib are used.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CAPTION = "Sumquill 1.10"
STATISTICS_TITLE = "Statistics"
# The error box carries the application title alone.
ERROR_BOX_TITLE = "Sumquill"
SETTINGS_FOLDER = "Tarnwick Software"
SETTINGS_NAME = "Sumquill 1.10.ini"
COUNTERS = ("Correct", "Wrong")
CLIENT_SIZE = (360, 165)

# The main window's controls at rest, in client pixels (x, y, w, h), by their
# designer names: the operation menu as it stands once in, the level menu once
# dropped, and the question screen.
MAIN_WINDOW = {
    "Button1": (10, 10, 100, 26), "Button2": (90, 50, 100, 26),
    "Button3": (170, 90, 100, 26), "Button4": (250, 130, 100, 26),
    "BitBtn1": (10, 130, 100, 26),
    "Button5": (20, 30, 100, 25), "Button6": (20, 70, 100, 25), "Button7": (20, 110, 100, 25),
    "Button8": (16, 48, 70, 60), "Button9": (102, 48, 70, 60),
    "Button10": (188, 48, 70, 60), "Button11": (274, 48, 70, 60),
    "Button12": (282, 132, 70, 25), "Button13": (16, 128, 70, 25),
    "Label7": (220, 0, 140, 14),  # the strip the link is drawn in
}
OPERATION_BUTTONS = ("Button1", "Button2", "Button3", "Button4")
LEVEL_BUTTONS = ("Button5", "Button6", "Button7")
ANSWER_BUTTONS = ("Button8", "Button9", "Button10", "Button11")


def centre(name):
    """The middle of a main window control, in client pixels."""
    x, y, w, h = MAIN_WINDOW[name]
    return (x + w // 2, y + h // 2)


class Failure(Exception):
    """A check of the program failed."""


def fail(message):
    raise Failure(message)


def log(message):
    print(message, flush=True)


def wait_for(what, check, timeout, interval=0.02):
    """Polls CHECK until it returns something true; returns that, or fails after TIMEOUT s."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Workspace:
    """A temporary folder that holds everything one test makes, gone afterwards;
    or a folder the caller made and removes itself, given as a path."""

    def __init__(self, prefix=None, path=None):
        self.path = path if path is not None else tempfile.mkdtemp(prefix=prefix)
        self._stops = []

    def on_exit(self, stop):
        self._stops.append(stop)

    def close(self, keep=False):
        """Stops what was started here, last first; KEEP leaves the folder."""
        while self._stops:
            try:
                self._stops.pop()()
            except Exception as exc:  # tidying up must go on
                log(f"(cleanup: {exc})")
        if not keep:
            shutil.rmtree(self.path, ignore_errors=True)


def stop_process(process, grace=5):
    """Ends a process this test started, by its own handle."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_xvfb(work, screen="1024x768x24"):
    """Starts Xvfb with one SCREEN (WxHxDEPTH) on a display it picks itself;
    returns the display name."""
    read_end, write_end = os.pipe()
    with open(os.path.join(work.path, "xvfb.log"), "wb") as xlog:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", screen],
            pass_fds=(write_end,), stdout=xlog, stderr=subprocess.STDOUT,
            start_new_session=True)
    os.close(write_end)
    work.on_exit(lambda: stop_process(server))
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            os.close(read_end)
            fail("Xvfb did not start: " + open(os.path.join(work.path, "xvfb.log")).read())
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def audio_environment(work):
    """The environment of a private PulseAudio server started here: what the
    program plays must not reach the suites that listen to the test command's
    own server, which run at the same time."""
    runtime = os.path.join(work.path, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = {"XDG_RUNTIME_DIR": runtime}
    with open(os.path.join(work.path, "pulseaudio.log"), "wb") as plog:
        server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-null-sink sink_name=null rate=44100 norewinds=1",
             "--load=module-native-protocol-unix"],
            env=dict(os.environ, **env, HOME=work.path), stdout=plog, stderr=subprocess.STDOUT,
            start_new_session=True)
    work.on_exit(lambda: stop_process(server))
    wait_for("PulseAudio to answer", lambda: pulse_answers(env), 30, 0.05)
    return env


def pulse_answers(env):
    return subprocess.run(["pactl", "info"], env=dict(os.environ, **env),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def pulse_client_pids(audio_env):
    """The process ids of the clients the audio server has."""
    listing = subprocess.run(["pactl", "list", "clients"], env=dict(os.environ, **audio_env),
                             capture_output=True, text=True).stdout
    return {int(pid) for pid in re.findall(r'application\.process\.id = "(\d+)"', listing)}


def private_runtime(work):
    """The environment of a runtime folder of the test's own, with no audio
    server in it: a program started there plays nothing anywhere."""
    runtime = os.path.join(work.path, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"XDG_RUNTIME_DIR": runtime}


def start_session_bus(work, env):
    """Starts a D-Bus session bus of the test's own with ENV; returns its address."""
    read_end, write_end = os.pipe()
    with open(os.path.join(work.path, "dbus.log"), "ab") as out:
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:path=" + os.path.join(work.path, "session-bus"),
             f"--print-address={write_end}"],
            env=env, stdout=out, stderr=subprocess.STDOUT, pass_fds=(write_end,),
            start_new_session=True)
    os.close(write_end)
    work.on_exit(lambda: stop_process(bus))
    with os.fdopen(read_end) as printed:
        address = printed.readline().strip()
    if not address:
        fail("the D-Bus session bus did not start: "
             + open(os.path.join(work.path, "dbus.log"), errors="replace").read())
    return address


class Program:
    """The real program with settings, home and helpers of its own.

    It finds a stand-in xdg-open first on its PATH, which only notes the address
    it was given: a click on the maker's link opens nothing on this machine.
    """

    def __init__(self, work, executable, display, audio_env):
        self.work = work
        self.executable = executable
        self.config = os.path.join(work.path, "config")
        self.folder = os.path.join(self.config, SETTINGS_FOLDER)
        self.ini = os.path.join(self.folder, SETTINGS_NAME)
        self.opened = os.path.join(work.path, "opened-addresses")
        home = os.path.join(work.path, "home")
        stubs = os.path.join(work.path, "bin")
        empty = os.path.join(work.path, "no-handlers")
        for folder in (self.folder, home, stubs, empty):
            os.makedirs(folder, exist_ok=True)
        opener = os.path.join(stubs, "xdg-open")
        with open(opener, "w") as stub:
            stub.write('#!/bin/sh\nprintf \'%s\\n\' "$*" >>"$SUMQUILL_TEST_OPENED"\n')
        os.chmod(opener, 0o755)
        self.env = {
            "PATH": stubs + ":/usr/bin:/bin",
            "HOME": home,
            "LANG": "C.UTF-8",
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            # Should anything look past the stand-in, it finds no handler either.
            "XDG_DATA_DIRS": empty,
            "XDG_CONFIG_DIRS": empty,
            "BROWSER": opener,
            "SUMQUILL_TEST_OPENED": self.opened,
            **audio_env,
            # So the tests can also be run by hand against the sanitized build.
            **{k: v for k, v in os.environ.items()
               if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")},
        }
        self.process = None
        self.log_path = os.path.join(work.path, "program.log")
        work.on_exit(self.stop)

    def start(self):
        with open(self.log_path, "ab") as plog:
            self.process = subprocess.Popen([self.executable], env=self.env, stdout=plog,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        return self.process

    def stop(self):
        if self.process is not None:
            stop_process(self.process)

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def ended(self):
        """None while it runs; otherwise how it ended, in words."""
        code = self.process.poll()
        if code is None:
            return None
        return f"killed by signal {-code}" if code < 0 else f"exit code {code}"

    def log_tail(self, lines=40):
        try:
            with open(self.log_path, errors="replace") as plog:
                return "".join(plog.readlines()[-lines:])
        except OSError:
            return ""

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def state(self):
        """The process's state letter (R, S, D, Z...)."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def opened_addresses(self):
        try:
            with open(self.opened) as opened:
                return opened.read().splitlines()
        except FileNotFoundError:
            return []

    def leftovers(self):
        """Files beside the settings file that carry its name and more (locks and
        temporary copies), each with what tells it from a later file of the same
        name: inode numbers are reused at once, modification times are not."""
        found = {}
        for entry in os.scandir(self.folder):
            if entry.name.startswith(SETTINGS_NAME + "."):
                try:
                    info = entry.stat(follow_symlinks=False)
                except FileNotFoundError:
                    continue
                found[entry.name] = (info.st_ino, info.st_mtime_ns)
        return found

    def seed_settings(self, **interface):
        """Settings the start-up completes; keys as written in the file."""
        with open(self.ini, "w") as ini:
            ini.write("[Interface]\n")
            for key, value in interface.items():
                ini.write(f"{key.replace('_', '%20')}={value}\n")

    def read_settings(self):
        return parse_settings(self.ini)


_LINE = re.compile(r"^(?:\[(?P<section>[^\]]+)\]|(?P<key>[^=\s][^=]*)=(?P<value>.*))$")


def read_values(path):
    """Reads the settings file leniently, as it stands at any moment:
    {section: {key: value}}, keys as Qt writes them (a blank as %20); a missing
    file reads as empty."""
    sections = {}
    current = None
    try:
        with open(path, encoding="utf-8", errors="replace") as ini:
            lines = ini.read().splitlines()
    except FileNotFoundError:
        return sections
    for line in lines:
        match = _LINE.match(line)
        if not match:
            continue
        if match.group("section") is not None:
            current = sections.setdefault(match.group("section"), {})
        elif current is not None:
            current[match.group("key")] = match.group("value")
    return sections


def parse_settings(path):
    """Reads the settings file strictly: only empty lines, "[Section]" lines and
    "key=value" lines inside a section, and both counters decimal. Returns
    {section: {key: value}}."""
    with open(path, "rb") as ini:
        raw = ini.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as exc:
        fail(f"the settings file is not UTF-8 ({exc}): {raw[:200]!r}")
    sections = {}
    current = None
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        match = _LINE.match(line)
        if not match:
            fail(f"settings file line {number} is malformed: {line!r}\n{text}")
        if match.group("section") is not None:
            current = sections.setdefault(match.group("section"), {})
            continue
        if current is None:
            fail(f"settings file line {number} stands before any section: {line!r}")
        if match.group("key") in current:
            fail(f"settings file line {number} repeats key {match.group('key')!r}")
        current[match.group("key")] = match.group("value")
    stats = sections.get("Stats")
    if stats is None:
        fail(f"the settings file has no [Stats] section:\n{text}")
    for name in COUNTERS:
        if not re.fullmatch(r"[0-9]+", stats.get(name, "")):
            fail(f"the counter {name} is {stats.get(name)!r}, not a decimal number")
    return sections


def counters(sections):
    return tuple(int(sections["Stats"][name]) for name in COUNTERS)


def stored_counters(path):
    """The lifetime counters as the settings file holds them at this moment,
    (correct, wrong); None while either is missing or not a decimal number."""
    stats = read_values(path).get("Stats", {})
    texts = [stats.get(name, "") for name in COUNTERS]
    if all(re.fullmatch(r"[0-9]+", text) for text in texts):
        return tuple(int(text) for text in texts)
    return None


def report_failure(failure, program=None, screen=None, name="failure"):
    """Says what failed, with what there is to look at: the settings file, the
    windows on view (and a picture, see record_screen), the program's output."""
    print(f"FAIL: {failure}", file=sys.stderr, flush=True)
    if program is not None:
        try:
            with open(program.ini, errors="replace") as ini:
                print("--- settings file:\n" + ini.read(), file=sys.stderr, flush=True)
        except OSError:
            pass
    if screen is not None:
        import e2e_screen
        print("--- screen:", flush=True)
        e2e_screen.record_screen(screen, name)
    if program is not None:
        print("--- program output:\n" + program.log_tail(10000), file=sys.stderr, flush=True)


def run_program(test, screen_size="1024x768x24", **settings):
    """The whole of a script that starts the real program once and plays it:
    the program's path from the command line, a private X server of SCREEN_SIZE
    (WxHxDEPTH) and a runtime folder with no audio server, SETTINGS seeded (see
    Program.seed_settings), the program started. TEST(work, program, screen)
    then checks it and returns what it showed, in words; a Failure is reported
    with the settings file, the screen and the program's output. Returns the
    script's exit status.
    """
    script = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL")
    executable = os.path.abspath(sys.argv[1])
    name = script.removeprefix("e2e_").replace("_", "-")
    work = Workspace(f"sumquill-{name}.")
    program = screen = None
    try:
        import e2e_screen
        display = start_xvfb(work, screen_size)
        screen = e2e_screen.Screen(display)
        work.on_exit(screen.close)
        program = Program(work, executable, display, private_runtime(work))
        program.seed_settings(**settings)
        program.start()
        shown = test(work, program, screen)
    except Failure as failure:
        report_failure(failure, program, screen, f"{name}-failure")
        return 1
    finally:
        work.close()
    log(f"{script}: {shown}")
    return 0


def __getattr__(name):
    # The screen lives in a module of its own, which needs this one first.
    if name in ("Screen", "record_screen", "shot"):
        import e2e_screen
        return getattr(e2e_screen, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
