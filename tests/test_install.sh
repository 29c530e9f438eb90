#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, then starts the installed
# program through bin/sumquill on a private Xvfb with fresh settings: the window
# shows with the icon and the desktop entry's window class, and the settings
# name the installed packs and sounds.
#   test_install.sh BUILD_DIR
set -euo pipefail
build=$1

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install failed"
usr=$work/root/usr
program_dir=$usr/lib/sumquill

# The layout: the program and everything it finds beside itself in one folder,
# reached through a relative link that survives moving the tree.
[ -L "$usr/bin/sumquill" ] || fail "bin/sumquill is not a link"
[ "$(readlink "$usr/bin/sumquill")" = ../lib/sumquill/sumquill ] ||
    fail "bin/sumquill points at $(readlink "$usr/bin/sumquill")"
[ -x "$program_dir/sumquill" ] || fail "no program in lib/sumquill"
# Every pack of the build, nineteen of them.
packs=()
for pack in "$build"/bin/*.lng; do packs+=("$(basename "$pack")"); done
[ ${#packs[@]} -eq 19 ] || fail "${#packs[@]} language packs in the build, not 19"
sounds=(wind.wav elevator.wav fall.wav wrong.wav correct.wav next.wav nose.wav)
for file in "${packs[@]}" "${sounds[@]}" libsumquill_sound.so; do
    [ -f "$program_dir/$file" ] || fail "lib/sumquill/$file is missing"
done

# A private X server on a free display; it writes the display's number once ready.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"

# A runtime folder of its own: no audio server there, so the intro's sounds
# reach none that other suites listen to.
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
# A Russian desktop: the first start picks the Russian pack beside the program.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=ru_RU.UTF-8
"$usr/bin/sumquill" >"$work/sumquill.log" 2>&1 &
app_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1) ||
    fail "no window shown"
[ -n "$window" ] || fail "no window shown"

title=$(xprop -id "$window" -notype _NET_WM_NAME)
[[ "$title" == *'"'?*'"'* ]] || fail "the window has no title: $title"

# Docks group the window with its launcher by this class.
desktop_file=$(find "$usr/share/applications" -name '*.desktop' | head -n 1)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$wm_class" ] || fail "no StartupWMClass in $desktop_file"
actual_class=$(xprop -id "$window" -notype WM_CLASS)
[ "$actual_class" = "WM_CLASS = \"$wm_class\", \"$wm_class\"" ] ||
    fail "window class $actual_class, desktop entry says $wm_class"

icon=$(xprop -id "$window" -notype _NET_WM_ICON)
[[ "$icon" == *"Icon (32 x 32)"* ]] || fail "the window carries no icon: ${icon:0:200}"

# Start-up wrote its defaults before the window showed: the installed files,
# found beside the real program although it was started through the link.
settings="$XDG_CONFIG_HOME/Tarnwick Software/Sumquill 1.10.ini"
[ -f "$settings" ] || fail "no settings file at $settings"
for file in russkiy.lng wind.wav elevator.wav fall.wav wrong.wav correct.wav next.wav; do
    grep -qF "=$program_dir/$file" "$settings" || fail "settings do not name $program_dir/$file"
done
if grep -qF "$(cd "$build" && pwd)" "$settings"; then
    fail "settings name the build tree"
fi

kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
# The sound module beside the real program loads, even with no audio server.
if grep -q "plays no sounds" "$work/sumquill.log"; then
    fail "the sound module did not load: $(cat "$work/sumquill.log")"
fi
echo "installed program started from $usr/bin/sumquill and found its files"
