#!/bin/sh
# Makes sure the Windows cross build can run: the i686 MinGW-w64 compilers
# and binutils and Info-ZIP's zip for the users' package; for the build
# with its tests also GoogleTest's sources, and (with --wine) 32-bit Wine
# to run them and QEMU's user-mode qemu-i386, which runs the DLL on an
# emulated Pentium (test/pentium/). Missing pieces are installed with
# apt-get when running as root; otherwise the script names the packages to
# install and fails.
#
# Usage: sh cmake/windows-tools.sh [--package | --wine]
#   --package  only what `make package` needs: the cross tools and zip
#   (none)     the cross build with its tests: also GoogleTest's sources
#   --wine     and Wine and qemu-i386, to run the tests
set -u

mode=${1:-tests}
case "$mode" in
    --package) mode=package; packages="mingw-w64 zip"; setup="" ;;
    tests) packages="mingw-w64 zip googletest"; setup="" ;;
    --wine) mode=wine; packages="mingw-w64 zip googletest wine wine32:i386 qemu-user"
            setup="dpkg --add-architecture i386" ;;
    *) echo "usage: $0 [--package | --wine]" >&2; exit 2 ;;
esac

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    for tool in i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix \
                i686-w64-mingw32-windres i686-w64-mingw32-dlltool \
                i686-w64-mingw32-objdump zip; do
        command -v "$tool" >/dev/null 2>&1 || echo "$tool"
    done
    [ "$mode" = package ] && return 0
    [ -f /usr/src/googletest/CMakeLists.txt ] || echo "/usr/src/googletest"
    if [ "$mode" = wine ]; then
        for tool in wine wineserver flock qemu-i386; do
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
ensure_packages "Windows cross build" "$packages" "$setup" ""
