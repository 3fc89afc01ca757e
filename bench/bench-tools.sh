#!/bin/sh
# Makes sure the native benchmarks can run: Google Benchmark (for
# brivanto-bench, `make bench`) and valgrind (callgrind, for `make
# bench-ir`). Missing packages are installed with apt-get when running as
# root; otherwise the script names them and fails.
#
# Usage: sh bench/bench-tools.sh [--ir]
#   --ir   valgrind too
set -u

packages="libbenchmark-dev"
want_valgrind=
if [ "${1:-}" = --ir ]; then
    packages="$packages valgrind"
    want_valgrind=1
fi

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    found=
    for dir in /usr/lib/cmake/benchmark /usr/lib/*/cmake/benchmark \
               /usr/local/lib/cmake/benchmark /usr/local/lib/*/cmake/benchmark; do
        [ -f "$dir/benchmarkConfig.cmake" ] && found=1
    done
    [ -n "$found" ] || echo "Google Benchmark (benchmarkConfig.cmake)"
    if [ -n "$want_valgrind" ]; then
        for tool in valgrind callgrind_annotate; do
            command -v "$tool" >/dev/null 2>&1 || echo "$tool"
        done
    fi
}

. "$(dirname "$0")/../cmake/ensure-packages.sh"
ensure_packages "Benchmarks" "$packages" "" "--no-install-recommends"
