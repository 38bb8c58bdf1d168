#!/usr/bin/env python3
"""Prints rows of a catalogue golden file, one per line, each field as 'x' + hex of
its UTF-8 bytes, NULL as the empty text. Without a case: the start-up listing.
With KIND CODE [TEXT]: the rows delivered for that quick filter or field search.
Usage: golden_records.py FILE [quick CODE | find CODE TEXT]"""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    golden = json.load(f)
records = golden["records"]
rows = records
if len(sys.argv) > 2:
    kind, code = sys.argv[2], sys.argv[3]
    label = code if kind == "quick" else {"field": code, "text": sys.argv[4]}
    [case] = [c for c in golden["cases"] if c["kind"] == kind and c.get("label") == label]
    rows = [records[i] for i in case["records"]]
for row in rows:
    print(" ".join("x" + (value or "").encode("utf-8").hex() for value in row))
