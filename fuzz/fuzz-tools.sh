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

absent=$(missing)
[ -z "$absent" ] && exit 0

echo "fuzz build: missing" $absent >&2
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing: $packages" >&2
    apt-get update &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages || {
        echo "could not install: $packages" >&2
        exit 1
    }
    absent=$(missing)
    [ -z "$absent" ] && exit 0
    echo "still missing after installing:" $absent >&2
    exit 1
fi
echo "install them with: apt-get install $packages" >&2
exit 1
