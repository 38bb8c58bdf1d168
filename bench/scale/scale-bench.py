#!/usr/bin/env python3
"""The engine and the window at scale.

For catalogues of 10, 100,000 and 1,000,000 records drawn at random from the
shipped catalogue, it times, as the median of paired runs (ours, then the
yardstick, again and again):

- the start-up listing and a field search (EXTENSION LIKE '%zip%') through
  `morvane-catalogue query` on the version-2 file, against the `sqlite3` tool
  on a version-3 file of the same rows and index, made in the same run;
- the listing's peak memory (the child's largest resident set), same pair;
- on the X display (DISPLAY set; Xvfb without a window manager will do): the
  window's first frame, from starting the program to its window showing, and
  its first screenful, to its first record row, both against a bare SDL2
  window of the same size (bench-bare-window), all timed by bench-first-frame;
  the first frame also with the shipped catalogue. Two bare windows: one with
  SDL's defaults (OpenGL), and one drawn as the kit's display draws, through
  the window's framebuffer without OpenGL (the rows marked fb).

At the largest size, on the X display, the window in use (bench-window-use),
over a catalogue of as many records with the extensions e0, e1, e2, ... so that
"e1%" finds 111,111 of a million: the longest wait between an input and its
echo on the screen while the start-up listing, "*", "e1%" and an export run,
against the median echo of the idle window; the program's peak memory against
the bare window's (fb) plus 120 bytes per record beyond the records' texts;
and the peak after listing everything again against the peak after the
start-up.

With --baseline DIR, every figure is taken for that build too, in the same
run (the tools that time come from --build): "after" is --build, "before" the
baseline. Every figure is a ratio to the yardstick of the same run; the
medians of both sides are printed beside it. Usage: bench/scale/scale-bench.py
[--build DIR] [--baseline DIR] [--sizes 10,100000,1000000] [--runs 5]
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
# What a record of the list may cost beside its texts.
RECORD_BUDGET = 120


def literal(value):
    return "NULL" if value is None else "'" + value.replace("'", "''") + "'"


def shipped_rows(tool, catalogue):
    out = subprocess.run([tool, "query", "--json", catalogue, "SELECT * FROM FILE_EXTENSIONS"],
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line]


def text_bytes(row):
    """The bytes of a record's seven texts, each with its NUL."""
    return sum(len((value or "").encode("utf-8")) + 1 for value in row)


def make_catalogues(tool, rows, count, folder, numbered=False, v3=True):
    """A version-2 (and a version-3) file of `count` rows drawn from `rows`,
    with the extensions e0, e1, ... when numbered; and their texts' bytes."""
    draw = random.Random(count)
    name = f"{'numbered' if numbered else 'rows'}{count}"
    script = os.path.join(folder, name + ".sql")
    texts = 0
    with open(script, "w", encoding="utf-8") as out:
        out.write(SCHEMA + "BEGIN TRANSACTION;\n")
        for k in range(count):
            row = list(draw.choice(rows))
            if numbered:
                row[0] = f"e{k}"
            texts += text_bytes(row)
            out.write("INSERT INTO FILE_EXTENSIONS VALUES (" + ", ".join(map(literal, row))
                      + ");\n")
        out.write("COMMIT;\n")
    v2 = os.path.join(folder, name + ".sdb")
    subprocess.run([tool, "build", script, v2, "--force"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    v3_path = None
    if v3:
        v3_path = os.path.join(folder, name + ".db")
        with open(script, encoding="utf-8") as source:
            subprocess.run(["sqlite3", v3_path], stdin=source, check=True)
    os.remove(script)
    return v2, v3_path, texts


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


# The environment of a bare window drawn as the kit's display draws: through
# the window's framebuffer, without OpenGL.
FRAMEBUFFER = dict(os.environ, SDL_FRAMEBUFFER_ACCELERATION="0")


def first_frame(timer, name, program, rows=False, env=None):
    """Seconds from starting program to its window `name` showing (with rows,
    to its first record row too), and its peak KiB then."""
    out = subprocess.run([timer] + (["--rows"] if rows else []) + [name, program],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env)
    if out.returncode != 0:
        sys.exit(f"{program} showed no window: {out.stderr.strip()}")
    ms, kib = out.stdout.split()
    return float(ms) / 1000, int(kib)


def window_use(tool, program, folder):
    """bench-window-use's figures, by name."""
    out = subprocess.run([tool, program, folder], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit(f"{program} could not be used: {out.stderr.strip()}")
    figures = dict(line.split() for line in out.stdout.splitlines() if line)
    return {name: float(value) for name, value in figures.items()}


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
    parser.add_argument("--baseline", help="an older build, measured beside --build")
    parser.add_argument("--sizes", default="10,100000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    builds = [("after", build)]
    if args.baseline:
        builds.append(("before", os.path.abspath(args.baseline)))
    tool = os.path.join(build, "bin", "morvane-catalogue")
    shipped = os.path.join(build, "bin", "kadu.sdb")
    bare = os.path.join(build, "bench", "app", "bench-bare-window")
    timer = os.path.join(build, "bench", "app", "bench-first-frame")
    user = os.path.join(build, "bench", "app", "bench-window-use")
    peak_tool = os.path.join(build, "bench", "scale", "bench-peak")
    needed = [tool, shipped, bare, timer, user, peak_tool]
    for _, folder in builds:
        needed += [os.path.join(folder, "bin", name) for name in ("morvane", "morvane-catalogue")]
    for path in needed:
        if not os.path.exists(path):
            sys.exit(f"{path} not found: build first (cmake --build {args.build})")
    if not shutil.which("sqlite3"):
        sys.exit("the sqlite3 tool is needed (Debian package sqlite3)")

    work = tempfile.mkdtemp(prefix="morvane-scale-")
    try:
        rows = shipped_rows(tool, shipped)
        on_x = bool(os.environ.get("DISPLAY"))
        if not on_x:
            print("no X display (DISPLAY unset): the window's figures are left out")

        def installed(program, catalogue, name):
            """The program in a folder of its own, the catalogue beside it."""
            folder = os.path.join(work, name)
            os.makedirs(folder, exist_ok=True)
            shutil.copy(program, folder)
            shutil.copy(catalogue, os.path.join(folder, "kadu.sdb"))
            return os.path.join(folder, "morvane")

        print(f"{len(rows)} shipped records; medians of {args.runs} paired runs; "
              "ratio = measured / yardstick, pair by pair")
        print(f"{'records':>9}  {'what':<26} {'build':<6} {'measured':>12} {'yardstick':>12} "
              f"{'ratio':>8}")

        def show(count, what, label, figures, unit):
            measured, yardstick, ratio = figures
            scale = {"ms": 1000.0, "MiB": 1 / 1024.0}.get(unit, 1.0)
            print(f"{count:>9}  {what:<26} {label:<6} {measured * scale:>9.1f} {unit:<3}"
                  f"{yardstick * scale:>9.1f} {unit:<3}{ratio:>7.2f}x", flush=True)

        def bare_frame():
            return first_frame(timer, "Bare SDL2 window", bare)[0]

        def bare_framebuffer_frame():
            return first_frame(timer, "Bare SDL2 window", bare, env=FRAMEBUFFER)[0]

        if on_x:
            print("the window's yardstick: a bare SDL2 window of the same size with SDL's "
                  "defaults (OpenGL); in the rows marked fb, one drawn as the kit draws, through "
                  "its framebuffer without OpenGL")

        sizes = [int(s) for s in args.sizes.split(",")]
        for count in sizes:
            v2, v3, _ = make_catalogues(tool, rows, count, work)
            for label, folder in builds:
                ours = os.path.join(folder, "bin", "morvane-catalogue")
                for what, batch in (("start-up listing", LISTING), ("field search", SEARCH)):
                    show(count, what, label,
                         paired(args.runs, lambda: run([ours, "query", v2, batch]),
                                lambda: run(["sqlite3", v3, batch])), "ms")
                show(count, "listing peak memory", label,
                     paired(args.runs, lambda: peak(peak_tool, [ours, "query", v2, LISTING]),
                            lambda: peak(peak_tool, ["sqlite3", v3, LISTING])), "MiB")
            if on_x:
                for label, folder in builds:
                    program = installed(os.path.join(folder, "bin", "morvane"), v2,
                                        f"{label}{count}")
                    for what, yardstick in (("", bare_frame), (" fb", bare_framebuffer_frame)):
                        show(count, "first frame" + what, label,
                             paired(args.runs, lambda: first_frame(timer, "Morvane", program)[0],
                                    yardstick), "ms")
                        show(count, "first screenful" + what, label,
                             paired(args.runs,
                                    lambda: first_frame(timer, "Morvane", program, rows=True)[0],
                                    yardstick), "ms")
            os.remove(v2)
            os.remove(v3)

        if on_x:
            for label, folder in builds:
                program = installed(os.path.join(folder, "bin", "morvane"), shipped,
                                    f"{label}-shipped")
                for what, yardstick in (("", bare_frame), (" fb", bare_framebuffer_frame)):
                    show("shipped", "first frame" + what, label,
                         paired(args.runs, lambda: first_frame(timer, "Morvane", program)[0],
                                yardstick), "ms")

            count = max(sizes)
            numbered, _, texts = make_catalogues(tool, rows, count, work, numbered=True, v3=False)
            # The smaller of the two bare windows' peaks: the one drawn as the kit
            # draws, without OpenGL's libraries.
            bare_peak = statistics.median(
                first_frame(timer, "Bare SDL2 window", bare, env=FRAMEBUFFER)[1]
                for _ in range(args.runs))
            budget = bare_peak * 1024 + count * RECORD_BUDGET + texts
            print(f"{count} numbered records, {texts / count:.1f} bytes of texts each; the bare "
                  f"window's peak (fb) {bare_peak / 1024:.1f} MiB; the budget bare + "
                  f"{RECORD_BUDGET} B per record + texts = {budget / 2**20:.1f} MiB")
            for label, folder in builds:
                program = installed(os.path.join(folder, "bin", "morvane"), numbered,
                                    f"{label}-numbered")
                out = os.path.join(work, f"out-{label}-numbered")
                os.makedirs(out, exist_ok=True)
                uses = [window_use(user, program, out) for _ in range(args.runs)]

                def median(name):
                    return statistics.median(use[name] for use in uses)

                idle = median("wait-idle") / 1000
                for what, name in (("wait: start-up listing", "wait-startup"),
                                   ("wait: *", "wait-all"), ("wait: e1%", "wait-search"),
                                   ("wait: export", "wait-export")):
                    show(count, what, label, (median(name) / 1000, idle,
                                              median(name) / 1000 / idle), "ms")
                longest = statistics.median(
                    max(use[name] for name in ("wait-startup", "wait-all", "wait-search",
                                               "wait-export")) for use in uses) / 1000
                show(count, "longest input wait", label, (longest, idle, longest / idle), "ms")
                end = median("peak-end")
                show(count, "window peak memory", label, (end, budget / 1024, end * 1024 / budget),
                     "MiB")
                beyond = (end * 1024 - bare_peak * 1024 - texts) / count
                print(f"{count:>9}  {'bytes a record beyond texts':<26} {label:<6} "
                      f"{beyond:>9.1f} B  {RECORD_BUDGET:>9} B  {beyond / RECORD_BUDGET:>6.2f}x")
                show(count, "peak listing again", label,
                     (median("peak-all"), median("peak-startup"),
                      median("peak-all") / median("peak-startup")), "MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
