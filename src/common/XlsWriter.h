#pragma once

#include <QByteArray>
#include <QString>

#include "WorkbookSheet.h"

class QIODevice;

// Writes binary workbooks (.xls, and .et which is the same format: BIFF8 in
// a compound file).
//
// A new book has one sheet, "Sheet1": text cells are shared-string cells
// (texts in one byte per character when every character allows it, else in
// UTF-16), number cells are number cells, other cells are left out.
//
// Filling a template keeps the template as it was (every record of its
// workbook stream, its other sheets and the other streams of its compound
// file) and adds or replaces cells of its first sheet: the new texts join
// the shared strings, a replaced cell lends its format to the new one.
//
// Files are saved through WholeFileWrite: under a temporary name, renamed
// over the target once written whole, so a failed save leaves the old file as
// it was. A template is outside
// input: a damaged one gives false, never a crash or a hang.
class XlsWriter
{
public:
    // The limits of the binary format.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;

    bool write(const WorkbookSheet &sheet, const QString &path);
    bool fill(const QByteArray &templateFile, const WorkbookSheet &cells, const QString &path);

    // The same as bytes of a file, without saving.
    bool buildBook(const WorkbookSheet &sheet, QByteArray *file);
    bool buildFilled(const QByteArray &templateFile, const WorkbookSheet &cells, QByteArray *file);

    // Writes the bytes of a file to an open device; false when the device
    // takes fewer than all of them.
    bool writeTo(QIODevice *device, const QByteArray &file);

    // Saves the bytes of a file at path through a temporary file.
    bool save(const QByteArray &file, const QString &path);

    QString errorString() const { return m_error; }
    // After a failed save: the disk had no room for the file.
    bool diskFull() const { return m_diskFull; }

private:
    bool failWith(const QString &error);
    bool checkCells(const WorkbookSheet &cells);

    QString m_error;
    bool m_diskFull = false;
};
