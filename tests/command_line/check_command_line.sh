#!/usr/bin/env bash
# The command lines of both programs: --help and --version, a mistake as one line and status 2,
# every option of --help in the man page; the program without a display; the demo site stopped
# by SIGTERM or SIGINT while a client keeps a connection open, then started again on its port,
# and stopped while it still makes costly answers for clients that have gone.
# Usage: check_command_line.sh <lumikko> <lumikko-demo-site> <version> <packaging folder>
set -euo pipefail
app=$1 site=$2 version=$3 packaging=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# Runs a command with no display of any kind; leaves its status, stdout and stderr in
# $status, $tmp/out and $tmp/err.
mkdir -m 700 "$tmp/runtime"
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
        "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
}
lines() { grep -c '' "$1" || true; }

for program in "$app" "$site"; do
    name=$(basename "$program")
    run "$program" --version
    [ "$status" = 0 ] || fail "$name --version: status $status"
    [ "$(cat "$tmp/out")" = "$name $version" ] || fail "$name --version printed: $(cat "$tmp/out")"

    run "$program" --help
    [ "$status" = 0 ] || fail "$name --help: status $status"
    head -1 "$tmp/out" | grep -q "^Usage: $name " || fail "$name --help: $(head -1 "$tmp/out")"
    # Every option the program knows is in its man page (written there as \-\-name).
    man=$packaging/$name.1.in
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$tmp/out" | sort -u); do
        grep -qF -- "${option//-/\\-}" "$man" || fail "$name: $option is not in $(basename "$man")"
    done

    # Each mistake: nothing on stdout, one line on stderr naming the culprit, status 2.
    mistakes=("--no-such-option" "-x" "stray-argument")
    [ "$program" = "$site" ] && mistakes+=("--port=eighty" "--port=70000" "--delay-ms")
    for args in "${mistakes[@]}"; do
        run "$program" "$args"
        [ "$status" = 2 ] || fail "$name $args: status $status, stderr: $(cat "$tmp/err")"
        [ ! -s "$tmp/out" ] || fail "$name $args printed on stdout: $(cat "$tmp/out")"
        [ "$(lines "$tmp/err")" = 1 ] || fail "$name $args: not one line: $(cat "$tmp/err")"
        culprit=${args##*-}
        grep -qF -- "${culprit%%=*}" "$tmp/err" || fail "$name $args: $(cat "$tmp/err")"
    done
done

# The program without a display: one line naming what it needs, status 1 (not an abort).
for platform in "" xcb wayland; do
    if [ -n "$platform" ]; then run "$app" -platform "$platform"; else run "$app"; fi
    [ "$status" = 1 ] || fail "lumikko without a display ($platform): status $status: $(cat "$tmp/err")"
    [ "$(lines "$tmp/err")" = 1 ] || fail "lumikko without a display ($platform): $(cat "$tmp/err")"
    case $platform in
        xcb) needs=DISPLAY ;;
        wayland) needs=WAYLAND_DISPLAY ;;
        *) needs="DISPLAY nor WAYLAND_DISPLAY" ;;
    esac
    grep -qF "$needs" "$tmp/err" || fail "lumikko without a display ($platform): $(cat "$tmp/err")"
done
echo "command lines of $(basename "$app") and $(basename "$site") $version: as expected"

# Starts the demo site on port $1 (0: a free one), with the options that follow, and sets
# $site_pid and $port once it answers.
start_site() {
    # Emptied here, not by the redirection below: that happens in the child, maybe after the loop
    # has read the last site's address, the same port, from the file.
    : >"$tmp/site.out"
    "$site" --port "$1" "${@:2}" >"$tmp/site.out" 2>"$tmp/site.err" &
    site_pid=$!
    pids+=("$site_pid")
    for _ in $(seq 100); do
        port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$tmp/site.out")
        [ -n "$port" ] && return 0
        kill -0 "$site_pid" 2>/dev/null || fail "the demo site did not start on port $1: $(cat "$tmp/site.err")"
        sleep 0.1
    done
    fail "the demo site printed no address"
}
# Bounds a wait for the process to end; true when it ended.
ended_within() {
    local pid=$1 tenths=$2
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$pid" 2>/dev/null
}

start_site 0
for signal in TERM INT; do
    # A client holds a kept-alive connection open after an answer, as the program does.
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /qqtouxiang/hot30//1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >&3
    read -r -t 10 reply <&3 || fail "no answer from the demo site"
    [[ $reply == "HTTP/1.1 200"* ]] || fail "the demo site answered: $reply"
    kill -s "$signal" "$site_pid"
    # Its keep-alive time is five seconds: a site that waits it out has not stopped at once.
    ended_within "$site_pid" 40 || fail "the demo site still runs 4 s after SIG$signal"
    wait "$site_pid" || fail "the demo site ended with status $? on SIG$signal"
    exec 3<&-
    # The same port, at once.
    start_site "$port"
done
kill -TERM "$site_pid"
ended_within "$site_pid" 40 || fail "the demo site still runs 4 s after SIGTERM"
echo "the demo site stops on SIGTERM and SIGINT with a connection open, and starts again on port $port"

# The hostile site makes its bombs, its 16 MiB pictures and its 30 MB pages when first asked,
# one after another: seconds of work. A client asks for them all and goes away; once the site is
# at work (a fifth of a second of processor time), SIGTERM must end it at once, not after that
# work. When the site still waited for its workers, it ended 0.5 to 2 s after the signal here;
# now it takes a few milliseconds, and one second is a generous bound for that.
start_site 0 --hostile
for target in /pic/hostile/bomb.png /pic/hostile/heavy.jpg /pic/hostile/heavy-garbage.jpg \
    /pic/hostile/frames.gif /pic/hostile/scans.jpg /qqtouxiang/hot30//2 /qqtouxiang/hostile/7.html; do
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' "$target" >&3
    exec 3<&-
done
ticks=$(getconf CLK_TCK)
busy=
for _ in $(seq 100); do
    # utime and stime, the 14th and 15th fields of /proc/<pid>/stat (after the name in brackets)
    used=$(sed 's/^.*) //' "/proc/$site_pid/stat" | awk '{ print $12 + $13 }')
    if [ "$used" -ge $((ticks / 5)) ]; then
        busy=1
        break
    fi
    sleep 0.1
done
[ -n "$busy" ] || fail "the hostile demo site never set to work on what it was asked"
kill -TERM "$site_pid"
ended_within "$site_pid" 10 ||
    fail "the demo site still runs 1 s after SIGTERM, making answers nobody waits for"
wait "$site_pid" || fail "the demo site ended with status $? on SIGTERM while at work"
echo "the demo site stops on SIGTERM at once while it makes costly answers for clients that have gone"
