// The delivery page's order export on a temporary encrypted file against the
// sandbox gateway over HTTPS: which rows go into which workbook (read back by
// xlrd), the identity check before anything is written, the log line, the
// tb_logs row and the statistics.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"
#include "print/PrintTheDelivery.h"

namespace {

const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
const QString kCode = QStringLiteral("246810");          // the sandbox's SMS code
// The slash at the end matters: the tests append the MD5 hex digest of the typed password, so the
// password itself is not part of the expected request path.
const QString kF10 = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10/");
// Requested as soon as the phone choice is taken, so it is expected even when the code page is
// then left. kF81 follows with the typed code appended, for example ".../f81/246810".
const QString kF80 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f80");
const QString kF81 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81/");
// Same form as the entries of shownBoxes(): box title, a bar, then the message text.
const QString kNetwork = QStringLiteral("错误|网络异常，请检查网络连接！");

// Lower-case hex digest of the UTF-8 bytes. The expected f10 paths and the search for leaked
// secrets in the log are both built from it.
QString md5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Searches the whole widget tree below w by object name, so the dialogs' buttons must keep these
// names. findChild() gives a null pointer when no button of that name exists.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(name);
}

// "password", "phone", "close" answer the choice; "type:<text>" confirms the
// input page, "close" leaves it.
ModalSteps::Step identityStep(const QString &action)
{
    // The action is captured by value because the step runs later, when its dialog is open and the
    // loop that created the step has moved on.
    return [action](QWidget *w) {
        if (action == "password")
            QTest::mouseClick(button(w, "passwordButton"), Qt::LeftButton);
        else if (action == "phone")
            QTest::mouseClick(button(w, "phoneButton"), Qt::LeftButton);
        else if (action == "close")
            QTest::mouseClick(button(w, "closeButton"), Qt::LeftButton);
        else if (action.startsWith("type:")) {
            // mid(5) cuts off the five characters of "type:", so "type:246810" types 246810. The
            // text goes in key by key, as a user would enter it, and is confirmed with the OK
            // button.
            QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), action.mid(5));
            QTest::mouseClick(button(w, "okButton"), Qt::LeftButton);
        }
    };
}

// Column C (the waybill number) of every row from the third on, as xlrd reads it.
QStringList waybillsInWorkbook(const QString &path)
{
    // An independent reader checks the workbook, so a file that only the program's own code could
    // read would not pass.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {testDataPath(QStringLiteral("read_xls_rows.py")), path});
    // Waits up to 60 seconds. A timeout or a non-zero exit code yields one marker entry instead of
    // an empty list, so a broken file shows up in the comparison as unreadable and not as a
    // workbook without rows.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning().noquote() << "read_xls_rows.py failed:" << reader.readAllStandardError();
        return {QStringLiteral("<unreadable>")};
    }
    // The script prints an array of rows, each an array of cells. Output that is not valid JSON
    // parses to an empty array and so gives an empty list.
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    QStringList waybills;
    for (int r = 2; r < rows.size(); ++r)
        waybills << rows.at(r).toArray().at(2).toString();
    return waybills;
}

// The page over a list; the save dialogs of the export answered in advance.
struct ExportScene
{
    // Members are destroyed in reverse order, so page goes before the window and the database it
    // was given pointers to. Keep page declared after fx and mainWindow.
    DeliveryFixture fx;
    // Stands at 09:30:00 on 10 December 2026, which is where the 20261210093000 in the expected
    // file names comes from.
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0))};
    QWidget mainWindow;
    // Stays empty until open(), so a test can seed orders and set gateway faults before the page
    // exists.
    std::unique_ptr<PrintTheDelivery> page;
    QStringList proposed;    // file name proposed by each save dialog
    QStringList saveAnswers; // "" cancels

    ExportScene()
    {
        // The hook keeps a pointer to a member of this scene, so the destructor has to take it out
        // again before the clock goes away.
        Clock::install(&clock);
        fx.db()->attachStatisticalRecorder();
        // The error workbooks the start-up keeps in the application folder.
        const QString excel = fx.appDir().file(QStringLiteral("excel"));
        // QFile::copy() does not create missing folders, so the target folder has to exist first.
        QDir().mkpath(excel);
        for (const char *name : {"commit_error.xls", "commit_seas_error.xls"})
            QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + name,
                        excel + QLatin1Char('/') + name);
        // The lambda uses this scene's lists through the captured pointer, which ties the hook to
        // the scene's lifetime. It must be removed when the scene ends.
        ModalHooks::setSaveFileName(
            [this](ModalHooks::Parent, const QString &, const QString &dir, const QString &) {
                // Keeps what follows the last slash. Without a slash lastIndexOf() returns -1, the
                // offset becomes 0 and the whole string is kept.
                proposed << dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1);
                // Answers are used up in the order of the dialogs. Once the list is empty each
                // further dialog counts as cancelled, which is how the cancelling test works: it
                // sets no answers at all.
                return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
            });
    }
    ~ExportScene()
    {
        // The destructor body runs before the members are destroyed, so neither hook is left
        // pointing at a scene that is being taken down.
        ModalHooks::setSaveFileName(nullptr);
        Clock::install(nullptr);
    }
    void open() { page = std::make_unique<PrintTheDelivery>(fx.db(), &mainWindow); }
    QStringList exportLogRows()
    {
        // SQLite's LIKE treats square brackets as plain characters, so this finds the literal tag.
        // Ordering by msg_id keeps the rows in the order of their ids.
        return fx.column(QStringLiteral(
            "select control_msg from tb_logs where control_msg like '%[订单导出]%' order by msg_id"));
    }
    QStringList statistics()
    {
        // Each row becomes one string such as "2|1|" for type 2, one order and no condition. In
        // SQL a null operand makes the whole concatenation null, so the expected "2|1|" also
        // requires the condition to be stored as an empty string.
        return fx.column(
            QStringLiteral("select export_type || '|' || order_records || '|' || export_conditions "
                           "from tb_statistical_export_order order by rowid"));
    }
    // "GET https:<path>" of each request that arrived.
    QStringList arrivedPaths()
    {
        QStringList paths;
        // The scheme is taken from how the request really arrived. A call over plain HTTP would
        // read "GET http:..." and fail against viaHttps().
        for (const SandboxRequest &r : fx.gateway().requests())
            paths << QStringLiteral("%1 %2%3").arg(QString::fromLatin1(r.method),
                                                   r.tls ? "https:" : "http:", r.path);
        // The first of equal entries stays in its place, so f80, f81, f81 becomes f80, f81 and the
        // order of the calls can still be compared.
        paths.removeDuplicates(); // a dropped keep-alive connection is tried once more
        return paths;
    }
};

// Three orders of flows 0, 1 and 2 among 50, or the cancelled orders only.
void seedList(DeliveryFixture &fx)
{
    // F00 to F43 are created between 08:00 and 08:43 on the day before and are older than M1, H1
    // and I1. They share status "1" with those three, so they are the rows that must stay out when
    // single orders are checked.
    for (int i = 0; i < 44; ++i)
        fx.addOrder(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), "1", "x", i % 3,
                    QStringLiteral("2026-12-09 08:%1:00.000").arg(i, 2, 10, QLatin1Char('0')));
    // Flow 0 goes to the mainland workbook, flows 1 and 2 to the other one. That makes M1 mainland
    // and H1 and I1 other.
    fx.addOrder("M1", "1", "m", 0, "2026-12-10 09:00:00.000");
    // The list shows the newer I1 before H1.
    fx.addOrder("H1", "1", "h", 1, "2026-12-10 10:00:00.000");
    fx.addOrder("I1", "1", "i", 2, "2026-12-10 11:00:00.000");
    // Inserted as C1 to C4 but created in the order C1, C3, C2, C4. Newest first, flow 0 gives C4,
    // C1 and the other flows give C2, C3, so an export in insertion order would be noticed.
    fx.addOrder("C1", "7", "c", 0, "2026-12-10 10:00:00.000");
    fx.addOrder("C2", "7", "c", 2, "2026-12-10 12:00:00.000");
    fx.addOrder("C3", "7", "c", 1, "2026-12-10 11:00:00.000");
    fx.addOrder("C4", "7", "c", 0, "2026-12-10 13:00:00.000");
}

// Brings expected paths into the form arrivedPaths() returns, so the two lists can be compared
// directly.
QStringList viaHttps(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QStringLiteral("GET https:") + p;
    return out;
}

// The same text is looked for in the captured log and at the end of the tb_logs row. logText(3, 1,
// 2) reads 3 in total, 1 mainland and 2 other.
QString logText(int total, int mainland, int other)
{
    return QStringLiteral("[订单导出] 订单信息导出, 总共导出: %1, 内地件: %2, 境外件: %3")
        .arg(total)
        .arg(mainland)
        .arg(other);
}

} // namespace

// Each test builds its own ExportScene and queues the answers to the dialogs before it clicks the
// export button. The dialogs run inside that click, so by the next statement the export is over
// and the gateway, the log and the tables can be examined.
class TestOrderExport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void exportWritesWorkbooks_data();
    void exportWritesWorkbooks();
    void nothingWrittenWithoutIdentity_data();
    void nothingWrittenWithoutIdentity();
    void emptyListAsksNothing();
};

// Qt Test runs this after each data row, including one that failed half way. Answers left in the
// shared queue would otherwise reach the next row's message boxes.
void TestOrderExport::cleanup()
{
    DialogAnswers::clear();
}

void TestOrderExport::exportWritesWorkbooks_data()
{
    QTest::addColumn<QStringList>("checked");  // waybills checked before the click
    QTest::addColumn<int>("tile");             // the status tab shown
    QTest::addColumn<QStringList>("identity"); // the identity dialogs' answers
    QTest::addColumn<QStringList>("mainland"); // the mainland workbook's waybills ({} none)
    QTest::addColumn<QStringList>("other");    // the other workbook's waybills
    QTest::addColumn<QStringList>("paths");    // identity requests at the gateway

    // Two dialogs: the first step picks the password in the choice, the second types it on the
    // input page.
    const QStringList password{"password", "type:" + kPassword};
    const QString f10 = kF10 + md5(kPassword);
    // The rows are checked as H1, M1, I1, yet the other workbook lists I1 before H1: the list's
    // order decides, not the order of checking.
    QTest::newRow("three checked rows of flows 0, 1, 2")
        << QStringList{"H1", "M1", "I1"} << 0 << password << QStringList{"M1"}
        << QStringList{"I1", "H1"} << QStringList{f10};
    // This way takes two requests, one to have the code sent and one to check it. With no flow 1
    // or 2 row there is a single workbook and a single save dialog.
    QTest::newRow("one mainland row, SMS code")
        << QStringList{"M1"} << 0 << QStringList{"phone", "type:" + kCode} << QStringList{"M1"}
        << QStringList{} << QStringList{kF80, kF81 + kCode};
    // M1 has status "1" and is not on the cancelled tab, so C2 alone is exported although two rows
    // are checked.
    QTest::newRow("checked rows outside the tab are not exported")
        << QStringList{"M1", "C2"} << 4 << password << QStringList{} << QStringList{"C2"}
        << QStringList{f10};
    QTest::newRow("nothing checked: the whole cancelled tab in list order")
        << QStringList{} << 4 << password << QStringList{"C4", "C1"} << QStringList{"C2", "C3"}
        << QStringList{f10};
    // Leaving the password page sends nothing and brings the choice back. The four steps therefore
    // end in a single f10 request.
    QTest::newRow("password page left, asked again")
        << QStringList{"I1"} << 0 << (QStringList{"password", "close"} + password) << QStringList{}
        << QStringList{"I1"} << QStringList{f10};
}

void TestOrderExport::exportWritesWorkbooks()
{
    QFETCH(QStringList, checked);
    QFETCH(int, tile);
    QFETCH(QStringList, identity);
    QFETCH(QStringList, mainland);
    QFETCH(QStringList, other);
    QFETCH(QStringList, paths);

    ExportScene s;
    QVERIFY(s.fx.isValid());
    seedList(s.fx);
    // 44 F orders plus M1, H1 and I1. The four cancelled orders have status "7" and are not
    // counted.
    QCOMPARE(s.fx.orderCount(QStringLiteral("order_status = '1'")), 47);
    s.open();
    // Calling the signal emits it, which switches the tab without a mouse click. The number serves
    // both as position in the tile list and as status.
    s.page->statusTiles().at(tile)->clicked(Task_Status(tile));
    // Rows are checked through the table instead of the check boxes, and only once the page is
    // open and on its tab.
    for (const QString &waybill : checked)
        QVERIFY(s.fx.db()->exec(
            QStringLiteral("update order_waybill set select_status = 1 where waybill_no = ?"),
            {waybill}));

    const QString out = s.fx.appDir().file(QStringLiteral("out"));
    QDir().mkpath(out);
    // The mainland answer has to come first because that save dialog opens first. A workbook
    // without rows gets no dialog, so an answer for it would be taken by the wrong one.
    if (!mainland.isEmpty())
        s.saveAnswers << out + QStringLiteral("/mainland.xls");
    if (!other.isEmpty())
        s.saveAnswers << out + QStringLiteral("/other.xls");
    // One success box follows each workbook, so there are as many box answers as save answers.
    for (int i = 0; i < s.saveAnswers.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ModalSteps steps;
    for (const QString &action : identity)
        steps.add(identityStep(action));
    // Capturing begins after the setup, so the counts below refer to the click.
    ClientLogCapture log;

    QTest::mouseClick(s.page->m_exportButton, Qt::LeftButton);

    // Zero means each scripted dialog really opened and took its answer.
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(s.arrivedPaths(), viaHttps(paths));
    QStringList proposed, boxes;
    if (!mainland.isEmpty()) {
        proposed << "内地件订单导出-20261210093000";
        boxes << "提示|订单导出成功!";
    }
    if (!other.isEmpty()) {
        proposed << "境外件订单导出-20261210093000";
        boxes << "提示|订单导出成功!";
    }
    QCOMPARE(s.proposed, proposed);
    QCOMPARE(shownBoxes(), boxes);
    if (!mainland.isEmpty())
        QCOMPARE(waybillsInWorkbook(out + QStringLiteral("/mainland.xls")), mainland);
    if (!other.isEmpty())
        QCOMPARE(waybillsInWorkbook(out + QStringLiteral("/other.xls")), other);

    // One statistic per workbook (type 2), one for the page (type 0) with the tab's condition.
    QStringList statistics;
    // For the three checked rows the result is "2|1|", "2|2|" and last "0|3|" followed by the
    // tab's filter.
    if (!mainland.isEmpty())
        statistics << QStringLiteral("2|%1|").arg(mainland.size());
    if (!other.isEmpty())
        statistics << QStringLiteral("2|%1|").arg(other.size());
    statistics << QStringLiteral("0|%1|").arg(mainland.size() + other.size())
                      + s.page->statusFilter();
    QCOMPARE(s.statistics(), statistics);

    const QString text = logText(mainland.size() + other.size(), mainland.size(), other.size());
    QCOMPARE(log.count(text), 1);
    const QStringList rows = s.exportLogRows();
    QCOMPARE(rows.size(), 1);
    // Just the end is compared, so whatever the log puts in front of the message does not matter.
    QVERIFY2(rows.first().endsWith(text), qPrintable(rows.first()));
    QVERIFY(!log.all().contains(md5(kPassword)));
    QVERIFY(!log.all().contains(kPassword));
    QVERIFY(!log.all().contains(kCode));
    // The selection stays as it was.
    QCOMPARE(s.fx.orderCount(QStringLiteral("select_status = 1")), checked.size());
}

void TestOrderExport::nothingWrittenWithoutIdentity_data()
{
    QTest::addColumn<QStringList>("identity");
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QByteArray>("fault"); // a raw reply body, or "drop"
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("saveDialogs");

    const QStringList sms{"phone", "type:" + kCode};
    const QString f81 = kF81 + kCode;
    // The wrong password is still sent, as its digest. The refusal comes from the gateway's
    // answer.
    QTest::newRow("wrong password")
        << QStringList{"password", "type:wrong"} << "" << QByteArray()
        << QStringList{kF10 + md5("wrong")} << QStringList{"错误|二级密码错误"} << 0;
    QTest::newRow("wrong code") << QStringList{"phone", "type:135790"} << "" << QByteArray()
                                << QStringList{kF80, kF81 + "135790"}
                                << QStringList{"错误|验证码错误或已失效"} << 0;
    // The reply carries an error code but no message, so the page has to show its own fixed text.
    QTest::newRow("code refused without a message")
        << sms << f81 << QByteArray(R"({"success":false,"errorCode":"B0101"})")
        << QStringList{kF80, f81} << QStringList{"错误|验证码错误!"} << 0;
    // An object without a success field does not pass as a confirmed identity, and no message box
    // appears either.
    QTest::newRow("code check answers an empty object")
        << sms << f81 << QByteArray("{}") << QStringList{kF80, f81} << QStringList{} << 0;
    QTest::newRow("code check dropped")
        << sms << f81 << QByteArray("drop") << QStringList{kF80, f81} << QStringList{kNetwork} << 0;
    // When sending the code fails the input page does not open, hence the single step and no f81
    // request.
    QTest::newRow("code not sent, without a message")
        << QStringList{"phone"} << kF80 << QByteArray(R"({"success":false,"errorCode":"B0201"})")
        << QStringList{kF80} << QStringList{kNetwork} << 0;
    QTest::newRow("code page left") << QStringList{"phone", "close"} << "" << QByteArray()
                                    << QStringList{kF80} << QStringList{} << 0;
    QTest::newRow("choice closed")
        << QStringList{"close"} << "" << QByteArray() << QStringList{} << QStringList{} << 0;
    // The identity check passes here. Both dialogs open, since flow 0 and flows 1 and 2 each have
    // rows, and get an empty file name because the scene has no answers queued.
    QTest::newRow("both save dialogs cancelled")
        << QStringList{"password", "type:" + kPassword} << "" << QByteArray()
        << QStringList{kF10 + md5(kPassword)} << QStringList{} << 2;
}

// Whatever the identity check answered, the log line and the tb_logs row
// are written; no workbook, no statistic.
void TestOrderExport::nothingWrittenWithoutIdentity()
{
    QFETCH(QStringList, identity);
    QFETCH(QString, faultPath);
    QFETCH(QByteArray, fault);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, boxes);
    QFETCH(int, saveDialogs);

    ExportScene s;
    QVERIFY(s.fx.isValid());
    seedList(s.fx);
    // An empty fault leaves the gateway answering normally, and faultPath is then unused.
    if (fault == "drop")
        s.fx.gateway().setFault(faultPath, SandboxFault::dropConnection());
    else if (!fault.isEmpty())
        s.fx.gateway().setFault(faultPath, SandboxFault::rawBody(fault));
    s.open();
    // One flow 0 row and two others, which gives the 3, 1 and 2 expected in the log text.
    QVERIFY(s.fx.db()->exec(
        "update order_waybill set select_status = 1 where waybill_no in ('M1', 'H1', 'I1')"));
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ModalSteps steps;
    for (const QString &action : identity)
        steps.add(identityStep(action));
    ClientLogCapture log;

    QTest::mouseClick(s.page->m_exportButton, Qt::LeftButton);

    QCOMPARE(steps.remaining(), 0);
    // Together with the check above this rules out an extra identity dialog, for instance a second
    // choice after a refusal.
    QCOMPARE(steps.seen().size(), identity.size());
    QCOMPARE(s.arrivedPaths(), viaHttps(paths));
    QCOMPARE(shownBoxes(), boxes);
    QCOMPARE(s.proposed.size(), saveDialogs);
    QVERIFY(QDir(s.fx.appDir().file(QStringLiteral("out"))).isEmpty());
    QCOMPARE(s.statistics(), QStringList{});
    QCOMPARE(log.count(logText(3, 1, 2)), 1);
    const QStringList rows = s.exportLogRows();
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first().endsWith(logText(3, 1, 2)), qPrintable(rows.first()));
    // The digest and the code travel in the URL only, never into the log.
    for (const QString &secret : {md5(kPassword), md5("wrong"), kCode, QStringLiteral("135790")})
        QVERIFY2(!log.all().contains(secret), qPrintable(secret));
}

void TestOrderExport::emptyListAsksNothing()
{
    ExportScene s;
    QVERIFY(s.fx.isValid());
    // The list itself is not empty. The order has status "1", so it is the cancelled tab that has
    // nothing to export.
    s.fx.addOrder("N1", "1", "n", 0);
    s.open();
    s.page->statusTiles().at(4)->clicked(Task_Cancelled); // no cancelled order
    DialogAnswers::queueMessageBox(0);
    ModalSteps steps;
    // Should an identity dialog open against expectation, this step closes it and seen() reports
    // it.
    steps.add(identityStep("close"));
    ClientLogCapture log;
    QTest::mouseClick(s.page->m_exportButton, Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{"错误|抱歉,没有可以导出的订单!"});
    QCOMPARE(steps.seen(), QStringList{}); // no identity dialog
    QCOMPARE(s.fx.gateway().requestCount(), 0);
    // Unlike a refused identity check, an empty tab leaves neither a log line nor a tb_logs row.
    QVERIFY(!log.all().contains(QStringLiteral("[订单导出]")));
    QCOMPARE(s.exportLogRows(), QStringList{});
    QCOMPARE(s.statistics(), QStringList{});
}

// The class uses Q_OBJECT inside a source file, so the generated moc code has to be included
// below, after the class definition.
NQP_TEST_MAIN(TestOrderExport)
#include "tst_orderexport.moc"
