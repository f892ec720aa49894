/*
 * Turns a template's compound file and a set of cells into the bytes of a filled workbook. build()
 * runs the reading steps in a fixed order, since each leaves members the next ones need: the
 * stream, the globals, the sheets' places, the shared strings, the first sheet's cells.
 * placeCells() then merges the new cells into m_rows and collects their texts in m_shared, and
 * firstSheet() and workbookStream() write from that state. Positions in the records refer to
 * m_stream, the old stream, which stays unchanged while the new one is put together. A step that
 * fails sets m_error through fail() and stops the chain.
 */
#include "XlsTemplate.h"

#include <QHash>

#include <algorithm>

#include "CfbFile.h"
#include "XlsWriter.h"

using namespace XlsBiff;

namespace {

// Largest template read.
const int kMaxTemplateSize = 256 << 20;

const char kDamaged[] = "the template is damaged: ";

// The types listed share one start: row, column and format, two bytes each. readFirstSheet() and
// placeCells() read those fields without looking at the type again, so a type added here must have
// the same layout.
bool isCellRecord(quint16 type)
{
    switch (type) {
    case kBlank:
    case kNumber:
    case kLabel:
    case kBoolErr:
    case kFormula:
    case kRk:
    case kMulRk:
    case kMulBlank:
    case kLabelSst:
    case kRString:
        return true;
    default:
        return false;
    }
}

// Records that belong to the formula cell before them.
bool isFormulaPart(quint16 type)
{
    // CONTINUE is not listed because it may follow many kinds of record; readFirstSheet() counts
    // it as a part when it comes right after a cell or its parts.
    return type == kString || type == kArray || type == kShrFmla || type == kTable;
}

// Records that follow the cells of a sheet: a sheet without cells gets its
// table of cells before the first of them.
bool followsCells(quint16 type)
{
    // Serves a sheet that has no cells or row records; otherwise the first of those decides where
    // the table goes.
    return type == kWindow2 || type == kMergedCells || type == kMsoDrawing || type == kObj
           || type == kNote || type == kTxo || type == kEof;
}

// Where each text of a template's table of shared strings starts (piece and
// offset in its data), checked to run exactly to the end of the SST record
// and its CONTINUE records, so that texts added after them get the indexes
// that follow.
bool walkSst(const QByteArray &stream, const QVector<Record> &pieces, quint32 count,
             QVector<QPair<int, int>> *starts)
{
    // The walk is a pair, the piece and the offset in its data, and moves through the pieces as if
    // they were joined. Each text takes at least three bytes, so a false count runs out of pieces
    // and gives false instead of looping on.
    int piece = 0;
    int at = 8; // after the totals
    auto length = [&](int p) { return pieces.at(p).length; };
    auto byteAt = [&](int p, int offset) {
        return stream.constData() + pieces.at(p).dataAt() + offset;
    };
    // Formatting runs and extended data cross into the next piece without an option byte, unlike
    // characters, so this steps over plain bytes. A piece without data is passed over by the same
    // loop.
    auto skipBytes = [&](qint64 n) {
        while (n > 0) {
            if (at >= length(piece)) {
                if (++piece >= pieces.size())
                    return false;
                at = 0;
                continue;
            }
            const int take = int(qMin<qint64>(n, length(piece) - at));
            at += take;
            n -= take;
        }
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        // A text may begin exactly where a piece ends; its start then belongs to the next piece,
        // at offset 0.
        if (at >= length(piece)) {
            if (++piece >= pieces.size())
                return false;
            at = 0;
        }
        // The three bytes are the character count and the options. They must lie in one piece, as
        // must the two optional counts after them.
        if (length(piece) - at < 3)
            return false;
        starts->append({piece, at});
        const char *h = byteAt(piece, at);
        int left = u16(h);
        const quint8 options = quint8(h[2]);
        at += 3;
        quint32 runs = 0, extended = 0;
        // The counts of runs and of extended bytes stand before the characters, but the data they
        // count comes after them. A one-byte text of 3 characters with 2 runs takes 3 + 2 + 3 + 8
        // = 16 bytes.
        if (options & 0x08) {
            if (length(piece) - at < 2)
                return false;
            runs = u16(byteAt(piece, at));
            at += 2;
        }
        if (options & 0x04) {
            if (length(piece) - at < 4)
                return false;
            extended = u32(byteAt(piece, at));
            at += 4;
        }
        bool wide = options & 0x01;
        while (left > 0) {
            if (at >= length(piece)) {
                // The characters go on after an option byte of their own.
                if (++piece >= pieces.size() || length(piece) < 1)
                    return false;
                // The width is read anew at each crossing, because a text may begin with one-byte
                // characters and go on with two-byte ones.
                wide = quint8(*byteAt(piece, 0)) & 0x01;
                at = 1;
            }
            const int width = wide ? 2 : 1;
            // Takes as many whole characters as the piece still holds. With 3 wide characters left
            // and 5 bytes in the piece, two are taken, and the odd byte then gives n == 0 and a
            // refusal, since a character may not be split between pieces.
            const int n = qMin(left, (length(piece) - at) / width);
            if (n == 0)
                return false;
            at += n * width;
            left -= n;
        }
        if (!skipBytes(qint64(runs) * 4 + extended))
            return false;
    }
    // Bytes left over would sit between the template's texts and the added ones, and a reader
    // would take them for the next text.
    return piece == pieces.size() - 1 && at == length(piece);
}

} // namespace

bool XlsTemplateFill::fail(const QString &error)
{
    m_error = error;
    return false;
}

// The members are filled but not reset here, so an object serves for one build. *file is assigned
// at the very end, after the template has passed all the reading steps.
bool XlsTemplateFill::build(const QByteArray &templateFile, const WorkbookSheet &cells,
                            QByteArray *file)
{
    if (templateFile.size() > kMaxTemplateSize)
        return fail(QStringLiteral("the template is larger than %1 bytes").arg(kMaxTemplateSize));
    if (!readCompound(templateFile) || !readGlobals() || !readParts() || !readTexts()
        || !readFirstSheet() || !placeCells(cells))
        return false;
    // The other entries keep the data that readCompound() stored, so the workbook stream is the
    // one whose bytes change.
    m_entries[m_workbookEntry].data = workbookStream(firstSheet(cells));
    QString error;
    *file = CfbWriter::build(m_entries, &error);
    if (file->isEmpty())
        return fail(QLatin1String(kDamaged) + error);
    return true;
}

// Every directory entry as stored, the streams' bytes, the workbook stream.
bool XlsTemplateFill::readCompound(const QByteArray &templateFile)
{
    CfbFile cfb;
    QString error;
    if (!cfb.open(templateFile, &error))
        return fail(QStringLiteral("the template is no workbook: ") + error);
    for (int i = 0; i < cfb.entryCount(); ++i) {
        // The raw directory entry is kept whole, so names, order and tree links can go back as
        // they were. Data is read for streams (type 2) and stays empty for other entries.
        CfbWriter::Entry e{cfb.entryBytes(i), {}};
        if (e.raw.at(0x42) == 2) {
            if (!cfb.readEntry(i, &e.data, &error))
                return fail(QStringLiteral("a stream of the template cannot be read: ") + error);
            // The length field counts bytes and includes the closing zero: "Workbook" is stored as
            // 18, which gives 18 / 2 - 1 = 8 characters. The bounds keep a false length inside the
            // 32 characters of the name field.
            const int nameChars = qBound(0, u16(e.raw.constData() + 0x40) / 2 - 1, 31);
            QString name;
            for (int c = 0; c < nameChars; ++c)
                name.append(QChar(u16(e.raw.constData() + 2 * c)));
            if (m_workbookEntry < 0
                && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0)
                m_workbookEntry = i;
        }
        m_entries.append(e);
    }
    if (m_workbookEntry < 0)
        return fail(QStringLiteral("the template has no workbook stream of the BIFF8 format"));
    m_stream = m_entries.at(m_workbookEntry).data;
    return true;
}

bool XlsTemplateFill::readGlobals()
{
    const QString damaged = QLatin1String(kDamaged);
    if (!readPart(m_stream, 0, &m_globals, nullptr)
        || !isBiff8Bof(m_stream, m_globals.first(), kGlobals))
        return fail(damaged + QStringLiteral("no BIFF8 workbook globals"));
    // Notes indexes into m_globals, not positions in the stream, so that workbookStream() can
    // recognise the records while it copies them.
    for (int i = 0; i < m_globals.size(); ++i) {
        const Record &r = m_globals.at(i);
        if (r.type == kFilePass)
            return fail(QStringLiteral("the template is encrypted"));
        if (r.type == kXf)
            ++m_xfCount;
        if (r.type == kBoundSheet) {
            // The first four bytes hold the sheet's offset, which readParts() reads and
            // workbookStream() overwrites, so they must exist.
            if (r.length < 6)
                return fail(damaged + QStringLiteral("BOUNDSHEET too short"));
            m_boundSheets.append(i);
        }
        // The first SST counts. The CONTINUE records right behind it are part of the same table,
        // and m_sstEnd is the index after the last of them.
        if (r.type == kSst && m_sstAt < 0) {
            if (r.length < 8)
                return fail(damaged + QStringLiteral("SST too short"));
            m_sstAt = i;
            m_sstEnd = i + 1;
            while (m_sstEnd < m_globals.size() && m_globals.at(m_sstEnd).type == kContinue)
                ++m_sstEnd;
        }
    }
    if (m_boundSheets.isEmpty())
        return fail(damaged + QStringLiteral("no sheet"));
    return true;
}

// Matches the exact start of a part; an offset into the middle of a sheet gives -1 like one
// outside the stream.
int XlsTemplateFill::partAt(quint32 offset) const
{
    for (int i = 0; i < m_parts.size(); ++i) {
        if (quint32(m_parts.at(i).start) == offset)
            return i;
    }
    return -1;
}

// The parts after the globals: sheets, each from its BOF to its EOF, then
// whatever follows them, kept as it is. Every sheet offset must name one.
bool XlsTemplateFill::readParts()
{
    int pos = m_globals.last().end();
    // Stops at the first record that is no BOF or cannot be read. What lies from there on becomes
    // the tail, which is copied without being interpreted.
    for (Record r; recordAt(m_stream, pos, &r) && r.type == kBof;) {
        QVector<Record> records;
        if (!readPart(m_stream, pos, &records, nullptr))
            return fail(QLatin1String(kDamaged) + QStringLiteral("a sheet ends without EOF"));
        m_parts.append({pos, records.last().end()});
        pos = records.last().end();
    }
    m_tailAt = pos;
    // With this check done, workbookStream() finds a new place for each old offset it looks up.
    for (int i : qAsConst(m_boundSheets)) {
        if (partAt(u32(m_stream.constData() + m_globals.at(i).dataAt())) < 0)
            return fail(QLatin1String(kDamaged)
                        + QStringLiteral("a sheet offset points to no sheet"));
    }
    // The first sheet is the one the first BOUNDSHEET names, which need not be the part that
    // stands first in the stream.
    m_firstPart = partAt(u32(m_stream.constData() + m_globals.at(m_boundSheets.first()).dataAt()));
    return true;
}

bool XlsTemplateFill::readTexts()
{
    // Without an SST the old count stays 0, so the new texts are numbered from 0 and
    // workbookStream() makes a table for them.
    if (m_sstAt < 0)
        return true;
    const char *h = m_stream.constData() + m_globals.at(m_sstAt).dataAt();
    m_oldTotal = u32(h);
    m_oldCount = u32(h + 4);
    if (!walkSst(m_stream, m_globals.mid(m_sstAt, m_sstEnd - m_sstAt), m_oldCount, &m_oldStarts))
        return fail(QLatin1String(kDamaged) + QStringLiteral("the shared strings do not add up"));
    return true;
}

// The first sheet's records and its cells by row. Row records, cells and
// the records that belong to them are taken out wherever they stand; the
// new table of cells goes where the first of them stood.
bool XlsTemplateFill::readFirstSheet()
{
    const QString damaged = QLatin1String(kDamaged);
    // The result needs no check: readParts() has already read the same part from the same position
    // with success.
    readPart(m_stream, m_parts.at(m_firstPart).start, &m_sheet, &m_depths);
    if (!isBiff8Bof(m_stream, m_sheet.first(), kWorksheet))
        return fail(damaged + QStringLiteral("the first sheet is no BIFF8 worksheet"));
    m_taken.fill(false, m_sheet.size());
    int tailStop = -1;
    int unitRow = -1; // row of the cell record just read, -1 after any other
    for (int i = 1; i < m_sheet.size(); ++i) {
        const Record &r = m_sheet.at(i);
        // Records at another depth, such as those of a chart nested in the sheet, are not the
        // sheet's cells. They are not marked as taken and are copied in place.
        if (m_depths.at(i) != 1) {
            unitRow = -1;
            continue;
        }
        const char *d = m_stream.constData() + r.dataAt();
        const bool part = isFormulaPart(r.type) || (r.type == kContinue && unitRow >= 0);
        if (r.type == kRow || isCellRecord(r.type) || part || r.type == kDbCell
            || r.type == kIndex) {
            // INDEX is taken out but does not mark the table's place: it stands before DIMENSIONS,
            // and a table placed there would fail the check at the end.
            m_taken[i] = true;
            if (m_tableAt < 0 && r.type != kIndex)
                m_tableAt = i;
        }
        if (r.type == kDimensions && m_dimensionsAt < 0) {
            if (r.length < 14)
                return fail(damaged + QStringLiteral("DIMENSIONS too short"));
            m_dimensionsAt = i;
        } else if (r.type == kRow) {
            if (r.length != 16)
                return fail(damaged + QStringLiteral("ROW of %1 bytes").arg(r.length));
            // Kept with its four-byte header, which is why placeCells() patches the columns at 6
            // and 8. When a row has two ROW records, the later one stays.
            m_rows[u16(d)].rowRecord = m_stream.mid(r.start, r.end() - r.start);
        } else if (isCellRecord(r.type)) {
            if (r.length < 6)
                return fail(damaged + QStringLiteral("cell record too short"));
            CellUnit unit;
            unit.first = unit.last = u16(d + 2);
            if (r.type == kMulRk || r.type == kMulBlank) {
                // Both records hold row, first column and last column (6 bytes) around their
                // entries, of 6 bytes for MULRK and 2 for MULBLANK. A MULRK of 24 bytes has (24 -
                // 6) / 6 = 3 cells, so from column 2 it reaches column 4. The last column is
                // worked out from the size, not read from the record.
                const int each = r.type == kMulRk ? 6 : 2;
                if ((r.length - 6) % each != 0 || r.length < 6 + each)
                    return fail(damaged + QStringLiteral("MULRK or MULBLANK of a wrong size"));
                unit.last = unit.first + (r.length - 6) / each - 1;
            }
            if (unit.last >= XlsWriter::kMaxColumns)
                return fail(damaged + QStringLiteral("a cell past the last column"));
            unit.bytes = m_stream.mid(r.start, r.end() - r.start);
            unitRow = u16(d);
            m_rows[unitRow].units.append(unit);
            continue;
        } else if (part) {
            // Belongs to the cell record before it; one without is dropped.
            if (unitRow < 0)
                continue;
            // unitRow is set right after a unit is appended to that row, so last() exists and is
            // the cell just read. It stays set here, so a STRING and its CONTINUE both join the
            // same formula.
            CellUnit &owner = m_rows[unitRow].units.last();
            owner.bytes.append(m_stream.constData() + r.start, r.end() - r.start);
            // STRING and CONTINUE carry data of this one cell. The other kinds can serve further
            // cells too, so placeCells() refuses to replace the cell that holds them.
            if (r.type != kString && r.type != kContinue)
                owner.sharedFormula = true;
            continue;
        } else if (tailStop < 0 && m_dimensionsAt >= 0 && followsCells(r.type)) {
            tailStop = i;
        }
        unitRow = -1;
    }
    if (m_dimensionsAt < 0)
        return fail(damaged + QStringLiteral("the first sheet has no DIMENSIONS"));
    // For a sheet without cells or row records the table goes before the first record that has to
    // follow the cells, or else before the part's last record.
    if (m_tableAt < 0)
        m_tableAt = tailStop >= 0 ? tailStop : m_sheet.size() - 1;
    if (m_tableAt < m_dimensionsAt)
        return fail(damaged + QStringLiteral("cells before DIMENSIONS"));
    return true;
}

// Splits a MULRK or MULBLANK into one record per cell.
QVector<XlsTemplateFill::CellUnit> XlsTemplateFill::splitMultiple(const CellUnit &unit)
{
    QVector<CellUnit> cells;
    // Past the header come row and first column, then the entries. For a MULRK from column 2, the
    // entry for column 4 starts at d + 4 + 12: two bytes of format, then the four bytes of the
    // value, copied as they are so that the number stays the same.
    const char *d = unit.bytes.constData() + 4;
    const int row = u16(d);
    const bool rk = u16(unit.bytes.constData()) == kMulRk;
    for (int c = unit.first; c <= unit.last; ++c) {
        CellUnit one;
        one.first = one.last = c;
        if (rk) {
            const char *entry = d + 4 + 6 * (c - unit.first);
            one.bytes = singleCell(kRk, row, c, u16(entry), entry + 2, 4);
        } else {
            one.bytes = singleCell(kBlank, row, c, u16(d + 4 + 2 * (c - unit.first)), nullptr, 0);
        }
        cells.append(one);
    }
    return cells;
}

// The new cells into the rows: a cell they meet goes (a MULRK or MULBLANK is
// split first) and lends its format; the new texts are numbered after the
// template's own; each row's record spans its cells.
bool XlsTemplateFill::placeCells(const WorkbookSheet &cells)
{
    // A new cell that meets no template cell uses the default format if the template has that many
    // formats, else format 0.
    const quint16 cellXf = m_xfCount > int(kDefaultCellXf) ? kDefaultCellXf : 0;
    const auto &newRows = cells.rows();
    for (auto row = newRows.constBegin(); row != newRows.constEnd(); ++row) {
        if (row->isEmpty())
            continue;
        TemplateRow &target = m_rows[row.key()];
        QVector<CellUnit> kept;
        QHash<int, quint16> formats;
        for (const CellUnit &unit : qAsConst(target.units)) {
            // Finds the first new cell at or after the unit's first column. For a unit over
            // columns 2 to 4 and new cells in 1 and 6 it finds 6, which is past 4, so the unit
            // stays whole.
            const auto hit = row->lowerBound(unit.first);
            if (hit == row->constEnd() || hit.key() > unit.last) {
                kept.append(unit);
                continue;
            }
            if (unit.sharedFormula)
                return fail(QStringLiteral("a cell to be written holds a shared formula"));
            const QVector<CellUnit> pieces =
                unit.first == unit.last ? QVector<CellUnit>{unit} : splitMultiple(unit);
            for (const CellUnit &piece : pieces) {
                if (!row->contains(piece.first)) {
                    kept.append(piece);
                    continue;
                }
                // The format is at 8: four bytes of header, two of row, two of column. Splitting
                // has given each piece a single column, so it can be the key.
                formats.insert(piece.first, u16(piece.bytes.constData() + 8));
                // A replaced text cell no longer refers to the shared strings; the count lowers
                // the total that workbookStream() writes.
                if (u16(piece.bytes.constData()) == kLabelSst)
                    ++m_replacedTexts;
            }
        }
        // Text indexes go on from the template's count: with 10 old texts the first new one is 10.
        // Texts are not compared with the template's own, so an equal one gets a second entry. A
        // cell that is neither text nor number removes the one it met and writes nothing.
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            CellUnit unit;
            unit.first = unit.last = cell.key();
            const quint16 xf = formats.value(cell.key(), cellXf);
            if (cell->type == WorkbookCell::Text)
                unit.bytes =
                    labelSst(row.key(), cell.key(), xf, m_oldCount + m_shared.add(cell->text));
            else if (cell->type == WorkbookCell::Number)
                unit.bytes = numberCell(row.key(), cell.key(), xf, cell->number);
            else
                continue;
            kept.append(unit);
        }
        // The new cells were appended behind the kept ones, but a row's cells must stand in column
        // order.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const CellUnit &a, const CellUnit &b) { return a.first < b.first; });
        target.units = kept;
        if (kept.isEmpty())
            continue;
        // The end is one past the last column: cells in 2 to 4 and 7 give 2 and 8. In a row record
        // of the template just these two fields change, so the row's height and format stay.
        const int firstColumn = kept.first().first;
        int columnEnd = 0;
        for (const CellUnit &unit : qAsConst(kept))
            columnEnd = qMax(columnEnd, unit.last + 1);
        if (target.rowRecord.isEmpty()) {
            target.rowRecord = rowRecord(row.key(), firstColumn, columnEnd);
        } else {
            put16(target.rowRecord, 6, quint16(firstColumn));
            put16(target.rowRecord, 8, quint16(columnEnd));
        }
    }
    // Added in 64 bits, because the count comes from the template and a 32-bit sum could wrap
    // round to a small number.
    if (quint64(m_oldCount) + quint64(m_shared.texts.size()) > 0xFFFFFFFFu)
        return fail(QLatin1String(kDamaged) + QStringLiteral("too many shared strings"));
    return true;
}

// The first sheet as it will be written: its records as they were, the new
// table of cells in place of the old one, the used range grown.
QByteArray XlsTemplateFill::firstSheet(const WorkbookSheet &cells) const
{
    QByteArray out;
    for (int i = 0; i < m_sheet.size(); ++i) {
        const Record &r = m_sheet.at(i);
        // Comes before the test for taken records, because the record at m_tableAt is usually a
        // taken one and skipping it first would lose the table. In a sheet without cells that
        // record is kept and follows the table.
        if (i == m_tableAt) {
            QMap<int, XlsBiff::SheetRow> table;
            for (auto row = m_rows.constBegin(); row != m_rows.constEnd(); ++row) {
                XlsBiff::SheetRow &rowOut = table[row.key()];
                rowOut.rowRecord = row->rowRecord;
                for (const CellUnit &unit : row->units)
                    rowOut.cells.append(unit.bytes);
            }
            addCellTable(out, table);
        }
        if (m_taken.at(i))
            continue;
        if (i != m_dimensionsAt) {
            out.append(m_stream.constData() + r.start, r.end() - r.start);
            continue;
        }
        const char *d = m_stream.constData() + r.dataAt();
        // The stored bounds are 32-bit values from the template; they are limited before they
        // become int.
        int firstRow = int(qMin<quint32>(u32(d), XlsWriter::kMaxRows));
        int rowEnd = int(qMin<quint32>(u32(d + 4), XlsWriter::kMaxRows));
        int firstColumn = qMin<int>(u16(d + 8), XlsWriter::kMaxColumns);
        int columnEnd = qMin<int>(u16(d + 10), XlsWriter::kMaxColumns);
        // An empty range is turned inside out, so that the minimum and maximum below take the new
        // cells' bounds alone. With new cells in rows 3 to 5 the range becomes 3 to 6 and not 0 to
        // 6. If there are no new cells either, it is set back to zeros.
        if (rowEnd <= firstRow || columnEnd <= firstColumn) {
            firstRow = firstColumn = XlsWriter::kMaxRows;
            rowEnd = columnEnd = 0;
        }
        if (!cells.isEmpty()) {
            firstRow = qMin(firstRow, cells.firstRow());
            rowEnd = qMax(rowEnd, cells.rowEnd());
            firstColumn = qMin(firstColumn, cells.firstColumn());
            columnEnd = qMax(columnEnd, cells.columnEnd());
        }
        if (rowEnd == 0)
            firstRow = firstColumn = 0;
        QByteArray data = m_stream.mid(r.dataAt(), r.length);
        data.replace(0, 14, dimensions(firstRow, rowEnd, firstColumn, columnEnd));
        addRecord(out, kDimensions, data);
    }
    return out;
}

// The workbook stream as it will be written: the globals with the table of
// texts grown and its index made anew, the sheets' offsets following their
// new places.
QByteArray XlsTemplateFill::workbookStream(const QByteArray &firstSheet) const
{
    // The globals are written first, because their new length decides where the sheets begin. The
    // offsets in them are noted on the way and filled in at the end.
    QByteArray out;
    QVector<QPair<int, quint32>> sheetOffsets; // where an offset is written, the old value
    auto addNewTexts = [&](SstLayout &layout, QVector<QPair<quint32, quint16>> *starts) {
        for (const QString &text : qAsConst(m_shared.texts))
            layout.add(text);
        addSstRecords(out, layout, starts);
        addRecord(out, kExtSst, extSst(*starts));
    };
    for (int i = 0; i < m_globals.size(); ++i) {
        const Record &r = m_globals.at(i);
        // The old pieces are copied whole and the new texts go into CONTINUE records behind them,
        // so the template's texts keep their indexes and the recorded offsets in their pieces.
        if (i == m_sstAt) {
            QVector<QPair<quint32, quint16>> starts;
            QVector<int> pieceAt;
            for (int j = m_sstAt; j < m_sstEnd; ++j) {
                const Record &piece = m_globals.at(j);
                pieceAt.append(out.size());
                out.append(m_stream.constData() + piece.start, piece.end() - piece.start);
            }
            // A total of 10 with 3 replaced and 5 new uses becomes 12. qMin keeps the subtraction
            // from wrapping when the template states a smaller total than the cells replaced.
            put32(out, pieceAt.first() + 4,
                  m_oldTotal - qMin(m_oldTotal, m_replacedTexts) + m_shared.uses);
            put32(out, pieceAt.first() + 8, m_oldCount + quint32(m_shared.texts.size()));
            // The index needs a position in the stream and one in the record, both counting the
            // header: a text at offset 8 of a piece written at 1000 gives 1012 and 12.
            for (const auto &start : qAsConst(m_oldStarts))
                starts.append({quint32(pieceAt.at(start.first) + 4 + start.second),
                               quint16(4 + start.second)});
            SstLayout layout(kContinue, {});
            if (m_shared.texts.isEmpty())
                addRecord(out, kExtSst, extSst(starts));
            else
                addNewTexts(layout, &starts);
            continue;
        }
        // The CONTINUE records of the shared strings were copied with the SST above, and the old
        // index would hold outdated positions.
        if ((i > m_sstAt && i < m_sstEnd) || r.type == kExtSst)
            continue;
        if (r.type == kEof && m_sstAt < 0 && !m_shared.texts.isEmpty()) {
            QByteArray header;
            add32(header, m_shared.uses);
            add32(header, quint32(m_shared.texts.size()));
            SstLayout layout(kSst, header);
            QVector<QPair<quint32, quint16>> starts;
            addNewTexts(layout, &starts);
        }
        // Noted before the record is appended, so out.size() is its start and 4 more skips the
        // header. The old offset is kept as the key to the sheet's new place.
        if (r.type == kBoundSheet)
            sheetOffsets.append({out.size() + 4, u32(m_stream.constData() + r.dataAt())});
        out.append(m_stream.constData() + r.start, r.end() - r.start);
    }

    QHash<quint32, quint32> moved;
    for (int i = 0; i < m_parts.size(); ++i) {
        const Part &part = m_parts.at(i);
        moved.insert(quint32(part.start), quint32(out.size()));
        if (i == m_firstPart)
            out.append(firstSheet);
        else
            out.append(m_stream.constData() + part.start, part.end - part.start);
    }
    out.append(m_stream.constData() + m_tailAt, m_stream.size() - m_tailAt);
    for (const auto &offset : qAsConst(sheetOffsets))
        put32(out, offset.first, moved.value(offset.second));
    padStream(out);
    return out;
}
