#!/bin/sh
# Makes sure the fuzz build can run: clang 14 and its runtime libraries
# (libFuzzer, ASan, UBSan). Missing pieces are installed with apt-get when
# running as root; otherwise the script names the packages and fails.
#
# Usage: sh fuzz/fuzz-tools.sh
set -u

packages="clang-14 libclang-rt-14-dev"

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    for tool in clang-14 clang++-14; do
        command -v "$tool" >/dev/null 2>&1 || echo "$tool"
    done
    if command -v clang-14 >/dev/null 2>&1; then
        lib=$(clang-14 -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)
        case "$lib" in
            /*) [ -f "$lib" ] || echo "libclang_rt.fuzzer-x86_64.a" ;;
            *) echo "libclang_rt.fuzzer-x86_64.a" ;;
        esac
        lib=$(clang-14 -print-file-name=libclang_rt.asan-x86_64.a 2>/dev/null)
        case "$lib" in
            /*) [ -f "$lib" ] || echo "libclang_rt.asan-x86_64.a" ;;
            *) echo "libclang_rt.asan-x86_64.a" ;;
        esac
    fi
}

. "$(dirname "$0")/../cmake/ensure-packages.sh"
ensure_packages "fuzz build" "$packages" "" "--no-install-recommends"
