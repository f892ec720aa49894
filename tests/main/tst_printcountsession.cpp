#include "TestSupport.h"
#include "support/MainGateway.h"

#include "GatewayThread.h"

#include "CManager.h"
#include "MainWindow.h"
#include "UpdateSwap.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "printer/CPrintCountsProcesser.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QMutexLocker>
#include <QPointer>

namespace {

const QString kCounts = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
const QString kPrinted = QStringLiteral("2026-12-10 10:00:00");

// The keys printed: five from the order list (kind 0), five reprints of
// child waybills (kind 1).
QStringList keys(int kind)
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << QStringLiteral("S9%1%2").arg(kind).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

// The print counts out at the gateway when the session ends: the clerk logs
// out, the session is lost, or the clerk exits, while the delivery page's
// upload before a search and the five-minute upload each have a batch out.
// The gateway takes what it is sent and answers late. The end waits briefly
// for the replies: what the gateway took leaves the file, and the next
// session sends nothing of it again; a reply held past that wait leaves the
// rows for the next session, and the end does not wait for it.
class PrintCountSessionTest : public QObject
{
    Q_OBJECT

    int m_quits = 0;

    static QStringList rowsLeft(DatabaseOperator *db)
    {
        QStringList out;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({})))
            out << r.waybillNo + QLatin1Char(':') + QString::number(r.printCounts);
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
        QTest::addColumn<bool>("held"); // the gateway holds its replies past the end
        for (const char *end : {"logout", "lost session", "exit"}) {
            QTest::addRow("%s, answered meanwhile", end) << QString::fromLatin1(end) << false;
            QTest::addRow("%s, reply held", end) << QString::fromLatin1(end) << true;
        }
    }

    void batchesOutAtTheSessionsEnd()
    {
        QFETCH(QString, end);
        QFETCH(bool, held);

        TestAppDir app;
        GatewayThread gw;
        QVERIFY(gw.call([&app](SandboxGateway &g) { return startGateway(g, app); }));
        // The gateway takes the counts at once and answers after a while.
        gw.call([held](SandboxGateway &g) {
            if (held)
                g.state(QStringLiteral("delivery"))["holdReplies"] = true;
            else
                g.setFault(kCounts, SandboxFault::delay(800));
        });

        QElapsedTimer clock;
        qint64 ended = -1; // how long the end took, until the login dialog
        int logins = 0;
        CManager manager;
        manager.setLoginRunner([&](LoginWidget *dialog) {
            if (logins++ > 0 && ended < 0)
                ended = clock.elapsed();
            return loginAsDemo(dialog);
        });
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QTRY_VERIFY(manager.printCountUploader() && manager.addressSyncController());
        QTRY_VERIFY(!GlobalData::instance()->isBackgroundSyncRunning());
        DatabaseOperator *db = manager.database();
        QStringList printed;
        {
            QMutexLocker lock(&printCountsMutex);
            for (const int kind : {0, 1}) {
                for (const QString &key : keys(kind)) {
                    QVERIFY(db->incrementPrintCount(key, kPrinted, QString::number(kind), "", ""));
                    printed << key + QStringLiteral(":1");
                }
            }
        }
        printed.sort();

        // The clerk searches the order list: its counts go first. Then the
        // five-minute upload sends the child reprints (the page has the
        // others out).
        QPointer<MainWindow> window = manager.mainWindow();
        auto *page = window->findChild<PrintTheDelivery *>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
        QTRY_COMPARE(countRequests(gw), 1);
        manager.onTimeout();
        QTRY_COMPARE(countRequests(gw), 2);
        QVERIFY(page->isUploadingPrintCounts());
        QVERIFY(manager.printCountUploader()->isRunning());

        clock.start();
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
        }
        // The end waits a second at most for each upload's batch.
        QVERIFY2(ended >= 0 && ended < 5000, qPrintable(QString::number(ended)));
        QCOMPARE(countRequests(gw), 2);
        QMap<QString, QList<int>> atGateway = taken(gw);
        QCOMPARE(atGateway.keys(), keys(0) + keys(1));
        if (held) {
            // Given up: the gateway has the counts, the file still has them
            // too (without a batch key the next upload cannot tell).
            QCOMPARE(rowsLeft(db), printed);
            return;
        }
        // Each count went once and left the file.
        QVERIFY2(rowsLeft(db).isEmpty(), qPrintable(rowsLeft(db).join(QLatin1Char(' '))));
        if (end == "exit")
            return;

        // The next session sends nothing again.
        QTRY_VERIFY(manager.mainWindow() && manager.mainWindow() != window.data());
        QTRY_VERIFY(manager.printCountUploader());
        manager.onTimeout();
        QVERIFY(manager.printCountUploader()->wait(20000));
        auto *next = manager.mainWindow()->findChild<PrintTheDelivery *>();
        QTest::mouseClick(next->findChild<SearchLine *>()->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(!next->isUploadingPrintCounts());
        QCOMPARE(countRequests(gw), 2);
        atGateway = taken(gw);
        for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it)
            QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
        manager.shutdown();
    }
};

NQP_TEST_MAIN(PrintCountSessionTest)
#include "tst_printcountsession.moc"
