#include "GuiLockWait.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/MainGateway.h"

#include "GatewayThread.h"

#include "CManager.h"
#include "MainWindow.h"
#include "UpdateSwap.h"
#include "WaitWindow.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/AddressInfo.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "print/PrintTheDelivery.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintCountPost.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlDatabase>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

namespace {

const QString kCounts = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
const QString kPrinted = QStringLiteral("2026-12-10 10:00:00");
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
const QString kGrabbedCounts = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum");
// The GUI thread's waits during an end stay under this however loaded the
// machine: the old ends stood it still a second for each batch.
constexpr qint64 kStillCapMs = 800;

// The keys printed: five from the order list (kind 0), five reprints of
// child waybills (kind 1).
QStringList keys(int kind)
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << QStringLiteral("S9%1%2").arg(kind).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Counts one print of every key of both kinds into the user's file, as the
// printing does; the "key:1" lines of what was counted, sorted (empty when a
// count failed).
QStringList countEveryKey(DatabaseOperator *db)
{
    QStringList printed;
    QMutexLocker lock(&printCountsMutex);
    for (const int kind : {0, 1}) {
        for (const QString &key : keys(kind)) {
            if (!db->incrementPrintCount(key, kPrinted, QString::number(kind), "", ""))
                return {};
            printed << key + QStringLiteral(":1");
        }
    }
    printed.sort();
    return printed;
}

// Counts one print of five grabbed orders (kind 2), as the grab page's
// printing does; the "key:1" lines, sorted (empty when a count failed).
QStringList countGrabbed(DatabaseOperator *db)
{
    QStringList printed;
    QMutexLocker lock(&printCountsMutex);
    for (const QString &key : keys(2)) {
        if (!db->incrementPrintCount(key, kPrinted, QStringLiteral("2"), "C01", "0755000001"))
            return {};
        printed << key + QStringLiteral(":1");
    }
    printed.sort();
    return printed;
}

} // namespace

// The print counts out at the gateway when the session ends: the clerk logs
// out, the session is lost, or the clerk exits, while the delivery page's
// upload before a search and the five-minute upload each have a batch out,
// and the address upload a page.
// The gateway takes what it is sent and answers late (slower than a second).
// The end waits for no reply: the login dialog comes at once and the GUI
// thread keeps running. Each batch is still answered before anything of it
// is settled or sent again: what the gateway took leaves the file of the
// user who printed it, also when the reply comes after the next user logged
// in, whose file it never touches; a batch whose answer never came (past its
// time-out) keeps its rows.
class PrintCountSessionTest : public QObject
{
    Q_OBJECT

    int m_quits = 0;

    // The rows of the user's file at path, read beside the program's own
    // connections.
    static QStringList rowsIn(const QString &path, const QString &key)
    {
        QStringList out;
        const QString name = QStringLiteral("printcount-check");
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            file.setDatabaseName(path);
            if (file.open() && sqlCipherSetKey(file, key)) {
                QSqlQuery query(file);
                query.exec(
                    QStringLiteral("select waybill_no, print_counts from tb_job_print_counts"));
                while (query.next())
                    out << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
            }
            file.close();
        }
        QSqlDatabase::removeDatabase(name);
        out.sort();
        return out;
    }

    // Every count the gateway took, by key.
    static QMap<QString, QList<int>> taken(GatewayThread &gw)
    {
        const QJsonArray records = gw.call([](SandboxGateway &g) {
            return g.state(QStringLiteral("delivery"))
                .value(QStringLiteral("printCounts"))
                .toArray();
        });
        QMap<QString, QList<int>> out;
        for (const QJsonValue &v : records)
            out[v.toObject().value("seqId").toString()]
                << v.toObject().value("printStatus").toInt();
        return out;
    }

    // How long the GUI thread stood still since the reading at: the time it
    // waited (for a reply, a lock, a sleep), not the time it ran or a loaded
    // machine kept it waiting for a processor, nor a busy disk's syncs.
    static qint64 stillSince(const ThreadClocks &at)
    {
        const ThreadClocks now = ThreadClocks::now();
        return (now.stallSinceNs(at) + (now.lockNs - at.lockNs)) / 1000000;
    }

    static int countRequests(GatewayThread &gw)
    {
        return gw.call([](SandboxGateway &g) { return g.requestCount(kCounts); });
    }

private slots:
    void init()
    {
        m_quits = 0;
        GlobalData::instance()->resetForTest();
        SessionEvents::instance()->setSessionActive(true);
        UpdateSwap::setQuitHandler([this] { ++m_quits; });
        DialogAnswers::clear();
    }

    void cleanup()
    {
        UpdateSwap::setQuitHandler({});
        DialogAnswers::clear();
        ClientLog::closeLogFile();
    }

    void batchesOutAtTheSessionsEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("answered"); // within the batches' time-out
        for (const char *end : {"logout", "lost session", "exit"}) {
            QTest::addRow("%s, answered late", end) << QString::fromLatin1(end) << true;
            QTest::addRow("%s, never answered", end) << QString::fromLatin1(end) << false;
        }
    }

    void batchesOutAtTheSessionsEnd()
    {
        QFETCH(QString, end);
        QFETCH(bool, answered);

        TestAppDir app;
        GatewayThread gw;
        QVERIFY(gw.call([&app](SandboxGateway &g) { return startGateway(g, app); }));
        // The gateway takes the counts at once and answers four seconds
        // later, within the batches' time-out, or holds them far past it.
        const int heldMs = answered ? 4000 : int(WaitBounds::kHeldBackMs);
        gw.call([heldMs](SandboxGateway &g) { g.setFault(kCounts, SandboxFault::delay(heldMs)); });

        // The GUI thread: the longest it stood still while the end was
        // under way (the time it waited, not the time a loaded machine kept
        // it from a processor: see stillSince), and with nothing to do.
        const qint64 idleGap = WaitBounds::idleLoopGapMs();
        QElapsedTimer clock;
        ThreadClocks sinceTick;
        bool ticked = false;
        bool measuring = false;
        qint64 longestStill = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (measuring)
                longestStill = qMax(longestStill, stillSince(sinceTick));
            sinceTick = ThreadClocks::now();
            ticked = true;
        });

        qint64 ended = -1; // how long the end took, until the login dialog
        int logins = 0;
        CManager manager;
        manager.setLoginRunner([&](LoginWidget *dialog) {
            if (logins++ == 0)
                return loginAsDemo(dialog);
            ended = clock.elapsed();
            longestStill = qMax(longestStill, stillSince(sinceTick));
            measuring = false;
            // The next clerk logs in, as another user.
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->userCombo->setEditText(QStringLiteral("subok"));
                dialog->passwordEdit->setText(QStringLiteral("subok123"));
                QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
            });
            return dialog->exec();
        });
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QTRY_VERIFY(manager.printCountUploader() && manager.addressSyncController());
        // The session's first address-book synchronisation has ended: an exit
        // while it runs asks first.
        QTRY_VERIFY_WITH_TIMEOUT(firstSyncEnded(manager), 20000);
        DatabaseOperator *db = manager.database();
        const QString fileA = DatabaseOperator::userDatabasePath(QStringLiteral("demo"));
        const QStringList printed = countEveryKey(db);
        QVERIFY(!printed.isEmpty());

        // The address upload has a page out at a gateway that answers late:
        // its end waits a while for it.
        AddressBookUploader *addressUpload = manager.addressSyncController()->uploader();
        QTRY_VERIFY(!addressUpload->isCycleRunning());
        gw.call([](SandboxGateway &g) { g.setFault(kAddReceiver, SandboxFault::delay(4000)); });
        for (int i = 0; i < 3; ++i) {
            sAddressInfo a;
            a.addresser_name = QStringLiteral("收件%1").arg(i);
            a.mobile = a.phone = QStringLiteral("1390000000%1").arg(i);
            a.country_name = QStringLiteral("中国内地");
            a.street_info = a.address = QStringLiteral("广东省深圳市南山区科技园一路");
            a.address_type = 1;
            a.operate_type = 1;
            QVERIFY(db->insertAddress(a, true));
        }
        addressUpload->kick();
        QTRY_VERIFY(gw.call([](SandboxGateway &g) { return g.requestCount(kAddReceiver); }) > 0);

        // The clerk searches the order list: its counts go first. Then the
        // five-minute upload sends the child reprints (the page has the
        // others out).
        QPointer<MainWindow> window = manager.mainWindow();
        auto *page = window->findChild<PrintTheDelivery *>();
        QVERIFY(page);
        // Unanswered, both batches are still out once the second has gone,
        // however slow a loaded machine makes the way there.
        const int timeout = answered ? 20000 : 5000;
        page->requestThread()->setTimeout(timeout);
        manager.printCountUploader()->setTimeout(timeout);
        QTest::mouseClick(page->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(countRequests(gw), 1);
        manager.onTimeout();
        QTRY_COMPARE(countRequests(gw), 2);
        QVERIFY(page->isUploadingPrintCounts());
        QVERIFY(manager.printCountUploader()->isRunning());

        ticker.start();
        QTRY_VERIFY(ticked);
        clock.start();
        measuring = true;
        if (end == "logout") {
            manager.logout();
        } else if (end == "lost session") {
            DialogAnswers::queueMessageBox(0); // 连接断开
            const QString path = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12");
            const QString url = gw.call([&path](SandboxGateway &g) {
                g.setFault(path, SandboxFault::sessionExpired());
                return g.url(path);
            });
            HttpCommObject request;
            request.sendRequest(url, QByteArray(), false, false);
            QTRY_VERIFY_WITH_TIMEOUT(logins == 2, 20000);
        } else {
            // The clerk closes the window that says, once the wait ended
            // by itself, that the counts may be counted twice (its ✕).
            bool noticeSeen = false;
            QTimer closer;
            connect(&closer, &QTimer::timeout, this, [&noticeSeen] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *shown = qobject_cast<WaitWindow *>(w);
                    if (shown && shown->isVisible()
                        && shown->text() == QStringLiteral("未收到打印次数上传的回复")) {
                        noticeSeen = true;
                        shown->close();
                    }
                }
            });
            closer.start(20);
            DialogAnswers::queueMessageBox(1); // 确定退出程序？
            QMetaObject::invokeMethod(window, "slot_close");
            QCOMPARE(m_quits, 1);
            manager.shutdown();
            ended = clock.elapsed();
            longestStill = qMax(longestStill, stillSince(sinceTick));
            measuring = false;
            QCOMPARE(noticeSeen, !answered);
        }
        QVERIFY(ended >= 0);
        // The end stood the GUI thread still for no reply: the login dialog
        // came at once, or the exit kept the event loop running while it
        // waited (the old ends stood still a second for each batch and for
        // the address page).
        // Against this run's idle loop, before and after: a loaded machine
        // turns it late too, and its load changes meanwhile. The waits, never
        // a second's (what the old ends made), however loaded.
        const qint64 still =
            WaitBounds::idleScaled(600, qMax(idleGap, WaitBounds::idleLoopGapMs()));
        QVERIFY2(longestStill < qMin<qint64>(still, kStillCapMs),
                 qPrintable(QStringLiteral("%1 of %2 ms")
                                .arg(longestStill)
                                .arg(qMin<qint64>(still, kStillCapMs))));
        if (end != "exit") {
            QVERIFY2(ended < still,
                     qPrintable(QStringLiteral("%1 of %2 ms").arg(ended).arg(still)));
            // The next user's file opened while the replies were still out;
            // it holds counts of the same numbers.
            QTRY_VERIFY_WITH_TIMEOUT(manager.mainWindow() && manager.mainWindow() != window.data(),
                                     20000);
            QCOMPARE(db->userName(), QStringLiteral("subok"));
            if (answered)
                QVERIFY2(PrintCountPost::workLeft() > 0, "the replies came before the next login");
            QMutexLocker lock(&printCountsMutex);
            for (const int kind : {0, 1})
                for (const QString &key : keys(kind))
                    QVERIFY(db->incrementPrintCount(key, kPrinted, QString::number(kind), "", ""));
        }
        QTRY_VERIFY_WITH_TIMEOUT(PrintCountPost::workLeft() == 0, 30000);
        QCOMPARE(countRequests(gw), 2);
        // Each count reached the gateway once.
        const QMap<QString, QList<int>> atGateway = taken(gw);
        QCOMPARE(atGateway.keys(), keys(0) + keys(1));
        for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it)
            QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
        // What the gateway answered left the first user's file; what it
        // never answered stays there (without a batch key the next upload
        // cannot tell).
        const QStringList leftA = rowsIn(fileA, db->databaseKey());
        QVERIFY2(leftA == (answered ? QStringList() : printed), qPrintable(leftA.join(' ')));
        if (end == "exit")
            return;
        // The next user's counts are untouched.
        QStringList rowsB;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({})))
            rowsB << r.waybillNo + QLatin1Char(':') + QString::number(r.printCounts);
        rowsB.sort();
        QCOMPARE(rowsB, printed);
        manager.shutdown();
    }

    // The clerk exits while two batches are out at a gateway that took them
    // and holds its replies. The exit, without a main window, shows a small
    // window that says what it waits for, and goes with the replies; or the
    // clerk ends the wait with "立即退出": the exit ends at once, what got
    // no answer stays in the user's file. No count goes twice, and the exit
    // never stands the GUI thread still.
    // The gateway adds up the counts of the order list and of child
    // waybills and cannot tell which it holds: a batch it took whose reply
    // never came is counted twice when the next upload sends it again. The
    // window says so before the clerk gives the wait up, and says so once
    // more when the wait ends by itself (the batches' time-out). A grabbed
    // order's count is its whole count: sent again it changes nothing, and
    // nothing is said.
    void exitWaitWindow_data()
    {
        QTest::addColumn<bool>("grabbed");   // only grabbed orders' counts are out
        QTest::addColumn<int>("heldMs");     // how late the gateway answers
        QTest::addColumn<int>("timeoutMs");  // the batches' time-out
        QTest::addColumn<bool>("endNow");    // the clerk presses 立即退出
        QTest::addColumn<bool>("warned");    // the window warns of counting twice
        // The replies and the time-outs come late enough for the window to
        // be seen first on a busy machine (it comes after kExitWindowDelayMs).
        QTest::newRow("the replies come") << false << 8000 << 30000 << false << true;
        QTest::newRow("立即退出") << false << 60000 << 30000 << true << true;
        QTest::newRow("the wait ends by itself") << false << 60000 << 6000 << false << true;
        QTest::newRow("grabbed orders, 立即退出") << true << 60000 << 30000 << true << false;
        QTest::newRow("grabbed orders, the wait ends by itself")
            << true << 60000 << 6000 << false << false;
    }

    void exitWaitWindow()
    {
        QFETCH(bool, grabbed);
        QFETCH(int, heldMs);
        QFETCH(int, timeoutMs);
        QFETCH(bool, endNow);
        QFETCH(bool, warned);
        const bool answered = heldMs < timeoutMs;
        const QString path = grabbed ? kGrabbedCounts : kCounts;

        TestAppDir app;
        GatewayThread gw;
        QVERIFY(gw.call([&app](SandboxGateway &g) { return startGateway(g, app); }));
        // The gateway takes the counts at once and answers late, or holds
        // its replies a minute (past the batches' time-out).
        gw.call([heldMs, path](SandboxGateway &g) {
            g.setFault(path, SandboxFault::delay(heldMs));
        });
        const auto requests = [&gw, path] {
            return gw.call([path](SandboxGateway &g) { return g.requestCount(path); });
        };

        CManager manager;
        manager.setLoginRunner([](LoginWidget *dialog) { return loginAsDemo(dialog); });
        // What a start meanwhile learns of how long the exit may last.
        QList<qint64> bounds;
        manager.setExitBoundObserver([&bounds](qint64 ms) { bounds << ms; });
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QTRY_VERIFY(manager.printCountUploader() && manager.addressSyncController());
        // The session's first address-book synchronisation has ended: an exit
        // while it runs asks first.
        QTRY_VERIFY_WITH_TIMEOUT(firstSyncEnded(manager), 20000);
        DatabaseOperator *db = manager.database();
        const QString file = DatabaseOperator::userDatabasePath(QStringLiteral("demo"));
        const QStringList printed = grabbed ? countGrabbed(db) : countEveryKey(db);
        QVERIFY(!printed.isEmpty());

        QPointer<MainWindow> window = manager.mainWindow();
        auto *page = window->findChild<PrintTheDelivery *>();
        QVERIFY(page);
        page->requestThread()->setTimeout(timeoutMs);
        manager.printCountUploader()->setTimeout(timeoutMs);
        const int batchesOut = grabbed ? 1 : 2;
        // The batches' time-outs run from when they go, which on a busy
        // machine is a while before the exit's clock starts.
        QElapsedTimer sinceOut;
        sinceOut.start();
        if (!grabbed) {
            // The order list's counts go before a search, the child
            // reprints with the five-minute upload.
            QTest::mouseClick(page->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
            QTRY_COMPARE(requests(), 1);
        }
        manager.onTimeout();
        QTRY_COMPARE(requests(), batchesOut);

        // What the clerk sees while the exit waits, looked at every 10 ms
        // (which also measures how long the GUI thread stood still, against
        // how long it stands with nothing to do).
        const qint64 idleGap = WaitBounds::idleLoopGapMs();
        QElapsedTimer clock;
        ThreadClocks sinceTick;
        bool ticked = false;
        qint64 longestStill = 0;
        qint64 clicked = -1;
        qint64 firstShown = -1;
        qint64 lastShown = -1;
        qint64 noticeShown = -1;
        qint64 noticeSinceOut = -1;
        QString text;
        QString detail;
        QString warning; // a moment after the window came, before any click
        bool warningRead = false;
        QString notice;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (ticked)
                longestStill = qMax(longestStill, stillSince(sinceTick));
            sinceTick = ThreadClocks::now();
            ticked = true;
            WaitWindow *shown = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *candidate = qobject_cast<WaitWindow *>(w); candidate && w->isVisible())
                    shown = candidate;
            if (!shown)
                return;
            lastShown = clock.elapsed();
            if (firstShown < 0) {
                firstShown = lastShown;
                text = shown->text();
                detail = shown->detail();
            }
            if (!warningRead && lastShown - firstShown > 200) {
                warningRead = true;
                warning = shown->warning();
            }
            if (shown->text() != text && noticeShown < 0) {
                // The wait has ended; the window says how.
                noticeShown = lastShown;
                noticeSinceOut = sinceOut.elapsed();
                notice = shown->text() + QLatin1Char('|') + shown->detail() + QLatin1Char('|')
                         + shown->button()->text();
            }
            if (noticeShown >= 0 && clicked < 0 && lastShown - noticeShown > 200) {
                clicked = clock.elapsed();
                QTest::mouseClick(shown->button(), Qt::LeftButton);
            }
            if (endNow && clicked < 0 && lastShown - firstShown > 500) {
                clicked = clock.elapsed();
                QTest::mouseClick(shown->button(), Qt::LeftButton);
            }
        });

        DialogAnswers::queueMessageBox(1); // 确定退出程序？
        QMetaObject::invokeMethod(window, "slot_close");
        QCOMPARE(m_quits, 1);
        clock.start();
        watch.start();
        manager.shutdown();
        const qint64 ended = clock.elapsed();
        watch.stop();

        QVERIFY2(firstShown >= 0, "no window said what the exit waits for");
        // It came while the wait it tells of lasted: well before the
        // batches' time-out, where the wait stays long enough to tell.
        if (timeoutMs >= WaitBounds::kHeldBackMs)
            QVERIFY2(WaitBounds::wellBefore(firstShown, timeoutMs),
                     qPrintable(QString::number(firstShown)));
        QCOMPARE(text, QStringLiteral("正在等待打印次数上传的回复…"));
        QVERIFY2(detail.startsWith(QStringLiteral("还有%1批打印次数未收到回复，最多再等")
                                       .arg(batchesOut)),
                 qPrintable(detail));
        const int seconds = detail.section(QStringLiteral("最多再等"), 1).section(
                                              QStringLiteral("秒"), 0, 0).toInt();
        QVERIFY2(seconds > timeoutMs / 1000 - 5 && seconds <= timeoutMs / 1000,
                 qPrintable(detail));
        // Before the clerk could give the wait up, the window said what that
        // may cost (nothing, for whole counts).
        QCOMPARE(warning, warned ? QStringLiteral("若未收到回复就退出，其中2批打印次数下次上传时"
                                                  "可能被重复计算。")
                                 : QString());
        // Against this run's idle loop, before and after the exit; never a
        // second's wait.
        const qint64 still =
            WaitBounds::idleScaled(600, qMax(idleGap, WaitBounds::idleLoopGapMs()));
        QVERIFY2(longestStill < qMin<qint64>(still, kStillCapMs),
                 qPrintable(QStringLiteral("%1 of %2 ms")
                                .arg(longestStill)
                                .arg(qMin<qint64>(still, kStillCapMs))));
        // The batches' time-out, not the exit's whole limit of 45 s.
        QVERIFY(!bounds.isEmpty());
        QVERIFY2(bounds.first() <= timeoutMs, qPrintable(QString::number(bounds.first())));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<WaitWindow *>(w)); // gone with the wait
        QCOMPARE(PrintCountPost::workLeft(), 0);
        const bool byItself = !endNow && !answered;
        if (byItself && warned) {
            // The wait ended by itself: the window said so, and what it may
            // cost, until the clerk closed it; a start meanwhile was told.
            QCOMPARE(notice, QStringLiteral("未收到打印次数上传的回复|2批打印次数可能已被计入，"
                                            "下次上传时可能被重复计算。|确定"));
            QVERIFY2(noticeSinceOut >= timeoutMs - 500, qPrintable(QString::number(noticeSinceOut)));
            // The click ended it, not the notice's own end.
            QVERIFY2(WaitBounds::wellBefore(ended - clicked, CManager::kExitNoticeMs),
                     qPrintable(QString::number(ended - clicked)));
            QCOMPARE(bounds.last(), qint64(CManager::kExitNoticeMs));
        } else {
            QVERIFY2(notice.isEmpty(), qPrintable(notice));
        }
        if (endNow) {
            // The exit ended at once, a minute before the replies.
            QVERIFY(clicked >= 0);
            QVERIFY2(WaitBounds::wellBefore(ended - clicked, timeoutMs),
                     qPrintable(QString::number(ended - clicked)));
        } else if (answered) {
            // The window went by itself when the replies came.
            QVERIFY(clicked < 0);
            QVERIFY2(WaitBounds::wellBefore(ended - lastShown, timeoutMs),
                     qPrintable(QString::number(ended - lastShown)));
        } else if (!warned) {
            // Ended by itself with the batches' time-out, and nothing to say.
            QVERIFY(clicked < 0);
            // Not the held replies' minute nor the exit's whole limit.
            QVERIFY2(WaitBounds::wellBefore(ended, heldMs), qPrintable(QString::number(ended)));
        }

        // The gateway took each count once, and nothing more went out.
        QCOMPARE(requests(), batchesOut);
        if (!grabbed) {
            const QMap<QString, QList<int>> atGateway = taken(gw);
            QCOMPARE(atGateway.keys(), keys(0) + keys(1));
            for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it)
                QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
        }
        // Answered, they left the file; given up or timed out, they stay for
        // the next upload.
        const QStringList left = rowsIn(file, db->databaseKey());
        QVERIFY2(left == (answered ? QStringList() : printed), qPrintable(left.join(' ')));
    }
};

NQP_TEST_MAIN(PrintCountSessionTest)
#include "tst_printcountsession.moc"
