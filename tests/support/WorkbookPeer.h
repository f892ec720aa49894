#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A second reader of the workbooks the client writes: the first sheet as
// Debian's python3 modules read it (xlrd for a binary workbook, openpyxl for
// an XML one, told apart by the file's first bytes), one list of cell texts
// per row. A file neither reads gives one row holding "<unreadable>" and the
// reader's complaint.
QList<QStringList> peerWorkbookRows(const QString &path);

// A real binary workbook (.xls) of about `bytes` bytes or a little more: a
// title row and rows of made-up texts. Read back, its first cell is `title`.
QByteArray keptWorkbookBytes(const QString &title, qint64 bytes);
