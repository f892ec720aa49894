/*
 * Checks the client's workbooks from both ends: one function hands a file to a short Python script
 * run as a separate process and turns its JSON output into rows of texts, the other grows a
 * workbook with the client's own writer until it reaches a wanted size.
 */
#include "WorkbookPeer.h"

#include "common/WorkbookSheet.h"
#include "common/XlsWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

// Each cell becomes a string here, because the C++ side takes only strings from the JSON. Numbers
// differ by format: a 5 comes back as "5.0" through xlrd, which holds numbers as floats, and as
// "5" through openpyxl.
const char *const kReader = R"(import json, sys
path = sys.argv[1]
with open(path, 'rb') as f:
    head = f.read(4)
rows = []
if head == b'PK\x03\x04':
    import openpyxl
    ws = openpyxl.load_workbook(path).worksheets[0]
    for row in ws.iter_rows(values_only=True):
        rows.append(['' if c is None else str(c) for c in row])
else:
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    for r in range(sheet.nrows):
        rows.append([str(sheet.cell_value(r, c)) for c in range(sheet.ncols)])
print(json.dumps(rows, ensure_ascii=False))
)";

} // namespace

QList<QStringList> peerWorkbookRows(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // Also taken when python3 can't be started or runs past 60 seconds; the second text may then
    // be empty.
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit
        || reader.exitCode() != 0)
        return {{QStringLiteral("<unreadable>"),
                 QString::fromUtf8(reader.readAllStandardError()).trimmed()}};
    QList<QStringList> rows;
    const QJsonArray table = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    for (const QJsonValue &row : table) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QByteArray keptWorkbookBytes(const QString &title, qint64 bytes)
{
    WorkbookSheet sheet(QStringLiteral("Sheet1"));
    sheet.setCell(0, 0, WorkbookCell::ofText(title));
    QByteArray file;
    XlsWriter writer;
    // Rows of distinct texts until the file is as large as asked.
    for (int row = 1; writer.buildBook(sheet, &file) && file.size() < bytes; row += 20) {
        // Adds rows 1 to 20, then 21 to 40 and so on, leaving the title in row 0.
        for (int r = row; r < row + 20; ++r)
            for (int c = 0; c < 4; ++c)
                sheet.setCell(r, c,
                              WorkbookCell::ofText(QStringLiteral("上周导出%1-%2").arg(r).arg(c)));
    }
    return file;
}
