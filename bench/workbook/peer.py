# The peers of bench_workbook: writes the benchmark's table with openpyxl
# (write-only) or xlwt, or reads a file with openpyxl (read-only) or xlrd, and
# prints the best time of several rounds in seconds and the cells seen.
#   peer.py write-xlsx|write-xls <file> <rows> <columns> <rounds>
#   peer.py read-xlsx|read-xls <file> <rounds>
#   peer.py cold-xlsx|cold-xls <file>   one read in this fresh process, the
#                                       module imported before the clock starts
import sys
import time


def text(r, c):
    k = c % 4
    if k == 0:
        return "KX%010d" % (r * 57 + c)
    if k == 1:
        return "收件人%d" % (r % 500)
    if k == 2:
        return "广东省深圳市南山区科技园路%d号" % (r % 1000)
    return "%d.%02d" % (r % 100, c)


def write_xlsx(path, rows, columns):
    from openpyxl import Workbook
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("Sheet1")
    for r in range(rows):
        ws.append([text(r, c) for c in range(columns)])
    wb.save(path)
    return rows * columns


def write_xls(path, rows, columns):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    for r in range(rows):
        row = ws.row(r)
        for c in range(columns):
            row.write(c, text(r, c))
    wb.save(path)
    return rows * columns


def read_xlsx(path):
    from openpyxl import load_workbook
    wb = load_workbook(path, read_only=True)
    ws = wb.worksheets[0]
    cells = 0
    for row in ws.iter_rows(values_only=True):
        cells += len(row)
    wb.close()
    return cells


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    cells = 0
    for r in range(sheet.nrows):
        cells += len(sheet.row_values(r))
    return cells


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode.startswith("cold"):
        if mode == "cold-xlsx":
            import openpyxl  # noqa: F401
        else:
            import xlrd  # noqa: F401
        start = time.perf_counter()
        cells = (read_xlsx if mode == "cold-xlsx" else read_xls)(path)
        print("%.6f %d" % (time.perf_counter() - start, cells))
        return
    if mode.startswith("write"):
        rows, columns, rounds = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        work = lambda: (write_xlsx if mode == "write-xlsx" else write_xls)(path, rows, columns)
    else:
        rounds = int(sys.argv[3])
        work = lambda: (read_xlsx if mode == "read-xlsx" else read_xls)(path)
    best, cells = None, 0
    for _ in range(rounds):
        start = time.perf_counter()
        cells = work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("%.6f %d" % (best, cells))


main()
