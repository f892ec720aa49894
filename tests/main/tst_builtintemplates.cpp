// Every built-in import template of the sandbox gateway imports a workbook a
// clerk fills in from its own download: the two standard workbooks the
// delivery page's menu links to for the system templates, and for the own
// and parent-account templates a workbook with the titles they were made
// from. The client starts against the gateway as after a login (reference
// data, cards, countries, the template list and the system templates' data),
// the workbook is filled by Debian's xlrd/xlwt, and the batch import dialog
// imports it into the user's encrypted file: every row stored, none refused.

#include "TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>

#include "support/MainGateway.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "communication/HttpCommObject.h"
#include "database/OrderRecord.h"
#include "main/MainWindow.h"
#include "main/ReferenceHandlers.h"
#include "print/OrderBatchImportDialog.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"

namespace {

const QString kBase = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");

// Writes a workbook: the title rows of `source` (an .xls, or a JSON list of
// titles by column when it ends in .json), then one row per record, each cell
// the record's value under the column's title in the last title row (numbers
// stay numbers).
const char *const kFill = R"(
import json, sys, xlrd, xlwt
source, title_rows, target, records = sys.argv[1], int(sys.argv[2]), sys.argv[3], json.loads(sys.argv[4])
if source.endswith('.json'):
    head = [json.load(open(source, encoding='utf-8'))]
else:
    sheet = xlrd.open_workbook(source).sheet_by_index(0)
    head = [sheet.row_values(r) for r in range(sheet.nrows)]
assert len(head) == title_rows, (len(head), title_rows)
book = xlwt.Workbook(encoding='utf-8')
out = book.add_sheet('Sheet1')
for r, row in enumerate(head):
    for c, text in enumerate(row):
        out.write(r, c, text)
titles = head[-1]
for n, record in enumerate(records):
    for c, title in enumerate(titles):
        if title in record:
            out.write(title_rows + n, c, record[title])
book.save(target)
)";

QJsonObject domesticRecord(int n)
{
    return QJsonObject{
        // the standard workbook's titles
        {"寄方姓名", "周寄件"},
        {"寄方联系方式", "13800000001"},
        {"寄方地址", "广东省深圳市南山区科技园一路1号"},
        {"收方姓名", QStringLiteral("吴收件%1").arg(n)},
        {"收方联系方式", "13900000002"},
        {"收方地址", "江苏省南通市崇川区人民中路1号, 3栋\"东门\""},
        {"商品名称", "文件"},
        {"包裹件数", n},
        {"业务类型", "标准快递"},
        {"支付方式", "寄付月结"},
        {"月结卡号", "7551234567"},
        {"包裹重量/kg", 1.5},
        {"寄方公司", "青禾商贸"},
        // the own templates' titles
        {"寄件人", "周寄件"},
        {"寄件电话", "13800000001"},
        {"寄件地址", "广东省深圳市南山区科技园一路1号"},
        {"收件人", QStringLiteral("吴收件%1").arg(n)},
        {"收件电话", "13900000002"},
        {"收件地址", "江苏省南通市崇川区人民中路1号"},
        {"物品", "文件"},
        {"件数", n}};
}

QJsonObject overseasRecord(int n)
{
    return QJsonObject{
        // the standard international workbook's titles
        {"寄方姓名", "Zhou Ji"},
        {"寄方联系方式", "13800000001"},
        {"寄方国家/地区", "中国内地"},
        {"寄方地址", "1 Keji Road, Nanshan, Shenzhen"},
        {"收方姓名", QStringLiteral("Chan Tai Man %1").arg(n)},
        {"收方联系方式", "85291234567"},
        {"收方国家/地区", "中国香港"},
        {"收方地址", "2 Nathan Road, Kowloon"},
        {"商品名称", "Tea"},
        {"商品数量", "2"},
        {"包裹件数", 1},
        {"业务类型", "国际标快"},
        {"付款方式", "寄付现结"},
        {"商品单位", "box"},
        {"商品单价", "35"},
        {"商品原产地", "中国内地"},
        {"商品币别", "CNY人民币"},
        {"税金付款方式", "到方付"},
        // the own sample's titles
        {"寄件人", "Zhou Ji"},
        {"寄件电话", "13800000001"},
        {"寄件地址", "1 Keji Road, Nanshan, Shenzhen"},
        {"收件人", QStringLiteral("Chan Tai Man %1").arg(n)},
        {"收件电话", "85291234567"},
        {"收件国家", "中国香港"},
        {"收件地址", "2 Nathan Road, Kowloon"},
        {"品名", "Tea"},
        {"数量", "2"},
        {"单价", "35"},
        {"单位", "box"}};
}

} // namespace

class BuiltInTemplatesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<UserDbFixture> m_f;
    std::unique_ptr<SandboxGateway> m_gateway;
    std::unique_ptr<template_import> m_page;
    std::unique_ptr<MainWindow> m_window;

    template_import_model *model() { return GlobalData::instance()->importTemplatePage->templateModel(); }

    // The standard workbook of a kind ("TY", "OUT") as the menu's link gives it.
    QString download(const QString &kind)
    {
        HttpCommObject http;
        if (http.sendRequestSync(GlobalData::hostUrl() + "/kx_nqp_deliver/sendOrderWaybill/f50/" + kind,
                                 QByteArray(), false)
            != 1)
            return QString();
        const QString link =
            QJsonDocument::fromJson(http.replyData()).object().value("obj").toString();
        const QString prefix = m_gateway->url("/files/");
        if (!link.startsWith(prefix) || !m_gateway->hasFile(link.mid(prefix.size())))
            return QString();
        return m_f->app.write("标准模板_" + kind + ".xls", m_gateway->file(link.mid(prefix.size())));
    }

    // The titles a template was made from, by column, as a JSON list.
    QString titlesOf(const sImportTemplateInfo &info)
    {
        QJsonArray titles;
        for (auto it = info.mapping.columnRelation.cbegin(); it != info.mapping.columnRelation.cend(); ++it) {
            while (titles.size() < it.key())
                titles.append(QString());
            titles.append(it.value());
        }
        return m_f->app.write("titles.json", QJsonDocument(titles).toJson());
    }

    bool fill(const QString &source, int titleRows, const QString &target, const QJsonArray &records)
    {
        QProcess python;
        python.start("/usr/bin/python3", {"-c", QString::fromUtf8(kFill), source,
                                          QString::number(titleRows), target,
                                          QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact))});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            qWarning("fill: %s", python.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // The listed template of that name; null when the page lists none.
    sImportTemplateInfo *templateNamed(const QString &name)
    {
        for (int i = 0; i < model()->totalRows(); ++i)
            if (model()->rowValues(i).value(0).toString() == name)
                return template_import_model::recordOf(model()->rowItem(i));
        return nullptr;
    }

private slots:
    void init()
    {
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open(QStringLiteral("tester"), QStringLiteral("tok-1")));
        m_gateway.reset(new SandboxGateway);
        QVERIFY(startGateway(*m_gateway, m_f->app));
        registerTestSession(*m_gateway, QStringLiteral("tok-1"));
        GlobalData *data = GlobalData::instance();
        data->setUserName("tester");
        data->setFeature(GlobalData::Feature_HmtOverseas, true);
        ReferenceHandlers::initPayMethods();
        registerImportTemplatePage();
        m_page.reset(new template_import(m_f->db.get()));
        m_page->setupUi();

        // The start after a login: reference data, then the template list,
        // whose page asks for the system templates' data.
        m_window.reset(new MainWindow(m_f->db.get()));
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->initThread()->isFinished(), 30000);
        // The settings pages are built after the first frame; the template
        // list waits for them.
        QVERIFY(m_window->settingsPage());
        QTRY_VERIFY_WITH_TIMEOUT(m_gateway->servedCount(kBase + "f14") == 1, 20000);
        QVERIFY(GlobalData::instance()->importTemplatePage);
        QTRY_VERIFY_WITH_TIMEOUT(model()->totalRows() == 5, 20000);
        QVERIFY(data->countries.contains(QStringLiteral("中国香港")));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    void cleanup()
    {
        m_window.reset();
        m_page.reset();
        m_gateway.reset();
        m_f.reset();
    }

    void importsAWorkbookFilledFromItsDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("download"); // "TY", "OUT": the standard workbook; "": its own titles
        QTest::newRow("凌途标准模板") << "凌途标准模板" << "TY";
        QTest::newRow("凌途境外件模板") << "凌途境外件模板" << "OUT";
        QTest::newRow("日常发货") << "日常发货" << "";
        QTest::newRow("港澳台发货") << "港澳台发货" << "";
        QTest::newRow("母账号模板") << "母账号模板" << "";
    }
    void importsAWorkbookFilledFromItsDownload()
    {
        QFETCH(QString, name);
        QFETCH(QString, download);
        sImportTemplateInfo *info = templateNamed(name);
        QVERIFY(info);
        const bool overseas = info->isOverseasType;
        const QString source = download.isEmpty() ? titlesOf(*info) : this->download(download);
        QVERIFY(!source.isEmpty());
        const QJsonArray records = overseas ? QJsonArray{overseasRecord(1), overseasRecord(2)}
                                            : QJsonArray{domesticRecord(1), domesticRecord(2)};
        const QString workbook = m_f->app.file("发货_" + name + ".xls");
        QVERIFY(fill(source, download.isEmpty() ? 1 : info->mapping.startRow, workbook, records));
        if (download.isEmpty())
            QCOMPARE(info->mapping.startRow, 1);

        OrderBatchImportDialog dialog(m_f->db.get());
        const int index = dialog.templateCombo->findData(info->svrKey);
        QVERIFY(index >= 0);
        dialog.templateCombo->setCurrentIndex(index);
        QCOMPARE(dialog.overseasTemplate, overseas);
        DialogAnswers::queueFileName(workbook);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 30000);

        QStringList refusals;
        for (OrderRecord *order : dialog.failedOrders())
            refusals << order->importErrorText;
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('|'))));
        QVERIFY2(DialogAnswers::shownBoxes().isEmpty(),
                 qPrintable(DialogAnswers::shownBoxes().value(0).text));
        QCOMPARE(dialog.importedCount(), 2);
        // Hong Kong orders are of flow 1, mainland ones of flow 0.
        QCOMPARE(m_f->rows("select re_contact, waybill_order_flow, order_status from order_waybill "
                           "order by re_contact"),
                 overseas ? (QStringList{"Chan Tai Man 1|1|0", "Chan Tai Man 2|1|0"})
                          : (QStringList{"吴收件1|0|0", "吴收件2|0|0"}));
    }

    // The next start finds the gateway gone: the template page lists what
    // the user file holds (its start-up list and the system templates' data
    // never come), and a standard workbook still imports with its built-in
    // template.
    void builtInTemplatesImportWithoutTheGateway_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("download");
        QTest::newRow("凌途标准模板") << "凌途标准模板" << "TY";
        QTest::newRow("凌途境外件模板") << "凌途境外件模板" << "OUT";
    }
    void builtInTemplatesImportWithoutTheGateway()
    {
        QFETCH(QString, name);
        QFETCH(QString, download);
        const QString source = this->download(download);
        QVERIFY(!source.isEmpty());

        m_window.reset();
        m_gateway->close();
        m_page.reset(new template_import(m_f->db.get()));
        m_page->setupUi();
        m_page->loadTemplates();
        QCOMPARE(GlobalData::instance()->importTemplatePage, m_page.get());
        QCOMPARE(model()->totalRows(), 5);
        sImportTemplateInfo *info = templateNamed(name);
        QVERIFY(info);
        const bool overseas = info->isOverseasType;
        const QJsonArray records = overseas ? QJsonArray{overseasRecord(1), overseasRecord(2)}
                                            : QJsonArray{domesticRecord(1), domesticRecord(2)};
        const QString workbook = m_f->app.file("离线_" + name + ".xls");
        QVERIFY(fill(source, info->mapping.startRow, workbook, records));

        OrderBatchImportDialog dialog(m_f->db.get());
        const int index = dialog.templateCombo->findData(info->svrKey);
        QVERIFY(index >= 0);
        dialog.templateCombo->setCurrentIndex(index);
        DialogAnswers::queueFileName(workbook);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 30000);
        QVERIFY2(DialogAnswers::shownBoxes().isEmpty(),
                 qPrintable(DialogAnswers::shownBoxes().value(0).text));
        QVERIFY(dialog.failedOrders().isEmpty());
        QCOMPARE(dialog.importedCount(), 2);
        QCOMPARE(m_f->rows("select re_contact from order_waybill order by re_contact"),
                 overseas ? (QStringList{"Chan Tai Man 1", "Chan Tai Man 2"})
                          : (QStringList{"吴收件1", "吴收件2"}));
    }
};

NQP_TEST_MAIN(BuiltInTemplatesTest)
#include "tst_builtintemplates.moc"
