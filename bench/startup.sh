#!/usr/bin/env bash
# Start-up of each program beside an empty Qt Widgets main window (bench/emptywindow,
# same flags and Qt modules): the processor time until the main window is mapped
# and the peak memory once it has painted, as medians and as ratios to the empty
# window. A second yardstick, the empty window with one line of text
# (emptywindow --text), shows the floor of any window with text: the font
# database, fontconfig and the first glyphs; the last two columns are the ratios
# to it. The runs are interleaved (empty, text, RK5E, RK5E_DE16, TLWX22, empty,
# ...) and each ratio is taken against the yardsticks of the same round, so a
# machine whose load changes during the runs still gives sound ratios. On a virtual X
# display; needs xvfb, xdotool and xev (apt-get install xvfb xdotool x11-utils). Reports,
# asserts nothing.
#   bench/startup.sh [runs]      (default 15; after scripts/build.sh; BUILD_DIR=... for another build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=${BUILD_DIR:-build}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export XDG_CONFIG_HOME=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$XDG_CONFIG_HOME" "$results"; kill "${MAPS_PID:-}" 2>/dev/null || true' EXIT

# cpu_us PID: the processor time of a whole process so far.
source bench/cputime.sh

# The display's map events, as they happen: xev on the root window reports each
# top-level window mapped (MapNotify), so a start is timed at its map event,
# not at the next poll after it.
coproc MAPS { exec stdbuf -oL xev -root -event substructure; }
sleep 0.2

# Waits for the next top-level window to be mapped; fails after `seconds`.
next_map() { # seconds
    local line
    while read -r -t "$1" line <&"${MAPS[0]}"; do
        [[ $line == MapNotify* ]] && return 0
    done
    return 1
}

# One start: prints "cpu-µs peak-KiB" of `program` at the moment its first window is mapped.
measure_once() { # program caption [argument]
    local program=$1 caption=$2 arguments=("${@:3}")
    local pid starts=0
    while :; do
        "$program" "${arguments[@]}" >/dev/null 2>>"${STARTUP_LOG:-/dev/null}" &
        pid=$! starts=$((starts + 1))
        # Held at its map event while its processor time is read.
        next_map 3 && kill -STOP "$pid" 2>/dev/null && break
        # A loaded display server now and then refuses a connection: start again.
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [ "$starts" -lt 3 ] || { echo "$program: no window" >&2; return 1; }
    done
    local cpu
    cpu=$(cpu_us "$pid")
    kill -CONT "$pid"
    # The window that was mapped is the program's.
    timeout 5 xdotool search --sync --onlyvisible --name "$caption" >/dev/null 2>&1 ||
        echo "$program: the window mapped is not \"$caption\"" >&2
    # The first picture is painted well within this.
    sleep 0.5
    local peak
    peak=$(awk '/^VmHWM:/ { print $2 }' /proc/"$pid"/status)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$cpu $peak"
}

programs=("$build"/bench/emptywindow "$build"/receiver/RK5E "$build"/outputunit/RK5E_DE16
          "$build"/detector/TLWX22)
captions=("^Empty main window$" "^RK5E   - Funksystem" "^RK5E-DE16 - " "^RK5M   - Funksystem")

ratio() { echo "$1 / $2" | bc -l; }

for round in $(seq "$runs"); do
    read -r base_cpu base_peak < <(measure_once "${programs[0]}" "${captions[0]}")
    echo "emptywindow $round $base_cpu $base_peak 1 1 - -" >>"$results"
    read -r text_cpu text_peak < <(measure_once "${programs[0]}" "^Empty main window with text" --text)
    echo "emptywindow+text $round $text_cpu $text_peak" \
        "$(ratio "$text_cpu" "$base_cpu") $(ratio "$text_peak" "$base_peak") 1 1" >>"$results"
    for i in 1 2 3; do
        read -r cpu peak < <(measure_once "${programs[$i]}" "${captions[$i]}")
        echo "$(basename "${programs[$i]}") $round $cpu $peak" \
            "$(ratio "$cpu" "$base_cpu") $(ratio "$peak" "$base_peak")" \
            "$(ratio "$cpu" "$text_cpu") $(ratio "$peak" "$text_peak")" >>"$results"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%d interleaved runs each, medians; ratios to the empty window, then to the one with text\n' "$runs"
printf '%-16s %14s %7s %12s %7s %11s %11s\n' program "cpu to mapped" ratio "peak memory" ratio \
    "cpu/text" "memory/text"
for name in emptywindow emptywindow+text RK5E RK5E_DE16 TLWX22; do
    column() { awk -v n="$name" -v c="$1" '$1 == n { print $c }' "$results" | median; }
    if [ "$name" = emptywindow ]; then
        to_text=("-" "-")
    else
        to_text=("$(printf '%.2fx' "$(column 7)")" "$(printf '%.2fx' "$(column 8)")")
    fi
    printf '%-16s %11.1f ms %6.2fx %8.1f MiB %6.2fx %11s %11s\n' "$name" \
        "$(echo "$(column 3) / 1000" | bc -l)" "$(column 5)" \
        "$(echo "$(column 4) / 1024" | bc -l)" "$(column 6)" "${to_text[@]}"
done
