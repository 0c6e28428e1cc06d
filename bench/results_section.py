#!/usr/bin/env python3
"""Replaces one script's section of bench/RESULTS.md with new figures.

    python3 bench/results_section.py NAME < FIGURES

The section lies between the lines `<!-- NAME: begin -->` and `<!-- NAME: end -->`; what stands around it (the
readings written by hand) is kept. The file is written under a temporary name and renamed, so an interrupted
run leaves the earlier figures. BENCH_RESULTS names another file (for trying a script without touching them).
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESULTS = os.environ.get("BENCH_RESULTS", os.path.join(ROOT, "bench", "RESULTS.md"))


def replace_section(name, figures, path=RESULTS):
    begin, end = f"<!-- {name}: begin -->\n", f"<!-- {name}: end -->\n"
    text = open(path).read()
    start, stop = text.find(begin), text.find(end)
    if start < 0 or stop < start:
        raise SystemExit(f"{path} has no section {begin.strip()} ... {end.strip()}")
    text = text[:start + len(begin)] + figures.rstrip("\n") + "\n" + text[stop:]
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
    return path


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: results_section.py NAME < FIGURES")
    print(f"figures: {replace_section(sys.argv[1], sys.stdin.read())}")
