#!/bin/sh
# run_suites.sh - runs the test suites of `make test` side by side, prints
# each suite's log whole in a fixed order, and ends on one line that sums
# every suite: "N passed, N failed".
#
# Usage: MAKE=make sh test/scripts/run_suites.sh LOG-DIR SUITE...
#   SUITE  a make target (test-linux, test-windows, ...), run as
#          `$MAKE TOOLS_DONE=1 SUITE` with its output in LOG-DIR/SUITE.log
#
# The suites share no state: each preset has a build folder (and Wine
# prefix) of its own, and the tool scripts have run before (TOOLS_DONE).
# A suite's log is printed when it and every suite before it in the list
# have ended. A suite that reaches ctest's summary counts its tests (the
# skipped ones among the passed, as ctest counts them); one that does not
# (the fuzz runs, or a suite whose build failed) counts as one test, passed
# when it exits with 0. The table and the last line are also kept in
# LOG-DIR/summary.txt. Exits 1 when anything failed.
set -u

if [ $# -lt 2 ]; then
    echo "usage: MAKE=make $0 LOG-DIR SUITE..." >&2
    exit 2
fi
log_dir=$1
shift
: "${MAKE:=make}"
mkdir -p "$log_dir" || exit 1
rm -f "$log_dir/summary.txt"

pids=
# Stops the suites started here (by their ids) when this script is stopped.
stop() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    exit 130
}
trap stop INT TERM

echo "make test: $* side by side; logs in $log_dir/"
for suite in "$@"; do
    $MAKE --no-print-directory TOOLS_DONE=1 "$suite" >"$log_dir/$suite.log" 2>&1 </dev/null &
    pids="$pids $!"
    eval "pid_$(echo "$suite" | tr -c 'a-zA-Z0-9\n' _)=$!"
done

passed=0 failed=0 skipped=0 table=
for suite in "$@"; do
    var=pid_$(echo "$suite" | tr -c 'a-zA-Z0-9\n' _)
    eval "pid=\$$var"
    wait "$pid"
    rc=$?
    echo
    echo "======== $suite (exit $rc) ========"
    cat "$log_dir/$suite.log"
    # ctest's own summary: "NN% tests passed, F tests failed out of T".
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' \
        "$log_dir/$suite.log" | tail -n 1)
    if [ -n "$line" ]; then
        nfail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/')
        ntotal=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
        nskip=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log_dir/$suite.log")
        # A suite that fails after its tests (or with none failed) still fails.
        [ "$rc" -ne 0 ] && [ "$nfail" -eq 0 ] && nfail=1 && ntotal=$((ntotal + 1))
        npass=$((ntotal - nfail))
    else
        nskip=0
        if [ "$rc" -eq 0 ]; then npass=1 nfail=0; else npass=0 nfail=1; fi
    fi
    passed=$((passed + npass))
    failed=$((failed + nfail))
    skipped=$((skipped + nskip))
    table="$table$(printf '  %-16s %4d passed (%d skipped), %d failed' "$suite" "$npass" "$nskip" "$nfail")
"
done

echo
echo "======== make test: every suite ========"
{
    printf '%s' "$table"
    echo "(skipped tests count as passed, as ctest counts them: $skipped in all)"
    echo "$passed passed, $failed failed"
} | tee "$log_dir/summary.txt"
[ "$failed" -eq 0 ]
