#!/usr/bin/env bash
# Runs the Wayland session test inside Weston: first on Weston's headless backend, then on its
# X11 backend over a private Xvfb screen, which gives the compositor a seat (keyboard and
# pointer) that the headless backend lacks, and with it a clipboard and window moves. Each
# compositor has its own socket and runtime folder. Exits 77 (skipped) with one line saying
# why when a compositor cannot start here.
# Usage: run_under_weston.sh <wayland_session_test> <Qt plugin folder>
set -euo pipefail
test_binary=$1 plugins=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v weston >/dev/null || skip "no weston (Debian package weston)"
command -v wl-paste >/dev/null || skip "no wl-paste (Debian package wl-clipboard)"
compgen -G "$plugins/platforms/libqwayland-*.so" >/dev/null ||
    skip "no Qt Wayland platform plugin in $plugins/platforms (Debian package qt6-wayland)"

tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# Weston as a plain desktop: no panel (so a window may lie anywhere on the screen) and no
# on-screen keyboard, which would take the pointer and the keyboard away from the test.
printf '[shell]\npanel-position=none\n[input-method]\npath=/bin/true\n' >"$tmp/weston.ini"

# Starts Weston with the given backend options; sets $weston_socket once it listens.
start_weston() {
    local name=$1
    shift
    export XDG_RUNTIME_DIR=$tmp/$name
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston_socket=lumikko-test-$name-$$
    weston --config="$tmp/weston.ini" --idle-time=0 --socket="$weston_socket" "$@" \
        >"$tmp/weston-$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$weston_socket" ] && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    tail -n 5 "$tmp/weston-$name.log"
    skip "Weston ($*) did not start here"
}

# Runs the test against the Weston just started, the client's Wayland messages logged, and
# checks what went over the wire.
run_test() {
    local name=$1 seat=$2
    local log=$tmp/client-$name.log
    echo "== under Weston, $name backend"
    # The test must not find an X display: everything goes through Wayland.
    if ! env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$weston_socket" \
        LUMIKKO_WESTON_SEAT="$seat" LUMIKKO_TEST_X_DISPLAY="${x_display:-}" WAYLAND_DEBUG=client "$test_binary" 2>"$log"; then
        { grep -v '^\[' "$log" || true; } | tail -n 40 >&2
        echo "its last pointer and keyboard events:" >&2
        { grep -E 'wl_(pointer|keyboard)@[0-9]+\.[a-z_]+\(' "$log" || true; } |
            grep -v 'frame()' | tail -n 16 >&2
        fail "the program under Weston ($name) failed"
    fi
    grep -v '^\[' "$log" | grep -E '^(PASS|SKIP|FAIL|Totals|QWARN|QDEBUG)' || true
    # The preview names its parent, so the compositor keeps it above the main window.
    grep -qE 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' "$log" ||
        fail "the preview was not made a child of the main window ($name)"
    if [ "$seat" = 1 ]; then
        grep -qE 'xdg_toplevel@[0-9]+\.move\(wl_seat@[0-9]+, [0-9]+\)' "$log" ||
            fail "no move was asked of the compositor ($name)"
        echo "on the wire: $(grep -oE 'xdg_toplevel@[0-9]+\.move\(wl_seat@[0-9]+, [0-9]+\)' "$log" | head -1)"
    fi
}

start_weston headless --backend=headless-backend.so --use-pixman --width=1280 --height=800
run_test headless 0

command -v Xvfb >/dev/null || skip "no Xvfb (Debian package xvfb) for Weston's X11 backend"
command -v xdotool >/dev/null || skip "no xdotool (Debian package xdotool) to press on the window"
for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done
[ -S "/tmp/.X11-unix/X$display" ] || skip "Xvfb did not start on :$display"
x_display=:$display
# The shell puts a new 750x530 window anywhere the screen leaves room for it; a screen of
# 760x600 leaves little, so the test finds its window under the middle of the screen.
DISPLAY=$x_display start_weston x11 --backend=x11-backend.so --use-pixman --width=760 --height=600
run_test x11 1
echo "the program works under Weston: headless, and with a seat (clipboard, move)"
