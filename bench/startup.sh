#!/usr/bin/env bash
# Start-up benchmark: how long a user waits from launching Sumquill until its
# window is mapped and until its first frame is drawn in it, and how much memory
# it takes at its peak, side by side with
# the floor: a bare Qt Widgets window of the same size with one button of text,
# from the same build. A textless bare window is reported beside it (it never
# starts fontconfig, which any window with words pays for). All are launched in
# turn, alternating the order, on a private X server and a private audio server
# (when PulseAudio is installed, as on a desktop).
#
#   bench/startup.sh [BUILD_DIR [RUNS]]      (defaults: build, 15 runs of each)
#
# Sumquill is timed twice a round: as a returning user, and as a first run with
# no settings file yet. For the returning user it also gives the time from the
# window being mapped to the first animation sound reaching the audio server
# (the server creating the stream that plays it, seen through pactl subscribe).
# Also prints the CPU time each had used when its window was mapped, a figure
# that other work on the machine disturbs far less than the elapsed time.
# Needs the targets sumquill, bench_text_window, bench_bare_window and
# bench_map_time. Each run keeps the program going for SETTLE_MS (default 1000)
# after its window is mapped, so the peak memory includes its first screen and
# sounds.
set -euo pipefail

build=${1:-build}
runs=${2:-15}
settle_ms=${SETTLE_MS:-1000}
program=$build/bin/sumquill
floor=$build/bench/bench_text_window
bare=$build/bench/bench_bare_window
timer=$build/bench/bench_map_time

for executable in "$program" "$floor" "$bare" "$timer"; do
    if [ ! -x "$executable" ]; then
        echo "missing $executable: cmake --build $build --target sumquill bench_text_window bench_bare_window bench_map_time" >&2
        exit 2
    fi
done
if ! [[ $runs =~ ^[0-9]+$ ]] || [ "$runs" -lt 10 ]; then
    echo "RUNS must be a number of at least 10" >&2
    exit 2
fi

work=$(mktemp -d)
xvfb_pid=
pulse_pid=
subscribe_pid=
watch_pid=
# Ends PID (if set) and waits for it.
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$subscribe_pid"
    stop "$watch_pid"
    stop "$pulse_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a display it picks itself, which it writes to fd 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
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
    echo "Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$display"

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if command -v pulseaudio >/dev/null; then
    XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" pulseaudio --daemonize=no \
        --exit-idle-time=-1 --disallow-exit -n \
        --load="module-null-sink sink_name=null rate=44100" \
        --load=module-native-protocol-unix >"$work/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do
        XDG_RUNTIME_DIR="$work/runtime" pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
fi

# Every new stream on the audio server, stamped as it is announced.
: >"$work/streams"
if [ -n "$pulse_pid" ]; then
    # Through a named pipe rather than a pipeline, so that each end has a pid
    # of its own to stop: the reader ends with its input.
    mkfifo "$work/events"
    XDG_RUNTIME_DIR="$work/runtime" stdbuf -oL pactl subscribe >"$work/events" 2>/dev/null &
    subscribe_pid=$!
    while IFS= read -r line; do
        [[ $line == *"'new' on sink-input"* ]] && echo "$EPOCHREALTIME" >>"$work/streams"
    done <"$work/events" &
    watch_pid=$!
fi

# Every program sees the same clean environment; CONFIG is its settings folder.
launch() {
    local config=$1
    shift
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CACHE_HOME="$work/home/.cache" \
        "$timer" 360 165 "$settle_ms" "$@" 2>>"$work/programs.log"
}

# A returning user's run, with the milliseconds from the map to the first new
# stream on the audio server after the launch ("-" when none came).
launch_returning() {
    local launched result map_epoch stream
    launched=$EPOCHREALTIME
    result=$(launch "$work/config" "$program")
    map_epoch=$(cut -d' ' -f4 <<<"$result")
    stream=$(awk -v after="$launched" '$1 > after { print; exit }' "$work/streams")
    if [ -n "$stream" ]; then
        echo "$result $(awk -v s="$stream" -v m="$map_epoch" 'BEGIN { printf "%.1f", (s - m) * 1000 }')"
    else
        echo "$result -"
    fi
}

launch_first() {
    local config
    config=$(mktemp -d "$work/first.XXXXXX")
    launch "$config" "$program"
    rm -rf "$config"
}

# The first start seeds the settings: every later returning one is a returning
# user's. One start of each also brings their files into the page cache.
launch "$work/config" "$program" >/dev/null
launch "$work/config" "$floor" >/dev/null
launch "$work/config" "$bare" >/dev/null

: >"$work/sumquill"
: >"$work/first"
: >"$work/floor"
: >"$work/bare"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        launch_returning >>"$work/sumquill"
        launch "$work/config" "$floor" >>"$work/floor"
        launch_first >>"$work/first"
        launch "$work/config" "$bare" >>"$work/bare"
    else
        launch "$work/config" "$bare" >>"$work/bare"
        launch_first >>"$work/first"
        launch "$work/config" "$floor" >>"$work/floor"
        launch_returning >>"$work/sumquill"
    fi
done

# The median of column COLUMN of FILE, over the lines that have a number there.
median() {
    awk -v column="$2" '$column ~ /^-?[0-9.]+$/ { print $column }' "$1" | sort -g | awk '
        { value[NR] = $1 }
        END { if (NR == 0) print "nan"; else print (NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2) }'
}

# One line of the report: LABEL, the unit's scale and name, AIM, then the
# medians of sumquill, the floor and the textless window.
report() {
    awk -v label="$1" -v scale="$2" -v unit="$3" -v aim="$4" -v s="$5" -v f="$6" -v b="$7" 'BEGIN {
        printf "  %-26s sumquill %6.1f %s, floor %6.1f %s (ratio %.2f%s), textless %6.1f %s (ratio %.2f)\n",
            label, s / scale, unit, f / scale, unit, s / f, (aim == "" ? "" : ", aim: at most " aim),
            b / scale, unit, s / b }'
}

echo "Start-up, $runs alternating runs of each (medians; floor: a bare window with one button of text):"
report "launch to window mapped:" 1 ms 1.10 "$(median "$work/sumquill" 1)" "$(median "$work/floor" 1)" "$(median "$work/bare" 1)"
report "launch to first frame:" 1 ms "" "$(median "$work/sumquill" 5)" "$(median "$work/floor" 5)" "$(median "$work/bare" 5)"
report "CPU time until mapped:" 1 ms "" "$(median "$work/sumquill" 2)" "$(median "$work/floor" 2)" "$(median "$work/bare" 2)"
report "peak resident memory:" 1024 MiB 1.15 "$(median "$work/sumquill" 3)" "$(median "$work/floor" 3)" "$(median "$work/bare" 3)"
report "first run, to mapped:" 1 ms 1.30 "$(median "$work/first" 1)" "$(median "$work/floor" 1)" "$(median "$work/bare" 1)"
report "first run, peak memory:" 1024 MiB "" "$(median "$work/first" 3)" "$(median "$work/floor" 3)" "$(median "$work/bare" 3)"
if [ -n "$pulse_pid" ]; then
    heard=$(awk '$6 != "-"' "$work/sumquill" | wc -l)
    awk -v m="$(median "$work/sumquill" 6)" -v n="$heard" -v runs="$runs" 'BEGIN {
        printf "  first sound at the server: %.1f ms after the window was mapped (aim: at most 60), in %d of %d runs\n", m, n, runs }'
    awk '{ printf "%s%s", (NR > 1 ? " " : "  first sound (ms):    "), $6 } END { print "" }' "$work/sumquill"
fi
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  sumquill runs (ms):  "), $1 } END { print "" }' "$work/sumquill"
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  first runs (ms):     "), $1 } END { print "" }' "$work/first"
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  floor runs (ms):     "), $1 } END { print "" }' "$work/floor"
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  textless runs (ms):  "), $1 } END { print "" }' "$work/bare"
echo "  audio server: $([ -n "$pulse_pid" ] && echo "private PulseAudio" || echo none); load average before: $load_before"
