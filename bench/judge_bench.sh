#!/usr/bin/env bash
# What judge adds over running the solution itself: 100 max-size tests, every core, our own program as the
# solution, against a plain xargs -P loop that runs the solution on each input and nothing else. Three rounds
# in alternating order; the ratio is judge's wall time over the loop's, and the median of the rounds' ratios.
#   bash bench/judge_bench.sh [BUILD_DIR] [PROGRAM...]   (default: build, every program)
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(exitorder linestrike sweeptour)
judge=$build/tools/judge
[ -x "$judge" ] || { echo "no $judge: build first (make build)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/judge-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cores=$(nproc)
tests=100
rounds=3

now() { date +%s.%N; }
# The largest input of each program, as testset's max tests are: one case at the limits (sweeptour: 1000
# cases of 104 points).
make_input() {
  case $1 in
    exitorder) "$build/tools/gen_exitorder" "$2" 1 100000 ;;
    linestrike) "$build/tools/gen_linestrike" "$2" 1 100004 100004 wide ;;
    sweeptour) "$build/tools/gen_sweeptour" "$2" 1000 104 ;;
  esac
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| program | tests | loop s (per round) | judge s (per round) | judge / loop (per round) | median ratio |"
echo "|---|---|---|---|---|---|"
for program in "${programs[@]}"; do
  ours=$build/$program/$program
  dir=$scratch/$program
  mkdir -p "$dir"
  for t in $(seq 1 $tests); do
    name=$(printf '%03d' "$t")
    make_input "$program" "$t" > "$dir/$name.in"
    "$ours" < "$dir/$name.in" > "$dir/$name.ans"
  done
  "$build/tools/validate" "$program" "$dir"/*.in
  loop_times=() judge_times=() ratios=()
  for round in $(seq 1 $rounds); do
    for which in $( ((round % 2)) && echo "loop judge" || echo "judge loop"); do
      start=$(now)
      if [ "$which" = loop ]; then
        printf '%s\n' "$dir"/*.in | xargs -P "$cores" -I{} sh -c 'exec "$0" < "$1" > /dev/null' "$ours" {}
      else
        "$judge" "$program" "$dir" -j "$cores" -- "$ours" > "$scratch/judge.out"
      fi
      end=$(now)
      seconds=$(echo "$end - $start" | bc -l)
      if [ "$which" = loop ]; then loop=$seconds; else judged=$seconds; fi
    done
    grep -q "^$tests of $tests passed" "$scratch/judge.out" || { echo "judge did not pass every test:"; tail -3 "$scratch/judge.out"; exit 1; }
    loop_times+=("$(printf '%.3f' "$loop")")
    judge_times+=("$(printf '%.3f' "$judged")")
    ratios+=("$(printf '%.3f' "$(echo "$judged / $loop" | bc -l)")")
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")
  echo "| $program | $tests | ${loop_times[*]} | ${judge_times[*]} | ${ratios[*]} | $median |"
  rm -rf "$dir"
done
