/*
 * Builds and reads the little-endian records of a BIFF8 stream, each a two-byte type, a two-byte
 * length and then the data. The add functions append numbers to a buffer, and the record builders
 * call them in the order of the record's fields. SstLayout::add spreads texts over records;
 * addSstRecords then writes those records and notes where each text landed, in the form extSst
 * takes. For reading, recordAt bounds one record and readPart follows the chain from a BOF to its
 * matching EOF.
 */
#include "XlsBiff.h"

#include <QtEndian>

#include <cstring>

namespace XlsBiff {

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
    // The bit pattern is copied into an integer so that the byte order can be fixed as for any
    // other number.
    std::memcpy(&bits, &v, sizeof bits);
    uchar bytes[8];
    qToLittleEndian(bits, bytes);
    b.append(reinterpret_cast<const char *>(bytes), 8);
}

// Overwrites two bytes already in b, without growing it; at + 2 must not pass the end.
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
    // The length field has 16 bits, so data must not exceed 65535 bytes; longer content has to be
    // split before it gets here.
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
    // The count is in UTF-16 units and must fit one byte, so callers keep text to 255 units.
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

bool recordAt(const QByteArray &stream, int pos, Record *r)
{
    // Subtracting from the size avoids overflow for a large pos, and a stream shorter than a
    // header gives a negative bound that refuses pos 0.
    if (pos < 0 || pos > stream.size() - 4)
        return false;
    r->type = u16(stream.constData() + pos);
    r->length = u16(stream.constData() + pos + 2);
    r->start = pos;
    // On false for data running past the end, *r has already been filled in.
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
        // Taken before an EOF lowers the depth, so an EOF carries the depth of the part it closes:
        // BOF, BOF, EOF, EOF gives 1, 2, 2, 1.
        if (depths)
            depths->append(depth);
        pos = r.end();
        if (r.type == kEof && --depth == 0)
            return true;
    }
    // The stream ended before the closing EOF; the records read so far stay in the output.
    return false;
}

bool isBiff8Bof(const QByteArray &stream, const Record &r, quint16 kind)
{
    // The length is tested first because the two fields read next take four bytes.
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

void SstLayout::add(const QString &text)
{
    const bool wide = !fitsOneByte(text);
    const int width = wide ? 2 : 1;
    // Room for the header and the first character (both halves of a pair).
    const int first = text.isEmpty() ? 0 : text.at(0).isHighSurrogate() ? 2 : 1;
    // The 3 is the two-byte count plus the width flag, so a text opening with a surrogate pair
    // needs 3 + 2 * 2 = 7 bytes.
    if (room() < 3 + first * width)
        next();
    // Noted before the header is appended, so the offset points at the text's count; it is
    // relative to the record's data.
    m_starts.append({m_records.size() - 1, current().size()});
    add16(current(), quint16(text.size()));
    current().append(char(wide ? 1 : 0));
    const QChar *chars = text.constData();
    int left = text.size();
    while (left > 0) {
        // Whole characters only: with 5 bytes of room a wide text places 2 and leaves one byte
        // unused.
        int n = qMin(left, room() / width);
        // A surrogate pair stays in one record: readers decode each record's
        // characters on their own.
        if (wide && n > 0 && n < left && chars[n - 1].isHighSurrogate()
            && chars[n].isLowSurrogate())
            --n;
        if (n == 0) {
            // A continued text repeats its width flag at the start of the next record, but not its
            // count.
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
            // The pointer is taken after the resize, which may move the buffer.
            char *p = data.data() + at;
            for (int i = 0; i < n; ++i)
                p[i] = char(chars[i].unicode());
        }
        chars += n;
        left -= n;
    }
}

// The EXTSST record: for every dsst-th text its position in the stream and
// its offset from the start of the record (header included) it starts in.
QByteArray extSst(const QVector<QPair<quint32, quint16>> &starts)
{
    // The count is divided by 128 and rounded up, with a minimum of 8, which keeps the table to
    // 128 entries: 1024 texts give 8 per bucket, 1025 give 9 and so 114 buckets.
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
    // Indexed like layout.records(), so the record number in each start finds that record's
    // position in out.
    QVector<int> recordStart;
    for (const SstLayout::Piece &piece : layout.records())
        recordStart.append(addRecord(out, piece.type, piece.data));
    // The 4 skips the record header: a text at data offset 20 of a record at 1000 yields 1024 and
    // 24.
    for (const auto &start : layout.starts())
        starts->append(
            {quint32(recordStart.at(start.first) + 4 + start.second), quint16(4 + start.second)});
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
    // Two bytes each for row, column and xf, and four for the index; the length must follow any
    // change of the fields.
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
    // The 6 covers row, column and xf; rest follows them unchanged.
    add16(r, quint16(6 + restSize));
    add16(r, quint16(row));
    add16(r, quint16(column));
    add16(r, xf);
    r.append(rest, restSize);
    return r;
}

void addCellTable(QByteArray &out, const QMap<int, SheetRow> &rows)
{
    // Rows go out in ascending blocks of at most kRowBlock: first all row records of a block, then
    // all its cells. The last block may be shorter.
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
    // Both ends are exclusive, one past the last used row and column.
    add32(d, quint32(rowEnd));
    add16(d, quint16(firstColumn));
    add16(d, quint16(columnEnd));
    add16(d, 0);
    return d;
}

void padStream(QByteArray &stream)
{
    // A stream already at the minimum size or above is left unchanged.
    if (stream.size() < kMinStreamSize)
        stream.append(QByteArray(kMinStreamSize - stream.size(), '\0'));
}

} // namespace XlsBiff
