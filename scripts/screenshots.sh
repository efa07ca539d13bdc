#!/usr/bin/env bash
# Takes the screenshots the package ships (packaging/screenshots/*.png): each
# window program after a readout of its device played by rk5sim, on a virtual
# display. Run after scripts/build.sh RK5E RK5E_DE16 TLWX22 rk5sim; needs xvfb,
# xdotool and imagemagick. Prints each image's size for the metainfo.
#
#   scripts/screenshots.sh             all three programs
#   scripts/screenshots.sh --inner     (used by the script itself under xvfb-run)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inner ]; then
    exec xvfb-run -a -s '-screen 0 1366x768x24' "$0" --inner
fi

out=packaging/screenshots
mkdir -p "$out"
# A binding of its own for the simulator, away from the user's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

shoot() { # program, folder, device
    local program=$1 dir=$2 device=$3 sim app window
    build/devsim/rk5sim --device "$device" --bind COM1 >/dev/null &
    sim=$!
    sleep 0.5
    "build/$dir/$program" &
    app=$!
    window=""
    for _ in $(seq 50); do
        window=$(xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -n1) && [ -n "$window" ] && break
        sleep 0.2
    done
    # "Auslesen" has the focus once the window is up: Space reads the device.
    sleep 1
    xdotool windowfocus --sync "$window" key space
    sleep 3
    import -silent -window "$window" -strip -define png:exclude-chunks=date,time "$out/$program.png"
    kill "$app" "$sim"
    wait "$app" "$sim" 2>/dev/null || true
    echo "$out/$program.png: $(identify -format '%wx%h' "$out/$program.png")"
}

shoot RK5E receiver receiver
shoot RK5E_DE16 outputunit outputunit
shoot TLWX22 detector detector
