#!/usr/bin/env bash
# End to end: the settings and about dialogs of the real program under a private
# X server, opened from the menu button with real clicks and keys.
#
#   e2e_dialogs.sh PATH_TO_SUMQUILL
#
# The settings dialog gets a new caption and the sounds switched off, and OK
# must store every value and retitle the main window; a second opening is left
# with Esc and must store nothing. The about dialog opens and closes with Enter.
# With SUMQUILL_E2E_SHOTS set to a folder, a screenshot of each dialog is kept there.
set -euo pipefail

program=${1:?usage: $0 PATH_TO_SUMQUILL}
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly caption=$e2e_caption
readonly new_caption='Sums by Anna'
readonly timeout=20 # seconds for anything to show

# ---- The X server and the program, with settings of its own -------------------

# The operation menu at once, so the menu button is there from the start; sounds
# on, to be switched off in the dialog. Start-up seeds everything else.
e2e_start "$program" 800x600x24 $'[Interface]\nAnimated%20Buttons=No\nPlay%20Sounds=Yes\n'

# ---- Helpers ------------------------------------------------------------------

stored_is() {
    [ "$(e2e_stored "$1")" = "$2" ]
}

expect_stored() {
    local value
    value=$(e2e_stored "$1")
    [ "$value" = "$2" ] || e2e_fail "stored $1 is '$value', expected '$2'"
}

expect_size() {
    e2e_window_geometry "$1"
    [ "${win_w}x$win_h" = "$2" ] || e2e_fail "$3 is ${win_w}x$win_h, not $2"
}

# Clicks at client position X Y of the window last measured by e2e_window_geometry.
click() {
    # Press and release rather than "click", which sleeps after each click.
    xdotool mousemove --sync "$((win_x + $1))" "$((win_y + $2))" mousedown 1 mouseup 1
}

# The middle of the main window's menu button.
menu_button=$(e2e_centres BitBtn1)
readonly menu_button

title_is() {
    [ "$(xdotool getwindowname "$main")" = "$1" ]
}

# Opens the popup with the menu button and picks its item N (1 settings, 2 about)
# with the arrow keys and Enter.
pick_menu_item() {
    local before
    before=$(e2e_visible_windows)
    e2e_window_geometry "$main"
    click "${menu_button%,*}" "${menu_button#*,}" # the menu button, BitBtn1
    e2e_wait_until "the popup menu" e2e_more_windows_than "$before"
    local downs=()
    for _ in $(seq "$1"); do
        downs+=(Down)
    done
    xdotool key "${downs[@]}" Return
}

# ---- The settings dialog: a new caption, sounds off, OK -------------------------

main=$(e2e_find_window "^$caption\$")
expect_stored 'Play%20Sounds' Yes
e2e_wait_until "start-up to seed the settings" stored_is 'Text%20Foreground%20Color' '$00FFFFFF'
sound1=$(e2e_stored Sound1)

pick_menu_item 1
settings=$(e2e_find_window '^Settings$')
expect_size "$settings" 313x328 "the settings dialog"
e2e_shot 1-settings
click 200 16 # into the caption box, Edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$new_caption"
click 175 96 # the no button of the sounds row, RadioButton4
e2e_shot 2-settings-changed
click 187 306 # OK, BitBtn1
e2e_wait_until "OK to close the settings dialog" e2e_window_gone '^Settings$'
e2e_wait_until "the new caption to be stored" stored_is Caption "$new_caption"
expect_stored 'Play%20Sounds' No
expect_stored 'Animated%20Buttons' No
expect_stored Sound1 "$sound1"
expect_stored 'Text%20Foreground%20Color' clWhite
expect_stored 'Correct%20Foreground%20Color' clLime
expect_stored 'Wrong%20Foreground%20Color' clRed
expect_stored 'Wrong%20Background%20Color' clBlack
e2e_wait_until "the main window to take the new caption" title_is "$new_caption"

# ---- Opened again and left with Esc: nothing stored ------------------------------

pick_menu_item 1
settings=$(e2e_find_window '^Settings$')
e2e_window_geometry "$settings"
click 200 16
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Not kept"
click 127 96 # the yes button of the sounds row, RadioButton3
xdotool key Escape
e2e_wait_until "Esc to close the settings dialog" e2e_window_gone '^Settings$'
expect_stored Caption "$new_caption"
expect_stored 'Play%20Sounds' No
title_is "$new_caption" || e2e_fail "Esc changed the main window's caption"

# ---- The about dialog, closed with Enter -----------------------------------------

pick_menu_item 3 # About, below Settings and Progress
about=$(e2e_find_window '^About Sumquill$')
expect_size "$about" 232x156 "the about dialog"
e2e_shot 3-about
xdotool key Return
e2e_wait_until "Enter to close the about dialog" e2e_window_gone '^About Sumquill$'

kill -0 "$app_pid" 2>/dev/null || e2e_fail "the program has ended"
title_is "$new_caption" || e2e_fail "the main window lost its caption"
echo "e2e_dialogs: settings stored with OK, left alone with Esc; about closed with Enter"
