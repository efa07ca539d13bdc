#!/usr/bin/env bash
# Installs what is needed, builds and runs every test and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The fuzz targets, briefly: a target that no longer builds or crashes on its
# corpus fails here. Longer runs: scripts/fuzz.sh SECONDS.
scripts/fuzz.sh --runs 5000
ctest --test-dir build --output-on-failure -j"$(nproc)"
