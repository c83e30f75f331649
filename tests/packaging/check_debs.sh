#!/usr/bin/env bash
# Builds the Debian packages of a build with CPack into a scratch folder and checks them: the
# files each holds, their dependencies as dpkg-shlibdeps found them, the hardening of both
# programs (hardening-check), and lintian --pedantic with no error, no warning and no hardening
# tag. Lintian's pedantic and informational notes are printed for the record.
# Usage: check_debs.sh <build folder> <desktop id> <version>
set -euo pipefail
build=$1 id=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
app="$tmp/lumikko_${version}_$arch.deb"
site="$tmp/lumikko-demo-site_${version}_$arch.deb"
for deb in "$app" "$site"; do
    [ -f "$deb" ] || { ls "$tmp"; fail "no $(basename "$deb")"; }
done

files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
expect_files() {
    local deb=$1
    shift
    if ! diff <(printf '%s\n' "$@" | sort) <(files "$deb"); then
        fail "$(basename "$deb") holds other files than expected (< expected, > held)"
    fi
}
icons=()
for s in 16 24 32 48 64 128 256; do
    icons+=("usr/share/icons/hicolor/${s}x$s/apps/$id.png")
done
expect_files "$app" usr/bin/lumikko "usr/share/applications/$id.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" "${icons[@]}" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    usr/share/man/man1/lumikko.1.gz usr/share/doc/lumikko/copyright usr/share/doc/lumikko/changelog.gz
expect_files "$site" usr/bin/lumikko-demo-site usr/share/man/man1/lumikko-demo-site.1.gz \
    usr/share/doc/lumikko-demo-site/copyright usr/share/doc/lumikko-demo-site/changelog.gz

field() { dpkg-deb -f "$1" "$2"; }
has_dep() { grep -qE "(^|, )$2( |,|$)" <<<"$1" || fail "$3 does not depend on $2: $1"; }
for deb in "$app" "$site"; do
    [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): version $(field "$deb" Version)"
    [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$(basename "$deb"): architecture"
done
[ "$(field "$app" Package)" = lumikko ] || fail "package name $(field "$app" Package)"
[ "$(field "$site" Package)" = lumikko-demo-site ] || fail "package name $(field "$site" Package)"

depends=$(field "$app" Depends)
echo "lumikko Depends: $depends"
recommends=$(field "$app" Recommends)
echo "lumikko Recommends: $recommends"
# Debian's desktop is a Wayland session: Qt needs its Wayland plugin to open a window there.
has_dep "$recommends" qt6-wayland lumikko
for d in libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6 'libcurl4(-openssl)?' \
    libjpeg62-turbo libpng16-16 libsqlite3-0 qt6-qpa-plugins; do
    has_dep "$depends" "$d" lumikko
done
site_depends=$(field "$site" Depends)
echo "lumikko-demo-site Depends: $site_depends"
for d in libc6 'libstdc\+\+6' libjpeg62-turbo libpng16-16; do
    has_dep "$site_depends" "$d" lumikko-demo-site
done
# The demo site is a plain server: it must not drag the desktop libraries in.
if grep -qE 'libqt6|libcurl' <<<"$site_depends"; then
    fail "lumikko-demo-site depends on Qt or curl: $site_depends"
fi

# Both programs as installed: PIE, stack protector, fortified functions, RELRO and BIND_NOW.
# Control-flow protection (IBT, SHSTK) is marked on a program only when every object linked
# into it has the mark; where the C library's own start files lack it (Debian 12: even
# /usr/bin/ls has none) no program can have it, so it is asked for only where they have it.
mkdir "$tmp/root"
for deb in "$app" "$site"; do
    dpkg-deb -x "$deb" "$tmp/root"
done
hardening=()
crti=$(${CXX:-c++} -print-file-name=crti.o)
if ! readelf -n "$crti" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
    hardening+=(--nocfprotection)
    echo "hardening-check: control-flow protection not asked for: $crti has no IBT/SHSTK mark"
fi
hardening-check "${hardening[@]}" "$tmp/root/usr/bin/lumikko" "$tmp/root/usr/bin/lumikko-demo-site" ||
    fail "hardening-check"

lintian --pedantic --fail-on error,warning --display-level '>=info' --tag-display-limit 0 \
    "$app" "$site" >"$tmp/lintian.log" 2>&1 || {
    cat "$tmp/lintian.log"
    fail "lintian found errors or warnings"
}
if grep -E '^[EWIPX]: .*hardening' "$tmp/lintian.log"; then
    fail "lintian found the build not hardened"
fi
echo "lintian --pedantic: no error, no warning, no hardening tag; its notes:"
cat "$tmp/lintian.log"
