// The monitoring page's export, the change records' export and the route
// pictures saved into the clerk's folder, onto a real small disk (a tmpfs of
// its own) that has no room: the file kept at the chosen path stays byte for
// byte, the clerk is told the export failed and that the disk is full,
// nothing is counted; with room again the export replaces it whole.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "SmallDisk.h"
#include "TestSupport.h"
#include "WorkbookPeer.h"
#include "support/MonitorFixture.h"

#include "common/statistical_recorder.h"
#include "database/ChangeLogRecord.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "monitor/RoutePhotos.h"
#include "platform/DialogAnswers.h"

namespace {

constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
const QString kRefused = QStringLiteral("导出失败！\n磁盘空间已满，请清理磁盘后重试。");

// True only when the disk took every byte. QFile buffers writes, so a lack of space may show up
// only at the flush; without that check a half-written file could pass as the kept one.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The number is padded to eight digits, so i = 7 gives KX5300000007. Minutes wrap at 60: i = 75
// gives 10:15:00, the same time as i = 15, while the waybill numbers stay distinct.
ChangeLogRecord changeRecord(int i)
{
    ChangeLogRecord r;
    r.waybillNo = QStringLiteral("KX53%1").arg(i, 8, 10, QLatin1Char('0'));
    r.expressType = QStringLiteral("1");
    r.serviceCode = QStringLiteral("1");
    r.sourceReContact = QStringLiteral("吴佳怡");
    r.sourceReTel = QStringLiteral("13800001111");
    r.sourceReAddress = QStringLiteral("深圳市示范路10号");
    r.newReContact = QStringLiteral("何静");
    r.newReTel = QStringLiteral("13900002222");
    r.newReAddress = QStringLiteral("广州市天河区体育西路8号");
    r.fee = 12.5;
    r.dealStatus = QStringLiteral("30");
    r.createTime = QStringLiteral("2026-12-12 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
    r.updateTime = r.createTime;
    r.cusId = QStringLiteral("0755A10086");
    return r;
}

} // namespace

// Each test takes the same path: mount a small disk, write the file to keep, fill the disk, try to
// save over that file and compare its bytes, then free the space and save again. The kept file has
// to be written before the filling, and its bytes stay in memory for the comparison.
class TestMonitorDiskFull : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A skip here keeps the test body from running, and
    // clearing the answers stops texts from an earlier test being counted in this one.
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        DialogAnswers::clear();
    }
    // The recorder is shared by the whole process, while the fixture whose database it was
    // attached to ends with its test. This runs after a failed check too, so the next test starts
    // with an empty store.
    void cleanup() { statistical_recorder::instance()->setStore({}); }

    void monitorExportKeepsTheKeptWorkbook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("room");
        // With no room nothing more fits; with 8192 bytes a write can begin and still run out part
        // way. Both must end in the same refusal.
        QTest::newRow(".xls, no room") << "路由导出.xls" << qint64(0);
        QTest::newRow(".xlsx, 8 KiB of room") << "路由导出.xlsx" << qint64(8 * 1024);
    }
    void monitorExportKeepsTheKeptWorkbook()
    {
        QFETCH(QString, name);
        QFETCH(qint64, room);
        MonitorFixture fx(false);
        QVERIFY(fx.isValid());
        // Attached so that a counted export would reach the table queried below; the zero there
        // then means something.
        fx.db()->attachStatisticalRecorder();
        QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(60)));
        // The mount point lies in the fixture's directory. Locals are destroyed in reverse order,
        // so the disk goes before the fixture does.
        SmallDisk disk(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString path = disk.folder() + QLatin1Char('/') + name;
        const QByteArray before = keptWorkbookBytes(QStringLiteral("上周的路由"), 38 * 1024);
        QVERIFY(writeBytes(path, before));
        MonitorWidget page(fx.db());

        QVERIFY(disk.fill(room));
        // Queued before the click, because the click runs the button's handler before it returns:
        // first the file name, then the message box.
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(page.exportButton(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList{kRefused});
        QCOMPARE(readAll(path), before);
        // Hidden files are listed too, so a partial or temporary file left beside the kept one
        // would fail this check.
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".filler", name}));
        QCOMPARE(fx.column(QStringLiteral("select count(*) from tb_statistical_export_order")),
                 QStringList{"0"});

        disk.unfill();
        // Drops the refusal already shown, so the list compared below holds the second export's
        // message alone.
        DialogAnswers::clear();
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(page.exportButton(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList{"导出成功！"});
        const QList<QStringList> rows = peerWorkbookRows(path);
        // 60 records and the title row.
        QCOMPARE(rows.size(), 61);
        QCOMPARE(rows.first().first(), QStringLiteral("运单号"));
        QVERIFY(rows.last().first().startsWith(QLatin1String("KX")));
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void changeRecordsExportKeepsTheKeptWorkbook()
    {
        MonitorFixture fx(false);
        QVERIFY(fx.isValid());
        QList<ChangeLogRecord> records;
        for (int i = 0; i < 80; ++i)
            records << changeRecord(i);
        // Stored before the dialog is built, as the test itself never asks the dialog to query.
        QVERIFY(fx.db()->insertChangeRecords(records));
        QKXChangeLogWidget dialog(fx.db());
        SmallDisk disk(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString path = disk.folder() + QStringLiteral("/变更记录.xls");
        const QByteArray before = keptWorkbookBytes(QStringLiteral("上周的变更"), 9728);
        QVERIFY(writeBytes(path, before));

        QVERIFY(disk.fill());
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList{kRefused});
        QCOMPARE(readAll(path), before);

        disk.unfill();
        DialogAnswers::clear();
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownTexts(), QStringList{"导出成功！"});
        const QList<QStringList> rows = peerWorkbookRows(path);
        // 80 records and the title row.
        QCOMPARE(rows.size(), 81);
        QCOMPARE(rows.first().first(), QStringLiteral("运单号"));
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"变更记录.xls"});
    }

    // A route picture saved over the one kept in the folder.
    void routePictureKeepsTheKeptFile()
    {
        TestAppDir dir;
        SmallDisk disk(dir.file(QStringLiteral("disk")), kDiskBytes);
        QVERIFY(disk.isMounted());
        QImage image(320, 240, QImage::Format_RGB32);
        // A varied pattern: pixel (300, 2) gets red 300 % 256 = 44, green 600 % 256 = 88 and blue
        // 2.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
        QByteArray jpg;
        QBuffer buffer(&jpg);
        // Encoded in memory, so preparing the picture takes no space on the small disk.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG"));
        const QString path = disk.folder() + QStringLiteral("/KX5300000001_1.JPG");
        const QByteArray before("an older picture");
        QVERIFY(writeBytes(path, before));

        QVERIFY(disk.fill());
        // The picture is passed as Base64 text, and the failure comes back as false; no dialog
        // answers are queued here.
        QVERIFY(!RoutePictureFiles::save(QString::fromLatin1(jpg.toBase64()), path));
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".filler", "KX5300000001_1.JPG"}));

        disk.unfill();
        QVERIFY(RoutePictureFiles::save(QString::fromLatin1(jpg.toBase64()), path));
        QImage back;
        // The kept bytes were plain text, so decoding as JPG proves the file was replaced. JPG is
        // lossy, hence the size is compared and not the pixels.
        QVERIFY(back.load(path, "JPG"));
        QCOMPARE(back.size(), image.size());
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"KX5300000001_1.JPG"});
    }
};

NQP_SMALL_DISK_TEST_MAIN(TestMonitorDiskFull)
#include "tst_monitordiskfull.moc"
