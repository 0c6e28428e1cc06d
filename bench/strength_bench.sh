#!/usr/bin/env bash
# testset's default set against strength, and what strength's builds cost. Run after a build with the tests:
#   JOBS=N bash bench/strength_bench.sh [BUILD_DIR]
# For each problem, with caches of its own (every build cold): testset's default set and its run time; strength
# over that set with -j JOBS (default: the cores) and no search from a cold cache and again warm, the difference being the
# builds' share; the killable mutants it kills, against those the set's candidates kill (index.txt's second
# line); each planted wrong solution of the problem judged on the set; one plain build of our program's source
# (median of 3), and so the floor of building the mutants one by one on JOBS cores (plain build x mutants /
# JOBS) against the mutants built per second. The table goes to standard output and replaces this script's
# section in bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
for tool in testset strength judge; do
  [ -x "$build/tools/$tool" ] || { echo "no $build/tools/$tool: build first"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/strength-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
started=$(date +%s)
exec 3>&1 > >(tee "$scratch/table")

seconds() {  # the wall seconds of a command, its output to $scratch/last
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$scratch/last" 2>&1 || true
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{ printf "%.1f", $2 - $1 }'
}

echo "| problem | set: tests, testset s (cold) | killed by strength of killable | candidates' kills | strength s cold / warm, builds' share | mutants built | plain build s | floor s / built in s, mutants per s | planted that fail the set | planted that pass it |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for p in $(cat "$build/problems.txt"); do
  source=$build/tools/package_build/generated/${p}_solution.cpp
  [ -f "$source" ] || continue
  set_dir=$scratch/$p-set
  t_set=$(XDG_CACHE_HOME=$scratch/$p-cache-t seconds "$build/tools/testset" "$p" --out "$set_dir")
  tests=$(grep -c '^[0-9]' "$set_dir/index.txt")
  candidates=$(sed -n 2p "$set_dir/index.txt" | sed -E 's/.*: ([0-9]+) killed by a wrong.*/\1/')
  t_cold=$(XDG_CACHE_HOME=$scratch/$p-cache-s seconds "$build/tools/strength" "$p" "$set_dir" -j "$jobs" --search 0)
  score=$(grep '^score: ' "$scratch/last" | tail -1)
  t_warm=$(XDG_CACHE_HOME=$scratch/$p-cache-s seconds "$build/tools/strength" "$p" "$set_dir" -j "$jobs" --search 0)
  killed=$(sed -E 's/^score: ([0-9]+ of [0-9]+) killable.*/\1/' <<<"$score")
  equivalent=$(sed -E 's/.*; ([0-9]+) equivalent.*/\1/' <<<"$score")
  unbuilt=$(sed -E 's/.*; ([0-9]+) did not build.*/\1/' <<<"$score")
  killable=$(sed -E 's/^score: [0-9]+ of ([0-9]+) .*/\1/' <<<"$score")
  # Survivors on lines no valid input reaches are counted apart from the killable ones.
  apart=$(grep -oE '[0-9]+ on lines no valid input reaches' <<<"$score" | cut -d' ' -f1 || true)
  mutants=$((killable + equivalent + unbuilt + ${apart:-0}))
  plain=$(for i in 1 2 3; do seconds g++ -O2 -std=c++20 -s -o "$scratch/plain" "$source"; echo; done | sort -n | sed -n 2p)
  read -r floor built_in rate share < <(awk -v c="$t_cold" -v w="$t_warm" -v p="$plain" -v m="$mutants" -v j="$jobs" \
    'BEGIN { b = c - w; if (b < 0.1) b = 0.1; printf "%.1f %.1f %.1f %.0f%%\n", p * m / j, b, m / b, 100 * b / c }')
  fail="" pass=""
  for planted in "$root"/tests/planted/"$p"_*.cpp; do
    name=$(basename "$planted" .cpp)
    bin=$build/tests/planted_$name
    [ -x "$bin" ] || continue
    if "$build/tools/judge" "$p" "$set_dir" -j "$jobs" -- "$bin" > "$scratch/judged" 2>&1; then
      pass="$pass ${name#"${p}"_}"
    else
      verdict=$(grep -m1 -oE '(wrong answer|crash|time-out|memory limit|output limit)' "$scratch/judged" || echo "fails")
      fail="$fail ${name#"${p}"_} ($verdict)"
    fi
  done
  echo "| $p | $tests, $t_set | $killed | $candidates | $t_cold / $t_warm, $share | $mutants | $plain | $floor / $built_in, $rate |${fail:- none} |${pass:- none} |"
done

exec >&3 3>&-
wait $!
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`JOBS=$jobs bash bench/strength_bench.sh\`, $(( ($(date +%s) - started + 30) / 60 )) minutes, at commit \`$commit\`;"
  echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores (strength and judge on $jobs), load"
  echo "average $(cut -d' ' -f1-3 /proc/loadavg) at the end. testset runs on every core; every cache starts empty:"
  echo
  cat "$scratch/table"
} | python3 "$root/bench/results_section.py" strength_bench.sh
