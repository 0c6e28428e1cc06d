#!/usr/bin/env bash
# What a change to the runner gains the tools that run many solutions: testset's default set and strength over
# it, with this build and a baseline (an earlier commit, built with `cmake --build DIR --target testset strength
# judge exitorder linestrike sweeptour`), side by side in one run. Every cache is warmed first (a cold run of each
# tool with each build, not timed), so that what is timed is the runs, not the builds of the mutants.
#   [ROUNDS=3] [JOBS=N] [BASELINE_LABEL=...] bash bench/runs_bench.sh BUILD_DIR BASELINE_BUILD_DIR
# Each round times testset and then strength (--search 0, -j JOBS) with both builds, their order alternating; the
# table gives the medians and the median of the rounds' ratios (this build over the baseline). It goes to standard
# output and replaces this script's section of bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:?usage: runs_bench.sh BUILD_DIR BASELINE_BUILD_DIR}")
base=$(realpath "${2:?usage: runs_bench.sh BUILD_DIR BASELINE_BUILD_DIR}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
rounds=${ROUNDS:-3}
label=${BASELINE_LABEL:-baseline}
for b in "$build" "$base"; do
  for tool in testset strength; do
    [ -x "$b/tools/$tool" ] || { echo "no $b/tools/$tool: build first"; exit 1; }
  done
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/runs-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
started=$(date +%s)
exec 3>&1 > >(tee "$scratch/table")

seconds() {  # the wall seconds of a command, its output to $scratch/last
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$scratch/last" 2>&1 || true
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{ printf "%.2f", $2 - $1 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "| problem | tests | testset s: $label / this | ratio | strength s (warm): $label / this | ratio |"
echo "|---|---|---|---|---|---|"
for p in $(cat "$build/problems.txt"); do
  # One set for both strength runs, testset's own (this build's): the same tests, the same mutants' work.
  for b in new old; do
    dir=$build; [ $b = old ] && dir=$base
    XDG_CACHE_HOME=$scratch/cache-$b "$dir/tools/testset" "$p" --out "$scratch/$p-$b" > /dev/null 2>&1
    XDG_CACHE_HOME=$scratch/cache-$b "$dir/tools/strength" "$p" "$scratch/$p-new" -j "$jobs" --search 0 > /dev/null 2>&1 || true
  done
  tests=$(grep -c '^[0-9]' "$scratch/$p-new/index.txt")
  : > "$scratch/t-new"; : > "$scratch/t-old"; : > "$scratch/s-new"; : > "$scratch/s-old"; : > "$scratch/t-ratio"; : > "$scratch/s-ratio"
  for round in $(seq "$rounds"); do
    order="old new"; [ $((round % 2)) -eq 0 ] && order="new old"
    for b in $order; do
      dir=$build; [ $b = old ] && dir=$base
      XDG_CACHE_HOME=$scratch/cache-$b seconds "$dir/tools/testset" "$p" --out "$scratch/$p-$b-again" --force >> "$scratch/t-$b"
      XDG_CACHE_HOME=$scratch/cache-$b seconds "$dir/tools/strength" "$p" "$scratch/$p-new" -j "$jobs" --search 0 >> "$scratch/s-$b"
    done
    awk -v a="$(tail -1 "$scratch/t-new")" -v b="$(tail -1 "$scratch/t-old")" 'BEGIN { printf "%.3f\n", a / b }' >> "$scratch/t-ratio"
    awk -v a="$(tail -1 "$scratch/s-new")" -v b="$(tail -1 "$scratch/s-old")" 'BEGIN { printf "%.3f\n", a / b }' >> "$scratch/s-ratio"
  done
  echo "| $p | $tests | $(median < "$scratch/t-old") / $(median < "$scratch/t-new") | $(median < "$scratch/t-ratio" | awk '{ printf "%.2f", $1 }') | $(median < "$scratch/s-old") / $(median < "$scratch/s-new") | $(median < "$scratch/s-ratio" | awk '{ printf "%.2f", $1 }') |"
done

exec >&3 3>&-
wait $!
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`ROUNDS=$rounds JOBS=$jobs bash bench/runs_bench.sh BUILD BASELINE_BUILD\`, $(( ($(date +%s) - started + 30) / 60 )) minutes, at commit \`$commit\` (baseline: $label);"
  echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end. Warm caches; medians of the rounds:"
  echo
  cat "$scratch/table"
} | python3 "$root/bench/results_section.py" runs_bench.sh
