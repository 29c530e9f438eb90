#!/usr/bin/env bash
# Click-to-feedback benchmark: what a child sees after an answer click (the
# coloured word painted, the sound's stream at the audio server, the next
# input taken), on a private X server and a private audio server, run twice:
# on the machine's disk as it is, and with every fsync and fdatasync made
# SYNC_DELAY_MS (default 50) slower by a preloaded library, as on a busy or
# spinning disk or a network home folder.
#
#   bench/feedback.sh [BUILD_DIR [CLICKS]]        (defaults: build, 200 clicks)
#
# WRITES_ON_GUI_THREAD=1 runs both with every write on the GUI thread, as the
# program did before it had a disk writer. Needs the targets bench_feedback and
# sumquill_slow_sync.
set -euo pipefail

build=${1:-build}
clicks=${2:-200}
delay=${SYNC_DELAY_MS:-50}
bench=$build/bin/bench_feedback
slow=$(cd "$build/bench" && pwd)/libsumquill_slow_sync.so
for needed in "$bench" "$slow"; do
    if [ ! -e "$needed" ]; then
        echo "missing $needed: build the targets bench_feedback and sumquill_slow_sync" >&2
        exit 2
    fi
done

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
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" pulseaudio --daemonize=no \
    --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=null rate=44100" \
    --load=module-native-protocol-unix >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do
    XDG_RUNTIME_DIR="$work/runtime" pactl info >/dev/null 2>&1 && break
    sleep 0.05
done

run() {
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/home/.cache" \
        SUMQUILL_WRITES_ON_GUI_THREAD="${WRITES_ON_GUI_THREAD:-0}" "$@" "$bench" 2 "$clicks"
}

echo "== the disk as it is"
run
echo "== every fsync and fdatasync $delay ms slower"
run LD_PRELOAD="$slow" SUMQUILL_SYNC_DELAY_MS="$delay"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
