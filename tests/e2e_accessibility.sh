#!/usr/bin/env bash
# The accessibility end-to-end test (e2e_accessibility.py) in a D-Bus session of
# its own, with a home and runtime folder of its own, so that the AT-SPI bus it
# starts is private and gone afterwards.
#
#   e2e_accessibility.sh PATH_TO_SUMQUILL [SPEECH_WAV]
#
# With SPEECH_WAV, what a screen reader would say for the set is also spoken by
# espeak-ng into that file, to be listened to.
set -euo pipefail

program=${1:?usage: $0 PATH_TO_SUMQUILL [SPEECH_WAV]}
speech=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir "$work/home"

# Debian's Python modules for AT-SPI load in /usr/bin/python3 only.
env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
    dbus-run-session -- /usr/bin/python3 "$here/e2e_accessibility.py" "$program" "$work" \
    "$work/transcript.txt"

if [ -n "$speech" ]; then
    # One sentence a thing, as a screen reader says each in turn.
    sed 's/[^.!?]$/&./' "$work/transcript.txt" >"$work/sentences.txt"
    espeak-ng -v en -s 150 -w "$speech" -f "$work/sentences.txt"
    cp "$work/transcript.txt" "${speech%.wav}.txt"
fi
