#!/usr/bin/env python3
"""Builds the shipped catalogue script, resources/catalogue.sql.

Sources:
  * the freedesktop.org shared MIME database (freedesktop.org.xml of the
    shared-mime-info package): every "*.ext" glob becomes one record with the
    type's English comment as description and the type as MIME type;
  * resources/catalogue/applications.tsv: application, developer and web site
    of well-known formats, matched on extension and MIME type;
  * resources/catalogue/unregistered.tsv: extensions the MIME database has no
    glob for; they get an empty MIME type.

The output is the catalogue's SQL script: the table and index lines, then one
INSERT line per record, ordered by extension, then MIME type. The same inputs
always give the same bytes. Beside it the generator writes the SHA-256 of the
MIME database it read, so that a check can tell whether a re-run should
reproduce the script exactly.

Usage: make_catalogue.py [--mime-xml FILE] [--curated DIR] [--output FILE]
"""

import argparse
import hashlib
import os
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

HEADER = (
    "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));\n"
    "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION);\n"
)
COLUMNS = "EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE"

# "*.ext" where ext holds no further wildcard; inner dots (tar.gz) are fine.
SIMPLE_GLOB = re.compile(r"\*\.([^*?\[\]]+)")
# A host name: labels of letters, digits and hyphens joined by dots.
HOST = re.compile(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


class InputError(Exception):
    pass


def read_mime_database(path):
    """Reads the XML file: ({(ext, type): description}, {type: is text}, [(ext, type)])."""
    root = ET.parse(path).getroot()
    comments, parents, globs = {}, {}, []
    aliases = {}
    for node in root.findall(NS + "mime-type"):
        mime = node.get("type")
        english = [c for c in node.findall(NS + "comment") if c.get(XML_LANG) is None]
        comments[mime] = (english[0].text or "").strip() if english else ""
        parents[mime] = [p.get("type") for p in node.findall(NS + "sub-class-of")]
        for alias in node.findall(NS + "alias"):
            aliases[alias.get("type")] = mime
        # The database matches globs regardless of case unless told otherwise,
        # so "*.BLEND" beside "*.blend" in one type is one extension: keep it
        # once, in its lower-case spelling.
        spelling = {}
        for glob in node.findall(NS + "glob"):
            match = SIMPLE_GLOB.fullmatch(glob.get("pattern", ""))
            if not match:
                continue
            ext = match.group(1)
            key = ext if glob.get("case-sensitive") == "true" else ext.lower()
            if key not in spelling or ext == key:
                spelling[key] = ext
        globs.extend((ext, mime) for ext in spelling.values())

    text = {}

    def is_text(mime, trail=()):
        mime = aliases.get(mime, mime)
        if mime in text:
            return text[mime]
        # Every text/* type is a kind of text/plain, and so is whatever
        # derives from one, at any depth.
        result = mime.startswith("text/") or any(
            is_text(p, trail + (mime,)) for p in parents.get(mime, []) if p not in trail)
        text[mime] = result
        return result

    records = {(ext, mime): comments[mime] for ext, mime in globs}
    types = {mime: is_text(mime) for mime in comments}
    return records, types, globs


def read_tsv(path, columns):
    """Rows of a tab-separated file as dicts. Lines starting with # are comments;
    the first other line is the header and must name exactly the given columns."""
    rows, header = [], None
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = [f.strip() for f in line.split("\t")]
            if header is None:
                if fields != columns:
                    raise InputError(f"{path}:{number}: header must be {' '.join(columns)}")
                header = fields
                continue
            if len(fields) != len(columns):
                raise InputError(f"{path}:{number}: {len(fields)} fields, expected {len(columns)}")
            rows.append((number, dict(zip(columns, fields))))
    if header is None:
        raise InputError(f"{path}: no header line")
    return rows


def check_website(where, site):
    if site and not HOST.fullmatch(site):
        raise InputError(f"{where}: web site must be a host name without scheme: {site!r}")


def build(mime_xml, curated_dir):
    records, types, globs = read_mime_database(mime_xml)
    rows = {}
    for (ext, mime), description in records.items():
        rows[(ext, mime)] = [ext, description, mime, "T" if types[mime] else "B", "", "", ""]

    apps_path = os.path.join(curated_dir, "applications.tsv")
    used = set()
    for number, row in read_tsv(apps_path, ["EXTENSION", "MIME_TYPE", "APPLICATION", "DEVELOPER", "WEBSITE"]):
        where = f"{apps_path}:{number}"
        ext, mime = row["EXTENSION"], row["MIME_TYPE"]
        if (ext, mime) in used:
            raise InputError(f"{where}: {ext} {mime} is listed twice")
        used.add((ext, mime))
        if (ext, mime) not in rows or not rows[(ext, mime)][2]:
            raise InputError(f"{where}: the MIME database has no glob *.{ext} for {mime}")
        if not (row["APPLICATION"] and row["DEVELOPER"] and row["WEBSITE"]):
            raise InputError(f"{where}: application, developer and web site are all needed")
        check_website(where, row["WEBSITE"])
        rows[(ext, mime)][4:7] = [row["APPLICATION"], row["DEVELOPER"], row["WEBSITE"]]

    # Globs match regardless of case, so "DLL" would be registered by "*.dll".
    registered = {ext.lower() for ext, _ in globs}
    unreg_path = os.path.join(curated_dir, "unregistered.tsv")
    for number, row in read_tsv(unreg_path, ["EXTENSION", "DESCRIPTION", "DATA_TYPE",
                                             "APPLICATION", "DEVELOPER", "WEBSITE"]):
        where = f"{unreg_path}:{number}"
        ext = row["EXTENSION"]
        if ext.lower() in registered:
            raise InputError(f"{where}: *.{ext} is registered in the MIME database")
        if (ext, "") in rows:
            raise InputError(f"{where}: {ext} is listed twice")
        if not ext or not row["DESCRIPTION"]:
            raise InputError(f"{where}: extension and description are needed")
        if row["DATA_TYPE"] not in ("T", "B"):
            raise InputError(f"{where}: data type must be T or B")
        check_website(where, row["WEBSITE"])
        rows[(ext, "")] = [ext, row["DESCRIPTION"], "", row["DATA_TYPE"],
                           row["APPLICATION"], row["DEVELOPER"], row["WEBSITE"]]
    return [rows[key] for key in sorted(rows)]


def literal(text):
    return "'" + text.replace("'", "''") + "'"


def script(records):
    lines = [HEADER]
    for record in records:
        values = ", ".join(literal(v) for v in record)
        lines.append(f"INSERT INTO FILE_EXTENSIONS ({COLUMNS}) VALUES ({values});\n")
    return "".join(lines)


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as handle:
        handle.write(data)
    os.replace(temporary, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mime-xml", default="/usr/share/mime/packages/freedesktop.org.xml")
    parser.add_argument("--curated", default=os.path.join(ROOT, "resources", "catalogue"))
    parser.add_argument("--output", default=os.path.join(ROOT, "resources", "catalogue.sql"))
    parser.add_argument("--digest", help="where to write the SHA-256 of the MIME database "
                        "(default: source.sha256 in the curated folder when writing the "
                        "default output, else none)")
    args = parser.parse_args(argv)
    try:
        records = build(args.mime_xml, args.curated)
    except (InputError, OSError, ET.ParseError) as error:
        print(f"make_catalogue: {error}", file=sys.stderr)
        return 1
    write_atomically(args.output, script(records).encode("utf-8"))
    digest = args.digest
    if digest is None and args.output == parser.get_default("output"):
        digest = os.path.join(args.curated, "source.sha256")
    if digest:
        with open(args.mime_xml, "rb") as handle:
            value = hashlib.sha256(handle.read()).hexdigest()
        write_atomically(digest, (value + "\n").encode("ascii"))
    extensions = {r[0] for r in records}
    print(f"{len(records)} records, {len(extensions)} extensions, "
          f"{sum(1 for r in records if all(r[4:7]))} with application, "
          f"{sum(1 for r in records if not r[2])} without MIME type")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
