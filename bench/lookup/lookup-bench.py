#!/usr/bin/env python3
"""morvane-catalogue lookup on real files drawn from /usr.

It draws regular files at random from a folder (default /usr; the same files
for the same --seed) and prints:

- speed: `morvane-catalogue lookup` on --time-files of them (default 2,000)
  against `file --mime-type` on the same files, as the median of paired runs
  (ours, then the yardstick, again and again) and the median of the pairwise
  ratios;
- answers, over --sample files (default 5,000): the share of the files whose
  name ends in an extension the catalogue knows (in either case) that find a
  record, and the share of all files whose name and content disagree, with a
  sample of the disagreements.

Usage: bench/lookup/lookup-bench.py [--build DIR] [--root /usr] [--sample 5000]
[--time-files 2000] [--runs 5] [--seed 1]
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time


def draw(root, count, seed):
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path) and os.access(path, os.R_OK):
                files.append(path)
    files.sort()
    random.Random(seed).shuffle(files)
    return files[:count]


def known_extensions(tool, catalogue):
    out = subprocess.run([tool, "query", catalogue,
                          "SELECT DISTINCT EXTENSION FROM FILE_EXTENSIONS;"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return {line.lower() for line in out.splitlines() if line}


def has_known_extension(name, known):
    # What follows each dot of the name but a leading one.
    for at, char in enumerate(name):
        if char == "." and at > 0 and name[at + 1:].lower() in known:
            return True
    return False


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--root", default="/usr")
    parser.add_argument("--sample", type=int, default=5000)
    parser.add_argument("--time-files", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    tool = os.path.join(args.build, "bin", "morvane-catalogue")
    catalogue = os.path.join(args.build, "bin", "kadu.sdb")
    files = draw(args.root, max(args.sample, args.time_files), args.seed)
    print("%d files drawn from %s (seed %d)" % (len(files), args.root, args.seed))

    timing = files[:args.time_files] if args.runs > 0 else []
    ours_command = [tool, "lookup", "--catalogue", catalogue, "--"] + timing
    theirs_command = ["file", "--mime-type", "--"] + timing
    ours, theirs, ratios = [], [], []
    if timing:
        timed(ours_command)  # warm the caches for both
        timed(theirs_command)
    for _ in range(args.runs):
        a = timed(ours_command)
        b = timed(theirs_command)
        ours.append(a)
        theirs.append(b)
        ratios.append(a / b)
    if ratios:
        print("speed on %d files, %d paired runs:" % (len(timing), args.runs))
        print("  lookup %.3f s, file --mime-type %.3f s (medians); ratio %.2f (min %.2f, max %.2f)"
              % (statistics.median(ours), statistics.median(theirs),
                 statistics.median(ratios), min(ratios), max(ratios)))

    sample = files[:args.sample]
    if not sample:
        return 0
    out = subprocess.run([tool, "lookup", "--json", "--catalogue", catalogue, "--"] + sample,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    answers = [a for a in json.loads(out) if "error" not in a]
    known = known_extensions(tool, catalogue)
    with_known = [a for a in answers if has_known_extension(os.path.basename(a["file"]), known)]
    found = [a for a in with_known if a["records"]]
    disagree = [a for a in answers if a["disagree"]]
    print("answers on %d files (%d could not be read):" % (len(answers), len(sample) - len(answers)))
    print("  %d have an extension the catalogue knows; %d of them (%.2f %%) find a record"
          % (len(with_known), len(found), 100.0 * len(found) / max(len(with_known), 1)))
    print("  %d (%.2f %%) disagree" % (len(disagree), 100.0 * len(disagree) / max(len(answers), 1)))
    for a in disagree[:20]:
        print("    %s: the name says %s, the content is %s" % (a["file"], a["by_name"],
                                                              a["by_content"]))
    missed = [a for a in with_known if not a["records"]]
    for a in missed[:10]:
        print("    no record: %s" % a["file"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
