// The child waybills page settling an add whose answer never came where more
// than that one add is at work: an add of several mothers while the earlier
// add of one is unsettled, another account adding to the same mother at
// another workstation, a clock moved while an add is out or wrong when it
// went, an add a week old settled with a recent one, a page opened hours
// before the add, an add under a client code that is not the mother's, a
// file whose unsettled adds cannot be read. Real sandbox over
// HTTPS (the other workstation posts to it with its own session), real
// encrypted files. The page and the gateway keep noon of China's today (the
// page lists China's days, and the orders were made a while before now);
// the tests move the page's wall clock and steady clock from there.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "ChinaNoon.h"
#include "GatewayTestSupport.h"
#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"
#include "support/ToolFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "database/DisplaySettings.h"
#include "database/UnsettledChildAdds.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "print/SqlTableModel.h"
#include "tool/ChildAddSettler.h"
#include "tool/ChildPrintWidget.h"

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kAdd = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35");
const QString kArea = QStringLiteral("childPrint");
const QString kCode = QStringLiteral("7551234567");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kTimeoutMs = 3000;
constexpr qint64 kDay = 24 * 3600;

// An order of the gateway made secsAgo seconds before the gateway's now.
QJsonObject order(const QString &seqId, const QString &number, const QString &parent = {},
                  qint64 secsAgo = 3600)
{
    QJsonObject o = childOrder(seqId, number, parent, kCode, double(sandboxNowMSecs() - secsAgo * 1000));
    o["parcelQuantity"] = 1;
    return o;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const QString kSettled = QStringLiteral(
    "增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，"
    "已显示在列表中，其中%2条是这次增加的子单，已勾选。\n请核对后点击“打印”，"
    "不要再次增加，以免重复生成子单。");
const QString kNotYet = QStringLiteral(
    "增加子单没有收到服务器的结果，已向服务器查询母单的子单：暂未找到这次增加的子单，"
    "服务器可能仍在处理，母单%1的结果未知。\n请稍后点击“查询”核对母单的子单，不要重新提交，"
    "以免重复生成子单。");
const QString kNothingMade =
    QStringLiteral("增加子单没有收到服务器的结果，已向服务器查询母单的子单：没有新生成的子单"
                   "（服务器上共有子单%1条，已显示在列表中）。\n如仍需增加子单，请重新提交。");
const QString kUnclear = QStringLiteral(
    "增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，已显示在"
    "列表中。母单%2新增的子单共%3条，多于这次要增加的数量，可能有其他账号或电脑同时为其增加了"
    "子单，无法分辨哪些是这次增加的，均未勾选。\n请核对后勾选需要打印的子单，不要再次增加，"
    "以免重复生成子单。");
const QString kHeld = QStringLiteral(
    "母单%1上次增加子单的结果未知，已先向服务器查询（结果见上）；这次为母单%2增加子单的请求"
    "没有提交。\n请核对后，只为仍需增加子单的母单重新提交。");
const QString kUnknown = QStringLiteral(
    "增加子单没有收到服务器的结果，查询母单的子单也没有成功，子单是否已生成未知。\n"
    "请稍后点击“查询”核对母单的子单后再增加，以免重复生成子单。");
const QString kUnread = QStringLiteral(
    "读取上次增加子单的记录失败，无法确认母单上次增加子单的结果，这次增加子单没有提交。\n"
    "请稍后再试。");
const QString kQueryUnread = QStringLiteral(
    "读取上次增加子单的记录失败，无法核对母单上次增加子单的结果。\n"
    "请稍后再次点击“查询”核对，不要重新提交。");

QString box(const QString &text)
{
    return QStringLiteral("提示|") + text;
}

} // namespace

class TestChildAddSettle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addOfSeveralMothersWithOneUnsettled();
    void anotherAccountAddsToTheMother_data();
    void anotherAccountAddsToTheMother();
    void clockMovedWhileTheAddIsOut_data();
    void clockMovedWhileTheAddIsOut();
    void addAWeekOld();
    void addsOfOtherTimesAreAskedApart();
    void queryFromBeforeTheAddsListSettlesNothing();
    void addUnderAnotherClientCode();
    void unreadableRecords_data();
    void unreadableRecords();
    void queryKeepsTheNoteOfUnreadableAdds();
    void failedQueryBeforeShowsTheAddsMothers();

private:
    void seed(const QJsonArray &orders) { m_fx->gateway.state(kArea)["orders"] = orders; }
    void waitIdle(ChildPrintWidget &page) { QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 30000); }
    QStringList gatewayChildren(const QString &number);
    // The file's unsettled adds fail to read; a write still goes through.
    void makeRecordsUnreadable();
    std::unique_ptr<ChildPrintWidget> newPage();
    void startAdd(ChildPrintWidget &page, const QString &count, const QString &numbers);
    // Calls act once, when the next request of path reaches the gateway.
    void onArrival(const QString &path, std::function<void()> act);
    void onAddArrival(std::function<void()> act) { onArrival(kAdd, std::move(act)); }
    // The fault on path from the add's arrival on.
    void faultAfterAdd(const QString &path, const SandboxFault &fault);
    // Another account, at another workstation, adds count children to the
    // mother; the reply comes later (otherReply).
    void otherAccountAdds(const QString &mother, int count);
    QStringList ticked()
    {
        return sorted(userColumn(m_fx->db(),
                                 "select ser_seq_id from tb_child_print where select_status = 1"));
    }
    QStringList unsettledInFile()
    {
        return sorted(userColumn(m_fx->db(), "select mother from child_add_unsettled"));
    }

    std::unique_ptr<PrintRunFixture> m_fx;
    // The page's wall clock ahead of the gateway's by secs.
    void setPageAhead(qint64 secs) { m_clock.setSecs(m_noonSecs + secs); }

    qint64 m_noonSecs = 0; // the gateway's clock ahead of the real one
    AheadClock m_clock; // the page's wall clock, which a test moves
    ManualSteadyClock m_steady;
    QNetworkAccessManager *m_other = nullptr;
    QPointer<QNetworkReply> m_otherReply;
};

void TestChildAddSettle::init()
{
    m_fx = std::make_unique<PrintRunFixture>();
    QVERIFY(m_fx->isValid());
    displayColumnFlags.clear();
    DialogAnswers::clear();
    GlobalData::instance()->setLastClientCodes(kCode); // no recent-codes request
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    m_noonSecs = msecsToChinaNoon() / 1000;
    sandboxSetClockOffset(m_noonSecs * 1000);
    setPageAhead(0);
    Clock::install(&m_clock);
    SteadyClock::install(&m_steady);
    registerTestSession(m_fx->gateway, QStringLiteral("sub-token"), QStringLiteral("sub01"));
    m_other = new QNetworkAccessManager(this);
}

void TestChildAddSettle::cleanup()
{
    Clock::install(nullptr);
    SteadyClock::install(nullptr);
    sandboxSetClockOffset(0);
    DialogAnswers::clear();
    delete m_other;
    m_other = nullptr;
    m_fx.reset();
}

QStringList TestChildAddSettle::gatewayChildren(const QString &number)
{
    QStringList out;
    for (const QJsonValue &v : m_fx->gateway.state(kArea).value("orders").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("waybillType").toInt() == 1 && o.value("parentWaybill").toString() == number)
            out << o.value("seqId").toString();
    }
    return sorted(out);
}

std::unique_ptr<ChildPrintWidget> TestChildAddSettle::newPage()
{
    auto page = std::make_unique<ChildPrintWidget>(m_fx->db());
    page->requester()->setTimeout(kTimeoutMs);
    page->runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    return page;
}

void TestChildAddSettle::startAdd(ChildPrintWidget &page, const QString &count,
                                  const QString &numbers)
{
    page.numbersEdit()->setText(numbers);
    page.countEdit()->setText(count);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
}

void TestChildAddSettle::onArrival(const QString &path, std::function<void()> act)
{
    auto *gateway = &m_fx->gateway;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(gateway, &SandboxGateway::requestReceived, this,
                          [path, act, connection](const QString &, const QString &arrived) {
                              if (arrived != path)
                                  return;
                              QObject::disconnect(*connection);
                              act();
                          });
}

void TestChildAddSettle::faultAfterAdd(const QString &path, const SandboxFault &fault)
{
    auto *gateway = &m_fx->gateway;
    onAddArrival([gateway, path, fault] { gateway->setFault(path, fault); });
}

void TestChildAddSettle::otherAccountAdds(const QString &mother, int count)
{
    QNetworkRequest request(QUrl(m_fx->gateway.url(kAdd)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(SandboxGateway::testCertificateFile()));
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("token", "sub-token");
    const QJsonObject body{{"waybillNos", QJsonArray{mother}},
                           {"parcelQuantity", count},
                           {"clientCode", kCode}};
    m_otherReply = m_other->post(request, QJsonDocument(body).toJson());
}

// The earlier add of the first mother is unsettled (its answer and the
// query after it lost). The clerk adds one child to the first and second
// mother: the page settles the first mother's add and sends nothing, and
// says so: which mothers it asked for, that the add went for none. The
// clerk then adds to the second alone: each mother has the children asked
// for, none twice.
void TestChildAddSettle::addOfSeveralMothersWithOneUnsettled()
{
    seed({order("M1", childMother(1)), order("M2", childMother(2))});
    m_fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
    faultAfterAdd(kQuery1, SandboxFault::dropConnection().times(1));
    ClientFontScope font;
    auto page = newPage();
    page->resize(1400, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);

    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "1", childMother(1) + "," + childMother(2));
    waitIdle(*page);
    saveToolPicture(page.get(), QStringLiteral("child_add_held"));
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(toolShownBoxes().last(),
             box(kSettled.arg(2).arg(2) + "\n\n"
                 + kHeld.arg(childMother(1), childMother(1) + "、" + childMother(2))));
    QVERIFY(unsettledInFile().isEmpty());
    QCOMPARE(ticked(), gatewayChildren(childMother(1)));
    QCOMPARE(gatewayChildren(childMother(2)).size(), 0);

    startAdd(*page, "1", childMother(2));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    QCOMPARE(gatewayChildren(childMother(2)).size(), 1);
}

void TestChildAddSettle::anotherAccountAddsToTheMother_data()
{
    QTest::addColumn<bool>("oursMade"); // the gateway acted on this add (its answer lost)
    QTest::addColumn<int>("othersCount");
    QTest::newRow("this add made, the other's one besides") << true << 1;
    QTest::newRow("this add never made, the other's three") << false << 3;
}

// The clerk adds two children to a mother; while its answer is out, a
// sub-account at another workstation adds to the same mother. The children
// name nobody: more new ones than asked cannot be told apart, so none is
// ticked or printed here, every one is shown, and the clerk is told so and
// not to add again; the add stays unsettled while it may still arrive. The
// gateway's print counts of the other's children are not touched.
void TestChildAddSettle::anotherAccountAddsToTheMother()
{
    QFETCH(bool, oursMade);
    QFETCH(int, othersCount);
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, oursMade ? SandboxFault::dropConnection().times(1)
                                          : SandboxFault::actLate(3600 * 1000).times(1));
    // The settling query is read at the gateway once the other add is made.
    faultAfterAdd(kQuery1, SandboxFault::actLate(1500).times(1));
    onAddArrival([this, othersCount] { otherAccountAdds(childMother(1), othersCount); });
    auto page = newPage();
    int dialogs = 0;
    page->runPrintDialog = [&](PrintBillDialog *) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QVERIFY(m_otherReply);
    QTRY_VERIFY_WITH_TIMEOUT(m_otherReply->isFinished(), 10000);
    QCOMPARE(m_otherReply->error(), QNetworkReply::NoError);

    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), (oursMade ? 2 : 0) + othersCount);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2); // this workstation's and the other's
    QCOMPARE(toolShownBoxes(),
             QStringList{box(kUnclear.arg(children.size()).arg(childMother(1)).arg(children.size()))});
    QCOMPARE(sorted(userColumn(m_fx->db(),
                               "select ser_seq_id from tb_child_print where ser_seq_id != 'M1'")),
             children);
    QVERIFY(ticked().isEmpty());
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});
    QCOMPARE(dialogs, 0);

    // Printing asks for a tick first; nothing is printed again here.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    waitIdle(*page);
    QCOMPARE(dialogs, 0);
    for (const QJsonValue &v : m_fx->gateway.state(kArea).value("orders").toArray())
        if (v.toObject().value("waybillType").toInt() == 1)
            QCOMPARE(v.toObject().value("printStatus").toInt(), 0);
}

void TestChildAddSettle::clockMovedWhileTheAddIsOut_data()
{
    QTest::addColumn<QString>("change");
    // Children the settling lists: from a day before the gateway's time of
    // the list before, whatever this computer's clock says.
    QTest::addColumn<int>("listed");
    QTest::newRow("set forward past the bound while the add is held") << "forward" << 0;
    QTest::newRow("set back a day after the add went") << "back" << 2;
    QTest::newRow("set back a week after the add went") << "week back" << 2;
    QTest::newRow("a day ahead when it went, set right after") << "ahead" << 2;
}

// The page's clock moves while an add is out. Forward past the bound while
// the add is held at the gateway: the add may still arrive (only seconds
// went by), so nothing invites a resubmit until the bound has passed in
// time. Back a day or a week, or right again after being a day ahead when
// the add went: the settling finds exactly the children the add made (not
// an older child of the mother from before the range the list before
// covered) and ticks them.
void TestChildAddSettle::clockMovedWhileTheAddIsOut()
{
    QFETCH(QString, change);
    QFETCH(int, listed);
    QJsonObject m1 = order("M1", childMother(1), {}, 7 * kDay);
    m1["allWaybillNo"] = childMother(1) + ",KX900000002,KX900000001";
    m1["parcelQuantity"] = 3;
    // Children made six and a half and five and a half days ago.
    seed({m1, order("CX", "KX900000002", childMother(1), 6 * kDay + 12 * 3600),
          order("C0", "KX900000001", childMother(1), 5 * kDay + 12 * 3600)});
    auto page = newPage();
    if (change == "forward") {
        m_fx->gateway.setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
        onAddArrival([this] { setPageAhead(ChildAddSettle::kMayArriveSecs + 60); });
    } else {
        m_fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
        if (change == "ahead")
            setPageAhead(kDay);
        onAddArrival([this, change] {
            setPageAhead(change == "back" ? -kDay : change == "week back" ? -7 * kDay : 0);
        });
    }
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    if (change != "forward") {
        QStringList made = gatewayChildren(childMother(1));
        made.removeAll("C0");
        made.removeAll("CX");
        QCOMPARE(made.size(), 2);
        QCOMPARE(toolShownBoxes(), QStringList{box(kSettled.arg(listed).arg(2))});
        QCOMPARE(ticked(), made);
        QVERIFY(unsettledInFile().isEmpty());
        return;
    }
    QCOMPARE(toolShownBoxes(), QStringList{box(kNotYet.arg(childMother(1)))});

    // The clerk clicks again: still unknown, nothing sent.
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QVERIFY(toolShownBoxes().last().startsWith(box(kNotYet.arg(childMother(1)))));
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});

    // Once the bound has passed in time, nothing new is final.
    m_steady.advanceSecs(ChildAddSettle::kMayArriveSecs + 1);
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QVERIFY(toolShownBoxes().last().startsWith(box(kNothingMade.arg(listed))));
    QVERIFY(unsettledInFile().isEmpty());
}

// An add went a week ago from an earlier run; its answer never came and
// nothing settled it since. Its two children, made then, are found and
// ticked when the clerk next adds to the mother (beside the child from
// before it); the add is not sent again.
void TestChildAddSettle::addAWeekOld()
{
    const qint64 week = 7 * kDay;
    QJsonObject m1 = order("M1", childMother(1), {}, week + kDay);
    seed({m1, order("C0", "KX900000001", childMother(1), week + 3600),
          order("C1", "KX900000002", childMother(1), week - 60),
          order("C2", "KX900000003", childMother(1), week - 60)});
    UnsettledChildAdd add;
    add.mother = childMother(1);
    add.clientCode = kCode;
    add.count = 2;
    add.sentAt = Clock::now().addSecs(-week);
    add.before = QStringList{"KX900000001"};
    QVERIFY(UnsettledChildAdds::write(m_fx->db()->userDatabase(), {add}));

    auto page = newPage();
    QVERIFY(page->addUnsettled());
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QCOMPARE(toolShownBoxes(),
             QStringList{box(kSettled.arg(3).arg(2) + "\n\n"
                             + kHeld.arg(childMother(1), childMother(1)))});
    QCOMPARE(ticked(), (QStringList{"C1", "C2"}));
    QVERIFY(unsettledInFile().isEmpty());
}

// Two adds from earlier runs are unsettled: one of the first mother a week
// ago, one of the second a minute ago, whose mother holds a child older than
// the list taken before that add. The clerk adds to both: each add is asked
// for over its own range, so that old child is not taken for one the recent
// add made; the children each add made are ticked, and nothing is sent.
void TestChildAddSettle::addsOfOtherTimesAreAskedApart()
{
    const qint64 week = 7 * kDay;
    seed({order("M1", childMother(1), {}, week + 2 * kDay),
          order("C0", "KX900000001", childMother(1), week + 3600),
          order("C1", "KX900000002", childMother(1), week - 60),
          order("C2", "KX900000003", childMother(1), week - 60),
          order("M2", childMother(2), {}, week + 2 * kDay),
          order("D0", "KX900000004", childMother(2), 6 * kDay + 12 * 3600),
          order("D1", "KX900000005", childMother(2), 30),
          order("D2", "KX900000006", childMother(2), 30)});
    UnsettledChildAdd old;
    old.mother = childMother(1);
    old.clientCode = kCode;
    old.count = 2;
    old.sentAt = Clock::now().addSecs(-week);
    old.before = QStringList{"KX900000001"};
    UnsettledChildAdd recent = old;
    recent.mother = childMother(2);
    recent.sentAt = Clock::now().addSecs(-60);
    recent.before.clear(); // its list began six days before it went
    QVERIFY(UnsettledChildAdds::write(m_fx->db()->userDatabase(), {old, recent}));

    auto page = newPage();
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "1", childMother(1) + "," + childMother(2));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
    const QString both = childMother(1) + "、" + childMother(2);
    QCOMPARE(toolShownBoxes(),
             QStringList{box(kSettled.arg(5).arg(4) + "\n\n" + kHeld.arg(both, both))});
    QCOMPARE(ticked(), (QStringList{"C1", "C2", "D1", "D2"}));
    QVERIFY(unsettledInFile().isEmpty());
}

// The page was opened at one in the morning (its range may start six days
// before that); the clerk adds at one in the afternoon, and the add's answer
// is lost, as is the settling query's. A query of the mother from the
// range's first hour lists a child older than the list taken before the add:
// it settles nothing, as that child would pass for one the add made. A query
// from within that list's range settles it: the add's children are ticked.
void TestChildAddSettle::queryFromBeforeTheAddsListSettlesNothing()
{
    // The page's days end with the day after the gateway's: the gateway
    // stamps the add's children within them.
    const QDateTime gatewayNow = QDateTime::fromMSecsSinceEpoch(sandboxNowMSecs());
    const QDate day = gatewayNow.date().addDays(1);
    const auto setPageTime = [this, day](int hour) {
        m_clock.setSecs(QDateTime::currentDateTime().secsTo(QDateTime(day, QTime(hour, 0))));
    };
    const QDateTime oldChildMade(day.addDays(-6), QTime(3, 0));
    seed({order("M1", childMother(1)),
          order("C0", "KX900000001", childMother(1), oldChildMade.secsTo(gatewayNow))});
    setPageTime(1);
    auto page = newPage();
    setPageTime(13);
    m_fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
    faultAfterAdd(kQuery1, SandboxFault::dropConnection().times(1));
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(toolShownBoxes(), QStringList{box(kUnknown)});
    QStringList made = gatewayChildren(childMother(1));
    made.removeAll("C0");
    QCOMPARE(made.size(), 2);

    DialogAnswers::queueMessageBox(0);
    page->numbersEdit()->setText(childMother(1));
    page->startEdit()->setDateTime(page->startEdit()->minimumDateTime());
    QCOMPARE(page->startEdit()->dateTime().date(), day.addDays(-6));
    QTest::mouseClick(page->queryButton(), Qt::LeftButton);
    waitIdle(*page);
    QCOMPARE(sorted(userColumn(m_fx->db(), "select ser_seq_id from tb_child_print")),
             sorted(gatewayChildren(childMother(1)) + QStringList{"M1"}));
    QCOMPARE(toolShownBoxes(), QStringList{box(kUnknown)});
    QVERIFY(ticked().isEmpty());
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});

    page->startEdit()->setDateTime(QDateTime(day.addDays(-5), QTime(0, 0)));
    QTest::mouseClick(page->queryButton(), Qt::LeftButton);
    waitIdle(*page);
    QCOMPARE(toolShownBoxes(), (QStringList{box(kUnknown), box(kSettled.arg(2).arg(2))}));
    QCOMPARE(ticked(), made);
    QVERIFY(unsettledInFile().isEmpty());
}

// The clerk adds under a client code that is not the mother's; the answer
// is lost. The children carry the mother's code: the settling asks for the
// mother's orders of every code, finds them and ticks them; the add goes
// once.
void TestChildAddSettle::addUnderAnotherClientCode()
{
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
    auto page = newPage();
    page->clientCodeBox()->setEditText(QStringLiteral("9990001111"));
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.lastRequest(kAdd).jsonBody().value("clientCode").toString(),
             QStringLiteral("9990001111"));
    QCOMPARE(m_fx->gateway.lastRequest(kQuery1).jsonBody().value("clientCode").toString(),
             QString());
    QCOMPARE(toolShownBoxes(), QStringList{box(kSettled.arg(2).arg(2))});
    QCOMPARE(ticked(), gatewayChildren(childMother(1)));
    QVERIFY(unsettledInFile().isEmpty());

    // Settled: the next add goes as ever.
    startAdd(*page, "1", childMother(1));
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 3);
}

void TestChildAddSettle::makeRecordsUnreadable()
{
    DatabaseOperator *db = m_fx->db();
    QVERIFY(db->exec("alter table child_add_unsettled rename to child_add_kept"));
    QVERIFY(db->exec("create view child_add_unsettled (mother, client_code, parcel_count, "
                     "sent_at, before_children, found_children) as select * from child_add_kept "
                     "union all select abs(-9223372036854775808), null, null, null, null, null"));
    QVERIFY(db->exec("create trigger child_add_write instead of insert on child_add_unsettled "
                     "begin insert or replace into child_add_kept values (new.mother, "
                     "new.client_code, new.parcel_count, new.sent_at, new.before_children, "
                     "new.found_children); end"));
    bool ok = true;
    QVERIFY(UnsettledChildAdds::load(db->userDatabase(), {}, &ok).isEmpty());
    QVERIFY(!ok);
}

void TestChildAddSettle::unreadableRecords_data()
{
    QTest::addColumn<QString>("when"); // the records turn unreadable
    QTest::newRow("before the add") << "before";
    QTest::newRow("once the add went") << "add";
    QTest::newRow("while the settling query is out") << "query";
}

// The file's unsettled adds cannot be read (while a write still goes
// through). Before an add, with the earlier add of the mother unsettled: the
// add stops and says so, nothing goes to the gateway, and the earlier add's
// record keeps what the mother held before it. Once an add went and its
// answer was lost, or while the query that settles it is out: the clerk is
// told its outcome is unknown, not nothing, and its record stays.
void TestChildAddSettle::unreadableRecords()
{
    QFETCH(QString, when);
    seed({order("M1", childMother(1))});
    if (when == "before") {
        UnsettledChildAdd add;
        add.mother = childMother(1);
        add.clientCode = kCode;
        add.count = 2;
        add.sentAt = Clock::now().addSecs(-60);
        add.before = QStringList{"KX900000001"};
        QVERIFY(UnsettledChildAdds::write(m_fx->db()->userDatabase(), {add}));
        makeRecordsUnreadable();
    } else {
        m_fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
        if (when == "add")
            onAddArrival([this] { makeRecordsUnreadable(); });
        else
            onAddArrival([this] { onArrival(kQuery1, [this] { makeRecordsUnreadable(); }); });
    }

    auto page = newPage();
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    if (when != "before") {
        QCOMPARE(toolShownBoxes(), QStringList{box(kUnknown)});
        QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
        QCOMPARE(m_fx->gateway.requestCount(kQuery1), when == "add" ? 1 : 2);
        QVERIFY(ticked().isEmpty());
        QCOMPARE(userColumn(m_fx->db(), "select mother from child_add_kept"),
                 QStringList{childMother(1)});
        return;
    }
    QCOMPARE(toolShownBoxes(), QStringList{box(kUnread)});
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 0);
    QCOMPARE(userColumn(m_fx->db(), "select before_children from child_add_kept"),
             QStringList{"[\"KX900000001\"]"});
}

// The file's unsettled adds cannot be read when the clerk queries the mother
// of an unsettled add: the list comes, but nothing is settled by it, so the
// red note of the add stays, the clerk is told the add could not be checked,
// and its record is kept.
void TestChildAddSettle::queryKeepsTheNoteOfUnreadableAdds()
{
    seed({order("M1", childMother(1)), order("C1", "KX900000001", childMother(1))});
    UnsettledChildAdd add;
    add.mother = childMother(1);
    add.clientCode = kCode;
    add.count = 2;
    add.sentAt = Clock::now().addSecs(-60);
    add.before = QStringList{"KX900000001"};
    QVERIFY(UnsettledChildAdds::write(m_fx->db()->userDatabase(), {add}));
    auto page = newPage();
    auto *note = page->findChild<QLabel *>(QStringLiteral("settleNote"));
    QVERIFY(note);
    QVERIFY(!note->isHidden());
    const QString shown = note->text();
    QVERIFY(shown.contains(childMother(1)));
    makeRecordsUnreadable();

    DialogAnswers::queueMessageBox(0);
    page->numbersEdit()->setText(childMother(1));
    QTest::mouseClick(page->queryButton(), Qt::LeftButton);
    waitIdle(*page);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    QVERIFY(page->model()->rowCount() > 0); // the list came
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), shown);
    QVERIFY(page->addUnsettled());
    QCOMPARE(toolShownBoxes(), QStringList{box(kQueryUnread)});
    QCOMPARE(userColumn(m_fx->db(), "select mother from child_add_kept"),
             QStringList{childMother(1)});
}

// The clerk listed another mother, then adds to a mother and the query right
// before the add fails: the add does not go, and the list shows the rows of
// the add's mother (none here), not the other mother's.
void TestChildAddSettle::failedQueryBeforeShowsTheAddsMothers()
{
    seed({order("M1", childMother(1)), order("M2", childMother(2))});
    auto page = newPage();
    page->numbersEdit()->setText(childMother(2));
    QTest::mouseClick(page->queryButton(), Qt::LeftButton);
    waitIdle(*page);
    QCOMPARE(page->model()->rowCount(), 1);

    m_fx->gateway.setFault(kQuery1, SandboxFault::failure("0002", "系统繁忙").times(1));
    DialogAnswers::queueMessageBox(0);
    startAdd(*page, "2", childMother(1));
    waitIdle(*page);
    QCOMPARE(toolShownBoxes(), QStringList{QStringLiteral("查询失败|系统繁忙")});
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QCOMPARE(page->model()->rowCount(), 0);
}

NQP_TEST_MAIN(TestChildAddSettle)
#include "tst_childaddsettle.moc"
