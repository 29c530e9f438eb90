#!/usr/bin/env bash
# End to end: the real program under a private X server, played with real mouse
# clicks as a child would: through the menus and two whole sets of ten, one with
# the menus moving and closed with Enter, one without and closed with OK.
#
#   e2e_main_window.sh PATH_TO_SUMQUILL
#
# The program cannot tell us which answer is right, so every question gets a
# click on each of its four answers: one is judged right and three wrong, and
# each question counts as wrong for the set. What is checked is what a user
# sees (window titles, buttons on screen, the colour of the feedback) and what
# the program stored (the lifetime counters in the settings file).
# With SUMQUILL_E2E_SHOTS set to a folder, a screenshot of each screen is kept there.
set -euo pipefail

program=${1:?usage: $0 PATH_TO_SUMQUILL}
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly caption=$e2e_caption
readonly timeout=20 # seconds for anything to show; the intro alone takes 3.5

# ---- The X server and the program, with settings of its own -------------------

# Silent, so that no audio server is needed; moving menus for the first set.
# Start-up seeds everything else.
e2e_start "$program" 640x480x24 $'[Interface]\nAnimated%20Buttons=Yes\nPlay%20Sounds=No\n'

# ---- Helpers ------------------------------------------------------------------

# Clicks at client position "X,Y" of the window whose origin is ORIGIN_X ORIGIN_Y.
click_at() {
    local x=${1%,*} y=${1#*,}
    # Press and release rather than "click", which sleeps 100 ms after each click.
    xdotool mousemove --sync "$((x + $2))" "$((y + $3))" mousedown 1 mouseup 1
}

# Clicks at client position "X,Y" of the main window.
click() {
    click_at "$1" "$main_x" "$main_y"
}

# A point inside each control, clear of its text and its rounded border.
readonly operation_buttons=("14,14" "94,54" "174,94" "254,134") # Button1 to Button4
readonly menu_button="14,134"                                   # BitBtn1
readonly level_buttons=("24,34" "24,74" "24,114")                # Button5 to Button7
# Inside Button7 only once it has landed: no other control of the two menus covers it.
readonly level_three_landed="115,132"
readonly level_one_only="110,40" # inside Button5 and no control of the question screen
readonly answer_buttons=("20,52" "106,52" "192,52" "278,52") # Button8 to Button11
# Inside answer buttons but clear of every menu button.
readonly answer_only=("200,60" "300,75")
# Where to click: the middle of each control.
read -r -a operation_clicks <<<"$(e2e_centres Button1 Button2 Button3 Button4)"
read -r -a level_clicks <<<"$(e2e_centres Button5 Button6 Button7)"
read -r -a answer_clicks <<<"$(e2e_centres Button8 Button9 Button10 Button11)"
next_click=$(e2e_centres Button12)
readonly operation_clicks level_clicks answer_clicks next_click
readonly ok_click="108,179" # on the statistics window

operation_menu_shown() {
    e2e_screen_shows + "${operation_buttons[0]}" + "${operation_buttons[1]}" \
        + "${operation_buttons[2]}" + "${operation_buttons[3]}" + "$menu_button" \
        - "${answer_only[0]}" - "${answer_only[1]}" - "$level_three_landed"
}

level_menu_shown() {
    e2e_screen_shows + "${level_buttons[0]}" + "${level_buttons[1]}" + "$level_three_landed" \
        - "${operation_buttons[0]}" - "${operation_buttons[3]}"
}

question_shown() {
    e2e_screen_shows + "${answer_buttons[0]}" + "${answer_buttons[1]}" \
        + "${answer_buttons[2]}" + "${answer_buttons[3]}" - "$level_one_only"
}

# The feedback label, between Back and Next under the answer buttons: lime
# when right and red when wrong, each blended only with navy and its black
# shadow. Prints "correct", "wrong" or "none".
feedback() {
    local channels
    channels=$(import -window root -crop "180x34+$((main_x + 90))+$((main_y + 118))" +repage \
        -depth 8 -format '%[fx:round(255*maxima.r)] %[fx:round(255*maxima.g)]' info:-)
    case "$channels" in
        "0 0") echo none ;;
        "0 "*) echo correct ;;
        *" 0") echo wrong ;;
        *) echo "unclear ($channels)" ;;
    esac
}

feedback_is() {
    [ "$(feedback)" = "$1" ]
}

# Plays a whole set once its first question shows: every answer of every
# question, then Next. CORRECT_BEFORE is the stored count of right clicks at the
# start. Leaves the statistics window open.
play_set() {
    local correct_before=$1 question answer correct kind
    e2e_read_counters
    for question in $(seq 10); do
        e2e_wait_until "question $question" question_shown
        for answer in 0 1 2 3; do
            correct=$stored_correct
            click "${answer_clicks[$answer]}"
            e2e_wait_until "answer $((answer + 1)) of question $question to be judged" \
                e2e_counters_add_up_to "$((stored_correct + stored_wrong + 1))"
            # The feedback's colour is looked at on the first question only:
            # the stored counters already tell how every click was judged.
            if [ "$question" -eq 1 ]; then
                kind=wrong
                [ "$stored_correct" -eq "$correct" ] || kind=correct
                e2e_wait_until "the $kind feedback of question $question" feedback_is "$kind"
            fi
        done
        [ "$question" -ne 1 ] || e2e_shot "4-question-answered-$correct_before"
        [ "$stored_correct" -eq $((correct_before + question)) ] ||
            e2e_fail "question $question: not exactly one answer was judged right"
        click "$next_click"
        # Next hides the feedback of the question it closes.
        [ "$question" -eq 10 ] || e2e_wait_until "Next after question $question" feedback_is none
    done
}

# Checks the statistics window and returns its id.
statistics_window() {
    local id
    id=$(e2e_find_window '^Statistics$')
    [ "$(xdotool getwindowname "$id")" = Statistics ] ||
        e2e_fail "the statistics window is titled '$(xdotool getwindowname "$id")'"
    e2e_window_geometry "$id"
    if [ "$win_w" != 218 ] || [ "$win_h" != 208 ]; then
        e2e_fail "the statistics window's client is ${win_w}x$win_h, not 218x208"
    fi
    printf '%s\n' "$id"
}

# ---- The main window ----------------------------------------------------------

main=$(e2e_find_window "^$caption\$")
# The title bar shows exactly the stored caption, in both the old property
# (WM_NAME) and the one desktops read first (_NET_WM_NAME).
stored_caption=$(e2e_stored Caption)
[ "$stored_caption" = "$caption" ] || e2e_fail "the stored caption is '$stored_caption'"
title=$(xdotool getwindowname "$main")
[ "$title" = "$caption" ] || e2e_fail "the main window is titled '$title', not '$caption'"
net_title=$(xprop -id "$main" _NET_WM_NAME)
[ "$net_title" = "_NET_WM_NAME(UTF8_STRING) = \"$caption\"" ] ||
    e2e_fail "the main window's _NET_WM_NAME is not '$caption': $net_title"
e2e_window_geometry "$main"
main_x=$win_x
main_y=$win_y
if [ "$win_w" != 360 ] || [ "$win_h" != 165 ]; then
    e2e_fail "the client area is ${win_w}x$win_h, not 360x165"
fi
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
off_x=$((main_x - (screen_w - 360) / 2))
off_y=$((main_y - (screen_h - 165) / 2))
if [ "${off_x#-}" -gt 1 ] || [ "${off_y#-}" -gt 1 ]; then
    e2e_fail "the main window at $main_x,$main_y is not centred on the ${screen_w}x$screen_h screen"
fi
e2e_expect_counters 0 0

# ---- First set: moving menus, closed with Enter --------------------------------

e2e_wait_until "the intro to bring in the operation menu" operation_menu_shown
e2e_shot 1-operation-menu
click "${operation_clicks[0]}"
e2e_wait_until "the level buttons to drop in" level_menu_shown
e2e_shot 2-level-menu
click "${level_clicks[0]}"
e2e_wait_until "the first question" question_shown
e2e_shot 3-question
play_set 0
statistics=$(statistics_window)
e2e_shot 5-statistics
e2e_expect_counters 10 30
xdotool key --clearmodifiers Return
e2e_wait_until "Enter to close the statistics window" e2e_window_gone '^Statistics$'
e2e_wait_until "the operation menu to come back" operation_menu_shown

# ---- Second set: still menus, read at the moment of use, closed with OK ----------

sed 's/^Animated%20Buttons=.*/Animated%20Buttons=No/' "$ini" >"$ini.new"
mv "$ini.new" "$ini"
click "${operation_clicks[1]}"
e2e_wait_until "the level menu" level_menu_shown
click "${level_clicks[1]}"
play_set 10
statistics=$(statistics_window)
e2e_window_geometry "$statistics"
click_at "$ok_click" "$win_x" "$win_y"
e2e_wait_until "OK to close the statistics window" e2e_window_gone '^Statistics$'
e2e_wait_until "the operation menu to come back" operation_menu_shown
e2e_shot 6-back-at-menu
e2e_expect_counters 20 60
# The main window is still the same one and keeps its caption.
[ "$(xdotool getwindowname "$main")" = "$caption" ] || e2e_fail "the main window lost its caption"
kill -0 "$app_pid" 2>/dev/null || e2e_fail "the program has ended"

echo "e2e_main_window: two sets of ten played, 80 clicks judged"
