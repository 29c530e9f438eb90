#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Sumquill, then starts it or runs its tests.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh package  install what is missing, build the Debian package
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
    run | test | package) ;;
    *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

# Packages by mode: `run` installs what building and running need and nothing
# else (no audio server: the desktop has one); `test` and `package` add their
# own tools. Add a package to the list of the mode that needs it.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libpulse-dev libsndfile1-dev libfontconfig-dev
    # the history of answers (SQLite driver) and the progress chart; Qt Charts'
    # CMake files need Qt OpenGL's, which qt6-charts-dev does not pull in
    libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev
    # the icon's PNGs are rendered from its SVG at build time
    qt6-svg-dev
    # the grown-ups' PIN is kept as a slow salted hash (crypto_pwhash)
    libsodium-dev
    # free faces of the widths the layout was drawn for (Liberation Sans, DejaVu Sans)
    fonts-liberation2 fonts-dejavu-core
    # Qt's own dialogs in the language pack's language
    qt6-translations-l10n
)
package_packages=(
    # the Debian package and its checks (dpkg-shlibdeps needs file)
    dpkg-dev file lintian
)
test_packages=(
    "${package_packages[@]}"
    # the compiler cache: the test command builds the project three times
    ccache
    # sqlite3 opens the history in the tests; strace watches which thread writes
    sqlite3 strace
    # a real X server and audio server for the tests that need them
    xvfb xauth xdotool pulseaudio pulseaudio-utils
    # the desktop files' validators, and xprop for the installed program's window
    desktop-file-utils appstream x11-utils
    # screen grabs (import) for the end-to-end tests
    imagemagick
    # the start-up benchmark watches the X server for the window's map
    libxcb1-dev
    # the abuse tests drive the real program through X from Debian's Python
    python3 python3-xlib
    # libFuzzer and its sanitizer runtimes for the fuzz targets
    clang libclang-rt-14-dev
    # the accessibility test: a private D-Bus session with the AT-SPI bus, read
    # from Debian's Python; espeak-ng and sox to listen to what it reads
    dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 espeak-ng sox
    # the program as a Wayland client of weston, nested in Xvfb
    weston qt6-wayland
    # the screen-reader test: Orca itself, speech-dispatcher's generic module
    # writing down what it would say, dbus-send to find the AT-SPI bus
    orca speech-dispatcher dbus-bin
    # the school's server: a real PostgreSQL that the suite starts, and Qt's
    # driver for it (the program only recommends the driver)
    postgresql libqt6sql6-psql
)
packages=("${run_packages[@]}")
case "$mode" in
    test) packages+=("${test_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
fi

if [ "$mode" = package ]; then
    # A release build of its own, with Debian's hardening flags, packed by CPack.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    ldflags=$(dpkg-buildflags --get LDFLAGS)
    cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    cmake --build build-package
    rm -f build-package/sumquill_*.deb
    cpack -G DEB --config build-package/CPackConfig.cmake -B build-package
    debs=(build-package/sumquill_*.deb)
    lintian --fail-on error "${debs[@]}"
    echo "Built ${debs[*]}; install it with: apt install ./${debs[0]}"
    exit 0
fi

# Compiled objects are cached by ccache where it is installed (the test mode
# installs it): paths are taken relative to this folder, and the build folder
# is not hashed into the debugging information's key, so a fresh clone in
# another folder reuses what an earlier one compiled.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
else
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

# How long each phase of the test command took, in wall-clock and CPU seconds
# (its own and its children's), printed as the phase ends.
phase_start=$SECONDS
ticks=$(getconf CLK_TCK)
phase_cpu() { # this shell's and its waited-for children's user and system time
    awk -v ticks="$ticks" '{ printf "%d", ($14 + $15 + $16 + $17) / ticks }' "/proc/$$/stat"
}
phase_cpu_start=$(phase_cpu)
phase_done() {
    local cpu
    cpu=$(phase_cpu)
    echo "== $1: $((SECONDS - phase_start)) s, CPU $((cpu - phase_cpu_start)) s"
    phase_start=$SECONDS
    phase_cpu_start=$cpu
}

# Suites and benchmarks only for the tests: a parent who runs the program waits
# for the program alone.
testing=OFF
[ "$mode" = test ] && testing=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$testing \
    "${launcher[@]}" >/dev/null
cmake --build build

if [ "$mode" = run ]; then
    exec build/bin/sumquill
fi

phase_done build

# --- Sanitizers --------------------------------------------------------------
# The project and its suites once more with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer, in build-asan. Any report fails its suite: UBSan
# does not recover, ASan halts. Only reports from inside system libraries may be
# suppressed, in tests/sanitizers/, each with its reason. End-to-end tests
# (label e2e) drive the real program and run in the normal build only. Line
# tables alone (-g1) name the file and line of every frame of a report, at a
# fraction of the full debugging information's cost to compile and link.
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMQUILL_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 $sanitizers" "${launcher[@]}" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build build-asan
phase_done "sanitized build"

# --- Fuzzing -----------------------------------------------------------------
# libFuzzer targets (fuzz/, built with clang in build-fuzz), run with the suites
# below for 15 s each (fuzz/CMakeLists.txt).
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz
phase_done "fuzz build"

# --- The suites --------------------------------------------------------------
# The sanitized suites (all but the end-to-end ones, label e2e, which drive the
# real program), the fuzz targets and every suite of the normal build, in one
# CTest run: a sanitized suite or a fuzzer that computes fills a core while
# end-to-end tests wait on their programs, and locks and RUN_SERIAL hold across
# the trees. The sanitized ones are named sanitized:NAME. Last, so that the
# command's output ends with CTest's summary of the whole suite.
# The sound tests play through a real audio server: a private PulseAudio with
# a silent sink whose monitor the tests record.
XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=null rate=44100 norewinds=1" \
    --load=module-native-protocol-unix >"$XDG_RUNTIME_DIR/pulseaudio.log" 2>&1 &
pulse_pid=$!
cleanup() {
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$XDG_RUNTIME_DIR/pulseaudio.log" >&2
    exit 1
fi

# The suites run side by side, four slots a core: a suite that computes takes a
# core, an end-to-end test that mostly waits a slot; those that share a server
# take its lock, and those that judge timing run alone (tests/CMakeLists.txt).
# Suites without a timeout of their own get CTest's usual 1500 s.
suppressions=$PWD/tests/sanitizers
/usr/bin/python3 tests/sanitizers/join_suites.py build-suites --tree build --tree build-fuzz \
    --tree build-asan --prefix sanitized: --label sanitized --skip-label e2e \
    --env ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
    --env "LSAN_OPTIONS=suppressions=$suppressions/lsan.supp:print_suppressions=0" \
    --env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-suites --output-on-failure \
    --parallel $((4 * $(nproc))) --timeout 1500
