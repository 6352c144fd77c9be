#!/bin/sh
# Start-up time of a windowed program: runs it under a private Xvfb N times and prints the median time from the
# program's start to its first mapped (viewable) window. The program is found by its process id (_NET_WM_PID),
# polled with xdotool; each run is ended with SIGTERM once its window is up. It builds nothing.
#
#   tools/measure_startup.sh [-n RUNS] [-t TIMEOUT_S] [-C DIR] -- PROGRAM [ARGS...]
#
# The program runs in DIR (default: the current folder) with SDL_AUDIODRIVER=dummy unless the caller set it.
# Each run's time goes to stderr; the median, in seconds, is the one line on stdout.
set -eu

runs=5
timeout_s=20
workdir=.
while [ $# -gt 0 ]; do
    case "$1" in
    -n) runs="$2"; shift 2 ;;
    -t) timeout_s="$2"; shift 2 ;;
    -C) workdir="$2"; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [-n RUNS] [-t TIMEOUT_S] [-C DIR] -- PROGRAM [ARGS...]" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-n RUNS] [-t TIMEOUT_S] [-C DIR] -- PROGRAM [ARGS...]" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done

now_ns() { date +%s%N; }

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# A display number of our own: Xvfb picks a free one and writes it to the fd given.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$tmp/displayfd"
export DISPLAY=":$display_number"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

: >"$tmp/times"
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    start=$(now_ns)
    (cd "$workdir" && exec "$@") >"$tmp/out.$i" 2>&1 &
    app_pid=$!
    deadline=$((start + timeout_s * 1000000000))
    found=
    while :; do
        if xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; then
            found=$(now_ns)
            break
        fi
        kill -0 "$app_pid" 2>/dev/null || break
        [ "$(now_ns)" -lt "$deadline" ] || break
    done
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    if [ -z "$found" ]; then
        echo "$0: run $i: no window within ${timeout_s} s; the program said:" >&2
        cat "$tmp/out.$i" >&2
        exit 1
    fi
    elapsed=$(((found - start) / 1000))
    echo "run $i: $(printf '%d.%06d' $((elapsed / 1000000)) $((elapsed % 1000000))) s" >&2
    echo "$elapsed" >>"$tmp/times"
done

# Median of the runs (the mean of the middle two for an even count), in seconds.
sort -n "$tmp/times" | awk '{ t[NR] = $1 } END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.3f\n", m / 1e6 }'
