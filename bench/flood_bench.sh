#!/usr/bin/env bash
# The kit's own peak memory when a solution floods: judge -j 15 over 40 tests whose solution writes its answers and
# then 60 MiB (of spaces, then of one-character tokens, with --report), and stress -j 1 (with and without shrinking)
# on a solution that writes its answers and then 63 MiB of one-character tokens. The solution is the tests' hostile
# helper running our exitorder, a few MiB, so the peak of the tool and all it waited for is the tool's own.
#   bash bench/flood_bench.sh [BUILD_DIR]
# The table goes to standard output and replaces this script's section of bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in judge stress; do [ -x "$build/tools/$tool" ] || { echo "no $build/tools/$tool: build first (make build)"; exit 1; }; done
[ -x "$build/tests/hostile" ] || { echo "no $build/tests/hostile: build the tests first (make test)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/flood-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/set"
for t in $(seq 1 40); do
  cp "$root/examples/exitorder.in" "$scratch/set/$t.in"
  cp "$root/examples/exitorder.out" "$scratch/set/$t.ans"
done
flood() { echo "$build/tests/hostile flood $1 $2 $build/exitorder/exitorder"; }

# Peak resident memory (MiB) of a command and all it waited for, its exit status and wall time.
measure() {
  python3 - "$@" <<'EOF'
import resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
print(f"{resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024:.1f} | {status} | {time.monotonic() - start:.1f}")
EOF
}

table="| run | peak MiB | exit | wall s |
|---|---|---|---|"
row() {
  local name=$1
  shift
  table+=$'\n'"| $name | $(measure "$@") |"
}
row "judge -j 15, 40 tests, answers + 60 MiB of spaces" "$build/tools/judge" exitorder "$scratch/set" -j 15 -- $(flood 60 spaces)
row "judge -j 15 --report, 40 tests, answers + 60 MiB of tokens" "$build/tools/judge" exitorder "$scratch/set" -j 15 \
  --report "$scratch/pages" -- $(flood 60 tokens)
row "stress -j 1 --no-shrink, answers + 63 MiB of tokens" "$build/tools/stress" exitorder --seed 1 --tests 2 -j 1 \
  --no-shrink --out "$scratch/out" -- $(flood 63 tokens)
row "stress -j 1 (shrinking 10 s), answers + 63 MiB of tokens" "$build/tools/stress" exitorder --seed 1 --tests 2 -j 1 \
  --out "$scratch/out" -- $(flood 63 tokens)
echo "$table"
commit=$(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet || echo -dirty)
{
  echo "\`bash bench/flood_bench.sh\` at commit \`$commit\`, $(nproc) cores:"
  echo
  echo "$table"
} | python3 "$root/bench/results_section.py" flood_bench.sh
