#include "ImportRowStream.h"

#include <QFile>

#include "CsvText.h"
#include "XlsReader.h"
#include "XlsxReader.h"

bool ImportRowStream::read(const QString &path, const RowHandler &onRow)
{
    m_error.clear();
    m_reason.clear();
    m_limitHit = WorkbookLimitHit();
    m_firstRow = 0;
    if (path.endsWith(QLatin1String(".csv")))
        return readCsv(path, onRow);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot);
    if (extension == QLatin1String(".xlsx")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = file.errorString();
            return false;
        }
        XlsxReader reader;
        const bool ok = reader.streamRows(&file, [&](QVariantList &row, double position) {
            m_firstRow = reader.firstStreamedRow();
            return onRow(row, position);
        });
        if (!ok) {
            m_error = reader.errorString();
            m_limitHit = reader.limitHit();
        }
        return ok;
    }
    if (extension == QLatin1String(".xls") || extension == QLatin1String(".et")) {
        // Every record is checked first; then the rows are handed over as
        // the sheet gives them.
        return streamXlsFirstSheet(path, onRow, &m_error);
    }
    m_error = QStringLiteral("not a workbook: %1").arg(path);
    return false;
}

// A file that cannot be opened gives no rows, as libxl_controller's reader;
// a quote left open ends the read with the reason.
bool ImportRowStream::readCsv(const QString &path, const RowHandler &onRow)
{
    QString refusal;
    if (!CsvText::streamFile(path, onRow, &refusal) && !refusal.isEmpty()) {
        m_error = refusal;
        m_reason = refusal;
        return false;
    }
    return true;
}
