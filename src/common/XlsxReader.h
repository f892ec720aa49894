#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <QXmlStreamReader>

#include "WorkbookSheet.h"

class QIODevice;
struct unz_file_info64_s;

// Reads the first sheet (in workbook order) of an XML workbook (.xlsx) into a
// WorkbookSheet or straight into a table: numbers, shared and inline texts
// (phonetic runs left out), booleans, errors, dates stored as ISO text (as
// their serial day number, by the workbook's date system), and formula cells
// by their cached value (a formula without one is a blank cell).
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

    // The used rectangle of the first sheet appended to rows, one row per
    // sheet row, each as wide as the rectangle: numbers as doubles, texts as
    // texts, every other cell as an empty text.
    bool readTable(QIODevice *device, QList<QVariantList> *rows);

    QString errorString() const { return m_error; }

    struct PlacedCell
    {
        int row;
        int column;
        WorkbookCell cell;
    };

private:
    struct Zip;
    struct Sheet;

    bool readSheet(QIODevice *device, Sheet *sheet);
    bool openPart(Zip &zip, const QString &name, bool required, bool *found,
                  unz_file_info64_s *entryInfo);
    bool inflatePart(Zip &zip, const QString &name, QByteArray *data);
    bool readPart(Zip &zip, const QString &name, bool required,
                  const std::function<bool(QXmlStreamReader &)> &parse);
    bool fail(const QString &reason);

    qint64 m_partLimit;
    qint64 m_cellLimit;
    QString m_error;
};

Q_DECLARE_TYPEINFO(XlsxReader::PlacedCell, Q_MOVABLE_TYPE);
