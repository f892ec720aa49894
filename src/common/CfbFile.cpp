/*
 * Reads the streams of a compound file, held in memory or on a seekable device. Both open() calls
 * record the source and its size, and openParts() then loads the tables in order of dependency:
 * the FAT sector list, the FAT, the directory, the mini stream and its table. Later reads look up
 * a directory entry and follow its chain through the FAT or, for small streams, the mini FAT.
 * Numbers taken from the file are checked against its size before they serve as index, offset or
 * length, and failures return false with a text.
 */
#include "CfbFile.h"

#include <QIODevice>
#include <QVector>
#include <QtEndian>
#include <cstring>

namespace {

const quint32 kEndOfChain = 0xFFFFFFFEu;
const int kHeaderDifatCount = 109;
const int kDirEntrySize = 128;
const int kMiniSectorSize = 64;

// The three readers check no bounds: the caller has to make sure that the whole number lies within
// d.
quint16 u16(const QByteArray &d, qint64 at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(d.constData() + at));
}

quint32 u32(const QByteArray &d, qint64 at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(d.constData() + at));
}

quint64 u64(const QByteArray &d, qint64 at)
{
    return qFromLittleEndian<quint64>(reinterpret_cast<const uchar *>(d.constData() + at));
}

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool CfbFile::open(const QByteArray &data, QString *error)
{
    // Keeping the array in m_data keeps its bytes alive, which readStreamInPlace() depends on. A
    // null m_device marks the source as memory.
    m_data = data;
    m_device = nullptr;
    m_size = data.size();
    return openParts(error);
}

// The device is kept as a pointer and read again for later streams, so it must stay open and
// alive. Sequential devices are refused because chains need seek().
bool CfbFile::open(QIODevice *file, QString *error)
{
    m_data.clear();
    m_device = file;
    m_size = 0;
    if (!file || !file->isOpen() || !file->isReadable() || file->isSequential())
        return fail(error, QStringLiteral("no readable file"));
    m_size = file->size();
    return openParts(error);
}

bool CfbFile::fileBytes(qint64 offset, qint64 length, char *out) const
{
    // Written as a subtraction so that a large offset cannot overflow a sum. A length above m_size
    // makes the right side negative, and every valid offset then fails the test.
    if (offset < 0 || length < 0 || offset > m_size - length)
        return false;
    if (!m_device) {
        std::memcpy(out, m_data.constData() + offset, size_t(length));
        return true;
    }
    if (!m_device->seek(offset))
        return false;
    // A device may deliver less than asked, so reading goes on until all bytes are there; 0 or a
    // negative result means failure.
    for (qint64 done = 0; done < length;) {
        const qint64 n = m_device->read(out + done, length - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool CfbFile::openParts(QString *error)
{
    static const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                      '\xA1', '\xB1', '\x1A', '\xE1'};
    // The tables below are built by appending, so whatever an earlier open() left must go first.
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    m_entries.clear();
    m_directory.clear();

    QByteArray data(512, 0); // the header
    if (m_size < 512 || !fileBytes(0, 512, data.data())
        || memcmp(data.constData(), signature, 8) != 0)
        return fail(error, QStringLiteral("not a compound file"));
    const quint16 major = u16(data, 0x1A);
    const quint16 shift = u16(data, 0x1E);
    const quint16 miniShift = u16(data, 0x20);
    // Only two pairs are accepted: version 3 with sectors of 1 << 9 = 512 bytes and version 4 with
    // 1 << 12 = 4096. The mini shift must be 6, which matches kMiniSectorSize.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || miniShift != 6)
        return fail(error, QStringLiteral("unsupported compound file version"));
    // The header takes the place of one sector, so sector n starts at (n + 1) * m_sectorSize. A
    // file of 1300 bytes with 512-byte sectors has 2 of them: sector 0 at 512 and sector 1 at
    // 1024, with just 276 bytes.
    m_sectorSize = 1 << shift;
    if (m_size <= m_sectorSize)
        return fail(error, QStringLiteral("compound file has no sectors"));
    // A last sector cut short is tolerated; reads past the file are refused.
    m_sectorCount = quint32((m_size - m_sectorSize + m_sectorSize - 1) / m_sectorSize);

    const quint32 fatCount = u32(data, 0x2C);
    const quint32 dirStart = u32(data, 0x30);
    m_miniCutoff = u32(data, 0x38);
    const quint32 miniFatStart = u32(data, 0x3C);
    const quint32 miniFatCount = u32(data, 0x40);
    quint32 difatSector = u32(data, 0x44);
    const quint32 difatCount = u32(data, 0x48);
    // These counts size the allocations and limit the loops below, so they may not exceed the
    // number of sectors the file can hold.
    if (fatCount == 0 || fatCount > m_sectorCount || difatCount > m_sectorCount
        || miniFatCount > m_sectorCount)
        return fail(error, QStringLiteral("compound file header counts out of range"));

    // Sector numbers of the allocation table: 109 in the header, the rest in
    // the chain of DIFAT sectors (each ends with the number of the next).
    QVector<quint32> fatSectors;
    fatSectors.reserve(int(fatCount));
    for (int i = 0; i < kHeaderDifatCount && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(u32(data, 0x4C + 4 * i));
    // One number in each DIFAT sector is the link to the next, which leaves 127 of 128 in a
    // 512-byte sector. With 300 FAT sectors, 109 come from the header, 127 from the first DIFAT
    // sector and 64 from the second.
    const int perDifat = m_sectorSize / 4 - 1;
    QVector<bool> seenDifat(int(m_sectorCount), false);
    QByteArray sector(m_sectorSize, 0);
    for (quint32 n = 0; quint32(fatSectors.size()) < fatCount; ++n) {
        // The range test must stand before the lookup in seenDifat, as it guards the index. A
        // sector visited twice would mean a loop.
        if (n >= difatCount || difatSector >= m_sectorCount || seenDifat[int(difatSector)])
            return fail(error, QStringLiteral("broken DIFAT chain"));
        seenDifat[int(difatSector)] = true;
        const qint64 at = qint64(difatSector + 1) * m_sectorSize;
        // The table sectors must be complete; the tolerance for a short last sector does not
        // extend to them.
        if (at + m_sectorSize > m_size || !fileBytes(at, m_sectorSize, sector.data()))
            return fail(error, QStringLiteral("DIFAT sector past the end"));
        for (int i = 0; i < perDifat && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(u32(sector, 4 * i));
        difatSector = u32(sector, 4 * perDifat);
    }

    const int perSector = m_sectorSize / 4;
    m_fat.reserve(int(fatCount) * perSector);
    // The order of fatSectors matters: with 128 numbers per sector, entry i of the k-th one
    // becomes m_fat[128 * k + i], the successor of that sector.
    for (quint32 s : qAsConst(fatSectors)) {
        // Widened before adding 1, since s is unchecked so far and 0xFFFFFFFF + 1 would wrap to 0
        // in 32 bits.
        const qint64 at = qint64(s) + 1;
        if (s >= m_sectorCount || at * m_sectorSize + m_sectorSize > m_size
            || !fileBytes(at * m_sectorSize, m_sectorSize, sector.data()))
            return fail(error, QStringLiteral("FAT sector out of range"));
        for (int i = 0; i < perSector; ++i)
            m_fat.append(u32(sector, 4 * i));
    }

    QByteArray dir;
    // The directory's length is not known beforehand, so -1 asks for everything up to the
    // end-of-chain mark. This needs the complete m_fat.
    if (!readChain(m_fat, dirStart, -1, m_sectorSize, nullptr, m_sectorSize, &dir, error))
        return false;
    for (int at = 0; at + kDirEntrySize <= dir.size(); at += kDirEntrySize) {
        Entry e;
        // The stored length counts bytes including the closing zero character: 22 bytes give 22 /
        // 2 - 1 = 10 characters. The cap of 64 keeps the reading inside the name field, and qMax()
        // turns a length of 0 into an empty name.
        const int nameBytes = qMin<int>(u16(dir, at + 0x40), 64);
        const int chars = qMax(0, nameBytes / 2 - 1);
        for (int i = 0; i < chars; ++i)
            e.name.append(QChar(u16(dir, at + 2 * i)));
        e.type = quint8(dir.at(at + 0x42));
        e.start = u32(dir, at + 0x74);
        // In version 3 only the lower 32 bits count as the size; whatever stands in the upper half
        // is ignored.
        e.size = major == 3 ? u32(dir, at + 0x78) : u64(dir, at + 0x78);
        // Entries of every type are kept, unused ones too, so that an index in m_entries is also
        // the position in m_directory.
        m_entries.append(e);
    }
    if (m_entries.isEmpty() || m_entries.first().type != 5)
        return fail(error, QStringLiteral("compound file has no root entry"));
    m_directory = dir.left(m_entries.size() * kDirEntrySize);

    // The mini stream lives in the root entry's chain; its table in its own.
    const Entry &root = m_entries.first();
    if (root.size > 0 && root.start != kEndOfChain) {
        // Checked while still unsigned: a huge size cast to qint64 could turn negative, and
        // readChain() would take that as a length not known.
        if (root.size > quint64(m_size))
            return fail(error, QStringLiteral("mini stream larger than the file"));
        // The mini stream is held in memory even when the source is a device. Without one,
        // m_miniStream stays empty, and reading a small stream that is not empty fails in
        // readChain().
        if (!readChain(m_fat, root.start, qint64(root.size), m_sectorSize, nullptr, m_sectorSize,
                       &m_miniStream, error))
            return false;
        QByteArray table;
        if (miniFatCount > 0
            && !readChain(m_fat, miniFatStart, qint64(miniFatCount) * m_sectorSize, m_sectorSize,
                          nullptr, m_sectorSize, &table, error))
            return false;
        m_miniFat.reserve(table.size() / 4);
        for (int at = 0; at + 4 <= table.size(); at += 4)
            m_miniFat.append(u32(table, at));
    }
    return true;
}

// Collects the units that table links from start on. The bytes come from source or, if that is
// null, from the file, with unit 0 at sourceOffset. A negative wanted reads to the end-of-chain
// mark, 0 succeeds without looking at start, and a positive value stops after that many bytes.
// After a failure out may hold part of the data.
bool CfbFile::readChain(const QVector<quint32> &table, quint32 start, qint64 wanted, int unitSize,
                        const QByteArray *source, qint64 sourceOffset, QByteArray *out,
                        QString *error, bool inPlace) const
{
    out->clear();
    if (wanted == 0)
        return true;
    const qint64 sourceSize = source ? source->size() : m_size;
    const qint64 available = sourceSize - sourceOffset;
    if (available <= 0)
        return fail(error, QStringLiteral("sector chain in an empty area"));
    // Rounded up so that a short last unit counts as one.
    const qint64 units = (available + unitSize - 1) / unitSize;
    if (wanted > available)
        return fail(error, QStringLiteral("stream larger than its area"));
    if (inPlace && wanted > 0) {
        // A chain of consecutive sectors is the stream in one piece.
        const quint32 count = quint32((wanted + unitSize - 1) / unitSize);
        // For 1200 bytes from sector 5 with 512-byte units count is 3, and table[5] must be 6 and
        // table[6] must be 7. The link of the last sector is not looked at, as nothing after it is
        // needed.
        bool consecutive = start < quint32(qMin<qint64>(units, table.size()))
                           && qint64(start) + count <= qMin<qint64>(units, table.size());
        for (quint32 i = 0; consecutive && i + 1 < count; ++i)
            consecutive = table.at(int(start + i)) == start + i + 1;
        const qint64 at = sourceOffset + qint64(start) * unitSize;
        const QByteArray *bytes = source ? source : (m_device ? nullptr : &m_data);
        // fromRawData() copies nothing: out points into the source and is valid only as long as
        // those bytes stay unchanged. With a device as source bytes is null, and the copying loop
        // below takes over.
        if (consecutive && bytes && at + wanted <= sourceSize) {
            *out = QByteArray::fromRawData(bytes->constData() + at, int(wanted));
            return true;
        }
    }
    // With no known length at most 1 MiB is reserved at first; out grows beyond that if needed.
    out->reserve(int(wanted > 0 ? wanted : qMin<qint64>(available, 1 << 20)));
    // Sized by the smaller of units and table, so one comparison with seen.size() guards both the
    // table lookup and the offset. Any sector that passes begins before the end of the source, so
    // each round has at least one byte to take.
    QVector<bool> seen(int(qMin<qint64>(units, table.size())), false);
    quint32 sector = start;
    while (wanted < 0 || out->size() < wanted) {
        // Only a read without a known length may end here. If a stream of known size runs out
        // early, the mark fails the range check that follows.
        if (sector == kEndOfChain && wanted < 0)
            break;
        if (sector >= quint32(seen.size()))
            return fail(error, QStringLiteral("sector index out of range"));
        // Without this a chain leading back to itself would never end when wanted is negative.
        if (seen[int(sector)])
            return fail(error, QStringLiteral("sector chain loops"));
        seen[int(sector)] = true;
        const qint64 at = sourceOffset + qint64(sector) * unitSize;
        qint64 take = qMin<qint64>(unitSize, sourceSize - at);
        if (wanted >= 0)
            take = qMin<qint64>(take, wanted - out->size());
        if (source) {
            out->append(source->constData() + at, int(take));
        } else {
            const int had = out->size();
            out->resize(had + int(take));
            if (!fileBytes(at, take, out->data() + had))
                return fail(error, QStringLiteral("the file cannot be read"));
        }
        sector = table.at(int(sector));
    }
    return true;
}

// Matches streams only, by name without regard to case, and returns the first in directory order.
// The storage a stream belongs to plays no part, so a second stream of the same name is reached by
// index only. The pointer leads into m_entries and lasts until the next open().
const CfbFile::Entry *CfbFile::findEntry(const QString &name) const
{
    for (const Entry &e : m_entries) {
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

bool CfbFile::hasStream(const QString &name) const
{
    return findEntry(name) != nullptr;
}

bool CfbFile::readStream(const QString &name, QByteArray *out, QString *error) const
{
    const Entry *e = findEntry(name);
    if (!e)
        return fail(error, QStringLiteral("no stream \"%1\"").arg(name));
    return readEntry(*e, out, error);
}

// Returns the raw 128 bytes of an entry, or an empty array for an index out of range.
QByteArray CfbFile::entryBytes(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    return m_directory.mid(index * kDirEntrySize, kDirEntrySize);
}

// Takes the same index as entryBytes(), but only entries of type 2, the streams, can be read.
bool CfbFile::readEntry(int index, QByteArray *out, QString *error) const
{
    if (index < 0 || index >= m_entries.size() || m_entries.at(index).type != 2)
        return fail(error, QStringLiteral("directory entry %1 is no stream").arg(index));
    return readEntry(m_entries.at(index), out, error);
}

bool CfbFile::readStreamInPlace(const QString &name, QByteArray *out, QString *error) const
{
    const Entry *e = findEntry(name);
    if (!e)
        return fail(error, QStringLiteral("no stream \"%1\"").arg(name));
    return readEntry(*e, out, error, true);
}

bool CfbFile::readEntry(const Entry &e, QByteArray *out, QString *error, bool inPlace) const
{
    // Size alone decides where a stream lies. Below the cutoff it consists of 64-byte units of the
    // mini stream: 100 bytes from unit 3 are 64 bytes at offset 192 and 36 from the unit linked
    // next. Such streams are copied even if inPlace is set.
    if (e.size < m_miniCutoff)
        return readChain(m_miniFat, e.start, qint64(e.size), kMiniSectorSize, &m_miniStream, 0, out,
                         error);
    if (e.size > quint64(m_size))
        return fail(error, QStringLiteral("stream larger than the file"));
    return readChain(m_fat, e.start, qint64(e.size), m_sectorSize, nullptr, m_sectorSize, out,
                     error, inPlace);
}

// A name that is not found gives false as well, so false alone does not mean that the stream
// exists.
bool CfbFile::inMiniStream(const QString &name) const
{
    const Entry *e = findEntry(name);
    return e && e->size < m_miniCutoff;
}

// Tells where in the file a stream lies without reading its data. Streams in the mini stream are
// refused, which inMiniStream() can tell beforehand. The size is set only on success, whereas
// extents may already hold entries after a broken chain.
bool CfbFile::streamExtents(const QString &name, QVector<Extent> *extents, qint64 *size,
                            QString *error) const
{
    extents->clear();
    *size = 0;
    const Entry *e = findEntry(name);
    if (!e)
        return fail(error, QStringLiteral("no stream \"%1\"").arg(name));
    if (e->size < m_miniCutoff)
        return fail(error, QStringLiteral("stream \"%1\" lies in the mini stream").arg(name));
    if (e->size > quint64(m_size))
        return fail(error, QStringLiteral("stream larger than the file"));
    // The checks of readChain() over the same chain.
    const qint64 wanted = qint64(e->size);
    if (wanted == 0)
        return true;
    const qint64 available = m_size - m_sectorSize;
    if (available <= 0)
        return fail(error, QStringLiteral("sector chain in an empty area"));
    if (wanted > available)
        return fail(error, QStringLiteral("stream larger than its area"));
    const qint64 units = (available + m_sectorSize - 1) / m_sectorSize;
    QVector<bool> seen(int(qMin<qint64>(units, m_fat.size())), false);
    quint32 sector = e->start;
    qint64 got = 0;
    while (got < wanted) {
        if (sector >= quint32(seen.size()))
            return fail(error, QStringLiteral("sector index out of range"));
        if (seen[int(sector)])
            return fail(error, QStringLiteral("sector chain loops"));
        seen[int(sector)] = true;
        const qint64 at = m_sectorSize + qint64(sector) * m_sectorSize;
        const qint64 take = qMin<qint64>(qMin<qint64>(m_sectorSize, m_size - at), wanted - got);
        // Sectors that follow each other in the file become one extent. With 512-byte sectors,
        // 1200 bytes in sectors 5, 6 and 9 give 1024 bytes at 3072 and, from stream position 1024
        // on, 176 bytes at 5120.
        if (!extents->isEmpty() && extents->last().fileOffset + extents->last().length == at)
            extents->last().length += take;
        else
            extents->append(Extent{got, at, take});
        got += take;
        sector = m_fat.at(int(sector));
    }
    *size = wanted;
    return true;
}
