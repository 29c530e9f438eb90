#!/usr/bin/env python3
"""What LibreOffice Calc makes of the history's CSV export.

Imports an exported CSV file with Calc headless (the package
libreoffice-calc-nogui), once as Calc's default import does and once each
under an English and a German language setting, and prints for each column
what the cells became: dates, times, numbers or text, with the first value.

    bench/calc_csv.py EXPORT.csv [--soffice PATH]

A sample export comes from `bench_history --sample-csv FILE`. Calc runs with a
profile in a temporary folder of its own; nothing in the home folder is used.
Not run by the test command.
"""

import argparse
import collections
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}

# Calc's CSV filter options: separator, text quote, character set, first row,
# column formats, language. 44 is ",", 34 is '"', 76 is UTF-8; an empty
# character set and language leave them to Calc's own guess.
IMPORTS = [
    ("Calc's default", "44,34,,1,,"),
    ("UTF-8, English (USA)", "44,34,76,1,,1033"),
    ("UTF-8, German (Germany)", "44,34,76,1,,1031"),
]
# The same German import with the columns of numbers with a fraction set to
# "US English" (column format 10), as a user picks in the import dialog.
GERMAN_US_NUMBERS = ("UTF-8, German (Germany), seconds as US English", "44,34,76,1,{},1031")


def attribute(element, space, name):
    return element.get("{%s}%s" % (NS[space], name))


def cells_of(row):
    """The row's cells as (type, value, text), repeated cells spelled out."""
    cells = []
    for cell in row:
        if cell.tag not in ("{%s}table-cell" % NS["table"], "{%s}covered-table-cell" % NS["table"]):
            continue
        repeat = int(attribute(cell, "table", "number-columns-repeated") or 1)
        kind = attribute(cell, "office", "value-type") or ""
        value = (attribute(cell, "office", "date-value") or attribute(cell, "office", "time-value")
                 or attribute(cell, "office", "value") or "")
        text = "\n".join("".join(p.itertext()) for p in cell.findall("text:p", NS))
        cells.extend([(kind, value, text)] * min(repeat, 64))
    return cells


def import_with_calc(soffice, csv_path, options, work):
    """Converts the CSV to a flat ODF spreadsheet through Calc's CSV import;
    returns the first sheet's rows as lists of cells."""
    profile = os.path.join(work, "profile")
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    environment = dict(os.environ, HOME=work)
    command = [soffice, "--headless", "--norestore", "--nologo",
               "-env:UserInstallation=file://" + profile,
               "--infilter=CSV:" + options, "--convert-to", "fods", "--outdir", out, csv_path]
    done = subprocess.run(command, capture_output=True, text=True, env=environment, timeout=300)
    converted = os.path.join(out, os.path.splitext(os.path.basename(csv_path))[0] + ".fods")
    if done.returncode != 0 or not os.path.exists(converted):
        sys.exit(f"Calc did not convert the file: {done.stdout}{done.stderr}")
    table = ET.parse(converted).getroot().find(".//table:table", NS)
    rows = [cells_of(row) for row in table.iter("{%s}table-row" % NS["table"])]
    os.remove(converted)
    return [row for row in rows if any(text for _, _, text in row)]


def describe(rows):
    header = [text for _, _, text in rows[0]]
    lines = []
    for column, name in enumerate(header):
        if not name:
            continue
        kinds = collections.Counter()
        first = None
        for row in rows[1:]:
            kind, value, text = row[column] if column < len(row) else ("", "", "")
            if not text and not value:
                continue
            kinds[kind or "string"] += 1
            if first is None:
                first = f"{text!r}" + (f" = {value}" if value and value != text else "")
        lines.append(f"  {name[:28]:<28} {', '.join(f'{k} {n}' for k, n in sorted(kinds.items())):<22}"
                     f" {first or ''}")
    return header, lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv")
    parser.add_argument("--soffice", default=shutil.which("soffice") or "/usr/bin/soffice")
    arguments = parser.parse_args()
    if not os.path.exists(arguments.soffice):
        sys.exit("LibreOffice Calc is not installed (apt-get install libreoffice-calc-nogui)")
    csv_path = os.path.abspath(arguments.csv)
    with open(csv_path, "rb") as export:
        start = export.read(3)
    mark = "starts with a UTF-8 byte-order mark" if start == b"\xef\xbb\xbf" else "no byte-order mark"
    print(f"{csv_path}: {mark}")
    with tempfile.TemporaryDirectory(prefix="calc-csv-") as work:
        with open(csv_path, encoding="utf-8-sig", newline="") as export:
            header = next(csv.reader(export))
        fractions = "/".join(f"{header.index(c) + 1}/10" for c in ("seconds",) if c in header)
        imports = IMPORTS + [(GERMAN_US_NUMBERS[0], GERMAN_US_NUMBERS[1].format(fractions))]
        for name, options in imports:
            rows = import_with_calc(arguments.soffice, csv_path, options, work)
            header, lines = describe(rows)
            print(f"\n{name} import (CSV:{options}): {len(rows) - 1} rows, {len(header)} columns;"
                  f" first header cell {header[0]!r}")
            print("\n".join(lines))


if __name__ == "__main__":
    main()
