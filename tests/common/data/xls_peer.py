# Independent peers for the .xls writer tests, printing JSON.
#   xls_peer.py template <file>   makes a template with xlwt: two title rows
#                                 (bold, the first merged over A1:D1), column
#                                 widths, styled empty cells and a number in
#                                 row 3, and a second sheet
#   xls_peer.py xlrd <file>       what xlrd reads (formatting included)
#   xls_peer.py openpyxl <file>   what openpyxl reads from an .xlsx
# Cells are given by coordinate ("A1"); empty texts are left out, as a
# spreadsheet program shows them.
import json
import sys


def coordinate(row, col):
    name = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        name = chr(65 + rest) + name
    return f"{name}{row + 1}"


def make_template(path):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("模板")
    bold = xlwt.easyxf("font: bold on; align: horiz center")
    boxed = xlwt.easyxf("borders: left thin, right thin, top thin, bottom thin")
    ws.write_merge(0, 0, 0, 3, "订单错误信息", bold)
    for col, title in enumerate(["单号", "收件人", "电话", "错误原因"]):
        ws.write(1, col, title, bold)
    ws.col(0).width = 5000
    ws.col(3).width = 9000
    for col in range(4):
        ws.write(2, col, None, boxed)
    ws.write(2, 5, 42)
    notes = wb.add_sheet("说明")
    notes.write(0, 0, "第二张表")
    notes.write(3, 1, 7)
    wb.save(path)


def read_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells, bold, formats = {}, [], {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                if book.font_list[xf.font_index].bold:
                    bold.append(coordinate(r, c))
                formats[coordinate(r, c)] = cell.xf_index
                if cell.ctype == xlrd.XL_CELL_TEXT and cell.value != "":
                    cells[coordinate(r, c)] = cell.value
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    cells[coordinate(r, c)] = cell.value
        widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "cells": cells, "bold": bold, "formats": formats,
                       "widths": widths, "merged": [list(m) for m in sheet.merged_cells],
                       "rows": sheet.nrows, "columns": sheet.ncols})
    return {"sheets": sheets}


def read_openpyxl(path):
    from openpyxl import load_workbook
    wb = load_workbook(path)
    sheets = []
    for ws in wb.worksheets:
        cells, bold = {}, []
        for row in ws.iter_rows():
            for cell in row:
                if cell.font is not None and cell.font.b and cell.value is not None:
                    bold.append(cell.coordinate)
                if cell.value is not None and cell.value != "":
                    value = cell.value
                    cells[cell.coordinate] = value if isinstance(value, str) else float(value)
        widths = {key: dim.width for key, dim in ws.column_dimensions.items()
                  if dim.customWidth}
        sheets.append({"name": ws.title, "cells": cells, "bold": bold, "widths": widths,
                       "merged": [str(m) for m in ws.merged_cells.ranges]})
    return {"sheets": sheets}


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "template":
        make_template(path)
        print("{}")
    elif mode == "xlrd":
        print(json.dumps(read_xlrd(path), ensure_ascii=False))
    else:
        print(json.dumps(read_openpyxl(path), ensure_ascii=False))
