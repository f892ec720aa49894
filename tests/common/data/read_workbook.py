# Prints what openpyxl reads from a workbook, as JSON: the sheet names and the
# cells of the first sheet by coordinate. Usage: read_workbook.py <file>
import json
import sys

from openpyxl import load_workbook

wb = load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for cell in row:
        if cell.value is not None:
            value = cell.value
            cells[cell.coordinate] = value if isinstance(value, (str, bool)) else float(value)
print(json.dumps({"sheets": wb.sheetnames, "cells": cells}, ensure_ascii=False))
