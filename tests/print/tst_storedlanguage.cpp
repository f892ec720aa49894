// Stored values read the same whatever language wrote them. Under the English
// catalogue a submission stores its operation messages in Chinese, the order
// list shows them in the interface language, and the export of refused orders
// writes them in Chinese; rows that earlier versions stored translated
// ("Success") read the same. The print-check export writes both of its flag
// columns as 是/否 in every language. The order export writes its status and
// source words, and the batch import's error workbook its reasons, in Chinese
// as their titles, under English and 中文繁体 alike (read back by xlrd and
// openpyxl).
#include "TestSupport.h"
#include "support/BatchImportFixture.h"
#include "support/PrintRuns.h"
#include "support/SubmitRun.h"

#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "database/OrderRecord.h"
#include "database/PrintRunPages.h"
#include "platform/DialogAnswers.h"
#include "print/BatchImportErrors.h"
#include "print/BatchImportRules.h"
#include "print/BatchImportRun.h"
#include "print/PrintRunView.h"
#include "print/SqlTableModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QTranslator>

using namespace SubmitRun;

namespace {

// The print time of the test runs; the exports below look a run up by it.
const QString kRun = QStringLiteral("2026-12-10 09:30:00");
// The form in which a successful submission is stored, whatever the interface language.
const QString kSuccess = QStringLiteral("成功");

// The export rows the print-check export handed to its writer.
QList<QVariantList> g_written;
// Takes the place of the workbook writer in exportRun(): it keeps the rows for the test and writes
// no file. Returning true makes the export go on as after a successful write.
bool keepRows(const QString &, const QList<QVariantList> &rows, bool *)
{
    g_written = rows;
    return true;
}

// The first column (操作信息) of the last `orders` rows of an export workbook:
// the orders follow the template's heading rows.
QStringList operationColumn(const QString &path, int orders)
{
    QList<QVariantList> rows;
    QStringList texts;
    // An unreadable workbook, or one with too few rows, gives an empty list. The caller's
    // comparison then fails with a clear difference, and mid() is not given a negative start.
    if (!libxl_controller::importRows(path, rows) || rows.size() < orders)
        return texts;
    // The rows are counted from the end, so the number of heading rows in the template does not
    // matter.
    for (const QVariantList &row : rows.mid(rows.size() - orders))
        texts << row.value(0).toString();
    return texts;
}

} // namespace

// Each test prepares its data, switches the language and then exports or lists. The language has
// two parts, the setting in GlobalData and the installed catalogue, and useLanguage() changes them
// together. Dialogs are answered from a queue, so a test must put in the file name and the message
// box answer before it calls an export that asks for them.
class TestStoredLanguage : public QObject
{
    Q_OBJECT

private:
    // The catalogue the start loads for English, installed as it does.
    std::unique_ptr<QTranslator> m_english;

    void useEnglish(bool english)
    {
        useLanguage(english ? GlobalData::Language_English
                            : GlobalData::Language_SimplifiedChinese);
    }

    // 0 中文简体 (no catalogue), 1 中文繁体 (zh_ch.qm), 2 English (en_us.qm).
    void useLanguage(int language)
    {
        // The setting is changed as well as the catalogue, so that code which asks GlobalData and
        // code which calls tr() agree on the language.
        GlobalData::instance()->language = language;
        m_english.reset(); // uninstalls itself
        // The texts in the source are simplified Chinese already, so this language needs no
        // translator, and the old one is gone by now.
        if (language == GlobalData::Language_SimplifiedChinese)
            return;
        m_english = std::make_unique<QTranslator>();
        // A failing QVERIFY leaves this helper alone: the test is marked as failed, but its next
        // lines still run.
        QVERIFY(m_english->load(QStringLiteral(NQP_APP_DIR "/")
                                + (language == 1 ? "zh_ch.qm" : "en_us.qm")));
        QVERIFY(QCoreApplication::installTranslator(m_english.get()));
    }

private slots:
    // Runs before each test and each row of a table, so no export waits for a person at a dialog.
    void init() { DialogAnswers::setScripted(true); }
    void cleanup()
    {
        // Qt Test calls cleanup() after a failed test too. The catalogue is taken out here, so a
        // test that stops halfway does not leave English on for the next one.
        useEnglish(false);
        GlobalData::instance()->resetForTest();
        DialogAnswers::setScripted(false);
    }

    // Follows the operation message through submission, list and export. Three rows hold texts as
    // earlier versions stored them, and a fourth is submitted under English; the list is then read
    // in English and again in simplified Chinese, with the export in between.
    void operationMessages()
    {
        DeliveryFixture fx;
        QVERIFY(fx.isValid());
        QVERIFY(addTemplate(fx));
        // Rows earlier versions wrote under English and 中文繁体.
        const int oldEnglish = fx.addOrder(QStringLiteral("KX0000000901"), QStringLiteral("1"));
        // The two refused orders have no waybill number and status "0", like the order submitted
        // further down; they must not be taken along with it.
        const int oldRail = fx.addOrder(QString(), QStringLiteral("0"));
        const int oldTraditional = fx.addOrder(QString(), QStringLiteral("0"));
        QVERIFY(oldEnglish > 0 && oldRail > 0 && oldTraditional > 0);
        QVERIFY(fx.db()->exec(
            QStringLiteral("update order_waybill set operation_msg = 'Success' where seq_id = %1")
                .arg(oldEnglish)));
        QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set operation_msg = 'The sender "
                                             "address is outside the dozev Next Morning service "
                                             "area!' where seq_id = %1")
                                  .arg(oldRail)));
        QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set operation_msg = "
                                             "'寄件地址不在dozev次晨服務範圍!' where seq_id = %1")
                                  .arg(oldTraditional)));

        // A submission under English.
        useEnglish(true);
        QVERIFY(addUnsubmitted(fx, 1) > 0);
        {
            // The block ends the life of the submission page before the rows are read back.
            Submission run(fx);
            // Marks the order to submit. The status alone would also match the two old refused
            // rows, so the receiver's name narrows it down to the new one.
            QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where "
                                  "order_status = '0' and re_contact = '收件人1'"));
            run.page.slot_orderCommitClicked();
            // The submission goes on after the click returns. This keeps the event loop running
            // until one print run is counted, for at most 20 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 20000);
        }
        const QStringList accepted =
            fx.column("select seq_id from order_waybill where re_contact = '收件人1' and "
                      "waybill_no like 'KX%'");
        // Ensures that there is a row before first() is called on the list below.
        QCOMPARE(accepted.size(), 1);
        // English is on at this point, yet the column must hold the Chinese word and not
        // "Success".
        QCOMPARE(fx.column("select operation_msg from order_waybill where seq_id = "
                           + accepted.first()),
                 QStringList{kSuccess});
        const int fresh = accepted.first().toInt();

        // The list shows them in the interface language, old rows alike.
        const QList<int> ids{fresh, oldEnglish, oldRail, oldTraditional};
        // A new model is made for each call, so its texts come from the language in force at that
        // moment. A failed selection returns an empty list, which no comparison below accepts.
        const auto shown = [&fx, &ids] {
            SqlTableModel model(nullptr, fx.db()->userDatabase());
            model.setTable(QStringLiteral("order_waybill"));
            QStringList texts;
            if (!model.selectPage({}, 20, 0, QStringLiteral("seq_id")))
                return texts;
            // The outer loop runs over the ids, so the texts come in the order of ids, whatever
            // the order of the rows.
            for (const int id : ids)
                for (int row = 0; row < model.rowCount(); ++row)
                    if (model.record(row).value(QStringLiteral("seq_id")).toInt() == id)
                        texts << model.index(row, 3).data().toString();
            return texts;
        };
        const QString railEnglish =
            QStringLiteral("The sender address is outside the dozev Next Morning service area!");
        // The row stored in traditional Chinese shows the same English sentence as the one stored
        // in English: both are traced back to one message.
        QCOMPARE(shown(), (QStringList{"Success", "Success", railEnglish, railEnglish}));
        // The export of the orders writes the stored Chinese, old rows alike.
        const QString file = fx.appDir().file(QStringLiteral("out/orders.xlsx"));
        QVERIFY(QDir().mkpath(fx.appDir().file(QStringLiteral("out"))));
        // The export asks for a file name and then shows a message box; both answers have to be
        // queued before the call.
        DialogAnswers::queueFileName(file);
        DialogAnswers::queueMessageBox(0);
        QSqlDatabase db = fx.db()->userDatabase();
        // English is still on here, which is the point of the check on the workbook. The return
        // value is the number of orders written.
        QCOMPARE(fx.db()->orderOperator().exportFailedOrders(
                     QStringLiteral("订单导出-"), QStringLiteral("order_waybill"), ids, &db,
                     false, QString()),
                 4);
        const QString railChinese = QStringLiteral("寄件地址不在dozev次晨服务范围!");
        QCOMPARE(operationColumn(file, 4), (QStringList{kSuccess, kSuccess, railChinese, railChinese}));

        useEnglish(false);
        // The same rows again with no catalogue: the list now agrees with the exported texts.
        QCOMPARE(shown(), (QStringList{kSuccess, kSuccess, railChinese, railChinese}));
    }

    // Two languages by two kinds of order. The numbers are those of useLanguage(): 1 is
    // traditional Chinese and 2 English.
    void orderExportWords_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("crossBorder");
        QTest::newRow("English, mainland") << 2 << false;
        QTest::newRow("English, cross-border") << 2 << true;
        QTest::newRow("中文繁体, mainland") << 1 << false;
        QTest::newRow("中文繁体, cross-border") << 1 << true;
    }

    // 订单状态 and 订单来源 of the order export are the Chinese words under the
    // Chinese titles of the template.
    void orderExportWords()
    {
        QFETCH(int, language);
        QFETCH(bool, crossBorder);
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        // The export fills a template, so both are copied into the excel folder of the test's own
        // directory before it runs.
        const QString excel = fx.appDir().file(QStringLiteral("excel"));
        QVERIFY(QDir().mkpath(excel));
        for (const char *name : {"commit_error.xls", "commit_seas_error.xls"})
            QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + name,
                                excel + QLatin1Char('/') + name));
        const int flow = crossBorder ? 2 : 0;
        // The statuses "1", "7" and "0" must come out as 已提交, 已撤销 and 未提交, in this order.
        const QList<int> ids{fx.addOrder(QStringLiteral("KX0000000801"), "1", "甲", flow),
                             fx.addOrder(QStringLiteral("KX0000000802"), "7", "乙", flow),
                             fx.addOrder(QStringLiteral("KX0000000803"), "0", "丙", flow)};
        // An id of -1 stands for an order that was not added; going on with it would export fewer
        // rows than expected.
        QVERIFY(!ids.contains(-1));
        // The sources become 0, 1 and 2, expected as 手工新建, 批量导入 and 小程序. So each row differs from
        // the others in both words, and a swap of rows or columns shows up.
        for (int i = 0; i < ids.size(); ++i)
            QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set order_source = ? "
                                                 "where seq_id = ?"),
                                  {QString::number(i), ids.at(i)}));

        useLanguage(language);
        const QString file = fx.appDir().file(QStringLiteral("orders.xls"));
        DialogAnswers::queueFileName(file);
        DialogAnswers::queueMessageBox(0);
        QSqlDatabase db = fx.db()->userDatabase();
        QCOMPARE(fx.db()->orderOperator().exportFailedOrders(
                     QStringLiteral("订单导出-"), QStringLiteral("order_waybill"), ids, &db,
                     crossBorder, QString()),
                 3);
        const QList<QVariantList> rows = BatchImportFixture::readWorkbookWithPython(file);
        // Two heading rows and three orders.
        QCOMPARE(rows.size(), 5);
        // The columns are looked up by their titles in the second heading row, so the test does
        // not depend on where a template places them.
        const int status = rows.at(1).indexOf(QStringLiteral("订单状态"));
        const int source = rows.at(1).indexOf(QStringLiteral("订单来源"));
        // indexOf() gives -1 for a title that is not there; value(-1) below would then read as an
        // empty text.
        QVERIFY(status > 0 && source > 0);
        QStringList words;
        for (const QVariantList &row : rows.mid(2))
            words << row.value(status).toString() + QLatin1Char('/') + row.value(source).toString();
        QCOMPARE(words, (QStringList{"已提交/手工新建", "已撤销/批量导入", "未提交/小程序"}));
    }

    // The two file types are told apart by the name alone; the language number is again that of
    // useLanguage().
    void importErrorReasons_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("English, .xlsx") << 2 << "errors.xlsx";
        QTest::newRow("English, .xls") << 2 << "errors.xls";
        QTest::newRow("中文繁体, .xlsx") << 1 << "errors.xlsx";
    }

    // The reasons of refused imported orders go into the error workbook in
    // Chinese, as its titles.
    void importErrorReasons()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        TestAppDir dir;
        QVERIFY(QDir().mkpath(dir.file(QStringLiteral("excel"))));
        // The error workbook is made from this template, so it has to be in place before
        // writeErrorWorkbook() is called.
        QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/import_error.xls"),
                            dir.file(QStringLiteral("excel/import_error.xls"))));
        useLanguage(language);
        // The translation the interface shows differs from the source.
        QVERIFY(QCoreApplication::translate("OrderBatchImportDialog", "收件人姓名为空。")
                != QStringLiteral("收件人姓名为空。"));

        // Starts from valid orders and breaks one field in each, so that one reason is expected
        // per row and it is clear which rule gave it.
        auto parcels = BatchImportFixture::validDomesticOrder();
        auto receiver = BatchImportFixture::validDomesticOrder();
        QVERIFY(BatchImportFixture::setFields(*parcels, QStringLiteral("parcel_quantity=0")));
        QVERIFY(BatchImportFixture::setFields(*receiver, QStringLiteral("re_contact=")));
        const ImportLookups lookups = BatchImportFixture::validationLookups();
        // Both orders have to be refused before their reasons are worth reading in the workbook.
        QVERIFY(!checkDomesticOrder(*parcels, lookups));
        QVERIFY(!checkDomesticOrder(*receiver, lookups));
        // The third order breaks no rule. Its reason is set by hand to the text the import gives
        // when saving fails, to show that this text reaches the workbook in Chinese as well.
        auto unsaved = BatchImportFixture::validDomesticOrder();
        unsaved->importErrorText = BatchImportRun::saveFailedReason();

        const QString path = dir.file(file);
        // The orders are passed as plain pointers; the objects above keep the ownership and have
        // to outlive the call.
        QVERIFY(writeErrorWorkbook(
            path, errorRowsDomestic({parcels.get(), receiver.get(), unsaved.get()}, lookups),
            false));
        const QList<QVariantList> rows = BatchImportFixture::readWorkbookWithPython(path);
        // Two heading rows, the second with the titles, then one row for each of the three orders.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(1).value(0).toString(), QStringLiteral("失败原因"));
        QStringList reasons;
        for (const QVariantList &row : rows.mid(2))
            reasons << row.value(0).toString();
        QCOMPARE(reasons, (QStringList{"包裹件数必须不小于1并且不大于1200!", "收件人姓名为空。",
                                       "订单保存失败，请重新导入！"}));
    }

    // byRun selects how the export finds its labels: by the id of the run when true, by the print
    // time with an id of 0 when false.
    void printCheckExport_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("byRun"); // the run's own labels (history) or its print time
        QTest::newRow("English, print check") << true << false;
        QTest::newRow("English, print history") << true << true;
        QTest::newRow("中文, print check") << false << false;
    }

    void printCheckExport()
    {
        QFETCH(bool, english);
        QFETCH(bool, byRun);
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        DatabaseOperator *db = fx.db();
        QVERIFY(addPrintRun(db, QStringLiteral("tester"), kRun, 3, QStringLiteral("T")));
        // 0 stays in place for the rows without byRun and tells the export to go by the print
        // time.
        qint64 runId = 0;
        if (byRun) {
            // The id is looked up first and the labels are then tied to it. Both must happen
            // before exportRun(), which is given the id to find them.
            runId = PrintRunPages::newestRunAt(db, kRun);
            QVERIFY(runId > 0);
            QVERIFY(PrintRunPages::claimRunLabels(db, kRun, runId));
        }
        useEnglish(english);
        // The list is global and outlives a row of the table. Without clearing it, an export that
        // never reached the writer would be judged by the rows of the one before.
        g_written.clear();
        DialogAnswers::queueFileName(fx.appDir().file(QStringLiteral("run.xlsx")));
        DialogAnswers::queueMessageBox(0);
        // keepRows() is passed as the writer, so the rows are caught just as the export built
        // them.
        QVERIFY(PrintRunExport::exportRun(nullptr, db, kRun, &keepRows, runId));
        QCOMPARE(g_written.size(), 3);
        // Label 1: sign-back, no invoice; 2: neither; 3: both.
        QStringList flags;
        // The sign-back flag is in column 7 and the invoice flag in column 8. qAsConst() keeps the
        // loop from detaching the shared list.
        for (const QVariantList &row : qAsConst(g_written))
            flags << row.value(7).toString() + QLatin1Char('/') + row.value(8).toString();
        // The three labels carry different pairs, so swapped columns would be noticed at label 1,
        // which would then read 否/是.
        QCOMPARE(flags, (QStringList{"是/否", "否/否", "是/是"}));
    }

    // The name the save dialog proposes is read by the clerk: it follows the
    // interface language (the workbook's contents do not).
    void printRunExportProposesANameInTheLanguage_data()
    {
        // An empty catalogue name stands for simplified Chinese, where nothing is installed.
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("name");
        QTest::newRow("中文简体") << "" << "打印详情导出";
        QTest::newRow("中文繁体") << "zh_ch.qm" << "列印明細匯出";
        QTest::newRow("English") << "en_us.qm" << "Print details export";
    }
    void printRunExportProposesANameInTheLanguage()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, name);
        // Empties what earlier dialogs left behind, so that the first proposed path below is the
        // one from this export.
        DialogAnswers::clear();
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        QVERIFY(addPrintRun(fx.db(), QStringLiteral("tester"), kRun, 1, QStringLiteral("T")));
        // This test installs a catalogue of its own and leaves the GlobalData setting alone, so
        // the proposed name is shown to follow the translator.
        QTranslator translator;
        if (!catalogue.isEmpty()) {
            QVERIFY(translator.load(QStringLiteral(NQP_APP_DIR "/") + catalogue));
            QVERIFY(QCoreApplication::installTranslator(&translator));
        }
        const QString folder = fx.appDir().file(QStringLiteral("out"));
        // The dialog is expected to propose a path in the last used directory, which makes the
        // start of the path known.
        GlobalData::instance()->setLastDirectory(folder);
        DialogAnswers::queueFileName(fx.appDir().file(QStringLiteral("run.xlsx")));
        DialogAnswers::queueMessageBox(0);
        // The result is kept and checked after the translator is removed, so a failed export does
        // not leave the test with the catalogue still in place.
        const bool exported = PrintRunExport::exportRun(nullptr, fx.db(), kRun, &keepRows, 0);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(exported);
        // value(0) gives an empty text when no path was proposed, so the next check fails where
        // at(0) would break an assertion.
        const QString proposed = DialogAnswers::proposedPaths().value(0);
        QVERIFY2(proposed.startsWith(folder + QLatin1Char('/') + name), qPrintable(proposed));
        // With a folder path of 20 characters and the name 打印详情导出 of 6, the proposal must be 20 +
        // 1 + 6 + 14 = 41 long; the 1 is the slash.
        QCOMPARE(proposed.size(), folder.size() + 1 + name.size() + 14); // and the time stamp
    }
};

QTEST_MAIN(TestStoredLanguage)
#include "tst_storedlanguage.moc"
