#!/usr/bin/env python3
"""The engine and the window at scale.

For catalogues of 10, 100,000 and 1,000,000 records drawn at random from the
shipped catalogue, it times, as the median of paired runs (ours, then the
yardstick, again and again):

- the start-up listing and a field search (EXTENSION LIKE '%zip%') through
  `morvane-catalogue query` on the version-2 file, against the `sqlite3` tool
  on a version-3 file of the same rows and index, made in the same run;
- the listing's peak memory (the child's largest resident set), same pair;
- the window's first frame on the X display (DISPLAY set; Xvfb will do):
  from starting the program to its window showing, against a bare SDL2 window
  of the same size (bench-bare-window), both timed by bench-first-frame; also
  with the shipped catalogue.

Every figure is a ratio to the yardstick of the same run; the medians of both
sides are printed beside it. Usage: bench/scale/scale-bench.py [--build DIR]
[--sizes 10,100000,1000000] [--runs 5]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LISTING = ("BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
           "COMMIT; END TRANSACTION;")
SEARCH = ("BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE EXTENSION LIKE '%zip%' "
          "ORDER BY EXTENSION, DESCRIPTION; COMMIT; END TRANSACTION;")
SCHEMA = ("CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
          "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
          "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));\n"
          "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);\n")


def literal(value):
    return "NULL" if value is None else "'" + value.replace("'", "''") + "'"


def shipped_rows(tool, catalogue):
    out = subprocess.run([tool, "query", "--json", catalogue, "SELECT * FROM FILE_EXTENSIONS"],
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line]


def make_catalogues(tool, rows, count, folder):
    """A version-2 and a version-3 file of `count` rows drawn from `rows`."""
    draw = random.Random(count)
    script = os.path.join(folder, f"rows{count}.sql")
    with open(script, "w", encoding="utf-8") as out:
        out.write(SCHEMA + "BEGIN TRANSACTION;\n")
        for _ in range(count):
            row = draw.choice(rows)
            out.write("INSERT INTO FILE_EXTENSIONS VALUES (" + ", ".join(map(literal, row))
                      + ");\n")
        out.write("COMMIT;\n")
    v2 = os.path.join(folder, f"rows{count}.sdb")
    v3 = os.path.join(folder, f"rows{count}.db")
    subprocess.run([tool, "build", script, v2, "--force"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(script, encoding="utf-8") as source:
        subprocess.run(["sqlite3", v3], stdin=source, check=True)
    os.remove(script)
    return v2, v3


def run(argv):
    """Wall seconds of one run, its output thrown away."""
    start = time.perf_counter()
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak(peak_tool, argv):
    """Peak resident KiB of one run, taken by bench-peak (a child's peak starts
    at its parent's, and this script is larger than what it measures)."""
    report = subprocess.run([peak_tool] + argv, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return int(report.rsplit("peak ", 1)[1])


def first_frame(timer, name, program):
    """Seconds from starting program to its window `name` showing."""
    out = subprocess.run([timer, name, program], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"{program} showed no window: {out.stderr.strip()}")
    return float(out.stdout) / 1000


def paired(runs, ours, theirs):
    """Median of ours, of theirs and of the pairwise ratios, after one warm-up pair."""
    a, b = [], []
    for k in range(runs + 1):
        x, y = ours(), theirs()
        if k > 0:
            a.append(x)
            b.append(y)
    ratio = statistics.median(x / y for x, y in zip(a, b))
    return statistics.median(a), statistics.median(b), ratio


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--sizes", default="10,100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tool = os.path.join(build, "bin", "morvane-catalogue")
    program = os.path.join(build, "bin", "morvane")
    shipped = os.path.join(build, "bin", "kadu.sdb")
    bare = os.path.join(build, "bench", "app", "bench-bare-window")
    timer = os.path.join(build, "bench", "app", "bench-first-frame")
    peak_tool = os.path.join(build, "bench", "scale", "bench-peak")
    for needed in (tool, program, shipped, bare, timer, peak_tool):
        if not os.path.exists(needed):
            sys.exit(f"{needed} not found: build first (cmake --build {args.build})")
    if not shutil.which("sqlite3"):
        sys.exit("the sqlite3 tool is needed (Debian package sqlite3)")

    work = tempfile.mkdtemp(prefix="morvane-scale-")
    try:
        rows = shipped_rows(tool, shipped)
        on_x = bool(os.environ.get("DISPLAY"))
        if not on_x:
            print("no X display (DISPLAY unset): the first frames are left out")

        def frame(catalogue, name):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            shutil.copy(program, folder)
            shutil.copy(catalogue, os.path.join(folder, "kadu.sdb"))
            ours = os.path.join(folder, "morvane")
            return paired(args.runs, lambda: first_frame(timer, "Morvane", ours),
                          lambda: first_frame(timer, "Bare SDL2 window", bare))

        print(f"{len(rows)} shipped records; medians of {args.runs} paired runs; "
              "ratio = ours / yardstick, pair by pair")
        print(f"{'records':>9}  {'what':<22} {'ours':>12} {'yardstick':>12} {'ratio':>8}")

        def show(count, what, figures, unit):
            ours, theirs, ratio = figures
            scale = 1000.0 if unit == "ms" else 1 / 1024.0
            print(f"{count:>9}  {what:<22} {ours * scale:>9.1f} {unit:<2} "
                  f"{theirs * scale:>9.1f} {unit:<2} {ratio:>7.2f}x", flush=True)

        for count in (int(s) for s in args.sizes.split(",")):
            v2, v3 = make_catalogues(tool, rows, count, work)
            for what, batch in (("start-up listing", LISTING), ("field search", SEARCH)):
                show(count, what, paired(args.runs, lambda: run([tool, "query", v2, batch]),
                                         lambda: run(["sqlite3", v3, batch])), "ms")
            show(count, "listing peak memory",
                 paired(args.runs, lambda: peak(peak_tool, [tool, "query", v2, LISTING]),
                        lambda: peak(peak_tool, ["sqlite3", v3, LISTING])), "MiB")
            if on_x:
                show(count, "first frame", frame(v2, f"program{count}"), "ms")
            os.remove(v2)
            os.remove(v3)
        if on_x:
            show("shipped", "first frame", frame(shipped, "program-shipped"), "ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
