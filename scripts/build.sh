#!/usr/bin/env bash
# Configures and builds into build/ (programs in build/receiver, build/outputunit,
# build/detector; the simulator in build/devsim).
#
#   scripts/build.sh             everything: programs, tests, benchmarks
#   scripts/build.sh TARGET...   only these targets and what they need
#
# The tree is configured for /usr: scripts/package.sh --build build packs the
# Debian package from it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build build "${targets[@]}" -j"$(nproc)"
