#include "XlsxWriter.h"

#include "XlsxText.h"

#include <cstdio>

#include <QFileInfo>
#include <QTemporaryFile>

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

} // namespace

bool XlsxWriter::write(const WorkbookSheet &sheet, const QString &path)
{
    m_error.clear();
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        m_error = QStringLiteral("cannot create a file in %1: %2")
                      .arg(target.absolutePath(), temporary.errorString());
        return false;
    }
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    const QByteArray nativeTemporary = QFile::encodeName(temporaryPath);
    lxw_workbook *workbook = workbook_new(nativeTemporary.constData());
    if (!workbook) {
        m_error = QStringLiteral("cannot start a workbook");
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
        m_error = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        m_error = QString::fromUtf8(lxw_strerror(error));
        return false;
    }

    // The new file keeps the old one's permissions, or gets the usual ones.
    QFile::setPermissions(temporaryPath,
                          target.exists() ? QFile::permissions(path)
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                | QFile::WriteUser | QFile::ReadGroup
                                                | QFile::ReadOther);
    if (std::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        m_error = QStringLiteral("cannot replace %1").arg(path);
        return false;
    }
    return true;
}
