#!/usr/bin/env bash
# End to end with the keyboard alone: the real program under a private X server,
# driven by xdotool key events only (not one mouse event), with moving menus as
# at a first start. The menu button's popup opens both dialogs, which close with
# Esc and Enter; then a whole set is played with Tab, Space, the level's digit
# and Enter, the statistics window is closed with Enter, and the operation menu
# that comes back takes the keys again.
#
#   e2e_keyboard.sh PATH_TO_SUMQUILL
#
# Every answer of every question is pressed in turn (Space, Tab, Space...), so
# one is judged right and three wrong; the stored counters say how each key was
# taken.
set -euo pipefail

program=${1:?usage: $0 PATH_TO_SUMQUILL}
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly caption=$e2e_caption
readonly timeout=20 # seconds for anything to show; the intro alone takes 3.5

# ---- The X server and the program, with settings of its own -------------------

e2e_start "$program" 640x480x24 $'[Interface]\nAnimated%20Buttons=Yes\nPlay%20Sounds=No\n'

# ---- Helpers ------------------------------------------------------------------

# Keys go to the window that has the X keyboard focus; with no window manager
# the program asks for it itself when a dialog shows.
key() {
    xdotool key --delay 30 "$@"
}

# A signature of the pixels of the main window's client rectangle "WxH+X+Y".
pixels() {
    import -window root -crop "$1" +repage -format '%#' info:-
}

pixels_are() {
    [ "$(pixels "$1")" = "$2" ]
}

pixels_are_not() {
    [ "$(pixels "$1")" != "$2" ]
}

operation_menu_shown() { # Button1 to Button4 and BitBtn1 in place, no answer button
    e2e_screen_shows + 14,14 + 94,54 + 174,94 + 254,134 + 14,134 - 200,60 - 300,75
}

level_menu_shown() { # Button5 to Button7 landed, Button1 gone
    e2e_screen_shows + 24,34 + 24,74 + 115,132 - 14,14
}

question_shown() { # Button8 to Button11, Button5 gone
    e2e_screen_shows + 20,52 + 106,52 + 192,52 + 278,52 - 110,40
}

# Opens the menu button's popup with Space (the menu button has the focus) and
# leaves the window with a popup on view.
open_popup() {
    local before
    before=$(e2e_visible_windows)
    key space
    e2e_wait_until "the popup menu" e2e_more_windows_than "$before"
}

# ---- The main window ----------------------------------------------------------

main=$(e2e_find_window "^$caption\$")
e2e_window_geometry "$main"
main_x=$win_x
main_y=$win_y
# With no window manager nobody hands the main window the keyboard, at start or
# when a dialog has gone: do what a window manager does (an X input focus
# request, no mouse event). Without it the window is never active, so Qt draws
# no focus and takes no Alt accelerators.
give_main_the_keyboard() {
    xdotool windowfocus --sync "$main"
}
give_main_the_keyboard
e2e_wait_until "the intro to bring in the operation menu" operation_menu_shown

# ---- The menu button and both dialogs ------------------------------------------

# The operation menu's first button has the focus; four Tabs reach the menu button.
key Tab Tab Tab Tab
open_popup
key Return # the popup opened by a key has its first entry chosen
e2e_find_window '^Settings$' >/dev/null
key Escape
e2e_wait_until "Esc to close the settings dialog" e2e_window_gone '^Settings$'
give_main_the_keyboard

open_popup
key Down Return
e2e_find_window '^Progress$' >/dev/null
key Escape
e2e_wait_until "Esc to close the progress window" e2e_window_gone '^Progress$'
give_main_the_keyboard

open_popup
key Down Down Return
e2e_find_window '^About Sumquill$' >/dev/null
key Return
e2e_wait_until "Enter to close the about dialog" e2e_window_gone '^About Sumquill$'
give_main_the_keyboard

# ---- A whole set ---------------------------------------------------------------

key Tab # from the menu button round to Button1: nothing else is on view
key space
e2e_wait_until "the level buttons to drop in" level_menu_shown
key 1 # the level's digit alone
for question in $(seq 10); do
    e2e_wait_until "question $question" question_shown
    # The first answer has the focus on every new question, and shows it.
    if [ "$question" -eq 1 ]; then
        first_answer="70x60+$((main_x + 16))+$((main_y + 48))"
        focused=$(pixels "$first_answer")
        key Tab
        e2e_wait_until "the focus frame to leave the first answer" \
            pixels_are_not "$first_answer" "$focused"
        key shift+Tab
        e2e_wait_until "Shift+Tab to bring the focus frame back" pixels_are "$first_answer" "$focused"
    fi
    for answer in 1 2 3 4; do
        e2e_read_counters
        key space
        e2e_wait_until "answer $answer of question $question to be judged" \
            e2e_counters_add_up_to "$((stored_correct + stored_wrong + 1))"
        [ "$answer" -eq 4 ] || key Tab
    done
    e2e_read_counters
    [ "$stored_correct" -eq "$question" ] ||
        e2e_fail "question $question: not exactly one answer was judged right"
    key Return # Next, the default button once the right answer is in
done

statistics=$(e2e_find_window '^Statistics$')
[ "$(xdotool getwindowname "$statistics")" = Statistics ] || e2e_fail "the statistics window's title"
e2e_expect_counters 10 30
key Return
e2e_wait_until "Enter to close the statistics window" e2e_window_gone '^Statistics$'
give_main_the_keyboard
e2e_wait_until "the operation menu to come back" operation_menu_shown

# ---- The menu that came back takes the keys ---------------------------------------

key space
e2e_wait_until "the level buttons for a second set" level_menu_shown
key alt+3 # the level button's accelerator
e2e_wait_until "the second set's first question" question_shown
key space
e2e_wait_until "the second set's first answer to be judged" e2e_counters_add_up_to 41
kill -0 "$app_pid" 2>/dev/null || e2e_fail "the program has ended"
echo "e2e_keyboard: both dialogs and a whole set from the keyboard alone, no mouse event sent"
