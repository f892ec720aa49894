#pragma once

#include <QString>

#include "WorkbookSheet.h"

// Writes one WorkbookSheet as an XML workbook (.xlsx) with libxlsxwriter.
// Texts go in as string cells, numbers as number cells, booleans as booleans;
// blank and error cells are left out. The file is written through
// WholeFileWrite: under a temporary name in the target's folder, checked to be
// a whole archive and renamed over the target at the end, so a failed save
// leaves the old file as it was.
class XlsxWriter
{
public:
    bool write(const WorkbookSheet &sheet, const QString &path);

    QString errorString() const { return m_error; }
    // After a failed write: the disk had no room for the file.
    bool diskFull() const { return m_diskFull; }

private:
    static bool writeBook(const WorkbookSheet &sheet, const QString &path, QString *why);

    QString m_error;
    bool m_diskFull = false;
};
