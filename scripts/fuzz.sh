#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined
# behaviour sanitizers into build-fuzz/, then runs each of them in turn.
#
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N    each target for N inputs (for CI)
#
# Each target starts from a copy of its seed corpus in fuzz/corpus/, so new inputs
# stay in build-fuzz/. A crashing input is saved as build-fuzz/findings/<target>-*;
# the script then ends with a non-zero status, as it does when a build fails.
# Needs clang and libclang-rt-14-dev (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [SECONDS] | --runs N" >&2
    exit 2
}

limit=(-max_total_time=60)
case "${1:-}" in
"") ;;
--runs)
    [[ "${2:-}" =~ ^[0-9]+$ ]] || usage
    limit=(-runs="$2")
    ;;
*)
    [[ "$1" =~ ^[0-9]+$ ]] || usage
    limit=(-max_total_time="$1")
    ;;
esac

targets=(fuzz_configfile fuzz_codecs fuzz_transferlink fuzz_checkfeld fuzz_diagstream fuzz_logsurvey)
build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DRK5_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

asan_options="${ASAN_OPTIONS:-abort_on_error=1}"
# Targets that allocate on every byte spend most of their time recording where
# each allocation came from; without that record they run more than twice as
# fast. A finding still shows where it happened; to see where the memory it
# touched was allocated, replay the input with full records:
#   ASAN_OPTIONS=abort_on_error=1 build-fuzz/fuzz/TARGET build-fuzz/findings/FILE
lean_targets=" fuzz_transferlink fuzz_diagstream "
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/findings"

failed=()
summary=()
for target in "${targets[@]}"; do
    work="$build/corpus/$target"
    mkdir -p "$work"
    cp -n fuzz/corpus/"$target"/* "$work"/
    log="$build/$target.log"
    echo "== $target (${limit[*]})"
    # Longer files reach the reader's line length bound.
    extra=()
    [ "$target" = fuzz_configfile ] && extra=(-max_len=8192)
    options=$asan_options
    [[ "$lean_targets" == *" $target "* ]] && options="$options:malloc_context_size=0"
    status=0
    start=$EPOCHREALTIME
    ASAN_OPTIONS="$options" "$build/fuzz/$target" "${limit[@]}" "${extra[@]}" -print_final_stats=1 -timeout=10 \
        -artifact_prefix="$build/findings/$target-" "$work" >"$log" 2>&1 || status=$?
    seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    # libFuzzer's own rate counts whole seconds only; short runs show 0 there.
    speed=$(awk -v r="${runs:-0}" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? r / s : 0) }')
    if [ "$status" -ne 0 ]; then
        failed+=("$target")
        tail -n 40 "$log"
        summary+=("$(printf '%-18s FAILED (status %d), log %s' "$target" "$status" "$log")")
    else
        summary+=("$(printf '%-18s %12s runs %8s s %10s runs/s' "$target" "${runs:-?}" "$seconds" "$speed")")
    fi
done

echo
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: ${failed[*]}; crashing inputs in $build/findings/" >&2
    exit 1
fi
