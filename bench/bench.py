#!/usr/bin/env python3
"""Benchmarks every program against its first working version (the baseline) and the read floor.

Run through `make bench`. Builds the current tree in release mode, builds each program's baseline commit
in a git worktree beside it, generates the inputs with the tests' generators, and prints per program and
input the median wall time of RUNS runs of each, the ratios, peak memory and (with valgrind's cachegrind)
instructions executed. Then a scaling run over input sizes, as a table and a gnuplot plot.
Results go to bench/results/ (git-ignored).

Environment: BENCH_RUNS (default 5), BENCH_INSTR=0 to skip instruction counts, BENCH_SCALING=0 to skip
the scaling run, BENCH_ONLY=program to bench one program.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build-bench")
RESULTS = os.path.join(ROOT, "bench", "results")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
INSTR = os.environ.get("BENCH_INSTR", "1") != "0"
SCALING = os.environ.get("BENCH_SCALING", "1") != "0"
ONLY = os.environ.get("BENCH_ONLY", "")

# Each program as it first worked end to end.
BASELINE = {
    "exitorder": "455f000",
    "linestrike": "fa10396",
    "sweeptour": "debe20f",
}

# (program, input name, generator and its arguments)
INPUTS = [
    ("exitorder", "N=100000, 1 case", ["gen_exitorder", "1", "1", "100000"]),
    ("exitorder", "N=100000, 10 cases", ["gen_exitorder", "2", "10", "100000"]),
    ("linestrike", "n=m=100004 wide, 1 case", ["gen_linestrike", "3", "1", "100004", "100004", "wide"]),
    ("linestrike", "n=m=100004 all lines on x", ["gen_linestrike", "4", "1", "100004", "100004", "wide_x"]),
    ("linestrike", "n=m=100004 thin, 1 case", ["gen_linestrike", "5", "1", "100004", "100004", "thin"]),
    ("linestrike", "n=m=100004 thin, 5 cases", ["gen_linestrike", "6", "5", "100004", "100004", "thin"]),
    ("sweeptour", "n=104, 2000 cases", ["gen_sweeptour", "7", "2000", "104"]),
    ("sweeptour", "n=104, 10000 cases", ["gen_sweeptour", "8", "10000", "104"]),
]

# Scaling: the generator arguments for a size, and what an item is.
SCALE_SIZES = {
    "exitorder": ([1000, 10000, 100000], "item", lambda s: ["gen_exitorder", "9", "1", str(s)]),
    "linestrike": ([1000, 10000, 100000, 100004], "rectangle+line",
                   lambda s: ["gen_linestrike", "10", "1", str(s), str(s), "wide"]),
    "sweeptour": ([1000, 10000, 100000], "case of n=104", lambda s: ["gen_sweeptour", "11", str(s), "104"]),
}


def sh(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def build_current():
    build = os.path.join(WORK, "current")
    sh(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DSOLVERS_TESTS=OFF"],
       stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)], stdout=subprocess.DEVNULL)
    return build


def build_baseline(program):
    commit = BASELINE[program]
    src = os.path.join(WORK, "src-" + program)
    build = os.path.join(WORK, "base-" + program)
    if not os.path.isdir(src):
        sh(["git", "-C", ROOT, "worktree", "add", "--detach", src, commit], stdout=subprocess.DEVNULL,
           stderr=subprocess.DEVNULL)
    sh(["git", "-C", src, "checkout", "-q", "--detach", commit])
    sh(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DSOLVERS_TESTS=OFF"],
       stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", build, "--target", program, "-j", str(os.cpu_count() or 2)],
       stdout=subprocess.DEVNULL)
    return os.path.join(build, program, program)


def generate(build, gen_args, path):
    if not os.path.exists(path):
        with open(path, "w") as out:
            sh([os.path.join(build, "tools", gen_args[0])] + gen_args[1:], stdout=out)
    return path


def run_once(cmd, input_path):
    """Wall seconds and peak resident KiB of one run. /usr/bin/time reports the peak, since a child
    forked from this interpreter would count the interpreter's own pages before its exec."""
    peak_file = os.path.join(WORK, "peak.txt")
    with open(input_path, "rb") as inp, open(os.devnull, "wb") as out:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + cmd, stdin=inp, stdout=out).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(cmd)} failed on {input_path}")
    with open(peak_file) as f:
        return wall, int(f.read().split()[-1])


def instructions(cmd, input_path):
    if not INSTR or not shutil.which("valgrind"):
        return None
    with open(input_path, "rb") as inp:
        res = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null"]
                             + cmd, stdin=inp, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"I\s+refs:\s+([\d,]+)", res.stderr)
    return int(m.group(1).replace(",", "")) if m else None


def measure(commands, input_path, runs):
    """Runs the commands in turn, runs times each, so drift hits them alike; medians of wall and memory."""
    walls = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for name, cmd in commands.items():
        run_once(cmd, input_path)  # warm-up
    for _ in range(runs):
        for name, cmd in commands.items():
            wall, peak = run_once(cmd, input_path)
            walls[name].append(wall)
            peaks[name].append(peak)
    return ({n: statistics.median(v) for n, v in walls.items()}, {n: max(v) for n, v in peaks.items()})


def fmt_instr(n):
    return "-" if n is None else f"{n / 1e6:.0f}M"


def main():
    os.makedirs(WORK, exist_ok=True)
    os.makedirs(os.path.join(WORK, "inputs"), exist_ok=True)
    os.makedirs(RESULTS, exist_ok=True)
    build = build_current()
    floor = os.path.join(build, "bench", "read_floor")
    programs = [p for p in BASELINE if not ONLY or p == ONLY]
    baselines = {p: build_baseline(p) for p in programs}

    machine = subprocess.run(["uname", "-srm"], capture_output=True, text=True).stdout.strip()
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    lines = [f"Machine: {cpu}, {os.cpu_count()} cores, {machine}; medians of {RUNS} runs.", "",
             "| program | input | program s | baseline s | floor s | program/baseline | program/floor "
             "| peak MiB program / baseline | instructions program / baseline / floor |",
             "|---|---|---|---|---|---|---|---|---|"]
    print(lines[0], flush=True)
    for i, (program, name, gen_args) in enumerate(INPUTS):
        if program not in programs:
            continue
        path = generate(build, gen_args, os.path.join(WORK, "inputs", f"{i}-{program}.in"))
        cmds = {"program": [os.path.join(build, program, program)], "baseline": [baselines[program]],
                "floor": [floor, program]}
        wall, peak = measure(cmds, path, RUNS)
        instr = {n: instructions(c, path) for n, c in cmds.items()}
        row = (f"| {program} | {name} | {wall['program']:.3f} | {wall['baseline']:.3f} | {wall['floor']:.3f} "
               f"| {wall['program'] / wall['baseline']:.2f} | {wall['program'] / wall['floor']:.2f} "
               f"| {peak['program'] / 1024:.1f} / {peak['baseline'] / 1024:.1f} "
               f"| {fmt_instr(instr['program'])} / {fmt_instr(instr['baseline'])} / {fmt_instr(instr['floor'])} |")
        lines.append(row)
        print(row, flush=True)

    if SCALING:
        lines += ["", "| program | size | items | median s | ns per item |", "|---|---|---|---|---|"]
        data = os.path.join(RESULTS, "scaling.dat")
        with open(data, "w") as dat:
            for program in programs:
                sizes, item, gen = SCALE_SIZES[program]
                dat.write(f'"{program}"\n')
                for size in sizes:
                    path = generate(build, gen(size), os.path.join(WORK, "inputs", f"scale-{program}-{size}.in"))
                    wall, _ = measure({"program": [os.path.join(build, program, program)]}, path, max(3, RUNS // 2))
                    per = wall["program"] / size * 1e9
                    row = f"| {program} | {size} | {item} | {wall['program']:.4f} | {per:.0f} |"
                    lines.append(row)
                    print(row, flush=True)
                    dat.write(f"{size} {per}\n")
                dat.write("\n\n")
        if shutil.which("gnuplot"):
            plot = os.path.join(RESULTS, "scaling.png")
            script = (f'set terminal png size 900,550; set output "{plot}"; set logscale x; set logscale y;'
                      'set xlabel "input size (items)"; set ylabel "ns per item"; set key top left;'
                      'set title "Time per item (one case; sweeptour: cases of n=104)";'
                      f'plot for [i=0:{len(programs) - 1}] "{data}" index i using 1:2 with linespoints '
                      'title columnheader(1)')
            sh(["gnuplot", "-e", script])
            print(f"plot: {plot}")

    with open(os.path.join(RESULTS, "table.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"table: {os.path.join(RESULTS, 'table.md')}")


if __name__ == "__main__":
    main()
