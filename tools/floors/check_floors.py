#!/usr/bin/env python3
"""Checks that every include of the program's and the kit's sources points down.

The project's headers are included by their bare names ("Window.h"), and no
two share a name, so each include names one file of the tree. Each file
belongs to a floor (its folder); a file may include files of its own floor
and of the floors its floor stands on, never one above:

  app/           the program's window, over everything below
  about/         the About box, over the kit
  tools/         the command-line tools, over export, catalogue, sqlite2, kit
  export/        the formats and the writer, over catalogue and the kit's
                 support and storage
  catalogue/     the record, batches and runner, over sqlite2 and the kit's
                 support and storage
  sqlite2/       the SQLite 2 interface, over nothing of ours
  kit/testing    helpers for the kit's tests, over the whole kit
  kit/tracker, kit/access -> kit/interface -> kit/render -> kit/app ->
  kit/display, kit/storage -> kit/support

Usage: check_floors.py [ROOT]. Prints each include that runs against the
floors and exits 1 when there is one, 0 otherwise.
"""

import os
import re
import sys

KIT_ORDER = ["kit/support", "kit/storage", "kit/display", "kit/app", "kit/render",
             "kit/interface", "kit/tracker", "kit/access", "kit/testing"]
# Floors of the kit on the same level do not know each other.
KIT_LEVEL = {"kit/support": 0, "kit/storage": 1, "kit/display": 1, "kit/app": 2,
             "kit/render": 3, "kit/interface": 4, "kit/tracker": 5, "kit/access": 5,
             "kit/testing": 6}

WHOLE_KIT = set(KIT_ORDER) - {"kit/testing"}
LOW_KIT = {"kit/support", "kit/storage"}

# What each floor of the program may include besides itself.
PROGRAM = {
    "sqlite2": set(),
    "catalogue": {"sqlite2"} | LOW_KIT,
    "export": {"catalogue", "sqlite2"} | LOW_KIT,
    "about": WHOLE_KIT,
    "tools": {"export", "catalogue", "sqlite2"} | WHOLE_KIT,
    "app": {"about", "export", "catalogue", "sqlite2"} | WHOLE_KIT,
}

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def floor_of(path):
    parts = path.split("/")
    if parts[0] == "kit" and len(parts) > 2:
        return "kit/" + parts[1]
    if parts[0] in PROGRAM and len(parts) > 1:
        return parts[0]
    return None


def allowed(source, target):
    if source == target:
        return True
    if source in KIT_LEVEL:
        return target in KIT_LEVEL and KIT_LEVEL[target] < KIT_LEVEL[source]
    return target in PROGRAM[source]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    files = []
    for top in ["app", "about", "catalogue", "export", "kit", "sqlite2", "tools"]:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if SOURCE.search(name):
                    files.append(os.path.relpath(os.path.join(folder, name), root))
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)

    faults = []
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1 and name.endswith(".h"):
            faults.append("%s: one name, several headers: %s" % (name, ", ".join(paths)))
    for path in sorted(files):
        source = floor_of(path)
        if source is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            base = os.path.basename(included)
            targets = by_name.get(base, [])
            for target_path in targets[:1]:
                target = floor_of(target_path)
                if target is not None and not allowed(source, target):
                    faults.append("%s includes %s (%s over %s)" % (path, target_path, target, source))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the floors" % len(faults))
        return 1
    print("every include points down (%d files)" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
