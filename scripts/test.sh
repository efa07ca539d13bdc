#!/usr/bin/env bash
# Installs what is needed, builds and runs every test, a short fuzzing run and the package check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The fuzz targets, briefly: a target that no longer builds or crashes on its
# corpus fails here. Longer runs: scripts/fuzz.sh SECONDS.
scripts/fuzz.sh --runs 5000
# The Debian package: built and checked (files, launchers, metainfo, man pages).
scripts/package.sh --check
ctest --test-dir build --output-on-failure -j"$(nproc)"
