"""A child who cannot see plays a whole set with Orca, the screen reader, and a
parent who cannot see works the settings, the progress window and the history:
the real program under a private X server, driven by keys alone (xdotool), and
what Orca says written down by speech-dispatcher, one utterance a line. Then
the same parent in German.

    e2e_orca.py PATH_TO_SUMQUILL [--transcript FILE] [--keep]

Everything runs in a folder of its own and is stopped by its pid: Xvfb, a
private D-Bus session bus with the AT-SPI bus on it, speech-dispatcher with a
generic output module that appends each utterance to a file (its sound goes to
ALSA's null device), and Orca with preferences of its own and a debug file.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as h  # noqa: E402

PYTHON = "/usr/bin/python3"  # Debian's, the one with Orca's modules
ORCA = "/usr/bin/orca"
TIMEOUT = 30  # seconds for anything to be said
QUIET = 1.0  # seconds without a new utterance after which Orca has said it all


def log(message):
    print(message, flush=True)


def start_logged(work, name, argv, env, **how):
    """Starts ARGV with its output in WORK/NAME.log; stopped when the work ends."""
    with open(os.path.join(work.path, name + ".log"), "ab") as out:
        process = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True, **how)
    work.on_exit(lambda: h.stop_process(process))
    return process


class Speech:
    """The session a screen reader needs: bus, accessibility bus, speech server
    and Orca, in WORK. `env` is what a program on this session needs."""

    def __init__(self, work, display):
        self.work = work
        self.transcript = Transcript(os.path.join(work.path, "transcript.txt"))
        runtime = os.path.join(work.path, "runtime")
        home = os.path.join(work.path, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "LANG": "C.UTF-8",
            "DISPLAY": display,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            # No desktop settings daemon here: GSettings stays in memory.
            "GSETTINGS_BACKEND": "memory",
        }
        self._start_session_bus()
        self._start_accessibility_bus()
        self._start_speech_dispatcher()
        self.orca = None

    # ---- the buses ----

    def _start_session_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = h.start_session_bus(self.work, self.env)

    def _start_accessibility_bus(self):
        # Started here rather than on demand, so that it is ours to stop.
        start_logged(self.work, "at-spi-bus", [
            "/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], self.env)
        h.wait_for("the AT-SPI bus", self._accessibility_bus_address, TIMEOUT, 0.05)

    def _accessibility_bus_address(self):
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True)
        return reply.stdout.strip() if reply.returncode == 0 else None

    # ---- speech ----

    def _start_speech_dispatcher(self):
        conf = os.path.join(self.work.path, "speech-dispatcher")
        os.makedirs(os.path.join(conf, "modules"))
        self.socket = os.path.join(self.work.path, "speechd.sock")
        with open(os.path.join(conf, "speechd.conf"), "w") as out:
            out.write(SPEECHD_CONF.format(socket=self.socket, logs=self.work.path))
        # The module runs its command through the shell with the utterance in
        # place of $DATA, single quotes in it escaped: the text stays one word.
        # One write a line, so that an utterance cut off by the next key press
        # leaves a whole line or none.
        with open(os.path.join(conf, "modules", "transcript.conf"), "w") as out:
            out.write(TRANSCRIPT_MODULE.format(transcript=self.transcript.path))
        start_logged(self.work, "speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", conf,
            "--communication-method", "unix_socket", "--socket-path", self.socket,
            "--log-dir", self.work.path, "--pid-file",
            os.path.join(self.work.path, "speechd.pid")], self.env)
        h.wait_for("speech-dispatcher's socket", lambda: os.path.exists(self.socket),
                   TIMEOUT, 0.05)
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + self.socket

    # ---- Orca ----

    def start_orca(self):
        prefs = os.path.join(self.work.path, "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as out:
            out.write(ORCA_SETTINGS)
        self.debug = os.path.join(self.work.path, "orca-debug.out")
        argv = [PYTHON, ORCA, "--user-prefs", prefs, "--debug-file", self.debug,
                "--disable", "braille", "--disable", "braille-monitor"]
        if os.geteuid() == 0 and shutil.which("unshare"):
            # Orca will not start while another Orca of the same user runs (a
            # desktop's, or another test's); in a process namespace of its own
            # it sees none. It dies with its parent.
            argv = ["unshare", "--pid", "--mount-proc", "--kill-child=SIGKILL"] + argv
        self.orca = start_logged(self.work, "orca", argv, self.env)
        # Orca ignores SIGTERM: it is stopped with SIGKILL, by its own pid.
        self.work.on_exit(self.stop_orca)
        self.transcript.expect("Orca's greeting", r"Screen reader on\.")

    def stop_orca(self):
        if self.orca is not None and self.orca.poll() is None:
            self.orca.send_signal(signal.SIGKILL)
            self.orca.wait()


SPEECHD_CONF = """\
CommunicationMethod "unix_socket"
SocketPath "{socket}"
LogLevel 3
LogDir "{logs}"
# No sound card is needed: whatever would be played goes to ALSA's null device.
AudioOutputMethod "alsa"
AudioALSADevice "null"
# The symbols a screen reader's user hears spoken, as on a desktop.
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
AddModule "transcript" "sd_generic" "transcript.conf"
DefaultModule "transcript"
LanguageDefaultModule "en" "transcript"
LanguageDefaultModule "de" "transcript"
"""

TRANSCRIPT_MODULE = """\
GenericExecuteSynth "printf %s \\'$DATA\\' | tr -s '[:space:]' ' ' | awk 1 >>'{transcript}'"
GenericMaxChunkLength 100000
GenericDelimiters ""
GenericLanguage "en" "en" "utf-8"
GenericLanguage "de" "de" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "de" "MALE1" "de"
DefaultVoice "en"
"""

# Orca as it comes, but for braille (there is no display) and sound effects.
ORCA_SETTINGS = """\
{
    "general": {
        "enableBraille": false,
        "enableBrailleMonitor": false,
        "enableSound": false
    },
    "keybindings": {},
    "pronunciations": {},
    "profiles": {
        "default": {
            "profile": ["Default", "default"]
        }
    }
}
"""


class Transcript:
    """The utterances written so far, and a reading position in them."""

    def __init__(self, path):
        self.path = path
        self.position = 0

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                return [line.strip() for line in f.read().splitlines()]
        except FileNotFoundError:
            return []

    def new(self):
        return self.lines()[self.position:]

    def expect(self, what, pattern, timeout=TIMEOUT):
        """Waits for PATTERN (searched) in what was said after the reading
        position, utterances joined by blanks: Orca cuts what it says into
        utterances its own way. Moves the position past the utterance where
        the match ends and returns the match."""
        regex = re.compile(pattern)

        def said():
            new = self.new()
            match = regex.search(" ".join(new))
            if not match:
                return None
            ends, line = 0, 0
            for line, utterance in enumerate(new):
                ends += len(utterance) + 1
                if ends >= match.end():
                    break
            return line, match
        try:
            line, match = h.wait_for(what, said, timeout, 0.05)
        except h.Failure:
            h.fail(f"Orca did not say {what}; it said since:\n  " + "\n  ".join(self.new()))
        self.position += line + 1
        return match

    def quiet(self):
        """Waits until nothing new has been said for a moment: Orca has said all
        it had to say about the last key. Returns what was said after the
        reading position, and moves past it."""
        seen, since = len(self.lines()), time.monotonic()

        def still():
            nonlocal seen, since
            now = len(self.lines())
            if now != seen:
                seen, since = now, time.monotonic()
            return time.monotonic() - since >= QUIET
        h.wait_for("Orca to fall silent", still, TIMEOUT, 0.05)
        said = self.new()
        self.position += len(said)
        return said


class Child:
    """Keys, as a child presses them, and what Orca says to each."""

    def __init__(self, speech):
        self.env = dict(speech.env)
        self.t = speech.transcript
        self.said = []  # (keys, utterances), in order
        self.in_qt_dialog = set()  # indexes in `said` of what Qt's own dialogs said

    def press(self, *keys):
        """Presses KEYS (xdotool's names) one after the other."""
        subprocess.run(["xdotool", "key", "--delay", "80", *keys], env=self.env, check=True)

    def hears(self, keys, *patterns, qt_dialog=False):
        """Presses KEYS (a list, or none), waits for utterances matching PATTERNS
        in order, then for Orca to fall silent; returns the matches. QT_DIALOG
        says that what is heard is a dialog of Qt's own, worded by Qt."""
        if keys:
            self.press(*keys)
        start = self.t.position
        matches = [self.t.expect(f"{p!r} after {keys}", p) for p in patterns]
        self.t.quiet()
        if qt_dialog:
            self.in_qt_dialog.add(len(self.said))
        self.said.append((keys, self.t.lines()[start:self.t.position]))
        return matches

    def spelt_out(self, since, also=None):
        """Fails on punctuation read out (or on ALSO) in what the program said
        since step SINCE. Qt's own dialogs keep the colons of their labels, and
        a path is read as the file system spells it."""
        for step in range(since, len(self.said)):
            keys, utterances = self.said[step]
            for utterance in utterances:
                spelt = step not in self.in_qt_dialog and "slash" not in utterance and \
                    SPELT_OUT.search(utterance)
                if spelt or (also and also.search(utterance)):
                    h.fail(f"after {keys} Orca said {utterance!r}")

    def types(self, text):
        """Types TEXT, as into a file dialog's name box."""
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env, check=True)

    def focus_window(self, title):
        """Gives the window the keyboard, as a window manager does when a window
        opens or the one above it closes."""
        found = subprocess.run(
            ["timeout", str(TIMEOUT), "xdotool", "search", "--sync", "--onlyvisible", "--name",
             "^" + re.escape(title) + "$"], env=self.env, capture_output=True, text=True)
        if found.returncode != 0 or not found.stdout.split():
            h.fail(f"no window titled {title!r}")
        subprocess.run(["xdotool", "windowfocus", "--sync", found.stdout.split()[0]],
                       env=self.env, check=True)


# What Orca must never say while the child plays: the window as the screen
# changes, the signs that decorate the captions, a role word before feedback.
NOISE = re.compile(r"\bframe\b|paren|\bless\b|\bgreater\b|notification|>>>|<<<", re.I)


def play_set(child, numbers_wrong):
    """From the operation menu: Add, level 1, ten questions (a wrong answer
    first on the questions in NUMBERS_WRONG), the statistics window. Returns
    the number of questions answered wrong."""
    child.hears(["space"], r"\bLevel 1 push button", r"\bOne.digit numbers")
    child.hears(["Tab"], r"\bLevel 2 push button", r"\bA two.digit and a one.digit number")
    child.hears(["Tab"], r"\bLevel 3 push button", r"\bTwo two.digit numbers")
    keys = ["1"]
    for number in range(1, 11):
        question = child.hears(
            keys, rf"\bQuestion {number} of 10\. (\d+) plus (\d+) equals what\?")[0]
        a, b = int(question.group(1)), int(question.group(2))
        right = str(a + b)
        # The answer that has the keyboard is read with the question, unless it
        # had the keyboard already; then Tab away and back, as a child would.
        first = [re.match(r"\b(\d+) push button", u) for u in child.said[-1][1]]
        names = [m.group(1) for m in first if m]
        if not names:
            names = [child.hears(["Tab"], r"\b(\d+) push button")[0].group(1)]
            names.insert(0, child.hears(["shift+Tab"], r"\b(\d+) push button")[0].group(1))
        current = 0

        def step(keys, to):
            """Moves the keyboard to answer TO (learning its number) and back."""
            nonlocal current
            heard = child.hears([keys], r"\b(\d+) push button")[0].group(1)
            if to == len(names):
                names.append(heard)
            elif heard != names[to]:
                h.fail(f"answer {to + 1} reads {heard}, not {names[to]}")
            current = to

        if number in numbers_wrong:
            # A wrong answer first: the first wrong one from the start.
            while names[current] == right:
                step("Tab", current + 1)
            child.hears(["space"], r"\bTry again!")
        while right not in names:
            step("Tab", len(names)) if current == len(names) - 1 else step("Tab", current + 1)
        while current != names.index(right):
            if current < names.index(right):
                step("Tab", current + 1)
            else:
                step("shift+Tab", current - 1)
        going_on = "to see how you did" if number == 10 else "for the next question"
        child.hears(["space"], rf"\bWell done! {a} plus {b} equals {right}\. "
                               rf"Press Enter {going_on}\.")
        keys = ["Return"]
    wrong = len(numbers_wrong)
    child.hears(keys, rf"\bStatistics dialog {10 - wrong} of 10 right at the first try, "
                      rf"{wrong} wrong, {(10 - wrong) * 10} percent\. OK push button")


# What a parent must never hear: punctuation read out where words belong, in
# English and in German.
SPELT_OUT = re.compile(r"dot dot dot|\bdash\b|\bcolon\b|Punkt Punkt Punkt|\bStrich\b|"
                       r"Doppelpunkt|\bhyphen\b|Bindestrich", re.I)

# The program's English words, which a German parent must not hear (Orca's own
# role names, such as "push button", are Orca's language, not the program's).
ENGLISH = re.compile(r"\b(Yes|No|Animated menus|Play sounds|Language pack|Browse|Colours"
                     r"|letters|shadow|Restore defaults|Settings|Progress|Operation|Question"
                     r"|Export|Clear history|Close|Saved|Look in|File name|Open)\b")

# The parent's words in each pack.
ENGLISH_WORDS = dict(
    menu="Menu", settings="Settings", progress="Progress", animated="Animated menus",
    sounds="Play sounds", yes="Yes", no="No", browse="Browse", pack="Language pack",
    colours="Colours of the text", letters="letters", shadow="shadow",
    restore="Restore defaults", operation="Operation", add="Add",
    chart="Right at the first try, day by day", question="Question", plus="plus",
    export="Export", clear="Clear history", saved="Saved", practise="Practise these",
    played="Time played", learned="Facts learned")
GERMAN_WORDS = dict(
    menu="Menü", settings="Einstellungen", progress="Lernfortschritt",
    animated="Bewegte Menüs", sounds="Töne abspielen", yes="Ja", no="Nein", browse="Wählen",
    pack="Sprachpaket", colours="Farben der Schrift", letters="Buchstaben", shadow="Schatten",
    restore="Zurücksetzen", operation="Rechenart", add="Plus",
    chart="Beim ersten Versuch richtig, Tag für Tag", question="Aufgabe", plus="plus",
    export="Exportieren", clear="Verlauf löschen", saved="Gespeichert", practise="Diese üben",
    played="Spielzeit", learned="Gelernte Aufgaben")


def open_from_menu(child, words, entry):
    """From the menu button: the popup, then ENTRY (0 settings, 1 progress)."""
    child.hears(["space"], rf"\b{words['settings']}")
    if entry == 1:
        child.hears(["Down"], rf"\b{words['progress']}")


def parent_settings(child, words, animated, pack_name=None):
    """The settings dialog: both switches told apart and moved with Up and
    Down, the language pack chosen by typing its name (or the file dialog
    only looked at), the colour squares named, then OK."""
    open_from_menu(child, words, 0)
    child.hears(["Return"], rf"\b{words['settings']} dialog")
    first, other = (words["yes"], words["no"]) if animated else (words["no"], words["yes"])
    child.hears(["Tab"], rf"\b{words['animated']}, {first}\b.*radio button")
    child.hears(["Down" if animated else "Up"], rf"\b{words['animated']}, {other}\b")
    child.hears(["Up" if animated else "Down"], rf"\b{words['animated']}, {first}\b")
    child.hears(["Tab"], rf"\b{words['pack']}\b")
    child.hears(["Tab"], rf"\b{words['browse']} push button")
    if pack_name:
        # Typed while the name box's completion list is open, then Enter: the
        # settings dialog has the keyboard again.
        child.hears(["space"], r"\bdialog\b", qt_dialog=True)
        child.types(pack_name)
        child.hears(["Return"], rf"\b{words['browse']} push button")
    else:
        # Qt's own dialog, in the pack's language.
        child.hears(["space"], r"\b(Öffnen|Datei)", qt_dialog=True)
        child.hears(["Escape"], rf"\b{words['browse']} push button")
    child.hears(["Tab"], rf"\b{words['sounds']}, {words['no']}\b.*radio button")
    # The sounds are off, so Tab passes their rows by and comes to the colours.
    child.hears(["Tab"], rf"\b{words['colours']}, {words['letters']} push button")
    child.hears(["Tab"], rf"\b{words['colours']}, {words['shadow']} push button")
    for _ in range(4):
        child.hears(["Tab"], r"push button")
    child.hears(["Tab"], rf"\b{words['restore']}")
    child.hears(["Tab"], r"\bOK push button")
    child.hears(["Return"])


def parent_progress(child, words, export):
    """The progress window: the first row of each table with its columns'
    names, the chart, a question to practise in words, Export's result, and
    Clear history's question answered No."""
    open_from_menu(child, words, 1)
    child.hears(["Return"], rf"\b{words['progress']} dialog")
    child.hears(["Tab"], rf"\b{words['operation']} {words['add']}\b")
    child.hears(["Tab"], rf"\b{words['chart']}")
    child.hears(["Tab"], rf"\b{words['question']} \d+ {words['plus']} \d+\b")
    child.hears(["Tab"], rf"\b{words['practise']} push button")
    child.hears(["Tab"], rf"\b{words['played']}\b")
    child.hears(["Tab"], rf"\b{words['learned']}\b")
    child.hears(["Tab"], rf"\b{words['export']} push button")
    if export:
        child.hears(["space"], r"\bdialog\b", qt_dialog=True)
        child.hears(["Return"], rf"\b{words['saved']} sumquill")
    child.hears(["Tab"], rf"\b{words['clear']} push button")
    child.hears(["space"], rf"\b{words['no']} push button")
    child.hears(["Tab"], rf"\b{words['yes']} push button")
    child.hears(["Escape"], rf"\b{words['clear']} push button")
    child.hears(["Escape"])
    child.focus_window(h.CAPTION)
    child.hears([], rf"\b{words['menu']} push button")


def start_program(work, speech, executable, display, **settings):
    program = h.Program(work, executable, display, {})
    program.env.update({k: speech.env[k] for k in (
        "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND")})
    # As with a screen reader on the desktop: Qt's accessibility bridge on.
    program.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    # Sounds off: there is no sound card to play them on.
    program.seed_settings(Play_Sounds="No", **settings)
    program.start()
    return program


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--transcript", help="copy what Orca said there")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    executable = os.path.abspath(args.program)
    work = h.Workspace("sumquill-orca-")
    speech = None
    try:
        display = h.start_xvfb(work)
        speech = Speech(work, display)
        speech.start_orca()
        program = start_program(work, speech, executable, display, Animated_Buttons="Yes")
        child = Child(speech)
        child.focus_window(h.CAPTION)
        # The operation menu, the menu button and its popup, the about dialog.
        child.hears([], r"\bAdd push button")
        child.hears(["Tab"], r"\bSubtract push button")
        child.hears(["Tab"], r"\bMultiply push button")
        child.hears(["Tab"], r"\bDivide push button")
        child.hears(["Tab"], r"\bMenu push button\.? Opens a menu")
        child.hears(["space"], r"\bSettings")
        child.hears(["Down"], r"\bProgress")
        child.hears(["Down"], r"\bAbout")
        child.hears(["Return"], r"\bAbout Sumquill dialog Sumquill, version 1 ?\.10, made by "
                                r"Tarnwick Software\b.* OK push button")
        # The links as speech-dispatcher spells their punctuation out.
        child.hears(["Tab"], r"\bwww dot tarnwick dot example link\.?$")
        child.hears(["Tab"], r"\bhello at tarnwick dot example link\.?$")
        child.hears(["Tab"], r"\bOK push button")
        child.hears(["Return"])
        child.focus_window(h.CAPTION)
        child.hears([], r"\bMenu push button")
        # A whole set, and back to the operation menu.
        child.hears(["Tab"], r"\bAdd push button")
        play_set(child, numbers_wrong={1})
        child.hears(["Return"])
        child.focus_window(h.CAPTION)
        child.hears([], r"\bAdd push button")
        for keys, utterances in child.said:
            for utterance in utterances:
                if keys and NOISE.search(utterance):
                    h.fail(f"after {keys} Orca said {utterance!r}")
        child_said = len(child.said)

        # The parent: the settings, choosing English again by its name, the
        # progress of the set just played, the history kept.
        for _ in range(4):
            child.press("Tab")
        child.hears([], r"\bMenu push button")
        parent_settings(child, ENGLISH_WORDS, animated=True, pack_name="english.lng")
        child.focus_window(h.CAPTION)
        child.hears([], r"\bMenu push button")
        parent_progress(child, ENGLISH_WORDS, export=True)
        child.spelt_out(child_said)
        english = len(speech.transcript.lines())
        german_said = len(child.said)

        # A German child hears German.
        program.stop()
        start_program(work, speech, executable, display, Animated_Buttons="No",
                      Language_Pack=os.path.join(os.path.dirname(executable), "deutsch.lng"))
        child.focus_window(h.CAPTION)
        child.hears([], r"\bPlus push button")
        for _ in range(3):
            child.press("Tab")
        child.hears(["Tab"], r"\bMenü push button")
        parent_settings(child, GERMAN_WORDS, animated=False)
        child.focus_window(h.CAPTION)
        child.hears([], r"\bMenü push button")
        parent_progress(child, GERMAN_WORDS, export=False)
        child.spelt_out(german_said, also=ENGLISH)
        child.hears(["shift+Tab"], r"\bGeteilt push button")
        for _ in range(2):
            child.press("shift+Tab")
        child.hears(["shift+Tab"], r"\bPlus push button")
        child.hears(["space"], r"\bStufe 1 push button\.? Einstellige Zahlen")
        child.hears(["1"], r"\bAufgabe 1 von 10\. Wie viel ist \d+ plus \d+\?")
        lines = speech.transcript.lines()
        log("What Orca said for a whole set:\n  " + "\n  ".join(lines[:english]))
        log("And in German:\n  " + "\n  ".join(lines[english:]))
    except h.Failure as failure:
        if speech is not None:
            log("What Orca said:\n  " + "\n  ".join(speech.transcript.lines()))
        log(f"FAIL: {failure}")
        return 1
    finally:
        if args.transcript and speech is not None and os.path.exists(speech.transcript.path):
            shutil.copy(speech.transcript.path, args.transcript)
        if args.keep:
            keep = work.path + "-kept"
            shutil.copytree(work.path, keep, ignore_dangling_symlinks=True,
                            ignore=shutil.ignore_patterns("*.sock", "session-bus", "runtime"))
            log(f"(kept in {keep})")
        work.close()
    log("e2e_orca: a whole set played with Orca from the keys alone; every question, "
        "the feedback and the figures were said; a parent worked the settings, the "
        "progress and the history, in English and in German")
    return 0


if __name__ == "__main__":
    sys.exit(main())
