"""End to end through a screen reader's eyes: the real program under a private X
server with Qt's accessibility bridge forced on, read and driven over the AT-SPI
bus alone (no mouse, no keys).

    /usr/bin/python3 e2e_accessibility.py PATH_TO_SUMQUILL [SPEECH_WAV]

It runs in a D-Bus session of its own, with a home and runtime folder of its
own, so that the AT-SPI bus of at-spi2-core, started on it before the program,
is private and gone afterwards. Every screen of
the main window and every dialog is walked: each object on view (STATE_SHOWING)
must have a role and a name. Then one whole set is played through the action
interface, reading each question and pressing the button with its answer (one
wrong answer first on the first question), and the statistics window's values
are read with their labels. The feedback must reach the bus as a notification
that shows, so that a screen reader says it without the focus moving, and the
question label must report itself showing as each question appears and hidden
as it goes, so that flat review finds it.

With SPEECH_WAV, what a screen reader would say for the set is also spoken by
espeak-ng into that file, to be listened to, and written beside it as text,
one line a thing.
"""

import os
import re
import subprocess
import sys
import time
import warnings

import gi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (CAPTION, Failure, Program, Workspace, fail, start_session_bus,
                         start_xvfb)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# Debian 12's libatspi marks the action names deprecated without a replacement.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 20  # seconds for anything to show
# Qt calls the first action of a button or link "Press".
PRESS = "Press"


def pump(seconds=0.0):
    """Lets the bus deliver what it has (events reach us through GLib)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_for(what, check, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


# ---- Reading the tree ------------------------------------------------------------


def role(acc):
    return acc.get_role_name()


def showing(acc):
    return acc.get_state_set().contains(Atspi.StateType.SHOWING)


def children(acc):
    return [c for c in (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c]


def on_view(acc):
    """ACC and everything below it that is on view, in the tree's order."""
    if not showing(acc):
        return []
    found = [acc]
    for child in children(acc):
        found += on_view(child)
    return found


def describe(acc):
    return f"{role(acc)} {acc.get_name()!r}"


def check_named(window, screen):
    """Every object on view has a role and a name."""
    problems = []
    for acc in on_view(window):
        if acc.get_role() in (Atspi.Role.UNKNOWN, Atspi.Role.INVALID, Atspi.Role.REDUNDANT_OBJECT):
            problems.append(f"no role: {describe(acc)}")
        elif not acc.get_name().strip():
            problems.append(f"no name: {role(acc)} at {extents(acc)}")
    if problems:
        fail(f"{screen}: " + "; ".join(problems))


def extents(acc):
    try:
        e = acc.get_extents(Atspi.CoordType.WINDOW)
        return f"{e.x},{e.y} {e.width}x{e.height}"
    except GLib.Error:
        return "?"


def find(root, name=None, role_name=None, pattern=None):
    """The objects on view under ROOT with that name (or name matching PATTERN) and role."""
    return [a for a in on_view(root)
            if (name is None or a.get_name() == name)
            and (pattern is None or re.fullmatch(pattern, a.get_name(), re.S))
            and (role_name is None or role(a) == role_name)]


def find_one(root, what, **how):
    found = find(root, **how)
    if len(found) != 1:
        fail(f"expected one {what} on view, found {[describe(a) for a in found]}")
    return found[0]


def wait_one(root, what, **how):
    return wait_for(what, lambda: (lambda f: f[0] if len(f) == 1 else None)(find(root, **how)))


def actions(acc):
    if "Action" not in acc.get_interfaces():
        return []
    return [Atspi.Action.get_action_name(acc, i) for i in range(Atspi.Action.get_n_actions(acc))]


class Bus:
    """The AT-SPI bus, for calls whose answer we do not wait for."""
    connection = None

    @classmethod
    def get(cls):
        if cls.connection is None:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                        "GetAddress", None, GLib.VariantType("(s)"),
                                        Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            cls.connection = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        return cls.connection


def press(acc):
    """Presses ACC through its action interface, as a screen reader does.

    Sent without waiting for the answer: an entry that opens a modal dialog
    answers only once the dialog has closed."""
    names = actions(acc)
    if PRESS not in names:
        fail(f"{describe(acc)} has no {PRESS} action, only {names}")
    bus = Bus.get()
    bus.call(acc.get_application().app.bus_name, acc.path, "org.a11y.atspi.Action",
             "DoAction", GLib.Variant("(i)", (names.index(PRESS),)), GLib.VariantType("(b)"),
             Gio.DBusCallFlags.NONE, GLib.MAXINT, None, lambda c, result: c.call_finish(result))
    pump()


def relation_targets(acc, kind):
    targets = []
    for relation in acc.get_relation_set():
        if relation.get_relation_type() == kind:
            targets += [relation.get_target(i) for i in range(relation.get_n_targets())]
    return targets


# ---- The program and its windows ----------------------------------------------------


def start_program(work, executable, display):
    """The program with Qt's accessibility bridge on, on this test's D-Bus session."""
    program = Program(work, executable, display, {})
    program.env.update({
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "XDG_RUNTIME_DIR": os.environ["XDG_RUNTIME_DIR"],
        "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
    })
    # Still menus and silence; start-up seeds the rest.
    program.seed_settings(Animated_Buttons="No", Play_Sounds="No")
    return program


def application(process):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == process.pid:
                return app
        except GLib.Error:
            continue
    return None


def window(app, title):
    """The top-level window of APP on view titled TITLE."""
    for top in children(app):
        if top.get_name() == title and showing(top):
            return top
    return None


def wait_window(app, title):
    return wait_for(f"a window titled {title!r}", lambda: window(app, title))


def wait_gone(app, title):
    wait_for(f"the window {title!r} to close", lambda: window(app, title) is None)


def open_popup(main, events):
    """Presses the menu button; returns the popup menu. Qt leaves popups out of
    the application's children: a screen reader finds the menu by the focus
    its first entry takes."""
    events.take()
    press(find_one(main, "menu button", name="Menu"))

    def focused_entry():
        for acc in events.focused:
            if acc.get_role() == Atspi.Role.MENU_ITEM and acc.get_name() == "Settings":
                return acc
        return None
    menu = wait_for("the popup menu's first entry to take the focus", focused_entry).get_parent()
    if menu is None or menu.get_role() != Atspi.Role.POPUP_MENU or not showing(menu):
        fail(f"the focused entry is not in a popup menu on view")
    return menu


# ---- Feedback events -----------------------------------------------------------


class Events:
    """What a screen reader is told without asking: objects that start showing
    (with their role and name at that moment), labels that start or stop
    showing, and objects that take the focus."""

    def __init__(self):
        self.heard = []
        self.labels = []  # (showing, the label), in order
        self.focused = []
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:state-changed:showing")
        self.listener.register("object:state-changed:focused")

    def _on_event(self, event):
        try:
            if event.type.endswith("focused"):
                if event.detail1 == 1:
                    self.focused.append(event.source)
                return
            if event.source.get_role() == Atspi.Role.LABEL:
                self.labels.append((event.detail1 == 1, event.source))
            if event.detail1 == 1:
                self.heard.append((event.source.get_role(), event.source.get_name()))
        except GLib.Error:
            pass

    def take(self):
        heard, self.heard, self.focused, self.labels = self.heard, [], [], []
        return heard


def expect_notification(events, pattern):
    """Waits for a notification whose name matches PATTERN (whole); returns the name."""
    def said():
        return next((n for r, n in events.heard
                     if r == Atspi.Role.NOTIFICATION and re.fullmatch(pattern, n)), None)
    name = wait_for(f"a notification /{pattern}/", said, timeout=5)
    events.take()
    return name


def expect_label_showing(events, label, showing):
    """Waits for LABEL to report that it starts (or stops) showing."""
    def reported():
        return any(s == showing and a == label for s, a in events.labels)
    wait_for(f"the label {label.get_name()!r} to report showing={showing}", reported, timeout=5)


# ---- The walk ------------------------------------------------------------------------


QUESTION = r"(\d+) (plus|minus|times|divided by) (\d+) equals what\?"


def answer_of(question):
    """The answer to a question as a screen reader reads it: in words, which
    speech says as they stand ("-" and ":" it would drop, "=" and "?" spell)."""
    match = re.fullmatch(QUESTION, question)
    if not match:
        fail(f"the question reads {question!r}")
    a, word, b = int(match.group(1)), match.group(2), int(match.group(3))
    return str({"plus": a + b, "minus": a - b, "times": a * b, "divided by": a // b}[word])


def walk_menus_and_dialogs(app, main, program, events):
    # The operations by their words alone: the signs in brackets are for the eye.
    operations = ["Add", "Subtract", "Multiply", "Divide"]
    for name in operations + ["Menu"]:
        find_one(main, name, name=name, role_name="push button")
    menu_button = find_one(main, "Menu", name="Menu", role_name="push button")
    if menu_button.get_description() != "Opens a menu":
        fail(f"the menu button is described as {menu_button.get_description()!r}")
    link = find_one(main, "link", role_name="link")
    check_named(main, "operation menu")
    press(link)
    wait_for("the link to open its address", lambda: program.opened_addresses())
    if program.opened_addresses() != ["https://" + link.get_name() + "/"]:
        fail(f"the link {link.get_name()!r} opened {program.opened_addresses()}")

    # The menu button opens its popup; its entries open the two dialogs.
    menu = open_popup(main, events)
    check_named(menu, "popup menu")
    press(find_one(menu, "settings entry", name="Settings"))
    settings = wait_window(app, "Settings")
    check_named(settings, "settings dialog")
    for name in ("Colours of the text, letters", "Colours for a wrong answer, shadow"):
        if PRESS not in actions(find_one(settings, name, name=name, role_name="push button")):
            fail(f"{name} cannot be pressed")
    # Disabled with the sounds off, but named for what they do.
    for n in range(1, 7):
        find_one(settings, f"play button {n}", name=f"Play Sound {n}", role_name="push button")
    # The boxes are named by their rows' labels, without the colon.
    for name in ["Window title", "Language pack"] + [f"Sound {n}" for n in range(1, 7)]:
        box = find_one(settings, name, name=name, role_name="text")
        labels = [w.get_name() for w in relation_targets(box, Atspi.RelationType.LABELLED_BY)]
        if labels != [name]:
            fail(f"the box {name!r} is not labelled by its row's label")
    press(find_one(settings, "Cancel", name="Cancel", role_name="push button"))
    wait_gone(app, "Settings")

    menu = open_popup(main, events)
    press(find_one(menu, "about entry", name="About"))
    about = wait_window(app, "About Sumquill")
    check_named(about, "about dialog")
    # The product label reads the product, its version and its maker.
    find_one(about, "product", pattern=r"Sumquill, version 1\.10, made by .+", role_name="label")
    links = find(about, role_name="link")
    for about_link in links:
        press(about_link)
    wait_for("both links to open", lambda: len(program.opened_addresses()) == 3)
    mail = [a for a in program.opened_addresses() if a.startswith("mailto:")]
    web = [a for a in program.opened_addresses()[1:] if a.startswith("https://")]
    if len(links) != 2 or len(mail) != 1 or len(web) != 1:
        fail(f"the about dialog's links opened {program.opened_addresses()}")
    press(find_one(about, "OK", name="OK", role_name="push button"))
    wait_gone(app, "About Sumquill")


def play_set(app, main, events, transcript):
    press(find_one(main, "Divide", name="Divide"))
    level = wait_one(main, "Level 1", name="Level 1", role_name="push button")
    check_named(main, "level menu")
    description = find_one(main, "level description", pattern=r"Choose a level:.*",
                           role_name="label")
    levels = find(main, role_name="push button", pattern=r"Level \d")
    # Each level button is described by its line of the description beside it,
    # with hyphens that speech reads as part of the word.
    lines = description.get_name().split("\n")[2:]
    if [f"{a.get_name()}: {a.get_description()}".replace("\u2010", "-") for a in levels] != \
            lines or len(levels) != 3:
        fail(f"the level buttons are described as {[a.get_description() for a in levels]}")
    transcript += [describe_for_speech(a) for a in (description, *levels)]
    events.take()
    press(level)

    wrong_clicks = 0
    for number in range(1, 11):
        question = wait_one(main, f"question {number}", pattern=QUESTION, role_name="label")
        check_named(main, f"question {number}")
        # The question label says when its words come and go, so that flat
        # review finds it; Orca takes an object that never said so as hidden.
        if number > 1:
            expect_label_showing(events, question, False)
        expect_label_showing(events, question, True)
        text = question.get_name()
        right = answer_of(text)
        answers = find(main, role_name="push button", pattern=r"\d+")
        if len(answers) != 4 or right not in [a.get_name() for a in answers]:
            fail(f"question {text!r}: answers {[a.get_name() for a in answers]}")
        if any(a.get_description() != text for a in answers):
            fail(f"question {text!r}: answers described as {[a.get_description() for a in answers]}")
        find_one(main, "Back", name="Back", role_name="push button")
        transcript.append(text)
        transcript += [a.get_name() for a in answers]
        events.take()
        if number == 1:
            wrong = next(a for a in answers if a.get_name() != right)
            press(wrong)
            expect_notification(events, "Try again!")
            transcript += [wrong.get_name(), "Try again!"]
            wrong_clicks += 1
        press(next(a for a in answers if a.get_name() == right))
        solved = text.replace("what?", right + ".")
        going_on = "to see how you did" if number == 10 else "for the next question"
        # Said again though the label is already on view after a wrong answer.
        said = expect_notification(
            events, re.escape(f"Well done! {solved} Press Enter {going_on}."))
        wait_for(f"the question to read {solved!r}", lambda: question.get_name() == solved)
        transcript += [right, said]
        next_button = find_one(main, "Next", name="Next", role_name="push button")
        transcript.append(next_button.get_name())
        press(next_button)
    return wrong_clicks


def read_statistics(app, wrong_clicks, transcript):
    statistics = wait_window(app, "Statistics")
    check_named(statistics, "statistics window")
    correct = 10 - wrong_clicks
    sentence = (f"{correct} of 10 right at the first try, {wrong_clicks} wrong, "
                f"{correct * 10} percent.")
    if statistics.get_description() != sentence:
        fail(f"the statistics window is described as {statistics.get_description()!r}")
    transcript += ["Statistics", sentence]
    # Each value is read after the word that labels it, and only once.
    for word, value in [("Total Questions:", "10"), ("Correct Answers:", str(correct)),
                        ("Wrong Answers:", str(wrong_clicks)),
                        ("Percentage:", f"{correct * 10} %")]:
        found = [a for a in find(statistics, name=value, role_name="label")
                 if [w.get_name() for w in relation_targets(a, Atspi.RelationType.LABELLED_BY)]
                 == [word]]
        if len(found) != 1:
            fail(f"no value {value!r} labelled by {word!r}")
    press(find_one(statistics, "OK", name="OK", role_name="push button"))
    wait_gone(app, "Statistics")


def describe_for_speech(acc):
    return acc.get_name().replace("\n", ". ")


def private_session(work):
    """Gives this process a D-Bus session, home and runtime folder of its own and
    nothing else of the caller's environment: the AT-SPI library finds its buses
    through them once, on first use."""
    runtime = os.path.join(work.path, "runtime")
    home = os.path.join(work.path, "home")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(home)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": runtime}
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(work, env)
    os.environ.clear()
    os.environ.update(env)


def speak(work, transcript, speech):
    """Speaks the transcript into the WAV file SPEECH with espeak-ng, one sentence
    a thing as a screen reader says each in turn, and keeps it beside as text."""
    sentences = os.path.join(work.path, "sentences.txt")
    with open(sentences, "w") as out:
        out.write("\n".join(line if not line or line[-1] in ".!?" else line + "."
                            for line in transcript) + "\n")
    with open(os.path.splitext(speech)[0] + ".txt", "w") as out:
        out.write("\n".join(transcript) + "\n")
    subprocess.run(["espeak-ng", "-v", "en", "-s", "150", "-w", speech, "-f", sentences],
                   check=True)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_SUMQUILL [SPEECH_WAV]")
    executable = os.path.abspath(sys.argv[1])
    speech = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    work = Workspace("sumquill-accessibility.")
    program = None
    try:
        private_session(work)
        display = start_xvfb(work)
        # The bus and its registry first: Qt looks for them once, at start.
        Atspi.init()
        Atspi.get_desktop(0).get_child_count()
        events = Events()
        program = start_program(work, executable, display)
        process = program.start()
        app = wait_for("the program on the accessibility bus", lambda: application(process))
        # Read afresh every time: names change as the program plays.
        app.set_cache_mask(Atspi.Cache.NONE)
        main_window = wait_window(app, CAPTION)
        if role(main_window) != "frame":
            fail(f"the main window is a {role(main_window)}")
        wait_one(main_window, "Add", name="Add")

        walk_menus_and_dialogs(app, main_window, program, events)
        transcript = [CAPTION, "Add", "Subtract", "Multiply", "Divide", "Menu"]
        wrong_clicks = play_set(app, main_window, events, transcript)
        read_statistics(app, wrong_clicks, transcript)
        wait_one(main_window, "the operation menu again", name="Add")
        if program.ended():
            fail("the program has ended")
        if speech:
            speak(work, transcript, speech)
        print(f"e2e_accessibility: every screen named, one set played over AT-SPI "
              f"({len(transcript)} things read)")
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        if program is not None:
            print("--- program output:\n" + program.log_tail(10000), file=sys.stderr)
        return 1
    finally:
        work.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
