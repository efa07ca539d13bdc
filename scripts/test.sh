#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, a short fuzzing run, and
# packs and checks the Debian package from the build just tested.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The fuzz targets, briefly: a target that no longer builds or crashes on its
# corpus fails here. Longer runs: scripts/fuzz.sh SECONDS.
scripts/fuzz.sh --runs 5000
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The Debian package, packed from build/ (no second build): files, lintian, a
# second packing compared byte for byte, launchers, file types, metainfo, man pages.
scripts/package.sh --check --build build
