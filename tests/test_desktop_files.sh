#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what the desktop
# reads there: the desktop entry and the AppStream metainfo pass their
# validators without errors or warnings (the entry without a hint), speak
# every language a pack ships in, they name each other and the icon,
# and the icon theme holds the icon at every size.
#   test_desktop_files.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install failed"
share=$work/root/usr/share
desktop_file=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
[ -f "$desktop_file" ] || fail "no desktop entry at $desktop_file"
[ -f "$metainfo" ] || fail "no metainfo at $metainfo"

# Not even a hint: one main category, so that menus list the program once.
validation=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate: $validation"
[ -z "$validation" ] || fail "desktop-file-validate complains: $validation"

for check in "validate --pedantic --no-net $metainfo" "validate-tree --pedantic --no-net $work/root"; do
    # shellcheck disable=SC2086 # the words of the check are meant to split
    validation=$(appstreamcli $check 2>&1) || fail "appstreamcli $check: $validation"
    if grep -E '^\s*[EW]: ' <<<"$validation"; then
        fail "appstreamcli $check complains"
    fi
    echo "$validation"
done

# The entry, the metainfo, the icon and the program name each other.
grep -qx "Icon=$app_id" "$desktop_file" || fail "desktop entry's icon is not $app_id"
grep -qx "Exec=sumquill" "$desktop_file" || fail "desktop entry does not start sumquill"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
# Every language a pack ships in, in both files.
for lang in de fr es it nl tr pt_BR pl sv da nb fi cs ru uk el ro hu; do
    for key in GenericName Comment Keywords; do
        grep -q "^$key\[$lang\]=." "$desktop_file" || fail "no $key[$lang] in the desktop entry"
    done
    for element in summary keyword; do
        grep -q "<$element xml:lang=\"$lang\">" "$metainfo" || fail "no $element for $lang in the metainfo"
    done
done
[ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/$app_id.png
    [ -f "$png" ] || fail "no $size px icon"
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
echo "desktop entry, metainfo and icons are valid and agree"
