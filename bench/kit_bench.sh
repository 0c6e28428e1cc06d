#!/usr/bin/env bash
# The kit's speed: stress tests per second on small inputs with our own program as the solution, with one job
# and with every core, and how long shrinking each planted fault takes. Run after a build with the tests:
#   bash bench/kit_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
stress=$build/tools/stress
[ -x "$stress" ] || { echo "no $stress: build first (make build)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kit-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cores=$(nproc)

echo "| program | jobs | tests | seconds | tests per second |"
echo "|---|---|---|---|---|"
for program in exitorder linestrike sweeptour; do
  for jobs in 1 "$cores"; do
    tests=$(( jobs == 1 ? 2000 : 20000 ))
    line=$("$stress" "$program" --seed 1 --tests "$tests" -j "$jobs" -- "$build/$program/$program" | tail -1)
    # "N tests passed in S s (R tests/s)"
    read -r done _ _ _ seconds _ rate _ <<<"$line"
    echo "| $program | $jobs | $done | $seconds | ${rate#(} |"
  done
done

echo
echo "| planted fault | verdict | shrunk | shrink runs and time |"
echo "|---|---|---|---|"
planted() {
  local program=$1 solution=$2; shift 2
  local out
  out=$("$stress" "$program" --seed 20261222 --tests 300 --out "$scratch/$solution" "$@" -- "$build/tests/planted_$solution" || true)
  local verdict shrunk
  verdict=$(grep -m1 '^test ' <<<"$out" | cut -d: -f2 | sed 's/^ //')
  shrunk=$(grep -m1 '^shrunk ' <<<"$out" | sed -E 's/^shrunk (.*) to (.*) in (.*)$/\1 -> \2 | \3/')
  echo "| $solution | $verdict | $shrunk |"
}
planted exitorder exitorder_no_tie
planted linestrike linestrike_unshared
planted sweeptour sweeptour_nearest
planted sweeptour sweeptour_crash
planted exitorder exitorder_hang --timeout 0.5
planted linestrike linestrike_hog --memory 256
