#include "XlsReader.h"

#include "CfbFile.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Largest file read (bytes) and largest table produced (cells of the used
// rectangle); both far above any workbook the client exchanges.
const qint64 kMaxFileSize = qint64(256) << 20;
const qint64 kMaxCells = qint64(1) << 21;

enum RecordType : quint16 {
    kBof = 0x0809,
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kFormula = 0x0006,
    kString = 0x0207,
    kBoolErr = 0x0205,
    kBlank = 0x0201,
    kMulBlank = 0x00BE,
};

const quint16 kBiff8 = 0x0600;

const QString kWorkbookStream = QStringLiteral("Workbook");

struct Record
{
    quint16 type = 0;
    int offset = 0; // start of the record's data in the stream
    int length = 0;
};

bool failRead(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

double f64(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(reinterpret_cast<const uchar *>(p));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// The workbook stream: bytes in memory, or the extents of a file read into a
// window as the reading goes on. at() gives length bytes from pos (a record
// at most), valid until the next call; null when they pass the end of the
// stream or cannot be read.
class StreamBytes
{
public:
    explicit StreamBytes(const QByteArray &bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    StreamBytes(const CfbFile &file, const QVector<CfbFile::Extent> &extents, int size)
        : m_file(&file), m_extents(extents), m_size(size)
    {
    }

    int size() const { return m_size; }

    const char *at(int pos, int length)
    {
        if (pos < 0 || length < 0 || pos > m_size - length)
            return nullptr;
        if (!m_file)
            return m_bytes.constData() + pos;
        if ((pos < m_windowStart || pos - m_windowStart > m_window.size() - length)
            && !fill(pos, length))
            return nullptr;
        return m_window.constData() + (pos - m_windowStart);
    }

private:
    // Larger than any record.
    static constexpr int kWindow = 128 * 1024;

    bool fill(int pos, int length)
    {
        const int count = qMax(length, qMin(kWindow, m_size - pos));
        m_window.resize(count);
        m_windowStart = pos;
        auto extent = std::upper_bound(
            m_extents.cbegin(), m_extents.cend(), qint64(pos),
            [](qint64 offset, const CfbFile::Extent &e) { return offset < e.streamOffset; });
        char *to = m_window.data();
        qint64 from = pos;
        qint64 left = count;
        while (left > 0) {
            if (extent == m_extents.cbegin() || extent - 1 == m_extents.cend())
                break;
            const CfbFile::Extent &e = *(extent - 1);
            const qint64 inside = from - e.streamOffset;
            const qint64 take = qMin(left, e.length - inside);
            if (take <= 0 || !m_file->fileBytes(e.fileOffset + inside, take, to))
                break;
            to += take;
            from += take;
            left -= take;
            ++extent;
        }
        if (left == 0)
            return true;
        m_window.clear();
        m_windowStart = 0;
        return false;
    }

    QByteArray m_bytes;
    const CfbFile *m_file = nullptr;
    QVector<CfbFile::Extent> m_extents;
    int m_size = 0;
    QByteArray m_window;
    int m_windowStart = 0;
};

// The record at pos of the stream, and its data (in *data when given); false
// when its header or data pass the end.
bool recordAt(StreamBytes &stream, int pos, Record *r, const char **data = nullptr)
{
    const char *header = stream.at(pos, 4);
    if (!header)
        return false;
    r->type = u16(header);
    r->length = u16(header + 2);
    r->offset = pos + 4;
    const char *d = stream.at(r->offset, r->length);
    if (data)
        *data = d;
    return d != nullptr;
}

// Reads values and strings over a record and the CONTINUE records after it.
// Plain values move on to the next piece when one is used up; the characters
// of a string that is cut at a piece's end go on after a fresh option byte.
class PieceReader
{
public:
    PieceReader(StreamBytes &stream, const QVector<Record> &pieces)
        : m_stream(stream), m_pieces(pieces)
    {
    }

    bool bytes(int count, const char **out)
    {
        if (!ready())
            return false;
        const Record &p = m_pieces.at(m_piece);
        if (p.length - m_at < count)
            return false;
        *out = m_stream.at(p.offset + m_at, count);
        m_at += count;
        return *out != nullptr;
    }

    bool u8(quint8 *v)
    {
        const char *p;
        if (!bytes(1, &p))
            return false;
        *v = quint8(*p);
        return true;
    }

    bool u16v(quint16 *v)
    {
        const char *p;
        if (!bytes(2, &p))
            return false;
        *v = u16(p);
        return true;
    }

    bool u32v(quint32 *v)
    {
        const char *p;
        if (!bytes(4, &p))
            return false;
        *v = u32(p);
        return true;
    }

    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!ready())
                return false;
            const int take = int(qMin<qint64>(count, m_pieces.at(m_piece).length - m_at));
            m_at += take;
            count -= take;
        }
        return true;
    }

    // A string with a 16-bit character count, an option byte and, when the
    // option byte says so, rich-text runs and extended data after the text.
    bool string(QString *out)
    {
        quint16 count;
        quint8 options;
        if (!u16v(&count) || !u8(&options))
            return false;
        quint16 runs = 0;
        quint32 extended = 0;
        if ((options & 0x08) && !u16v(&runs))
            return false;
        if ((options & 0x04) && !u32v(&extended))
            return false;
        // The characters are written straight into the text, a piece at a
        // time: one byte each (the low half of UTF-16) or two.
        *out = QString(count, Qt::Uninitialized);
        ushort *to = reinterpret_cast<ushort *>(out->data());
        int left = count;
        bool wide = options & 0x01;
        while (left > 0) {
            if (m_at >= m_pieces.at(m_piece).length) {
                // The text goes on in the next piece, which repeats the option byte.
                if (m_piece + 1 >= m_pieces.size())
                    return false;
                ++m_piece;
                m_at = 0;
                quint8 again;
                if (!u8(&again))
                    return false;
                wide = again & 0x01;
            }
            const Record &p = m_pieces.at(m_piece);
            const int width = wide ? 2 : 1;
            const int n = qMin(left, (p.length - m_at) / width);
            if (n == 0)
                return false;
            const char *c = m_stream.at(p.offset + m_at, n * width);
            if (!c)
                return false;
            if (wide) {
                qFromLittleEndian<quint16>(c, n, to);
            } else {
                const uchar *narrow = reinterpret_cast<const uchar *>(c);
                for (int i = 0; i < n; ++i)
                    to[i] = narrow[i];
            }
            to += n;
            m_at += n * width;
            left -= n;
        }
        return skip(qint64(runs) * 4 + extended);
    }

private:
    // Moves past used-up pieces; false when nothing is left.
    bool ready()
    {
        while (m_piece < m_pieces.size() && m_at >= m_pieces.at(m_piece).length) {
            ++m_piece;
            m_at = 0;
        }
        return m_piece < m_pieces.size();
    }

    StreamBytes &m_stream;
    QVector<Record> m_pieces;
    int m_piece = 0;
    int m_at = 0;
};

// The record at pos and the CONTINUE records right after it.
QVector<Record> withContinues(StreamBytes &stream, const Record &first)
{
    QVector<Record> pieces{first};
    Record next;
    while (recordAt(stream, pieces.last().offset + pieces.last().length, &next)
           && next.type == kContinue)
        pieces.append(next);
    return pieces;
}

// The shared strings, each held as the table value it gives: every cell that
// refers to one takes a copy that shares its text.
bool readSst(StreamBytes &stream, const Record &sst, QVector<QVariant> *strings, QString *error)
{
    PieceReader reader(stream, withContinues(stream, sst));
    quint32 total, unique;
    if (!reader.u32v(&total) || !reader.u32v(&unique))
        return failRead(error, QStringLiteral("shared string table too short"));
    // Every string takes at least three bytes: a count beyond that is a lie.
    if (qint64(unique) * 3 > stream.size())
        return failRead(error, QStringLiteral("shared string count larger than the stream"));
    strings->clear();
    strings->reserve(int(unique));
    QString s;
    for (quint32 i = 0; i < unique; ++i) {
        if (!reader.string(&s))
            return failRead(error, QStringLiteral("shared string table ends after %1 of %2 strings")
                                       .arg(i)
                                       .arg(unique));
        strings->append(QVariant(s));
    }
    return true;
}

bool checkBof(StreamBytes &stream, int pos, QString *error)
{
    Record r;
    const char *d;
    if (!recordAt(stream, pos, &r, &d))
        return failRead(error, QStringLiteral("no record at the start of a part"));
    if (r.type == kBof2 || r.type == kBof3 || r.type == kBof4)
        return failRead(error, QStringLiteral("workbook format older than BIFF8"));
    if (r.type != kBof || r.length < 4)
        return failRead(error, QStringLiteral("part does not begin with BOF"));
    if (u16(d) != kBiff8)
        return failRead(error, QStringLiteral("workbook format older than BIFF8"));
    return true;
}

// The used rectangle of a sheet's cells, found in a first walk over them.
class SheetBounds
{
public:
    void number(int row, int column, double) { place(row, column); }
    void text(int row, int column, const QVariant &) { place(row, column); }
    void empty(int row, int column) { place(row, column); }
    void formulaText(const QString &) {}

    bool stopped() const { return false; }
    bool isEmpty() const { return m_lastRow < 0; }
    // Every cell came after the one before, row by row and left to right.
    bool inOrder() const { return m_inOrder; }
    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    int height() const { return m_lastRow - m_firstRow + 1; }
    int width() const { return m_lastColumn - m_firstColumn + 1; }

private:
    void place(int row, int column)
    {
        if (row < m_row || (row == m_row && column <= m_column))
            m_inOrder = false;
        m_row = row;
        m_column = column;
        m_firstRow = qMin(m_firstRow, row);
        m_lastRow = qMax(m_lastRow, row);
        m_firstColumn = qMin(m_firstColumn, column);
        m_lastColumn = qMax(m_lastColumn, column);
    }

    int m_firstRow = 65536;
    int m_lastRow = -1;
    int m_firstColumn = 65536;
    int m_lastColumn = -1;
    int m_row = -1; // the cell before
    int m_column = -1;
    bool m_inOrder = true;
};

// Puts the cells of a sheet into its table in a second walk, each converted
// once into the value the table holds. Rows are appended as the cells reach
// them, positions without a cell get an empty text. A cell for a position
// already passed (cells out of order, or a position given twice) replaces
// what is there, so the last cell the sheet gives for a position counts.
class TableWriter
{
public:
    TableWriter(const SheetBounds &bounds, QList<QVariantList> *table)
        : m_table(table)
        , m_firstRow(bounds.firstRow())
        , m_firstColumn(bounds.firstColumn())
        , m_height(bounds.height())
        , m_width(bounds.width())
    {
        // Rows are appended within this room, so m_current stays valid.
        m_table->reserve(m_height);
    }

    void number(int row, int column, double value) { put(row, column, QVariant(value)); }
    void text(int row, int column, const QVariant &value) { put(row, column, value); }
    void empty(int row, int column) { put(row, column, m_emptyText); }
    void formulaText(const QString &text) { (*m_table)[m_lastRow][m_lastColumn] = text; }
    bool stopped() const { return false; }

    // Fills the rest of the rectangle; false when a cell lay outside it (the
    // file read changed between the walks).
    bool finish()
    {
        while (m_row < m_height - 1)
            nextRow();
        pad(m_width);
        return !m_outside;
    }

private:
    void put(int row, int column, const QVariant &value)
    {
        const int r = row - m_firstRow;
        const int c = column - m_firstColumn;
        if (r < 0 || r >= m_height || c < 0 || c >= m_width) {
            m_outside = true;
            return;
        }
        m_lastRow = r;
        m_lastColumn = c;
        if (r < m_row || (r == m_row && c < m_current->size())) {
            (*m_table)[r][c] = value;
            return;
        }
        while (m_row < r)
            nextRow();
        pad(c);
        m_current->append(value);
    }

    void pad(int size)
    {
        while (m_current->size() < size)
            m_current->append(m_emptyText);
    }

    void nextRow()
    {
        if (m_current)
            pad(m_width);
        m_table->append(QVariantList());
        m_current = &m_table->last();
        m_current->reserve(m_width);
        ++m_row;
    }

    QList<QVariantList> *m_table;
    const QVariant m_emptyText = QString();
    const int m_firstRow;
    const int m_firstColumn;
    const int m_height;
    const int m_width;
    int m_row = -1; // the row of the table that m_current is
    QVariantList *m_current = nullptr;
    int m_lastRow = 0; // where the last cell went
    int m_lastColumn = 0;
    bool m_outside = false;
};

// Hands the rows of a sheet whose cells come in order (SheetBounds::inOrder)
// to a handler as each row is complete, the rows being those TableWriter
// makes of the same cells; only the row being filled is held. A cell out of
// order or outside the rectangle (the file read changed between the walks)
// ends the walk.
class XlsRowStreamer
{
public:
    XlsRowStreamer(const SheetBounds &bounds, const XlsRowHandler &onRow)
        : m_onRow(onRow)
        , m_firstRow(bounds.firstRow())
        , m_firstColumn(bounds.firstColumn())
        , m_height(bounds.height())
        , m_width(bounds.width())
    {
    }

    void number(int row, int column, double value) { put(row, column, QVariant(value)); }
    void text(int row, int column, const QVariant &value) { put(row, column, value); }
    void empty(int row, int column) { put(row, column, m_emptyText); }
    // The formula cell just put is in the row being filled.
    void formulaText(const QString &text)
    {
        if (m_lastColumn >= 0 && m_lastColumn < m_current.size())
            m_current[m_lastColumn] = text;
    }
    bool stopped() const { return m_stopped; }

    // Hands the rest of the rectangle over; false when a cell lay outside it
    // or out of order.
    bool finish()
    {
        while (!m_stopped && m_row < m_height - 1)
            nextRow();
        if (!m_stopped && m_row >= 0)
            hand();
        return !m_changed;
    }

private:
    void put(int row, int column, const QVariant &value)
    {
        if (m_stopped)
            return;
        const int r = row - m_firstRow;
        const int c = column - m_firstColumn;
        if (r < 0 || r >= m_height || c < 0 || c >= m_width || r < m_row
            || (r == m_row && c < m_current.size())) {
            m_changed = m_stopped = true;
            return;
        }
        while (m_row < r && !m_stopped)
            nextRow();
        if (m_stopped)
            return;
        while (m_current.size() < c)
            m_current.append(m_emptyText);
        m_current.append(value);
        m_lastColumn = c;
    }

    void nextRow()
    {
        if (m_row >= 0) {
            hand();
            if (m_stopped)
                return;
        }
        m_current = QVariantList();
        m_current.reserve(m_width);
        m_lastColumn = -1;
        ++m_row;
    }

    void hand()
    {
        while (m_current.size() < m_width)
            m_current.append(m_emptyText);
        if (!m_onRow(m_current, double(m_row + 1) / m_height))
            m_stopped = true;
    }

    const XlsRowHandler &m_onRow;
    const QVariant m_emptyText = QString();
    const int m_firstRow;
    const int m_firstColumn;
    const int m_height;
    const int m_width;
    int m_row = -1; // the row being filled
    QVariantList m_current;
    int m_lastColumn = -1;
    bool m_stopped = false;
    bool m_changed = false;
};

// Hands the cells of the sheet that begins at pos, up to its EOF, to sink in
// the order of their records: number(), text() and empty() for a cell,
// formulaText() for the text result of the formula cell just handed over.
// Embedded parts (charts) between their own BOF and EOF are passed over.
template <class Sink>
bool walkSheet(StreamBytes &stream, int pos, const QVector<QVariant> &sst, Sink *sink,
               QString *error)
{
    if (!checkBof(stream, pos, error))
        return false;
    const QString tooShort = QStringLiteral("cell record 0x%1 too short");
    int depth = 0;
    bool pendingFormula = false; // a formula cell waits for its STRING record
    Record r;
    for (;;) {
        if (sink->stopped())
            return true;
        const char *d;
        if (!recordAt(stream, pos, &r, &d))
            return failRead(error,
                            QStringLiteral("sheet ends without EOF or a record passes the end"));
        pos = r.offset + r.length;
        if (r.type == kBof) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            if (--depth == 0)
                return true;
            continue;
        }
        if (depth != 1)
            continue;
        const int row = r.length >= 4 ? u16(d) : 0;
        const int column = r.length >= 4 ? u16(d + 2) : 0;
        switch (r.type) {
        case kNumber:
            if (r.length < 14)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            sink->number(row, column, f64(d + 6));
            break;
        case kRk:
            if (r.length < 10)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            sink->number(row, column, rkValue(u32(d + 6)));
            break;
        case kMulRk: {
            if (r.length < 6 || (r.length - 6) % 6 != 0)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            const int n = (r.length - 6) / 6;
            if (column + n > 256)
                return failRead(error, QStringLiteral("MULRK passes the last column"));
            for (int i = 0; i < n; ++i)
                sink->number(row, column + i, rkValue(u32(d + 4 + 6 * i + 2)));
            break;
        }
        case kLabelSst: {
            if (r.length < 10)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            const quint32 index = u32(d + 6);
            if (index >= quint32(sst.size()))
                return failRead(error,
                                QStringLiteral("shared string index %1 out of range").arg(index));
            sink->text(row, column, sst.at(int(index)));
            break;
        }
        case kLabel: {
            if (r.length < 6)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            Record text{r.type, r.offset + 6, r.length - 6};
            PieceReader reader(stream, {text});
            QString s;
            if (!reader.string(&s))
                return failRead(error, QStringLiteral("LABEL text passes its record"));
            sink->text(row, column, QVariant(s));
            break;
        }
        case kFormula: {
            if (r.length < 14)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            const char *result = d + 6;
            if (quint8(result[6]) == 0xFF && quint8(result[7]) == 0xFF) {
                // Not a number: 0 text (in the STRING record that follows),
                // 1 boolean, 2 error, 3 empty text.
                sink->empty(row, column);
                if (quint8(result[0]) == 0) {
                    pendingFormula = true;
                    continue;
                }
            } else {
                sink->number(row, column, f64(result));
            }
            break;
        }
        case kString: {
            if (!pendingFormula)
                break;
            Record text{r.type, r.offset, r.length};
            PieceReader reader(stream, withContinues(stream, text));
            QString s;
            if (!reader.string(&s))
                return failRead(error, QStringLiteral("STRING text passes its record"));
            sink->formulaText(s);
            break;
        }
        case kBoolErr:
        case kBlank:
            if (r.length < 6)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            sink->empty(row, column);
            break;
        case kMulBlank: {
            if (r.length < 6 || (r.length - 6) % 2 != 0)
                return failRead(error, tooShort.arg(r.type, 4, 16, QLatin1Char('0')));
            const int n = (r.length - 6) / 2;
            if (column + n > 256)
                return failRead(error, QStringLiteral("MULBLANK passes the last column"));
            for (int i = 0; i < n; ++i)
                sink->empty(row, column + i);
            break;
        }
        default:
            // Records that hold no cell (formats, row heights, CONTINUE, ...);
            // a STRING stays tied to the formula right before it.
            if (r.type == kContinue
                || r.type == 0x0221 /* ARRAY */ || r.type == 0x04BC /* SHRFMLA */)
                continue;
            break;
        }
        pendingFormula = false;
    }
}

// The rows of the first sheet of the workbook stream, handed to onRow.
bool readWorkbook(StreamBytes &stream, const XlsRowHandler &onRow, QString *error)
{
    // Workbook globals: encryption, the sheet list and the shared strings.
    if (!checkBof(stream, 0, error))
        return false;
    QVector<QVariant> sst;
    qint64 firstSheet = -1;
    Record r;
    const char *d;
    int pos = 0;
    if (!recordAt(stream, pos, &r))
        return failRead(error, QStringLiteral("workbook stream too short"));
    pos = r.offset + r.length;
    for (;;) {
        if (!recordAt(stream, pos, &r, &d))
            return failRead(
                error,
                QStringLiteral("workbook globals end without EOF or a record passes the end"));
        pos = r.offset + r.length;
        if (r.type == kEof)
            break;
        if (r.type == kFilePass)
            return failRead(error, QStringLiteral("workbook is encrypted"));
        if (r.type == kBoundSheet && firstSheet < 0) {
            if (r.length < 4)
                return failRead(error, QStringLiteral("BOUNDSHEET record too short"));
            firstSheet = u32(d);
        } else if (r.type == kSst) {
            if (!readSst(stream, r, &sst, error))
                return false;
        }
    }
    if (firstSheet < 0)
        return failRead(error, QStringLiteral("workbook has no sheet"));
    if (firstSheet >= stream.size())
        return failRead(error,
                        QStringLiteral("first sheet lies past the end of the workbook stream"));

    // The first walk checks every record and finds the used rectangle, the
    // second (which meets the same records) fills the table.
    SheetBounds bounds;
    if (!walkSheet(stream, int(firstSheet), sst, &bounds, error))
        return false;
    if (bounds.isEmpty())
        return true;
    if (qint64(bounds.height()) * bounds.width() > kMaxCells)
        return failRead(error, QStringLiteral("sheet too large (%1 x %2 cells)")
                                   .arg(bounds.height())
                                   .arg(bounds.width()));
    if (bounds.inOrder()) {
        // Each row is handed over as soon as the cells reach the next one.
        XlsRowStreamer streamer(bounds, onRow);
        if (!walkSheet(stream, int(firstSheet), sst, &streamer, error))
            return false;
        if (!streamer.finish())
            return failRead(error, QStringLiteral("the file changed while it was read"));
        return true;
    }
    QList<QVariantList> table;
    TableWriter writer(bounds, &table);
    if (!walkSheet(stream, int(firstSheet), sst, &writer, error))
        return false;
    if (!writer.finish())
        return failRead(error, QStringLiteral("the file changed while it was read"));
    const int count = table.size();
    for (int i = 0; i < count; ++i) {
        QVariantList row = table.takeFirst();
        if (!onRow(row, double(i + 1) / count))
            break;
    }
    return true;
}

// Collects the rows handed over; appended to rows once the read succeeded.
bool readWorkbook(StreamBytes &stream, QList<QList<QVariant>> *rows, QString *error)
{
    QList<QVariantList> table;
    const XlsRowHandler collect = [&table](QVariantList &row, double) {
        table.append(std::move(row));
        return true;
    };
    if (!readWorkbook(stream, collect, error))
        return false;
    rows->append(table);
    return true;
}

bool checkWorkbookStream(const CfbFile &cfb, QString *error)
{
    if (cfb.hasStream(kWorkbookStream))
        return true;
    if (cfb.hasStream(QStringLiteral("Book")))
        return failRead(error, QStringLiteral("workbook format older than BIFF8"));
    return failRead(error, QStringLiteral("no workbook stream"));
}

} // namespace

bool readXlsFirstSheet(const QByteArray &file, QList<QList<QVariant>> *rows, QString *error)
{
    CfbFile cfb;
    if (!cfb.open(file, error) || !checkWorkbookStream(cfb, error))
        return false;
    // The stream is read where it lies in file, which outlives it.
    QByteArray bytes;
    if (!cfb.readStreamInPlace(kWorkbookStream, &bytes, error))
        return false;
    StreamBytes stream(bytes);
    return readWorkbook(stream, rows, error);
}

namespace {

template <class Target>
bool readFirstSheetOfFile(const QString &path, Target target, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failRead(error, QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    if (f.size() > kMaxFileSize)
        return failRead(error, QStringLiteral("file too large"));
    // The file is read where it lies, a window at a time: the room taken
    // follows the table read, not the file.
    CfbFile cfb;
    if (!cfb.open(&f, error) || !checkWorkbookStream(cfb, error))
        return false;
    if (cfb.inMiniStream(kWorkbookStream)) {
        QByteArray bytes;
        if (!cfb.readStream(kWorkbookStream, &bytes, error))
            return false;
        StreamBytes stream(bytes);
        return readWorkbook(stream, target, error);
    }
    QVector<CfbFile::Extent> extents;
    qint64 size = 0;
    if (!cfb.streamExtents(kWorkbookStream, &extents, &size, error))
        return false;
    StreamBytes stream(cfb, extents, int(size));
    return readWorkbook(stream, target, error);
}

} // namespace

bool readXlsFirstSheet(const QString &path, QList<QList<QVariant>> *rows, QString *error)
{
    return readFirstSheetOfFile(path, rows, error);
}

bool streamXlsFirstSheet(const QString &path, const XlsRowHandler &onRow, QString *error)
{
    return readFirstSheetOfFile<const XlsRowHandler &>(path, onRow, error);
}
