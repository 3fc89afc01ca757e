#!/bin/sh
# Makes sure the native benchmarks can run: Google Benchmark for both of
# `make bench`'s builds of brivanto-bench, the x86-64 one (linux preset)
# and the 32-bit one with the DLL's code generation (bench32 preset:
# gcc -m32 from gcc-multilib and g++-multilib, and the i386 Google
# Benchmark of Debian's multiarch, beside the amd64 one, after `dpkg
# --add-architecture i386`), and valgrind (callgrind, for `make
# bench-ir`). Missing packages are installed with apt-get when running as
# root; otherwise the script names them and fails.
#
# Usage: sh bench/bench-tools.sh [--ir]
#   --ir   valgrind too
set -u

packages="libbenchmark-dev gcc-multilib g++-multilib libbenchmark-dev:i386"
setup="dpkg --add-architecture i386"
want_valgrind=
if [ "${1:-}" = --ir ]; then
    packages="$packages valgrind"
    want_valgrind=1
fi

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    found=
    for dir in /usr/lib/cmake/benchmark /usr/lib/x86_64-linux-gnu/cmake/benchmark \
               /usr/local/lib/cmake/benchmark; do
        [ -f "$dir/benchmarkConfig.cmake" ] && found=1
    done
    [ -n "$found" ] || echo "Google Benchmark (benchmarkConfig.cmake)"
    [ -f /usr/lib/i386-linux-gnu/cmake/benchmark/benchmarkConfig.cmake ] ||
        echo "Google Benchmark for i386 (i386-linux-gnu/cmake/benchmark)"
    # A 32-bit C++ program must compile and link.
    probe=$(mktemp "${TMPDIR:-/tmp}/brivanto-m32.XXXXXX") || return 0
    echo 'int main() { return 0; }' |
        g++ -m32 -x c++ - -o "$probe" >/dev/null 2>&1 ||
        echo "g++ -m32 (gcc-multilib, g++-multilib)"
    rm -f "$probe"
    if [ -n "$want_valgrind" ]; then
        for tool in valgrind callgrind_annotate; do
            command -v "$tool" >/dev/null 2>&1 || echo "$tool"
        done
    fi
}

. "$(dirname "$0")/../cmake/ensure-packages.sh"
ensure_packages "Benchmarks" "$packages" "$setup" "--no-install-recommends"
