#!/bin/sh
# Makes sure the fuzz builds can run: clang 14 and its runtime libraries
# (libFuzzer, ASan, UBSan) for x86-64 and for i386 (libclang-rt-14-dev
# holds both), and the 32-bit C and C++ libraries of gcc -m32
# (gcc-multilib, g++-multilib: libc6-dev-i386, lib32stdc++, and gcc's
# 32-bit ASan and UBSan), which the 32-bit targets link: preset fuzz32
# (clang -m32) and preset fuzz32-gcc (gcc -m32). Missing pieces are
# installed with apt-get when running as root; otherwise the script names
# the packages and fails.
#
# Usage: sh fuzz/fuzz-tools.sh
set -u

packages="clang-14 libclang-rt-14-dev gcc-multilib g++-multilib"

# Prints "NAME" unless clang-14 finds its runtime library NAME.
clang_runtime() {
    lib=$(clang-14 -print-file-name="$1" 2>/dev/null)
    case "$lib" in
        /*) [ -f "$lib" ] || echo "$1" ;;
        *) echo "$1" ;;
    esac
}

# Prints WHAT unless the C++ program on stdin compiles and links with the
# compiler and flags that follow.
links() {
    what=$1
    shift
    probe=$(mktemp "${TMPDIR:-/tmp}/brivanto-fuzz-probe.XXXXXX") || return 0
    "$@" -x c++ - -o "$probe" >/dev/null 2>&1 || echo "$what"
    rm -f "$probe"
}

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    for tool in clang-14 clang++-14 gcc g++; do
        command -v "$tool" >/dev/null 2>&1 || echo "$tool"
    done
    if command -v clang-14 >/dev/null 2>&1; then
        for arch in x86_64 i386; do
            clang_runtime "libclang_rt.fuzzer-$arch.a"
            clang_runtime "libclang_rt.asan-$arch.a"
            clang_runtime "libclang_rt.ubsan_standalone-$arch.a"
        done
    fi
    # The 32-bit targets' links, as their presets make them.
    if command -v g++ >/dev/null 2>&1; then
        echo 'int main() { return 0; }' |
            links "g++ -m32 with ASan and UBSan (gcc-multilib, g++-multilib)" \
                g++ -m32 -fsanitize=address,undefined
    fi
    if command -v clang++-14 >/dev/null 2>&1; then
        echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *a, __SIZE_TYPE__ n) { return a && n; }' |
            links "clang++-14 -m32 with libFuzzer, ASan and UBSan (libclang-rt-14-dev, g++-multilib)" \
                clang++-14 -m32 -fsanitize=fuzzer,address,undefined
    fi
}

. "$(dirname "$0")/../cmake/ensure-packages.sh"
ensure_packages "fuzz build" "$packages" "" "--no-install-recommends"
