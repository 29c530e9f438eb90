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

readonly caption='Sumquill 1.10'
readonly navy=000080
readonly timeout=20 # seconds for anything to show; the intro alone takes 3.5

work=$(mktemp -d)
xvfb_pid=
app_pid=

cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- settings file:" >&2
    cat "$ini" >&2 2>/dev/null || true
    echo "--- program output:" >&2
    cat "$work/app.log" >&2 2>/dev/null || true
    exit 1
}

# ---- The X server -------------------------------------------------------------

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 200); do
    if IFS= read -r display <"$work/display" && [ -n "$display" ]; then
        break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$display" ]; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
fi
export DISPLAY=":$display"

# ---- The program, with settings of its own ------------------------------------

mkdir -p "$work/config/Tarnwick Software" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
ini="$work/config/Tarnwick Software/Sumquill 1.10.ini"
printf '[Interface]\nAnimated%%20Buttons=Yes\nPlay%%20Sounds=No\n' >"$ini"

env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# ---- Helpers ------------------------------------------------------------------

read_counters() {
    read -r stored_correct stored_wrong < <(awk '
        $0 == "[Stats]" { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && /^Correct=/ { correct = substr($0, 9) }
        inside && /^Wrong=/ { wrong = substr($0, 7) }
        END { print (correct == "" ? 0 : correct), (wrong == "" ? 0 : wrong) }
    ' "$ini")
}

counters_add_up_to() {
    read_counters
    [ $((stored_correct + stored_wrong)) -eq "$1" ]
}

expect_counters() {
    read_counters
    if [ "$stored_correct" != "$1" ] || [ "$stored_wrong" != "$2" ]; then
        fail "stored counters Correct=$stored_correct Wrong=$stored_wrong, expected Correct=$1 Wrong=$2"
    fi
}

find_window() {
    local ids
    ids=$(timeout "$timeout" xdotool search --sync --onlyvisible --name "$1") ||
        fail "no window matching $1 appeared"
    [ "$(printf '%s\n' "$ids" | wc -l)" -eq 1 ] || fail "more than one window matching $1"
    printf '%s\n' "$ids"
}

window_gone() {
    ! xdotool search --onlyvisible --name "$1" >/dev/null
}

wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.05
    done
}

visible_windows() {
    xdotool search --onlyvisible --class sumquill 2>/dev/null | wc -l
}

more_windows_than() {
    [ "$(visible_windows)" -gt "$1" ]
}

# Keys go to the window that has the X keyboard focus; with no window manager
# the program asks for it itself when a dialog shows.
key() {
    xdotool key --delay 30 "$@"
}

# What is on screen, from the colours at client positions "X,Y" of the main
# window: navy (-) or not (+).
screen_shows() {
    local -a points=() wanted=()
    while [ $# -gt 0 ]; do
        wanted+=("$1")
        points+=("$2")
        shift 2
    done
    local format='' point
    for point in "${points[@]}"; do
        format+="%[hex:p{$point}] "
    done
    local -a seen
    read -r -a seen <<<"$(import -window root -crop "360x165+$main_x+$main_y" +repage -depth 8 \
        -format "$format" info:-)"
    local i
    for i in "${!points[@]}"; do
        if [ "${wanted[$i]}" = + ]; then
            [ "${seen[$i]}" != "$navy" ] || return 1
        else
            [ "${seen[$i]}" = "$navy" ] || return 1
        fi
    done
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
    screen_shows + 14,14 + 94,54 + 174,94 + 254,134 + 14,134 - 200,60 - 300,75
}

level_menu_shown() { # Button5 to Button7 landed, Button1 gone
    screen_shows + 24,34 + 24,74 + 115,132 - 14,14
}

question_shown() { # Button8 to Button11, Button5 gone
    screen_shows + 20,52 + 106,52 + 192,52 + 278,52 - 110,40
}

# Opens the menu button's popup with Space (the menu button has the focus) and
# leaves the window with a popup on view.
open_popup() {
    local before
    before=$(visible_windows)
    key space
    wait_until "the popup menu" more_windows_than "$before"
}

# ---- The main window ----------------------------------------------------------

main=$(find_window "^$caption\$")
read -r main_x main_y < <(xdotool getwindowgeometry --shell "$main" |
    awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
# With no window manager nobody hands the main window the keyboard, at start or
# when a dialog has gone: do what a window manager does (an X input focus
# request, no mouse event). Without it the window is never active, so Qt draws
# no focus and takes no Alt accelerators.
give_main_the_keyboard() {
    xdotool windowfocus --sync "$main"
}
give_main_the_keyboard
wait_until "the intro to bring in the operation menu" operation_menu_shown

# ---- The menu button and both dialogs ------------------------------------------

# The operation menu's first button has the focus; four Tabs reach the menu button.
key Tab Tab Tab Tab
open_popup
key Return # the popup opened by a key has its first entry chosen
find_window '^Settings$' >/dev/null
key Escape
wait_until "Esc to close the settings dialog" window_gone '^Settings$'
give_main_the_keyboard

open_popup
key Down Return
find_window '^About Sumquill$' >/dev/null
key Return
wait_until "Enter to close the about dialog" window_gone '^About Sumquill$'
give_main_the_keyboard

# ---- A whole set ---------------------------------------------------------------

key Tab # from the menu button round to Button1: nothing else is on view
key space
wait_until "the level buttons to drop in" level_menu_shown
key 1 # the level's digit alone
for question in $(seq 10); do
    wait_until "question $question" question_shown
    # The first answer has the focus on every new question, and shows it.
    if [ "$question" -eq 1 ]; then
        first_answer="70x60+$((main_x + 16))+$((main_y + 48))"
        focused=$(pixels "$first_answer")
        key Tab
        wait_until "the focus frame to leave the first answer" \
            pixels_are_not "$first_answer" "$focused"
        key shift+Tab
        wait_until "Shift+Tab to bring the focus frame back" pixels_are "$first_answer" "$focused"
    fi
    for answer in 1 2 3 4; do
        read_counters
        key space
        wait_until "answer $answer of question $question to be judged" \
            counters_add_up_to "$((stored_correct + stored_wrong + 1))"
        [ "$answer" -eq 4 ] || key Tab
    done
    read_counters
    [ "$stored_correct" -eq "$question" ] ||
        fail "question $question: not exactly one answer was judged right"
    key Return # Next, the default button once the right answer is in
done

statistics=$(find_window '^Statistics$')
[ "$(xdotool getwindowname "$statistics")" = Statistics ] || fail "the statistics window's title"
expect_counters 10 30
key Return
wait_until "Enter to close the statistics window" window_gone '^Statistics$'
give_main_the_keyboard
wait_until "the operation menu to come back" operation_menu_shown

# ---- The menu that came back takes the keys ---------------------------------------

key space
wait_until "the level buttons for a second set" level_menu_shown
key alt+3 # the level button's accelerator
wait_until "the second set's first question" question_shown
key space
wait_until "the second set's first answer to be judged" counters_add_up_to 41
kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"
echo "e2e_keyboard: both dialogs and a whole set from the keyboard alone, no mouse event sent"
