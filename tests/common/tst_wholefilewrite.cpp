// A file the clerk keeps is replaced only by a whole one: WholeFileWrite and
// the workbook writers that go through it (new books of both kinds, a copy
// of a template, the program-or-library writer of new books) on a real small
// disk (a tmpfs of its own). Where the disk has no room the old file stays
// byte for byte, nothing else is left in the folder and the refusal is told as
// a full disk; with room the new file replaces it whole and reads back.
#include "SmallDisk.h"
#include "TestSupport.h"
#include "WorkbookPeer.h"

#include "common/WholeFileWrite.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Table = QList<QVariantList>;

constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
const QString kTemplate = QStringLiteral(NQP_SOURCE_DIR "/resources/excel/commit_error.xls");

// rows × 10 made-up texts, the first cell of each row "第N行".
Table exportTable(int rows)
{
    Table table;
    for (int r = 0; r < rows; ++r) {
        QVariantList row{QStringLiteral("第%1行").arg(r)};
        for (int c = 1; c < 10; ++c)
            row << QStringLiteral("凌途KX%1-%2-收件人地址很长的一段文字").arg(r).arg(c);
        table << row;
    }
    return table;
}

// How each kind of export writes `rows` rows at path; *diskFull as told.
bool writeKind(const QString &kind, const QString &path, int rows, bool *diskFull)
{
    const Table table = exportTable(rows);
    if (kind == QLatin1String("bytes")) {
        WholeFileWrite file(path);
        const bool ok = file.replace(QByteArray(rows * 1000, 'k'));
        *diskFull = file.diskFull();
        return ok;
    }
    if (kind == QLatin1String("template copy"))
        return libxl_controller::exportIntoCopy(kTemplate, path, 2, 0, table, diskFull);
    if (kind == QLatin1String("program or library"))
        return writeNewWorkbook(path, table, diskFull);
    return libxl_controller::exportRows(path, 0, 0, table, true, diskFull);
}

// The first cell of each row as the workbook library reads it back.
QStringList firstCells(const QString &path)
{
    Table back;
    if (!libxl_controller::importRows(path, back))
        return {QStringLiteral("<unreadable>")};
    QStringList cells;
    for (const QVariantList &row : back)
        cells << row.value(0).toString();
    return cells;
}

} // namespace

class TestWholeFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
    }

    void temporaryNameKeepsTheKind_data();
    void temporaryNameKeepsTheKind();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void replacedWholeWithRoom_data();
    void replacedWholeWithRoom();
    void otherFailuresAreNoFullDisk();
};

void TestWholeFileWrite::temporaryNameKeepsTheKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xls") << "/out/订单导出.xls"
                         << "/out/.~订单导出.XXXXXX.xls";
    QTest::newRow("xlsx") << "/out/通讯录收件人_2026.12.14-10.11.12.xlsx"
                          << "/out/.~通讯录收件人_2026.12.14-10.11.12.XXXXXX.xlsx";
    QTest::newRow("no extension") << "/out/book"
                                  << "/out/.~book.XXXXXX";
    QTest::newRow("long name") << "/out/" + QString(300, QLatin1Char('a')) + ".et"
                               << "/out/.~" + QString(40, QLatin1Char('a')) + ".XXXXXX.et";
}

void TestWholeFileWrite::temporaryNameKeepsTheKind()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WholeFileWrite::temporaryTemplate(path), expected);
}

// The disk nearly full, a workbook kept at the target (or none): every kind of
// export is refused as a full disk, the kept file stays byte for byte and no
// file of the export is left.
void TestWholeFileWrite::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("kept"); // bytes of the workbook kept there; 0: none
    QTest::addColumn<qint64>("room"); // bytes left on the disk
    QTest::addColumn<int>("rows");

    for (const char *kind : {"bytes", "new book", "template copy", "program or library"}) {
        const QString k = QLatin1String(kind);
        const QString xls = k == QLatin1String("bytes") ? "export.bin" : "export.xls";
        QTest::addRow("%s, last week's 9,728 bytes, no room", kind)
            << k << xls << qint64(9728) << qint64(0) << 40;
        QTest::addRow("%s, a kept 38 KB book, 8 KiB of room", kind)
            << k << xls << qint64(38 * 1024) << qint64(8 * 1024) << 200;
        // More room than the old write buffer: the end of the file is what
        // does not fit.
        QTest::addRow("%s, a kept 38 KB book, 24 KiB of room", kind)
            << k << xls << qint64(38 * 1024) << qint64(24 * 1024) << 400;
        QTest::addRow("%s, nothing kept, 8 KiB of room", kind)
            << k << xls << qint64(0) << qint64(8 * 1024) << 200;
    }
    QTest::newRow("new .xlsx book, a kept 14 KB book, no room")
        << "new book"
        << "book.xlsx" << qint64(14405) << qint64(0) << 200;
    QTest::newRow("new .xlsx book, a kept 14 KB book, 24 KiB of room")
        << "new book"
        << "book.xlsx" << qint64(14405) << qint64(24 * 1024) << 2000;
    QTest::newRow("program or library, .xlsx, 8 KiB of room")
        << "program or library"
        << "book.xlsx" << qint64(14405) << qint64(8 * 1024) << 2000;
}

void TestWholeFileWrite::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(qint64, kept);
    QFETCH(qint64, room);
    QFETCH(int, rows);

    TestAppDir dir;
    SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString folder = disk.folder() + QStringLiteral("/exports");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray before;
    if (kept > 0) {
        before = keptWorkbookBytes(QStringLiteral("上周的导出"), kept);
        QVERIFY(before.size() >= kept);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    QVERIFY(disk.fill(room));

    bool diskFull = false;
    QVERIFY(!writeKind(kind, path, rows, &diskFull));
    QVERIFY(diskFull);
    if (kept > 0) {
        QCOMPARE(readAll(path), before);
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                               | QFile::ReadUser | QFile::WriteUser);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             kept > 0 ? QStringList{name} : QStringList{});

    // Room again: the same export replaces the kept file whole.
    disk.unfill();
    QVERIFY(writeKind(kind, path, rows, &diskFull));
    QVERIFY(!diskFull);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
    if (kind == QLatin1String("bytes")) {
        QCOMPARE(readAll(path), QByteArray(rows * 1000, 'k'));
        return;
    }
    const QStringList cells = firstCells(path);
    const int titles = kind == QLatin1String("template copy") ? 2 : 0;
    QCOMPARE(cells.size(), titles + rows);
    QCOMPARE(cells.at(titles), QStringLiteral("第0行"));
    QCOMPARE(cells.last(), QStringLiteral("第%1行").arg(rows - 1));
    const QList<QStringList> peer = peerWorkbookRows(path);
    QCOMPARE(peer.size(), titles + rows);
    QCOMPARE(peer.last().value(0), QStringLiteral("第%1行").arg(rows - 1));
}

// An export over a kept file with room enough: the new workbook takes its
// place whole, with the old file's permissions; a new file gets the usual ones.
void TestWholeFileWrite::replacedWholeWithRoom_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    QTest::newRow("new .xls over a kept book") << "new book"
                                               << "a.xls" << true;
    QTest::newRow("new .xlsx over a kept book") << "new book"
                                                << "a.xlsx" << true;
    QTest::newRow("template copy over a kept book") << "template copy"
                                                    << "a.xls" << true;
    QTest::newRow("new .et, nothing kept") << "new book"
                                           << "a.et" << false;
}

void TestWholeFileWrite::replacedWholeWithRoom()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, kept);
    TestAppDir dir;
    SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QLatin1Char('/') + name;
    const QFileDevice::Permissions keptPermissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (kept) {
        const QByteArray before = keptWorkbookBytes(QStringLiteral("上周的导出"), 38 * 1024);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        QVERIFY(QFile::setPermissions(path, keptPermissions));
    }
    bool diskFull = true;
    QVERIFY(writeKind(kind, path, 30, &diskFull));
    QVERIFY(!diskFull);
    const QStringList cells = firstCells(path);
    const int titles = kind == QLatin1String("template copy") ? 2 : 0;
    QCOMPARE(cells.size(), titles + 30);
    QVERIFY(!cells.contains(QStringLiteral("上周的导出")));
    QCOMPARE(peerWorkbookRows(path).value(titles).value(0), QStringLiteral("第0行"));
    QCOMPARE(QFile::permissions(path), kept ? keptPermissions
                                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                  | QFile::WriteUser | QFile::ReadGroup
                                                  | QFile::ReadOther);
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// A writer that fails, or a file that does not pass its check, with room on
// the disk: refused, not as a full disk, the kept file as it was.
void TestWholeFileWrite::otherFailuresAreNoFullDisk()
{
    TestAppDir dir;
    SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QStringLiteral("/kept.xls");
    const QByteArray before = keptWorkbookBytes(QStringLiteral("留着"), 9728);
    QVERIFY(WholeFileWrite::writeFile(path, before));

    WholeFileWrite failing(path);
    QVERIFY(!failing.replace([](const QString &temporaryPath, QString *error) {
        WholeFileWrite::writeFile(temporaryPath, "half");
        *error = QStringLiteral("the writer gave up");
        return false;
    }));
    QVERIFY(!failing.diskFull());
    QCOMPARE(failing.errorString(), QStringLiteral("the writer gave up"));

    WholeFileWrite unchecked(path);
    Table read;
    QVERIFY(!unchecked.replace(QByteArray("not a workbook"), [&read](const QString &temporaryPath) {
        return libxl_controller::importRows(temporaryPath, read);
    }));
    QVERIFY(!unchecked.diskFull());

    WholeFileWrite empty(path);
    QVERIFY(!empty.replace([](const QString &, QString *) { return true; }));
    QVERIFY(!empty.diskFull());

    // A template the copy cannot be made of.
    bool diskFull = true;
    QVERIFY(!libxl_controller::exportIntoCopy(dir.write("broken.xls", "no workbook"), path, 2, 0,
                                              exportTable(3), &diskFull));
    QVERIFY(!diskFull);

    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.xls"});
}

NQP_SMALL_DISK_TEST_MAIN(TestWholeFileWrite)
#include "tst_wholefilewrite.moc"
