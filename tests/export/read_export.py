#!/usr/bin/env python3
"""Reads an exported file back with a standard parser and prints its rows, one per
line, each field as 'x' + hex of its UTF-8 bytes. The first row holds the column
captions. Usage: read_export.py csv|tab|xml|html FILE"""
import csv
import re
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


def emit(rows):
    for row in rows:
        print(" ".join("x" + f.encode("utf-8", "surrogateescape").hex() for f in row))


def read_delimited(path, delimiter):
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        return list(csv.reader(f, delimiter=delimiter, strict=True))


def read_xml(path):
    root = ET.parse(path).getroot()
    assert root.tag == "DATAPACKET", root.tag
    fields = root.findall("./METADATA/FIELDS/FIELD")
    names = [field.get("attrname") for field in fields]
    rows = [names]
    for row in root.findall("./ROWDATA/ROW"):
        assert list(row.attrib) == names, list(row.attrib)
        rows.append([row.get(name) for name in names])
    return rows


class TableReader(HTMLParser):
    """Collects the text of every cell; a cell's link target follows its text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.href = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell, self.href = "", None
        elif tag == "a" and self.cell is not None:
            self.href = dict(attrs).get("href")

    def handle_endtag(self, tag):
        if tag == "td":
            self.rows[-1].append(self.cell)
            if self.href is not None:
                self.rows[-1].append(self.href)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    """Decodes the page strictly in the encoding its head declares, as a browser
    reads it."""
    with open(path, "rb") as f:
        data = f.read()
    declared = re.search(rb'<meta charset="([^"]+)">', data[:1024])
    assert declared, "the page declares no encoding"
    reader = TableReader()
    reader.feed(data.decode(declared.group(1).decode("ascii"), errors="strict"))
    reader.close()
    return reader.rows


kind, path = sys.argv[1], sys.argv[2]
if kind == "csv":
    emit(read_delimited(path, ","))
elif kind == "tab":
    emit(read_delimited(path, "\t"))
elif kind == "xml":
    emit(read_xml(path))
elif kind == "html":
    emit(read_html(path))
else:
    sys.exit("unknown format " + kind)
