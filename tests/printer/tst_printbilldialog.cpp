// The print dialog's window: the printer list against the saved choice (a
// catalogue of two printers, and two real queues of a private CUPS
// scheduler), the template list, config.json written only on a change, the
// options, the summary line and a screenshot.

#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"

#include "common/JsonConfig.h"
#include "platform/DialogAnswers.h"
#include "common/TitleBar.h"
#include "common/widgets/InputWidgets.h"
#include "ComboPopupShots.h"
#include "OwnHomeFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The test folder's config.json with the printer section's key set (or
// removed, for a null value), loaded as the process configuration.
bool setSavedPrinter(const QString &appDir, const QVariant &name)
{
    const QString path = appDir + QStringLiteral("/config.json");
    QJsonObject root = QJsonDocument::fromJson(readAll(path)).object();
    QJsonObject printer = root.value("printer").toObject();
    if (name.isNull())
        printer.remove("printer_name");
    else
        printer.insert("printer_name", name.toString());
    root.insert("printer", printer);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson());
    file.close();
    return JsonConfig::instance()->load(path);
}

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

class TestPrintBillDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    // One scheduler for the process: the CUPS library keeps the server it
    // first talked to.
    CupsScheduler m_cups;
    QString m_cupsWhy = QStringLiteral("not started");

    QString configPath() const { return fx->data.app.file("config.json"); }

private slots:
    void initTestCase()
    {
        m_cupsWhy = m_cups.start();
        if (!m_cupsWhy.isEmpty())
            return;
        QCOMPARE(m_cups.addQueue("nqp_first"), QString());
        QCOMPARE(m_cups.addQueue("nqp_second"), QString());
        QCOMPARE(m_cups.command("/usr/sbin/lpadmin", {"-d", "nqp_second"}), QString());
    }
    void cleanupTestCase() { m_cups.stop(); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        PrinterCatalogue::install({[] { return QStringList{"Label-A", "Label-B"}; },
                                   [] { return QStringLiteral("Label-B"); }});
    }
    void cleanup() { fx.reset(); }

    void savedPrinter_data();
    void savedPrinter();
    void configWrittenOnlyOnChange();
    void choiceTheFileCannotTakeIsTold();
    void defaultTemplates_data();
    void defaultTemplates();
    void windowAndOptions();
    void popupsShowTheCurrentItem();
    void queuesOfCups_data();
    void queuesOfCups();
};

void TestPrintBillDialog::savedPrinter_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QString>("selected");
    QTest::newRow("key missing: default printer") << QVariant() << "Label-B";
    QTest::newRow("empty: default printer") << QVariant("") << "Label-B";
    QTest::newRow("present") << QVariant("Label-A") << "Label-A";
    QTest::newRow("present, the default") << QVariant("Label-B") << "Label-B";
    QTest::newRow("stale: first printer") << QVariant("Gone") << "Label-A";
}

void TestPrintBillDialog::savedPrinter()
{
    QFETCH(QVariant, saved);
    QFETCH(QString, selected);
    QVERIFY(setSavedPrinter(fx->data.app.path(), saved));
    const QByteArray before = readAll(configPath());
    PrintBillDialog dialog(fx->db(), "order_waybill");
    QCOMPARE(items(dialog.printerCombo()), (QStringList{"Label-A", "Label-B"}));
    QCOMPARE(dialog.printerCombo()->currentText(), selected);
    // Building the dialog stores nothing.
    QCOMPARE(readAll(configPath()), before);
    QVERIFY(dialog.printerName().isEmpty());
}

// A printer chosen while config.json cannot be written (here: the file is
// gone) is used for this session and the clerk is told it is not kept.
void TestPrintBillDialog::choiceTheFileCannotTakeIsTold()
{
    QVERIFY(setSavedPrinter(fx->data.app.path(), "Label-A"));
    PrintBillDialog dialog(fx->db(), "order_waybill");
    QVERIFY(QFile::remove(configPath()));
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(0);
    dialog.printerCombo()->setCurrentIndex(1);
    const QList<DialogAnswers::ShownBox> shown = DialogAnswers::shownBoxes();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("所选打印机没能保存到配置文件")),
             qPrintable(shown.first().text));
    QCOMPARE(dialog.printerCombo()->currentText(), QStringLiteral("Label-B"));
    QVERIFY(dialog.printButton()->isEnabled());
    DialogAnswers::clear();
}

void TestPrintBillDialog::configWrittenOnlyOnChange()
{
    QVERIFY(setSavedPrinter(fx->data.app.path(), "Label-A"));
    const QByteArray before = readAll(configPath());
    PrintBillDialog dialog(fx->db(), "order_waybill");
    dialog.setPrintButtonEnabled(false);
    // Choosing the printer that is already chosen changes nothing.
    dialog.printerCombo()->setCurrentText("Label-A");
    QCOMPARE(readAll(configPath()), before);
    QVERIFY(!dialog.printButton()->isEnabled());

    dialog.printerCombo()->setCurrentIndex(1);
    QVERIFY(dialog.printButton()->isEnabled());
    const QJsonObject stored = QJsonDocument::fromJson(readAll(configPath())).object();
    QCOMPARE(stored.value("printer").toObject().value("printer_name").toString(),
             QStringLiteral("Label-B"));
    // The other settings of the file stay.
    QCOMPARE(stored.value("public").toObject().value("host").toString(),
             fx->gateway.baseUrl());
    QCOMPARE(JsonConfig::instance()->value("printer", "printer_name", {}).toString(),
             QStringLiteral("Label-B"));
    // A page preselecting its remembered printer stores it too.
    dialog.printerCombo()->setCurrentText("Label-A");
    QCOMPARE(QJsonDocument::fromJson(readAll(configPath()))
                 .object()
                 .value("printer")
                 .toObject()
                 .value("printer_name")
                 .toString(),
             QStringLiteral("Label-A"));
}

void TestPrintBillDialog::defaultTemplates_data()
{
    QTest::addColumn<QList<bool>>("defaults"); // per template, all enabled but the last
    QTest::addColumn<QString>("selected");
    QTest::newRow("two defaults: the later") << QList<bool>{true, false, true, true} << "模板3";
    QTest::newRow("no default: the first") << QList<bool>{false, false, false, false} << "模板1";
    QTest::newRow("one default") << QList<bool>{false, true, false, false} << "模板2";
}

void TestPrintBillDialog::defaultTemplates()
{
    QFETCH(QList<bool>, defaults);
    QFETCH(QString, selected);
    // Older files may hold several default rows: the triggers that keep one
    // are dropped so that the fixture can store them.
    QSqlQuery drop(fx->db()->userDatabase());
    QVERIFY(drop.exec("drop trigger if exists insert_default"));
    QVERIFY(drop.exec("drop trigger if exists update_default"));
    QList<int> ids;
    for (int i = 0; i < defaults.size(); ++i)
        ids << fx->addTemplate(QStringLiteral("模板%1").arg(i + 1), 4, {}, defaults.at(i),
                               i + 1 < defaults.size());
    PrintBillDialog dialog(fx->db(), "order_waybill");
    QCOMPARE(items(dialog.templateCombo()), (QStringList{"模板1", "模板2", "模板3"}));
    QCOMPARE(dialog.templateCombo()->currentText(), selected);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(dialog.templateCombo()->itemData(i).toInt(), ids.at(i));
    // Choosing another template makes the button usable again.
    dialog.setPrintButtonEnabled(false);
    dialog.templateCombo()->setCurrentIndex(selected == "模板1" ? 1 : 0);
    QVERIFY(dialog.printButton()->isEnabled());
}

// The open lists of the printer and the template show their current item
// (white on blue), not a blank line.
void TestPrintBillDialog::popupsShowTheCurrentItem()
{
    ClientFontScope font;
    for (const char *name : {"模板1", "模板2"})
        QVERIFY(fx->addTemplate(QString::fromUtf8(name), 4, {}, false) > 0);
    PrintBillDialog dialog(fx->db(), "order_waybill");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.printerCombo()->setCurrentIndex(1);
    dialog.templateCombo()->setCurrentIndex(1);
    QVERIFY(ComboPopupShots::showsChosenItem(
        ComboPopupShots::currentPopupItem(dialog.printerCombo(), "print-dialog-printer-popup")));
    QVERIFY(ComboPopupShots::showsChosenItem(
        ComboPopupShots::currentPopupItem(dialog.templateCombo(), "print-dialog-template-popup")));
}

void TestPrintBillDialog::windowAndOptions()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    PrintBillDialog dialog(fx->db(), "scan_order_waybill");
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QCOMPARE(dialog.tableName(), QStringLiteral("scan_order_waybill"));
    QCOMPARE(dialog.sourceMode(), 0);
    dialog.setSourceMode(3);
    QCOMPARE(dialog.sourceMode(), 3);
    QCOMPARE(dialog.printButton()->text(), QStringLiteral("打印订单"));

    dialog.setOrderCounts(5, 3);
    QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("已选5条订单，3条获取运单号成功"));

    // The rotate option cannot be switched off once on.
    QVERIFY(!dialog.rotateButton()->isChecked());
    dialog.rotateButton()->click();
    QVERIFY(dialog.rotateButton()->isChecked());
    dialog.rotateButton()->click();
    QVERIFY(dialog.rotateButton()->isChecked());

    // The status box sets the session's printer check at the start of a run.
    QVERIFY(dialog.checkStatusBox()->isChecked());
    dialog.checkStatusBox()->setChecked(false);
    FakePrinterStatus::State paused;
    paused.status = SpoolerBits::PRINTER_STATUS_PAUSED;
    fx->spooler.setPrinter("Label-B", paused);
    dialog.onPrintClicked();
    QVERIFY(!GlobalData::instance()->printerCheckEnabled);
    QCOMPARE(dialog.printerName(), QStringLiteral("Label-B"));
    QCOMPARE(dialog.lastTip(), QStringLiteral("连接打印机失败， 请检查打印机是否正常工作!"));
    QVERIFY(dialog.printButton()->isEnabled());

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(14);
        dialog.setFont(font);
        dialog.resize(420, 330);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(dir + QStringLiteral("/printbilldialog.png")));
    }

    // The title bar's close button rejects the dialog.
    dialog.show();
    emit dialog.titleBar()->titleClose();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestPrintBillDialog::queuesOfCups_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QString>("ownDefault"); // the clerk's own default (lpoptions), if any
    QTest::addColumn<QString>("selected");
    QTest::newRow("missing") << QVariant() << "" << "nqp_second";
    QTest::newRow("present") << QVariant("nqp_first") << "" << "nqp_first";
    QTest::newRow("stale") << QVariant("nqp_removed") << "" << "nqp_first";
    QTest::newRow("missing, the clerk's own default") << QVariant() << "nqp_first" << "nqp_first";
    QTest::newRow("present, the clerk's own default")
        << QVariant("nqp_second") << "nqp_first" << "nqp_second";
}

void TestPrintBillDialog::queuesOfCups()
{
    QFETCH(QVariant, saved);
    QFETCH(QString, ownDefault);
    QFETCH(QString, selected);
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    // The clerk's own default printer, in the home folder of the test's own
    // (never the home of the person running the tests).
    const QString lpoptions = ownHomeFilePath(QStringLiteral(".cups/lpoptions"));
    QVERIFY2(!lpoptions.isEmpty(), "not in a home of the test's own");
    QFile::remove(lpoptions);
    if (!ownDefault.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(lpoptions).path()));
        QFile file(lpoptions);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("Default " + ownDefault.toUtf8() + "\n") > 0);
    }
    const auto ownDefaultGoes = qScopeGuard([&] { QFile::remove(lpoptions); });
    PrinterCatalogue::install({}); // the print system's own list
    QCOMPARE(PrinterCatalogue::availablePrinterNames(),
             (QStringList{"nqp_first", "nqp_second"}));
    QCOMPARE(PrinterCatalogue::defaultPrinterName(),
             ownDefault.isEmpty() ? QStringLiteral("nqp_second") : ownDefault);

    QVERIFY(setSavedPrinter(fx->data.app.path(), saved));
    const QByteArray before = readAll(configPath());
    PrintBillDialog dialog(fx->db(), "order_waybill");
    // The list comes when the print server answers.
    QTRY_COMPARE(dialog.printerCombo()->count(), 2);
    QCOMPARE(dialog.printerCombo()->currentText(), selected);
    QCOMPARE(readAll(configPath()), before);
}

NQP_TEST_MAIN(TestPrintBillDialog)
#include "tst_printbilldialog.moc"
