#!/bin/sh
# Makes sure the native test suites (linux, sanitize, tsan) can be built
# and run: GoogleTest (libgtest-dev, for the test programs), the Free
# Pascal compiler (fpc, for the Pascal test host) and the de_DE.UTF-8
# locale (for the tests that run the module under a host's German
# locale). Missing packages are installed with apt-get and a missing
# locale is generated with localedef when running as root; otherwise the
# script names what to do and fails.
#
# Usage: sh cmake/host-tools.sh [--gtest]
#   --gtest  GoogleTest only: what a native build with its tests needs
#            (make build-linux, test-numbers, bench), the hosts aside
set -u

gtest_only=
case "${1:-}" in
    "") packages="libgtest-dev fp-compiler locales" ;;
    --gtest) gtest_only=1; packages="libgtest-dev" ;;
    *) echo "usage: $0 [--gtest]" >&2; exit 2 ;;
esac
locale_name=de_DE.UTF-8

# Succeeds when GoogleTest is there as test/CMakeLists.txt looks for it:
# its headers with a built copy (libgtest-dev) or its sources (googletest).
has_gtest() {
    [ -f /usr/include/gtest/gtest.h ] || return 1
    for f in /usr/lib/*/cmake/GTest/GTestConfig.cmake /usr/lib/cmake/GTest/GTestConfig.cmake \
             /usr/lib/*/libgtest.a /usr/src/googletest/CMakeLists.txt; do
        [ -f "$f" ] && return 0
    done
    return 1
}

# Succeeds when the de_DE.UTF-8 locale is installed (locale -a spells it
# de_DE.utf8).
has_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\{0,1\}8'
}

# Generates the locale from the locales package's sources, as root. It is
# also listed in /etc/locale.gen: the locales package rebuilds the locale
# archive from that list whenever it or libc is upgraded (as installing
# Wine does), and a locale made by localedef alone would be lost then.
make_locale() {
    if [ -f /etc/locale.gen ] &&
       ! grep -qx "$locale_name UTF-8" /etc/locale.gen; then
        echo "$locale_name UTF-8" >>/etc/locale.gen
    fi
    has_locale && return 0
    [ -f /usr/share/i18n/locales/de_DE ] || return 0
    echo "generating the $locale_name locale" >&2
    localedef -i de_DE -f UTF-8 "$locale_name" ||
        echo "could not generate $locale_name" >&2
}

# Prints what is missing, one item a line; prints nothing when all is there.
missing() {
    has_gtest || echo "GoogleTest (gtest/gtest.h and a built libgtest)"
    [ -n "$gtest_only" ] && return 0
    command -v fpc >/dev/null 2>&1 || echo "fpc"
    [ -f /usr/share/i18n/locales/de_DE ] || echo "/usr/share/i18n/locales/de_DE"
    has_locale || echo "$locale_name locale"
}

# The locale alone needs no packages: generate it first when possible.
if [ -z "$gtest_only" ] && [ "$(id -u)" = 0 ] && command -v localedef >/dev/null 2>&1; then
    make_locale
fi
if [ -z "$gtest_only" ] && [ "$(id -u)" != 0 ] && ! has_locale; then
    echo "the $locale_name locale is missing; as root, install the package" >&2
    echo "locales if need be and generate the locale:" >&2
    echo "    localedef -i de_DE -f UTF-8 $locale_name" >&2
fi

. "$(dirname "$0")/ensure-packages.sh"
if [ -n "$gtest_only" ]; then
    ensure_packages "Native test programs" "$packages" "" "--no-install-recommends"
fi
ensure_packages "Native test suites" "$packages" "" "--no-install-recommends" make_locale
