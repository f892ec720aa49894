// A batch import read, checked and stored a slice at a time into a real
// encrypted user file: the rows land in order in one transaction whatever
// the number of slices; a transaction that cannot begin (the file held by
// another writer) and a file that fails half-way are reported and store
// nothing; characters outside the basic plane that the cleaning removes are
// listed by row and field, in the run and in the dialog.

#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/BatchImportFeed.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "print/BatchImportRun.h"
#include "print/OrderBatchImportDialog.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/BatchImportFixture.h"
#include "support/DeliveryFixture.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

using namespace BatchImportFixture;
using Row = QMap<QString, QVariant>;

namespace {

// Holds the write lock of the user's file from a thread of its own (with its
// own connection), as another program writing the file would.
class WriterLock
{
public:
    explicit WriterLock(DatabaseOperator *db)
    {
        m_thread.reset(QThread::create([this, db] {
            QSqlDatabase connection = db->userDatabase();
            QSqlQuery query(connection);
            m_locked = query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            m_ready.release();
            m_done.acquire();
            query.exec(QStringLiteral("ROLLBACK"));
        }));
        m_thread->start();
        m_ready.acquire();
    }
    ~WriterLock()
    {
        m_done.release();
        m_thread->wait();
    }
    bool locked() const { return m_locked; }

private:
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    QSemaphore m_done;
    bool m_locked = false;
};

Row order(int n, const Row &change = {})
{
    Row row = validRow();
    row["收方姓名"] = QStringLiteral("李收件%1").arg(n);
    for (auto it = change.constBegin(); it != change.constEnd(); ++it)
        row[it.key()] = it.value();
    return row;
}

// An .xlsx of the rows with inline texts; backwards: the last two rows
// written the wrong way round, as no spreadsheet program writes them.
bool writeInlineWorkbook(const QString &path, const ImportRows &rows, bool backwards)
{
    QJsonArray table;
    for (const QVariantList &row : rows)
        table.append(QJsonArray::fromVariantList(row));

    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {testDataPath(QStringLiteral("inline_workbook.py")), path,
                   backwards ? QStringLiteral("1") : QStringLiteral("0")});
    process.waitForStarted();
    process.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

class TestBatchImportRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> m_f;
    std::unique_ptr<template_import> m_page;

    DatabaseOperator *db() { return m_f->db(); }

    std::unique_ptr<BatchImportRun> newRun(ImportRows rows)
    {
        auto run = std::make_unique<BatchImportRun>();
        run->rows = std::move(rows);
        run->importTemplate = domesticTemplate();
        run->lookups.takeSession();
        run->db = db();
        return run;
    }

    QStringList receivers()
    {
        return m_f->column(QStringLiteral("select re_contact from order_waybill order by seq_id"));
    }

    void storeTemplate()
    {
        std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::newTemplate(false));
        info->svrKey = QStringLiteral("tpl-domestic");
        info->templateName = QStringLiteral("测试模板");
        info->isDefault = true;
        info->mapping.startRow = 1;
        for (int a = 0; a < 56; ++a) {
            sColumnMapping *entry = ImportTemplateRecords::entryForField(info->mapping, a, false);
            QVERIFY(entry);
            entry->columnTitle = domesticTitles().at(a);
            entry->defaultField.clear();
        }
        ImportTemplateRecords::entryForField(info->mapping, 9, false)->columnIndex = 9;
        QVERIFY(db()->insertImportTemplate(*info));
    }

    void importFile(OrderBatchImportDialog &dialog, const QString &path)
    {
        DialogAnswers::queueFileName(path);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 60000);
    }

private slots:
    void initTestCase() { DiskBudget::install(); }

    void init()
    {
        m_f.reset(new DeliveryFixture(false));
        QVERIFY(m_f->isValid());
        QVERIFY(seedReference(db()));
        GlobalData::instance()->setMonthlyCards({"7550000001"});
        storeTemplate();
        registerImportTemplatePage();
        m_page.reset(new template_import(db()));
        m_page->setupUi();
        m_page->loadTemplates();
        GlobalData::instance()->importTemplatePage = m_page.get();
    }

    void cleanup()
    {
        DiskBudget::lift();
        sqlite3_soft_heap_limit64(0);
        GlobalData::instance()->importTemplatePage = nullptr;
        m_page.reset();
        m_f.reset();
    }

    // Several slices: every row in row order, the refused ones kept with
    // their reasons, one progress line from 0 to 100, and the rows of the
    // fields that lost characters outside the basic plane.
    void slicesKeepRowOrder()
    {
        const int count = 2 * BatchImportRun::kSliceRows + 321;
        QList<Row> rows;
        for (int i = 0; i < count; ++i) {
            Row change;
            if (i % 1000 == 999)
                change["包裹件数"] = 0.0;
            if (i == 4100)
                change["收方姓名"] = QStringLiteral("王\U00020000明");
            if (i == 10)
                change["寄方地址"] = QStringLiteral("广东省深圳市\U0001F600福田区, \"华强北\"路1号");
            rows << order(i, change);
        }
        auto run = newRun(sheet(domesticTitles(), rows));
        QList<int> progress;
        run->progress = [&](int value) { progress << value; };
        run->run();

        QVERIFY(run->parsed);
        QVERIFY2(run->failure.isEmpty(), qPrintable(run->failure));
        QVERIFY(run->committed);
        QCOMPARE(run->orderCount, count);
        QCOMPARE(run->failedOrders.size(), count / 1000);
        QCOMPARE(run->importedCount(), count - count / 1000);
        QCOMPARE(run->storedCount, count - count / 1000);
        for (OrderRecord *refused : run->failedOrders)
            QCOMPARE(refused->importErrorText, QStringLiteral("包裹件数必须不小于1并且不大于1200!"));
        QCOMPARE(run->failedOrders.last()->receiver->contact,
                 QStringLiteral("李收件%1").arg(count / 1000 * 1000 - 1));
        // Kept: only the refused orders.
        QCOMPARE(int(run->orders.size()), count / 1000);

        QStringList expected;
        for (int i = 0; i < count; ++i) {
            if (i % 1000 != 999)
                expected << (i == 4100 ? QStringLiteral("王明") : QStringLiteral("李收件%1").arg(i));
        }
        QCOMPARE(receivers(), expected);
        QCOMPARE(m_f->column("select de_address from order_waybill where re_contact = '李收件10'"),
                 QStringList{"广东省深圳市福田区, \"华强北\"路1号"});
        // Data row i is row i + 2 of the sheet (one header row).
        QCOMPARE(run->cleanedFields,
                 (QStringList{"第12行 寄方地址", "第4102行 收方姓名"}));
        QCOMPARE(run->cleanedCount, 2);

        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(progress.size() > 50);
        QVERIFY(db()->recentDbLogs().join('\n').contains(
            QStringLiteral("[批量导入] 订单导入完成, 总共: %1, 成功导入: %2, 失败数: %3")
                .arg(count)
                .arg(count - count / 1000)
                .arg(count / 1000)));
    }

    // Another writer holds the file: the transaction cannot begin, nothing
    // is checked or stored, and the run says so.
    void transactionThatCannotBeginStoresNothing()
    {
        QSqlQuery quick(db()->userDatabase());
        QVERIFY(quick.exec(QStringLiteral("PRAGMA busy_timeout = 50")));
        auto run = newRun(sheet(domesticTitles(), {order(1), order(2), order(3, {{"包裹件数", 0.0}})}));
        {
            WriterLock lock(db());
            QVERIFY(lock.locked());
            run->run();
        }
        QVERIFY(run->parsed);
        QVERIFY(!run->committed);
        QVERIFY(run->failure.contains(QStringLiteral("未导入任何订单")));
        QCOMPARE(run->orderCount, 0);
        QCOMPARE(run->importedCount(), 0);
        QVERIFY(run->failedOrders.isEmpty());
        QCOMPARE(m_f->orderCount(), 0);
    }

    // The dialog with the file held by another writer: a box says nothing
    // was imported, and the result line does not count the orders as imported.
    void dialogReportsTransactionThatCannotBegin()
    {
        const QString path = m_f->appDir().file("发货单.xlsx");
        QVERIFY(writeWorkbookWithOpenpyxl(path, sheet(domesticTitles(), {order(1), order(2)})));
        OrderBatchImportDialog dialog(db());
        dialog.show();
        // The window's own writes (the import record, the log) give up soon.
        QSqlQuery quick(db()->userDatabase());
        QVERIFY(quick.exec(QStringLiteral("PRAGMA busy_timeout = 50")));
        DialogAnswers::queueMessageBox(0);
        {
            WriterLock lock(db());
            QVERIFY(lock.locked());
            importFile(dialog, path);
        }
        QCOMPARE(dialog.importedCount(), 0);
        QCOMPARE(dialog.resultLabel->text(),
                 QStringLiteral(
                     "<font color='#2583d8'>导入成功0</font><font color='red'> 导入失败0</font>"));
        QCOMPARE(boxes().size(), 1);
        QVERIFY2(boxes().first().startsWith(QStringLiteral("提示|无法开始保存订单")),
                 qPrintable(boxes().first()));
        QCOMPARE(m_f->orderCount(), 0);
    }

    // The slices after the first are checked and prepared beside the
    // storing of the one before: their orders are stored prepared (flags
    // turned into 1/0, weights with three decimals, the insured flag set)
    // and their refusals keep their reasons, in row order with the rest.
    void laterSlicesStoredAsPrepared()
    {
        const int first = BatchImportRun::kFirstSliceRows;
        const int count = first + 2 * BatchImportRun::kSliceRows + 17;
        const QList<int> marked = {0, first - 1, first, first + BatchImportRun::kSliceRows + 3,
                                   count - 1};
        QList<Row> rows;
        for (int i = 0; i < count; ++i) {
            Row change;
            if (marked.contains(i)) {
                change["包裹重量/kg"] = QStringLiteral("2.5");
                change["是否签回单"] = QStringLiteral("Y");
                change["保价金额/元"] = QStringLiteral("2,000");
            } else if (i % 700 == 1) {
                change["是否签回单"] = QStringLiteral("是");
            }
            rows << order(i, change);
        }
        auto run = newRun(sheet(domesticTitles(), rows));
        run->run();
        QVERIFY(run->committed);
        int refused = 0;
        for (int i = 0; i < count; ++i)
            refused += (!marked.contains(i) && i % 700 == 1);
        // "2,000" is no amount: the marked rows are refused by the check.
        QCOMPARE(run->failedOrders.size(), refused + marked.size());
        for (OrderRecord *order : run->failedOrders) {
            QVERIFY(order->importErrorText == QStringLiteral("是否签回单错误，值必须为Y或N或不填")
                    || order->importErrorText.startsWith(QStringLiteral("保价金额不能小于0元")));
        }
        QCOMPARE(run->failedOrders.last()->receiver->contact,
                 QStringLiteral("李收件%1").arg(count - 1));

        // Again with amounts that pass.
        QVERIFY(m_f->db()->exec(QStringLiteral("delete from order_waybill")));
        for (int i : marked)
            rows[i]["保价金额/元"] = QStringLiteral("2000");
        auto again = newRun(sheet(domesticTitles(), rows));
        again->run();
        QVERIFY(again->committed);
        QCOMPARE(again->failedOrders.size(), refused);
        for (int i : marked) {
            const QString who = QStringLiteral("李收件%1").arg(i);
            QCOMPARE(m_f->column(QStringLiteral("select actual_weight || '|' || is_return_receipt "
                                                "|| '|' || is_insure || '|' || insure_fee from "
                                                "order_waybill where re_contact = '%1'")
                                     .arg(who)),
                     QStringList{"2.500|1|1|2000"});
        }
        QCOMPARE(m_f->column(QStringLiteral("select distinct actual_weight || '|' || "
                                            "is_return_receipt || '|' || is_insure from "
                                            "order_waybill where re_contact = '李收件%1'")
                                 .arg(first + 5)),
                 QStringList{"2.000|0|0"});
        QCOMPARE(receivers().size(), count - refused);
    }

    // A workbook that fails half-way (rows out of order near its end): the
    // slices stored before are rolled back and the failure is reported.
    void readFailureHalfWayStoresNothing()
    {
        QList<Row> rows;
        for (int i = 0; i < 3 * BatchImportRun::kSliceRows; ++i)
            rows << order(i);
        const QString path = m_f->appDir().file("乱序.xlsx");
        QVERIFY(writeInlineWorkbook(path, sheet(domesticTitles(), rows), true));
        auto run = newRun({});
        run->feed = std::make_unique<ImportRowFeed>(path, 1024);
        run->feed->start();
        run->run();
        QVERIFY(run->parsed);
        QVERIFY(!run->committed);
        QVERIFY(run->failure.contains(QStringLiteral("读取失败")));
        QVERIFY(run->orderCount > 2 * BatchImportRun::kSliceRows);
        QCOMPARE(run->importedCount(), 0);
        QCOMPARE(m_f->orderCount(), 0);

        // The same rows in order are stored whole.
        QVERIFY(writeInlineWorkbook(path, sheet(domesticTitles(), rows), false));
        auto again = newRun({});
        again->feed = std::make_unique<ImportRowFeed>(path, 1024);
        again->feed->start();
        again->run();
        QVERIFY(again->committed);
        QCOMPARE(again->importedCount(), rows.size());
        QCOMPARE(m_f->orderCount(), rows.size());
        QCOMPARE(receivers().last(), QStringLiteral("李收件%1").arg(rows.size() - 1));
    }

    // A run stopped while it stores (the dialog closed): the read stops, the
    // slices stored are rolled back, and no failure is reported.
    void cancelStoresNothing()
    {
        QList<Row> rows;
        for (int i = 0; i < 3 * BatchImportRun::kSliceRows; ++i)
            rows << order(i);
        const QString path = m_f->appDir().file("停止.xlsx");
        QVERIFY(writeInlineWorkbook(path, sheet(domesticTitles(), rows), false));
        auto run = newRun({});
        run->feed = std::make_unique<ImportRowFeed>(path, 1024);
        run->feed->start();
        BatchImportRun *stopped = run.get();
        run->progress = [stopped](int value) {
            if (value > 0)
                stopped->cancel();
        };
        run->run();
        QVERIFY(run->cancelled());
        QVERIFY(run->parsed);
        QVERIFY(!run->committed);
        QVERIFY2(run->failure.isEmpty(), qPrintable(run->failure));
        QVERIFY(run->orderCount < rows.size());
        QCOMPARE(run->importedCount(), 0);
        QCOMPARE(m_f->orderCount(), 0);
    }

    // The import's commit leaves copying the log into the file to a
    // checkpoint that follows on a thread of its own: the rows are there for
    // every connection at once, the file holds every page once it is done,
    // and the connection checkpoints its later writes itself again.
    void checkpointFollowsTheCommit()
    {
        // As a file is opened at every login after its first.
        QSqlQuery mode(db()->userDatabase());
        QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        mode.finish();
        QList<Row> rows;
        for (int i = 0; i < 3000; ++i)
            rows << order(i);
        auto run = newRun(sheet(domesticTitles(), rows));
        run->run();
        QVERIFY2(run->committed, qPrintable(run->failure));

        int seen = -1;
        std::unique_ptr<QThread> reader(QThread::create([&] {
            QSqlQuery query(db()->userDatabase());
            if (query.exec(QStringLiteral("select count(*) from order_waybill")) && query.next())
                seen = query.value(0).toInt();
        }));
        reader->start();
        reader->wait();
        QCOMPARE(seen, 3000);

        db()->waitForCheckpoint();
        QSqlQuery query(db()->userDatabase());
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
        const qint64 pages = query.value(0).toLongLong();
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
        const qint64 pageSize = query.value(0).toLongLong();
        QVERIFY(pages > 3000);
        QCOMPARE(QFileInfo(db()->userDatabase().databaseName()).size(), pages * pageSize);
        // The connection copies the log at its commits again.
        QVERIFY(sqlCipherDriver(db()->userDatabase()));
        QVERIFY(!sqlCipherDriver(db()->userDatabase())->checkpointsDeferred());

        // Asked for twice in a row (the second while the first may still
        // run): the rows of a second import reach the file too.
        QVERIFY(db()->exec(QStringLiteral("delete from order_waybill")));
        auto again = newRun(sheet(domesticTitles(), rows));
        again->run();
        QVERIFY(again->committed);
        db()->checkpointUserFileLater();
        db()->waitForCheckpoint();
        QVERIFY(query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        QCOMPARE(query.value(2).toInt(), query.value(1).toInt());
        QCOMPARE(m_f->orderCount(), 3000);
    }

    // A CSV file with a quote left open, which would fold the rows after it
    // into one cell: nothing is stored and the clerk is told the row where
    // the quote opened, before the import when it is the first data row.
    void csvOpenQuoteNamesTheRow_data()
    {
        QTest::addColumn<int>("openRow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString why = QStringLiteral("第%1行的引号没有闭合，其后的行无法读取，文件未导入");
        QTest::newRow("first data row") << 2 << "导入失败" << "导入文件失败！\n" + why.arg(2);
        QTest::newRow("later row") << 5 << "提示"
                                   << "导入文件读取失败，未导入任何订单！\n" + why.arg(5);
    }
    void csvOpenQuoteNamesTheRow()
    {
        QFETCH(int, openRow);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QList<Row> rows;
        for (int i = 0; i < 6; ++i)
            rows << order(i);
        rows[openRow - 2]["收方地址"] = QStringLiteral("\"北京市北京市朝阳区建国路2号");
        QByteArray csv;
        for (const QVariantList &cells : sheet(domesticTitles(), rows)) {
            QStringList texts;
            for (const QVariant &cell : cells)
                texts << cell.toString();
            csv += texts.join(',').toUtf8() + "\r\n";
        }
        const QString path = m_f->appDir().write("引号.csv", csv);
        OrderBatchImportDialog dialog(db());
        dialog.show();
        DialogAnswers::queueMessageBox(0);
        importFile(dialog, path);
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, title);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, text);
        QTRY_VERIFY(!dialog.isImporting());
        QCOMPARE(m_f->orderCount(), 0);
    }

    void fullDiskStoresNothingAndSaysSo_data()
    {
        QTest::addColumn<bool>("spilled");
        // SQLite short of memory for pages writes them to the log before the
        // commit; the disk refuses them and SQLite rolls the whole
        // transaction back half-way through the file.
        QTest::newRow("pages spilled half-way") << true;
        QTest::newRow("at the commit") << false;
    }

    // A full disk: nothing of the file is stored (no order written on its
    // own after SQLite rolled the transaction back), the clerk is told the
    // disk is full, and the same file imported once there is room again
    // gives every order once.
    void fullDiskStoresNothingAndSaysSo()
    {
        QFETCH(bool, spilled);
        QList<Row> rows;
        for (int i = 0; i < 3 * BatchImportRun::kSliceRows; ++i)
            rows << order(i, i == 5 ? Row{{"包裹件数", 0.0}} : Row{});
        {
            QSqlQuery checkpoint(db()->userDatabase());
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }
        auto run = newRun(sheet(domesticTitles(), rows));
        {
            DiskBudget::Guard full(512 * 1024);
            if (spilled)
                sqlite3_soft_heap_limit64(4 << 20);
            run->run();
            sqlite3_soft_heap_limit64(0);
        }
        QVERIFY(DiskBudget::refusedWrites() > 0);
        QVERIFY(run->parsed);
        QVERIFY(!run->committed);
        QCOMPARE(run->failure, BatchImportRun::diskFullText());
        QVERIFY(run->failure.contains(QStringLiteral("未导入任何订单")));
        QCOMPARE(run->importedCount(), 0);
        QCOMPARE(m_f->orderCount(), 0);
        // Stopped where the store refused, when it did so half-way.
        QCOMPARE(run->orderCount < rows.size(), spilled);
        for (OrderRecord *refused : run->failedOrders)
            QCOMPARE(refused->importErrorText, QStringLiteral("包裹件数必须不小于1并且不大于1200!"));

        auto again = newRun(sheet(domesticTitles(), rows));
        again->run();
        QVERIFY2(again->committed, qPrintable(again->failure));
        QCOMPARE(again->importedCount(), rows.size() - 1);
        QCOMPARE(m_f->orderCount(), rows.size() - 1);
        const QStringList stored = receivers();
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()).size(), stored.size());
    }

    // The dialog lists what the cleaning removed under the counts.
    void dialogListsRemovedCharacters()
    {
        const QString path = m_f->appDir().file("生僻字.xlsx");
        QVERIFY(writeWorkbookWithOpenpyxl(
            path, sheet(domesticTitles(),
                        {order(1), order(2, {{"收方姓名", QStringLiteral("王\U00020000明")},
                                             {"商品名称", QStringLiteral("手机\U0001F4F1")}})})));
        OrderBatchImportDialog dialog(db());
        dialog.show();
        importFile(dialog, path);
        QCOMPARE(dialog.importedCount(), 2);
        QVERIFY(dialog.cleanedLabel->isVisible());
        QCOMPARE(dialog.cleanedLabel->text(),
                 QStringLiteral("已去除生僻字或表情等无法保存的字符：第3行 商品名称、第3行 收方姓名"));
        QCOMPARE(m_f->column("select re_contact || '|' || item_name from order_waybill "
                             "order by seq_id"),
                 (QStringList{"李收件1|手机", "王明|手机"}));

        // A file without such characters hides the line again.
        const QString plain = m_f->appDir().file("普通.xlsx");
        QVERIFY(writeWorkbookWithOpenpyxl(plain, sheet(domesticTitles(), {order(3)})));
        importFile(dialog, plain);
        QVERIFY(!dialog.cleanedLabel->isVisible());
    }
};

NQP_TEST_MAIN(TestBatchImportRun)
#include "tst_batchimportrun.moc"
