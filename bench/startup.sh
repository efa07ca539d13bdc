#!/usr/bin/env bash
# Start-up time to the first shown main window and peak memory of each program,
# on a virtual X display. Needs xvfb, xdotool and GNU time (apt-get install
# xvfb xdotool time). Reports, asserts nothing.
#   bench/startup.sh [runs]      (after scripts/build.sh; BUILD_DIR=... for another build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

measure() { # program caption
    local program=$1 caption=$2 total=0 rss=0
    for _ in $(seq "$runs"); do
        local log
        log=$(mktemp)
        local start
        start=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$log" "$program" 2>/dev/null &
        local pid=$!
        local tries=0
        until xdotool search --onlyvisible --name "$caption" >/dev/null 2>&1; do
            tries=$((tries + 1))
            [ "$tries" -lt 2000 ] || { echo "$program: no window" >&2; kill "$pid"; return 1; }
            sleep 0.005
        done
        local shown
        shown=$(date +%s%N)
        total=$((total + (shown - start) / 1000))
        sleep 0.5
        kill -TERM "$(pgrep -P "$pid")" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        local kb
        kb=$(grep -E '^[0-9]+$' "$log" | tail -1)
        [ "${kb:-0}" -gt "$rss" ] && rss=$kb
        rm -f "$log"
    done
    printf '%-10s start-up to first window %6.1f ms (mean of %d)   peak memory %6.1f MiB\n' \
        "$(basename "$program")" "$(echo "$total / $runs / 1000" | bc -l)" "$runs" \
        "$(echo "$rss / 1024" | bc -l)"
}

measure "$build"/receiver/RK5E "^RK5E   - Funksystem"
measure "$build"/outputunit/RK5E_DE16 "^RK5E-DE16 - "
measure "$build"/detector/TLWX22 "^RK5M   - Funksystem"
