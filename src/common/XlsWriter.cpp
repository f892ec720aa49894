#include "XlsWriter.h"

#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "CfbFile.h"
#include "CfbWriter.h"

namespace {

enum RecordType : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kIndex = 0x020B,
    kDbCell = 0x00D7,
    kRow = 0x0208,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kLabelSst = 0x00FD,
    kRString = 0x00D6,
    kArray = 0x0221,
    kShrFmla = 0x04BC,
    kTable = 0x0236,
    kMergedCells = 0x00E5,
    kMsoDrawing = 0x00EC,
    kObj = 0x005D,
    kNote = 0x001C,
    kTxo = 0x01B6,
};

const quint16 kBiff8 = 0x0600;
const quint16 kGlobals = 0x0005;
const quint16 kWorksheet = 0x0010;

// Largest data of one record, and the smallest workbook stream (smaller ones
// would go into the compound file's mini stream, which some readers refuse
// for the workbook).
const int kMaxRecordData = 8224;
const int kMinStreamSize = 4096;
// Rows of one block of row records and their cells.
const int kRowBlock = 32;
// Largest template read.
const int kMaxTemplateSize = 256 << 20;

// The cell format every new cell of a new book uses: the 16th format, the
// first that is no style.
const quint16 kDefaultCellXf = 15;

void add16(QByteArray &b, quint16 v)
{
    uchar bytes[2];
    qToLittleEndian(v, bytes);
    b.append(reinterpret_cast<const char *>(bytes), 2);
}

void add32(QByteArray &b, quint32 v)
{
    uchar bytes[4];
    qToLittleEndian(v, bytes);
    b.append(reinterpret_cast<const char *>(bytes), 4);
}

void addF64(QByteArray &b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    uchar bytes[8];
    qToLittleEndian(bits, bytes);
    b.append(reinterpret_cast<const char *>(bytes), 8);
}

void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

// Appends one record; the position of its header in out.
int addRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    const int at = out.size();
    add16(out, type);
    add16(out, quint16(data.size()));
    out.append(data);
    return at;
}

bool fitsOneByte(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// A text with a one-byte character count (sheet and font names).
QByteArray shortText(const QString &text)
{
    QByteArray b;
    b.append(char(text.size()));
    if (fitsOneByte(text)) {
        b.append(char(0));
        b.append(text.toLatin1());
    } else {
        b.append(char(1));
        for (const QChar c : text)
            add16(b, c.unicode());
    }
    return b;
}

// ---- records of a stream ---------------------------------------------------

struct Record
{
    quint16 type = 0;
    int start = 0;  // header
    int length = 0; // data
    int dataAt() const { return start + 4; }
    int end() const { return start + 4 + length; }
};

bool recordAt(const QByteArray &stream, int pos, Record *r)
{
    if (pos < 0 || pos > stream.size() - 4)
        return false;
    r->type = u16(stream.constData() + pos);
    r->length = u16(stream.constData() + pos + 2);
    r->start = pos;
    return r->length <= stream.size() - pos - 4;
}

// The records of the part that begins with a BOF at pos, up to the EOF that
// closes it (parts nested in it, such as charts, included).
bool readPart(const QByteArray &stream, int pos, QVector<Record> *records, QVector<int> *depths)
{
    int depth = 0;
    Record r;
    while (recordAt(stream, pos, &r)) {
        if (r.type == kBof)
            ++depth;
        else if (depth == 0)
            return false;
        records->append(r);
        if (depths)
            depths->append(depth);
        pos = r.end();
        if (r.type == kEof && --depth == 0)
            return true;
    }
    return false;
}

bool isBiff8Bof(const QByteArray &stream, const Record &r, quint16 kind)
{
    return r.type == kBof && r.length >= 4 && u16(stream.constData() + r.dataAt()) == kBiff8
           && u16(stream.constData() + r.dataAt() + 2) == kind;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    add16(d, kBiff8);
    add16(d, kind);
    add16(d, 0x0DBB); // build
    add16(d, 0x07CC); // year
    add32(d, 0);      // file history
    add32(d, 0x0006); // lowest version that can read it
    return d;
}

// ---- shared strings --------------------------------------------------------

// Lays texts out over an SST record and CONTINUE records after it, no record
// longer than the format allows. A text never starts without room for its
// header and first character; a text cut at a record's end goes on after an
// option byte that says how its characters are stored.
class SstLayout
{
public:
    // Begins with a record of the given type and data (the SST header for a
    // new table, nothing for more texts after an existing one).
    SstLayout(quint16 type, const QByteArray &data) { m_records.append({type, data}); }

    void add(const QString &text)
    {
        const bool wide = !fitsOneByte(text);
        const int width = wide ? 2 : 1;
        if (room() < 3 + (text.isEmpty() ? 0 : width))
            next();
        m_starts.append({m_records.size() - 1, current().size()});
        add16(current(), quint16(text.size()));
        current().append(char(wide ? 1 : 0));
        const QChar *chars = text.constData();
        int left = text.size();
        while (left > 0) {
            int n = qMin(left, room() / width);
            if (n == 0) {
                next();
                current().append(char(wide ? 1 : 0));
                continue;
            }
            QByteArray &data = current();
            if (wide) {
                for (int i = 0; i < n; ++i)
                    add16(data, chars[i].unicode());
            } else {
                const int at = data.size();
                data.resize(at + n);
                char *p = data.data() + at;
                for (int i = 0; i < n; ++i)
                    p[i] = char(chars[i].unicode());
            }
            chars += n;
            left -= n;
        }
    }

    struct Piece
    {
        quint16 type;
        QByteArray data;
    };
    const QVector<Piece> &records() const { return m_records; }
    // Where each text starts: its record and the offset in that record's data.
    const QVector<QPair<int, int>> &starts() const { return m_starts; }

private:
    QByteArray &current() { return m_records.last().data; }
    int room() const { return kMaxRecordData - m_records.last().data.size(); }
    void next() { m_records.append({kContinue, QByteArray()}); }

    QVector<Piece> m_records;
    QVector<QPair<int, int>> m_starts;
};

// The EXTSST record: for every dsst-th text its position in the stream and
// its offset from the start of the record (header included) it starts in.
QByteArray extSst(const QVector<QPair<quint32, quint16>> &starts)
{
    const int perBucket = qMax(8, (starts.size() + 127) / 128);
    QByteArray d;
    add16(d, quint16(perBucket));
    for (int i = 0; i < starts.size(); i += perBucket) {
        add32(d, starts.at(i).first);
        add16(d, starts.at(i).second);
        add16(d, 0);
    }
    return d;
}

// Writes a laid-out table of texts into out, and the stream position of
// every text into starts.
void addSstRecords(QByteArray &out, const SstLayout &layout,
                   QVector<QPair<quint32, quint16>> *starts)
{
    QVector<int> recordAt;
    for (const SstLayout::Piece &piece : layout.records())
        recordAt.append(addRecord(out, piece.type, piece.data));
    for (const auto &start : layout.starts())
        starts->append({quint32(recordAt.at(start.first) + 4 + start.second),
                        quint16(4 + start.second)});
}

// ---- cells -----------------------------------------------------------------

QByteArray rowRecord(int row, int firstColumn, int columnEnd)
{
    QByteArray d;
    add16(d, quint16(row));
    add16(d, quint16(firstColumn));
    add16(d, quint16(columnEnd));
    add16(d, 0x00FF); // default height
    add16(d, 0);
    add16(d, 0);
    add16(d, 0x0100);
    add16(d, kDefaultCellXf);
    QByteArray r;
    addRecord(r, kRow, d);
    return r;
}

QByteArray labelSst(int row, int column, quint16 xf, quint32 index)
{
    QByteArray r;
    add16(r, kLabelSst);
    add16(r, 10);
    add16(r, quint16(row));
    add16(r, quint16(column));
    add16(r, xf);
    add32(r, index);
    return r;
}

QByteArray numberCell(int row, int column, quint16 xf, double value)
{
    QByteArray r;
    add16(r, kNumber);
    add16(r, 14);
    add16(r, quint16(row));
    add16(r, quint16(column));
    add16(r, xf);
    addF64(r, value);
    return r;
}

QByteArray singleCell(quint16 type, int row, int column, quint16 xf, const char *rest, int restSize)
{
    QByteArray r;
    add16(r, type);
    add16(r, quint16(6 + restSize));
    add16(r, quint16(row));
    add16(r, quint16(column));
    add16(r, xf);
    r.append(rest, restSize);
    return r;
}

// The row records and cell records of a sheet, by row. Written in blocks of
// up to 32 rows: the blocks' row records, then the cells of those rows.
struct SheetRow
{
    QByteArray rowRecord; // empty when the row has none
    QByteArray cells;
};

void addCellTable(QByteArray &out, const QMap<int, SheetRow> &rows)
{
    auto blockStart = rows.constBegin();
    while (blockStart != rows.constEnd()) {
        auto blockEnd = blockStart;
        for (int n = 0; n < kRowBlock && blockEnd != rows.constEnd(); ++n)
            ++blockEnd;
        for (auto it = blockStart; it != blockEnd; ++it)
            out.append(it->rowRecord);
        for (auto it = blockStart; it != blockEnd; ++it)
            out.append(it->cells);
        blockStart = blockEnd;
    }
}

QByteArray dimensions(int firstRow, int rowEnd, int firstColumn, int columnEnd)
{
    QByteArray d;
    add32(d, quint32(firstRow));
    add32(d, quint32(rowEnd));
    add16(d, quint16(firstColumn));
    add16(d, quint16(columnEnd));
    add16(d, 0);
    return d;
}

// The texts of the text cells, each once, in order of first use.
struct SharedTexts
{
    QVector<QString> texts;
    QHash<QString, quint32> index;
    quint32 uses = 0;

    quint32 add(const QString &text)
    {
        ++uses;
        const auto it = index.constFind(text);
        if (it != index.constEnd())
            return *it;
        const quint32 i = quint32(texts.size());
        index.insert(text, i);
        texts.append(text);
        return i;
    }
};

// ---- the globals of a new book ---------------------------------------------

QByteArray newBookGlobals(const SharedTexts &shared, int *boundSheetAt)
{
    QByteArray out;
    addRecord(out, kBof, bof(kGlobals));
    QByteArray codePage;
    add16(codePage, 1200); // texts in UTF-16
    addRecord(out, kCodePage, codePage);
    QByteArray window;
    for (quint16 v : {0x0168, 0x001E, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258})
        add16(window, quint16(v));
    addRecord(out, kWindow1, window);

    // Five fonts: a sheet never refers to font 4, so the fifth record is the
    // first one a format may name after the four built in.
    QByteArray font;
    add16(font, 200); // 10 points
    add16(font, 0);
    add16(font, 0x7FFF);
    add16(font, 400);
    add16(font, 0);
    font.append(QByteArray(4, '\0'));
    font.append(shortText(QStringLiteral("Arial")));
    for (int i = 0; i < 5; ++i)
        addRecord(out, kFont, font);

    // Fifteen style formats and the cell format every cell uses.
    for (int i = 0; i <= int(kDefaultCellXf); ++i) {
        const bool style = i < int(kDefaultCellXf);
        QByteArray xf;
        add16(xf, 0);                          // font
        add16(xf, 0);                          // number format
        add16(xf, style ? 0xFFF5 : 0x0001);    // locked; style without parent
        xf.append(char(0x20));                 // aligned at the bottom
        xf.append(char(0));
        xf.append(char(0));
        xf.append(char(style ? 0xF4 : 0x00));  // attributes of their own
        add32(xf, 0);
        add32(xf, 0);
        add16(xf, 0x20C0);                     // automatic colours
        addRecord(out, kXf, xf);
    }
    QByteArray style;
    add16(style, 0x8000); // built-in style "Normal" on format 0
    style.append(char(0));
    style.append(char(0xFF));
    addRecord(out, kStyle, style);

    QByteArray sheet;
    add32(sheet, 0); // placed once the sheet's position is known
    sheet.append(char(0));
    sheet.append(char(0));
    sheet.append(shortText(QStringLiteral("Sheet1")));
    *boundSheetAt = addRecord(out, kBoundSheet, sheet) + 4;

    QByteArray header;
    add32(header, shared.uses);
    add32(header, quint32(shared.texts.size()));
    SstLayout layout(kSst, header);
    for (const QString &text : shared.texts)
        layout.add(text);
    QVector<QPair<quint32, quint16>> starts;
    addSstRecords(out, layout, &starts);
    addRecord(out, kExtSst, extSst(starts));
    addRecord(out, kEof, {});
    return out;
}

QByteArray window2()
{
    QByteArray d;
    add16(d, 0x06B6); // grid, headers, zeros, outline; selected and shown
    add16(d, 0);
    add16(d, 0);
    add32(d, 64);     // grid colour: automatic
    add16(d, 0);
    add16(d, 0);
    add32(d, 0);
    return d;
}

void padStream(QByteArray &stream)
{
    if (stream.size() < kMinStreamSize)
        stream.append(QByteArray(kMinStreamSize - stream.size(), '\0'));
}

} // namespace

// ---- XlsWriter ---------------------------------------------------------------

bool XlsWriter::failWith(const QString &error)
{
    m_error = error;
    return false;
}

bool XlsWriter::checkCells(const WorkbookSheet &cells)
{
    if (!cells.isEmpty() && (cells.rowEnd() > kMaxRows || cells.columnEnd() > kMaxColumns))
        return failWith(QStringLiteral("the table passes the %1 rows or %2 columns of the format")
                            .arg(kMaxRows)
                            .arg(kMaxColumns));
    const auto &rows = cells.rows();
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            if (cell->type == WorkbookCell::Text && cell->text.size() > kMaxTextLength)
                return failWith(QStringLiteral("a text in row %1 is longer than %2 characters")
                                    .arg(row.key() + 1)
                                    .arg(kMaxTextLength));
        }
    }
    return true;
}

bool XlsWriter::buildBook(const WorkbookSheet &sheet, QByteArray *file)
{
    m_error.clear();
    if (!checkCells(sheet))
        return false;

    SharedTexts shared;
    QMap<int, SheetRow> table;
    const auto &rows = sheet.rows();
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
        SheetRow &out = table[row.key()];
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            if (cell->type == WorkbookCell::Text)
                out.cells.append(labelSst(row.key(), cell.key(), kDefaultCellXf,
                                          shared.add(cell->text)));
            else if (cell->type == WorkbookCell::Number)
                out.cells.append(numberCell(row.key(), cell.key(), kDefaultCellXf, cell->number));
        }
        if (!row->isEmpty())
            out.rowRecord = rowRecord(row.key(), row->firstKey(), row->lastKey() + 1);
    }

    int boundSheetAt = 0;
    QByteArray stream = newBookGlobals(shared, &boundSheetAt);
    put32(stream, boundSheetAt, quint32(stream.size()));
    addRecord(stream, kBof, bof(kWorksheet));
    addRecord(stream, kDimensions,
              dimensions(sheet.firstRow(), sheet.rowEnd(), sheet.firstColumn(), sheet.columnEnd()));
    addCellTable(stream, table);
    addRecord(stream, kWindow2, window2());
    addRecord(stream, kEof, {});
    padStream(stream);
    *file = CfbWriter::buildSingle(QStringLiteral("Workbook"), stream);
    return true;
}

namespace {

// ---- filling a template ------------------------------------------------------

bool isCellRecord(quint16 type)
{
    switch (type) {
    case kBlank: case kNumber: case kLabel: case kBoolErr: case kFormula: case kRk:
    case kMulRk: case kMulBlank: case kLabelSst: case kRString:
        return true;
    default:
        return false;
    }
}

// Records that belong to the formula cell before them.
bool isFormulaPart(quint16 type)
{
    return type == kString || type == kArray || type == kShrFmla || type == kTable;
}

// One cell record of a template sheet (several cells for MULRK and
// MULBLANK), with the records that belong to it.
struct CellUnit
{
    int first = 0;
    int last = 0;
    QByteArray bytes;
    bool sharedFormula = false; // carries a shared or array formula, or a table
};

struct TemplateRow
{
    QByteArray rowRecord;
    QVector<CellUnit> units;
};

// Splits a MULRK or MULBLANK into one record per cell.
QVector<CellUnit> splitMultiple(const CellUnit &unit)
{
    QVector<CellUnit> cells;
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

// The template's table of texts: where each one starts, checked to run
// exactly to the end of the SST record and its CONTINUE records.
bool walkSst(const QByteArray &stream, const QVector<Record> &pieces, quint32 count,
             QVector<QPair<int, int>> *starts)
{
    int piece = 0;
    int at = 8; // after the totals
    auto length = [&](int p) { return pieces.at(p).length; };
    auto byteAt = [&](int p, int offset) { return stream.constData() + pieces.at(p).dataAt() + offset; };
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
        if (at >= length(piece)) {
            if (++piece >= pieces.size())
                return false;
            at = 0;
        }
        if (length(piece) - at < 3)
            return false;
        starts->append({piece, at});
        const char *h = byteAt(piece, at);
        int left = u16(h);
        const quint8 options = quint8(h[2]);
        at += 3;
        quint32 runs = 0, extended = 0;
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
                if (++piece >= pieces.size() || length(piece) < 1)
                    return false;
                wide = quint8(*byteAt(piece, 0)) & 0x01;
                at = 1;
            }
            const int width = wide ? 2 : 1;
            const int n = qMin(left, (length(piece) - at) / width);
            if (n == 0)
                return false;
            at += n * width;
            left -= n;
        }
        if (!skipBytes(qint64(runs) * 4 + extended))
            return false;
    }
    return piece == pieces.size() - 1 && at == length(piece);
}

} // namespace

bool XlsWriter::buildFilled(const QByteArray &templateFile, const WorkbookSheet &cells,
                            QByteArray *file)
{
    m_error.clear();
    if (!checkCells(cells))
        return false;
    if (templateFile.size() > kMaxTemplateSize)
        return failWith(QStringLiteral("the template is larger than %1 bytes").arg(kMaxTemplateSize));

    CfbFile cfb;
    QString error;
    if (!cfb.open(templateFile, &error))
        return failWith(QStringLiteral("the template is no workbook: ") + error);
    QVector<CfbWriter::Entry> entries;
    int workbookEntry = -1;
    for (int i = 0; i < cfb.entryCount(); ++i) {
        CfbWriter::Entry e{cfb.entryBytes(i), {}};
        if (e.raw.at(0x42) == 2) {
            if (!cfb.readEntry(i, &e.data, &error))
                return failWith(QStringLiteral("a stream of the template cannot be read: ") + error);
            const int nameChars = qBound(0, u16(e.raw.constData() + 0x40) / 2 - 1, 31);
            QString name;
            for (int c = 0; c < nameChars; ++c)
                name.append(QChar(u16(e.raw.constData() + 2 * c)));
            if (workbookEntry < 0 && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0)
                workbookEntry = i;
        }
        entries.append(e);
    }
    if (workbookEntry < 0)
        return failWith(QStringLiteral("the template has no workbook stream of the BIFF8 format"));
    const QByteArray stream = entries.at(workbookEntry).data;
    const QString damaged = QStringLiteral("the template is damaged: ");

    // Globals: the records up to their EOF.
    QVector<Record> globals;
    if (!readPart(stream, 0, &globals, nullptr) || !isBiff8Bof(stream, globals.first(), kGlobals))
        return failWith(damaged + QStringLiteral("no BIFF8 workbook globals"));
    int sstAt = -1, sstEnd = -1, xfCount = 0;
    QVector<int> boundSheets;
    for (int i = 0; i < globals.size(); ++i) {
        const Record &r = globals.at(i);
        if (r.type == kFilePass)
            return failWith(QStringLiteral("the template is encrypted"));
        if (r.type == kXf)
            ++xfCount;
        if (r.type == kBoundSheet) {
            if (r.length < 6)
                return failWith(damaged + QStringLiteral("BOUNDSHEET too short"));
            boundSheets.append(i);
        }
        if (r.type == kSst && sstAt < 0) {
            if (r.length < 8)
                return failWith(damaged + QStringLiteral("SST too short"));
            sstAt = i;
            sstEnd = i + 1;
            while (sstEnd < globals.size() && globals.at(sstEnd).type == kContinue)
                ++sstEnd;
        }
    }
    if (boundSheets.isEmpty())
        return failWith(damaged + QStringLiteral("no sheet"));

    // The parts after the globals: sheets (each from its BOF to its EOF),
    // then whatever follows them, kept as it is.
    struct Part
    {
        int start;
        int end;
    };
    QVector<Part> parts;
    int pos = globals.last().end();
    for (Record r; recordAt(stream, pos, &r) && r.type == kBof;) {
        QVector<Record> records;
        if (!readPart(stream, pos, &records, nullptr))
            return failWith(damaged + QStringLiteral("a sheet ends without EOF"));
        parts.append({pos, records.last().end()});
        pos = records.last().end();
    }
    const int tailAt = pos;
    auto partAt = [&](quint32 offset) {
        for (int i = 0; i < parts.size(); ++i) {
            if (quint32(parts.at(i).start) == offset)
                return i;
        }
        return -1;
    };
    for (int i : qAsConst(boundSheets)) {
        if (partAt(u32(stream.constData() + globals.at(i).dataAt())) < 0)
            return failWith(damaged + QStringLiteral("a sheet offset points to no sheet"));
    }
    const int firstPart = partAt(u32(stream.constData() + globals.at(boundSheets.first()).dataAt()));

    // The template's texts, and where each starts.
    quint32 oldTotal = 0, oldCount = 0;
    QVector<QPair<int, int>> oldStarts;
    if (sstAt >= 0) {
        const char *h = stream.constData() + globals.at(sstAt).dataAt();
        oldTotal = u32(h);
        oldCount = u32(h + 4);
        if (!walkSst(stream, globals.mid(sstAt, sstEnd - sstAt), oldCount, &oldStarts))
            return failWith(damaged + QStringLiteral("the shared strings do not add up"));
    }

    // The first sheet: its records, its cells by row.
    QVector<Record> sheet;
    QVector<int> depths;
    readPart(stream, parts.at(firstPart).start, &sheet, &depths);
    if (!isBiff8Bof(stream, sheet.first(), kWorksheet))
        return failWith(damaged + QStringLiteral("the first sheet is no BIFF8 worksheet"));
    int dimensionsAt = -1, tableAt = -1, tailStop = -1;
    QMap<int, TemplateRow> rows;
    QVector<bool> taken(sheet.size(), false); // rebuilt in the new table of cells
    int unitRow = -1; // row of the cell record just read, -1 after any other
    for (int i = 1; i < sheet.size(); ++i) {
        const Record &r = sheet.at(i);
        if (depths.at(i) != 1) {
            unitRow = -1;
            continue;
        }
        const char *d = stream.constData() + r.dataAt();
        const bool part = isFormulaPart(r.type) || (r.type == kContinue && unitRow >= 0);
        if (r.type == kRow || isCellRecord(r.type) || part || r.type == kDbCell || r.type == kIndex) {
            taken[i] = true;
            if (tableAt < 0 && r.type != kIndex)
                tableAt = i;
        }
        if (r.type == kDimensions && dimensionsAt < 0) {
            if (r.length < 14)
                return failWith(damaged + QStringLiteral("DIMENSIONS too short"));
            dimensionsAt = i;
        } else if (r.type == kRow) {
            if (r.length != 16)
                return failWith(damaged + QStringLiteral("ROW of %1 bytes").arg(r.length));
            rows[u16(d)].rowRecord = stream.mid(r.start, r.end() - r.start);
        } else if (isCellRecord(r.type)) {
            if (r.length < 6)
                return failWith(damaged + QStringLiteral("cell record too short"));
            CellUnit unit;
            unit.first = unit.last = u16(d + 2);
            if (r.type == kMulRk || r.type == kMulBlank) {
                const int each = r.type == kMulRk ? 6 : 2;
                if ((r.length - 6) % each != 0 || r.length < 6 + each)
                    return failWith(damaged + QStringLiteral("MULRK or MULBLANK of a wrong size"));
                unit.last = unit.first + (r.length - 6) / each - 1;
            }
            if (unit.last >= kMaxColumns)
                return failWith(damaged + QStringLiteral("a cell past the last column"));
            unit.bytes = stream.mid(r.start, r.end() - r.start);
            unitRow = u16(d);
            rows[unitRow].units.append(unit);
            continue;
        } else if (part) {
            // Belongs to the cell record before it; one without is dropped.
            if (unitRow < 0)
                continue;
            CellUnit &owner = rows[unitRow].units.last();
            owner.bytes.append(stream.constData() + r.start, r.end() - r.start);
            if (r.type != kString && r.type != kContinue)
                owner.sharedFormula = true;
            continue;
        } else if (tailStop < 0 && dimensionsAt >= 0
                   && (r.type == kWindow2 || r.type == kMergedCells || r.type == kMsoDrawing
                       || r.type == kObj || r.type == kNote || r.type == kTxo || r.type == kEof)) {
            tailStop = i;
        }
        unitRow = -1;
    }
    if (dimensionsAt < 0)
        return failWith(damaged + QStringLiteral("the first sheet has no DIMENSIONS"));
    if (tableAt < 0)
        tableAt = tailStop >= 0 ? tailStop : sheet.size() - 1;
    if (tableAt < dimensionsAt)
        return failWith(damaged + QStringLiteral("cells before DIMENSIONS"));

    // The new cells: texts join the table after the template's own.
    const quint16 cellXf = xfCount > int(kDefaultCellXf) ? kDefaultCellXf : 0;
    SharedTexts shared;
    quint32 replacedTexts = 0;
    const auto &newRows = cells.rows();
    for (auto row = newRows.constBegin(); row != newRows.constEnd(); ++row) {
        if (row->isEmpty())
            continue;
        TemplateRow &target = rows[row.key()];
        QVector<CellUnit> kept;
        QHash<int, quint16> formats;
        for (const CellUnit &unit : qAsConst(target.units)) {
            bool hit = false;
            for (auto c = row->lowerBound(unit.first); c != row->constEnd() && c.key() <= unit.last; ++c)
                hit = true;
            if (!hit) {
                kept.append(unit);
                continue;
            }
            if (unit.sharedFormula)
                return failWith(QStringLiteral("a cell to be written holds a shared formula"));
            const QVector<CellUnit> pieces =
                unit.first == unit.last ? QVector<CellUnit>{unit} : splitMultiple(unit);
            for (const CellUnit &piece : pieces) {
                if (!row->contains(piece.first)) {
                    kept.append(piece);
                    continue;
                }
                formats.insert(piece.first, u16(piece.bytes.constData() + 8));
                if (u16(piece.bytes.constData()) == kLabelSst)
                    ++replacedTexts;
            }
        }
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            CellUnit unit;
            unit.first = unit.last = cell.key();
            const quint16 xf = formats.value(cell.key(), cellXf);
            if (cell->type == WorkbookCell::Text)
                unit.bytes = labelSst(row.key(), cell.key(), xf, oldCount + shared.add(cell->text));
            else if (cell->type == WorkbookCell::Number)
                unit.bytes = numberCell(row.key(), cell.key(), xf, cell->number);
            else
                continue;
            kept.append(unit);
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const CellUnit &a, const CellUnit &b) { return a.first < b.first; });
        target.units = kept;
        if (kept.isEmpty())
            continue;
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
    if (quint64(oldCount) + quint64(shared.texts.size()) > 0xFFFFFFFFu)
        return failWith(damaged + QStringLiteral("too many shared strings"));

    // The first sheet as it will be written.
    QByteArray newSheet;
    for (int i = 0; i < sheet.size(); ++i) {
        const Record &r = sheet.at(i);
        if (i == tableAt) {
            QMap<int, SheetRow> table;
            for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
                SheetRow &out = table[row.key()];
                out.rowRecord = row->rowRecord;
                for (const CellUnit &unit : row->units)
                    out.cells.append(unit.bytes);
            }
            addCellTable(newSheet, table);
        }
        if (taken.at(i))
            continue;
        if (i == dimensionsAt) {
            const char *d = stream.constData() + r.dataAt();
            int firstRow = int(qMin<quint32>(u32(d), kMaxRows));
            int rowEnd = int(qMin<quint32>(u32(d + 4), kMaxRows));
            int firstColumn = qMin<int>(u16(d + 8), kMaxColumns);
            int columnEnd = qMin<int>(u16(d + 10), kMaxColumns);
            if (rowEnd <= firstRow || columnEnd <= firstColumn) {
                firstRow = firstColumn = kMaxRows;
                rowEnd = columnEnd = 0;
            }
            for (auto row = newRows.constBegin(); row != newRows.constEnd(); ++row) {
                if (row->isEmpty())
                    continue;
                firstRow = qMin(firstRow, row.key());
                rowEnd = qMax(rowEnd, row.key() + 1);
                firstColumn = qMin(firstColumn, row->firstKey());
                columnEnd = qMax(columnEnd, row->lastKey() + 1);
            }
            if (rowEnd == 0)
                firstRow = firstColumn = 0;
            QByteArray data = stream.mid(r.dataAt(), r.length);
            data.replace(0, 14, dimensions(firstRow, rowEnd, firstColumn, columnEnd));
            addRecord(newSheet, kDimensions, data);
            continue;
        }
        newSheet.append(stream.constData() + r.start, r.end() - r.start);
    }

    // The globals as they will be written: the texts' table grows, its
    // index is made anew, the sheets' offsets follow their new places.
    QByteArray out;
    QVector<QPair<int, quint32>> sheetOffsets; // where an offset is written, the old value
    auto addTexts = [&](SstLayout &layout, QVector<QPair<quint32, quint16>> *starts) {
        for (const QString &text : qAsConst(shared.texts))
            layout.add(text);
        addSstRecords(out, layout, starts);
    };
    for (int i = 0; i < globals.size(); ++i) {
        const Record &r = globals.at(i);
        if (i == sstAt) {
            QVector<QPair<quint32, quint16>> starts;
            QVector<int> pieceAt;
            for (int j = sstAt; j < sstEnd; ++j) {
                pieceAt.append(out.size());
                out.append(stream.constData() + globals.at(j).start, globals.at(j).end() - globals.at(j).start);
            }
            put32(out, pieceAt.first() + 4, oldTotal - qMin(oldTotal, replacedTexts) + shared.uses);
            put32(out, pieceAt.first() + 8, oldCount + quint32(shared.texts.size()));
            for (const auto &start : qAsConst(oldStarts))
                starts.append({quint32(pieceAt.at(start.first) + 4 + start.second),
                               quint16(4 + start.second)});
            if (!shared.texts.isEmpty()) {
                SstLayout layout(kContinue, {});
                addTexts(layout, &starts);
            }
            addRecord(out, kExtSst, extSst(starts));
            continue;
        }
        if (i > sstAt && i < sstEnd)
            continue;
        if (r.type == kExtSst)
            continue;
        if (r.type == kEof && sstAt < 0 && !shared.texts.isEmpty()) {
            QByteArray header;
            add32(header, shared.uses);
            add32(header, quint32(shared.texts.size()));
            SstLayout layout(kSst, header);
            QVector<QPair<quint32, quint16>> starts;
            addTexts(layout, &starts);
            addRecord(out, kExtSst, extSst(starts));
        }
        if (r.type == kBoundSheet)
            sheetOffsets.append({out.size() + 4, u32(stream.constData() + r.dataAt())});
        out.append(stream.constData() + r.start, r.end() - r.start);
    }

    QHash<quint32, quint32> moved;
    for (int i = 0; i < parts.size(); ++i) {
        moved.insert(quint32(parts.at(i).start), quint32(out.size()));
        if (i == firstPart)
            out.append(newSheet);
        else
            out.append(stream.constData() + parts.at(i).start, parts.at(i).end - parts.at(i).start);
    }
    out.append(stream.constData() + tailAt, stream.size() - tailAt);
    for (const auto &offset : qAsConst(sheetOffsets))
        put32(out, offset.first, moved.value(offset.second));
    padStream(out);

    entries[workbookEntry].data = out;
    *file = CfbWriter::build(entries, &error);
    if (file->isEmpty())
        return failWith(damaged + error);
    return true;
}

bool XlsWriter::writeTo(QIODevice *device, const QByteArray &file)
{
    qint64 written = 0;
    while (written < file.size()) {
        const qint64 n = device->write(file.constData() + written, file.size() - written);
        if (n <= 0)
            return failWith(QStringLiteral("cannot write the workbook: ") + device->errorString());
        written += n;
    }
    return true;
}

bool XlsWriter::save(const QByteArray &file, const QString &path)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(QStringLiteral("cannot create a file beside %1: %2").arg(path, out.errorString()));
    if (!writeTo(&out, file)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return failWith(QStringLiteral("cannot save %1: %2").arg(path, out.errorString()));
    return true;
}

bool XlsWriter::write(const WorkbookSheet &sheet, const QString &path)
{
    QByteArray file;
    return buildBook(sheet, &file) && save(file, path);
}

bool XlsWriter::fill(const QByteArray &templateFile, const WorkbookSheet &cells, const QString &path)
{
    QByteArray file;
    return buildFilled(templateFile, cells, &file) && save(file, path);
}
