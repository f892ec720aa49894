#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <QXmlStreamReader>

#include "WorkbookLimits.h"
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
// rectangle of more cells than a table in memory can take, a cell text
// beyond the format's limit, and (when streamed) a row beyond its limit; a
// read that failed on a limit tells which in limitHit().
class XlsxReader
{
public:
    // Largest unzipped size of one part of the package.
    static constexpr qint64 kDefaultPartLimit = WorkbookLimits::kPartBytes;

    // Most cells in the used rectangle (rows x columns) of the sheet, and most
    // shared texts.
    static constexpr qint64 kDefaultCellLimit = WorkbookLimits::kCells;

    explicit XlsxReader(qint64 partLimit = kDefaultPartLimit, qint64 cellLimit = kDefaultCellLimit)
        : m_partLimit(partLimit), m_cellLimit(cellLimit)
    {
    }

    // Reads from a random-access device opened for reading.
    bool read(QIODevice *device, WorkbookSheet *sheet);

    // The used rectangle of the first sheet appended to rows, one row per
    // sheet row, each as wide as the rectangle: numbers as doubles, texts as
    // texts, every other cell as an empty text.
    bool readTable(QIODevice *device, QList<QVariantList> *rows);

    // Hands the rows of the first sheet to onRow one at a time, in sheet
    // order, without holding the sheet: the sheet part is unzipped and read a
    // slice at a time, so the room taken follows the shared texts and one
    // slice, not the sheet. Each row starts at column A (cell 0) and is as
    // wide as its last cell; rows without cells between used rows come as
    // empty rows, rows before the first used row are left out. position is
    // the share of the sheet part read so far (0 to 1). No cell limit
    // applies (the shared texts keep theirs); the part, one row of it and
    // one cell have theirs (WorkbookLimits), and finding the rows takes time
    // in step with the part's size. A row given after a later row makes the
    // read fail. onRow giving false stops the read (the result is then true).
    using RowHandler = std::function<bool(QVariantList &row, double position)>;
    bool streamRows(QIODevice *device, const RowHandler &onRow);

    // The first used row of the sheet that streamRows() found (0-based).
    int firstStreamedRow() const { return m_firstStreamedRow; }

    QString errorString() const { return m_error; }
    // The limit the last read failed on; none when it failed otherwise.
    WorkbookLimitHit limitHit() const { return m_limitHit; }

    struct PlacedCell
    {
        int row;
        int column;
        WorkbookCell cell;
    };

private:
    struct Zip;
    struct Sheet;
    struct Package
    {
        QString sheetName;
        QString sheetPart;
        QStringList sharedStrings;
        bool date1904 = false;
    };

    bool openPackage(QIODevice *device, Zip &zip, Package *package);
    bool readSheet(QIODevice *device, Sheet *sheet);
    bool openPart(Zip &zip, const QString &name, bool required, bool *found,
                  unz_file_info64_s *entryInfo, qint64 limit = -1);
    bool inflatePart(Zip &zip, const QString &name, QByteArray *data);
    bool readSharedStrings(Zip &zip, const QString &name, QStringList *texts);
    bool readPart(Zip &zip, const QString &name, bool required,
                  const std::function<bool(QXmlStreamReader &)> &parse, qint64 limit = -1);
    bool fail(const QString &reason);
    bool failOnLimit(const WorkbookLimitHit &hit, const QString &reason);
    bool failOnPartSize(const QString &name, qint64 limit, const QString &reason);

    qint64 m_partLimit;
    qint64 m_cellLimit;
    QString m_error;
    WorkbookLimitHit m_limitHit;
    int m_firstStreamedRow = -1;
};

Q_DECLARE_TYPEINFO(XlsxReader::PlacedCell, Q_MOVABLE_TYPE);
