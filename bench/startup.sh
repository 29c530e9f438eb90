#!/usr/bin/env bash
# Start-up benchmark: how long a returning user waits from launching Sumquill
# until its window is mapped, and how much memory it takes at its peak, side by
# side with a bare Qt Widgets window of the same size from the same build. The
# two are launched in turn, alternating which goes first, on a private X server
# (and a private audio server when PulseAudio is installed, as on a desktop).
#
#   bench/startup.sh [BUILD_DIR [RUNS]]      (defaults: build, 15 runs of each)
#
# Also prints the CPU time each had used when its window was mapped, a figure
# that other work on the machine disturbs far less than the elapsed time.
# Needs the targets sumquill, bench_bare_window and bench_map_time. Each run
# keeps the program going for SETTLE_MS (default 1000) after its window is
# mapped, so the peak memory includes its first screen and sounds.
set -euo pipefail

build=${1:-build}
runs=${2:-15}
settle_ms=${SETTLE_MS:-1000}
program=$build/bin/sumquill
bare=$build/bench/bench_bare_window
timer=$build/bench/bench_map_time

for executable in "$program" "$bare" "$timer"; do
    if [ ! -x "$executable" ]; then
        echo "missing $executable: cmake --build $build --target sumquill bench_bare_window bench_map_time" >&2
        exit 2
    fi
done
if ! [[ $runs =~ ^[0-9]+$ ]] || [ "$runs" -lt 10 ]; then
    echo "RUNS must be a number of at least 10" >&2
    exit 2
fi

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e_lib.sh"

work=$(mktemp -d)
pulse_pid=
cleanup() {
    e2e_stop "$pulse_pid"
    e2e_stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

if ! e2e_start_xvfb 1024x768x24; then
    echo "Xvfb did not start" >&2
    exit 1
fi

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

# Both programs see the same clean environment.
launch() {
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CACHE_HOME="$work/home/.cache" \
        "$timer" 360 165 "$settle_ms" "$@" 2>>"$work/programs.log"
}

# The first start seeds the settings: every later one is a returning user's.
# One start of each also brings their files into the page cache.
launch "$program" >/dev/null
launch "$bare" >/dev/null

: >"$work/sumquill"
: >"$work/bare"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        launch "$program" >>"$work/sumquill"
        launch "$bare" >>"$work/bare"
    else
        launch "$bare" >>"$work/bare"
        launch "$program" >>"$work/sumquill"
    fi
done

# The median of column COLUMN of FILE.
median() {
    sort -g -k "$2,$2" "$1" | awk -v column="$2" '
        { value[NR] = $column }
        END { print (NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2) }'
}

map_sumquill=$(median "$work/sumquill" 1)
map_bare=$(median "$work/bare" 1)
cpu_sumquill=$(median "$work/sumquill" 2)
cpu_bare=$(median "$work/bare" 2)
rss_sumquill=$(median "$work/sumquill" 3)
rss_bare=$(median "$work/bare" 3)

echo "Start-up of a returning user, $runs alternating runs of each (medians):"
awk -v s="$map_sumquill" -v b="$map_bare" 'BEGIN {
    printf "  launch to window mapped: sumquill %.1f ms, bare window %.1f ms, ratio %.2f (aim: at most 1.2)\n", s, b, s / b }'
awk -v s="$cpu_sumquill" -v b="$cpu_bare" 'BEGIN {
    printf "  CPU time until mapped:   sumquill %.1f ms, bare window %.1f ms, ratio %.2f\n", s, b, s / b }'
awk -v s="$rss_sumquill" -v b="$rss_bare" 'BEGIN {
    printf "  peak resident memory:    sumquill %.1f MiB, bare window %.1f MiB, ratio %.2f (aim: at most 1.25)\n", s / 1024, b / 1024, s / b }'
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  sumquill runs (ms): "), $1 } END { print "" }' "$work/sumquill"
awk '{ printf "%s%.1f", (NR > 1 ? " " : "  bare runs (ms):     "), $1 } END { print "" }' "$work/bare"
echo "  audio server: $([ -n "$pulse_pid" ] && echo "private PulseAudio" || echo none); load average before: $load_before"
