#!/usr/bin/env bash
# Runs the real-input test program under Xvfb with openbox, driven by xdotool:
# on a laptop's screen (1366x768) and on a small one (1024x600). Each run has a
# display of its own, so it can run beside other tests.
#
#   tests/realinput/run.sh build/tests/realinput/tst_realinput [TESTFUNCTION...]
#
# Exits 77 (skipped, and says so) when Xvfb, openbox, xdotool or xprop is missing:
# scripts/install-deps.sh installs them.
set -euo pipefail
program=$1
shift

for tool in Xvfb openbox xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: the real-input tests need $tool (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
stop() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
trap 'stop; rm -rf "$work"' EXIT

# Settings of the dialogs and the window manager stay in the test's own folder.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

run_on() { # WIDTHxHEIGHT [TESTFUNCTION...]
    local size=$1 display="" status=0
    shift
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do
        display=$(head -n1 "$work/display")
        [ -n "$display" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        cat "$work/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$display
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    # The window manager is up when it has announced itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    echo "--- screen $size (display $DISPLAY)"
    QT_QPA_PLATFORM=xcb "$program" "$@" || status=$?
    stop
    return "$status"
}

status=0
run_on 1366x768 "$@" || status=1
run_on 1024x600 "$@" || status=1
exit "$status"
