#!/usr/bin/env bash
# The kit's speed and its shrinking. Run after a build with the tests:
#   bash bench/kit_bench.sh [BUILD_DIR]
# 1. stress's rate on small inputs with our own program as the solution, against the spawn floor measured in the
#    same run: `bench/spawn_floor --plain` starting the same program on the same small input once per test from
#    as many processes with posix_spawn, and nothing else (none of the runner, no input made, no answers of ours,
#    no judging). The same starts through the runner, without and under the subreaper, are shown beside it. Rounds
#    alternate the three and the ratio is the median of the rounds' ratios. KIT_BENCH_ROUNDS sets the rounds
#    (default 5).
# 2. judge over `testset exitorder --count 400` on every core, against the spawn floor over the same inputs (one
#    start each, the largest first as judge takes them) and against a shell loop under `xargs -P` that runs the
#    program on each input and `cmp`s its output with the answer; same rounds, medians of the ratios.
# 3. every planted fault of the kit's tests shrunk: to how many items (and the fewest that show it), the
#    largest value left against the least that fails, runs and seconds.
# The tables go to standard output and replace the section of this script in bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
stress=$build/tools/stress
floor=$build/bench/spawn_floor
judge=$build/tools/judge
for tool in "$stress" "$floor" "$judge" "$build/tools/testset"; do
  [ -x "$tool" ] || { echo "no $tool: build first (make build)"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kit-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cores=$(nproc)
rounds=${KIT_BENCH_ROUNDS:-5}

started=$(date +%s)
# Everything printed is also kept for bench/RESULTS.md.
exec 3>&1 > >(tee "$scratch/tables")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The rate in "N starts in S s (R starts/s)" or "N tests passed in S s (R tests/s)".
rate() { sed -E 's/.*\(([0-9]+) (starts|tests).*/\1/'; }
now() { date +%s.%N; }

echo "| program | jobs | tests per round | floor starts/s | runner's starts/s | under the subreaper | stress tests/s | stress / floor |"
echo "|---|---|---|---|---|---|---|---|"
for program in $(cat "$build/problems.txt"); do
  ours=$build/$program/$program
  input=$root/examples/$program.in
  for jobs in 1 "$cores"; do
    tests=$(( jobs == 1 ? 2000 : 20000 ))
    : > "$scratch/floor" ; : > "$scratch/runner" ; : > "$scratch/reaped" ; : > "$scratch/stress" ; : > "$scratch/ratio"
    for round in $(seq "$rounds"); do
      f=$("$floor" --plain "$jobs" "$tests" "$input" -- "$ours" | rate)
      n=$(NO_SUBREAPER=1 "$floor" "$jobs" "$tests" "$input" -- "$ours" | rate)
      b=$("$floor" "$jobs" "$tests" "$input" -- "$ours" | rate)
      r=$("$stress" "$program" --seed "$round" --tests "$tests" --size small -j "$jobs" -- "$ours" | sed -n 2p | rate)
      echo "$f" >> "$scratch/floor"; echo "$n" >> "$scratch/runner"; echo "$b" >> "$scratch/reaped"; echo "$r" >> "$scratch/stress"
      awk -v r="$r" -v f="$f" 'BEGIN { printf "%.3f\n", r / f }' >> "$scratch/ratio"
    done
    echo "| $program | $jobs | $tests | $(median < "$scratch/floor") | $(median < "$scratch/runner") | $(median < "$scratch/reaped") | $(median < "$scratch/stress") | $(median < "$scratch/ratio" | awk '{ printf "%.2f", $1 }') |"
  done
done

echo
set_dir=$scratch/set
"$build/tools/testset" exitorder --count 400 --out "$set_dir" > /dev/null
ours=$build/exitorder/exitorder
count=$(ls "$set_dir" | grep -c '\.in$')
: > "$scratch/judge" ; : > "$scratch/jfloor" ; : > "$scratch/loop" ; : > "$scratch/vs_loop" ; : > "$scratch/vs_floor"
for round in $(seq "$rounds"); do
  t0=$(now)
  "$judge" exitorder "$set_dir" -j "$cores" -- "$ours" > "$scratch/judged"
  t1=$(now)
  grep -q "^$count of $count passed" "$scratch/judged" || { echo "judge did not pass every test:"; tail -3 "$scratch/judged"; exit 1; }
  # shellcheck disable=SC2046
  "$floor" --plain "$cores" 0 $(ls -S "$set_dir"/*.in) -- "$ours" > /dev/null
  t2=$(now)
  printf '%s\n' "$set_dir"/*.in | xargs -P "$cores" -I{} sh -c '"$0" < "$1" | cmp -s - "${1%.in}.ans"' "$ours" {}
  t3=$(now)
  awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v dir="$scratch" 'BEGIN {
    j = b - a; f = c - b; l = d - c
    printf "%.3f\n", j >> (dir "/judge"); printf "%.3f\n", f >> (dir "/jfloor"); printf "%.3f\n", l >> (dir "/loop")
    printf "%.3f\n", j / l >> (dir "/vs_loop"); printf "%.3f\n", f / j >> (dir "/vs_floor") }'
done
echo "| judge -j $cores over \`testset exitorder --count 400\` | tests | judge s | floor s | shell loop s | judge / shell loop | judge's rate / floor's |"
echo "|---|---|---|---|---|---|---|"
echo "| median of $rounds rounds | $count | $(median < "$scratch/judge") | $(median < "$scratch/jfloor") | $(median < "$scratch/loop") | $(median < "$scratch/vs_loop" | awk '{ printf "%.2f", $1 }') | $(median < "$scratch/vs_floor" | awk '{ printf "%.2f", $1 }') |"

echo
echo "| planted fault | verdict | shrunk | fewest items | largest value / least failing | runs, time |"
echo "|---|---|---|---|---|---|"
# planted PROGRAM SOLUTION FEWEST LEAST SEED [OPTIONS...]; LEAST - when no value matters.
planted() {
  local program=$1 solution=$2 fewest=$3 least=$4 seed=$5; shift 5
  local out
  out=$("$stress" "$program" --seed "$seed" --tests 300 --out "$scratch/$solution" "$@" -- "$build/tests/planted_$solution" || true)
  local verdict shrunk runs items largest ratio
  verdict=$(grep -m1 '^test ' <<<"$out" | sed -E 's/^test [0-9]+ \(([a-z]+, [a-z]+)\): ([a-z -]+).*/\2 (\1)/')
  shrunk=$(grep -m1 '^shrunk [0-9]' <<<"$out" | sed -E 's/^shrunk (.*) to (.*) in .*/\1 -> \2/')
  runs=$(grep -m1 '^shrunk [0-9]' <<<"$out" | sed -E 's/.* in ([0-9]+ runs \([0-9.]+ s\)).*/\1/')
  [ -n "$(grep -m1 '^shrunk [0-9].*1-minimal' <<<"$out")" ] && runs="$runs, 1-minimal"
  items=$(sed -E 's/.*, ([0-9]+) items?$/\1/' <<<"$shrunk")
  local input
  input=$(find "$scratch/$solution" -name input.txt | head -1)
  largest=$(tr -s ' \n' '\n' < "$input" | grep -v '^$' | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { printf "%.0f", m }')
  if [ "$least" = - ]; then ratio="-"; else ratio=$(awk -v m="$largest" -v l="$least" 'BEGIN { printf "%.0f / %.0f = %.2f", m, l, m / l }'); fi
  echo "| $solution | $verdict | $shrunk | $items of $fewest | $ratio | $runs |"
}
planted exitorder exitorder_no_tie 2 - 20261222
planted linestrike linestrike_unshared 3 - 20261222
planted sweeptour sweeptour_nearest 4 - 20261222
planted sweeptour sweeptour_crash 6 - 20261222
planted exitorder exitorder_hang 4 - 20261222 --timeout 0.5
planted linestrike linestrike_hog 3 - 20261222 --memory 256
planted sweeptour sweeptour_int_total 2 2147483648 20261222
planted sweeptour sweeptour_no_cap 2 10000000000000000 20261222
planted linestrike linestrike_short_weight 2 32768 20261222
planted exitorder exitorder_short_label 1 32768 20261222
planted sweeptour sweeptour_table101 102 - 5

exec >&3 3>&-
wait $!
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`KIT_BENCH_ROUNDS=$rounds bash bench/kit_bench.sh\`, $(( ($(date +%s) - started + 30) / 60 )) minutes, at commit \`$commit\`;"
  echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end:"
  echo
  cat "$scratch/tables"
} | python3 "$root/bench/results_section.py" kit_bench.sh
