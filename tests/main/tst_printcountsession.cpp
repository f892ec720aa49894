#include "TestSupport.h"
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
        // later: within the batches' time-out, or past it.
        gw.call([](SandboxGateway &g) { g.setFault(kCounts, SandboxFault::delay(4000)); });

        // The GUI thread: the longest it stood still while the end was
        // under way.
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        bool measuring = false;
        qint64 longestStill = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (measuring)
                longestStill = qMax(longestStill, sinceTick.elapsed());
            sinceTick.start();
        });

        qint64 ended = -1; // how long the end took, until the login dialog
        int logins = 0;
        CManager manager;
        manager.setLoginRunner([&](LoginWidget *dialog) {
            if (logins++ == 0)
                return loginAsDemo(dialog);
            ended = clock.elapsed();
            longestStill = qMax(longestStill, sinceTick.elapsed());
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
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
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
        const int timeout = answered ? 20000 : 1500;
        page->requestThread()->setTimeout(timeout);
        manager.printCountUploader()->setTimeout(timeout);
        QTest::mouseClick(page->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(countRequests(gw), 1);
        manager.onTimeout();
        QTRY_COMPARE(countRequests(gw), 2);
        QVERIFY(page->isUploadingPrintCounts());
        QVERIFY(manager.printCountUploader()->isRunning());

        ticker.start();
        QTRY_VERIFY(sinceTick.isValid());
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
            DialogAnswers::queueMessageBox(1); // 确定退出程序？
            QMetaObject::invokeMethod(window, "slot_close");
            QCOMPARE(m_quits, 1);
            manager.shutdown();
            ended = clock.elapsed();
            longestStill = qMax(longestStill, sinceTick.elapsed());
            measuring = false;
        }
        QVERIFY(ended >= 0);
        // The end stood the GUI thread still for no reply: the login dialog
        // came at once, or the exit kept the event loop running while it
        // waited (the old ends stood still a second for each batch and for
        // the address page).
        QVERIFY2(longestStill < 600, qPrintable(QString::number(longestStill)));
        if (end != "exit") {
            QVERIFY2(ended < 600, qPrintable(QString::number(ended)));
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
    void exitWaitWindow_data()
    {
        QTest::addColumn<bool>("endNow");
        QTest::newRow("the replies come") << false;
        QTest::newRow("立即退出") << true;
    }

    void exitWaitWindow()
    {
        QFETCH(bool, endNow);

        TestAppDir app;
        GatewayThread gw;
        QVERIFY(gw.call([&app](SandboxGateway &g) { return startGateway(g, app); }));
        // The replies come 2.5 s late, or are held a minute (past the
        // batches' time-out of 30 s).
        const int held = endNow ? 60000 : 2500;
        gw.call([held](SandboxGateway &g) { g.setFault(kCounts, SandboxFault::delay(held)); });

        CManager manager;
        manager.setLoginRunner([](LoginWidget *dialog) { return loginAsDemo(dialog); });
        // What a start meanwhile learns of how long the exit may last.
        QList<qint64> bounds;
        manager.setExitBoundObserver([&bounds](qint64 ms) { bounds << ms; });
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QTRY_VERIFY(manager.printCountUploader() && manager.addressSyncController());
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        DatabaseOperator *db = manager.database();
        const QString file = DatabaseOperator::userDatabasePath(QStringLiteral("demo"));
        const QStringList printed = countEveryKey(db);
        QVERIFY(!printed.isEmpty());

        // The order list's counts go before a search, the child reprints
        // with the five-minute upload.
        QPointer<MainWindow> window = manager.mainWindow();
        auto *page = window->findChild<PrintTheDelivery *>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(countRequests(gw), 1);
        manager.onTimeout();
        QTRY_COMPARE(countRequests(gw), 2);

        // What the clerk sees while the exit waits, looked at every 10 ms
        // (which also measures how long the GUI thread stood still).
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        qint64 longestStill = 0;
        qint64 clicked = -1;
        qint64 firstShown = -1;
        qint64 lastShown = -1;
        QString text;
        QString detail;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (sinceTick.isValid())
                longestStill = qMax(longestStill, sinceTick.elapsed());
            sinceTick.start();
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
        QVERIFY2(firstShown < 1000, qPrintable(QString::number(firstShown)));
        QCOMPARE(text, QStringLiteral("正在等待打印次数上传的回复…"));
        QVERIFY2(detail.startsWith(QStringLiteral("还有2批打印次数未收到回复，最多再等")),
                 qPrintable(detail));
        const int seconds = detail.section(QStringLiteral("最多再等"), 1).section(
                                              QStringLiteral("秒"), 0, 0).toInt();
        QVERIFY2(seconds > 25 && seconds <= 30, qPrintable(detail));
        QVERIFY2(longestStill < 600, qPrintable(QString::number(longestStill)));
        // The batches' time-out, not the exit's whole limit of 45 s.
        QVERIFY(!bounds.isEmpty());
        QVERIFY2(bounds.first() <= 30000, qPrintable(QString::number(bounds.first())));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<WaitWindow *>(w)); // gone with the wait
        QCOMPARE(PrintCountPost::workLeft(), 0);
        if (endNow) {
            // The exit ended at once, a minute before the replies.
            QVERIFY(clicked >= 0);
            QVERIFY2(ended - clicked < 1500, qPrintable(QString::number(ended - clicked)));
        } else {
            // The window went by itself when the replies came.
            QVERIFY(clicked < 0);
            QVERIFY2(ended - lastShown < 500, qPrintable(QString::number(ended - lastShown)));
        }

        // The gateway took each count once, and nothing more went out.
        QCOMPARE(countRequests(gw), 2);
        const QMap<QString, QList<int>> atGateway = taken(gw);
        QCOMPARE(atGateway.keys(), keys(0) + keys(1));
        for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it)
            QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
        // Answered, they left the file; given up, they stay for the next
        // upload, as after a time-out.
        const QStringList left = rowsIn(file, db->databaseKey());
        QVERIFY2(left == (endNow ? printed : QStringList()), qPrintable(left.join(' ')));
    }
};

NQP_TEST_MAIN(PrintCountSessionTest)
#include "tst_printcountsession.moc"
