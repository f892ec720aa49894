// The batch import dialog end to end: a workbook made by openpyxl is picked
// through the scripted file dialog, read, parsed, checked and stored off the
// GUI thread into a real encrypted user file; the counts, the progress, the
// re-import question, the refusals (a check and a row the database refuses)
// and the error workbook read back by xlrd and openpyxl.

#include <QTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ComboPopupShots.h"
#include "WaitBounds.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "print/BatchImportFeed.h"
#include "print/BatchImportRun.h"
#include "print/OrderBatchImportDialog.h"
#include "print/RailFilter.h"
#include "widgets/address/AddressParser.h"

#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/BatchImportFixture.h"
#include "support/DeliveryFixture.h"
#include <QCheckBox>
#include <QTableWidget>

#include <atomic>

using namespace BatchImportFixture;
using Row = QMap<QString, QVariant>;

namespace {

// With NQP_SCREENSHOT_DIR set the window is written there as the clerk sees it.
void saveShot(QWidget *widget, const QString &name)
{
    // An unset or empty variable turns the shot off. The directory must already exist, because
    // saving does not create it. A failed save marks the test as failed but returns only from this
    // helper, so the calling test goes on.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name));
}

// Whether the widget lies wholly inside its window and has room for its text.
bool shownWhole(QWidget *widget)
{
    // The widget's rectangle is moved into window coordinates, so one clipped at an edge fails
    // even though its own size is right. Only the width is held against the size hint. The window
    // must have been shown first, since isVisible() is false for a child of a hidden window.
    QWidget *window = widget->window();
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return widget->isVisible() && window->rect().contains(r)
           && widget->width() >= widget->sizeHint().width();
}

// A manual clock installed while it lives, also when a test fails.
struct ClockScope
{
    // The member is constructed before the constructor's body runs, so the installed pointer
    // refers to a finished clock.
    explicit ClockScope(const QDateTime &start) : clock(start) { Clock::install(&clock); }
    // Uninstalls in the destructor's body, which runs before the member is destroyed, so the
    // global pointer does not outlive the clock.
    ~ClockScope() { Clock::install(nullptr); }
    ManualClock clock;
};

} // namespace

// Each test starts from the fixture, templates and template page that init() builds, and cleanup()
// takes them down again. The usual path is workbook() to write a file from order() rows,
// importFile() to drive it through the dialog, then checks on the label, the refused orders and
// the table, read back by rowOf(). Receiver names identify the rows, so a test gives each of its
// orders a different one.
class TestBatchImportDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> m_f;
    // Built on the fixture's database, so it must go before m_f. The declaration order gives that,
    // and cleanup() does the same explicitly.
    std::unique_ptr<template_import> m_page;

    // Valid only between init() and cleanup(), while m_f is set.
    DatabaseOperator *db() { return m_f->db(); }

    // The domestic test template, stored and listed by the template page.
    void storeTemplate(const QString &key, const QString &name, bool isDefault,
                       const QString &businessDefault = QString())
    {
        // The false here must match the false given to entryForField() below, as both choose the
        // domestic field set. The QVERIFYs in this helper mark the test as failed but return only
        // from here, so the caller continues.
        std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::newTemplate(false));
        info->svrKey = key;
        info->templateName = name;
        info->isDefault = isDefault;
        info->mapping.startRow = 1;
        // Ties each of the 56 fields to the title at the same position in domesticTitles(), which
        // therefore needs at least 56 entries in field order. Defaults are cleared so that an
        // empty cell stays empty unless a test asks for a default.
        for (int a = 0; a < 56; ++a) {
            sColumnMapping *entry = ImportTemplateRecords::entryForField(info->mapping, a, false);
            QVERIFY(entry);
            entry->columnTitle = domesticTitles().at(a);
            entry->defaultField.clear();
        }
        ImportTemplateRecords::entryForField(info->mapping, 9, false)->columnIndex = 9;
        // Field 8 alone can get a default. It stays empty unless the caller passes one, as
        // emptyBusinessTypeRefused() does with "0".
        ImportTemplateRecords::entryForField(info->mapping, 8, false)->defaultField =
            businessDefault;
        QVERIFY(db()->insertImportTemplate(*info));
    }

    QString workbook(const QString &name, const QList<Row> &rows,
                     const QStringList &titles = domesticTitles())
    {
        // The file goes into the fixture's own directory. An empty path as result means that the
        // workbook could not be written, so callers can check for it before importing.
        const QString path = m_f->appDir().file(name);
        const ImportRows table = sheet(titles, rows);
        if (!writeWorkbookWithOpenpyxl(path, table))
            return QString();
        return path;
    }

    // A valid row whose receiver carries the number n, so order(3) goes to 李收件3. The changes are
    // applied last and may replace the receiver as well: order(4, {{"收方姓名", "拒收人"}}) gives the
    // name that the trigger in init() refuses.
    static Row order(int n, const Row &change = {})
    {
        Row row = validRow();
        row["收方姓名"] = QStringLiteral("李收件%1").arg(n);
        for (auto it = change.constBegin(); it != change.constEnd(); ++it)
            row[it.key()] = it.value();
        return row;
    }

    // A small package that unzips to far more (tests/common/data/hostile_package.py).
    static bool hostileWorkbook(const QString &path, const char *kind, qint64 size)
    {
        QProcess process;
        // The script takes the target path, the kind of package and a size in bytes, in this
        // order. A script that cannot start, runs longer than a minute or exits with an error
        // gives false.
        process.start(QStringLiteral("/usr/bin/python3"),
                      {testDataPath(QStringLiteral("../../common/data/hostile_package.py")), path,
                       QString::fromLatin1(kind), QString::number(size)});
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

    // Picks the file through the upload button and waits for the end of the import.
    void importFile(OrderBatchImportDialog &dialog, const QString &path)
    {
        // The answer must be queued before the click, because the click opens the file dialog and
        // needs its answer at once. isImporting() is already true when the click returns for a
        // file that starts to import, so the wait below cannot pass too early. The wait also runs
        // the event loop, through which the working thread's results reach the dialog.
        DialogAnswers::queueFileName(path);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 30000);
    }

    QStringList rowOf(const QString &columns, const QString &receiver)
    {
        // The column list goes into the SQL text as it stands, while the receiver is bound. No
        // matching row gives an empty list, and of several rows just the first is read.
        QSqlQuery query(db()->userDatabase());
        query.prepare(
            QStringLiteral("select %1 from order_waybill where re_contact = ?").arg(columns));
        query.addBindValue(receiver);
        QStringList out;
        if (query.exec() && query.next()) {
            // The number of values comes from the commas: "pay_method,customer_code,is_cod" has
            // two, so three values are read. An expression with a comma of its own would upset the
            // count. A NULL becomes an empty string, which shows as "||" in the joined texts the
            // tests compare.
            for (int i = 0; i < columns.count(QLatin1Char(',')) + 1; ++i)
                out << query.value(i).toString();
        }
        return out;
    }

private slots:
    // The order matters: the templates must be stored before the page loads them, and the page
    // must be loaded and published in GlobalData before a test makes a dialog. The trigger comes
    // last and lets a row pass all checks and still fail at the insert.
    void init()
    {
        m_f.reset(new DeliveryFixture(false));
        QVERIFY(m_f->isValid());
        QVERIFY(seedReference(db()));
        // The card that the tests later find in customer_code for orders paid by monthly account.
        GlobalData::instance()->setMonthlyCards({"7550000001"});
        storeTemplate("tpl-domestic", "测试模板", true);
        storeTemplate("tpl-other", "其他模板", false);
        registerImportTemplatePage();
        m_page.reset(new template_import(db()));
        m_page->setupUi();
        m_page->loadTemplates();
        // GlobalData gets a bare pointer. The page still belongs to m_page, so cleanup() has to
        // clear this before it deletes the page.
        GlobalData::instance()->importTemplatePage = m_page.get();
        QVERIFY(m_page->templateModel());
        QVERIFY(m_page->templateModel()->templateByKey("tpl-domestic"));
        QVERIFY(m_f->installCityData());
        QDir().mkpath(m_f->appDir().file("excel"));
        // Each test gets its own copies of the error workbooks, so
        // importStoresValidOrdersAndRefusesTheRest() can delete one without touching the source
        // tree.
        for (const char *name : {"import_error.xls", "import_seas_error.xls"})
            QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + name,
                                m_f->appDir().file(QStringLiteral("excel/") + name)));
        // A row this file refuses, as a full disk or a broken file would.
        QVERIFY(db()->exec(
            "create trigger refuse_row before insert on order_waybill "
            "when new.re_contact = '拒收人' begin select raise(abort, 'refused'); end;"));
    }

    void cleanup()
    {
        // The global pointer is cleared first so that it does not dangle, then the page goes, and
        // the fixture with the database that the page was built on goes last.
        GlobalData::instance()->importTemplatePage = nullptr;
        m_page.reset();
        m_f.reset();
    }

    // The open template list shows its current item (white on blue).
    void templatePopupShowsTheCurrentItem()
    {
        ClientFontScope font;
        OrderBatchImportDialog dialog(db());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The second entry is chosen because the first is current anyway; a popup that marked its
        // first row regardless would otherwise pass.
        dialog.templateCombo->setCurrentIndex(1);
        QVERIFY(ComboPopupShots::showsChosenItem(
            ComboPopupShots::currentPopupItem(dialog.templateCombo, "import-template-popup")));
    }

    void templatesListedDefaultFirst()
    {
        // No file has been picked yet, so this also fixes the starting state: the label says that
        // nothing was imported and the start button is disabled.
        OrderBatchImportDialog dialog(db());
        QCOMPARE(dialog.templateCombo->count(), 2);
        QCOMPARE(dialog.templateCombo->itemText(0), QStringLiteral("测试模板"));
        QCOMPARE(dialog.templateCombo->itemData(0).toString(), QStringLiteral("tpl-domestic"));
        QCOMPARE(dialog.resultLabel->text(), QStringLiteral("还未导入文件"));
        QVERIFY(!dialog.startButton->isEnabled());
        QVERIFY(!dialog.overseasTemplate);
    }

    // Two of the four orders are stored and two refused, at different stages: order 3 fails the
    // check on its parcel count of 0, and order 4 passes the checks but is refused by the trigger
    // in init(). The same dialog then exports the refused orders four times: as .xls, as .xlsx,
    // under the proposed name and without the template.
    void importStoresValidOrdersAndRefusesTheRest()
    {
        const QString path = workbook(
            "发货单.xlsx", {order(1, {{"包裹重量/kg", 2.0}, {"是否自取件", "N"}}),
                            order(2, {{"支付方式", "寄付月结"}, {"代收金额/元", "100"}}),
                            order(3, {{"包裹件数", 0.0}}), order(4, {{"收方姓名", "拒收人"}})});
        QVERIFY(!path.isEmpty());
        ClientFontScope font;
        OrderBatchImportDialog dialog(db());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        importFile(dialog, path);

        // With four orders each one is worth 100 / 4 = 25, and refused orders count as well as
        // stored ones.
        QCOMPARE(dialog.progressValues(), (QList<int>{0, 25, 50, 75, 100}));
        QCOMPARE(dialog.progressBar->value(), 100);
        QCOMPARE(dialog.resultLabel->text(),
                 QStringLiteral(
                     "<font color='#2583d8'>导入成功2</font><font color='red'> 导入失败2</font>"));
        QVERIFY(dialog.exportErrorsLink->isVisible());
        QVERIFY(shownWhole(dialog.resultLabel));
        QVERIFY(shownWhole(dialog.exportErrorsLink));
        QVERIFY(shownWhole(dialog.startButton));
        saveShot(&dialog, "batch-import-dialog.png");
        QCOMPARE(dialog.startButton->text(), QStringLiteral("完成"));
        QVERIFY(dialog.uploadButton->isEnabled());
        QCOMPARE(dialog.failedCount(), 2);
        // The refused orders keep the order of the sheet: row 3 with the reason from the check,
        // then row 4 with the general reason for a failed save.
        QCOMPARE(dialog.failedOrders().at(0)->importErrorText,
                 QStringLiteral("包裹件数必须不小于1并且不大于1200!"));
        QCOMPARE(dialog.failedOrders().at(1)->importErrorText, BatchImportRun::saveFailedReason());
        // Refused rows open no message box; the label and the export link report them.
        QVERIFY(boxes().isEmpty());

        QCOMPARE(m_f->orderCount(), 2);
        const QString columns = QStringLiteral(
            "de_contact,de_tel,de_address,re_tel,re_address,item_name,parcel_quantity,express_type,"
            "pay_method,customer_code,actual_weight,is_self_pickup,is_return_receipt,order_status,"
            "select_status,order_source,is_cod,cod_fee,cod_card_no,waybill_order_flow,item_msg");
        // Read in the order of the columns above: the sheet's weight 2.0 is stored as "2.000", the
        // "N" for self pick-up as 0, and 寄付现结 as pay_method 2 with an empty customer_code. The two
        // empty places after is_cod 0 are the fee and its card.
        QCOMPARE(
            rowOf(columns, "李收件1").join('|'),
            QStringLiteral("王寄件|13800000001|广东省深圳市福田区华强北路1号|13800000002|"
                           "北京市北京市朝阳区建国路2号|手机|1|1|2||2.000|0|0|0|0|1|0|||0|手机*1"));
        // 寄付月结 becomes pay_method 1 with the monthly card from init(). The amount of 100 in the
        // sheet sets is_cod to 1, and the same card is stored for the collection.
        QCOMPARE(rowOf("pay_method,customer_code,is_cod,cod_fee,cod_card_no", "李收件2").join('|'),
                 QStringLiteral("1|7550000001|1|100|7550000001"));
        // One record for the file, although half of its rows were refused.
        QCOMPARE(m_f->column("select count(*) from tb_import_records"), QStringList{"1"});
        QVERIFY(db()->recentDbLogs()
                    .join(QLatin1Char(10))
                    .contains("[批量导入] 订单导入完成, 总共: 4, 成功导入: 2, 失败数: 2"));
        const QStringList archived = QDir(m_f->appDir().file("temp")).entryList(QDir::Files);
        QCOMPARE(archived.size(), 1);
        QVERIFY(archived.first().startsWith("发货单_"));
        // The literal serves only for its length: 3 characters, an underscore, 14 for the time and
        // another underscore make 19, and 32 more make 51. A name of exactly that length leaves no
        // room for an extension.
        QCOMPARE(archived.first().size(), QStringLiteral("发货单_yyyyMMddhhmmss_").size() + 32);

        // The refused orders into a copy of the template, from its third row.
        const QString errors = m_f->appDir().file("错误.xls");
        DialogAnswers::queueFileName(errors);
        QTest::mouseClick(dialog.exportErrorsLink, Qt::LeftButton);
        QList<QVariantList> back = readWorkbookWithPython(errors);
        // Two title rows and the two refused orders. The reason stands in column 0, and with the
        // 56 fields of the domestic template a row is 57 cells wide.
        QCOMPARE(back.size(), 4);
        QCOMPARE(back.at(1).size(), 57);
        QCOMPARE(back.at(1).at(0).toString(), QStringLiteral("失败原因"));
        QCOMPARE(back.at(2).at(0).toString(), QStringLiteral("包裹件数必须不小于1并且不大于1200!"));
        QCOMPARE(back.at(2).at(11).toString(), QStringLiteral("李收件3"));
        QCOMPARE(back.at(2).at(20).toDouble(), 0.0);
        // The export goes back to the sheet's wording: the business type and payment appear as
        // 标准快递 and 寄付现结, not as the codes the table stores, so that a corrected file can be read
        // like the first one.
        QCOMPARE(back.at(2).at(21).toString(), QStringLiteral("标准快递"));
        QCOMPARE(back.at(2).at(22).toString(), QStringLiteral("寄付现结"));
        QCOMPARE(back.at(3).at(0).toString(), BatchImportRun::saveFailedReason());
        QCOMPARE(back.at(3).at(11).toString(), QStringLiteral("拒收人"));
        QCOMPARE(back.at(3).at(41).toString(), QStringLiteral("N"));
        QCOMPARE(GlobalData::instance()->lastDirectory(), m_f->appDir().path());

        // As .xlsx the template's two title rows come first all the same.
        const QString titled = m_f->appDir().file("错误-带标题.xlsx");
        DialogAnswers::queueFileName(titled);
        QTest::mouseClick(dialog.exportErrorsLink, Qt::LeftButton);
        const QList<QVariantList> xlsx = readWorkbookWithPython(titled);
        QCOMPARE(xlsx.size(), 4);
        // back still holds the .xls read here, so it must not be overwritten before these
        // comparisons.
        QCOMPARE(xlsx.at(0), back.at(0));
        QCOMPARE(xlsx.at(1), back.at(1));
        QCOMPARE(xlsx.at(2).size(), 57);
        QCOMPARE(xlsx.at(2).at(0).toString(), QStringLiteral("包裹件数必须不小于1并且不大于1200!"));
        QCOMPARE(xlsx.at(3).at(11).toString(), QStringLiteral("拒收人"));

        // Enter in the save dialog: the proposed name, written as .xls.
        const QString folder = m_f->appDir().file("errors");
        QVERIFY(QDir().mkpath(folder));
        // The save dialog proposes a path in the last used directory, so a new empty folder lets
        // the listing below show exactly what this one export wrote.
        GlobalData::instance()->setLastDirectory(folder);
        // Drops what the earlier dialogs left, so that value(0) below is the proposal of this
        // export.
        DialogAnswers::clear();
        DialogAnswers::queueAcceptProposed();
        QTest::mouseClick(dialog.exportErrorsLink, Qt::LeftButton);
        const QString proposed = DialogAnswers::proposedPaths().value(0);
        QVERIFY2(proposed.startsWith(folder + "/导入订单错误-"), qPrintable(proposed));
        // The proposed name has no extension. The file on disk is that name with ".xls" added, and
        // no other file may appear beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList{QFileInfo(proposed).fileName() + ".xls"});
        QList<QVariantList> accepted;
        // Read back through the application's own reader this time, not through Python.
        QVERIFY(libxl_controller::importRows(proposed + ".xls", accepted));
        QCOMPARE(accepted.size(), 4);
        QCOMPARE(accepted.at(2).at(0).toString(),
                 QStringLiteral("包裹件数必须不小于1并且不大于1200!"));

        // Without the template: a new book, rows from the first.
        QVERIFY(QFile::remove(m_f->appDir().file("excel/import_error.xls")));
        const QString plain = m_f->appDir().file("错误.xlsx");
        DialogAnswers::queueFileName(plain);
        QTest::mouseClick(dialog.exportErrorsLink, Qt::LeftButton);
        back = readWorkbookWithPython(plain);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).at(0).toString(), QStringLiteral("包裹件数必须不小于1并且不大于1200!"));
        QCOMPARE(back.at(1).at(13).toString(), QStringLiteral("北京市北京市朝阳区建国路2号"));
        QVERIFY(boxes().isEmpty());

        // After an import this button reads 完成 and closes the dialog as accepted.
        QTest::mouseClick(dialog.startButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // An international template: the Taiwan notice once per such order, the
    // orders stored with their flow, the refused one in the 50-column book.
    void overseasImport()
    {
        // The position in this list is the overseas field number that the loop below passes to
        // entryForField(), so a title inserted in the middle would shift the fields after it.
        const QStringList titles = {
            "寄方姓名",     "寄方联系方式",  "寄方国家/地区", "寄方地址",     "收方姓名",
            "收方联系方式", "收方国家/地区", "收方地址",      "商品名称",     "商品数量",
            "包裹件数",     "业务类型",      "支付方式",      "月结卡号",     "商品单位",
            "商品单价",     "商品原产地",    "商品币别",      "税金付款方式", "税金账号",
            "寄方公司",     "寄方邮政编码",  "寄方邮箱",      "寄方统编号",   "收方公司",
            "收方邮政编码", "收方邮箱",      "收方统编号",    "证件类型",     "证件号码"};
        std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::newTemplate(true));
        info->svrKey = "tpl-overseas";
        info->templateName = "境外模板";
        info->isOverseasType = true;
        info->mapping.startRow = 1;
        for (int f = 0; f < titles.size(); ++f)
            ImportTemplateRecords::entryForField(info->mapping, f, true)->columnTitle =
                titles.at(f);
        QVERIFY(db()->insertImportTemplate(*info));
        // The page loaded its templates in init(), before this one was stored. It has to load
        // again before the dialog is made, or findData() below would not find the key.
        m_page->loadTemplates();
        GlobalData *global = GlobalData::instance();
        // The sheet gives country names and the table stores their codes: 美国 in a row ends up as
        // "US" in re_country.
        global->countries = {{"中国内地", "CN"}, {"中国台湾", "TW"}, {"美国", "US"}};
        global->currencies = {{"人民币", "CNY"}};

        // The four arguments decide what happens to a row. The American order with a post code
        // passes, the Taiwan order passes without one but brings a notice, and the American order
        // without a post code is refused.
        auto row = [](const QString &name, const QString &country, const QString &postCode,
                      const QString &taxNo) {
            return Row{{"寄方姓名", "Wang Ji"},
                       {"寄方联系方式", "13800000001"},
                       {"寄方国家/地区", "中国内地"},
                       {"寄方地址", "1 Huaqiang Road Shenzhen"},
                       {"收方姓名", name},
                       {"收方联系方式", "5550100"},
                       {"收方国家/地区", country},
                       {"收方地址", "100 Main Street Springfield"},
                       {"收方邮政编码", postCode},
                       {"收方统编号", taxNo},
                       {"商品名称", "Phone"},
                       {"商品数量", "2"},
                       {"商品单位", "pcs"},
                       {"商品单价", "10"},
                       {"商品原产地", "中国内地"},
                       {"商品币别", "CNY人民币"},
                       {"包裹件数", 1.0},
                       {"业务类型", "国际标快"},
                       {"支付方式", "寄付现结"},
                       {"税金付款方式", "到方付"}};
        };
        const QString path =
            workbook("境外.xlsx",
                     {row("John Doe", "美国", "62701", ""), row("Lin Tai", "中国台湾", "", "A1"),
                      row("Jane Roe", "美国", "", "")},
                     titles);
        OrderBatchImportDialog dialog(db());
        // Choosing the entry must also switch the dialog to overseas handling, which the next line
        // checks before the import relies on it.
        dialog.templateCombo->setCurrentIndex(dialog.templateCombo->findData("tpl-overseas"));
        QVERIFY(dialog.overseasTemplate);
        DialogAnswers::queueMessageBox(0); // the Taiwan notice
        importFile(dialog, path);
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes().first().startsWith("提示|我司台湾区接当地海关通知"));
        QCOMPARE(dialog.importedCount(), 2);
        QCOMPARE(dialog.failedCount(), 1);
        const QString columns =
            "waybill_order_flow,re_country,reserved_field2,item_origin,express_type,pay_method,"
            "is_sign_confirm,reserved_field5,item_msg";
        // The flow is 2 for the American order and 1 for the Taiwan order below, whose tax number
        // A1 lands in reserved_field5. The goods text is built as name[price][unit]*quantity, here
        // Phone[10][pcs]*2, and the currency cell "CNY人民币" is stored without its code.
        QCOMPARE(rowOf(columns, "John Doe").join('|'),
                 QStringLiteral("2|US|人民币|CN|9|2|0||Phone[10][pcs]*2"));
        QCOMPARE(rowOf(columns, "Lin Tai").join('|'),
                 QStringLiteral("1|TW|人民币|CN|9|2|0|A1|Phone[10][pcs]*2"));

        const QString errors = m_f->appDir().file("境外错误.xls");
        DialogAnswers::queueFileName(errors);
        QTest::mouseClick(dialog.exportErrorsLink, Qt::LeftButton);
        const QList<QVariantList> back = readWorkbookWithPython(errors);
        // Two title rows and the one refused order, so its cells are in row 2. Country, currency,
        // business type and payments come back in the words of the sheet.
        QCOMPARE(back.size(), 3);
        QCOMPARE(back.at(1).size(), 50);
        const QVariantList &cells = back.at(2);
        QCOMPARE(cells.at(0).toString(), QStringLiteral("收件人邮政编码为空!"));
        QCOMPARE(cells.at(14).toString(), QStringLiteral("Jane Roe"));
        QCOMPARE(cells.at(16).toString(), QStringLiteral("美国"));
        QCOMPARE(cells.at(27).toString(), QStringLiteral("中国内地"));
        QCOMPARE(cells.at(28).toString(), QStringLiteral("CNY人民币"));
        QCOMPARE(cells.at(32).toString(), QStringLiteral("国际标快"));
        QCOMPARE(cells.at(33).toString(), QStringLiteral("寄付现结"));
        QCOMPARE(cells.at(35).toString(), QStringLiteral("到方付"));
    }

    // The same file again: a question on the same and the next calendar day,
    // none two days later. Cancelling leaves everything as it was.
    void reimportQuestion_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("asked");
        QTest::newRow("same day") << 0 << true;
        QTest::newRow("next day") << 1 << true;
        QTest::newRow("two days later") << 2 << false;
    }

    void reimportQuestion()
    {
        QFETCH(int, days);
        QFETCH(bool, asked);
        // The first import is late in the evening on purpose, so that the next calendar day begins
        // half an hour later.
        ClockScope time(QDateTime(QDate(2026, 12, 10), QTime(23, 30)));
        ManualClock &clock = time.clock;
        const QString path = workbook("重复.xlsx", {order(1)});
        OrderBatchImportDialog dialog(db());
        importFile(dialog, path);
        QCOMPARE(m_f->orderCount(), 1);
        const QStringList firstTime = m_f->column("select import_time from tb_import_records");
        QCOMPARE(firstTime, QStringList{"2026-12-10 23:30:00"});

        // The second import is at ten past midnight on the chosen day. One day on is just 40
        // minutes after the first import and still asks; two days on is 24 hours 40 minutes and
        // does not. With 0 days the clock goes back to before the first import, and the question
        // still comes.
        clock.set(QDateTime(QDate(2026, 12, 10).addDays(days), QTime(0, 10)));
        if (asked)
            DialogAnswers::queueMessageBox(0); // 取消
        importFile(dialog, path);
        const QString question =
            QStringLiteral("提示|您在一天内已经导入过该订单文件， 确定需要再次导入吗？");
        QCOMPARE(boxes(), asked ? QStringList{question} : QStringList{});
        if (asked) // a stray Enter takes the answer that imports nothing
            QCOMPARE(DialogAnswers::shownBoxes().value(0).enterAnswer, 0);
        QCOMPARE(m_f->orderCount(), asked ? 1 : 2);
        // Cancelling keeps the time of the first import. Importing again replaces the time in the
        // one record of this file and adds no second record, which is why a list of one value is
        // expected either way.
        QCOMPARE(m_f->column("select import_time from tb_import_records"),
                 asked ? firstTime : QStringList{clock.now().toString("yyyy-MM-dd hh:mm:ss")});
        if (asked) {
            // Confirmed, it imports again.
            DialogAnswers::queueMessageBox(1);
            importFile(dialog, path);
            QCOMPARE(m_f->orderCount(), 2);
        }
    }

    // A template made in the editor keeps "0" (its empty item) as the business
    // type's default: a row without a business type is refused, not stored
    // with a type that does not exist.
    void emptyBusinessTypeRefused()
    {
        storeTemplate("tpl-editor", "编辑器模板", false, "0");
        m_page->loadTemplates();
        // Row 1 has an empty business type and row 3 only blanks, and both must count as missing.
        // Row 2 keeps the type of the valid row.
        const QString path = workbook("无业务类型.xlsx", {order(1, {{"业务类型", ""}}), order(2),
                                                          order(3, {{"业务类型", "   "}})});
        QVERIFY(!path.isEmpty());
        OrderBatchImportDialog dialog(db());
        const int index = dialog.templateCombo->findData("tpl-editor");
        QVERIFY(index >= 0);
        dialog.templateCombo->setCurrentIndex(index);
        importFile(dialog, path);
        QCOMPARE(dialog.failedCount(), 2);
        QCOMPARE(dialog.failedOrders().at(0)->importErrorText, QStringLiteral("业务类型为空。"));
        QCOMPARE(dialog.failedOrders().at(1)->importErrorText, QStringLiteral("业务类型为空。"));
        QCOMPARE(m_f->orderCount(), 1);
        // The stored type is the one from the sheet, so the template's default of "0" did not get
        // into the accepted row either.
        QCOMPARE(m_f->column("select express_type from order_waybill"), QStringList{"1"});
        QCOMPARE(dialog.resultLabel->text(),
                 QStringLiteral(
                     "<font color='#2583d8'>导入成功1</font><font color='red'> 导入失败2</font>"));
    }

    void refusedFiles_data()
    {
        // The number selects how refusedFiles() makes its file, and the text is the exact list of
        // boxes shown. The label tells how far it got: "还未导入文件" means that the import never began,
        // while 0 stored and 0 failed means that it began and was stopped.
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("result");
        QTest::newRow("title missing")
            << 0
            << QStringList{"提示|从导入文件中没有找到 收方地址 这一列, 请尝试更换模板或导入文件！"}
            << "<font color='#2583d8'>导入成功0</font><font color='red'> 导入失败0</font>";
        QTest::newRow("header only") << 1 << QStringList{"提示|读取数据为空！"} << "还未导入文件";
        QTest::newRow("not a workbook")
            << 2 << QStringList{"导入失败|导入文件失败！"} << "还未导入文件";
        // Hostile workbooks of a megabyte or less, refused at once by the
        // limit they pass (tests/common/data/hostile_package.py).
        QTest::newRow("1 GiB of blanks in one cell")
            << 3
            << QStringList{"导入失败|导入文件超出读取上限：xl/worksheets/sheet1.xml 大于 1024 "
                           "MB，未导入任何订单！"}
            << "还未导入文件";
        // 8 MiB is far below the limit of 1024 MB for the whole part, so the limit of 32767
        // characters for one cell has to catch it.
        QTest::newRow("8 MiB cell")
            << 4
            << QStringList{"导入失败|导入文件超出读取上限：xl/worksheets/sheet1.xml A1 多于 32767 "
                           "个字符，未导入任何订单！"}
            << "还未导入文件";
        QTest::newRow("80 MiB of shared texts")
            << 5
            << QStringList{"导入失败|导入文件超出读取上限：xl/sharedStrings.xml 大于 64 "
                           "MB，未导入任何订单！"}
            << "还未导入文件";
        // The claimed range is 16384 columns by 1048576 rows, about 17 thousand million cells
        // against the 67108864 allowed. The refusal comes from the claim, without that many cells
        // in the file.
        QTest::newRow("claims A1:XFD1048576")
            << 7
            << QStringList{"导入失败|导入文件超出读取上限：xl/worksheets/sheet1.xml 多于 67108864 "
                           "个单元格或文本，未导入任何订单！"}
            << "还未导入文件";
        // Rows come before the fault: the import starts, and stops on the
        // limit rather than on the columns those rows lack.
        QTest::newRow("64 MiB after the rows")
            << 6
            << QStringList{"提示|导入文件超出读取上限：xl/worksheets/sheet1.xml 第4行 大于 16 "
                           "MB，未导入任何订单！"}
            << "<font color='#2583d8'>导入成功0</font><font color='red'> 导入失败0</font>";
    }

    void refusedFiles()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, shown);
        QFETCH(QString, result);
        QString path;
        if (variant == 0) {
            // Leaves out the one title, so the sheet has no such column although the row still has
            // a value for it.
            QStringList titles = domesticTitles();
            titles.removeAll("收方地址");
            path = workbook("缺列.xlsx", {order(1)}, titles);
        } else if (variant == 1) {
            path = workbook("空.xlsx", {});
        } else if (variant == 2) {
            path = m_f->appDir().write("坏.xlsx", "not a workbook");
        } else {
            // Both arrays are indexed by variant - 3 and must be changed together: variant 5 takes
            // entry 2, "shared_many" with 80 MiB, and variant 7 takes "wide_range" with size 0.
            const char *kinds[] = {"blank_cell", "blank_cell", "shared_many", "blank_tail",
                                   "wide_range"};
            const qint64 sizes[] = {qint64(1) << 30, 8 << 20, 80 << 20, 64 << 20, 0};
            path = m_f->appDir().file("超限.xlsx");
            QVERIFY(hostileWorkbook(path, kinds[variant - 3], sizes[variant - 3]));
        }
        QVERIFY(!path.isEmpty());
        OrderBatchImportDialog dialog(db());
        // One answer, as each variant shows exactly one box.
        DialogAnswers::queueMessageBox(0);
        // A loaded machine's slowness, measured in this run: the idle loop's
        // gap, and the pace of unzipping (a refused part is read no further
        // than its limit).
        const qint64 pace = WaitBounds::unzipPaceMs();
        // Without a usable pace the bound below would rest on the idle loop alone.
        QVERIFY(pace > 0);
        // The larger of the two allowances counts. If the idle part came to 5000 ms and the pace
        // to 400 ms, the bound would be 20 * 400 = 8000 ms.
        const qint64 bound =
            qMax(WaitBounds::idleScaled(5000, WaitBounds::idleLoopGapMs()), 20 * pace);
        QElapsedTimer timer;
        timer.start();
        importFile(dialog, path);
        QVERIFY2(timer.elapsed() < bound,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(bound)));
        QCOMPARE(boxes(), shown);
        QCOMPARE(dialog.resultLabel->text(), result);
        // This dialog is never shown, so isVisible() would be false whatever the link's state.
        // isVisibleTo() asks whether the link would show together with the dialog.
        QVERIFY(!dialog.exportErrorsLink->isVisibleTo(&dialog));
        QCOMPARE(m_f->orderCount(), 0);
    }

    // With the rail feature, orders whose flow is still open at 17:30 are held
    // back and offered; the choice decides how they are stored.
    void railChoice_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("submit with one row unticked") << true;
        QTest::newRow("not now") << false;
    }

    void railChoice()
    {
        QFETCH(bool, accept);
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        ClockScope time(QDateTime(QDate(2026, 12, 10), QTime(17, 30)));
        const QString from = QStringLiteral("广东省深圳市福田区华强北路1号");
        const QString open = QStringLiteral("北京市北京市朝阳区建国路2号");
        const QString closed = QStringLiteral("上海市上海市浦东新区世纪大道3号");
        // The regions come from the same splitter that the application's addresses go through, so
        // the deadline rows below match its spelling. Index 0 is the province, 1 the city and 2
        // the district.
        QStringList fromRegions, openRegions, closedRegions;
        splitAddressRegions(from, fromRegions);
        splitAddressRegions(open, openRegions);
        splitAddressRegions(closed, closedRegions);
        QCOMPARE(fromRegions.size(), 3);
        QCOMPARE(openRegions.size(), 3);
        QCOMPARE(closedRegions.size(), 3);
        auto flow = [&](const QString &id, const QStringList &to, const QString &deadline) {
            HsrDeadlineRecord r;
            r.seqId = id;
            r.sourceCity = fromRegions.at(1);
            r.deadline = deadline;
            r.receiveProvince = to.at(0);
            r.receiveCity = to.at(1);
            r.receiveDistrict = to.at(2);
            return r;
        };
        // The open destination has two rows, and the first, 1730, still qualifies at 17:30 while
        // the second, 1200, would not. The closed destination ended one minute earlier, at 1729.
        QVERIFY(db()->replaceHsrDeadlines({flow("1", openRegions, "1730"),
                                           flow("2", openRegions, "1200"),
                                           flow("3", closedRegions, "1729")}));
        // An order from before the import, ticked so that the end can show what happens to
        // existing ticks: submitting the rail orders clears it, and declining leaves it.
        const int earlier = m_f->addOrder("KX0001", "0", "旧订单");
        QVERIFY(
            db()->exec("update order_waybill set select_status = 1 where seq_id = ?", {earlier}));
        // Orders 1, 3 and 4 go to the open destination and are held back, so the filter lists
        // three rows. Order 2 is stored as an ordinary order. Order 4 also meets the trigger when
        // it is finally saved.
        const QString path =
            workbook("高铁.xlsx", {order(1, {{"收方地址", open}}), order(2, {{"收方地址", closed}}),
                                   order(3, {{"收方地址", open}}),
                                   order(4, {{"收方姓名", "拒收人"}, {"收方地址", open}})});
        ClientFontScope font;
        OrderBatchImportDialog dialog(db());
        dialog.show();
        ModalSteps steps;
        int rows = -1;
        QString deadline;
        // Queued before the import because the filter runs as a modal window inside importFile().
        // The values are copied out and compared afterwards, since a failed check in here leaves
        // only the lambda.
        steps.add([&](QWidget *modal) {
            auto *filter = qobject_cast<railfilterwidget *>(modal);
            QVERIFY(filter);
            rows = filter->table->rowCount();
            QVERIFY(shownWhole(filter->submitButton));
            QVERIFY(shownWhole(filter->selectAllBox));
            saveShot(filter, "rail-filter.png");
            deadline = filter->table->item(0, 5)->text();
            if (accept) {
                // Rows follow the sheet, so row 1 is the second held order, 李收件3. 李收件1 and the
                // order to be refused stay ticked.
                filter->rowBox(1)->setChecked(false);
                QTest::mouseClick(filter->submitButton, Qt::LeftButton);
            } else {
                QTest::mouseClick(filter->cancelButton, Qt::LeftButton);
            }
        });
        importFile(dialog, path);
        // Nothing remaining proves that the filter really opened; otherwise the checks on its rows
        // would have nothing to go by.
        QTRY_COMPARE(steps.remaining(), 0);
        QCOMPARE(rows, 3);
        QCOMPARE(deadline, QStringLiteral("17:30"));
        // A held order the database refuses is refused with the others.
        QCOMPARE(dialog.failedCount(), 1);
        QCOMPARE(dialog.failedOrders().first()->importErrorText, BatchImportRun::saveFailedReason());
        QVERIFY(dialog.exportErrorsLink->isVisibleTo(&dialog));
        QCOMPARE(dialog.storedRailOrders(), accept);
        // The earlier order and three imported ones. Declining the offer loses no order, it just
        // stores the held ones as ordinary orders.
        QCOMPARE(m_f->orderCount(), 4);
        // Regions are written whatever the outcome.
        QCOMPARE(
            rowOf("de_city,re_province,re_city,re_dist,express_type,select_status", "李收件2")
                .join('|'),
            (QStringList{fromRegions.at(1)} + closedRegions + QStringList{"1", "0"}).join('|'));
        const QString columns =
            QStringLiteral("express_type,pay_method,customer_code,select_status");
        // When submitted, the order becomes express type 151, paid by the monthly card and ticked.
        // When declined it keeps what the sheet gave: type 1, pay_method 2, no card, not ticked.
        QCOMPARE(rowOf(columns, "李收件1").join('|'),
                 accept ? QStringLiteral("151|1|7550000001|1") : QStringLiteral("1|2||0"));
        // Unticked or declined, this order is stored the same way, as the sheet gave it.
        QCOMPARE(rowOf(columns, "李收件3").join('|'), QStringLiteral("1|2||0"));
        QCOMPARE(rowOf("select_status", "旧订单"), QStringList{accept ? "0" : "1"});
        QCOMPARE(dialog.resultLabel->text(),
                 QStringLiteral(
                     "<font color='#2583d8'>导入成功3</font><font color='red'> 导入失败1</font>"));
    }

    // The cut-off compares as "hhmm" text, equality included.
    void railCutOff_data()
    {
        // Four digits with leading zeros make the text order equal to the order of time: "0859" is
        // before "0900", and an order qualifies while now is not after the cut-off. An empty
        // cut-off sorts before even "0000", so it does not qualify at any time.
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("cutOff");
        QTest::addColumn<bool>("qualifies");
        QTest::newRow("1730 at 17:30") << "1730"
                                       << "1730" << true;
        QTest::newRow("1729 at 17:30") << "1730"
                                       << "1729" << false;
        QTest::newRow("0900 at 08:59") << "0859"
                                       << "0900" << true;
        QTest::newRow("0900 at 09:01") << "0901"
                                       << "0900" << false;
        QTest::newRow("empty cut-off") << "0000"
                                       << "" << false;
    }

    void railCutOff()
    {
        QFETCH(QString, now);
        QFETCH(QString, cutOff);
        QFETCH(bool, qualifies);
        // Stands in for the address parser, so the case does not depend on how real addresses are
        // split: "P/C/D" gives exactly three regions.
        auto split = [](const QString &address, QStringList &regions) {
            regions = address.split(QLatin1Char('/'));
        };
        QMap<QString, QVector<HsrDeadlineRecord>> deadlines;
        // This row's 2359 would qualify at each of the times tested. The cases that expect false
        // therefore fail if a later row is consulted after the first match.
        HsrDeadlineRecord second;
        second.receiveProvince = "P";
        second.receiveCity = "C";
        second.receiveDistrict = "D";
        second.deadline = "2359";
        HsrDeadlineRecord first = second;
        first.deadline = cutOff;
        deadlines["深圳市"] = {first, second}; // the first matching row decides
        auto order = validDomesticOrder();
        order->sender->address = "广东省/深圳市";
        order->receiver->address = "P/C/D";
        QCOMPARE(isRailCandidate(*order, deadlines, now, split), qualifies);
        // The deadline is written to the order only when it qualifies, but the regions are filled
        // in either way, which the next two lines check for the refused cases too.
        QCOMPARE(order->hsrDeadline, qualifies ? cutOff : QString());
        QCOMPARE(order->sender->city, QStringLiteral("深圳市"));
        QCOMPARE(order->receiver->district, QStringLiteral("D"));
        // With only province and city there is no district to match, so the order is no candidate,
        // even at a time that qualified above.
        order->receiver->address = "P/C";
        QVERIFY(!isRailCandidate(*order, deadlines, now, split));
    }

    // While a large workbook is imported the window takes input: its timers
    // run, clicks on the start button and Escape change nothing, and the
    // progress rises to 100. (Closing the window stops the import: below.)
    void windowTakesInputDuringImport()
    {
        // Enough rows that the import lasts over several passes of the loop below.
        QList<Row> rows;
        for (int i = 0; i < 6000; ++i)
            rows << order(i);
        const QString path = workbook("大批量.xlsx", rows);
        QVERIFY(!path.isEmpty());
        OrderBatchImportDialog dialog(db());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // Fires every 5 ms against a wait of 20 ms per pass, so about four ticks per pass are due
        // if the GUI thread is free. A blocked thread would let the ticks fall behind the clicks.
        ticker.start(5);
        DialogAnswers::queueFileName(path);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QVERIFY(dialog.isImporting());
        int clicks = 0;
        while (dialog.isImporting()) {
            QTest::mouseClick(dialog.startButton, Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            ++clicks;
            // Runs the event loop, in which the ticker fires and the import's progress arrives.
            QTest::qWait(20);
            // Escape normally rejects and hides a QDialog, so a visible window shows that the key
            // was held off during the import.
            QVERIFY(dialog.isVisible());
        }
        // An import that ended within one pass would prove nothing about input, so at least two
        // are required.
        QVERIFY(clicks > 1);
        QVERIFY(ticks > clicks);
        QCOMPARE(dialog.progressValues().last(), 100);
        // One list is kept so that begin() and end() below belong to the same container. Sorted
        // allows repeated values but no step back.
        const QList<int> values = dialog.progressValues();
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(m_f->orderCount(), 6000);
        QCOMPARE(dialog.startButton->text(), QStringLiteral("完成"));
        // The clicks on the start button during the import must not have accepted the dialog.
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    // Closing the window while the file is read or its orders are stored
    // closes it at once and stops the work: the read of the file stops,
    // nothing is stored and no box shows. The read is held at a row (the
    // reading thread waits in the feed's hook) while the window is closed:
    // before the import could begin (the dialog waits for the first two
    // rows), or while the orders of the first slice are stored and the next
    // slice waits for its rows. Once the close has returned, the held read
    // goes on: it must queue no further row, and the work must end while the
    // dialog still lives.
    void closingStopsTheImport_data()
    {
        QTest::addColumn<bool>("whileStoring");
        QTest::addColumn<int>("heldAt");
        // Held after the first queued row, one short of the two that the dialog waits for, so no
        // order can have been stored yet.
        QTest::newRow("while the file is read") << false << 1;
        // The title row, the whole first slice and 100 rows of the next: the first slice can be
        // stored while the second still lacks rows. The sum must stay within the sheet's 1001
        // rows, or the read would never reach the row where it is held.
        QTest::newRow("while the orders are stored")
            << true << 1 + BatchImportRun::kFirstSliceRows + 100;
    }

    void closingStopsTheImport()
    {
        QFETCH(bool, whileStoring);
        QFETCH(int, heldAt);
        // One workbook for both cases, written once; rows after the held
        // one, so that a read not stopped goes on.
        static QTemporaryDir kept;
        const QString path = kept.filePath(QStringLiteral("关闭.xlsx"));
        const int rowCount = 1000;
        // The directory is static, so the second data row finds the file that the first one wrote.
        if (!QFile::exists(path)) {
            QList<Row> rows;
            for (int i = 0; i < rowCount; ++i)
                rows << order(i);
            QVERIFY(writeWorkbookWithOpenpyxl(path, sheet(domesticTitles(), rows)));
        }
        // Made before the dialog, so that the lines logged while it closes are caught.
        ClientLogCapture log;

        // These are atomic because the hook runs on the reading thread while the test reads and
        // sets them on the GUI thread.
        std::atomic<bool> held{false};
        std::atomic<bool> closed{false};
        std::atomic<int> queuedAfterClose{0};
        std::atomic<int> lastQueued{0};
        QSemaphore goOn;
        // The hook is static and refers to the local variables above, so it must be removed before
        // they go. hookScope is declared after them and is therefore destroyed first. The dialog
        // lives in the inner block and is gone by then.
        ImportRowFeed::setRowQueuedHook([&](int queued) {
            lastQueued = queued;
            if (closed)
                ++queuedAfterClose;
            if (queued == heldAt) {
                held = true;
                // Bounded only so that a failed test does not hang here.
                goOn.tryAcquire(1, 600000);
            }
        });
        struct HookScope
        {
            ~HookScope() { ImportRowFeed::setRowQueuedHook({}); }
        } hookScope;
        {
            OrderBatchImportDialog dialog(db());
            // A test that fails while the read is held lets it go before the
            // dialog ends.
            struct LetGo
            {
                QSemaphore &goOn;
                // When the test succeeds this is a second release, which no one waits for any
                // more.
                ~LetGo() { goOn.release(); }
            } letGo{goOn};
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            DialogAnswers::queueFileName(path);
            QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
            QVERIFY(dialog.isImporting());
            // The hand-over: the read is held at its row, and when storing,
            // the first slice's orders are being stored.
            QTRY_VERIFY_WITH_TIMEOUT(held && (!whileStoring || !dialog.progressValues().isEmpty()),
                                     60000);
            // The import must still be under way here, or the close would have nothing to stop.
            QVERIFY(dialog.isImporting());
            QCOMPARE(dialog.progressValues().isEmpty(), !whileStoring);
            // An empty list gives the default of 0, so the line holds for both cases.
            QVERIFY(dialog.progressValues().value(0) < 100);

            dialog.close();
            QVERIFY(!dialog.isVisible());
            // Set before the release, so that the reading thread sees it when it goes on. The
            // other way round, rows queued in between would not be counted.
            closed = true;
            goOn.release();
            // The work ends by the close, not by the dialog's end.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 60000);
            QVERIFY2(queuedAfterClose == 0,
                     qPrintable(QStringLiteral("%1 rows read after the close (%2 of the "
                                               "sheet's %3)")
                                    .arg(queuedAfterClose.load())
                                    .arg(lastQueued.load())
                                    .arg(rowCount + 1)));
            // Stopped is not the same as finished: the dialog must not report a completed import.
            QVERIFY(!dialog.isFinished());
        }
        // Checked after the dialog has ended, so a row queued as late as that would show here too.
        QCOMPARE(lastQueued.load(), heldAt);
        QVERIFY(boxes().isEmpty());
        // Holds for the storing case as well, where orders of the first slice had already been
        // inserted: they belong to a transaction that is rolled back.
        QCOMPARE(m_f->orderCount(), 0);
        QVERIFY(log.contains(QStringLiteral("[批量导入] 窗口关闭，停止导入")));
        // The line on the rollback appears only if storing had begun. A close during the first
        // rows has no transaction to undo and must not log one.
        QCOMPARE(log.contains(QStringLiteral("[批量导入] 导入已停止，事务已回滚")), whileStoring);
    }
};

NQP_TEST_MAIN(TestBatchImportDialog)
#include "tst_batchimportdialog.moc"
