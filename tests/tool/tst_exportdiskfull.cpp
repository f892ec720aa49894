// The toolbox's exports onto a real small disk (a tmpfs of its own) that has
// no room: the weighing data export and the grab-orders export, each after
// the identity check against the sandbox gateway. The workbook kept at the
// chosen path stays byte for byte and the clerk is told the export failed and
// that the disk is full; with room again the export replaces it whole, read
// back by xlrd or openpyxl.
#include "support/GrabFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include "ChinaNoon.h"
#include "ModalSteps.h"
#include "SmallDisk.h"
#include "WorkbookPeer.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/Clock.h"
#include "print/SqlTableModel.h"
#include "support/WeighingFixture.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/GrabQueryWidget.h"
#include "tool/GrabWork.h"
#include "tool/WeighingReview.h"

namespace {

// Room for the kept books with plenty to spare: the larger case below stores 38912 + 9728 = 48640
// bytes of 4194304. The refusals come from the disk being filled up later, not from its size.
constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
// The box shows this after the export's own failure text, hence the leading line break. The tests
// compare the whole text, so a change of wording in the program has to be made here too.
const QString kFull = QStringLiteral("\n磁盘空间已满，请清理磁盘后重试。");

// Queues one step for each of the two identity dialogs, in the order they come up: the first picks
// the password way, the second types the password and confirms. Call it before the click that
// opens the dialogs.
void answerIdentity(ModalSteps &steps)
{
    steps.add([](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>("passwordButton"), Qt::LeftButton);
    });
    steps.add([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), kPassword);
        QTest::mouseClick(w->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
}

// True only when every byte has been handed over and flushed. QFile buffers its writes, so a lack
// of room may show up only at the flush.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Hidden files are listed too, so that a leftover whose name starts with a dot is seen as well as
// the disk's own .filler.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Both tests follow one path: put a kept workbook on the small disk, fill the disk, export over
// the book and expect a refusal with nothing changed, then free the disk and export again from the
// same page. The second export shows that a refusal leaves the page usable.
class TestToolExportDiskFull : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a machine that cannot mount the disk skips them
    // instead of failing, and no answer left by an earlier run is used up by the next.
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        DialogAnswers::clear();
    }

    void weighingExportKeepsTheKeptWorkbook_data();
    void weighingExportKeepsTheKeptWorkbook();
    void grabExportKeepsTheKeptWorkbook();
};

void TestToolExportDiskFull::weighingExportKeepsTheKeptWorkbook_data()
{
    QTest::addColumn<QString>("name");
    // Bytes left free when the disk is filled. The second row leaves some, but too little for the
    // new book, so refusing a completely full disk is not enough to pass.
    QTest::addColumn<qint64>("room");
    QTest::newRow(".xls into the template, no room") << "称重数据.xls" << qint64(0);
    QTest::newRow(".xlsx, 8 KiB of room") << "称重数据.xlsx" << qint64(8 * 1024);
}

void TestToolExportDiskFull::weighingExportKeepsTheKeptWorkbook()
{
    QFETCH(QString, name);
    QFETCH(qint64, room);
    WeighingFixture f;
    QVERIFY(f.isValid());
    DialogAnswers::setScripted(true);
    // The template must be in place before the export. Its title row is the first of the 151 rows
    // counted at the end, the 150 records being the others.
    f.appDir().write(QStringLiteral("excel/weight.xls"),
                     readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/weight.xls")));
    QVERIFY(f.addRecords(150));
    SmallDisk disk(f.appDir().file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QLatin1Char('/') + name;
    const QByteArray before = keptWorkbookBytes(QStringLiteral("上周的称重"), 38 * 1024);
    QVERIFY(writeBytes(path, before));
    QKXDataReview page(f.database());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Runs one whole export and returns the boxes it showed. Clearing first keeps the boxes of the
    // previous call out of the result. If an identity step was not used, the returned text matches
    // no expected box, and the comparison fails with the reason in view.
    const auto exportTo = [&] {
        DialogAnswers::clear();
        ModalSteps steps;
        answerIdentity(steps);
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(page.findChild<QPushButton *>("exportButton"), Qt::LeftButton);
        return steps.remaining() == 0 ? shownBoxes() : QStringList{"identity dialogs left"};
    };
    // The kept book has to be written before this, as there would be no room for it afterwards.
    QVERIFY(disk.fill(room));
    QCOMPARE(exportTo(), QStringList{QStringLiteral("称重导出|称重信息导出失败！") + kFull});
    QCOMPARE(readAll(path), before);
    // Besides the filler only the kept book may be there: a half-written or temporary file left by
    // the failed export would lengthen the list.
    QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", name}));

    disk.unfill();
    QCOMPARE(exportTo(), QStringList{"称重导出|称重信息导出成功!"});
    const QList<QStringList> rows = peerWorkbookRows(path);
    QCOMPARE(rows.size(), 151); // the template's title row and the records
    // The size check above ends the test on a mismatch, so last() is not reached with an empty
    // list.
    QCOMPARE(rows.last().value(0), QStringLiteral("称重成功"));
    QCOMPARE(filesIn(disk.folder()), QStringList{name});
}

// 抢单 ▸ 导出 of the ticked orders, mainland and abroad, over kept books.
void TestToolExportDiskFull::grabExportKeepsTheKeptWorkbook()
{
    ChinaNoonScope noon; // the grab page's default range is China's today
    displayColumnFlags = {50};
    GrabFixture f;
    QVERIFY(f.isValid());
    for (const char *name : {"commit_error.xls", "commit_seas_error.xls"})
        f.appDir().write(
            QStringLiteral("excel/") + QLatin1String(name),
            readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + QLatin1String(name)));
    {
        // Two orders of the page's day: one mainland, one abroad.
        QSqlQuery q(f.db()->userDatabase());
        QVERIFY(q.prepare("insert into grab_order_waybill (waybill_no, order_id, commit_time, "
                          "create_time, waybill_order_flow, parcel_quantity, print_status, "
                          "order_status, re_contact) values (?, ?, ?, ?, ?, 1, 0, '1', ?)"));
        // Order 0 becomes KX7300000000 with flow 0, order 1 becomes KX7300000001 with flow 2. The
        // values are bound by position, so their sequence must follow the column list of the
        // statement.
        for (int i = 0; i < 2; ++i) {
            const QDateTime t = Clock::now().addSecs(-60 * (i + 1));
            q.addBindValue(QStringLiteral("KX73%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("GO73%1").arg(i));
            q.addBindValue(t.toString("yyyy-MM-dd hh:mm:ss"));
            q.addBindValue(t.toString("yyyy-MM-dd hh:mm:ss.zzz"));
            q.addBindValue(i == 0 ? 0 : 2);
            q.addBindValue(QStringLiteral("顾客%1").arg(i));
            QVERIFY(q.exec());
        }
    }
    auto page = std::make_unique<GrabOrdersWidget>(f.db());
    page->controller->worker()->setRetryPauses(10, 20);
    page->resize(1400, 900);
    // The query waits until the page has filled its rule list, which does not happen at once on
    // construction.
    QVERIFY(QTest::qWaitFor([&] { return page->ruleCombo->count() > 0; }, 20000));
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->model->rowCount(), 2, 20000);
    page->header->setChecked(true);

    SmallDisk disk(f.appDir().file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString mainland = disk.folder() + QStringLiteral("/内地件.xls");
    const QString abroad = disk.folder() + QStringLiteral("/境外件.xlsx");
    const QByteArray mainlandBefore = keptWorkbookBytes(QStringLiteral("上周的内地件"), 9728);
    const QByteArray abroadBefore = keptWorkbookBytes(QStringLiteral("上周的境外件"), 38 * 1024);
    QVERIFY(writeBytes(mainland, mainlandBefore));
    QVERIFY(writeBytes(abroad, abroadBefore));
    // One click exports both groups after a single identity check. The mainland book is asked for
    // first, so each file name and its box answer are queued in that order.
    const auto exportBoth = [&] {
        DialogAnswers::clear();
        ModalSteps steps;
        answerIdentity(steps);
        for (const QString &path : {mainland, abroad}) {
            DialogAnswers::queueFileName(path);
            DialogAnswers::queueMessageBox(0);
        }
        QTest::mouseClick(page->exportButton, Qt::LeftButton);
        return steps.remaining() == 0 ? shownBoxes() : QStringList{"identity dialogs left"};
    };

    QVERIFY(disk.fill());
    const QString refused = QStringLiteral("提示|订单导出失败！") + kFull;
    // Two refusals are expected: the failure of the mainland book must not keep the abroad one
    // from being tried and reported.
    QCOMPARE(exportBoth(), (QStringList{refused, refused}));
    QCOMPARE(readAll(mainland), mainlandBefore);
    QCOMPARE(readAll(abroad), abroadBefore);
    QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", "内地件.xls", "境外件.xlsx"}));

    disk.unfill();
    QCOMPARE(exportBoth(), (QStringList{"提示|订单导出成功!", "提示|订单导出成功!"}));
    // The number is in the third cell of the third row. value() gives an empty result for a
    // missing row or cell, so a short book fails the comparison instead of stopping the program.
    QCOMPARE(peerWorkbookRows(mainland).value(2).value(2), QStringLiteral("KX7300000000"));
    QCOMPARE(peerWorkbookRows(abroad).value(2).value(2), QStringLiteral("KX7300000001"));
    QCOMPARE(filesIn(disk.folder()), (QStringList{"内地件.xls", "境外件.xlsx"}));
}

NQP_SMALL_DISK_TEST_MAIN(TestToolExportDiskFull)
#include "tst_exportdiskfull.moc"
