#!/usr/bin/env bash
# The diagnostic window at the line's full frame rate, as a user runs it: RK5E on
# a virtual X display, its diagnostic window opened from the menu and started with
# Alt+S against rk5sim --generate 137 on a pseudo-terminal, beside `rk5ctl listen`
# on the same frames. Over the same span it reads the processor time of the whole
# RK5E process, of the X server meanwhile, and of the whole rk5ctl process, and
# prints their shares of one core and the ratio of the window (X server included)
# to listen. The rounds are interleaved (window, listen, window, ...); the medians
# and each round's ratio are printed. Reports, asserts nothing. Needs Xvfb and
# xdotool (apt-get install xvfb xdotool).
#   bench/diagwindow.sh [seconds [rounds [rate]]]   (default 20 s, 5 rounds, 137 frames/s;
#                                                    BUILD_DIR=... for another build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
rounds=${2:-5}
rate=${3:-137}
build=${BUILD_DIR:-build}
warmup=3

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
pids+=("$xserver")
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# cpu_us PID: the processor time of a whole process so far.
source bench/cputime.sh

start_sim() {
    "$build"/devsim/rk5sim --device receiver --bind COM1 --generate "$rate" >/dev/null 2>&1 &
    sim=$!
    pids+=("$sim")
    sleep 0.5
}

stop() { # pid
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Prints "program-µs xserver-µs" over the span, after the warm-up.
span() { # pid
    sleep "$warmup"
    local p0 x0 p1 x1
    p0=$(cpu_us "$1") x0=$(cpu_us "$xserver")
    sleep "$seconds"
    p1=$(cpu_us "$1") x1=$(cpu_us "$xserver")
    echo "$((p1 - p0)) $((x1 - x0))"
}

window_round() {
    start_sim
    "$build"/receiver/RK5E >/dev/null 2>&1 &
    local tool=$!
    pids+=("$tool")
    local main
    main=$(xdotool search --sync --onlyvisible --name "^RK5E   - Funksystem" | head -1)
    xdotool windowfocus --sync "$main" key alt+e
    local diag
    diag=$(xdotool search --sync --onlyvisible --name "^Empfangs-Diagnose$" | head -1)
    xdotool windowfocus --sync "$diag" key alt+s
    span "$tool"
    stop "$tool"
    stop "$sim"
}

listen_round() {
    start_sim
    "$build"/rk5ctl/rk5ctl listen --port COM1 >/dev/null 2>&1 &
    local tool=$!
    pids+=("$tool")
    span "$tool"
    stop "$tool"
    stop "$sim"
}

share() { echo "scale=2; 100 * $1 / ($seconds * 1000000)" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$work/results
printf '%d rounds of %d s at %s frames/s (after %d s of warm-up each)\n' "$rounds" "$seconds" \
    "$rate" "$warmup"
printf '%-6s %12s %12s %12s %12s %10s\n' round "RK5E %" "X server %" "window+X %" "listen %" ratio
for round in $(seq "$rounds"); do
    read -r w wx < <(window_round)
    read -r l _ < <(listen_round)
    ratio=$(echo "scale=2; ($w + $wx) / $l" | bc -l)
    echo "$w $wx $((w + wx)) $l $ratio" >>"$results"
    printf '%-6s %12s %12s %12s %12s %10s\n' "$round" "$(share "$w")" "$(share "$wx")" \
        "$(share $((w + wx)))" "$(share "$l")" "$ratio"
done
column() { awk -v c="$1" '{ print $c }' "$results" | median; }
printf '%-6s %12s %12s %12s %12s %10s\n' median "$(share "$(column 1)")" \
    "$(share "$(column 2)")" "$(share "$(column 3)")" "$(share "$(column 4)")" "$(column 5)"
