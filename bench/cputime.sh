# Sourced by the benchmark scripts.

# Processor time of all threads of a process so far, in microseconds.
cpu_us() {
    local total=0 ns
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$stat" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo $((total / 1000))
}
