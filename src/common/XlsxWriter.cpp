#include "XlsxWriter.h"

#include "WholeFileWrite.h"
#include "XlsxText.h"

#include <QFile>

#include <xlsxwriter.h>

namespace {

// A sheet name the format accepts: 1 to 31 characters, none of []:*?/\ and
// not starting or ending with an apostrophe.
bool isValidSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return false;
    for (const QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    }
    return true;
}

// A zip archive that ends as a whole one does: its central directory,
// ending where the end record says, just before that record, and the first
// entry at the start. A file cut short or left half written fails; read from
// the end, so a large workbook costs no more than a small one.
bool isWholeZip(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22 + 4)
        return false;
    if (file.read(4) != QByteArray("PK\x03\x04", 4))
        return false;
    // The end record (22 bytes) and a comment of at most 65,535 bytes.
    const qint64 tailSize = qMin<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    const auto u32 = [&tail](int at) {
        return quint32(quint8(tail.at(at))) | quint32(quint8(tail.at(at + 1))) << 8
               | quint32(quint8(tail.at(at + 2))) << 16 | quint32(quint8(tail.at(at + 3))) << 24;
    };
    const int end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size())
        return false;
    const qint64 endAt = file.size() - tailSize + end;
    const qint64 directorySize = u32(end + 12);
    const qint64 directoryAt = u32(end + 16);
    if (directoryAt + directorySize != endAt || directorySize == 0)
        return false;
    return file.seek(directoryAt) && file.read(4) == QByteArray("PK\x01\x02", 4);
}

} // namespace

bool XlsxWriter::write(const WorkbookSheet &sheet, const QString &path)
{
    m_error.clear();
    m_diskFull = false;
    WholeFileWrite out(path);
    const bool written =
        out.replace([&sheet](const QString &temporaryPath,
                             QString *error) { return writeBook(sheet, temporaryPath, error); },
                    isWholeZip);
    if (!written) {
        m_error = out.errorString();
        m_diskFull = out.diskFull();
    }
    return written;
}

bool XlsxWriter::writeBook(const WorkbookSheet &sheet, const QString &path, QString *why)
{
    const QByteArray nativePath = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(nativePath.constData());
    if (!workbook) {
        *why = QStringLiteral("cannot start a workbook");
        return false;
    }
    const QString name = isValidSheetName(sheet.name()) ? sheet.name() : QStringLiteral("Sheet1");
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
    lxw_error error = worksheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    const auto &rows = sheet.rows();
    for (auto row = rows.constBegin(); error == LXW_NO_ERROR && row != rows.constEnd(); ++row) {
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            const lxw_row_t r = lxw_row_t(row.key());
            const lxw_col_t c = lxw_col_t(cell.key());
            switch (cell->type) {
            case WorkbookCell::Text: {
                // libxlsxwriter writes control characters as "_xHHHH_" itself and
                // counts the 32,767 characters a cell may hold on what it is
                // given: a NUL, which would end the text, is escaped here.
                const QByteArray text = escapeXlsxText(cell->text, true).toUtf8();
                error = worksheet_write_string(worksheet, r, c, text.constData(), nullptr);
                break;
            }
            case WorkbookCell::Number:
                error = worksheet_write_number(worksheet, r, c, cell->number, nullptr);
                break;
            case WorkbookCell::Boolean:
                error = worksheet_write_boolean(worksheet, r, c, cell->number != 0.0, nullptr);
                break;
            case WorkbookCell::Blank:
            case WorkbookCell::Error:
                break;
            }
            if (error != LXW_NO_ERROR)
                break;
        }
    }
    if (error != LXW_NO_ERROR) {
        // Closing writes the file; the half-made copy goes with the temporary.
        workbook_close(workbook);
        *why = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        *why = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    return true;
}
