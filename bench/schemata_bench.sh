#!/usr/bin/env bash
# strength with and without --schemata over testset's default sets. Run after a build with the tests:
#   JOBS=N bash bench/schemata_bench.sh [BUILD_DIR]
# For each problem, with caches of its own: testset's default set; strength over it with -j JOBS (default: the
# cores) and no search, cold and again warm, without and with --schemata, and their scores; the lines that
# differ, and how many of those are a mutant that separate builds call equivalent to another and that has that
# one's fate from the schema (it has no bytes of its own; the rest have the original's bytes, and survive); how
# many mutants a schema run killed from the schema (--results lines with a switch) and the schema's builds
# (rounds); one plain build of our program's source against one build of its schema (medians of 3); and the
# schema binary's run time over the set's max tests against the original's (each the best of 3), with their
# ratio. The table goes to standard output and replaces this script's section in bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
for tool in testset strength; do
  [ -x "$build/tools/$tool" ] || { echo "no $build/tools/$tool: build first"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/schemata-bench-XXXXXX")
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

median3() {  # the median of three runs' seconds of a command
  for _ in 1 2 3; do seconds "$@"; echo; done | sort -n | sed -n 2p
}

best3() {  # the best of three runs' seconds of a command, its standard input from $input
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" < "$input" > /dev/null 2>&1 || true
    t1=$(date +%s.%N)
    echo "$t0 $t1" | awk '{ printf "%.3f\n", $2 - $1 }'
  done | sort -n | head -1
}

score_of() { grep '^score: ' "$1" | tail -1 | sed -E 's/^score: ([0-9]+ of [0-9]+) killable mutants killed \(([0-9]+%)\); ([0-9]+) with.*; ([0-9]+) equivalent.*/\1 (\2), \3 left, \4 eq./'; }

echo "| problem | strength s cold / warm | --schemata s cold / warm | score | --schemata score | lines differing (equivalent ones with their twin's fate) | killed from the schema, schema builds | plain build s / schema build s | max tests: original s / schema s, ratio |"
echo "|---|---|---|---|---|---|---|---|---|"
for p in $(cat "$build/problems.txt"); do
  source=$build/tools/package_build/generated/${p}_solution.cpp
  [ -f "$source" ] || continue
  set_dir=$scratch/$p-set
  XDG_CACHE_HOME=$scratch/$p-cache-t "$build/tools/testset" "$p" --out "$set_dir" > /dev/null 2>&1
  run() { XDG_CACHE_HOME=$scratch/$p-cache-$1 seconds "$build/tools/strength" "$p" "$set_dir" -j "$jobs" --search 0 "${@:2}"; }
  plain_cold=$(run plain); cp "$scratch/last" "$scratch/$p-plain"
  plain_warm=$(run plain)
  schema_cold=$(run schema --schemata --results "$scratch/$p-results"); cp "$scratch/last" "$scratch/$p-schema"
  schema_warm=$(run schema --schemata)
  differing=$(diff <(grep '^m[0-9]' "$scratch/$p-plain") <(grep '^m[0-9]' "$scratch/$p-schema") | grep -c '^>' || true)
  as_killed=0
  while read -r name twin; do
    [ "$(grep "^$name " "$scratch/$p-schema" | sed 's/.*: //')" = "$(grep "^$twin " "$scratch/$p-plain" | sed 's/.*: //')" ] &&
      as_killed=$((as_killed + 1))
  done < <(sed -nE 's/^(m[0-9]+) .*equivalent \(same binary as (m[0-9]+)\)$/\1 \2/p' "$scratch/$p-plain")
  from_schema=$(grep -c '"switch":' "$scratch/$p-results" || true)
  # The schema's texts, one a round: the last is the one that built.
  texts=$(grep -l __strength_mutant "$scratch/$p-cache-schema"/batch-kit/strength-sources/*/"$p.cpp" 2>/dev/null || true)
  rounds=$(echo "$texts" | grep -c . || true)
  schema_text=""
  for t in $texts; do
    g++ -O2 -std=c++20 -s -Werror=vla -o "$scratch/schema" "$t" 2>/dev/null && schema_text=$t && break
  done
  plain_build=$(median3 g++ -O2 -std=c++20 -s -o "$scratch/plain" "$source")
  if [ -n "$schema_text" ]; then
    schema_build=$(median3 g++ -O2 -std=c++20 -s -Werror=vla -o "$scratch/schema" "$schema_text")
    original_s=0 schema_s=0
    for name in $(grep -E '^[0-9]+: .*size max' "$set_dir/index.txt" | cut -d: -f1); do
      input=$set_dir/$name.in
      original_s=$(awk -v a="$original_s" -v b="$(best3 "$scratch/plain")" 'BEGIN { printf "%.3f", a + b }')
      schema_s=$(awk -v a="$schema_s" -v b="$(best3 "$scratch/schema")" 'BEGIN { printf "%.3f", a + b }')
    done
    runs="$original_s / $schema_s, $(awk -v a="$original_s" -v b="$schema_s" 'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')"
  else
    schema_build="none built" runs="no schema"
  fi
  echo "| $p | $plain_cold / $plain_warm | $schema_cold / $schema_warm | $(score_of "$scratch/$p-plain") | $(score_of "$scratch/$p-schema") | $differing ($as_killed) | $from_schema, $rounds | $plain_build / $schema_build | $runs |"
done

exec >&3 3>&-
wait $!
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
{
  echo "\`JOBS=$jobs bash bench/schemata_bench.sh\`, $(( ($(date +%s) - started + 30) / 60 )) minutes, at commit \`$commit\`;"
  echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores (strength on $jobs), load"
  echo "average $(cut -d' ' -f1-3 /proc/loadavg) at the end. Every cache starts empty; the builds timed with g++ as strength builds:"
  echo
  cat "$scratch/table"
} | python3 "$root/bench/results_section.py" schemata_bench.sh
