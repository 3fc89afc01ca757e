#!/bin/sh
# Makes sure the Windows cross build can run: the i686 MinGW-w64 compilers
# and binutils, Info-ZIP's zip for the users' package, GoogleTest's sources,
# and (with --wine) 32-bit Wine for the tests. Missing pieces are installed with apt-get when running as root;
# otherwise the script names the packages to install and fails.
#
# Usage: sh cmake/windows-tools.sh [--wine]
set -u

want_wine=0
[ "${1:-}" = "--wine" ] && want_wine=1

packages="mingw-w64 zip wine wine32:i386 googletest"

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    for tool in i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix \
                i686-w64-mingw32-windres i686-w64-mingw32-dlltool \
                i686-w64-mingw32-objdump zip; do
        command -v "$tool" >/dev/null 2>&1 || echo "$tool"
    done
    [ -f /usr/src/googletest/CMakeLists.txt ] || echo "/usr/src/googletest"
    if [ "$want_wine" = 1 ]; then
        for tool in wine wineserver flock; do
            command -v "$tool" >/dev/null 2>&1 || echo "$tool"
        done
        if command -v dpkg-query >/dev/null 2>&1 &&
           ! dpkg-query -W -f '${Status}\n' wine32:i386 2>/dev/null |
               grep -q 'install ok installed'; then
            echo "wine32:i386"
        fi
    fi
}

. "$(dirname "$0")/ensure-packages.sh"
ensure_packages "Windows cross build" "$packages" "dpkg --add-architecture i386" ""
