# Prints what xlrd reads from the first sheet of an .xls workbook, as JSON:
# one list of cell texts per row (numbers as xlrd gives them, in text).
# Usage: read_xls_rows.py <file>
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    rows.append([str(sheet.cell_value(r, c)) for c in range(sheet.ncols)])
print(json.dumps(rows, ensure_ascii=False))
