#pragma once

#include <QString>

#include "WorkbookSheet.h"

// Writes one WorkbookSheet as an XML workbook (.xlsx) with libxlsxwriter.
// Texts go in as string cells, numbers as number cells, booleans as booleans;
// blank and error cells are left out. The file is written under a temporary
// name in the target's folder and renamed over the target at the end, so a
// failed save leaves the old file as it was.
class XlsxWriter
{
public:
    bool write(const WorkbookSheet &sheet, const QString &path);

    QString errorString() const { return m_error; }

private:
    QString m_error;
};
