"""End to end: the settings and about dialogs of the real program under a private
X server, opened from the menu button with real clicks and keys.

    /usr/bin/python3 e2e_dialogs.py PATH_TO_SUMQUILL

The settings dialog gets a new caption and the sounds switched off, and OK must
store every value and retitle the main window; a second opening is left with
Esc and must store nothing. The about dialog opens and closes with Enter. With
SUMQUILL_E2E_SHOTS set to a folder, a picture of each dialog is kept there.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import centre, fail, read_values, run_program, wait_for
from e2e_screen import shot

TIMEOUT = 20  # seconds for anything to show
NEW_CAPTION = "Sums by Anna"
TYPING_DELAY = 0.02

# Client positions in the settings dialog.
CAPTION_BOX = (200, 16)  # Edit1
SOUNDS_YES = (127, 96)  # RadioButton3
SOUNDS_NO = (175, 96)  # RadioButton4
SETTINGS_OK = (187, 306)  # BitBtn1


class Dialogs:
    def __init__(self, screen, program, main):
        self.screen = screen
        self.program = program
        self.main = main

    def stored(self, key):
        """A stored [Interface] value; KEY as Qt writes it (blanks as %20)."""
        return read_values(self.program.ini).get("Interface", {}).get(key, "")

    def expect_stored(self, key, value):
        if self.stored(key) != value:
            fail(f"stored {key} is {self.stored(key)!r}, expected {value!r}")

    def title(self):
        return self.screen.title(self.main[0])

    def click(self, window, point):
        self.screen.click(window[3] + point[0], window[4] + point[1])

    def pick_menu_item(self, downs):
        """Opens the popup with the menu button and picks its item DOWNS arrows
        down (1 settings, 2 progress, 3 about) with Enter."""
        before = len(self.screen.windows())
        self.click(self.main, centre("BitBtn1"))
        self.screen.wait_more_windows(before, "the popup menu", TIMEOUT)
        self.screen.keys(*["Down"] * downs, "Return")

    def dialog(self, title, size=None):
        window = self.screen.find(title, TIMEOUT)
        if size is not None and tuple(window[5:7]) != size:
            fail(f"the {title} dialog is {window[5]}x{window[6]}, not {size[0]}x{size[1]}")
        return window

    def type_caption(self, window, text):
        self.click(window, CAPTION_BOX)
        self.screen.keys("ctrl+a")
        self.screen.type_text(text, TYPING_DELAY)


def check(work, program, screen):
    dialogs = Dialogs(screen, program, screen.find_main(TIMEOUT))
    dialogs.expect_stored("Play%20Sounds", "Yes")
    wait_for("start-up to seed the settings",
             lambda: dialogs.stored("Text%20Foreground%20Color") == "$00FFFFFF", TIMEOUT, 0.05)
    sound1 = dialogs.stored("Sound1")

    # The settings dialog: a new caption, sounds off, OK.
    dialogs.pick_menu_item(1)
    settings = dialogs.dialog("Settings", (313, 328))
    shot(screen, "1-settings")
    dialogs.type_caption(settings, NEW_CAPTION)
    dialogs.click(settings, SOUNDS_NO)
    shot(screen, "2-settings-changed")
    dialogs.click(settings, SETTINGS_OK)
    screen.wait_gone("Settings", "OK to close the settings dialog", TIMEOUT)
    wait_for("the new caption to be stored",
             lambda: dialogs.stored("Caption") == NEW_CAPTION, TIMEOUT, 0.05)
    for key, value in (("Play%20Sounds", "No"), ("Animated%20Buttons", "No"),
                       ("Sound1", sound1), ("Text%20Foreground%20Color", "clWhite"),
                       ("Correct%20Foreground%20Color", "clLime"),
                       ("Wrong%20Foreground%20Color", "clRed"),
                       ("Wrong%20Background%20Color", "clBlack")):
        dialogs.expect_stored(key, value)
    wait_for("the main window to take the new caption",
             lambda: dialogs.title() == NEW_CAPTION, TIMEOUT, 0.05)

    # Opened again and left with Esc: nothing stored.
    dialogs.pick_menu_item(1)
    settings = dialogs.dialog("Settings")
    dialogs.type_caption(settings, "Not kept")
    dialogs.click(settings, SOUNDS_YES)
    screen.keys("Escape")
    screen.wait_gone("Settings", "Esc to close the settings dialog", TIMEOUT)
    dialogs.expect_stored("Caption", NEW_CAPTION)
    dialogs.expect_stored("Play%20Sounds", "No")
    if dialogs.title() != NEW_CAPTION:
        fail("Esc changed the main window's caption")

    # The about dialog, closed with Enter.
    dialogs.pick_menu_item(3)  # About, below Settings and Progress
    dialogs.dialog("About Sumquill", (232, 156))
    shot(screen, "3-about")
    screen.keys("Return")
    screen.wait_gone("About Sumquill", "Enter to close the about dialog", TIMEOUT)

    if program.ended():
        fail(f"the program has ended ({program.ended()})")
    if dialogs.title() != NEW_CAPTION:
        fail("the main window lost its caption")
    return "settings stored with OK, left alone with Esc; about closed with Enter"


def main():
    # The operation menu at once, so the menu button is there from the start;
    # sounds on, to be switched off in the dialog. Start-up seeds everything else.
    return run_program(check, "800x600x24", Animated_Buttons="No", Play_Sounds="Yes")


if __name__ == "__main__":
    sys.exit(main())
