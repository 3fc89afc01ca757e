#!/bin/sh
# Runs one Windows program under Wine for the cross build's tests and tools.
#
# Usage: wine-run.sh PREFIX-DIR PROGRAM.exe [ARGS...]
#
# The Wine prefix lives inside the build tree (PREFIX-DIR) and is created on
# first use, once, under a lock so that parallel ctest jobs do not race.
# The program's stdout and stderr go to files first and are copied out after
# it ends: Wine's background processes (wineserver, services.exe, ...) inherit
# the descriptors of the wine process that started them, and if those were
# ctest's pipes, ctest would wait for them to close long after the test ended.
# Line-final CRs of that output are dropped; files the program writes are
# left alone. The program's exit status is passed on unchanged.
# The prefix's server is started first and kept 60 s after its last
# client (see below).
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX-DIR PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
prefix=$1
shift

for tool in wine wineserver flock; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "wine-run.sh: '$tool' not found; install the packages: wine wine32:i386 (and util-linux for flock)" >&2
        exit 127
    fi
done

mkdir -p "$prefix" || exit 126
prefix=$(cd "$prefix" && pwd) || exit 126
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is created.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Create the prefix once; later runs only wait on the lock while it is made.
(
    flock 9
    if [ ! -f "$prefix/.brivanto-ready" ]; then
        # 9>&-: Wine's background processes must not inherit the lock.
        wine wineboot --init >"$prefix/init.log" 2>&1 </dev/null 9>&-
        wineserver -w >/dev/null 2>&1 </dev/null 9>&-
        if [ ! -f "$prefix/system.reg" ]; then
            echo "wine-run.sh: could not create the Wine prefix $prefix (see $prefix/init.log)" >&2
            exit 1
        fi
        : >"$prefix/.brivanto-ready"
    fi
) 9>"$prefix.lock" || exit 1

out=$(mktemp "${TMPDIR:-/tmp}/wine-run-out.XXXXXX") || exit 126
err=$(mktemp "${TMPDIR:-/tmp}/wine-run-err.XXXXXX") || { rm -f "$out"; exit 126; }
trap 'rm -f "$out" "$err"' EXIT
trap 'exit 130' INT TERM

# A server that stays 60 s after its last client: Wine's own starts with
# 3 s, and a client that connects just as such a server leaves fails with
# "wine client error: recvmsg: Connection reset by peer", which parallel
# ctest jobs with gaps between them met now and then. A server already
# running is left as it is (the new one sees it and exits).
wineserver -p60 </dev/null >/dev/null 2>&1

wine "$@" >"$out" 2>"$err"
rc=$?

# Windows text-mode output ends its lines in CR LF; hand on plain lines so
# that ctest and GoogleTest's test discovery read the names as on Linux.
sed 's/\r$//' "$out"
sed 's/\r$//' "$err" >&2
exit $rc
