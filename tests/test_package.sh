#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack and checks it: the
# files it carries, the dependencies found from the linked libraries, and no
# lintian error (lintian's warnings are printed for the reader).
#   test_package.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
echo "built $(basename "$deb")"

dpkg-deb -c "$deb" >"$work/contents"
# "dpkg-deb -c" prints ls-style lines; keep the path (and a link's target).
sed -E 's/^([^ ]+ +){5}//' "$work/contents" >"$work/paths"
expect=(
    "./usr/lib/sumquill/sumquill"
    "./usr/lib/sumquill/libsumquill_sound.so"
    "./usr/lib/sumquill/libsumquill_platform.so"
    "./usr/bin/sumquill -> ../lib/sumquill/sumquill"
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    "./usr/share/man/man6/sumquill.6.gz"
    "./usr/share/doc/sumquill/copyright"
    "./usr/share/doc/sumquill/changelog.Debian.gz"
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for file in english deutsch francais espanol italiano nederlands turkce; do
    expect+=("./usr/lib/sumquill/$file.lng")
done
for file in wind elevator fall wrong correct next nose; do
    expect+=("./usr/lib/sumquill/$file.wav")
done
for size in 16 22 24 32 48 64 128 256; do
    expect+=("./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for path in "${expect[@]}"; do
    grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done

# Dependencies come from the libraries the program and its sound module link.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libpulse0 libsndfile1 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section is not education"

status=0
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors (exit code $status)"
echo "package holds every file and lintian reports no error"
