# shellcheck shell=bash
# Shared by the end-to-end scripts that run the real program under a private X
# server and drive it with xdotool. Sourced, never run: sourcing defines the
# functions and empties the pids and the settings file name, nothing more.
#
# What the functions set or read:
#   work              a fresh folder for everything a run leaves behind (e2e_make_work)
#   xvfb_pid DISPLAY  the private X server (e2e_start_xvfb)
#   app_pid ini       the program and its settings file (e2e_start_program)
#   e2e_caption       the main window's first caption, as the harness knows it
#   timeout           seconds for anything to show, set by the script
#   main_x main_y     the main window's client origin, set by the script (e2e_screen_shows)

xvfb_pid=
app_pid=
ini=
# The layout and the settings file are read by the Python harness, as the
# Python tests read them (Debian's python3, which has the harness's modules).
e2e_harness="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/e2e_harness.py"

# The main window's first caption, and its settings file under XDG_CONFIG_HOME.
{
    IFS= read -r e2e_caption
    IFS= read -r e2e_settings_file
} < <(/usr/bin/python3 "$e2e_harness" names)

# Prints the middle of each named main window control at rest, "X,Y" each.
e2e_centres() {
    /usr/bin/python3 "$e2e_harness" centres "$@"
}

# Ends PID (if set) and waits for it.
e2e_stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Ends the program and the X server and removes the work folder.
e2e_cleanup() {
    e2e_stop "$app_pid"
    e2e_stop "$xvfb_pid"
    rm -rf "$work"
}

# Makes the work folder, cleaned up however the script ends.
e2e_make_work() {
    work=$(mktemp -d)
    trap e2e_cleanup EXIT
}

# Reports a failed check with what there is to look at (the settings file, the
# windows on screen, the program's output) and ends the script.
e2e_fail() {
    echo "FAIL: $*" >&2
    echo "--- settings file:" >&2
    cat "$ini" >&2 2>/dev/null || true
    if [ -n "$app_pid" ] && [ -n "${DISPLAY:-}" ]; then
        echo "--- screen:" >&2
        xwininfo -root -tree 2>&1 | sed -n '1,40p' >&2 || true
    fi
    echo "--- program output:" >&2
    cat "$work/app.log" >&2 2>/dev/null || true
    exit 1
}

# Starts Xvfb with one screen of SCREEN (WxHxDEPTH) and exports its DISPLAY.
# Xvfb picks a free display itself and writes its number to the descriptor.
# Prints the server's log and returns 1 when it does not come up.
e2e_start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local display=
    for _ in $(seq 200); do
        if IFS= read -r display <"$work/display" && [ -n "$display" ]; then
            break
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$display" ]; then
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$display"
}

# Starts PROGRAM on the X server in a clean environment, with a home, runtime
# and XDG folders of its own, its settings file seeded with INI_TEXT and its
# output in work/app.log. Sets ini and app_pid.
e2e_start_program() {
    local program=$1
    ini="$work/config/$e2e_settings_file"
    mkdir -p "$(dirname "$ini")" "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    printf '%s' "$2" >"$ini"
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
        "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
}

# The work folder, the X server with one screen of SCREEN (WxHxDEPTH), and
# PROGRAM on it with its settings file seeded with INI_TEXT.
#   e2e_start PROGRAM SCREEN INI_TEXT
e2e_start() {
    e2e_make_work
    e2e_start_xvfb "$2" || e2e_fail "Xvfb did not start"
    e2e_start_program "$1" "$3"
}

# ---- The settings file --------------------------------------------------------

# Prints the stored text of an [Interface] value; KEY as Qt writes it (blanks as %20).
e2e_stored() {
    /usr/bin/python3 "$e2e_harness" stored "$ini" Interface "$1"
}

# Sets stored_correct and stored_wrong from the lifetime counters in [Stats]
# ("missing" where a counter is not there).
e2e_read_counters() {
    read -r stored_correct stored_wrong < <(/usr/bin/python3 "$e2e_harness" counters "$ini")
}

# Succeeds once the stored counters add up to TOTAL.
e2e_counters_add_up_to() {
    e2e_read_counters
    [[ $stored_correct =~ ^[0-9]+$ && $stored_wrong =~ ^[0-9]+$ ]] &&
        [ $((stored_correct + stored_wrong)) -eq "$1" ]
}

# Fails unless the stored counters are CORRECT and WRONG.
e2e_expect_counters() {
    e2e_read_counters
    if [ "$stored_correct" != "$1" ] || [ "$stored_wrong" != "$2" ]; then
        e2e_fail "stored counters Correct=$stored_correct Wrong=$stored_wrong, expected Correct=$1 Wrong=$2"
    fi
}

# ---- Windows and the screen ---------------------------------------------------

# Polls CHECK (a command and its arguments) until it succeeds; WHAT names what
# is waited for.
#   e2e_wait_until WHAT CHECK...
e2e_wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "timed out waiting for $what"
        sleep 0.05
    done
}

# Finds the one visible window whose title matches PATTERN; prints its id.
e2e_find_window() {
    local pattern=$1 ids
    ids=$(timeout "$timeout" xdotool search --sync --onlyvisible --name "$pattern") ||
        e2e_fail "no window matching $pattern appeared"
    [ "$(printf '%s\n' "$ids" | wc -l)" -eq 1 ] || e2e_fail "more than one window matching $pattern"
    printf '%s\n' "$ids"
}

# Succeeds when no visible window's title matches PATTERN.
e2e_window_gone() {
    ! xdotool search --onlyvisible --name "$1" >/dev/null
}

# Prints how many of the program's windows are visible (popups included).
e2e_visible_windows() {
    xdotool search --onlyvisible --class sumquill 2>/dev/null | wc -l
}

e2e_more_windows_than() {
    [ "$(e2e_visible_windows)" -gt "$1" ]
}

# Sets win_x win_y win_w win_h from a window's geometry. With no window manager
# there is no frame: the position is the client area's.
e2e_window_geometry() {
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

# Succeeds when the colours at the main window's client positions "X,Y" ... are
# navy, its background (-), or not (+); one grab for all of them:
#   e2e_screen_shows + 10,10 - 200,60
e2e_screen_shows() {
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
    local navy=000080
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

# Keeps a screenshot as NAME.png in the folder SUMQUILL_E2E_SHOTS, when it is set.
e2e_shot() {
    [ -n "${SUMQUILL_E2E_SHOTS:-}" ] || return 0
    mkdir -p "$SUMQUILL_E2E_SHOTS"
    import -window root "$SUMQUILL_E2E_SHOTS/$1.png"
}
