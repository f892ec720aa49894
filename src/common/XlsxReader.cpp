#include "XlsxReader.h"

#include "XlsxSheetScan.h"
#include "XlsxSlices.h"
#include "XlsxText.h"

#include <algorithm>
#include <memory>

#include <limits>

#include <QDate>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>

#include <unzip.h>

using XlsxSlices::readRichText;
using XlsxSlices::ZipEntryDevice;

namespace {

// minizip's file functions over an open, random-access QIODevice.
voidpf ZCALLBACK deviceOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK deviceRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    const qint64 got = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buffer), size);
    return got < 0 ? 0 : static_cast<uLong>(got);
}

uLong ZCALLBACK deviceWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK deviceTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<QIODevice *>(stream)->pos());
}

long ZCALLBACK deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *device = static_cast<QIODevice *>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = device->pos(); break;
    case ZLIB_FILEFUNC_SEEK_END: base = device->size(); break;
    default: return -1;
    }
    if (offset > ZPOS64_T(std::numeric_limits<qint64>::max() - base))
        return -1;
    const qint64 target = base + qint64(offset);
    return target <= device->size() && device->seek(target) ? 0 : -1;
}

int ZCALLBACK deviceClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK deviceError(voidpf, voidpf)
{
    return 0;
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml";
// a target starting with "/" is taken from the package root.
QString resolvePartName(const QString &sourcePart, const QString &target)
{
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        parts = sourcePart.split(QLatin1Char('/'));
        parts.removeLast();
    }
    const QStringList pieces = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
QString relationshipsPartOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
           + QStringLiteral(".rels");
}

struct Relationship
{
    QString id;
    QString type;
    QString target;
};

// "C3" for row 2, column 2 (0-based).
QString cellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(ushort('A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// "C3" -> row 2, column 2. False for anything else or beyond the limits.
bool parseCellReference(QStringView ref, int *row, int *column)
{
    int i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z')) {
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        if (col > WorkbookSheet::kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (ref.at(i) < QLatin1Char('0') || ref.at(i) > QLatin1Char('9'))
            return false;
        r = r * 10 + (ref.at(i).unicode() - '0');
        if (r > WorkbookSheet::kMaxRows)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r - 1);
    *column = int(col - 1);
    return true;
}

// The serial day number of an ISO 8601 date, date and time, or time of day
// ("2026-03-05", "2026-03-05T14:30:00.5Z", "06:00:00"), counted as
// spreadsheet programs count it: from 1899-12-30 (with their day 1900-02-29
// that never was) or, in the 1904 date system, from 1904-01-01. A zone is
// ignored. False for anything else and for dates before the system's start.
bool isoDateSerial(QStringView text, bool date1904, double *serial)
{
    text = text.trimmed();
    int i = 0;
    const auto number = [&](int digits, int *out) {
        if (i + digits > text.size())
            return false;
        int value = 0;
        for (int k = 0; k < digits; ++k) {
            const QChar c = text.at(i + k);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        i += digits;
        *out = value;
        return true;
    };
    const auto expect = [&](char c) {
        if (i >= text.size() || text.at(i) != QLatin1Char(c))
            return false;
        ++i;
        return true;
    };
    double days = 0;
    bool haveDate = false;
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-')) {
        int year, month, day;
        if (!number(4, &year) || !expect('-') || !number(2, &month) || !expect('-')
            || !number(2, &day))
            return false;
        const QDate date(year, month, day);
        if (!date.isValid())
            return false;
        const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        days = double(base.daysTo(date));
        if (!date1904 && date < QDate(1900, 3, 1))
            days -= 1;
        if (days < (date1904 ? 0 : 1))
            return false;
        haveDate = true;
        if (i == text.size()) {
            *serial = days;
            return true;
        }
        if (!expect('T') && !expect(' '))
            return false;
    }
    int hours, minutes, seconds = 0;
    double fraction = 0;
    if (!number(2, &hours) || !expect(':') || !number(2, &minutes))
        return false;
    if (i < text.size() && text.at(i) == QLatin1Char(':')) {
        ++i;
        if (!number(2, &seconds))
            return false;
        if (i < text.size() && text.at(i) == QLatin1Char('.')) {
            ++i;
            double scale = 0.1;
            const int start = i;
            while (i < text.size() && text.at(i) >= QLatin1Char('0')
                   && text.at(i) <= QLatin1Char('9')) {
                fraction += scale * (text.at(i).unicode() - '0');
                scale /= 10;
                ++i;
            }
            if (i == start)
                return false;
        }
    }
    if (hours > 24 || minutes > 59 || seconds > 59
        || (hours == 24 && (minutes || seconds || fraction > 0)))
        return false;
    // A zone: "Z", "+08:00", "-0500".
    if (i < text.size()) {
        int zoneHours, zoneMinutes;
        if (!expect('Z')) {
            if (!expect('+') && !expect('-'))
                return false;
            if (!number(2, &zoneHours))
                return false;
            expect(':');
            if (!number(2, &zoneMinutes))
                return false;
        }
        if (i != text.size())
            return false;
    }
    Q_UNUSED(haveDate)
    *serial = days + (hours * 3600 + minutes * 60 + seconds + fraction) / 86400.0;
    return true;
}

// The cells of a sheet part as they arrive, row and column followed as the
// format says (a row or cell without a reference comes after the one before),
// each value read by the cell's type.
class CellCollector
{
public:
    CellCollector(const QStringList &sharedStrings, bool date1904, qint64 cellLimit,
                  QVector<XlsxReader::PlacedCell> *cells)
        : m_shared(sharedStrings), m_date1904(date1904), m_cellLimit(cellLimit), m_cells(cells)
    {
    }

    QString error;
    WorkbookLimitHit limitHit; // the limit the cells went past
    QString part;              // the sheet part, for limitHit
    bool sorted = true;        // every cell after the one before, in row order
    int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;

    bool row(QStringView r)
    {
        if (r.isEmpty()) {
            ++m_row;
        } else {
            bool ok = false;
            const int number = r.toInt(&ok);
            if (!ok || number < 1 || number > WorkbookSheet::kMaxRows)
                return fail(QStringLiteral("bad row number"));
            m_row = number - 1;
        }
        m_column = -1;
        return true;
    }

    // inlineText is the text of <is>, escapes decoded.
    bool cell(QStringView ref, QStringView type, bool hasValue, QStringView value,
              const QString &inlineText)
    {
        if (ref.isEmpty()) {
            m_row = qMax(m_row, 0);
            ++m_column;
        } else if (!parseCellReference(ref, &m_row, &m_column)) {
            return fail(QStringLiteral("bad cell reference %1").arg(ref.toString()));
        }
        if (m_row >= WorkbookSheet::kMaxRows || m_column >= WorkbookSheet::kMaxColumns)
            return fail(QStringLiteral("cell beyond the sheet's limits"));
        // The limit is on the text the cell shows; the stored form of a text
        // ("_x000D_") is up to seven times as long.
        const bool longValue =
            value.size() > WorkbookLimits::kCellCharacters
            && (type != QLatin1String("str")
                || unescapeXlsxText(value.toString()).size() > WorkbookLimits::kCellCharacters);
        if (longValue || inlineText.size() > WorkbookLimits::kCellCharacters) {
            limitHit.kind = WorkbookLimitHit::Cell;
            limitHit.part = part;
            limitHit.row = m_row + 1;
            limitHit.cell = cellName(m_row, m_column);
            limitHit.limit = WorkbookLimits::kCellCharacters;
            return fail(QStringLiteral("cell %1 holds more than %2 characters")
                            .arg(limitHit.cell)
                            .arg(WorkbookLimits::kCellCharacters));
        }

        WorkbookCell cell;
        const QStringView trimmed = value.trimmed();
        if (!hasValue) {
            // No value: a blank cell.
        } else if (type == QLatin1String("inlineStr")) {
            cell = WorkbookCell::ofText(inlineText);
        } else if (type == QLatin1String("str")) {
            cell = WorkbookCell::ofText(unescapeXlsxText(value.toString()));
        } else if (trimmed.isEmpty()) {
            // A formula whose result was never calculated (<v></v>): blank.
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            static const QLocale plain = [] {
                QLocale c = QLocale::c();
                c.setNumberOptions(QLocale::RejectGroupSeparator);
                return c;
            }();
            const double number = plain.toDouble(trimmed, &ok);
            if (!ok)
                return fail(QStringLiteral("bad number in %1").arg(ref.toString()));
            cell = WorkbookCell::ofNumber(number);
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = trimmed.toInt(&ok);
            if (!ok || index < 0 || index >= m_shared.size())
                return fail(QStringLiteral("bad shared string index in %1").arg(ref.toString()));
            cell = WorkbookCell::ofText(m_shared.at(index));
        } else if (type == QLatin1String("b")) {
            cell = WorkbookCell::ofBoolean(trimmed == QLatin1String("1"));
        } else if (type == QLatin1String("d")) {
            // A date stored as ISO text arrives as its serial day number.
            double serial;
            cell = isoDateSerial(trimmed, m_date1904, &serial) ? WorkbookCell::ofNumber(serial)
                                                               : WorkbookCell::ofError();
        } else {
            // "e" (error) has no value of its own in the table.
            cell = WorkbookCell::ofError();
        }

        if (m_cells->isEmpty()) {
            firstRow = lastRow = m_row;
            firstColumn = lastColumn = m_column;
        } else {
            const XlsxReader::PlacedCell &last = m_cells->last();
            if (m_row < last.row || (m_row == last.row && m_column <= last.column))
                sorted = false;
            firstRow = qMin(firstRow, m_row);
            lastRow = qMax(lastRow, m_row);
            firstColumn = qMin(firstColumn, m_column);
            lastColumn = qMax(lastColumn, m_column);
        }
        // Checked as cells arrive, so that the cells held never outgrow the limit.
        if (qint64(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1) > m_cellLimit) {
            limitHit.kind = WorkbookLimitHit::Count;
            limitHit.part = part;
            limitHit.limit = m_cellLimit;
            return fail(QStringLiteral("the used range spans more than %1 cells").arg(m_cellLimit));
        }
        m_cells->append({m_row, m_column, cell});
        return true;
    }

    // Where the next cell without a reference goes, to take up again.
    QPair<int, int> position() const { return {m_row, m_column}; }
    void setPosition(QPair<int, int> at)
    {
        m_row = at.first;
        m_column = at.second;
    }

    // Starts again, for a second reading of the same part.
    void reset()
    {
        m_cells->clear();
        error.clear();
        limitHit = WorkbookLimitHit();
        sorted = true;
        m_row = -1;
        m_column = -1;
    }

private:
    bool fail(const QString &reason)
    {
        error = reason;
        return false;
    }

    const QStringList &m_shared;
    const bool m_date1904;
    const qint64 m_cellLimit;
    QVector<XlsxReader::PlacedCell> *m_cells;
    int m_row = -1;
    int m_column = -1;
};

// The cells of a sheet part through the full XML reader, for a part that
// holds more than the quick scanner reads.
bool readCellsFully(const QByteArray &sheetXml, const QString &sheetPart, CellCollector &collector,
                    QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error->isEmpty())
            *error = reason;
        return false;
    };
    const auto noDtd = [&](QXmlStreamReader &xml) {
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return fail(QStringLiteral("a part carries a DTD"));
        return true;
    };
    QXmlStreamReader xml(sheetXml);
    bool ok = [&] {
        QString value;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!noDtd(xml))
                return false;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                if (!collector.row(xml.attributes().value(QLatin1String("r"))))
                    return fail(collector.error);
                continue;
            }
            if (xml.name() != QLatin1String("c"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            bool hasValue = false;
            value.clear();
            inlineText.clear();
            // The children of <c>: <f> (formula, ignored), <v> (the value or
            // the cached result), <is> (an inline text).
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readRichText(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (xml.hasError())
                return false;
            if (!collector.cell(attributes.value(QLatin1String("r")),
                                attributes.value(QLatin1String("t")), hasValue, value, inlineText))
                return fail(collector.error);
        }
        return !xml.hasError();
    }();
    // A DTD has no place in a workbook part (and could expand entities).
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            ok = fail(QStringLiteral("part %1 carries a DTD").arg(sheetPart));
    }
    if (xml.hasError())
        return fail(QStringLiteral("part %1: %2 at line %3")
                        .arg(sheetPart, xml.errorString())
                        .arg(xml.lineNumber()));
    if (!ok)
        return false;
    return true;
}

// The rows and cells of a sheet document, through the scanner into collector.
XlsxSheetScan::Result scanCells(XlsxSheetScan &scanner, const QByteArray &xml,
                                CellCollector &collector)
{
    // A text past the cell limit is known as such without all of it: the
    // stored form of a text is at most seven times as long as the text.
    scanner.setTextLimit(7 * WorkbookLimits::kCellCharacters);
    return scanner.scan(
        xml, [&](QStringView r) { return collector.row(r); },
        [&](const XlsxSheetScan::Cell &cell) {
            return collector.cell(cell.ref, cell.type, cell.hasValue, cell.value,
                                  cell.type == QLatin1String("inlineStr")
                                      ? unescapeXlsxText(cell.inlineText.toString())
                                      : QString());
        });
}

} // namespace

struct XlsxReader::Sheet
{
    QString name;
    QVector<PlacedCell> cells; // by row and column, each position once
    int firstRow = 0, rowEnd = 0, firstColumn = 0, columnEnd = 0;
};

bool XlsxReader::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool XlsxReader::failOnLimit(const WorkbookLimitHit &hit, const QString &reason)
{
    if (m_error.isEmpty() && hit.isSet())
        m_limitHit = hit;
    return fail(reason);
}

bool XlsxReader::failOnPartSize(const QString &name, qint64 limit, const QString &reason)
{
    WorkbookLimitHit hit;
    hit.kind = WorkbookLimitHit::Part;
    hit.part = name;
    hit.limit = limit;
    return failOnLimit(hit, reason);
}

bool XlsxReader::readPart(Zip &zip, const QString &name, bool required,
                          const std::function<bool(QXmlStreamReader &)> &parse, qint64 limit)
{
    if (limit < 0)
        limit = m_partLimit;
    bool found = false;
    if (!openPart(zip, name, required, &found, nullptr, limit))
        return false;
    if (!found)
        return true;
    ZipEntryDevice entry(zip.handle, limit);
    entry.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&entry);
    bool ok = parse(xml);
    // Read to the end so that the checksum is verified; a DTD has no place in a
    // workbook part (and could expand entities).
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            ok = fail(QStringLiteral("part %1 carries a DTD").arg(name));
    }
    const int closed = unzCloseCurrentFile(zip.handle);
    if (entry.overLimit())
        return failOnPartSize(
            name, limit, QStringLiteral("part %1 unzips beyond %2 bytes").arg(name).arg(limit));
    if (entry.failed() || closed != UNZ_OK)
        return fail(QStringLiteral("part %1 is damaged").arg(name));
    if (xml.hasError())
        return fail(QStringLiteral("part %1: %2 at line %3")
                        .arg(name, xml.errorString())
                        .arg(xml.lineNumber()));
    return ok;
}

// Opens the part of the package named name (names compare without regard to
// case) for reading, after checking its entry; found false (and true given)
// when a part that is not required is missing.
bool XlsxReader::openPart(Zip &zip, const QString &name, bool required, bool *found,
                          unz_file_info64 *entryInfo, qint64 limit)
{
    if (limit < 0)
        limit = m_partLimit;
    *found = false;
    if (unzLocateFile(zip.handle, name.toUtf8().constData(), 2) != UNZ_OK)
        return required ? fail(QStringLiteral("part %1 is missing").arg(name)) : true;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(QStringLiteral("part %1: bad zip entry").arg(name));
    if (info.flag & 1)
        return fail(QStringLiteral("part %1 is encrypted").arg(name));
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return fail(QStringLiteral("part %1: unknown compression").arg(name));
    if (info.uncompressed_size > ZPOS64_T(limit))
        return failOnPartSize(name, limit,
                              QStringLiteral("part %1 is too large (%2 bytes)")
                                  .arg(name)
                                  .arg(info.uncompressed_size));
    if (unzOpenCurrentFile(zip.handle) != UNZ_OK)
        return fail(QStringLiteral("part %1 cannot be opened").arg(name));
    if (entryInfo)
        *entryInfo = info;
    *found = true;
    return true;
}

// The whole unzipped part, under the same checks as readPart().
bool XlsxReader::inflatePart(Zip &zip, const QString &name, QByteArray *data)
{
    bool found = false;
    unz_file_info64 info;
    if (!openPart(zip, name, true, &found, &info))
        return false;
    ZipEntryDevice entry(zip.handle, m_partLimit);
    entry.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The declared size is a hint only: room grows with what really comes.
    qint64 size = 0;
    data->resize(int(qBound<ZPOS64_T>(4096, info.uncompressed_size + 1,
                                      qMax<ZPOS64_T>(1 << 20, info.compressed_size * 16))));
    for (;;) {
        if (size == data->size())
            data->resize(int(qMin<qint64>(qint64(data->size()) * 2, m_partLimit + 1)));
        const qint64 got = entry.read(data->data() + size, data->size() - size);
        if (got <= 0)
            break;
        size += got;
    }
    data->resize(int(size));
    const int closed = unzCloseCurrentFile(zip.handle);
    if (entry.overLimit())
        return failOnPartSize(
            name, m_partLimit,
            QStringLiteral("part %1 unzips beyond %2 bytes").arg(name).arg(m_partLimit));
    if (entry.failed() || closed != UNZ_OK)
        return fail(QStringLiteral("part %1 is damaged").arg(name));
    return true;
}

bool XlsxReader::read(QIODevice *device, WorkbookSheet *sheet)
{
    Sheet read;
    if (!readSheet(device, &read))
        return false;
    WorkbookSheet result(read.name);
    for (const PlacedCell &placed : qAsConst(read.cells))
        result.setCell(placed.row, placed.column, placed.cell);
    *sheet = result;
    return true;
}

bool XlsxReader::readTable(QIODevice *device, QList<QVariantList> *rows)
{
    Sheet read;
    if (!readSheet(device, &read))
        return false;
    const QVariant emptyText = QString();
    const int width = read.columnEnd - read.firstColumn;
    const PlacedCell *cell = read.cells.constData();
    const PlacedCell *end = cell + read.cells.size();
    rows->reserve(rows->size() + read.rowEnd - read.firstRow);
    for (int r = read.firstRow; r < read.rowEnd; ++r) {
        QVariantList row;
        row.reserve(width);
        for (int c = read.firstColumn; c < read.columnEnd; ++c) {
            if (cell == end || cell->row != r || cell->column != c) {
                row.append(emptyText);
                continue;
            }
            switch (cell->cell.type) {
            case WorkbookCell::Number:
                row.append(cell->cell.number);
                break;
            case WorkbookCell::Text:
                row.append(cell->cell.text);
                break;
            default:
                row.append(emptyText);
                break;
            }
            ++cell;
        }
        rows->append(row);
    }
    return true;
}

bool XlsxReader::openPackage(QIODevice *device, Zip &zip, Package *package)
{
    m_error.clear();
    m_limitHit = WorkbookLimitHit();
    if (!device || !device->isOpen() || device->isSequential())
        return fail(QStringLiteral("no readable file"));

    zlib_filefunc64_def functions;
    functions.zopen64_file = deviceOpen;
    functions.zread_file = deviceRead;
    functions.zwrite_file = deviceWrite;
    functions.ztell64_file = deviceTell;
    functions.zseek64_file = deviceSeek;
    functions.zclose_file = deviceClose;
    functions.zerror_file = deviceError;
    functions.opaque = device;
    device->seek(0);
    zip.handle = unzOpen2_64("", &functions);
    if (!zip.handle)
        return fail(QStringLiteral("not a zip package"));

    const auto noDtd = [this](QXmlStreamReader &xml) {
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return fail(QStringLiteral("a part carries a DTD"));
        return true;
    };
    const auto readRelationships = [&](const QString &part, QList<Relationship> *out) {
        return readPart(zip, relationshipsPartOf(part), false, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!noDtd(xml))
                    return false;
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    if (attributes.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                        out->append({attributes.value(QLatin1String("Id")).toString(),
                                     attributes.value(QLatin1String("Type")).toString(),
                                     attributes.value(QLatin1String("Target")).toString()});
                }
            }
            return !xml.hasError();
        });
    };

    // The workbook part, named by the package's relationships.
    QList<Relationship> packageRelationships;
    if (!readRelationships(QString(), &packageRelationships))
        return false;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &relationship : qAsConst(packageRelationships)) {
        if (relationship.type.endsWith(QLatin1String("/officeDocument"))) {
            workbookPart = resolvePartName(QString(), relationship.target);
            break;
        }
    }

    // The first sheet in workbook order.
    QString sheetName;
    QString sheetId;
    bool haveSheet = false;
    bool date1904 = false;
    if (!readPart(zip, workbookPart, true, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!noDtd(xml))
                    return false;
                if (xml.isStartElement() && xml.name() == QLatin1String("workbookPr")) {
                    const QStringView system = xml.attributes().value(QLatin1String("date1904"));
                    date1904 = system == QLatin1String("1") || system == QLatin1String("true");
                }
                if (!haveSheet && xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                    haveSheet = true;
                    const QXmlStreamAttributes attributes = xml.attributes();
                    sheetName = attributes.value(QLatin1String("name")).toString();
                    for (const QXmlStreamAttribute &attribute : attributes) {
                        if (attribute.name() == QLatin1String("id")
                            && !attribute.namespaceUri().isEmpty())
                            sheetId = attribute.value().toString();
                    }
                }
            }
            return !xml.hasError();
        }))
        return false;
    if (!haveSheet)
        return fail(QStringLiteral("the workbook has no sheet"));

    QList<Relationship> workbookRelationships;
    if (!readRelationships(workbookPart, &workbookRelationships))
        return false;
    QString sheetPart;
    QString sharedStringsPart;
    for (const Relationship &relationship : qAsConst(workbookRelationships)) {
        if (relationship.id == sheetId && !sheetId.isEmpty())
            sheetPart = resolvePartName(workbookPart, relationship.target);
        else if (relationship.type.endsWith(QLatin1String("/sharedStrings")))
            sharedStringsPart = resolvePartName(workbookPart, relationship.target);
    }
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("the first sheet has no part"));

    QStringList sharedStrings;
    if (!sharedStringsPart.isEmpty() && !readSharedStrings(zip, sharedStringsPart, &sharedStrings))
        return false;

    package->sheetName = sheetName;
    package->sheetPart = sheetPart;
    package->sharedStrings = std::move(sharedStrings);
    package->date1904 = date1904;
    return true;
}

bool XlsxReader::readSheet(QIODevice *device, Sheet *sheet)
{
    Zip zip;
    Package package;
    if (!openPackage(device, zip, &package))
        return false;
    const QString &sheetName = package.sheetName;
    const QString &sheetPart = package.sheetPart;
    const QStringList &sharedStrings = package.sharedStrings;
    const bool date1904 = package.date1904;

    // The sheet part: read by the quick scanner, or by the full XML reader
    // when the part holds more than the scanner reads.
    QByteArray sheetXml;
    if (!inflatePart(zip, sheetPart, &sheetXml))
        return false;
    sheet->name = sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName;
    // A cell takes some twenty bytes of the part at least: room for the
    // cells at once, rather than growing it step by step.
    sheet->cells.reserve(int(qMin<qint64>(sheetXml.size() / 24, m_cellLimit)));
    CellCollector collector(sharedStrings, date1904, m_cellLimit, &sheet->cells);
    collector.part = sheetPart;
    XlsxSheetScan scanner;
    const XlsxSheetScan::Result scanned = scanCells(scanner, sheetXml, collector);
    if (scanned == XlsxSheetScan::Stopped)
        return failOnLimit(collector.limitHit, collector.error);
    if (scanned == XlsxSheetScan::Unsupported) {
        collector.reset();
        QString error;
        if (!readCellsFully(sheetXml, sheetPart, collector, &error))
            return failOnLimit(collector.limitHit, error);
    }

    // Each position once (the last cell given for it), by row and column.
    QVector<PlacedCell> &cells = sheet->cells;
    if (!collector.sorted) {
        std::stable_sort(cells.begin(), cells.end(), [](const PlacedCell &a, const PlacedCell &b) {
            return a.row < b.row || (a.row == b.row && a.column < b.column);
        });
        int kept = 0;
        for (int i = 0; i < cells.size(); ++i) {
            if (kept > 0 && cells[kept - 1].row == cells[i].row
                && cells[kept - 1].column == cells[i].column)
                cells[kept - 1] = cells[i];
            else
                cells[kept++] = cells[i];
        }
        cells.resize(kept);
    }
    if (!cells.isEmpty()) {
        sheet->firstRow = collector.firstRow;
        sheet->rowEnd = collector.lastRow + 1;
        sheet->firstColumn = collector.firstColumn;
        sheet->columnEnd = collector.lastColumn + 1;
    }
    return true;
}

namespace {

// Largest sheet part read as a stream: it is never held, so the cap bounds
// the time a damaged or hostile package can take, not the room.
constexpr qint64 kStreamPartLimit = WorkbookLimits::kStreamedSheetBytes;
constexpr int kStreamSlice = XlsxSlices::kSlice;
constexpr int kFirstStreamSlice = XlsxSlices::kFirstSlice;
using namespace XlsxSlices;

// The cells of the rectangle from column A and the first row to the far
// corner of the <dimension> the bytes before a sheet's rows hold; 0 when
// they hold none that can be read.
qint64 claimedCells(const QByteArray &head)
{
    QByteArray name;
    bool empty = false;
    int start = -1;
    const int end = findStartTag(head, QByteArrayLiteral("dimension"), &name, &empty, &start);
    if (end < 0)
        return 0;
    const QByteArray tag = head.mid(start, end - start);
    const int ref = tag.indexOf(" ref=");
    if (ref < 0 || ref + 6 >= tag.size())
        return 0;
    const int close = tag.indexOf(tag.at(ref + 5), ref + 6);
    const QList<QByteArray> corners = tag.mid(ref + 6, close - ref - 6).split(':');
    int firstRow, firstColumn, lastRow, lastColumn;
    if (corners.size() != 2
        || !parseCellReference(QString::fromLatin1(corners.at(0)), &firstRow, &firstColumn)
        || !parseCellReference(QString::fromLatin1(corners.at(1)), &lastRow, &lastColumn))
        return 0;
    return qint64(qMax(lastRow - firstRow, 0) + 1) * (qMax(lastColumn, firstColumn) + 1);
}

// Puts the cells into rows, in the order they come, and hands each row on
// once a later row begins.
class RowStreamer
{
public:
    RowStreamer(const XlsxReader::RowHandler &onRow, int *firstRow)
        : m_onRow(onRow), m_firstRow(firstRow)
    {
    }

    QString error;
    bool stopped = false;

    bool put(const XlsxReader::PlacedCell &placed, double position)
    {
        if (placed.row != m_row) {
            if (m_row >= 0 && placed.row < m_row) {
                error =
                    QStringLiteral("row %1 comes after row %2").arg(placed.row + 1).arg(m_row + 1);
                return false;
            }
            if (m_row >= 0) {
                if (!hand(position))
                    return false;
                for (int r = m_row + 1; r < placed.row; ++r) {
                    if (!hand(position))
                        return false;
                }
            } else {
                *m_firstRow = placed.row;
            }
            m_row = placed.row;
        }
        QVariant value;
        switch (placed.cell.type) {
        case WorkbookCell::Number:
            value = placed.cell.number;
            break;
        case WorkbookCell::Text:
            value = placed.cell.text;
            break;
        default:
            value = m_emptyText;
            break;
        }
        while (m_current.size() < placed.column)
            m_current.append(m_emptyText);
        if (placed.column < m_current.size())
            m_current[placed.column] = value;
        else
            m_current.append(value);
        return true;
    }

    bool finish(double position) { return m_row < 0 || hand(position); }

private:
    bool hand(double position)
    {
        QVariantList row;
        row.swap(m_current);
        if (!m_onRow(row, position)) {
            stopped = true;
            return false;
        }
        return true;
    }

    const XlsxReader::RowHandler &m_onRow;
    int *m_firstRow;
    const QVariant m_emptyText = QString();
    QVariantList m_current;
    int m_row = -1;
};

} // namespace

bool XlsxReader::streamRows(QIODevice *device, const RowHandler &onRow)
{
    m_firstStreamedRow = -1;
    Zip zip;
    Package package;
    if (!openPackage(device, zip, &package))
        return false;
    bool found = false;
    unz_file_info64 info;
    if (!openPart(zip, package.sheetPart, true, &found, &info, kStreamPartLimit))
        return false;
    ZipEntryDevice entry(zip.handle, kStreamPartLimit);
    entry.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const double declared = double(qMax<ZPOS64_T>(info.uncompressed_size, 1));

    QVector<PlacedCell> cells;
    CellCollector collector(package.sharedStrings, package.date1904,
                            std::numeric_limits<qint64>::max(), &cells);
    collector.part = package.sheetPart;
    RowStreamer rows(onRow, &m_firstStreamedRow);
    XlsxSheetScan scanner;
    qint64 consumed = 0;

    // The rows handed over start at column A and go down to the last used
    // row: their rectangle has a limit, checked against what the sheet
    // claims (its <dimension>) before the first row and as the cells come.
    int firstRow = -1;
    int lastColumn = 0;
    const auto failOnRange = [&] {
        WorkbookLimitHit hit;
        hit.kind = WorkbookLimitHit::Count;
        hit.part = package.sheetPart;
        hit.limit = WorkbookLimits::kStreamedCells;
        return failOnLimit(hit, QStringLiteral("the rows of part %1 span more than %2 cells")
                                    .arg(package.sheetPart)
                                    .arg(hit.limit));
    };

    // One complete document: the scanner reads it, or the full reader when
    // it holds more than the scanner reads; its cells then go into rows.
    const auto readDocument = [&](const QByteArray &xml, double position) {
        cells.clear();
        const QPair<int, int> at = collector.position();
        const XlsxSheetScan::Result scanned = scanCells(scanner, xml, collector);
        if (scanned == XlsxSheetScan::Stopped)
            return failOnLimit(collector.limitHit, collector.error);
        if (scanned == XlsxSheetScan::Unsupported) {
            cells.clear();
            collector.setPosition(at);
            QString error;
            if (!readCellsFully(xml, package.sheetPart, collector, &error))
                return failOnLimit(collector.limitHit, error);
        }
        for (const PlacedCell &cell : qAsConst(cells)) {
            if (firstRow < 0)
                firstRow = cell.row;
            lastColumn = qMax(lastColumn, cell.column);
            if (qint64(cell.row - firstRow + 1) * (lastColumn + 1) > WorkbookLimits::kStreamedCells)
                return failOnRange();
            if (!rows.put(cell, position))
                return rows.stopped || fail(rows.error);
        }
        cells.clear();
        return true;
    };

    // The part is cut between rows: each slice is scanned as a document of
    // its own, the part's beginning up to the start tag of <sheetData> in
    // front of its rows, the end tags of <sheetData> and the root behind.
    QByteArray pending;
    QByteArray head;
    QByteArray tail;
    QByteArray rowTag;
    std::unique_ptr<TagStarts> rowStarts;
    bool ended = false;
    int slice = kFirstStreamSlice;
    // A row, or what comes before the first row or after the last, that
    // holds more than the row limit is refused as soon as that is clear.
    const auto failOnRowSize = [&] {
        WorkbookLimitHit hit;
        hit.kind = WorkbookLimitHit::Row;
        hit.part = package.sheetPart;
        hit.row = rowTag.isEmpty() ? 1 : rowNumberAt(pending, rowTag);
        if (hit.row <= 0)
            hit.row = collector.position().first + 2;
        hit.limit = WorkbookLimits::kRowBytes;
        return failOnLimit(hit, QStringLiteral("row %1 of part %2 holds more than %3 bytes")
                                    .arg(hit.row)
                                    .arg(package.sheetPart)
                                    .arg(hit.limit));
    };
    while (!ended && !rows.stopped) {
        const int had = pending.size();
        pending.resize(had + slice);
        const qint64 got = entry.read(pending.data() + had, slice);
        pending.resize(had + int(qMax<qint64>(got, 0)));
        if (got <= 0) {
            ended = true;
            if (entry.overLimit())
                return failOnPartSize(package.sheetPart, kStreamPartLimit,
                                      QStringLiteral("part %1 unzips beyond %2 bytes")
                                          .arg(package.sheetPart)
                                          .arg(kStreamPartLimit));
            if (entry.failed())
                return fail(QStringLiteral("part %1 is damaged").arg(package.sheetPart));
        } else {
            consumed += got;
        }
        if (head.isEmpty() && !ended) {
            QByteArray sheetData;
            bool empty = false;
            int start = -1;
            const int end =
                findStartTag(pending, QByteArrayLiteral("sheetData"), &sheetData, &empty, &start);
            const QByteArray root = end < 0 || empty ? QByteArray() : rootName(pending);
            if (root.isEmpty()) {
                // Read on; without rows the part is read whole.
                if (pending.size() > WorkbookLimits::kRowBytes)
                    return failOnRowSize();
                slice = kStreamSlice;
                continue;
            }
            if (claimedCells(pending.left(start)) > WorkbookLimits::kStreamedCells)
                return failOnRange();
            // In front of each slice: what comes before the root's start tag
            // ends, and the start tag of <sheetData>; the elements between
            // hold no rows.
            const int rootEnd = endOfStartTag(pending, pending.indexOf("<" + root));
            head = rootEnd > 0 && rootEnd <= start
                       ? pending.left(rootEnd) + pending.mid(start, end - start)
                       : pending.left(end);
            if (head.size() > kStreamSlice)
                return failOnRowSize();
            pending.remove(0, end);
            tail = "</" + sheetData + "></" + root + ">";
            const int colon = sheetData.indexOf(':');
            rowTag = "<" + (colon < 0 ? QByteArray() : sheetData.left(colon + 1)) + "row";
            rowStarts.reset(new TagStarts(rowTag));
        }
        if (ended) {
            if (!readDocument(head + pending, 1.0))
                return false;
            pending.clear();
            break;
        }
        rowStarts->search(pending);
        if (pending.size() < slice)
            continue;
        const int cut = rowStarts->last();
        if (cut <= 0) {
            // A row longer than the slice: read on, up to the row limit.
            if (pending.size() > WorkbookLimits::kRowBytes)
                return failOnRowSize();
            slice = kStreamSlice;
            continue;
        }
        if (!readDocument(head + pending.left(cut) + tail, qMin(1.0, consumed / declared)))
            return false;
        pending.remove(0, cut);
        rowStarts->dropped(cut);
        slice = kStreamSlice;
    }
    const int closed = unzCloseCurrentFile(zip.handle);
    if (rows.stopped)
        return true;
    if (closed != UNZ_OK)
        return fail(QStringLiteral("part %1 is damaged").arg(package.sheetPart));
    if (!rows.finish(1.0))
        return rows.stopped || fail(rows.error);
    return true;
}
