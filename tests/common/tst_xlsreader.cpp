/*
 * Checks the binary workbook reader against files from three sources: fixtures a Python script
 * writes once before the tests, compound files and BIFF8 records put together byte by byte, and
 * workbooks made by XlsWriter or LibreOffice. Small helpers build records, workbook() joins them
 * into a stream and buildCfb() wraps the stream in a file, which the tests read as bytes or from a
 * path, often after patching single fields at known offsets. Expected tables are spelled with t(),
 * n() and none(). The tests share one temporary folder, so the fixtures must be there before a
 * test reads or copies them.
 */
#include "GroupProcess.h"
#include "TestSupport.h"

#include "common/WorkbookSheet.h"
#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Table = QList<QList<QVariant>>;

namespace {

// ---- workbook files made by an independent writer (python3-xlwt) ----------

const char kXlwtScript[] = R"PY(
import sys, datetime, xlwt
out = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet(u'\u7532')
s2 = wb.add_sheet(u'\u4e59')
s.write(2, 2, u'\u540d\u79f0'); s.write(2, 3, 'qty'); s.write(2, 4, u'\u4ef7\u683c')
s.write(3, 2, u'\u82f9\u679c'); s.write(3, 3, 3); s.write(3, 4, 3.14159265)
s.write(4, 2, u'\u00c4pfel'); s.write(4, 3, -7); s.write(4, 4, 12.34)
s.write(5, 2, 13800138000); s.write(5, 3, True); s.write(5, 4, 2.5)
s.write(6, 2, datetime.date(2024, 1, 15), xlwt.easyxf(num_format_str='YYYY-MM-DD'))
s.write(6, 3, '', xlwt.easyxf('font: bold on')); s.write(6, 4, '', xlwt.easyxf('font: bold on'))
s.write(7, 5, 'x')
s2.write(0, 0, 'second sheet'); s2.write(9, 9, 1)
wb.save(out + '/basic.xls')
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('strings')
for i in range(3000):
    if i % 3:
        s.write(i, 0, (u'\u5b57\u7b26\u4e32%04d-' % i) * (1 + i % 7))
    else:
        s.write(i, 0, ('latin-%04d-' % i) * (1 + i % 5))
    s.write(i, 1, i)
wb.save(out + '/strings.xls')
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('n')
for c in range(10):
    s.write(0, c, c * 11)
    s.write(1, c, c + 0.25)
    s.write(2, c, -c * 1.01)
wb.save(out + '/mulrk.xls')
)PY";

// The text of row i of the string fixture, as the script writes it.
QString fixtureString(int i)
{
    // The lengths must follow the script's formulas, or the comparison fails. Row 4 is the Chinese
    // text with 0004, 1 + 4 % 7 = 5 times over; row 3 is "latin-0003-", 1 + 3 % 5 = 4 times over.
    if (i % 3)
        return QStringLiteral("字符串%1-").arg(i, 4, 10, QLatin1Char('0')).repeated(1 + i % 7);
    return QStringLiteral("latin-%1-").arg(i, 4, 10, QLatin1Char('0')).repeated(1 + i % 5);
}

// ---- hand-built compound files and BIFF8 streams ---------------------------

const quint32 kEnd = 0xFFFFFFFEu;
// Marks an unused sector in the allocation tables, and in directory entries and the header's table
// list it stands for "none".
const quint32 kFree = 0xFFFFFFFFu;
// Marks a sector that holds part of the allocation table itself, so that it belongs to no stream.
const quint32 kFatSect = 0xFFFFFFFDu;

// Overwrites two bytes in place and does not grow the array: at + 2 must not pass its end. data()
// detaches a shared QByteArray, so patching a copy leaves the file it was copied from as it was.
void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}
// The four-byte form of put16(), with the same condition on the length.
void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    put16(b, 0, v);
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    put32(b, 0, v);
    return b;
}

// The bits of the double are copied as they are, through memcpy because reading them through a
// cast pointer would break the aliasing rules.
QByteArray le64(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    QByteArray b(8, 0);
    qToLittleEndian(bits, reinterpret_cast<uchar *>(b.data()));
    return b;
}

// Builds one 128-byte directory entry. The name field takes 64 bytes with its terminator, so a
// name may have at most 31 characters; a longer one would run into the fields after it. Both
// siblings are set to "none", which is enough for a root with a single child.
QByteArray dirEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, 0);
    for (int i = 0; i < name.size(); ++i)
        put16(e, 2 * i, name.at(i).unicode());
    // The length is counted in bytes and includes the terminating zero: "Workbook" gives 2 * (8 +
    // 1) = 18. An unused entry has no name and length 0.
    put16(e, 0x40, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
    e[0x42] = char(type);
    e[0x43] = 1;
    put32(e, 0x44, kFree);
    put32(e, 0x48, kFree);
    put32(e, 0x4C, child);
    put32(e, 0x74, start);
    put32(e, 0x78, size);
    return e;
}

// A version-3 compound file holding one stream. Sector 0 is the allocation
// table, sector 1 the directory. A stream of 4096 bytes or more follows from
// sector 2; a smaller one goes into the mini stream (its table in sector 2,
// its container from sector 3).
QByteArray buildCfb(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"))
{
    // The same limit is written into the header at 0x38. The two must agree, because a reader
    // decides by the header's value and the stream size where to look for the stream.
    const bool mini = stream.size() < 4096;
    QByteArray header(512, 0);
    const char sig[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::memcpy(header.data(), sig, 8);
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    // Sector sizes are given as powers of two: 2^9 = 512 bytes for a sector, and below 2^6 = 64
    // bytes for a mini sector.
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    // One allocation table sector, and on the next line the directory's first sector, which is
    // sector 1.
    put32(header, 0x2C, 1);
    put32(header, 0x30, 1);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, mini ? 2 : kEnd);
    put32(header, 0x40, mini ? 1 : 0);
    // No DIFAT sector: the 109 places in the header are enough, and only the first is used, for
    // sector 0. withDifat() changes this field and the list.
    put32(header, 0x44, kEnd);
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : kFree);

    QByteArray fat(512, 0);
    for (int i = 0; i < 128; ++i)
        put32(fat, 4 * i, kFree);
    // The table marks its own sector, and the directory in sector 1 is a chain of one.
    put32(fat, 0, kFatSect);
    put32(fat, 4, kEnd);
    QByteArray body;
    QByteArray dir;
    if (mini) {
        // Rounded up to whole mini sectors: a stream of 102 bytes takes (102 + 63) / 64 = 2.
        const int miniSectors = (stream.size() + 63) / 64;
        QByteArray miniFat(512, 0);
        // Each mini sector leads to the next and the last one ends the chain; for 3 mini sectors
        // the entries are 1, 2, end, and the rest stay free.
        for (int i = 0; i < 128; ++i)
            put32(miniFat, 4 * i,
                  i < miniSectors - 1 ? quint32(i + 1) : (i == miniSectors - 1 ? kEnd : kFree));
        QByteArray container = stream;
        container.append(QByteArray(miniSectors * 64 - stream.size(), 0));
        // The container holds at most 4096 bytes, so it takes no more than 8 sectors, 3 to 10, and
        // fits the single allocation table sector.
        const int sectors = (container.size() + 511) / 512;
        put32(fat, 8, kEnd);
        for (int i = 0; i < sectors; ++i)
            put32(fat, 4 * (3 + i), i < sectors - 1 ? quint32(4 + i) : kEnd);
        // Must be built before the container is padded to whole sectors: the root entry's size is
        // that of the mini stream, a multiple of 64, not of 512. The root names entry 1 as its
        // child, and the stream's start is mini sector 0.
        dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, 3, quint32(container.size()))
              + dirEntry(name, 2, kFree, 0, quint32(stream.size()));
        container.append(QByteArray(sectors * 512 - container.size(), 0));
        body = miniFat + container;
    } else {
        const int sectors = (stream.size() + 511) / 512;
        // One table sector has 128 entries and two are taken by the table and the directory, which
        // leaves 126 sectors, or 64,512 bytes, for the stream.
        Q_ASSERT(sectors <= 126);
        // A stream of 4096 bytes takes sectors 2 to 9: entry 2 holds 3, entry 3 holds 4, and entry
        // 9 ends the chain.
        for (int i = 0; i < sectors; ++i)
            put32(fat, 4 * (2 + i), i < sectors - 1 ? quint32(3 + i) : kEnd);
        dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0)
              + dirEntry(name, 2, kFree, 2, quint32(stream.size()));
        body = stream + QByteArray(sectors * 512 - stream.size(), 0);
    }
    // Two unused entries fill the directory up to four times 128 bytes, one whole sector; without
    // them the body would not start on a sector boundary.
    dir += dirEntry(QString(), 0, kFree, 0, 0) + dirEntry(QString(), 0, kFree, 0, 0);
    return header + fat + dir + body;
}

// The same file with its allocation table grown to 110 sectors, so that the
// last one is listed in a DIFAT sector (the header lists only 109). The file
// built above uses sectors 0 to 9; the extra table sectors (all free entries)
// become sectors 10 to 118 and the DIFAT sector 119.
QByteArray withDifat(const QByteArray &regular)
{
    // The header and ten sectors: table, directory and a stream of exactly 4096 bytes. With
    // another size the fixed sector numbers below would not fit the file.
    Q_ASSERT(regular.size() == 512 * 11);
    QByteArray file = regular;
    const quint32 difatSector = 119;
    for (quint32 s = 10; s < difatSector; ++s) {
        // Sector s has its entry at 512 + 4 * s, just behind the header. The highest one used,
        // 119, still lies within the 128 entries of the first table sector.
        put32(file, 512 + 4 * int(s), kFatSect);
        // Bytes of 0xFF read as entries of 0xFFFFFFFF, that is, free sectors.
        file.append(QByteArray(512, char(0xFF)));
    }
    put32(file, 512 + 4 * int(difatSector), 0xFFFFFFFCu);
    // The first table sector and the 109 added ones, 10 to 118.
    put32(file, 0x2C, 110);
    // The header's places 1 to 108 take sectors 10 to 117. Sector 118 finds no place there and is
    // what the DIFAT sector has to list.
    for (int i = 1; i < 109; ++i)
        put32(file, 0x4C + 4 * i, quint32(9 + i));
    put32(file, 0x44, difatSector);
    put32(file, 0x48, 1);
    QByteArray difat(512, char(0xFF));
    put32(difat, 0, 118);
    // The last four bytes of a DIFAT sector name the next one; here the chain ends. The 127 places
    // before them list table sectors.
    put32(difat, 508, kEnd);
    return file + difat;
}

// A record is its type, the length of its data and the data. The length has 16 bits, so longer
// data would be written with a wrong length; a text that needs more room is split over CONTINUE
// records by the caller.
QByteArray rec(quint16 type, const QByteArray &data)
{
    return le16(type) + le16(quint16(data.size())) + data;
}

// Takes 20 bytes with the record header, a size the patched offsets in damaged_data() count on.
// The kind is 0x0005 for the globals and 0x0010 for a worksheet; the version comes first in the
// data, at byte 4 of the record.
QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    return rec(0x0809,
               le16(version) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x0006));
}

QByteArray eof()
{
    return rec(0x000A, QByteArray());
}

// The six bytes that cell records start with: row, column and format index. Rows and columns count
// from 0, so cellHead(2, 2) is C3.
QByteArray cellHead(int row, int column)
{
    return le16(quint16(row)) + le16(quint16(column)) + le16(15);
}

QByteArray number(int row, int column, double v)
{
    return rec(0x0203, cellHead(row, column) + le64(v));
}

// Compressed (one byte per character) text body with a 16-bit count.
QByteArray narrowText(const QByteArray &latin1)
{
    // The zero byte after the count is the option byte that says one byte per character;
    // wideText() writes 1 there.
    return le16(quint16(latin1.size())) + char(0) + latin1;
}

// Two bytes per character.
QByteArray wideText(const QString &s)
{
    QByteArray b = le16(quint16(s.size())) + char(1);
    for (QChar c : s)
        b += le16(c.unicode());
    return b;
}

// The cached result comes right after the cell head and is what the tests expect to read. The
// expression behind it is a fixed three bytes, whatever the result, so a reader that calculated it
// would give other values.
QByteArray formula(int row, int column, const QByteArray &result8)
{
    return rec(0x0006, cellHead(row, column) + result8 + le16(0) + le32(0) + le16(3)
                           + QByteArray("\x1e\x01\x00", 3));
}

// A cached result that is no number: 0xFF in the last two bytes tells it from a double, byte 0
// gives the kind and byte 2 the value. A boolean true, specialResult(1, 1), is 01 00 01 00 00 00
// FF FF. For kind 0 the text itself follows in a STRING record.
QByteArray specialResult(quint8 kind, quint8 value = 0)
{
    QByteArray r(8, 0);
    r[0] = char(kind);
    r[2] = char(value);
    r[6] = char(0xFF);
    r[7] = char(0xFF);
    return r;
}

// A whole workbook stream: globals (extra records, one sheet entry, the given
// shared-string records), then the sheet with the given cell records. Padded
// with zeros to 4096 bytes unless small is set.
QByteArray workbook(const QByteArray &cells, const QByteArray &sstRecords = QByteArray(),
                    const QByteArray &globalsExtra = QByteArray(), bool small = false)
{
    const QByteArray sheetName("Sheet1");
    // The first four bytes are the place of the sheet in the stream, left 0 until the globals are
    // complete.
    QByteArray boundSheet =
        le32(0) + char(0) + char(0) + char(sheetName.size()) + char(0) + sheetName;
    QByteArray globals = bof(0x0005) + globalsExtra;
    // Skips the four bytes of the record's type and length to reach the offset field. Without
    // extra records this is 20 + 4 = 24.
    const int offsetAt = globals.size() + 4;
    globals += rec(0x0085, boundSheet) + sstRecords + eof();
    // The sheet's BOF follows the globals directly, so their final size is its offset: 20 bytes of
    // BOF, 18 of sheet entry and 4 of EOF give 42 when there are no other records.
    put32(globals, offsetAt, quint32(globals.size()));
    QByteArray stream = globals + bof(0x0010) + cells + eof();
    // At 4096 bytes buildCfb() puts the stream into ordinary sectors. The zeros lie behind the
    // sheet's EOF record.
    if (!small && stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), 0));
    return stream;
}

// The count goes in twice, as the number of uses and as the number of different texts. It is not
// checked against the strings, so that a test can claim more of them than there are.
QByteArray sst(quint32 count, const QByteArray &strings)
{
    return rec(0x00FC, le32(count) + le32(count) + strings);
}

// The cell holds no text, only an index from 0 into the strings given to sst().
QByteArray labelSst(int row, int column, quint32 index)
{
    return rec(0x00FD, cellHead(row, column) + le32(index));
}

// Reads from bytes in memory; the tests that pass a path call readXlsFirstSheet() themselves.
bool read(const QByteArray &file, Table *rows, QString *error = nullptr)
{
    return readXlsFirstSheet(file, rows, error);
}

QVariant t(const QString &s)
{
    return QVariant(s);
}
QVariant n(double d)
{
    return QVariant(d);
}
// An empty cell inside the used rectangle is an empty text, not an invalid QVariant.
QVariant none()
{
    return QVariant(QString());
}

} // namespace

// Each slot builds or picks a workbook, reads it and compares the table. Qt Test runs the slots in
// the order they are declared and calls initTestCase() before the first.
class TestXlsReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstSheetFromC3();
    void etIsTheSameFormat();
    void sharedStringsOverContinue();
    void severalNumbersInARow();
    void cellsInAnyOrder_data();
    void cellsInAnyOrder();
    void streamedRowsAreTheTableRows_data();
    void streamedRowsAreTheTableRows();
    void streamStopsWhenTold();
    void formulaResults();
    void formulaFileFromSpreadsheetProgram();
    void labelAndSplitSharedString();
    void smallStreamInMiniStream();
    void allocationTableBeyondTheHeader();
    void emptySheet();
    void missingFileLeavesRowsUnchanged();
    void damaged_data();
    void damaged();
    // Both tests run over the same cases, so a file refused in memory must be refused for the same
    // reason on disk.
    void damagedFile_data() { damaged_data(); }
    void damagedFile();
    void largeFileReadInWindows();
    void streamSectorsOutOfOrder();
    void mutatedFilesNeverCrash();
    void workbookAccessReadsBinaryKinds();
    void readingTakesRoomByTheFileSize();

private:
    // The whole content of a file in the shared folder, for the tests that read from memory or
    // patch the bytes.
    QByteArray fixture(const QString &name) const { return readAll(m_dir.filePath(name)); }

    // Lives as long as the test object and is removed with it. Files stay there between tests, so
    // a test that copies onto a name removes the old file first.
    QTemporaryDir m_dir;
};

// Runs the script once. A failed check here makes Qt Test skip the test functions, which could not
// do without the fixtures.
void TestXlsReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), m_dir.path()});
    QVERIFY2(python.waitForFinished(120000), "python3 did not finish");
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAllStandardError().constData());
    // An exit code of 0 alone does not show that the files are there, so each is looked for by
    // name.
    for (const char *name : {"basic.xls", "strings.xls", "mulrk.xls"})
        QVERIFY2(QFileInfo::exists(m_dir.filePath(QLatin1String(name))), name);
}

// Covers the kinds of cell in the fixture: the boolean in D6 and the bold blanks read as empty
// texts, and the date reads as its serial number: 2024-01-01 is 45292, and 14 days later gives
// 45306.
void TestXlsReader::firstSheetFromC3()
{
    Table rows;
    rows.append({t(QStringLiteral("kept"))});
    QString error;
    QVERIFY2(readXlsFirstSheet(m_dir.filePath(QStringLiteral("basic.xls")), &rows, &error),
             qPrintable(error));

    // Appended after what was there; element 1 is sheet row 3, cell 0 column C,
    // and the rectangle ends at the lone cell in F8.
    const Table expected = {
        {t(QStringLiteral("kept"))},
        {t(QStringLiteral("名称")), t(QStringLiteral("qty")), t(QStringLiteral("价格")), none()},
        {t(QStringLiteral("苹果")), n(3), n(3.14159265), none()},
        {t(QStringLiteral("Äpfel")), n(-7), n(12.34), none()},
        {n(13800138000.0), none(), n(2.5), none()},
        {n(45306), none(), none(), none()},
        {none(), none(), none(), t(QStringLiteral("x"))},
    };
    QCOMPARE(rows.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(rows.at(r).size(), expected.at(r).size());
        for (int c = 0; c < expected.at(r).size(); ++c) {
            const QVariant &got = rows.at(r).at(c);
            const QVariant &want = expected.at(r).at(c);
            // The types are compared first because comparing two QVariants may convert one to the
            // other, so that the number 3 and the text "3" could pass as equal.
            QCOMPARE(int(got.type()), int(want.type()));
            QCOMPARE(got, want);
        }
    }
}

// The same bytes under the other extension must give the same table.
void TestXlsReader::etIsTheSameFormat()
{
    const QString et = m_dir.filePath(QStringLiteral("basic.et"));
    // QFile::copy() does not overwrite, so a file left under this name would make the copy fail.
    QFile::remove(et);
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("basic.xls")), et));
    Table fromXls, fromEt;
    QVERIFY(readXlsFirstSheet(m_dir.filePath(QStringLiteral("basic.xls")), &fromXls));
    QVERIFY(readXlsFirstSheet(et, &fromEt));
    QCOMPARE(fromEt.size(), 6);
    QCOMPARE(fromEt, fromXls);
}

// The 3000 different texts take far more than one BIFF8 record can hold, so they run over CONTINUE
// records, with one-byte and two-byte texts mixed. Column B shows that each text stayed with its
// row.
void TestXlsReader::sharedStringsOverContinue()
{
    Table rows;
    QString error;
    QVERIFY2(read(fixture(QStringLiteral("strings.xls")), &rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 3000);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).size(), 2);
        QCOMPARE(rows.at(i).at(0).toString(), fixtureString(i));
        QCOMPARE(rows.at(i).at(1), n(i));
    }
}

// Runs of neighbouring numbers, which a writer may pack into one record: whole numbers, quarters
// and hundredths.
void TestXlsReader::severalNumbersInARow()
{
    Table rows;
    QVERIFY(read(fixture(QStringLiteral("mulrk.xls")), &rows));
    QCOMPARE(rows.size(), 3);
    for (int c = 0; c < 10; ++c) {
        QCOMPARE(rows.at(0).at(c), n(c * 11));
        QCOMPARE(rows.at(1).at(c), n(c + 0.25));
        // Compared as doubles, where QCOMPARE allows for a difference in the last digits, since a
        // fraction like 1.01 may be stored as a scaled whole number.
        QCOMPARE(rows.at(2).at(c).toDouble(), -c * 1.01);
    }
}

void TestXlsReader::cellsInAnyOrder_data()
{
    // Writers give cells row by row, left to right; a file need not: every
    // cell lands at its position whatever the order, and where a position is
    // given twice the later record counts.
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<Table>("expected");

    QTest::newRow("rows bottom to top")
        << number(2, 0, 3) + number(1, 0, 2) + number(0, 0, 1) << Table({{n(1)}, {n(2)}, {n(3)}});
    QTest::newRow("columns right to left") << number(0, 3, 4) + number(0, 1, 2) + number(0, 0, 1)
                                           << Table({{n(1), n(2), none(), n(4)}});
    // Row 0 is left for rows 2 and 1 and then gets its second cell, so a reader that closes a row
    // once it has moved on would lose the 4.
    QTest::newRow("a passed row gets a later cell")
        << number(0, 0, 1) + number(2, 1, 3) + number(1, 0, 2) + number(0, 1, 4)
        << Table({{n(1), n(4)}, {n(2), none()}, {none(), n(3)}});
    QTest::newRow("a position given twice")
        << number(0, 0, 1) + number(0, 1, 2) + number(0, 0, 5) << Table({{n(5), n(2)}});
    // A blank record counts as a later value too and empties the cell. The cell still belongs to
    // the rectangle, so the first row stays.
    QTest::newRow("a blank after a number at its position")
        << number(0, 0, 1) + number(1, 1, 2) + rec(0x0201, cellHead(0, 0))
        << Table({{none(), none()}, {none(), n(2)}});
    // One record for B2 and C2. The low two bits of each packed value are flags, here 2 for a
    // whole number, and the rest is the value: 0x0E >> 2 = 3 and 0x12 >> 2 = 4. The 4 replaces the
    // 9 already in C2.
    QTest::newRow("several numbers over earlier cells")
        << number(1, 2, 9) + number(0, 0, 1)
               + rec(0x00BD, le16(1) + le16(1) + le16(15) + le32(0x0000000E) + le16(15)
                                 + le32(0x00000012) + le16(2))
        << Table({{n(1), none(), none()}, {none(), n(3), n(4)}});
    // The text comes one record after its formula and must land in the formula's cell, though row
    // 1 was read in between.
    QTest::newRow("formula text at a revisited position")
        << number(0, 0, 1) + number(1, 1, 2) + formula(0, 0, specialResult(0))
               + rec(0x0207, narrowText("abc"))
        << Table({{t(QStringLiteral("abc")), none()}, {none(), n(2)}});
    // The text of a formula must not come back over a value given to the same cell afterwards.
    QTest::newRow("the same position again after a formula text")
        << formula(0, 0, specialResult(0)) + rec(0x0207, narrowText("abc")) + number(0, 0, 7)
        << Table({{n(7)}});
}

void TestXlsReader::cellsInAnyOrder()
{
    QFETCH(QByteArray, cells);
    QFETCH(Table, expected);
    Table rows;
    QString error;
    QVERIFY2(read(buildCfb(workbook(cells)), &rows, &error), qPrintable(error));
    QCOMPARE(rows, expected);
}

void TestXlsReader::streamedRowsAreTheTableRows_data()
{
    QTest::addColumn<QByteArray>("cells");
    // In order, as workbook programs write them: handed over row by row.
    QTest::newRow("rows with gaps, a formula text, blanks")
        << number(1, 1, 1) + formula(1, 3, specialResult(0)) + rec(0x0207, narrowText("a,\"b\""))
               + number(4, 2, 13800138000.0) + rec(0x0201, cellHead(4, 3))
               + rec(0x00BE, le16(5) + le16(1) + le16(15) + le16(15) + le16(15) + le16(3))
               + number(6, 4, -2.5);
    // The used rectangle starts at its first cell, so this gives one row with one cell, handed
    // over at position 1.
    QTest::newRow("one cell") << number(3, 2, 7);
    QTest::newRow("shared strings")
        << labelSst(0, 0, 1) + labelSst(0, 1, 0) + labelSst(2, 0, 1) + number(2, 1, 3);
    // Out of order: the table is made whole first, then handed over.
    QTest::newRow("rows bottom to top") << number(2, 0, 3) + number(1, 0, 2) + number(0, 0, 1);
    // The second value for A1 comes after B1, so the first row is not final when B1 has been read.
    QTest::newRow("a position given twice")
        << number(0, 0, 1) + number(0, 1, 2) + number(0, 0, 5) + number(1, 0, 4);
    QTest::newRow("formula text at a revisited position")
        << number(0, 0, 1) + number(1, 1, 2) + formula(0, 0, specialResult(0))
               + rec(0x0207, narrowText("abc"));
}

// Reads the same file twice, as a whole table and row by row, and takes the first as the measure
// for the second.
void TestXlsReader::streamedRowsAreTheTableRows()
{
    QFETCH(QByteArray, cells);
    const QString path = m_dir.filePath(QStringLiteral("streamed.xls"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The two shared strings are written for each case, though only one case refers to them. They
    // hold commas, quotes and a line break, which must come through unchanged.
    file.write(buildCfb(workbook(
        cells, sst(2, narrowText("No. 3, \"Lane\"") + wideText(QStringLiteral("广东省深圳市\n南山区"))))));
    file.close();

    Table table;
    QString error;
    QVERIFY2(readXlsFirstSheet(path, &table, &error), qPrintable(error));
    QVERIFY(!table.isEmpty());
    Table streamed;
    QList<double> positions;
    QVERIFY2(streamXlsFirstSheet(path,
                                 [&](QVariantList &row, double position) {
                                     // The row is passed as a changeable reference, so the
                                     // receiver may take its content instead of copying it.
                                     streamed.append(std::move(row));
                                     positions.append(position);
                                     return true;
                                 },
                                 &error),
             qPrintable(error));
    QCOMPARE(streamed, table);
    for (int i = 0; i < streamed.size(); ++i) {
        // Rows are handed over at full width, with the empty cells at their end.
        QCOMPARE(streamed.at(i).size(), table.first().size());
        // The position is the share of rows handed over so far, this one included: with 6 rows it
        // goes from 1/6 to exactly 1.
        QCOMPARE(positions.at(i), double(i + 1) / table.size());
    }
}

// Returning false from the receiver ends the reading early, and the call still counts as a
// success.
void TestXlsReader::streamStopsWhenTold()
{
    const QString path = m_dir.filePath(QStringLiteral("stopped.xls"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray cells;
    for (int r = 0; r < 50; ++r)
        cells += number(r, 0, r) + number(r, 1, r * 2);
    file.write(buildCfb(workbook(cells)));
    file.close();
    Table rows;
    QString error;
    QVERIFY(streamXlsFirstSheet(path,
                                [&](QVariantList &row, double) {
                                    rows.append(row);
                                    // False after the third of 50 rows: that row is kept and no
                                    // fourth may come.
                                    return rows.size() < 3;
                                },
                                &error));
    QCOMPARE(rows, Table({{n(0), n(0)}, {n(1), n(2)}, {n(2), n(4)}}));
    // A file that cannot be read hands nothing over.
    rows.clear();
    QVERIFY(!streamXlsFirstSheet(m_dir.filePath(QStringLiteral("nope.xls")),
                                 [&](QVariantList &row, double) {
                                     rows.append(row);
                                     return true;
                                 },
                                 &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(rows.isEmpty());
}

void TestXlsReader::formulaResults()
{
    // Cached results: a number, a text in the STRING record after the formula
    // (there split over a CONTINUE with the option byte repeated), a boolean,
    // an error, an empty text.
    const QString longText = QStringLiteral("公式结果");
    // The count says four characters, but only two are in this record; the other two follow in the
    // CONTINUE.
    QByteArray stringRec =
        rec(0x0207, le16(quint16(longText.size())) + char(1) + le16(longText.at(0).unicode())
                        + le16(longText.at(1).unicode()));
    stringRec += rec(0x003C, QByteArray(1, char(1)) + le16(longText.at(2).unicode())
                                 + le16(longText.at(3).unicode()));
    // The STRING record has to follow its own formula directly, as the order is the only link
    // between them. The boolean, the error and the empty text are expected as empty cells.
    const QByteArray cells = formula(0, 0, le64(42.5)) + formula(0, 1, specialResult(0)) + stringRec
                             + formula(0, 2, specialResult(1, 1))
                             + formula(0, 3, specialResult(2, 0x07))
                             + formula(0, 4, specialResult(3)) + formula(1, 0, specialResult(0))
                             + rec(0x0207, narrowText("abc"));
    Table rows;
    QString error;
    QVERIFY2(read(buildCfb(workbook(cells)), &rows, &error), qPrintable(error));
    const Table expected = {{n(42.5), t(longText), none(), none(), none()},
                            {t(QStringLiteral("abc")), none(), none(), none(), none()}};
    QCOMPARE(rows, expected);
}

// Formulas whose cached results were written by another program: LibreOffice converts a small flat
// document with the number 4, a product of it and a joined text.
void TestXlsReader::formulaFileFromSpreadsheetProgram()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP(
            "soffice (LibreOffice) is not installed: no formula workbook from a spreadsheet program can be made");
    const QString fods = m_dir.filePath(QStringLiteral("formulas.fods"));
    QFile f(fods);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="F"><table:table-row>
<table:table-cell office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell>
<table:table-cell table:formula="of:=[.A1]*2.5" office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell>
<table:table-cell table:formula="of:=&quot;单&quot;&amp;&quot;号&quot;" office:value-type="string"><text:p>单号</text:p></table:table-cell>
</table:table-row></table:table></office:spreadsheet></office:body></office:document>
)");
    f.close();
    GroupProcess p;
    // The converter names its output after the input, so formulas.fods becomes the formulas.xls
    // read below.
    p.start(soffice, {officeProfileOption(m_dir.filePath(QStringLiteral("profile"))),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("xls"), QStringLiteral("--outdir"), m_dir.path(), fods});
    QVERIFY(p.waitForFinished(120000));
    Table rows;
    QString error;
    QVERIFY2(readXlsFirstSheet(m_dir.filePath(QStringLiteral("formulas.xls")), &rows, &error),
             qPrintable(error));
    QCOMPARE(rows, Table({{n(4), n(10), t(QStringLiteral("单号"))}}));
}

void TestXlsReader::labelAndSplitSharedString()
{
    // A shared string that starts compressed in the SST record and goes on
    // two bytes per character in the CONTINUE record; then one that starts in
    // the CONTINUE record, and a LABEL cell with its own text.
    QByteArray first = le16(6) + char(0) + QByteArray("abc");
    // Opens with a new option byte, 1, for the rest of the first string: three of its six
    // characters came before as single bytes. The second string then starts with a count and an
    // option byte of its own.
    QByteArray cont = QByteArray(1, char(1)) + le16(0x4E2D) + le16(0x6587) + le16(0x5B57)
                      + wideText(QStringLiteral("下一个"));
    const QByteArray sstRecords = rec(0x00FC, le32(2) + le32(2) + first) + rec(0x003C, cont);
    // Row 1 has a cell in column B only, so its column A is filled with an empty text.
    const QByteArray cells = labelSst(0, 0, 0) + labelSst(0, 1, 1)
                             + rec(0x0204, cellHead(1, 1) + wideText(QStringLiteral("标签")));
    Table rows;
    QString error;
    QVERIFY2(read(buildCfb(workbook(cells, sstRecords)), &rows, &error), qPrintable(error));
    QCOMPARE(rows, Table({{t(QStringLiteral("abc中文字")), t(QStringLiteral("下一个"))},
                          {none(), t(QStringLiteral("标签"))}}));
}

void TestXlsReader::smallStreamInMiniStream()
{
    // The stream takes 42 + 20 + 2 * 18 + 4 = 102 bytes, two mini sectors, so the reader has to
    // follow the mini chain to its second link.
    const QByteArray stream =
        workbook(number(0, 0, 1.5) + number(0, 1, -2), QByteArray(), QByteArray(), true);
    QVERIFY(stream.size() < 4096);
    Table rows;
    QString error;
    QVERIFY2(read(buildCfb(stream), &rows, &error), qPrintable(error));
    QCOMPARE(rows, Table({{n(1.5), n(-2)}}));
}

void TestXlsReader::allocationTableBeyondTheHeader()
{
    Table rows;
    QString error;
    // The default padding to 4096 bytes matters here, because withDifat() expects a stream of
    // exactly eight sectors.
    QVERIFY2(read(withDifat(buildCfb(workbook(number(3, 1, 7.25)))), &rows, &error),
             qPrintable(error));
    QCOMPARE(rows, Table({{n(7.25)}}));
}

// A sheet without cells is no error: the read succeeds and adds no row.
void TestXlsReader::emptySheet()
{
    Table rows;
    QVERIFY(read(buildCfb(workbook(QByteArray())), &rows));
    QVERIFY(rows.isEmpty());
}

// A failed read gives an error text and leaves the rows already in the table alone.
void TestXlsReader::missingFileLeavesRowsUnchanged()
{
    Table rows{{t(QStringLiteral("a"))}};
    QString error;
    QVERIFY(!readXlsFirstSheet(m_dir.filePath(QStringLiteral("nope.xls")), &rows, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(rows, Table({{t(QStringLiteral("a"))}}));
}

// Each case breaks one thing and names the error expected for it, so a file refused by some other
// check does not pass. Offsets rest on the layout of buildCfb(): header at 0, table at 512,
// directory at 1024, stream or mini table from 1536.
void TestXlsReader::damaged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>(
        "reason"); // a part of the error text: the check that refused the file

    const QByteArray valid = buildCfb(workbook(number(0, 0, 1) + number(0, 1, 2)));
    QVERIFY(!valid.isEmpty());
    {
        Table check;
        QString error;
        QVERIFY2(read(valid, &check, &error),
                 qPrintable(error)); // the base of the cases below is sound
    }
    const QByteArray basic = fixture(QStringLiteral("basic.xls"));
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not a compound file");
    // Leaves the header and 88 bytes, less than one sector.
    QTest::newRow("truncated to its header")
        << basic.left(600) << QStringLiteral("FAT sector out of range");
    QTest::newRow("truncated in the middle")
        << basic.left(basic.size() / 2) << QStringLiteral("FAT sector out of range");
    QTest::newRow("truncated strings file") << fixture(QStringLiteral("strings.xls")).left(200000)
                                            << QStringLiteral("FAT sector out of range");

    // 5000 bytes keep the table and the directory whole but end inside sector 8, while the stream
    // runs from sector 2 to 9.
    QTest::newRow("truncated inside the stream")
        << valid.left(5000) << QStringLiteral("sector index out of range");

    QByteArray loop = valid;
    put32(loop, 512 + 4 * 3, 2); // second stream sector leads back to the first
    QTest::newRow("FAT chain loops") << loop << QStringLiteral("chain loops");
    QByteArray outOfRange = valid;
    // The entry of the stream's first sector names a next one far behind the end of the file.
    put32(outOfRange, 512 + 4 * 2, 9999);
    QTest::newRow("sector index out of range")
        << outOfRange << QStringLiteral("sector index out of range");
    QByteArray dirLoop = valid;
    put32(dirLoop, 512 + 4 * 1, 1); // the directory sector leads to itself
    QTest::newRow("directory chain loops") << dirLoop << QStringLiteral("chain loops");
    QByteArray hugeStream = valid;
    // The size field of the second directory entry: behind the header, the table sector and the
    // 128 bytes of the root entry.
    put32(hugeStream, 512 + 512 + 128 + 0x78, 0x7FFFFFFF);
    QTest::newRow("stream size past the file")
        << hugeStream << QStringLiteral("stream larger than the file");
    QByteArray fatCount = valid;
    put32(fatCount, 0x2C, 0x10000000);
    QTest::newRow("FAT sector count past the file")
        << fatCount << QStringLiteral("header counts out of range");

    QByteArray difatLoop = withDifat(valid);
    // Must be set before the file grows, since the DIFAT sector is found from the end of the file.
    put32(difatLoop, difatLoop.size() - 4, 119); // the DIFAT sector names itself as the next one
    difatLoop.append(QByteArray(512 * 130, 0));  // room for the table sectors the header claims
    // The header lists 109 table sectors and one DIFAT sector 127 more, 236 in all; 240 forces the
    // reader on to the next DIFAT sector. The file now has 120 + 130 = 250 sectors, so the count
    // itself is within its size.
    put32(difatLoop, 0x2C, 240); // more than one DIFAT sector lists: the chain must go on
    put32(difatLoop, 0x48, 2);
    QTest::newRow("DIFAT chain loops") << difatLoop << QStringLiteral("broken DIFAT chain");
    QByteArray difatOut = withDifat(valid);
    // The first place in the DIFAT sector, which held 118.
    put32(difatOut, difatOut.size() - 512, 5000); // last table sector out of range
    QTest::newRow("DIFAT lists a sector out of range")
        << difatOut << QStringLiteral("FAT sector out of range");

    QByteArray mini = buildCfb(workbook(number(0, 0, 1), QByteArray(), QByteArray(), true));
    // The stream of 84 bytes needs two mini sectors, so the reader has to follow this link.
    put32(mini, 512 + 512 + 512, 0); // mini sector 0 leads to itself
    QTest::newRow("miniFAT chain loops") << mini << QStringLiteral("chain loops");

    // The table claims five texts and ends after two, which is refused although the cell uses only
    // the first.
    QTest::newRow("SST count larger than present")
        << buildCfb(workbook(labelSst(0, 0, 0), sst(5, narrowText("one") + narrowText("two"))))
        << QStringLiteral("ends after 2 of 5 strings");
    // Two strings have the indexes 0 and 1, so 2 is the first one out of range.
    QTest::newRow("SST index out of range")
        << buildCfb(workbook(labelSst(0, 0, 2), sst(2, narrowText("one") + narrowText("two"))))
        << QStringLiteral("shared string index 2 out of range");
    QTest::newRow("SST string split without a CONTINUE")
        << buildCfb(workbook(labelSst(0, 0, 0), sst(1, le16(10) + char(0) + QByteArray("abc"))))
        << QStringLiteral("ends after 0 of 1 strings");

    QByteArray pastEnd = workbook(number(0, 0, 1));
    const int sheetStart = pastEnd.indexOf(bof(0x0010));
    // Past the 20 bytes of the BOF and the two of the record type lies the length field; 65,535 is
    // more than the whole stream of 4096 bytes. The search finds the sheet's BOF and not that of
    // the globals because their kinds differ.
    put16(pastEnd, sheetStart + 20 + 2, 0xFFFF); // the NUMBER after the sheet's BOF
    QTest::newRow("record length past the end")
        << buildCfb(pastEnd) << QStringLiteral("record passes the end");
    // Only the cell head, 6 bytes, where a NUMBER needs 14 with its value.
    QByteArray shortNumber = workbook(rec(0x0203, cellHead(0, 0)));
    QTest::newRow("NUMBER record too short")
        << buildCfb(shortNumber) << QStringLiteral("0x0203 too short");
    QByteArray noEof = bof(0x0005) + rec(0x0085, le32(0) + QByteArray(4, 0));
    // The filler holds no EOF record, and read as a record header it gives a length of 0x5555 =
    // 21,845, past the end of the stream.
    noEof.append(QByteArray(4096 - noEof.size(), '\x55'));
    QTest::newRow("globals without EOF")
        << buildCfb(noEof) << QStringLiteral("globals end without EOF");
    QByteArray sheetPastEnd = workbook(number(0, 0, 1));
    // The offset field of the sheet entry, behind the 20 bytes of the BOF and the 4 of the record
    // header. It now points 1 MiB into a stream of 4096 bytes.
    put32(sheetPastEnd, 20 + 4, 0x00100000);
    QTest::newRow("sheet offset past the stream")
        << buildCfb(sheetPastEnd) << QStringLiteral("first sheet lies past the end");

    QTest::newRow("encrypted (FILEPASS)")
        << buildCfb(workbook(number(0, 0, 1), QByteArray(),
                             rec(0x002F, le16(1) + le16(1) + le16(1) + QByteArray(48, 7))))
        << QStringLiteral("encrypted");
    // Bytes 4 and 5 are the version in the BOF of the globals; the rest stays a BIFF8 stream.
    QTest::newRow("BIFF5 workbook")
        << buildCfb(workbook(number(0, 0, 1)).replace(4, 2, le16(0x0500)))
        << QStringLiteral("older than BIFF8");
    QTest::newRow("BIFF5 stream name")
        << buildCfb(workbook(number(0, 0, 1)), QStringLiteral("Book"))
        << QStringLiteral("older than BIFF8");
    QTest::newRow("no workbook stream")
        << buildCfb(workbook(number(0, 0, 1)), QStringLiteral("Other"))
        << QStringLiteral("no workbook stream");
    QTest::newRow("BIFF4 BOF") << buildCfb(rec(0x0409, le16(0) + le16(0x10)) + QByteArray(4096, 0))
                               << QStringLiteral("older than BIFF8");

    // A fixed seed, so the noise and the checks it meets are the same in each run.
    QRandomGenerator random(20240115);
    QByteArray noise(8192, 0);
    for (char &c : noise)
        c = char(random.bounded(256));
    // Two small records, in the first and the last cell of the grid, span 65,536 * 256 =
    // 16,777,216 cells. The size must be judged by the rectangle, not by the number of records.
    QTest::newRow("used rectangle past the cap")
        << buildCfb(workbook(number(0, 0, 1) + number(65535, 255, 2)))
        << QStringLiteral("sheet too large");

    QTest::newRow("random bytes") << noise << QStringLiteral("not a compound file");
    QTest::newRow("random bytes after the signature")
        << valid.left(8) + noise << QStringLiteral("unsupported compound file version");
    QByteArray noisyBody = valid.left(512) + noise;
    // Which check refuses it depends on the noise: any reason will do.
    QTest::newRow("valid header, random sectors") << noisyBody << QString();
}

// The row put in beforehand shows that a refused file leaves the table as it was, with no rows
// read before the damage was met.
void TestXlsReader::damaged()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    Table rows{{t(QStringLiteral("before"))}};
    QString error;
    QVERIFY(!read(file, &rows, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(rows, Table({{t(QStringLiteral("before"))}}));
}

void TestXlsReader::damagedFile()
{
    // Read from the file where it lies, the same file is refused for the same
    // reason.
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("damaged.xls"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(file), qint64(file.size()));
    // Closed before reading, so that the buffered bytes are on disk.
    out.close();
    Table rows{{t(QStringLiteral("before"))}};
    QString error;
    QVERIFY(!readXlsFirstSheet(path, &rows, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(rows, Table({{t(QStringLiteral("before"))}}));
    QList<QVariantList> imported{{t(QStringLiteral("before"))}};
    // The import through the controller has to refuse the file as well.
    QVERIFY(!libxl_controller::importRows(path, imported));
}

void TestXlsReader::largeFileReadInWindows()
{
    // A workbook far larger than the window the file is read through: shared
    // strings over many CONTINUE records and cells on both sides of every
    // window's end. Read from the file, from its bytes and by an import, it
    // gives the table written.
    WorkbookSheet sheet;
    Table expected;
    for (int r = 0; r < 12000; ++r) {
        // 100003 is a prime, so the products give a different number for each of the 12,000 rows
        // while jumping about: row 1 gives 7919, row 13 gives 2944. Each text is thus a shared
        // string of its own.
        const QString unique = QStringLiteral("收件地址%1号").arg(r * 7919 % 100003);
        // Only 250 different texts, so that many cells refer to the same shared string.
        const QString shared = QStringLiteral("KX%1").arg(r % 250, 10, 10, QLatin1Char('0'));
        sheet.setCell(r, 0, WorkbookCell::ofText(unique));
        sheet.setCell(r, 1, WorkbookCell::ofNumber(r * 0.5));
        // Every third row, from row 0 on, has no third cell; the expected table has an empty text
        // there.
        if (r % 3)
            sheet.setCell(r, 2, WorkbookCell::ofText(shared));
        expected.append({t(unique), n(r * 0.5), r % 3 ? t(shared) : none()});
    }
    const QString path = m_dir.filePath(QStringLiteral("large.xls"));
    QVERIFY(XlsWriter().write(sheet, path));
    // More than 524,288 bytes, so the test cannot shrink unnoticed to a file that fits one window.
    QVERIFY(QFileInfo(path).size() > 4 * 128 * 1024);
    Table fromFile, fromBytes;
    QString error;
    QVERIFY2(readXlsFirstSheet(path, &fromFile, &error), qPrintable(error));
    QCOMPARE(fromFile.size(), expected.size());
    QCOMPARE(fromFile, expected);
    QVERIFY(readXlsFirstSheet(readAll(path), &fromBytes));
    QCOMPARE(fromBytes, expected);
    QList<QVariantList> imported;
    QVERIFY(libxl_controller::importRows(path, imported));
    QCOMPARE(imported, expected);
}

void TestXlsReader::streamSectorsOutOfOrder()
{
    // The workbook stream's sectors need not follow one another in the file:
    // two of them trade places (the allocation table leads the chain through
    // them in stream order) and the file reads as before.
    WorkbookSheet sheet;
    for (int r = 0; r < 400; ++r) {
        sheet.setCell(r, 0, WorkbookCell::ofText(QStringLiteral("寄件人%1").arg(r)));
        sheet.setCell(r, 1, WorkbookCell::ofNumber(13800000000.0 + r));
    }
    const QString path = m_dir.filePath(QStringLiteral("ordered.xls"));
    QVERIFY(XlsWriter().write(sheet, path));
    Table expected;
    // The file is read before the change, and that table is the measure for the one after it.
    QVERIFY(readXlsFirstSheet(path, &expected));
    QCOMPARE(expected.size(), 400);

    QByteArray file = readAll(path);
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 0x1E), quint16(9)); // 512-byte sectors
    // Gives the byte offset of a sector's table entry. A table sector covers 128 sectors and the
    // header lists where each one lies: sector 130 is in the second, 4 * 2 = 8 bytes in. This
    // works for the 109 table sectors in the header, far more than this file needs.
    const auto fatEntryAt = [&file](quint32 sector) {
        const quint32 fatSector =
            qFromLittleEndian<quint32>(file.constData() + 0x4C + 4 * int(sector / 128));
        return int((fatSector + 1) * 512 + 4 * (sector % 128));
    };
    const auto next = [&](quint32 sector) {
        return qFromLittleEndian<quint32>(file.constData() + fatEntryAt(sector));
    };
    // The workbook stream is the directory's second entry.
    const quint32 dirStart = qFromLittleEndian<quint32>(file.constData() + 0x30);
    // Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes; the second
    // entry is 128 bytes further on.
    const int entry = int((dirStart + 1) * 512 + 128);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const ushort *>(file.constData() + entry), 8),
             QStringLiteral("Workbook"));
    // Collects the stream's sectors in stream order by following the table from the start sector
    // in the directory entry.
    QVector<quint32> chain{qFromLittleEndian<quint32>(file.constData() + entry + 0x74)};
    while (next(chain.last()) != kEnd)
        chain.append(next(chain.last()));
    // Makes sure that places 3 and 15 exist and that the stream is too long for the mini stream,
    // whose sectors are chained elsewhere.
    QVERIFY(chain.size() > 20);
    // Stream sectors 3 and 15 trade places.
    const quint32 a = chain.at(3), b = chain.at(15);
    // Kept aside because the next line overwrites this sector.
    const QByteArray bytesA = file.mid(int(a + 1) * 512, 512);
    file.replace(int(a + 1) * 512, 512, file.mid(int(b + 1) * 512, 512));
    file.replace(int(b + 1) * 512, 512, bytesA);
    // The content has moved, so the chain must visit the two sectors in exchanged order. The first
    // sector stays, so the start in the directory entry is still right.
    std::swap(chain[3], chain[15]);
    // Writes the links anew along the changed chain; the entries before the two sectors have to
    // change as well as their own.
    for (int i = 0; i < chain.size(); ++i)
        put32(file, fatEntryAt(chain.at(i)), i + 1 < chain.size() ? chain.at(i + 1) : kEnd);
    const QString moved = m_dir.filePath(QStringLiteral("moved.xls"));
    QFile out(moved);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(file), qint64(file.size()));
    out.close();
    // Shows that bytes did move; otherwise the comparison below would prove nothing.
    QVERIFY(file != readAll(path));

    Table fromFile, fromBytes;
    QString error;
    QVERIFY2(readXlsFirstSheet(moved, &fromFile, &error), qPrintable(error));
    QCOMPARE(fromFile, expected);
    QVERIFY(readXlsFirstSheet(file, &fromBytes));
    QCOMPARE(fromBytes, expected);
}

void TestXlsReader::mutatedFilesNeverCrash()
{
    // Bytes of valid files changed at seeded positions, one position at a
    // time: each read ends, and a table it gives is rectangular.
    const QList<QByteArray> bases = {
        fixture(QStringLiteral("basic.xls")), fixture(QStringLiteral("mulrk.xls")),
        buildCfb(workbook(labelSst(0, 0, 0) + number(1, 1, 2), sst(1, narrowText("text")),
                          QByteArray(), true))};
    // The fixed seed makes a failure repeat with the same position and byte.
    QRandomGenerator random(77);
    int accepted = 0, refused = 0;
    for (const QByteArray &base : bases) {
        Table original;
        QVERIFY(read(base, &original));
        for (int i = 0; i < 300; ++i) {
            QByteArray mutated = base;
            const int at = random.bounded(mutated.size());
            // The value mixed in is 1 to 255 and never 0, so the byte really changes.
            mutated[at] = char(mutated.at(at) ^ char(1 + random.bounded(255)));
            Table rows;
            if (read(mutated, &rows)) {
                ++accepted;
                // A changed byte may still give a readable file, with other values perhaps, so
                // only the shape of the table is checked.
                for (const QList<QVariant> &row : qAsConst(rows))
                    QCOMPARE(row.size(), rows.first().size());
            } else {
                ++refused;
                // A refused file must not leave a part of its rows behind.
                QVERIFY(rows.isEmpty());
            }
        }
    }
    QCOMPARE(accepted + refused, 900);
    // If not one file were refused, the changes would have missed the checks they are meant to
    // reach. The sum above is three files with 300 changes each.
    QVERIFY(refused > 0);
}

NQP_TEST_MAIN(TestXlsReader)
// The workbook access reads ".xls" and ".et" through this reader.
void TestXlsReader::readingTakesRoomByTheFileSize()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GCC tells of a sanitizer through these macros, Clang through __has_feature. That one is
    // asked in a nested condition, since a preprocessor without it could not parse the call.
    QSKIP("a sanitizer reserves address space of its own");
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    QSKIP("a sanitizer reserves address space of its own");
#endif
#endif
    // A child process may take 160 MiB of address space beyond what it holds:
    // reading a small workbook, both ways, must get by with that.
    const QString path = m_dir.filePath(QStringLiteral("room.xls"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("basic.xls")), path));
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 held = -1;
    // The VmSize line gives the address space in kB: the 7 characters of the label are cut off and
    // the first number is taken times 1024. Without such a line held stays -1 and the test fails
    // before it forks.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            held = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    QVERIFY(held > 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child ends at once, whatever happens: no crash report of the
        // test framework.
        for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
            std::signal(signal, SIG_DFL);
        rlimit limit{};
        // The limit counts the whole address space, and the child starts with what the parent
        // holds, so that amount is added to the 160 * 2^20 = 167,772,160 bytes.
        limit.rlim_cur = limit.rlim_max = rlim_t(held + (qint64(160) << 20));
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        try {
            QList<QVariantList> rows;
            Table direct;
            const bool ok = libxl_controller::importRows(path, rows) && rows.size() == 6
                            && readXlsFirstSheet(path, &direct) && direct == rows;
            // _exit() runs no destructors or exit handlers. A normal exit could remove the
            // temporary folder that the parent still uses and print the test report twice.
            _exit(ok ? 0 : 1);
        } catch (...) {
            _exit(3); // out of memory
        }
    }
    int result = 0;
    pid_t ended = 0;
    // Asks 600 times with 100 ms between, about a minute. With WNOHANG the call gives 0 while the
    // child still runs, and the loop ends at any other answer.
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = waitpid(child, &result, WNOHANG);
        if (ended == 0)
            QThread::msleep(100);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        // The killed child is waited for, so that it does not remain as a zombie.
        waitpid(child, &result, 0);
        QFAIL("the reading process did not end within a minute");
    }
    QCOMPARE(ended, child);
    QVERIFY2(WIFEXITED(result), "the reading process was ended by a signal");
    // The code tells what went wrong: 1 for a failed or differing read, 2 for a limit that could
    // not be set, 3 for an exception.
    QCOMPARE(WEXITSTATUS(result), 0);
#endif
}

// Imports the fixture under both extensions, then writes one cell into the copy and imports it
// again.
void TestXlsReader::workbookAccessReadsBinaryKinds()
{
    QList<QList<QVariant>> expected;
    QVERIFY(readXlsFirstSheet(m_dir.filePath(QStringLiteral("basic.xls")), &expected));
    for (const QString &name : {QStringLiteral("copy.xls"), QStringLiteral("copy.et")}) {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("basic.xls")), path));
        QList<QVariantList> rows;
        QVERIFY(libxl_controller::importRows(path, rows));
        QCOMPARE(rows, expected);

        // Written into, the file keeps its cells and gains the new one.
        ClientLogCapture log;
        // Row 1, column 0 is A2, outside the old rectangle, which starts at C3. The rectangle now
        // starts at A2: one row more above and two columns more on the left.
        QVERIFY(libxl_controller::exportRows(path, 1, 0, {{QStringLiteral("a")}}, false));
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);
        QList<QVariantList> again;
        QVERIFY(libxl_controller::importRows(path, again));
        QCOMPARE(again.size(), expected.size() + 1);
        QCOMPARE(again.first().first().toString(), QStringLiteral("a"));
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(again.at(r + 1).mid(2), expected.at(r));
    }
    // A file of another kind under the binary extension is no workbook.
    const QString fake = m_dir.filePath(QStringLiteral("fake.xls"));
    {
        // The block closes the file before it is read, so its text is on disk by then.
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,qty\n");
    }
    QList<QVariantList> rows;
    QVERIFY(!libxl_controller::importRows(fake, rows));
    QVERIFY(rows.isEmpty());
}

#include "tst_xlsreader.moc"
