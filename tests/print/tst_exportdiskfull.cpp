// Exports of the delivery page onto a real small disk (a tmpfs of its own)
// that has no room: "导出" after the identity check over HTTPS, the export
// of the orders a submission had refused, the error workbook of a batch
// import, the export of a print run and a downloaded template saved over a
// kept copy. A workbook kept at the chosen path stays byte for byte, the
// clerk is told the export failed and that the disk is full (in the interface
// language), nothing is counted; with room again the same export replaces it
// whole, read back by xlrd or openpyxl.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>

#include "SmallDisk.h"
#include "TestSupport.h"
#include "WorkbookPeer.h"
#include "support/DeliveryFixture.h"
#include "support/PrintRuns.h"
#include "support/SubmitRun.h"

#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "print/BatchImportErrors.h"
#include "print/PrintRunView.h"
#include "print/PrintTheDelivery.h"
#include "print/QCheckPrintResult.h"

namespace {

constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
const QString kFull = QStringLiteral("\n磁盘空间已满，请清理磁盘后重试。");

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(name);
}

// The identity check answered with the second-level password.
void answerIdentity(ModalSteps &steps)
{
    steps.add([](QWidget *w) { QTest::mouseClick(button(w, "passwordButton"), Qt::LeftButton); });
    steps.add([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), kPassword);
        QTest::mouseClick(button(w, "okButton"), Qt::LeftButton);
    });
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Column `column` of every row from `from` on, as the second reader reads it.
QStringList peerColumn(const QString &path, int column, int from)
{
    QStringList cells;
    const QList<QStringList> rows = peerWorkbookRows(path);
    for (int r = from; r < rows.size(); ++r)
        cells << rows.at(r).value(column);
    return cells;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The delivery page over a list with a mainland order and one of another
// flow checked; its error workbooks in the application folder; a small disk.
struct Scene
{
    DeliveryFixture fx;
    ManualClock clock{QDateTime(QDate(2026, 12, 3), QTime(9, 30, 0))};
    QWidget mainWindow;
    std::unique_ptr<PrintTheDelivery> page;
    std::unique_ptr<SmallDisk> disk;
    QString out;

    Scene()
    {
        Clock::install(&clock);
        fx.db()->attachStatisticalRecorder();
        for (const char *name : {"commit_error.xls", "commit_seas_error.xls"})
            fx.appDir().write(
                QStringLiteral("excel/") + QLatin1String(name),
                readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + QLatin1String(name)));
        disk = std::make_unique<SmallDisk>(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
        out = disk->folder() + QStringLiteral("/exports");
        QDir().mkpath(out);
    }
    ~Scene()
    {
        page.reset();
        Clock::install(nullptr);
    }
    QStringList statistics()
    {
        return fx.column(QStringLiteral("select export_type || '|' || order_records from "
                                        "tb_statistical_export_order order by rowid"));
    }
    // "导出" clicked, the identity given, the files named; the boxes shown.
    QStringList exportTo(const QStringList &paths)
    {
        DialogAnswers::clear();
        for (const QString &path : paths) {
            DialogAnswers::queueFileName(path);
            DialogAnswers::queueMessageBox(0);
        }
        ModalSteps steps;
        answerIdentity(steps);
        QTest::mouseClick(page->m_exportButton, Qt::LeftButton);
        if (steps.remaining() != 0)
            return {QStringLiteral("identity dialogs left")};
        return shownBoxes();
    }
};

} // namespace

class TestExportDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        DialogAnswers::clear();
    }
    void cleanup() { DialogAnswers::clear(); }

    void orderExportKeepsTheKeptWorkbooks_data();
    void orderExportKeepsTheKeptWorkbooks();
    void refusedOrdersExportKeepsTheKeptWorkbook();
    void batchImportErrorsKeepTheKeptWorkbook_data();
    void batchImportErrorsKeepTheKeptWorkbook();
    void printRunExportKeepsTheKeptWorkbook();
    void templateDownloadKeepsTheKeptWorkbook();
};

// 打印发货 ▸ 导出 of a mainland and a cross-border order over two kept
// workbooks: last week's export of the same page or a larger kept book.
void TestExportDiskFull::orderExportKeepsTheKeptWorkbooks_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<qint64>("kept"); // 0: last week's export of the page
    QTest::addColumn<qint64>("room");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("refused"); // the box's text

    const QString refused = QStringLiteral("提示|订单导出失败！") + kFull;
    QTest::newRow(".xls over last week's export, no room")
        << ".xls" << qint64(0) << qint64(0) << "" << refused;
    QTest::newRow(".xls over a kept 38 KB book, 4 KiB of room")
        << ".xls" << qint64(38 * 1024) << qint64(4 * 1024) << "" << refused;
    QTest::newRow(".xlsx over last week's export, 4 KiB of room")
        << ".xlsx" << qint64(0) << qint64(4 * 1024) << "" << refused;
    QTest::newRow(".xlsx over a kept 14 KB book, no room")
        << ".xlsx" << qint64(14405) << qint64(0) << "" << refused;
    QTest::newRow("English, .xls over last week's export")
        << ".xls" << qint64(0) << qint64(0) << "en_us.qm"
        << "Notice|Order export failed!\nThe disk is full. Free some disk space and try again.";
    QTest::newRow("中文繁体, .xlsx over a kept book")
        << ".xlsx" << qint64(38 * 1024) << qint64(0) << "zh_ch.qm"
        << "提示|訂單匯出失敗！\n磁碟空間已滿，請清理磁碟後重試。";
}

void TestExportDiskFull::orderExportKeepsTheKeptWorkbooks()
{
    QFETCH(QString, extension);
    QFETCH(qint64, kept);
    QFETCH(qint64, room);
    QFETCH(QString, catalogue);
    QFETCH(QString, refused);

    Scene s;
    QVERIFY(s.fx.isValid());
    QVERIFY(s.disk->isMounted());
    QVERIFY(s.fx.addOrder("KX5100000001", "1", "收件人甲", 0) > 0);
    QVERIFY(s.fx.addOrder("KX5100000002", "1", "收件人乙", 1) > 0);
    QVERIFY(s.fx.addOrder("KX5100000003", "1", "收件人丙", 0) > 0);
    s.page = std::make_unique<PrintTheDelivery>(s.fx.db(), &s.mainWindow);
    QVERIFY(s.fx.db()->exec("update order_waybill set select_status = 1 where waybill_no in "
                            "('KX5100000001', 'KX5100000002')"));
    const QStringList paths{s.out + "/内地件" + extension, s.out + "/境外件" + extension};
    QTranslator translator;
    if (!catalogue.isEmpty()) {
        QVERIFY(translator.load(QStringLiteral(NQP_APP_DIR "/") + catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    const auto untranslate = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    if (kept == 0) {
        // Last week's export, of the same page.
        const QStringList boxes = s.exportTo(paths);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(!boxes.first().contains(QLatin1String("!\n")), qPrintable(boxes.join('\n')));
    } else {
        QVERIFY(writeBytes(paths.at(0), keptWorkbookBytes(QStringLiteral("留着的内地件"), kept)));
        QVERIFY(writeBytes(paths.at(1), keptWorkbookBytes(QStringLiteral("留着的境外件"), kept)));
    }
    const QByteArray mainlandBefore = readAll(paths.at(0));
    const QByteArray otherBefore = readAll(paths.at(1));
    QVERIFY(!mainlandBefore.isEmpty() && !otherBefore.isEmpty());
    const QStringList statisticsBefore = s.statistics();

    // A week later, the disk nearly full.
    s.clock.set(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)));
    QVERIFY(s.fx.db()->exec("update order_waybill set re_contact = re_contact || '新'"));
    QVERIFY(s.disk->fill(room));
    QCOMPARE(s.exportTo(paths), (QStringList{refused, refused}));
    QCOMPARE(readAll(paths.at(0)), mainlandBefore);
    QCOMPARE(readAll(paths.at(1)), otherBefore);
    QCOMPARE(filesIn(s.out),
             (QStringList{QFileInfo(paths.at(0)).fileName(), QFileInfo(paths.at(1)).fileName()}));
    QCOMPARE(s.statistics(), statisticsBefore); // nothing counted as exported

    // Room again: each export replaces its workbook whole.
    s.disk->unfill();
    const QStringList done = s.exportTo(paths);
    QCOMPARE(done.size(), 2);
    QCOMPARE(done.at(0), done.at(1));
    QVERIFY2(!done.at(0).contains(QLatin1String("\n")), qPrintable(done.at(0)));
    QCOMPARE(peerColumn(paths.at(0), 2, 2), QStringList{"KX5100000001"});
    QCOMPARE(peerColumn(paths.at(1), 2, 2), QStringList{"KX5100000002"});
    QVERIFY(peerWorkbookRows(paths.at(0)).value(2).contains(QStringLiteral("收件人甲新")));
    QCOMPARE(filesIn(s.out).size(), 2);
    QCOMPARE(s.statistics(), statisticsBefore + (QStringList{"2|1", "2|1", "0|2"}));
}

// 导出失败运单 after a submission the gateway refused an order of: the
// workbook kept at the chosen path stays while the disk has no room.
void TestExportDiskFull::refusedOrdersExportKeepsTheKeptWorkbook()
{
    Scene s;
    QVERIFY(s.fx.isValid());
    QVERIFY(s.disk->isMounted());
    QVERIFY(SubmitRun::addTemplate(s.fx));
    QVERIFY(SubmitRun::addUnsubmitted(s.fx, 1) > 0);
    const int refused = SubmitRun::addUnsubmitted(s.fx, 2);
    QVERIFY(refused > 0);
    // The gateway refuses an order without the receiver's phone.
    QVERIFY(s.fx.db()->exec("update order_waybill set re_tel = '' where seq_id = ?", {refused}));
    SubmitRun::Submission run(s.fx);
    run.submitAll(s.fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QCOMPARE(run.page.failedMainlandSeqIds(), QList<int>{refused});

    const QString path = s.out + QStringLiteral("/提交失败.xls");
    const QByteArray before = keptWorkbookBytes(QStringLiteral("上周的失败运单"), 9728);
    QVERIFY(writeBytes(path, before));
    QVERIFY(s.disk->fill());
    DialogAnswers::clear();
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    run.page.slotExportErrorOrder();
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|订单导出失败！") + kFull});
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(s.out), QStringList{"提交失败.xls"});

    s.disk->unfill();
    DialogAnswers::clear();
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    run.page.slotExportErrorOrder();
    QCOMPARE(shownBoxes(), QStringList{"提示|订单导出成功!"});
    const QList<QStringList> rows = peerWorkbookRows(path);
    QCOMPARE(rows.size(), 3); // the template's two title rows and the refused order
    QVERIFY2(rows.at(2).contains(QStringLiteral("收件人2")), qPrintable(rows.at(2).join('|')));
    QVERIFY(!rows.at(2).value(0).isEmpty()); // the gateway's reason
    QCOMPARE(filesIn(s.out), QStringList{"提交失败.xls"});
}

// The error workbook of a batch import, into the template copy (.xls) or a
// new book after its title rows (.xlsx).
void TestExportDiskFull::batchImportErrorsKeepTheKeptWorkbook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("overseas");
    QTest::newRow("domestic .xls") << "导入订单错误.xls" << false;
    QTest::newRow("overseas .xlsx") << "导入订单错误.xlsx" << true;
}

void TestExportDiskFull::batchImportErrorsKeepTheKeptWorkbook()
{
    QFETCH(QString, name);
    QFETCH(bool, overseas);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    for (const char *file : {"import_error.xls", "import_seas_error.xls"})
        fx.appDir().write(
            QStringLiteral("excel/") + QLatin1String(file),
            readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + QLatin1String(file)));
    SmallDisk disk(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QLatin1Char('/') + name;
    const QByteArray before = keptWorkbookBytes(QStringLiteral("上次的错误"), 38 * 1024);
    QVERIFY(writeBytes(path, before));
    QList<QVariantList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QVariantList{QStringLiteral("收件人姓名为空。"), QStringLiteral("ORD-%1").arg(i)};
    QVERIFY(disk.fill(8 * 1024));
    bool diskFull = false;
    QVERIFY(!writeErrorWorkbook(path, rows, overseas, &diskFull));
    QVERIFY(diskFull);
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", name}));

    disk.unfill();
    QVERIFY(writeErrorWorkbook(path, rows, overseas, &diskFull));
    QVERIFY(!diskFull);
    const QStringList orders = peerColumn(path, 1, 2);
    QCOMPARE(orders.size(), 200);
    QCOMPARE(orders.last(), QStringLiteral("ORD-199"));
}

// 打印详情 ▸ 导出 of a print run over a kept workbook.
void TestExportDiskFull::printRunExportKeepsTheKeptWorkbook()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const QString run = QStringLiteral("2026-12-10 09:00:00");
    QVERIFY(addPrintRun(fx.db(), QStringLiteral("tester"), run, 3, QStringLiteral("KX52")));
    SmallDisk disk(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QStringLiteral("/打印详情.xlsx");
    const QByteArray before = keptWorkbookBytes(QStringLiteral("上次的打印详情"), 14405);
    QVERIFY(writeBytes(path, before));
    QVERIFY(disk.fill());
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QVERIFY(!PrintRunExport::exportRun(nullptr, fx.db(), run, &QCheckPrintResult::writeExport));
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|导出失败！") + kFull});
    QCOMPARE(readAll(path), before);

    disk.unfill();
    DialogAnswers::clear();
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QVERIFY(PrintRunExport::exportRun(nullptr, fx.db(), run, &QCheckPrintResult::writeExport));
    QCOMPARE(shownBoxes(), QStringList{"提示|导出成功！"});
    QCOMPARE(peerColumn(path, 3, 1), (QStringList{"KX52-1", "KX52-2", "KX52-3"}));
}

// 下载模板 saved over the copy the clerk keeps: the whole download or nothing.
void TestExportDiskFull::templateDownloadKeepsTheKeptWorkbook()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    SmallDisk disk(fx.appDir().file(QStringLiteral("disk")), kDiskBytes);
    QVERIFY(disk.isMounted());
    const QString path = disk.folder() + QStringLiteral("/批量导入模板.xls");
    const QByteArray before = keptWorkbookBytes(QStringLiteral("我改过的模板"), 9728);
    QVERIFY(writeBytes(path, before));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);

    QVERIFY(disk.fill());
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    page.slot_importStandardDownload();
    QTRY_COMPARE(shownBoxes(),
                 QStringList{QStringLiteral("错误|保存文件失败，请选择其他位置！") + kFull});
    QCOMPARE(readAll(path), before);
    QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", "批量导入模板.xls"}));

    disk.unfill();
    DialogAnswers::clear();
    DialogAnswers::queueFileName(path);
    page.slot_importStandardDownload();
    const QByteArray served =
        readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/gateway/standard_import.xls"));
    QTRY_COMPARE(readAll(path), served);
    QCOMPARE(shownBoxes(), QStringList{});
    QCOMPARE(filesIn(disk.folder()), QStringList{"批量导入模板.xls"});
}

NQP_SMALL_DISK_TEST_MAIN(TestExportDiskFull)
#include "tst_exportdiskfull.moc"
