#!/usr/bin/env python3
"""Reads an exported file back as a spreadsheet program would, and prints it as JSON.

    read_sheet.py FILE.csv   -> {"bom": true|false, "rows": [["text", ...], ...]}
    read_sheet.py FILE.xlsx  -> {"sheet": "tab name", "rows": [["text:000001",
                                 "number:1500 #,##0.00", "date:2024-07-15 00:00:00 yyyy-mm-dd",
                                 "empty", ...], ...]}

A CSV file is read with Python's csv module as UTF-8 whose byte-order mark is dropped
(utf-8-sig); a spreadsheet file with openpyxl, each cell as its type, value and number format.
Exit code 3: openpyxl is missing (Debian package python3-openpyxl).
"""
import csv
import datetime
import json
import sys


def xlsx_cell(cell):
    value = cell.value
    if value is None:
        return "empty"
    if isinstance(value, datetime.datetime):
        return "date:%s %s" % (value.isoformat(sep=" "), cell.number_format)
    if isinstance(value, bool):
        return "bool:%s" % value
    if isinstance(value, (int, float)):
        return "number:%s %s" % (format(value, "g"), cell.number_format)
    return "text:%s" % value


def main(path):
    if path.lower().endswith(".xlsx"):
        try:
            import openpyxl
        except ImportError:
            return 3
        book = openpyxl.load_workbook(path)
        sheet = book.active
        rows = [[xlsx_cell(c) for c in row] for row in sheet.iter_rows()]
        print(json.dumps({"sheet": sheet.title, "rows": rows}))
        return 0
    with open(path, "rb") as raw:
        bom = raw.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig") as text:
        rows = list(csv.reader(text))
    print(json.dumps({"bom": bom, "rows": rows}))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
