#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR under /usr and checks the tree: exactly the expected
# files, each icon of its size, the desktop entry and AppStream file valid and pointing at what
# is installed, and the version from project() everywhere it is shown.
# Usage: check_install.sh <build folder> <desktop id> <version>
set -euo pipefail
build=$1 id=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp" cmake --install "$build" --prefix /usr >"$tmp.log" || { cat "$tmp.log"; fail "cmake --install"; }
rm -f "$tmp.log"
cd "$tmp/usr"

sizes=(16 24 32 48 64 128 256)
expected=(
    bin/lumikko bin/lumikko-demo-site
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/lumikko.1.gz share/man/man1/lumikko-demo-site.1.gz
    share/doc/lumikko/copyright share/doc/lumikko/changelog.gz
    share/doc/lumikko-demo-site/copyright share/doc/lumikko-demo-site/changelog.gz
)
for s in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${s}x$s/apps/$id.png")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(find . ! -type d -printf '%P\n' | sort); then
    fail "the installed files differ from the expected ones (< expected, > installed)"
fi
for f in bin/lumikko bin/lumikko-demo-site; do
    [ -x "$f" ] || fail "$f is not executable"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for s in "${sizes[@]}"; do
    f="share/icons/hicolor/${s}x$s/apps/$id.png"
    read -r w h < <(od -An -tu1 -j16 -N8 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w $h" = "$s $s" ] || fail "$f is ${w}x$h"
done
grep -q '<svg' "share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

desktop="share/applications/$id.desktop"
metainfo="share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate $metainfo"
# The tree as a whole: the AppStream file finds its desktop entry and icon.
appstreamcli validate-tree --no-net "$tmp/usr" || fail "appstreamcli validate-tree"

# The entry starts what is installed and names the installed icon; the AppStream file launches
# that entry; the names are there in English and Chinese.
grep -qx 'Exec=lumikko' "$desktop" || fail "Exec is not the installed lumikko"
grep -qx "Icon=$id" "$desktop" || fail "Icon is not $id"
for key in Name GenericName Comment Keywords; do
    grep -q "^$key=." "$desktop" || fail "$key missing"
    grep -q "^$key\[zh_CN\]=." "$desktop" || fail "$key[zh_CN] missing"
done
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in $metainfo"
grep -q "<content_rating" "$metainfo" || fail "no content rating"

# The version reaches the programs and the man pages.
bin/lumikko-demo-site --help | grep -q "(default $version)" || fail "the demo site's default announcement is not $version"
zcat share/man/man1/lumikko.1.gz | grep -q "Lumikko $version" || fail "man page version"
zcat share/doc/lumikko/changelog.gz | head -1 | grep -qx "lumikko ($version) unstable; urgency=medium" || fail "changelog"
echo "install tree of Lumikko $version ($id): ${#expected[@]} files, all checks passed"
