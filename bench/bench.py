#!/usr/bin/env python3
"""Benchmarks every program against its first working version (the baseline) and the read floor.

Run through `make bench`. Builds the current tree in release mode, builds each program's baseline commit
in a git worktree beside it, generates the inputs with the tests' generators, then times in rounds: each
round runs program, baseline and floor once on the same input in an order shuffled by a seeded generator,
so drift and other load on the machine hit all three alike, and the ratios are taken within a round. Every
time has the binary's own start-up (measured on an empty input) subtracted. A ratio is the median of the
per-round ratios with a distribution-free interval of that median; where the interval covers 1 the table
says "no difference", and where valgrind's cachegrind counts instructions within 1% it says "same work".
Then a scaling run over input sizes, as a table and a gnuplot plot. The tables replace the section of this
script in bench/RESULTS.md (committed); bench/results/ (git-ignored) gets table.md, rounds.json with every
round's times, scaling.dat and scaling.png.

Environment: BENCH_RUNS rounds (default 11), BENCH_SEED (default 1) seeds the shuffles, BENCH_INSTR=0 skips
instruction counts, BENCH_SCALING=0 skips the scaling run, BENCH_ONLY=program benches one program.
"""
import concurrent.futures
import hashlib
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

from results_section import replace_section

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build-bench")
INPUT_DIR = os.path.join(WORK, "inputs")
RESULTS = os.path.join(ROOT, "bench", "results")
RUNS = int(os.environ.get("BENCH_RUNS", "11"))
SEED = os.environ.get("BENCH_SEED", "1")
INSTR = os.environ.get("BENCH_INSTR", "1") != "0"
SCALING = os.environ.get("BENCH_SCALING", "1") != "0"
ONLY = os.environ.get("BENCH_ONLY", "")
# Empty-input runs per binary: each is about a millisecond, and their median is subtracted from every time.
STARTUP_RUNS = max(41, 2 * RUNS)
SAME_WORK = 0.01  # instruction counts this close (relative) mean the same work

# Each program as it first worked end to end.
BASELINE = {
    "exitorder": "455f000a0a45171e21d60f33cbd7770c31c58787",
    "linestrike": "fa10396207957a93359355eadf661ac798eb77f6",
    "sweeptour": "debe20fc6b6aa56348dabc6b8864515c45236551",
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

# Scaling: sizes, what an item is, and per size the generator arguments and the items in one run. Sizes
# below SCALE_ITEMS run as several cases of that size, so every run does enough work that the start-up
# left after subtraction is noise, not the figure.
SCALE_ITEMS = 100000
SCALE_SIZES = {
    "exitorder": ([1000, 10000, 100000], "item",
                  lambda s: (["gen_exitorder", "9", str(max(1, SCALE_ITEMS // s)), str(s)], max(1, SCALE_ITEMS // s) * s)),
    "linestrike": ([1000, 10000, 100000, 100004], "rectangle+line",
                   lambda s: (["gen_linestrike", "10", str(max(1, SCALE_ITEMS // s)), str(s), str(s), "wide"],
                              max(1, SCALE_ITEMS // s) * s)),
    "sweeptour": ([1000, 10000, 100000], "case of n=104", lambda s: (["gen_sweeptour", "11", str(s), "104"], s)),
}


def fail(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def sh(cmd, log=None):
    """Runs cmd; with log, its output goes there and is shown only if it fails."""
    if log is None:
        status = subprocess.run(cmd).returncode
    else:
        with open(log, "w") as out:
            status = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT).returncode
        if status != 0:
            with open(log) as f:
                sys.stderr.write(f.read())
    if status != 0:
        fail(f"`{' '.join(cmd)}` exited with status {status}")


def git(*args):
    """Runs git in the source tree; its error messages go to standard error as they come."""
    return subprocess.run(["git", "-C", ROOT, *args], stdout=subprocess.PIPE, text=True)


def cmake_build(src, build, name, targets):
    sh(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DSOLVERS_TESTS=OFF"],
       log=os.path.join(WORK, f"{name}-configure.log"))
    sh(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", *targets],
       log=os.path.join(WORK, f"{name}-build.log"))


def have_commit(commit):
    return git("rev-parse", "--verify", "--quiet", commit + "^{commit}").returncode == 0


def build_baseline(program):
    """The baseline's binary, or None (said in one line) when its commit cannot be had."""
    commit = BASELINE[program]
    if not have_commit(commit):
        print(f"bench: {program}'s baseline {commit} is not in this clone; trying git fetch --depth=1 origin {commit}",
              flush=True)
        if git("fetch", "--depth=1", "origin", commit).returncode != 0 or not have_commit(commit):
            print(f"bench: {program}'s baseline {commit} could not be fetched; benching {program} without it",
                  flush=True)
            return None
    src = os.path.join(WORK, "src-" + program)
    build = os.path.join(WORK, "base-" + program)
    # A folder left from an earlier run is reused only if it is still a worktree of its own: a broken one would
    # let git find the source tree around it, and the checkout below would move that instead.
    if os.path.isdir(src):
        top = subprocess.run(["git", "-C", src, "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        if top.returncode != 0 or os.path.realpath(top.stdout.strip()) != os.path.realpath(src):
            shutil.rmtree(src)
            git("worktree", "prune")
    if os.path.isdir(src):
        sh(["git", "-C", src, "checkout", "--quiet", "--detach", commit])
    else:
        sh(["git", "-C", ROOT, "worktree", "add", "--quiet", "--detach", src, commit])
    cmake_build(src, build, "base-" + program, [program])
    return os.path.join(build, program, program)


_gen_hashes = {}


def generate(build, gen_args):
    """The input from gen_args, cached under a name made of the arguments and a hash of the generator
    binary, so a changed list or generator never reuses an old file."""
    gen = os.path.join(build, "tools", gen_args[0])
    if gen not in _gen_hashes:
        with open(gen, "rb") as f:
            _gen_hashes[gen] = hashlib.sha256(f.read()).hexdigest()[:12]
    name = "-".join(re.sub(r"[^A-Za-z0-9_.]", "_", a) for a in gen_args) + f"-{_gen_hashes[gen]}.in"
    path = os.path.join(INPUT_DIR, name)
    if not os.path.exists(path):
        with open(path + ".tmp", "w") as out:
            status = subprocess.run([gen] + gen_args[1:], stdout=out).returncode
        if status != 0:
            fail(f"{' '.join(gen_args)} exited with status {status}")
        os.replace(path + ".tmp", path)
    return path


def run_timed(cmd, input_path):
    """Wall seconds of one run, spawned straight from here (no shell, no /usr/bin/time)."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, input_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(cmd[0], cmd, os.environ, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{' '.join(cmd)} < {input_path} exited with status {os.waitstatus_to_exitcode(status)}")
    return wall


def peak_kib(cmd, input_path):
    """Peak resident KiB through /usr/bin/time, since a child spawned from this interpreter would count the
    interpreter's own pages before its exec. Not a timed run."""
    peak_file = os.path.join(WORK, "peak.txt")
    with open(input_path, "rb") as inp:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + cmd, stdin=inp,
                                stdout=subprocess.DEVNULL).returncode
    if status != 0:
        fail(f"{' '.join(cmd)} < {input_path} exited with status {status}")
    with open(peak_file) as f:
        return int(f.read().split()[-1])


def shuffled(names, tag, round_no):
    order = list(names)
    random.Random(f"{SEED}/{tag}/{round_no}").shuffle(order)
    return order


def startup_costs(commands, empty):
    """Median wall seconds of each command on an empty input, in shuffled rounds."""
    walls = {name: [] for name in commands}
    for r in range(STARTUP_RUNS):
        for name in shuffled(commands, "startup", r):
            walls[name].append(run_timed(commands[name], empty))
    return {name: statistics.median(v) for name, v in walls.items()}


def timed_rounds(commands, input_path, startup, runs, tag):
    """Per round, each command once in a shuffled order: its wall seconds minus its start-up."""
    for name in commands:
        run_timed(commands[name], input_path)  # warm-up: input and binary in the page cache
    rounds = []
    for r in range(runs):
        times = {}
        for name in shuffled(commands, tag, r):
            times[name] = max(run_timed(commands[name], input_path) - startup[name], 1e-6)
        rounds.append(times)
    return rounds


def binom_cdf(k, n):
    return sum(math.comb(n, i) for i in range(k + 1)) / 2 ** n


def interval_rank(n):
    """The k for which sorted values k and n+1-k bound the median with at least 95% confidence
    (distribution-free, from the binomial); 1 (min and max) when n is too small for 95%."""
    k = 1
    while k + 1 <= (n + 1) // 2 and 2 * binom_cdf(k, n) <= 0.05:
        k += 1
    return k


def median_interval(values):
    v = sorted(values)
    k = interval_rank(len(v))
    return statistics.median(v), v[k - 1], v[len(v) - k]


def instructions(cmd, input_path):
    with open(input_path, "rb") as inp:
        res = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null"]
                             + cmd, stdin=inp, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"I\s+refs:\s+([\d,]+)", res.stderr)
    if res.returncode != 0 or not m:
        sys.stderr.write(res.stderr)
        fail(f"cachegrind of {' '.join(cmd)} < {input_path} failed")
    return int(m.group(1).replace(",", ""))


def fmt_ratio(iv):
    med, lo, hi = iv
    return f"{med:.2f} [{lo:.2f}–{hi:.2f}]"


def fmt_instr(n):
    return "-" if n is None else f"{n / 1e6:.0f}M"


def reading(ratio, instr_program, instr_baseline):
    if instr_program is not None and instr_baseline is not None \
            and abs(instr_program - instr_baseline) <= SAME_WORK * instr_baseline:
        return "same work"
    if ratio is None:
        return "-"
    _, lo, hi = ratio
    if lo <= 1 <= hi:
        return "no difference"
    return "faster" if hi < 1 else "slower"


def machine_line(build):
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    kernel = subprocess.run(["uname", "-srm"], capture_output=True, text=True).stdout.strip()
    compiler = "?"
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        m = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", f.read(), re.M)
    if m:
        out = subprocess.run([m.group(1), "--version"], capture_output=True, text=True).stdout
        compiler = out.splitlines()[0] if out else m.group(1)
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    return f"{cpu}, {os.cpu_count()} cores, {kernel}, {compiler}; load average {load} at the start"


def main():
    os.makedirs(INPUT_DIR, exist_ok=True)
    os.makedirs(RESULTS, exist_ok=True)
    # Worktrees whose folders are gone (rm -rf build-bench) would block adding them again.
    if git("worktree", "prune").returncode != 0:
        fail("git worktree prune failed")
    describe = git("describe", "--always", "--dirty")
    commit = describe.stdout.strip() if describe.returncode == 0 else "unknown"
    build = os.path.join(WORK, "current")
    # Only what the bench runs, so work in progress elsewhere in the tree cannot stop it.
    cmake_build(ROOT, build, "current", list(BASELINE) + ["read_floor", "gen_exitorder", "gen_linestrike",
                                                          "gen_sweeptour"])
    floor = os.path.join(build, "bench", "read_floor")
    programs = [p for p in BASELINE if not ONLY or p == ONLY]
    if not programs:
        fail(f"BENCH_ONLY={ONLY} names no program ({', '.join(BASELINE)})")
    baselines = {p: build_baseline(p) for p in programs}
    machine = machine_line(build)
    print(f"commit {commit}; {machine}", flush=True)

    # One command set per program; start-up is measured per binary (and per floor mode).
    commands = {}
    for p in programs:
        commands[p] = {"program": [os.path.join(build, p, p)], "floor": [floor, p]}
        if baselines[p]:
            commands[p]["baseline"] = [baselines[p]]
    empty = os.path.join(INPUT_DIR, "empty.in")
    open(empty, "w").close()
    flat = {f"{p}/{name}": cmd for p in programs for name, cmd in commands[p].items()}
    startup_flat = startup_costs(flat, empty)
    startup = {p: {name: startup_flat[f"{p}/{name}"] for name in commands[p]} for p in programs}
    print("start-up ms: " + ", ".join(f"{k} {v * 1e3:.2f}" for k, v in startup_flat.items()), flush=True)

    raw = {"commit": commit, "machine": machine, "runs": RUNS, "seed": SEED, "startup_s": startup_flat,
           "inputs": [], "scaling": []}
    rows = []
    jobs = []  # (row, name, cmd, path) for the instruction counts, run after all timing
    for i, (program, name, gen_args) in enumerate(INPUTS):
        if program not in programs:
            continue
        path = generate(build, gen_args)
        cmds = commands[program]
        peaks = {n: peak_kib(c, path) for n, c in cmds.items()}
        rounds = timed_rounds(cmds, path, startup[program], RUNS, f"input{i}")
        median = {n: statistics.median(r[n] for r in rounds) for n in cmds}
        vs_floor = median_interval([r["program"] / r["floor"] for r in rounds])
        vs_base = median_interval([r["program"] / r["baseline"] for r in rounds]) if "baseline" in cmds else None
        row = {"program": program, "input": name, "generator": gen_args, "file": os.path.basename(path),
               "median_s": median, "peak_kib": peaks, "vs_baseline": vs_base, "vs_floor": vs_floor,
               "rounds": rounds, "instructions": {}}
        rows.append(row)
        raw["inputs"].append(row)
        base = f"{median['baseline']:.3f}" if vs_base else "-"
        print(f"{program:10} {name:28} program {median['program']:.3f} s  baseline {base} s  floor "
              f"{median['floor']:.3f} s  program/baseline {fmt_ratio(vs_base) if vs_base else '-'}  "
              f"program/floor {fmt_ratio(vs_floor)}", flush=True)
        jobs += [(row, n, c, path) for n, c in cmds.items()]

    scale_rows = []
    if SCALING:
        for program in programs:
            sizes, item, gen = SCALE_SIZES[program]
            runs_of = {}
            for size in sizes:
                args, items = gen(size)
                runs_of[str(size)] = (generate(build, args), items, args)
            cmd = commands[program]["program"]
            # All sizes of a program alternate within each round; each has the program's start-up subtracted.
            for size, (path, _, _) in runs_of.items():
                run_timed(cmd, path)
            per_item = {size: [] for size in runs_of}
            walls = {size: [] for size in runs_of}
            for r in range(RUNS):
                for size in shuffled(runs_of, f"scale-{program}", r):
                    path, items, _ = runs_of[size]
                    wall = max(run_timed(cmd, path) - startup[program]["program"], 1e-9)
                    walls[size].append(wall)
                    per_item[size].append(wall / items * 1e9)
            for size in sizes:
                path, items, args = runs_of[str(size)]
                ns = median_interval(per_item[str(size)])
                row = {"program": program, "size": size, "item": item, "cases": int(args[2]), "items": items,
                       "median_s": statistics.median(walls[str(size)]), "ns_per_item": ns,
                       "walls": walls[str(size)]}
                scale_rows.append(row)
                raw["scaling"].append(row)
                print(f"{program:10} size {size:6}  {row['cases']:4} cases  {row['median_s']:.4f} s  "
                      f"ns per item {ns[0]:.0f} [{ns[1]:.0f}–{ns[2]:.0f}]", flush=True)

    if INSTR:
        if not shutil.which("valgrind"):
            print("bench: valgrind not found; no instruction counts", flush=True)
        else:
            # Counts are deterministic, so they may run side by side once the timing is over.
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(8, (os.cpu_count() or 2) // 2))) as pool:
                futures = {pool.submit(instructions, c, path): (row, n) for row, n, c, path in jobs}
                for fut in concurrent.futures.as_completed(futures):
                    row, n = futures[fut]
                    row["instructions"][n] = fut.result()

    k = interval_rank(RUNS)
    startup_text = "; ".join(
        f"{p} {startup[p]['program'] * 1e3:.2f} ms"
        + (f", its baseline {startup[p]['baseline'] * 1e3:.2f} ms" if "baseline" in startup[p] else "")
        + f", floor {startup[p]['floor'] * 1e3:.2f} ms" for p in programs)
    lines = [f"Commit `{commit}`; {machine}.", "",
             f"{RUNS} rounds (seed {SEED}); each round runs program, baseline and floor once in a shuffled order. "
             f"Seconds are medians of wall time minus the binary's start-up on an empty input "
             f"(median of {STARTUP_RUNS}: {startup_text}). Ratios are medians of the per-round ratios, in brackets "
             f"sorted ratios {k} and {RUNS + 1 - k} of the {RUNS}, an interval that holds the true median with "
             f"{(1 - 2 * binom_cdf(k - 1, RUNS)) * 100:.1f}% confidence, whatever the distribution; instructions "
             f"by cachegrind.", "",
             "| program | input | program s | baseline s | floor s | program/baseline | program/floor "
             "| peak MiB program / baseline | instructions program / baseline / floor | reading |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for row in rows:
        med, ins, peak, vs_base = row["median_s"], row["instructions"], row["peak_kib"], row["vs_baseline"]
        cells = [row["program"], row["input"], f"{med['program']:.3f}",
                 f"{med['baseline']:.3f}" if vs_base else "-", f"{med['floor']:.3f}",
                 fmt_ratio(vs_base) if vs_base else "-", fmt_ratio(row["vs_floor"]),
                 f"{peak['program'] / 1024:.1f} / " + (f"{peak['baseline'] / 1024:.1f}" if vs_base else "-"),
                 " / ".join(fmt_instr(ins.get(n)) for n in ("program", "baseline", "floor")),
                 reading(vs_base, ins.get("program"), ins.get("baseline"))]
        lines.append("| " + " | ".join(cells) + " |")

    if scale_rows:
        lines += ["", f"Scaling: {RUNS} rounds, the sizes of a program in a shuffled order per round; sizes below "
                  f"{SCALE_ITEMS} run as several cases so each run holds about {SCALE_ITEMS} items; "
                  "the program's start-up is subtracted before dividing by the items.", "",
                  "| program | size | cases per run | item | median s per run | ns per item |",
                  "|---|---|---|---|---|---|"]
        data = os.path.join(RESULTS, "scaling.dat")
        with open(data, "w") as dat:
            for program in programs:
                dat.write(f"# {program}: size ns_per_item low high\n")
                for row in (r for r in scale_rows if r["program"] == program):
                    ns = row["ns_per_item"]
                    lines.append(f"| {program} | {row['size']} | {row['cases']} | {row['item']} "
                                 f"| {row['median_s']:.4f} | {ns[0]:.0f} [{ns[1]:.0f}–{ns[2]:.0f}] |")
                    dat.write(f"{row['size']} {ns[0]} {ns[1]} {ns[2]}\n")
                dat.write("\n\n")
        if shutil.which("gnuplot"):
            plot = os.path.join(RESULTS, "scaling.png")
            curves = ", ".join(f'"{data}" index {i} using 1:2:3:4 with yerrorlines title "{p}"'
                               for i, p in enumerate(programs))
            script = (f'set terminal png size 900,550; set output "{plot}"; set logscale x; set logscale y;'
                      'set xlabel "size (items per case; sweeptour: cases of n=104)"; set ylabel "ns per item";'
                      'set key top left; set title "Time per item, start-up subtracted";'
                      f"plot {curves}")
            sh(["gnuplot", "-e", script])
            print(f"plot: {plot}")
        else:
            print("bench: gnuplot not found; no plot", flush=True)

    with open(os.path.join(RESULTS, "table.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(RESULTS, "rounds.json"), "w") as f:
        json.dump(raw, f, indent=1)
    print("\n".join(lines))
    print(f"table: {os.path.join(RESULTS, 'table.md')}")
    # Figures of one program would stand in for all three: only a whole run replaces the committed ones.
    if ONLY:
        print("bench: BENCH_ONLY run; bench/RESULTS.md keeps its figures", flush=True)
    else:
        settings = "".join(f"{k}={os.environ[k]} " for k in ("BENCH_RUNS", "BENCH_SEED", "BENCH_INSTR",
                                                               "BENCH_SCALING") if k in os.environ)
        figures = "\n".join([f"`{settings}make bench`:", ""] + lines)
        print(f"figures: {replace_section('bench.py', figures)}")


if __name__ == "__main__":
    main()
