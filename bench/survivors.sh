#!/usr/bin/env bash
# Where the survivors of testset's default set are: for each problem, the mutants that strength leaves alive over
# the set, split by whether any valid input we can draw reaches their line. Run after a build with the tests:
#   JOBS=N bash bench/survivors.sh [BUILD_DIR]
# The reaching is measured with gcov on our program's source built with --coverage and run over the default set
# and the quick sets of seeds 2 to 4 with 30 small tests of every kind (each also a medium and a max one). A
# survivor on a line none of them reaches can only be killed by an input they do not hold (in our programs: the
# code that reports bad input, which no valid test reaches); the others are listed, to be reasoned about one by
# one. Prints a table and then the reached survivors; replaces this script's section in bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
for tool in testset strength; do
  [ -x "$build/tools/$tool" ] || { echo "no $build/tools/$tool: build first"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/survivors-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
exec 3>&1 > >(tee "$scratch/table")

echo "| problem | tests in the set | survivors | on lines no drawn valid input reaches | on reached lines |"
echo "|---|---|---|---|---|"
: > "$scratch/reached"
for p in $(cat "$build/problems.txt"); do
  source=$build/tools/package_build/generated/${p}_solution.cpp
  [ -f "$source" ] || continue
  work=$scratch/$p
  mkdir -p "$work/cov"
  "$build/tools/testset" "$p" --out "$work/set" > /dev/null
  for seed in 2 3 4; do "$build/tools/testset" "$p" --out "$work/quick$seed" --count 30 --seed "$seed" > /dev/null; done
  cp "$source" "$work/cov/$p.cpp"
  (cd "$work/cov" && g++ -std=c++20 -O0 --coverage -c "$p.cpp" -o "$p.o" && g++ --coverage "$p.o" -o prog)
  for input in "$work"/set/*.in "$work"/quick*/*.in; do "$work/cov/prog" < "$input" > /dev/null; done
  (cd "$work/cov" && gcov "$p.cpp" > /dev/null)
  # gcov's lines: "  count:  line:text", count '#####' or '-' where not run.
  awk -F: '$1 ~ /[0-9]/ && $1 !~ /#/ { gsub(/ /, "", $2); print $2 }' "$work/cov/$p.cpp.gcov" | sort -u > "$work/run_lines"
  "$build/tools/strength" "$p" "$work/set" -j "$jobs" --search 0 --results "$work/results.jsonl" > "$work/strength.out" || true
  grep '"status":"survived"' "$work/results.jsonl" | sed -E 's/.*"mutant":"(m[0-9]+)".*"line":([0-9]+),.*/\1 \2/' > "$work/survivors"
  total=$(wc -l < "$work/survivors")
  reached=0
  while read -r m line; do
    if grep -qx "$line" "$work/run_lines"; then
      reached=$((reached + 1))
      grep "^$m " "$work/strength.out" | sed 's/: survived.*//' >> "$scratch/reached"
    fi
  done < "$work/survivors"
  echo "| $p | $(grep -c '^[0-9]' "$work/set/index.txt") | $total | $((total - reached)) | $reached |"
done

exec >&3 3>&-
wait $!
echo
echo "Survivors on reached lines:"
echo
sed 's/^/    /' "$scratch/reached"
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`JOBS=$jobs bash bench/survivors.sh\` at commit \`$commit\`, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end:"
  echo
  cat "$scratch/table"
} | python3 "$root/bench/results_section.py" survivors.sh
