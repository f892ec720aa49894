/*
 * Lays out a compound file in memory and returns it as one byte array. build() checks the
 * directory entries, then hands out sector numbers for the large streams, the mini stream, its
 * table and the directory, and lastly for the allocation table and its DIFAT sectors. Only then
 * are the bytes appended, in that same order, because a sector's number is nothing but its
 * position after the header. Allocation does the numbering and appendPadded() the matching
 * padding, so the two must round sizes alike.
 */
#include "CfbWriter.h"

#include <QtEndian>

namespace {

const int kSectorSize = 512;
const int kMiniSectorSize = 64;
const int kMiniCutoff = 4096;
const int kEntrySize = 128;
const int kPerSector = kSectorSize / 4;
// The slots start at 0x4C, and 76 + 109 * 4 = 512, so they fill the header to its last byte.
const int kHeaderDifatCount = 109;

const quint32 kFreeSect = 0xFFFFFFFFu;
const quint32 kEndOfChain = 0xFFFFFFFEu;
const quint32 kFatSect = 0xFFFFFFFDu;
const quint32 kDifSect = 0xFFFFFFFCu;
const quint32 kNoStream = 0xFFFFFFFFu;

// Values of the type byte at 0x42 of an entry. build() wants kRoot in entry 0 and takes data only
// for kStream.
enum EntryType { kStorage = 1, kStream = 2, kRoot = 5 };

// Overwrites in place, so b must already reach past at + 1. data() detaches a shared array, which
// leaves other copies of it unchanged.
void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

void append32(QByteArray &b, quint32 v)
{
    uchar bytes[4];
    qToLittleEndian(v, bytes);
    b.append(reinterpret_cast<const char *>(bytes), 4);
}

// Sector allocation: chains in one table, handed out in file order.
class Allocation
{
public:
    explicit Allocation(int unitSize) : m_unitSize(unitSize) {}

    // First unit of a new chain long enough for size bytes; end of chain for
    // an empty one.
    quint32 chain(qint64 size)
    {
        if (size <= 0)
            return kEndOfChain;
        // Rounds up: 130 bytes in units of 64 give 193 / 64 = 3 units. On an empty table these are
        // stored as 1, 2, end of chain.
        const qint64 units = (size + m_unitSize - 1) / m_unitSize;
        const quint32 first = quint32(table.size());
        for (qint64 i = 1; i < units; ++i)
            table.append(first + quint32(i));
        table.append(kEndOfChain);
        return first;
    }

    // Indexed by unit number; each value is the next unit of the chain or a marker.
    QVector<quint32> table;

private:
    int m_unitSize;
};

bool failWrite(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Data that already ends on a unit boundary gets no padding, and empty data adds nothing, just as
// chain() hands out no unit for it.
void appendPadded(QByteArray &out, const QByteArray &data, int unit)
{
    out.append(data);
    const int rest = data.size() % unit;
    if (rest)
        out.append(QByteArray(unit - rest, '\0'));
}

} // namespace

QByteArray CfbWriter::makeEntry(const QString &name, int type)
{
    QByteArray raw(kEntrySize, '\0');
    // The name field takes 32 UTF-16 units including the terminating zero, so longer names are cut
    // to 31.
    const int chars = qMin(name.size(), 31);
    for (int i = 0; i < chars; ++i)
        put16(raw, 2 * i, name.at(i).unicode());
    // The length is in bytes and counts the terminator: "Root Entry" has 10 characters and stores
    // 22.
    put16(raw, 0x40, quint16(2 * (chars + 1)));
    raw[0x42] = char(type);
    raw[0x43] = 1; // black
    put32(raw, 0x44, kNoStream);
    put32(raw, 0x48, kNoStream);
    put32(raw, 0x4C, kNoStream);
    return raw;
}

QByteArray CfbWriter::buildSingle(const QString &streamName, const QByteArray &data)
{
    QByteArray root = makeEntry(QStringLiteral("Root Entry"), kRoot);
    // The root's child link names entry 1, the stream; without it the stream would not hang in the
    // directory tree.
    put32(root, 0x4C, 1);
    return build({{root, {}}, {makeEntry(streamName, kStream), data}});
}

QByteArray CfbWriter::build(const QVector<Entry> &entries, QString *error)
{
    // The order of the tests matters: first() needs a non-empty list, and at(0x42) a full entry.
    if (entries.isEmpty() || entries.first().raw.size() != kEntrySize
        || entries.first().raw.at(0x42) != kRoot) {
        failWrite(error, QStringLiteral("compound file without a root entry"));
        return {};
    }
    QVector<QByteArray> directory;
    directory.reserve(entries.size());
    for (const Entry &e : entries) {
        if (e.raw.size() != kEntrySize) {
            failWrite(error, QStringLiteral("directory entry of %1 bytes").arg(e.raw.size()));
            return {};
        }
        if (e.data.size() > 0 && e.raw.at(0x42) != kStream) {
            failWrite(error, QStringLiteral("data for a directory entry that is no stream"));
            return {};
        }
        directory.append(e.raw);
    }

    // Small streams into the mini stream, the others into sectors.
    Allocation mini(kMiniSectorSize);
    QByteArray miniStream;
    Allocation fat(kSectorSize);
    QVector<int> large;
    // Starts past the root, whose start and size describe the mini stream and are known only after
    // this loop.
    for (int i = 1; i < entries.size(); ++i) {
        QByteArray &raw = directory[i];
        const QByteArray &data = entries.at(i).data;
        put32(raw, 0x74, 0);
        put32(raw, 0x78, 0);
        put32(raw, 0x7C, 0);
        if (raw.at(0x42) != kStream)
            continue;
        put32(raw, 0x78, quint32(data.size()));
        // A stream of exactly 4096 bytes already gets sectors of its own. The test must agree with
        // the cutoff stored in the header, by which a reader picks the table to follow.
        if (data.size() >= kMiniCutoff) {
            put32(raw, 0x74, fat.chain(data.size()));
            large.append(i);
        } else {
            put32(raw, 0x74, mini.chain(data.size()));
            // Must stay paired with mini.chain() above: mini sector n is found at byte n * 64 of
            // the mini stream.
            appendPadded(miniStream, data, kMiniSectorSize);
        }
    }
    // From here on each chain() call takes the next free sectors, so the calls must keep the order
    // in which the parts are appended below.
    const quint32 miniStart = fat.chain(miniStream.size());
    put32(directory[0], 0x74, miniStart);
    put32(directory[0], 0x78, quint32(miniStream.size()));
    put32(directory[0], 0x7C, 0);
    QByteArray miniTable;
    for (quint32 v : qAsConst(mini.table))
        append32(miniTable, v);
    const quint32 miniTableStart = fat.chain(miniTable.size());
    const int miniTableSectors = (miniTable.size() + kSectorSize - 1) / kSectorSize;

    QByteArray dir;
    for (const QByteArray &raw : qAsConst(directory))
        dir.append(raw);
    // Four entries fill a sector. Five entries, for example, get three empty ones, whose links
    // must say "none" because zero would point to entry 0.
    while (dir.size() % kSectorSize) {
        QByteArray empty(kEntrySize, '\0');
        put32(empty, 0x44, kNoStream);
        put32(empty, 0x48, kNoStream);
        put32(empty, 0x4C, kNoStream);
        dir.append(empty);
    }
    const quint32 dirStart = fat.chain(dir.size());

    // The allocation table covers itself and the DIFAT sectors too.
    const qint64 dataSectors = fat.table.size();
    qint64 fatSectors = 1, difatSectors = 0;
    // Adding table sectors can itself call for more, so the counts are raised until they hold. 128
    // data sectors first need (128 + 1 + 127) / 128 = 2 table sectors, and with 2 the result is
    // still 2.
    for (;;) {
        const qint64 needed =
            (dataSectors + fatSectors + difatSectors + kPerSector - 1) / kPerSector;
        // A DIFAT sector lists 127 table sectors, its last slot being the link to the next one:
        // 236 table sectors need one, 237 need two.
        const qint64 difat = needed > kHeaderDifatCount
                                 ? (needed - kHeaderDifatCount + kPerSector - 2) / (kPerSector - 1)
                                 : 0;
        if (needed == fatSectors && difat == difatSectors)
            break;
        fatSectors = qMax(fatSectors, needed);
        difatSectors = difat;
    }
    const quint32 fatStart = quint32(dataSectors);
    for (qint64 i = 0; i < fatSectors; ++i)
        fat.table.append(kFatSect);
    const quint32 difatStart = quint32(fat.table.size());
    for (qint64 i = 0; i < difatSectors; ++i)
        fat.table.append(kDifSect);
    // Fills the last table sector, so the table can be written below without padding.
    while (fat.table.size() < fatSectors * kPerSector)
        fat.table.append(kFreeSect);

    QByteArray out;
    out.reserve(int((1 + fat.table.size()) * kSectorSize));
    QByteArray header(kSectorSize, '\0');
    static const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                      '\xA1', '\xB1', '\x1A', '\xE1'};
    header.replace(0, 8, QByteArray(signature, 8));
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    // Sizes as powers of two: 2^9 = 512 and 2^6 = 64, to be kept in step with kSectorSize and
    // kMiniSectorSize.
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, quint32(fatSectors));
    put32(header, 0x30, dirStart);
    put32(header, 0x38, kMiniCutoff);
    put32(header, 0x3C, miniTableSectors ? miniTableStart : kEndOfChain);
    put32(header, 0x40, quint32(miniTableSectors));
    // Without DIFAT sectors difatStart is merely the next number after the table, so the end
    // marker is stored instead.
    put32(header, 0x44, difatSectors ? difatStart : kEndOfChain);
    put32(header, 0x48, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifatCount; ++i)
        put32(header, 0x4C + 4 * i, i < fatSectors ? fatStart + quint32(i) : kFreeSect);
    out.append(header);

    // Sectors in the order they were handed out.
    for (int i : qAsConst(large))
        appendPadded(out, entries.at(i).data, kSectorSize);
    appendPadded(out, miniStream, kSectorSize);
    appendPadded(out, miniTable, kSectorSize);
    out.append(dir);
    for (quint32 v : qAsConst(fat.table))
        append32(out, v);
    // Continues where the header's slots stop. With 240 table sectors the first DIFAT sector lists
    // numbers 109 to 235 and the second 236 to 239, followed by free slots and the end marker.
    qint64 nextFat = kHeaderDifatCount;
    for (qint64 d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kPerSector - 1; ++i, ++nextFat)
            append32(out, nextFat < fatSectors ? fatStart + quint32(nextFat) : kFreeSect);
        append32(out, d + 1 < difatSectors ? difatStart + quint32(d + 1) : kEndOfChain);
    }
    return out;
}
