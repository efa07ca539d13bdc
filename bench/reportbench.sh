#!/usr/bin/env bash
# The site documentation of a large installation, whole process: rk5ctl report
# on 1 receiver, 32 detectors and 8 output units (written by sitefarm), to PDF
# and to HTML, timed by farm-bench (medians). Build first:
#   scripts/build.sh rk5ctl sitefarm && bench/reportbench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/sitefarm" "$dir/anlage" 32 8 >/dev/null
for format in pdf html; do
    echo "== rk5ctl report -o doku.$format"
    farm-bench -n 9 -- "$build/rk5ctl/rk5ctl" report "$dir/anlage" -o "$dir/doku.$format"
done
"$build/rk5ctl/rk5ctl" report "$dir/anlage" -o "$dir/doku.pdf" 2>/dev/null
command -v pdfinfo >/dev/null && pdfinfo "$dir/doku.pdf" | grep '^Pages:'
