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
shots=${SUMQUILL_E2E_SHOTS:-}

readonly caption='Sumquill 1.10'
readonly new_caption='Sums by Anna'
readonly timeout=20 # seconds for anything to show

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

# Xvfb picks a free display itself and writes its number to the descriptor.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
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
# The operation menu at once, so the menu button is there from the start; sounds
# on, to be switched off in the dialog. Start-up seeds everything else.
printf '[Interface]\nAnimated%%20Buttons=No\nPlay%%20Sounds=Yes\n' >"$ini"

env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# ---- Helpers ------------------------------------------------------------------

# The stored text of an [Interface] value; its name as Qt writes it (blanks as %20).
stored() {
    awk -v key="$1" '
        $0 == "[Interface]" { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2) }
    ' "$ini"
}

stored_is() {
    [ "$(stored "$1")" = "$2" ]
}

expect_stored() {
    local value
    value=$(stored "$1")
    [ "$value" = "$2" ] || fail "stored $1 is '$value', expected '$2'"
}

# Finds the one visible window whose title matches PATTERN; prints its id.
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

# Sets win_x win_y win_w win_h. With no window manager there is no frame: the
# position is the client area's.
window_geometry() {
    local key value
    while IFS='=' read -r key value; do
        case "$key" in
            X) win_x=$value ;;
            Y) win_y=$value ;;
            WIDTH) win_w=$value ;;
            HEIGHT) win_h=$value ;;
        esac
    done < <(xdotool getwindowgeometry --shell "$1")
}

expect_size() {
    window_geometry "$1"
    [ "${win_w}x$win_h" = "$2" ] || fail "$3 is ${win_w}x$win_h, not $2"
}

# Clicks at client position X Y of the window last measured by window_geometry.
click() {
    # Press and release rather than "click", which sleeps after each click.
    xdotool mousemove --sync "$((win_x + $1))" "$((win_y + $2))" mousedown 1 mouseup 1
}

# Polls a command until it succeeds.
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

title_is() {
    [ "$(xdotool getwindowname "$main")" = "$1" ]
}

shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    import -window root "$shots/$1.png"
}

# Opens the popup with the menu button and picks its item N (1 settings, 2 about)
# with the arrow keys and Enter.
pick_menu_item() {
    local before
    before=$(visible_windows)
    window_geometry "$main"
    click 60 143 # the menu button, BitBtn1
    wait_until "the popup menu" more_windows_than "$before"
    local downs=()
    for _ in $(seq "$1"); do
        downs+=(Down)
    done
    xdotool key "${downs[@]}" Return
}

# ---- The settings dialog: a new caption, sounds off, OK -------------------------

main=$(find_window "^$caption\$")
expect_stored 'Play%20Sounds' Yes
wait_until "start-up to seed the settings" stored_is 'Text%20Foreground%20Color' '$00FFFFFF'
sound1=$(stored Sound1)

pick_menu_item 1
settings=$(find_window '^Settings$')
expect_size "$settings" 313x328 "the settings dialog"
shot 1-settings
click 200 16 # into the caption box, Edit1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$new_caption"
click 175 96 # the no button of the sounds row, RadioButton4
shot 2-settings-changed
click 187 306 # OK, BitBtn1
wait_until "OK to close the settings dialog" window_gone '^Settings$'
wait_until "the new caption to be stored" stored_is Caption "$new_caption"
expect_stored 'Play%20Sounds' No
expect_stored 'Animated%20Buttons' No
expect_stored Sound1 "$sound1"
expect_stored 'Text%20Foreground%20Color' clWhite
expect_stored 'Correct%20Foreground%20Color' clLime
expect_stored 'Wrong%20Foreground%20Color' clRed
expect_stored 'Wrong%20Background%20Color' clBlack
wait_until "the main window to take the new caption" title_is "$new_caption"

# ---- Opened again and left with Esc: nothing stored ------------------------------

pick_menu_item 1
settings=$(find_window '^Settings$')
window_geometry "$settings"
click 200 16
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Not kept"
click 127 96 # the yes button of the sounds row, RadioButton3
xdotool key Escape
wait_until "Esc to close the settings dialog" window_gone '^Settings$'
expect_stored Caption "$new_caption"
expect_stored 'Play%20Sounds' No
title_is "$new_caption" || fail "Esc changed the main window's caption"

# ---- The about dialog, closed with Enter -----------------------------------------

pick_menu_item 2
about=$(find_window '^About Sumquill$')
expect_size "$about" 232x156 "the about dialog"
shot 3-about
xdotool key Return
wait_until "Enter to close the about dialog" window_gone '^About Sumquill$'

kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"
title_is "$new_caption" || fail "the main window lost its caption"
echo "e2e_dialogs: settings stored with OK, left alone with Esc; about closed with Enter"
