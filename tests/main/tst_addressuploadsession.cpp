#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/MainGateway.h"

#include "CManager.h"
#include "MainWindow.h"
#include "UpdateSwap.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "communication/SessionEvents.h"
#include "database/AddressInfo.h"
#include "database/DatabaseOperator.h"
#include "login/LoginWidget.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

namespace {
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
// A limit for waits on a loaded machine under a sanitizer; each wait ends
// on the upload's own state or signals.
constexpr int kWaitMs = 120000;
}

// The background upload of the address book across the session's ends: the
// clerk exits while a page hangs at the gateway, and the next login sends
// by itself what the first session left unsent.
class AddressUploadSessionTest : public QObject
{
    Q_OBJECT

    int m_quits = 0;


    static QStringList unsent(DatabaseOperator *db)
    {
        QSqlQuery query(db->userDatabase());
        QStringList names;
        if (!query.exec(QStringLiteral("select addresser_name from user_address where "
                                       "ifnull(user_id, '') = '' and operate_type = 1 "
                                       "order by seq_id")))
            return {QStringLiteral("query failed")};
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

private slots:
    void init()
    {
        m_quits = 0;
        GlobalData::instance()->resetForTest();
        SessionEvents::instance()->setSessionActive(true);
        UpdateSwap::setQuitHandler([this] { ++m_quits; });
        AddressBookUploader::setPageSize(10);
    }
    void cleanup()
    {
        AddressBookUploader::setPageSize(0);
        UpdateSwap::setQuitHandler({});
        ClientLog::closeLogFile();
    }

    void exitDuringUploadThenResumeAfterLogin()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        // While hanging, the gateway keeps nothing of a page and answers
        // after a minute.
        bool hanging = true;
        QVERIFY(gateway.wrapRoute("POST", kAddReceiver, [&hanging](SandboxGateway::Handler inner) {
            return [&hanging, inner](const SandboxRequest &request, SandboxGateway &gw) {
                return hanging ? SandboxResponse::fail(QStringLiteral("E9"), QStringLiteral("忙"))
                               : inner(request, gw);
            };
        }));
        gateway.setFault(kAddReceiver, SandboxFault::delay(60000));

        QStringList names;
        {
            CManager manager;
            manager.setLoginRunner(&loginAsDemo);
            QVERIFY2(manager.init(), qPrintable(manager.errorText()));
            QTRY_VERIFY_WITH_TIMEOUT(manager.addressSyncController()
                                         && manager.addressSyncController()->isStarted(),
                                     kWaitMs);
            AddressBookUploader *uploader = manager.addressSyncController()->uploader();
            QTRY_VERIFY_WITH_TIMEOUT(!uploader->isCycleRunning(), kWaitMs);
            // An import's worth of new receivers.
            for (int i = 0; i < 30; ++i) {
                sAddressInfo a;
                a.addresser_name = QStringLiteral("收件%1").arg(i, 2, 10, QLatin1Char('0'));
                a.mobile = a.phone = QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0'));
                a.country_name = QStringLiteral("中国内地");
                a.street_info = a.address = QStringLiteral("广东省深圳市南山区科技园一路");
                a.address_type = 1;
                a.operate_type = 1;
                QVERIFY(manager.database()->insertAddress(a, true));
                names << a.addresser_name;
            }
            uploader->kick();
            QTRY_VERIFY_WITH_TIMEOUT(uploader->isSending(), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(gateway.requestCount(kAddReceiver),
                                      AddressBookUploader::kPagesInFlight, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!GlobalData::instance()->isBackgroundSyncRunning(), kWaitMs);

            // 确定 on the exit question closes the window at once: the upload
            // asks nothing more and holds nothing.
            MainWindow *window = manager.mainWindow();
            DialogAnswers::queueMessageBox(1);
            QMetaObject::invokeMethod(window, "slot_close");
            QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("确定退出程序？"));
            QVERIFY(!window->isVisible());
            QCOMPARE(m_quits, 1);
            QElapsedTimer clock;
            clock.start();
            manager.shutdown();
            // Well before the hanging page's minute, also on a loaded machine.
            QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), 60000),
                     qPrintable(QString::number(clock.elapsed())));
            // Every receiver not answered stays marked in the file.
            QCOMPARE(unsent(manager.database()), names);
            QCOMPARE(gateway.requestCount(kAddReceiver), AddressBookUploader::kPagesInFlight);
        }

        // The next start: after the login the upload goes by itself, before
        // any address-book page is opened, and sends what is unsent, once.
        hanging = false;
        gateway.clearFault(kAddReceiver);
        gateway.clearRequests();
        CManager manager;
        manager.setLoginRunner(&loginAsDemo);
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        // The pages the first session left out wait for the first
        // synchronisation run, which gives them back to the upload while its
        // first cycle sends the rest: a cycle follows that one at once.
        QTRY_COMPARE_WITH_TIMEOUT(unsent(manager.database()), QStringList(), kWaitMs);
        QStringList sent;
        QList<int> sizes;
        for (const SandboxRequest &request : gateway.requests(kAddReceiver)) {
            const QJsonArray page = QJsonDocument::fromJson(request.body).array();
            sizes << page.size();
            for (const QJsonValue &entry : page)
                sent << entry.toObject().value("addresserName").toString();
        }
        QCOMPARE(sizes, (QList<int>{10, 10, 10}));
        sent.sort(); // two pages are out at a time, in either order
        QCOMPARE(sent, names);
    }
};

NQP_TEST_MAIN(AddressUploadSessionTest)
#include "tst_addressuploadsession.moc"
