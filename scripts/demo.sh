#!/usr/bin/env bash
# Installs what is needed, builds, starts the device simulator bound to COM1 and
# then the tool, so "Auslesen" and "Programmieren" work at once without hardware.
#   scripts/demo.sh [RK5E|RK5E_DE16|TLWX22]   (default RK5E)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-RK5E}
case "$program" in
    RK5E) device=receiver; dir=receiver ;;
    RK5E_DE16) device=outputunit; dir=outputunit ;;
    TLWX22) device=detector; dir=detector ;;
    *) echo "usage: $0 [RK5E|RK5E_DE16|TLWX22]" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$program needs a desktop: run $0 in a desktop session, or under xvfb-run (xvfb-run -a $0; xvfb-run needs the packages xvfb and xauth)" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    echo "run $0 as $SUDO_USER, not with sudo: it asks sudo for the package installation only" >&2
    exit 1
fi

scripts/install-deps.sh
# Only the program and the simulator: the tests and benchmarks are not needed here.
scripts/build.sh "$program" rk5sim

build/devsim/rk5sim --device "$device" --bind COM1 --pace &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
sleep 0.3
kill -0 $sim 2>/dev/null || { echo "rk5sim did not start" >&2; exit 1; }
"build/$dir/$program"
