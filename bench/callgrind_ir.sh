#!/usr/bin/env bash
# callgrind_ir.sh - instructions per plan item of the export, its true
# limit and its two floors, counted by callgrind (steady under load, unlike
# timings).
#
#   bench/callgrind_ir.sh BENCH [N ...]   BENCH is the built brivanto-bench;
#                                         N plan sizes (1000 100000 if none)
#
# For each N, runs BENCH --once=N under callgrind, so each way writes the
# plan exactly once, and divides the inclusive instruction count of
# ExportPlan, LimitWrite (the true limit: the export's host calls and
# writes alone), FormatFloorWrite and IoFloorWrite by N. Kernel work (the
# write system calls) is not counted, so the true limit here is the host
# calls' user-space work.
set -euo pipefail

BENCH=${1:?usage: callgrind_ir.sh BENCH [N ...]}
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000 100000)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brivanto-ir.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Prints the largest inclusive Ir among the function lines of the
# annotated profile $1 that name the function $2.
ir_of() {
  awk -v name="$2" '
    match($0, /^ *[0-9,]+ \( *[0-9.]+%\) +/) {
      ir = substr($0, 1, RLENGTH); rest = substr($0, RLENGTH + 1)
      at = index(rest, ":" name)
      if (at == 0) next
      c = substr(rest, at + length(name) + 1, 1)
      if (c != "" && c != " " && c != "(") next
      sub(/\(.*/, "", ir); gsub(/[ ,]/, "", ir)
      if (ir + 0 > best) best = ir + 0
    }
    END { print best + 0 }' "$1"
}

printf '%9s  %12s  %12s  %12s  %12s  %13s  %13s\n' items export/item \
  limit/item format/item io/item export/limit export/format
for n in "${SIZES[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$n" \
    "$BENCH" --once="$n" >"$WORK/log.$n" 2>&1 ||
    { cat "$WORK/log.$n" >&2; exit 1; }
  callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$WORK/cg.$n" \
    >"$WORK/ann.$n" 2>/dev/null
  exp=$(ir_of "$WORK/ann.$n" ExportPlan)
  lim=$(ir_of "$WORK/ann.$n" LimitWrite)
  fmt=$(ir_of "$WORK/ann.$n" FormatFloorWrite)
  io=$(ir_of "$WORK/ann.$n" IoFloorWrite)
  awk -v n="$n" -v e="$exp" -v l="$lim" -v f="$fmt" -v i="$io" 'BEGIN {
    printf "%9d  %12.1f  %12.1f  %12.1f  %12.1f  %12.3fx  %12.3fx\n",
      n, e / n, l / n, f / n, i / n, e / l, e / f
  }'
done
