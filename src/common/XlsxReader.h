#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include "WorkbookSheet.h"

class QIODevice;

// Reads the first sheet (in workbook order) of an XML workbook (.xlsx) into a
// WorkbookSheet: numbers, shared and inline texts (phonetic runs left out),
// booleans, errors, and formula cells by their cached value.
//
// The file is outside input: every part is read through a cap on its unzipped
// size (the declared size and the bytes actually inflated), every cell
// reference is checked against the format's limits, and a damaged package
// (bad zip, missing part, malformed XML, a DTD, an unknown shared-string index)
// makes read() return false with a reason in errorString(). So does a used
// rectangle of more cells than a table in memory can take.
class XlsxReader
{
public:
    // Largest unzipped size of one part of the package.
    static constexpr qint64 kDefaultPartLimit = 256 * 1024 * 1024;

    // Most cells in the used rectangle (rows x columns) of the sheet, and most
    // shared texts.
    static constexpr qint64 kDefaultCellLimit = 5000000;

    explicit XlsxReader(qint64 partLimit = kDefaultPartLimit,
                        qint64 cellLimit = kDefaultCellLimit)
        : m_partLimit(partLimit), m_cellLimit(cellLimit)
    {
    }

    // Reads from a random-access device opened for reading.
    bool read(QIODevice *device, WorkbookSheet *sheet);

    QString errorString() const { return m_error; }

private:
    struct Zip;

    bool readPart(Zip &zip, const QString &name, bool required,
                  const std::function<bool(QXmlStreamReader &)> &parse);
    bool withinCellLimit(const WorkbookSheet &sheet);
    bool fail(const QString &reason);

    qint64 m_partLimit;
    qint64 m_cellLimit;
    QString m_error;
};
