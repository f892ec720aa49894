// The weighing page offscreen on temporary encrypted files, against the
// sandbox gateway over HTTPS: child waybills, volume and volumetric numbers,
// the checks before a submission and before automatic submission, the list
// (running numbers, express types, the purge), the weighing sent and its
// reply stored, the weighing kept when no reply names it, the result sounds
// played from the real files, and a screenshot.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSqlQuery>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingPage.h"
#include "common/widgets/HeaderFit.h"
#include "tool/WeighingSettle.h"
#include "tool/WeighingTables.h"

using namespace WeighingTest;

namespace {

// Path the sandbox gateway counts weighings under. requestCount(kSubmit) tells sent from not sent,
// so a refused or merely reviewed weighing must leave it at 0.
const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
// Path of the query by which an unclear submission is settled. replyWaybillShapes expects one such
// request when the answer names no usable waybill and none when it does.
const QString kSettleSearch = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");

// Types as a person does; text outside ASCII arrives as an input method
// commits it.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Keys go in at the cursor and would add to the text already there. With an empty text the
    // field just stays cleared, which is how rows with blank sizes or no waybill are entered.
    edit->clear();
    // One character of 128 or above sends the whole text through insert(), because keyClicks() can
    // only press keys it can map. "P，Q R" goes that way for its full-width comma, while "P,,Q" is
    // typed key by key.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

QJsonObject lastWeighing(SandboxGateway &gw)
{
    // The body is a JSON array of weighings and only its first element is read. A body that is no
    // array, or an empty one, gives an empty object, so the caller's comparisons fail on missing
    // fields instead of crashing.
    return QJsonDocument::fromJson(gw.lastRequest(kSubmit).body).array().first().toObject();
}

} // namespace

// Drives the page through its named child widgets and checks what the clerk sees, what the gateway
// received and what the database holds. The fixture is shared by the whole run, while init() and
// cleanup() give each data row its own page.
class WeighingPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    // Declared after m_f and so destroyed before it, since the page works on the fixture's
    // database. Cases may replace it when it must be built under another language or other data.
    std::unique_ptr<QKXWeightAction> m_page;

    // The pointer holds only until the next makePage() or m_page.reset(), so ask for it again
    // after either.
    QKXWeightAction *page() { return m_page.get(); }

    // The QVERIFY in here returns from this helper only. A failure is recorded, but the calling
    // case runs on to its next line.
    void makePage()
    {
        // reset() takes an already constructed page, so the new one is built while the old one
        // still exists. Cases that need the old page gone first call m_page.reset() themselves.
        m_page.reset(new QKXWeightAction(m_f->database()));
        m_page->resize(1400, 800);
        m_page->show();
        // Simulated clicks and the isVisible() checks of the cases need a window that is really
        // shown, also on the offscreen platform.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Weigh way 2 (typed) with a weight and a waybill, ready to submit.
    void typedWeighing(const QString &waybill, const QString &weight = QStringLiteral("1.25"))
    {
        // The index in this box is also the "weightType" sent: 0 is the scale, 1 the default
        // weight, 2 a typed weight.
        child<QComboBox>(page(), "weighWayBox")->setCurrentIndex(2);
        typeInto(child<QLineEdit>(page(), "weightEdit"), weight);
        typeInto(child<QLineEdit>(page(), "waybillEdit"), waybill);
    }

    // A click toggles the box and does not set it: a second call unticks it again, as
    // reviewThenSubmitReplaces and volumeNumbers rely on. Check the state first where it is not
    // known.
    void tick(const char *box) { QTest::mouseClick(child<QCheckBox>(page(), box), Qt::LeftButton); }

    // Empty strings leave the three fields cleared, which the "no volume" row uses to submit with
    // the box ticked but nothing measured.
    void setSizes(const QString &l, const QString &w, const QString &h)
    {
        typeInto(child<QLineEdit>(page(), "lengthEdit"), l);
        typeInto(child<QLineEdit>(page(), "widthEdit"), w);
        typeInto(child<QLineEdit>(page(), "heightEdit"), h);
    }

    // Until the page has taken in the answers of every run and none waits
    // (the thread's end alone comes before its answers are taken in, and a
    // weighing made meanwhile goes in a run after it).
    void waitForRun()
    {
        // One run can follow another, so this waits on the page's own account of what is under way
        // and not on the thread. On a timeout the check returns from this helper only, and the
        // case goes on with the failure recorded.
        QTRY_VERIFY_WITH_TIMEOUT(!page()->weighingsOnTheirWay(), 60000);
        QCoreApplication::processEvents();
    }

private slots:
    // One gateway and one set of files for the whole run (opening the
    // encrypted files is the slow part); each case starts from empty tables.
    void initTestCase()
    {
        // The sounds are decoded and played into a sink that needs no device.
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // Held by pointer so that the files are opened here, after the sound sink is set in the
        // environment, and closed in cleanupTestCase() at a known moment.
        m_f.reset(new WeighingFixture);
        // A failure in initTestCase() makes Qt Test skip all the cases, so none of them has to
        // check the fixture again.
        QVERIFY(m_f->isValid());
    }

    // No page is left using the database here, because cleanup() has dropped it after the last
    // case.
    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        // A table name cannot be bound as a value, so it is put into the statement as text. The
        // express type table is not in this list: a case that changes it has to put it back
        // itself.
        for (const char *table : {"tb_weight_data_review", "tb_weight_bussiness", "tb_weight_volume",
                                  "weighing_out", "weighing_lapsed"})
            QVERIFY(
                m_f->database()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        // A fault set by an earlier case but not used up would strike the next one, and requests
        // left over would spoil the counts, which the cases expect to start at 0.
        m_f->gateway().clearFaults();
        m_f->gateway().clearRequests();
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        // Both configurations must exist before makePage(), since the page takes the first one's
        // card number when it is built. The values after the name are the card number, the outlet
        // code and the employee code.
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        QVERIFY(m_f->addConfiguration("1002", QStringLiteral("宝安仓大件"), "7557654321", "755BA",
                                      "07654321"));
        // Set before the page is built so that type 9 is among the express types it offers.
        // Without it the icon and name checks on type 9 would have nothing to find.
        GlobalData::instance()->setHigherExpressTypes({9});
        makePage();
    }

    void cleanup()
    {
        // Qt Test calls cleanup() even when a case stopped at a failed check, so a case that
        // switched to English cannot pass the language on to the next one.
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
        m_page.reset();
        // Events still queued when the page goes are handled here, so they do not run in the
        // middle of the next case.
        QCoreApplication::processEvents();
    }

    // A new page has the first configuration chosen without any click. Choosing another one must
    // change the card, the employee and the outlet together, as all three go into a weighing.
    void configurationFillsCard()
    {
        QCOMPARE(child<QLineEdit>(page(), "cardEdit")->text(), QStringLiteral("7551234567"));
        child<QComboBox>(page(), "configurationBox")->setCurrentIndex(1);
        QCOMPARE(child<QLineEdit>(page(), "cardEdit")->text(), QStringLiteral("7557654321"));
        QCOMPARE(page()->employeeCode(), QStringLiteral("07654321"));
        QCOMPARE(page()->outletCode(), QStringLiteral("755BA"));
        // A name with a quote is a value, not part of the statement.
        QVERIFY(m_f->addConfiguration("1003", QStringLiteral("O'Neil 仓"), "7550000001", "755C", "0001"));
        // The third configuration was written to the database behind the page's back, so index 2
        // exists in the box only after this reload.
        page()->refreshConfigurations();
        child<QComboBox>(page(), "configurationBox")->setCurrentIndex(2);
        QCOMPARE(child<QLineEdit>(page(), "cardEdit")->text(), QStringLiteral("7550000001"));
    }

    // Each entry is typed and ended with Return. "children" holds "running number:waybill" for the
    // rows of the list, and "boxes" holds "title|text" for the messages expected over all entries
    // together.
    void childWaybills_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("full-width comma and blank")
            << QStringList{"P，Q R"} << QStringList{"1:P", "2:Q", "3:R"} << QStringList{};
        // An empty piece between two commas is kept as a child of its own and uses up a number, so
        // Q becomes 3 and not 2.
        QTest::newRow("empty piece")
            << QStringList{"P,,Q"} << QStringList{"1:P", "2:", "3:Q"} << QStringList{};
        QTest::newRow("duplicate")
            << QStringList{"P，Q R", "P"} << QStringList{"1:P", "2:Q", "3:R"}
            << QStringList{QStringLiteral("提示|P已经添加到列表，不能重复添加!")};
        // With P listed, "Q,P,R,Q" adds Q as 2, refuses P, adds R as 3 and refuses the second Q,
        // which was added a moment before by the same entry. One box names both refused waybills
        // in the order they were met.
        QTest::newRow("two duplicates")
            << QStringList{"P", "Q,P,R,Q"} << QStringList{"1:P", "2:Q", "3:R"}
            << QStringList{QStringLiteral("提示|P,Q已经添加到列表，不能重复添加!")};
    }

    void childWaybills()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, children);
        QFETCH(QStringList, boxes);
        // Answers are set up before the keys are sent, one for each box the row expects, so rows
        // without duplicates set up none.
        answerBoxes(boxes.size());
        auto *edit = child<QLineEdit>(page(), "childEdit");
        for (const QString &entry : entries) {
            typeInto(edit, entry);
            QTest::keyClick(edit, Qt::Key_Return);
            // Return empties the field whatever came of the entry, also when the whole of it was a
            // duplicate and nothing was added.
            QVERIFY(edit->text().isEmpty());
        }
        auto *list = child<QTreeWidget>(page(), "childList");
        QStringList got;
        // Number and waybill are compared together, so a gap in the numbering after a refused
        // duplicate would show as well as a missing child.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            got << list->topLevelItem(i)->text(0) + ":" + list->topLevelItem(i)->text(1);
        QCOMPARE(got, children);
        // The full list is compared, so a box that was not expected fails the row just as a
        // missing one does.
        QCOMPARE(shownBoxes(), boxes);
    }

    // The divisor column is the index in the box, not the number divided by. 10 x 20 x 30 gives a
    // volume of 6000.00, which is 1.000 over 6000 and 0.500 over 12000.
    void volumeNumbers_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("lightWeight");
        QTest::newRow("/6000") << 0 << "6000.00"
                               << "1.000";
        QTest::newRow("/12000") << 1 << "6000.00"
                                << "0.500";
    }

    void volumeNumbers()
    {
        QFETCH(int, divisor);
        QFETCH(QString, volume);
        QFETCH(QString, lightWeight);
        tick("lightWeightBox");
        // The size fields appear only while the box is ticked, so tick() must come before
        // setSizes().
        QVERIFY(child<QWidget>(page(), "dimensionRow")->isVisible());
        child<QComboBox>(page(), "divisorBox")->setCurrentIndex(divisor);
        // Ticked before the sizes are typed, as the check further down needs a tick that the
        // typing can take away.
        tick("manualCheckBox");
        setSizes("10", "20", "30");
        QCOMPARE(child<QLineEdit>(page(), "volumeEdit")->text(), volume);
        QCOMPARE(child<QLineEdit>(page(), "lightWeightEdit")->text(), lightWeight);
        // A dimension typed unticks 需人工确认.
        QVERIFY(!child<QCheckBox>(page(), "manualCheckBox")->isChecked());
        // Typing a volume clears the sizes.
        typeInto(child<QLineEdit>(page(), "volumeEdit"), "12000");
        // A volume typed by hand no longer belongs to the sizes entered before, so they must not
        // stay beside it and be sent with it.
        QVERIFY(child<QLineEdit>(page(), "lengthEdit")->text().isEmpty());
        QVERIFY(child<QLineEdit>(page(), "heightEdit")->text().isEmpty());
        // The volumetric weight follows the typed volume too: 12000 over 6000 is 2.000, and over
        // 12000 it is 1.000.
        QCOMPARE(child<QLineEdit>(page(), "lightWeightEdit")->text(),
                 divisor == 0 ? QStringLiteral("2.000") : QStringLiteral("1.000"));
        // This second click unticks the box, which must empty the computed weight as well as hide
        // the row.
        tick("lightWeightBox");
        QVERIFY(child<QLineEdit>(page(), "lightWeightEdit")->text().isEmpty());
        QVERIFY(!child<QWidget>(page(), "dimensionRow")->isVisible());
    }

    void submitChecks_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("weight"); // typed, or the default weight for way 1
        QTest::addColumn<QString>("waybill");
        // An empty list and a list of three empty strings differ: the first leaves the box
        // unticked, the second ticks it and leaves the sizes blank, which is refused for the
        // missing volume.
        QTest::addColumn<QStringList>("sizes"); // empty: 轻抛称重 unticked
        QTest::addColumn<QString>("box");       // empty: sent
        // 0.004 is not empty but comes to 0.00 at two decimals, so it is refused as no weight. The
        // same number as a default weight gets the message about missing data instead.
        QTest::newRow("typed 0.004") << 2 << "0.004"
                                     << "KX0000000001" << QStringList{} << "请填写实际重量。";
        QTest::newRow("default 0.004") << 1 << "0.004"
                                       << "KX0000000001" << QStringList{} << "没有读取到数据。";
        QTest::newRow("scale without reading")
            << 0 << ""
            << "KX0000000001" << QStringList{} << "没有读取到数据。";
        QTest::newRow("no waybill") << 2 << "1.5"
                                    << "" << QStringList{} << "运单号不能为空。";
        QTest::newRow("no volume") << 2 << "1.5"
                                   << "KX0000000001" << QStringList{"", "", ""} << "体积不能为空。";
        // 100 + 100 + 100.01 is 300.01 and is refused, while the next row with exactly 300 is
        // sent: the limit itself is allowed.
        QTest::newRow("sum 300.01")
            << 2 << "1.5"
            << "KX0000000001" << QStringList{"100", "100", "100.01"} << "长宽高相加不能超过300cm！";
        QTest::newRow("sum 300") << 2 << "1.5"
                                 << "KX0000000001" << QStringList{"100", "100", "100"} << "";
        QTest::newRow("default 2") << 1 << "2"
                                   << "KX0000000001" << QStringList{} << "";
    }

    void submitChecks()
    {
        QFETCH(int, way);
        QFETCH(QString, weight);
        QFETCH(QString, waybill);
        QFETCH(QStringList, sizes);
        QFETCH(QString, box);
        child<QComboBox>(page(), "weighWayBox")->setCurrentIndex(way);
        // For the scale (way 0) no weight is entered at all, as none has been read.
        if (way == 1)
            typeInto(child<QLineEdit>(page(), "defaultWeightEdit"), weight);
        else if (way == 2)
            typeInto(child<QLineEdit>(page(), "weightEdit"), weight);
        typeInto(child<QLineEdit>(page(), "waybillEdit"), waybill);
        if (!sizes.isEmpty()) {
            tick("lightWeightBox");
            setSizes(sizes.at(0), sizes.at(1), sizes.at(2));
        }
        if (!box.isEmpty())
            answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        if (!box.isEmpty()) {
            QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + box});
            // A refused submission leaves the waybill in the field, so the clerk can mend the
            // weighing without scanning again.
            QCOMPARE(child<QLineEdit>(page(), "waybillEdit")->text(), waybill);
            // A request goes out on another thread, so a count taken at once would be 0 even if
            // one had been sent by mistake. The pause gives it time to arrive.
            QTest::qWait(50);
            QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
            return;
        }
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        // Emptied for the next parcel when the weighing is handed over, without waiting for the
        // answer to be stored.
        QVERIFY(child<QLineEdit>(page(), "waybillEdit")->text().isEmpty());
        const QJsonObject sent = lastWeighing(m_f->gateway());
        QCOMPARE(sent.value("weightType").toString(), QString::number(way));
        // The size fields are in the request only when the box was ticked. The stored record still
        // has a length then, 0.00, as replyStored shows.
        QCOMPARE(sent.contains("cargoLength"), !sizes.isEmpty());
        if (way == 1) // the default weight stays for the next parcel
            QCOMPARE(child<QLineEdit>(page(), "weightEdit")->text(), QStringLiteral("2.00"));
        // The count above only says that the gateway has the request. Without this wait the case
        // could end and delete the page while the answer is still on its way.
        waitForRun();
        QTRY_COMPARE(m_f->records("waybill_no,submit_status").size(), 1);
    }

    // The rows also fix the order of the checks. "card first" lacks the card, the default weight
    // and default sizes all at once, yet only the card is named; "default weight" lacks the last
    // two and names the weight.
    void autoSubmitChecks_data()
    {
        QTest::addColumn<bool>("withConfiguration");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("defaultWeight");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("box"); // empty: 自动提交 stays ticked
        QTest::newRow("card first") << false << 1 << "" << true << "客户月结卡号不能为空！";
        QTest::newRow("default weight") << true << 1 << "" << true << "默认重量不能为空！";
        QTest::newRow("sizes not default") << true << 1 << "2" << true << "需要将长宽高设为默认！";
        QTest::newRow("port") << true << 0 << "" << false << "请选择串口号！";
        // For a typed weight the box cannot be ticked at all, so the empty message here means that
        // none appears, and the case ends once the box is found disabled.
        QTest::newRow("typed: no more checks") << true << 2 << "" << true << "";
        QTest::newRow("default weight given") << true << 1 << "2" << false << "";
    }

    void autoSubmitChecks()
    {
        QFETCH(bool, withConfiguration);
        QFETCH(int, way);
        QFETCH(QString, defaultWeight);
        QFETCH(bool, light);
        QFETCH(QString, box);
        if (!withConfiguration) {
            // The page is dropped before its configurations are deleted and built again after, so
            // that it starts with an empty card field and not with the number it had already
            // shown.
            m_page.reset();
            QVERIFY(m_f->database()->clearWeightBusinesses());
            makePage();
            QVERIFY(child<QLineEdit>(page(), "cardEdit")->text().isEmpty());
        }
        child<QComboBox>(page(), "weighWayBox")->setCurrentIndex(way);
        if (!defaultWeight.isEmpty())
            typeInto(child<QLineEdit>(page(), "defaultWeightEdit"), defaultWeight);
        if (light)
            tick("lightWeightBox");
        auto *autoBox = child<QCheckBox>(page(), "autoSubmitBox");
        if (way == 2) {
            // Typed weights are not submitted automatically.
            QVERIFY(!autoBox->isEnabled());
            return;
        }
        if (!box.isEmpty())
            answerBoxes(1);
        QTest::mouseClick(autoBox, Qt::LeftButton);
        if (!box.isEmpty()) {
            QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + box});
            // When a check fails, the click must leave the box unticked, otherwise the next scan
            // would go out by itself with incomplete settings.
            QVERIFY(!autoBox->isChecked());
            return;
        }
        QVERIFY(autoBox->isChecked());
        // While automatic submission is on, neither the button nor the way of weighing can be
        // used, so the conditions just checked cannot be changed under it.
        QVERIFY(!child<QPushButton>(page(), "submitButton")->isEnabled());
        QVERIFY(!child<QComboBox>(page(), "weighWayBox")->isEnabled());
        // A scanned waybill goes at once; the field is ready for the next.
        auto *waybill = child<QLineEdit>(page(), "waybillEdit");
        // The waybill followed by Return stands for a scan, and Return is what starts the
        // submission here in place of the button.
        typeInto(waybill, "KX0000000007");
        QTest::keyClick(waybill, Qt::Key_Return);
        QVERIFY(waybill->text().isEmpty());
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        // The default weight "2" is shown at two decimals and stays in the field, ready for the
        // next scan.
        QCOMPARE(child<QLineEdit>(page(), "weightEdit")->text(), QStringLiteral("2.00"));
        waitForRun();
    }

    // 自动提交 on and a scan the submission refuses before sending (a
    // default weight of 0.004 is 0.00): the scanned waybill stays for the
    // clerk, nothing is sent or stored; also with 需人工确认 ticked.
    void autoSubmitRefusedKeepsWaybill_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("sent at once") << false;
        QTest::newRow("kept for review") << true;
    }

    void autoSubmitRefusedKeepsWaybill()
    {
        QFETCH(bool, manual);
        child<QComboBox>(page(), "weighWayBox")->setCurrentIndex(1);
        // 0.004 passes the check made when the box is ticked, which only asks that the default
        // weight is not empty. It fails later at the submission, where it counts as 0.00, and that
        // is the moment this case is about.
        typeInto(child<QLineEdit>(page(), "defaultWeightEdit"), "0.004");
        auto *autoBox = child<QCheckBox>(page(), "autoSubmitBox");
        QTest::mouseClick(autoBox, Qt::LeftButton);
        QVERIFY(autoBox->isChecked());
        if (manual)
            tick("manualCheckBox");
        auto *waybill = child<QLineEdit>(page(), "waybillEdit");
        auto *children = child<QLineEdit>(page(), "childEdit");
        // A child waybill is entered first to show that a refusal keeps the list of children as
        // well as the waybill.
        typeInto(children, "C1");
        QTest::keyClick(children, Qt::Key_Return);
        typeInto(waybill, "KX0000000007");
        // Exactly one box is expected, at the scan. Ticking the automatic submission above must
        // not have shown any.
        answerBoxes(1);
        QTest::keyClick(waybill, Qt::Key_Return);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|没有读取到数据。")});
        QCOMPARE(waybill->text(), QStringLiteral("KX0000000007"));
        QCOMPARE(child<QTreeWidget>(page(), "childList")->topLevelItemCount(), 1);
        QTest::qWait(50);
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
        // With the manual check ticked a weighing is stored without being sent, so the empty
        // request count alone would not prove that the refusal came first.
        QCOMPARE(m_f->count("tb_weight_data_review"), 0);
        // Mended (自动提交 off, the weight typed, on again), the same scan
        // goes and the field is ready for the next.
        QTest::mouseClick(autoBox, Qt::LeftButton);
        QVERIFY(!autoBox->isChecked());
        typeInto(child<QLineEdit>(page(), "defaultWeightEdit"), "2");
        QTest::mouseClick(autoBox, Qt::LeftButton);
        QVERIFY(autoBox->isChecked());
        if (manual && !child<QCheckBox>(page(), "manualCheckBox")->isChecked())
            tick("manualCheckBox"); // typing the weight left it as it was
        // Return alone is enough: the waybill is still in the field from the refused scan, and
        // this proves that it was kept in a usable state.
        QTest::keyClick(waybill, Qt::Key_Return);
        QVERIFY(waybill->text().isEmpty());
        // Kept for review, the weighing is in the file at once with state 2 and its child, and no
        // run is started, so there is nothing to wait for. The other row must reach the gateway.
        if (manual) {
            QCOMPARE(m_f->records("waybill_no,submit_status,waybill_sub_no"),
                     QStringList{"KX0000000007|2|C1"});
        } else {
            QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
            waitForRun();
        }
    }

    void listNumbersAndExpressTypes()
    {
        // 60 records do not fit one page of 50, so the second page holds 10 and the running
        // numbers can be followed across the break.
        QVERIFY(m_f->addRecords(60));
        // Rows with the high-speed type and a type not offered for weighing.
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set express_type = '9' where waybill_no = 'KX0000000060'"));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set express_type = '5' where waybill_no = 'KX0000000059'"));
        // The rows were changed by SQL, which the page does not notice by itself, so it has to
        // read them again.
        page()->refreshConfigurations();
        // Attached before the page of the list is changed, so that the signals the model sends
        // while going from 50 rows to 10 are checked as well.
        QAbstractItemModelTester tester(page()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto *m = page()->model();
        QCOMPARE(m->rowCount(), 50);
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(), QStringLiteral("共有：60  "));
        // Highest server id first: 90060, 90059, ...
        QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("KX0000000060"));
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("1"));
        QCOMPARE(m->index(0, 10).data().toString(), QStringLiteral("高铁急送"));
        QVERIFY(!m->index(0, 10).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Type 5 is not among those offered, so the row shows neither a name nor an icon. The next
        // row down, KX0000000058, was left alone and shows the standard type.
        QCOMPARE(m->index(1, 10).data().toString(), QString());
        QVERIFY(m->index(1, 10).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(m->index(2, 10).data().toString(), QStringLiteral("标准快递"));
        QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("称重成功"));
        QCOMPARE(m->index(0, 14).data().toString(), QStringLiteral("手工录入"));
        QCOMPARE(m->index(0, 3).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        // Pages count from 0. The numbers run on over the pages, so the first row here is 51 and
        // the tenth is 60.
        page()->showPage(1);
        QCOMPARE(m->rowCount(), 10);
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("51"));
        QCOMPARE(m->index(9, 1).data().toString(), QStringLiteral("60"));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("提交状态"));
        QCOMPARE(m->headerData(14, Qt::Horizontal).toString(), QStringLiteral("称重方式"));
    }

    // Of three records from the day before, states 1 and 0 have had their answer and may go. State
    // 2 has not been submitted and must stay, or the weighing would be lost.
    void purgeKeepsUnsubmitted()
    {
        QVERIFY(m_f->addRecords(3));
        const QString yesterday =
            QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd hh:mm:ss");
        // The records are added first and moved back a day here. Those of the gateway's current
        // day would not show what the purge removes.
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set weight_time = ?", {yesterday}));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '2' where waybill_no = 'KX0000000002'"));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '0' where waybill_no = 'KX0000000003'"));
        // The day is the gateway's, as the login heard it.
        QVERIFY(m_f->hearGateway());
        // The reset button is what starts the purge in this case, and the list must follow the
        // table, down to the one row left.
        QTest::mouseClick(child<QPushButton>(page(), "resetButton"), Qt::LeftButton);
        QCOMPARE(m_f->records("waybill_no,submit_status"), QStringList{"KX0000000002|2"});
        QCOMPARE(page()->model()->rowCount(), 1);
    }

    // "stored" is the state and the reason joined by a bar: 1 with no reason when accepted, 0 with
    // the courier's words when refused. Both are final answers and differ from state 2, which is
    // still open.
    void replyStored_data()
    {
        QTest::addColumn<QString>("waybill");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sound");
        QTest::newRow("accepted") << "KX0000000001"
                                  << "1|"
                                  << "weight_success.mp3";
        QTest::newRow("refused by the courier")
            << "KX12" << QStringLiteral("0|运单号不存在") << "weight_fail.mp3";
    }

    void replyStored()
    {
        QFETCH(QString, waybill);
        QFETCH(QString, stored);
        QFETCH(QString, sound);
        tick("soundBox");
        typedWeighing(waybill);
        auto *child0 = child<QLineEdit>(page(), "childEdit");
        // Two children and the main waybill make a parcel quantity of 3, and the children are
        // stored and sent joined by a comma, though a blank was typed.
        typeInto(child0, "C1 C2");
        QTest::keyClick(child0, Qt::Key_Return);
        // Index 2 is the type with the id 2, because the first entry of the box is the blank
        // choice. Record and request must carry this id.
        child<QComboBox>(page(), "expressTypeBox")->setCurrentIndex(2);
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        // The record is written before the request goes, so finding one says nothing about its
        // state. Only after the run is over may the state be compared.
        QTRY_COMPARE(m_f->records("submit_status,operation_msg").size(), 1);
        waitForRun();
        QCOMPARE(m_f->records("submit_status,operation_msg"), QStringList{stored});
        QCOMPARE(
            m_f->records("waybill_no,waybill_sub_no,parcel_quantity,customer_code,orignDeptCode,"
                         "employeeCode,actual_weight,express_type,weight_type,cargo_length"),
            QStringList{waybill + "|C1,C2|3|7551234567|755A|01234567|1.25|2|2|0.00"});
        const QJsonObject sent = lastWeighing(m_f->gateway());
        QCOMPARE(sent.value("allChildWbNo").toString(), QStringLiteral("C1,C2"));
        QCOMPARE(sent.value("expressType").toString(), QStringLiteral("2"));
        QCOMPARE(page()->model()->rowCount(), 1);
        // The real file is loaded and decoded.
        QVERIFY(page()->lastSoundFile().endsWith(sound));
        QMediaPlayer *player = page()->player();
        // The player loads in the background, so wait for a length over 100 ms or for a failure.
        // Ending on failures too means that a broken file is reported by the checks below and not
        // after the full 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 100
                                     || player->error() != QMediaPlayer::NoError
                                     || player->mediaStatus() == QMediaPlayer::InvalidMedia,
                                 15000);
        QCOMPARE(player->error(), QMediaPlayer::NoError);
        QVERIFY(player->mediaStatus() != QMediaPlayer::InvalidMedia);
    }

    // The number is the language as CatalogueScope takes it: 0 simplified Chinese, 1 traditional
    // Chinese, 2 English.
    void reasonsWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }

    // The reasons the records were not submitted read whole in the list, in
    // every language: a short one on its line, long ones (the gateway's
    // words, the client's own) wrapped within a column of a message's width.
    void reasonsWhole()
    {
        QFETCH(int, language);
        // Font and catalogue are locals and hold until the case returns, so everything measured
        // here must be done within it.
        ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(m_f->addRecordsWithReasons());
        // The page from init() was built before the font and the catalogue were in place, so the
        // measuring needs one built under them.
        makePage();
        page()->refreshConfigurations();
        QCoreApplication::processEvents();
        // Column 4 holds the reason. The function returns the texts that do not show whole, so a
        // failure names them instead of only counting them.
        const QStringList cut = WeighingFixture::cutReasons(
            page(), page()->model(), 4, QStringLiteral("weighing-page-reasons-%1").arg(language));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void titlesDistinct_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("records");
        QTest::newRow("English") << 2 << 3;
        QTest::newRow("中文繁体") << 1 << 3;
        QTest::newRow("English, no records") << 2 << 0;
        QTest::newRow("中文繁体, no records") << 1 << 0;
    }

    // Under the catalogues the list's titles show whole as the header paints
    // them, with records and without ("W…" once the waybill column took the
    // width of no contents), so that no two read alike ("Submission …" for
    // both the status and the note).
    void titlesDistinct()
    {
        QFETCH(int, language);
        QFETCH(int, records);
        ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        // Drops the page built before the catalogue, so only the one built under it exists while
        // the titles are measured.
        m_page.reset();
        makePage();
        if (records > 0)
            QVERIFY(m_f->addRecords(records));
        page()->refreshConfigurations();
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        // A picture is saved only when the directory is named in the environment. The checks below
        // do not depend on it.
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + QStringLiteral("/weighing-page-%1-%2.png").arg(language).arg(records)));
        QTableView *table = nullptr;
        // The page's list is told from any other table in it by its model, which holds whatever
        // the widgets are called.
        for (QTableView *view : page()->findChildren<QTableView *>())
            if (view->model() == page()->model())
                table = view;
        QVERIFY(table);
        // Makes sure that the "no records" rows really measure an empty list, where the columns
        // get no width from their contents.
        QCOMPARE(table->model()->rowCount(), records);
        QHeaderView *header = table->horizontalHeader();
        const QStringList cut = cutPaintedTitles(header);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
        QStringList shown;
        // Hidden columns are left out, since nobody can mix up a title that is not shown.
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i))
                shown << table->model()->headerData(i, Qt::Horizontal).toString();
        // A set keeps one of each text, so the two sizes agree only if no visible title occurs
        // twice.
        QCOMPARE(shown.size(), QSet<QString>(shown.begin(), shown.end()).size());
    }

    // Under English the express types show their English names where the
    // reference table has one; the record and the request keep the prd_id.
    void englishBusinessNames()
    {
        QSqlQuery q(m_f->database()->systemDatabase());
        // Types other than 1 and 2 get an empty English name, which gives type 9 the fallback to
        // its own name.
        QVERIFY(q.exec(QStringLiteral("update express_business_table set business_en_name = "
                                      "case prd_id when 1 then 'Standard Express' when 2 then "
                                      "'Next Day' else '' end")));
        // The language is set before the page is built anew, as the express type box is filled
        // from it then.
        GlobalData::instance()->language = GlobalData::Language_English;
        m_page.reset();
        makePage();
        QVERIFY(m_f->addRecords(3));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set express_type = '9' where waybill_no = 'KX0000000003'"));
        page()->refreshConfigurations();
        auto *box = child<QComboBox>(page(), "expressTypeBox");
        QStringList texts;
        // The text is paired with the id behind it, so a translated name attached to the wrong
        // type would fail here. The blank choice has no id.
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) + '|' + box->itemData(i).toString();
        // Type 9 has no English name: its own name stays.
        QCOMPARE(texts, (QStringList{"----|", "Standard Express|1", "Next Day|2",
                                     QStringLiteral("高铁急送|9")}));
        auto *m = page()->model();
        QCOMPARE(m->index(0, 10).data().toString(), QStringLiteral("高铁急送"));
        QCOMPARE(m->index(1, 10).data().toString(), QStringLiteral("Standard Express"));

        // The three records were needed for the list only. Without them the comparisons further
        // down see just the weighing made here.
        QVERIFY(m_f->database()->exec("delete from tb_weight_data_review"));
        typedWeighing("KX0000000001");
        box->setCurrentIndex(2);
        // The name is read from the reference table and not written out here. The check that it
        // differs from "Next Day" matters, because otherwise the log line could not show which of
        // the two was used.
        QVERIFY(q.exec(QStringLiteral("select business_name from express_business_table where prd_id = 2")));
        QVERIFY(q.next());
        const QString chineseName = q.value(0).toString();
        QVERIFY(!chineseName.isEmpty() && chineseName != QLatin1String("Next Day"));
        {
            // The log keeps the stored (Chinese) name, not the one shown.
            ClientLogCapture log;
            // The capture has to be alive during the click, as the line is logged while the
            // weighing is submitted. It must appear exactly once.
            QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
            const QString line = QStringLiteral("运单号：KX0000000001，业务类型：") + chineseName;
            QVERIFY2(log.count(line) == 1, qPrintable(log.all()));
        }
        QTRY_COMPARE(m_f->records("submit_status").size(), 1);
        waitForRun();
        QCOMPARE(m_f->records("waybill_no,express_type"), QStringList{"KX0000000001|2"});
        QCOMPARE(lastWeighing(m_f->gateway()).value("expressType").toString(), QStringLiteral("2"));
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
        // init() does not reset this table and the fixture is shared, so the English names are
        // emptied again here for the cases that follow.
        QVERIFY(q.exec(QStringLiteral("update express_business_table set business_en_name = ''")));
    }

    // A weighing whose answer is lost and whose look fails too, under
    // English: its record keeps the page's notes in Chinese, as they are
    // stored whatever the language; the list reads them in English.
    void notesStoredInChineseUnderEnglish()
    {
        const CatalogueScope english(2);
        QVERIFY(english.isValid());
        m_page.reset();
        makePage();
        // Both faults strike once: the submission gets no answer, and the query that should clear
        // it up gets an error page. Only then is the outcome left open.
        m_f->gateway().setFault(kSubmit, SandboxFault::dropConnection().times(1));
        m_f->gateway().setFault(kSettleSearch,
                                SandboxFault::httpStatus(500, "<html>500</html>").times(1));
        answerBoxes(1);
        typedWeighing("KX0000000077", "2.5");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        // The query is awaited before asking whether the settler is busy. Asked too early, it
        // could be idle simply because it had not begun.
        QTRY_COMPARE(m_f->gateway().requestCount(kSettleSearch), 1);
        waitForRun();
        QTRY_VERIFY(!page()->settler()->isBusy());
        // State 2 keeps the weighing open in the file, and the stored note warns against sending
        // it a second time.
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{QStringLiteral("KX0000000077|2|提交结果未知，请稍后查询，勿重复提交")});
        // Column 4 is the note. Text and tooltip both give the translation, while the record
        // compared above keeps the Chinese.
        const QModelIndex note = page()->model()->index(0, 4);
        const QString shown = QStringLiteral("Outcome unknown: query it later, and do not submit it "
                                             "again");
        QCOMPARE(note.data().toString(), shown);
        QCOMPARE(note.data(Qt::ToolTipRole).toString(), shown);
        QCOMPARE(shownBoxes().size(), 1);
        QVERIFY2(shownBoxes().first().contains(QStringLiteral("the outcome of 1 weighing is unknown")),
                 qPrintable(shownBoxes().first()));
    }

    // A weighing kept for review has state 2, no server id, no request and no sound. Submitting
    // the same waybill later must overwrite that record, or the parcel would be listed twice.
    void reviewThenSubmitReplaces()
    {
        tick("manualCheckBox");
        typedWeighing("KX0000000005", "3");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QCOMPARE(m_f->records("waybill_no,submit_status,ser_seq_id"),
                 QStringList{"KX0000000005|2|"});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
        QCOMPARE(page()->soundsPlayed(), 0);
        // This second click unticks the box, so the next submission is sent and not kept for
        // review again.
        tick("manualCheckBox");
        typedWeighing("KX0000000005", "3.5");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        waitForRun();
        // Still a single row, now with state 1 and the new weight 3.5 in place of 3.
        QTRY_COMPARE(m_f->records("waybill_no,submit_status,actual_weight"),
                     QStringList{"KX0000000005|1|3.5"});
    }

    void weighingNeverLost_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("record"); // waybill, state, weight, card, way, remark
        // The record expected where the gateway took the weighing but its answer was unusable:
        // state 1, no remark, the same as after a normal answer.
        const QString taken = QStringLiteral("KX0000000009|1|2.5|7551234567|2|");
        QTest::newRow("dropped connection") << SandboxFault::dropConnection() << "" << taken;
        QTest::newRow("refused") << SandboxFault::failure("0999", QStringLiteral("系统繁忙"))
                                 << "系统繁忙"
                                 << QStringLiteral("KX0000000009|2|2.5|7551234567|2|系统繁忙");
        // Refused without a reason: the page's own note, stored as written.
        QTest::newRow("refused without a reason")
            << SandboxFault::rewritten([](QJsonObject &reply) {
                   // Success is false, the message is empty and the object is null, so the reply
                   // refuses without giving the page any words of its own to show or store.
                   reply["success"] = false;
                   reply["errorMessage"] = QString();
                   reply["obj"] = QJsonValue();
               })
            << "服务器数据异常。"
            << QStringLiteral("KX0000000009|2|2.5|7551234567|2|服务器数据异常。");
        QTest::newRow("no JSON") << SandboxFault::rawBody("<html>502</html>") << "" << taken;
        // Valid JSON that claims success but names the weighing neither as accepted nor as failed.
        // It must be treated like an answer that never came, not as an acceptance.
        QTest::newRow("missing from both arrays") << SandboxFault::rawBody(
            R"({"success":true,"errorCode":"","errorMessage":"","obj":{"succWeight":[],"failWeight":[]}})")
                                                  << "" << taken;
    }

    // The weighing is in the file before it goes. A refusal keeps it
    // unsubmitted with the reason; a reply that answers nothing (the gateway
    // took it meanwhile) is settled by the gateway's record of it.
    void weighingNeverLost()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(QString, box);
        QFETCH(QString, record);
        m_f->gateway().setFault(kSubmit, fault);
        if (!box.isEmpty())
            answerBoxes(1);
        tick("soundBox");
        typedWeighing("KX0000000009", "2.5");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->records("waybill_no").size(), 1);
        waitForRun();
        // After the run the settler may still be asking for the gateway's record, and the state
        // compared next is final only when it is done.
        QTRY_VERIFY(!page()->settler()->isBusy());
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight,customer_code,weight_type,"
                              "operation_msg"),
                 QStringList{record});
        // One request in every row: an unclear answer is settled by asking, not by sending the
        // weighing again, which could book the parcel twice.
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        // The sound follows the settled outcome, so a lost answer for a weighing the gateway did
        // take ends with the success sound and without a box.
        QVERIFY(page()->lastSoundFile().endsWith(box.isEmpty() ? "weight_success.mp3"
                                                               : "weight_fail.mp3"));
        QCOMPARE(shownBoxes(),
                 box.isEmpty() ? QStringList() : QStringList{QStringLiteral("提示|") + box});
    }

    void replyWaybillShapes_data()
    {
        QTest::addColumn<QString>("shape"); // of the answer's "waybillNo"
        QTest::newRow("text") << "text";
        QTest::newRow("null") << "null";
        QTest::newRow("empty text") << "empty";
        QTest::newRow("object") << "object";
        QTest::newRow("array") << "array";
        QTest::newRow("another waybill") << "another";
    }

    // The answer names its weighing by "waybillNo". One that names none, or a
    // waybill the weighing did not send, replaces no record (not the fetched
    // one without a number): it is no answer, and the gateway's record of the
    // weighing, asked for, takes its place.
    void replyWaybillShapes()
    {
        QFETCH(QString, shape);
        // A record without a waybill number is there from the start. If an answer with an empty or
        // null number were matched by that number, it would overwrite this one, so its weight 9.9
        // and its note must come out unchanged.
        QVERIFY(m_f->database()->exec(
            "insert into tb_weight_data_review (ser_seq_id, waybill_no, submit_status, "
            "actual_weight, operation_msg, weight_time) values ('', '', '2', '9.9', '无单号记录', ?)",
            {QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")}));
        // "text" is missing on purpose: that row leaves the gateway's answer as it is and serves
        // as the normal case beside the five altered ones.
        const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                               {"empty", QString()},
                                               {"object", QJsonObject{{"no", "KX0000000021"}}},
                                               {"array", QJsonArray{"KX0000000021"}},
                                               {"another", "KX0000000022"}};
        if (other.contains(shape)) {
            const QJsonValue named = other.value(shape);
            // The value is captured by copy because the function runs when the gateway answers,
            // after this block has ended.
            m_f->gateway().setFault(kSubmit, SandboxFault::rewritten([named](QJsonObject &reply) {
                                        // Qt's JSON objects and arrays are values, so each level
                                        // is copied out, changed and put back. Leaving out one of
                                        // the assignments at the end would send the answer
                                        // unaltered.
                                        QJsonObject obj = reply.value("obj").toObject();
                                        QJsonArray list = obj.value("succWeight").toArray();
                                        QJsonObject first = list.at(0).toObject();
                                        first["waybillNo"] = named;
                                        list[0] = first;
                                        obj["succWeight"] = list;
                                        reply["obj"] = obj;
                                    }));
        }
        typedWeighing("KX0000000021", "2.5");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
        waitForRun();
        QTRY_VERIFY(!page()->settler()->isBusy());
        // The normal answer needs no query. Each altered one needs exactly one, which shows that
        // the answer was set aside and not stored under whatever it named.
        QCOMPARE(m_f->gateway().requestCount(kSettleSearch), shape == "text" ? 0 : 1);
        // In the order of their numbers: the record without one first.
        const QStringList records =
            m_f->records("waybill_no,submit_status,actual_weight,operation_msg");
        QCOMPARE(records, (QStringList{QStringLiteral("|2|9.9|无单号记录"),
                                       QStringLiteral("KX0000000021|1|2.5|")}));
    }

    // A weighing made while the run before it is on its way goes after it,
    // and both are stored with their answers.
    void twoWeighingsOfOneRunStored()
    {
        // The second weighing is made once the gateway has the first one's
        // request: its answer reaches the page only after that.
        int submits = 0;
        bool secondWhileFirstOut = false;
        int storedWhileFirstOut = 0;
        // Queued, so the second weighing is made from the event loop and not inside the gateway's
        // signal. With the page as context, the call is dropped if the page is gone.
        const QMetaObject::Connection second = connect(
            &m_f->gateway(), &SandboxGateway::requestReceived, page(),
            [&](const QString &, const QString &path) {
                // The counter rises only for submissions, and only the first one acts. The second
                // weighing's own request raises it to 2 and returns here, otherwise each weighing
                // would set off another.
                if (path != kSubmit || ++submits != 1)
                    return;
                secondWhileFirstOut = page()->weighingsOnTheirWay();
                typedWeighing("KX0000000012", "2");
                QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
                // Expected to be 2: the second weighing is already in the file while it waits its
                // turn, so it would not be lost if the first run failed.
                storedWhileFirstOut = m_f->records("waybill_no,submit_status").size();
            },
            Qt::QueuedConnection);
        typedWeighing("KX0000000011", "1");
        QTest::mouseClick(child<QPushButton>(page(), "submitButton"), Qt::LeftButton);
        QVERIFY(page()->requestThread()->isRunning());
        // Covers both runs, since weighings still waiting count as on their way.
        waitForRun();
        // The function refers to local variables of this case, so it must be cut off before they
        // go out of scope.
        disconnect(second);
        QVERIFY(secondWhileFirstOut);
        QCOMPARE(storedWhileFirstOut, 2);
        QCOMPARE(m_f->records("waybill_no,submit_status,actual_weight"),
                 (QStringList{"KX0000000011|1|1", "KX0000000012|1|2"}));
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 2);
    }

    void screenshot()
    {
        ClientFontScope font;
        QVERIFY(m_f->addRecords(12));
        // Gives the picture a refused record with its reason, and the next statement an
        // unsubmitted one without a server id, beside the accepted ones.
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '0', operation_msg = '运单号不存在' "
                    "where waybill_no = 'KX0000000003'"));
        QVERIFY(m_f->database()->exec(
                    "update tb_weight_data_review set submit_status = '2', ser_seq_id = '' "
                    "where waybill_no = 'KX0000000004'"));
        page()->refreshConfigurations();
        child<QLineEdit>(page(), "weightEdit")->setText("1.250");
        typeInto(child<QLineEdit>(page(), "waybillEdit"), "KX0000000099");
        tick("lightWeightBox");
        setSizes("30", "20", "15");
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + "/weighing-page.png"));
        // 30 x 20 x 15 is 9000, so the case still checks a result when no picture is asked for.
        QCOMPARE(child<QLineEdit>(page(), "volumeEdit")->text(), QStringLiteral("9000.00"));
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in this .cpp, so its
// generated code has to be compiled together with it.
NQP_TEST_MAIN(WeighingPageTest)
#include "tst_weighingpage.moc"
