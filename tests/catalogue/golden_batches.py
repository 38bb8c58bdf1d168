#!/usr/bin/env python3
"""Prints the batch cases of a catalogue golden file, one per line:
kind, field or filter code, search text and batch, each as 'x' + hex of its UTF-8 bytes."""
import json
import sys


def hexed(text):
    return "x" + text.encode("utf-8").hex()


with open(sys.argv[1], encoding="utf-8") as f:
    golden = json.load(f)
for case in golden["cases"]:
    label = case.get("label")
    if isinstance(label, dict):
        code, text = label["field"], label["text"]
    else:
        code, text = label or "", ""
    print(hexed(case["kind"]), hexed(code), hexed(text), hexed(case["batch"]))
