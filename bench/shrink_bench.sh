#!/usr/bin/env bash
# Shrinking failures found at the largest size, within the default budget (--shrink-runs 2000, capped by --shrink-time 60). Run after a build
# with the tests:
#   bash bench/shrink_bench.sh [BUILD_DIR] [BASELINE_BUILD_DIR]
# Each row is one max-size test that fails, shrunk by stress from BUILD_DIR and, when a baseline build is
# given (an earlier commit built with `cmake --build DIR --target stress exitorder linestrike sweeptour`), by
# its stress too, on the same solution: the items left against the fewest that show the fault, whether it
# ended 1-minimal, runs and seconds. Planted solutions come from BUILD_DIR; linestrike's row uses a filter
# made here (ours, each answer kept in 16 bits), since the planted linestrike faults are too slow at that size.
# BASELINE_LABEL names the baseline in the heading. The table goes to standard output and replaces this
# script's section in bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
baseline=${2:+$(realpath "$2")}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in "$build/tools/stress" ${baseline:+"$baseline/tools/stress"}; do
  [ -x "$tool" ] || { echo "no $tool: build first"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/shrink-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
started=$(date +%s)
exec 3>&1 > >(tee "$scratch/table")

short16=$scratch/short16
printf '#!/bin/sh\n"%s" | awk '"'"'{ v = $1 %% 65536; if (v < 0) v += 65536; if (v >= 32768) v -= 65536; print v }'"'"'\n' \
  "$build/linestrike/linestrike" > "$short16"
chmod +x "$short16"

# "1 case, 2 items, 1-minimal, 311 runs (1.8 s)" of one shrinking by the stress of build $1.
shrunk() {
  local stress=$1/tools/stress out; shift
  out=$("$stress" "$@" 2>&1 | grep -m1 -E '^(shrunk|not shrunk) ' || true)
  [ -n "$out" ] || { echo "no failure"; return; }
  local size runs minimal=""
  size=$(sed -E 's/^shrunk .* to (.*) in .*/\1/; s/^not shrunk.*/not shrunk/' <<<"$out")
  runs=$(sed -E 's/.* in ([0-9]+ runs? \([0-9.]+ s\)).*/\1/' <<<"$out")
  grep -q ', 1-minimal' <<<"$out" && minimal=", 1-minimal"
  echo "$size$minimal, $runs"
}

echo "| failure (--size max) | fewest items | before | after |"
echo "|---|---|---|---|"
# row NAME FEWEST STRESS-ARGUMENTS...
row() {
  local name=$1 fewest=$2; shift 2
  local before="-"
  # --out right after the program: what follows `--` is the solution's.
  [ -n "$baseline" ] && before=$(shrunk "$baseline" "$1" --out "$scratch/before" "${@:2}")
  echo "| $name | $fewest | $before | $(shrunk "$build" "$1" --out "$scratch/after" "${@:2}") |"
}
planted=$build/tests
row "exitorder_tie_big (ties)" 2 exitorder --seed 12345 --size max --kind ties --test 4 -- "$planted/planted_exitorder_tie_big"
row "exitorder_no_tie" 2 exitorder --seed 12345 --size max --test 1 -- "$planted/planted_exitorder_no_tie"
row "linestrike, answers in 16 bits" 2 linestrike --seed 12345 --size max --test 2 -- "$short16"
row "sweeptour_nearest" 4 sweeptour --seed 12345 --size max --test 1 -- "$planted/planted_sweeptour_nearest"
row "sweeptour_int_total" 2 sweeptour --seed 12345 --size max --test 3 -- "$planted/planted_sweeptour_int_total"
row "sweeptour_double (small; not monotone)" 2 sweeptour --seed 20261222 --test 7 -- "$planted/planted_sweeptour_double"

exec >&3 3>&-
wait $!
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`bash bench/shrink_bench.sh${baseline:+ BUILD BASELINE_BUILD}\`, $(( ($(date +%s) - started + 30) / 60 )) minutes, at commit" \
    "\`$commit\`${baseline:+ (before: ${BASELINE_LABEL:-the baseline build})}; $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'),"
  echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end. Each cell: the shrunk input, whether it"
  echo "is 1-minimal, runs and seconds of one shrinking at the default budget (--shrink-runs 2000, --shrink-time 60):"
  echo
  cat "$scratch/table"
} | python3 "$root/bench/results_section.py" shrink_bench.sh
