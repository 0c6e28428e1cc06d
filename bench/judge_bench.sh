#!/usr/bin/env bash
# What judge adds over running the solution itself: 100 max-size tests, every core, our own program as the
# solution, against a plain xargs -P loop that runs the solution on each input and nothing else (`< FILE`).
# A second loop feeds each input through a pipe (`cat FILE |`), as judge's runner does, to tell what the pipe
# costs from what judge does besides. Three rounds, the order rotating; a ratio is judge's wall time over a
# loop's in the same round, and the table gives each round's and their median.
#   [ROUNDS=3] bash bench/judge_bench.sh [BUILD_DIR] [PROGRAM...]   (default: build, every program)
# The table goes to standard output and, for a run of every program, replaces this script's section of
# bench/RESULTS.md.
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || mapfile -t programs < "$build/problems.txt"
judge=$build/tools/judge
[ -x "$judge" ] || { echo "no $judge: build first (make build)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/judge-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cores=$(nproc)
tests=100
rounds=${ROUNDS:-3}

now() { date +%s.%N; }
# The largest input of each program, as testset's max tests are: one case at the limits (sweeptour: 1000
# cases of 104 points).
make_input() {
  case $1 in
    exitorder) "$build/tools/gen_exitorder" "$2" 1 100000 ;;
    linestrike) "$build/tools/gen_linestrike" "$2" 1 100004 100004 wide ;;
    sweeptour) "$build/tools/gen_sweeptour" "$2" 1000 104 ;;
    *) echo "judge_bench.sh: no max-size input for $1: add one to make_input" >&2; exit 1 ;;
  esac
}

exec 3>&1 > >(tee "$scratch/table")
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| program | tests | loop s | piped loop s | judge s | judge / loop | median | judge / piped loop | median |"
echo "|---|---|---|---|---|---|---|---|---|"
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
  loop_times=() piped_times=() judge_times=() ratios=() piped_ratios=()
  orders=("loop piped judge" "piped judge loop" "judge loop piped")
  for round in $(seq 1 $rounds); do
    for which in ${orders[$(( (round - 1) % 3 ))]}; do
      start=$(now)
      case $which in
        loop) printf '%s\n' "$dir"/*.in | xargs -P "$cores" -I{} sh -c 'exec "$0" < "$1" > /dev/null' "$ours" {} ;;
        piped) printf '%s\n' "$dir"/*.in | xargs -P "$cores" -I{} sh -c 'cat "$1" | "$0" > /dev/null' "$ours" {} ;;
        judge) "$judge" "$program" "$dir" -j "$cores" -- "$ours" > "$scratch/judge.out" ;;
      esac
      end=$(now)
      printf -v "time_$which" '%s' "$(echo "$end - $start" | bc -l)"
    done
    grep -q "^$tests of $tests passed" "$scratch/judge.out" || { echo "judge did not pass every test:"; tail -3 "$scratch/judge.out"; exit 1; }
    loop_times+=("$(printf '%.3f' "$time_loop")")
    piped_times+=("$(printf '%.3f' "$time_piped")")
    judge_times+=("$(printf '%.3f' "$time_judge")")
    ratios+=("$(printf '%.3f' "$(echo "$time_judge / $time_loop" | bc -l)")")
    piped_ratios+=("$(printf '%.3f' "$(echo "$time_judge / $time_piped" | bc -l)")")
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
  echo "| $program | $tests | ${loop_times[*]} | ${piped_times[*]} | ${judge_times[*]} | ${ratios[*]} | $(median "${ratios[@]}") | ${piped_ratios[*]} | $(median "${piped_ratios[@]}") |"
  rm -rf "$dir"
done

exec >&3 3>&-
wait $!
if [ "$#" -eq 0 ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
  { echo "\`ROUNDS=$rounds bash bench/judge_bench.sh\` at commit \`$commit\`:"; echo; cat "$scratch/table"; } |
    python3 "$root/bench/results_section.py" judge_bench.sh
fi
