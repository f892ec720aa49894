/*
 * Checks the requests queued at start-up, the handlers that take in their replies, and a complete
 * main window start against a local gateway. The handler tests pass ready-made envelopes straight
 * to StartupDownloads and then read GlobalData, the pay methods or database rows. The workbook
 * tests and the full run fetch over a real connection from a SandboxGateway owned by the test.
 * Much of the state is process-wide, so init puts back what an earlier case may have changed and
 * gives the test a new user database. URLs are compared through the task numbers that InitThread
 * derives from their paths.
 */
#include "TestSupport.h"
#include "WaitBounds.h"

#include <QSignalSpy>
#include <QJsonDocument>

#include "support/MainGateway.h"

#include "communication/InitThread.h"
#include "database/BusinessTypes.h"
#include "database/HsrRecords.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "main/MainWindow.h"
#include "main/NewbieGuide.h"
#include "main/ReferenceHandlers.h"
#include "main/StartupDownloads.h"
#include "main/UpdateSwap.h"

// The start-up request list, the handlers of the settings and files it
// fetches, and one full run against the sandbox gateway.
class StartupDownloadsTest : public QObject
{
    Q_OBJECT

private:
    // Owns the application folder and the user database. Cleanup drops it, so a raw pointer taken
    // from m_f->db must not outlive the test body.
    QScopedPointer<UserDbFixture> m_f;

    // Cuts the host off the URLs and asks an InitThread that is not started for the task of the
    // remaining path. The result keeps the order of the input, so a test can check the order of
    // the queue as well as its content.
    QList<int> tasksOf(const QStringList &urls) const
    {
        InitThread thread;
        QList<int> tasks;
        // The loop variable is a copy on purpose: QString::remove changes the string in place, and
        // the caller's list is const.
        for (QString url : urls)
            tasks << int(thread.taskForPath(url.remove(GlobalData::hostUrl())));
        return tasks;
    }

private slots:
    void init()
    {
        // The fixture comes first because the configuration is written into its folder. The host
        // set here is the prefix queuedRequests expects on the URLs.
        m_f.reset(new UserDbFixture);
        QVERIFY(m_f->open(QStringLiteral("tester"), QStringLiteral("tok-1")));
        QVERIFY(!writeTestConfig(m_f->app.path(),
                                 QJsonObject{{"public", QJsonObject{{"host", "https://gw.example"}}}})
                     .isEmpty());
        // Takes out pay method 4, which a reply with extra cards adds to this process-wide map.
        // Otherwise extraCards could find it left over from another test.
        ReferenceHandlers::initPayMethods();
        hsrAuthorizations.clear();
        hsrDeadlinesByCity.clear();
        DialogAnswers::clear();
    }
    void cleanup() { m_f.reset(); }

    void queuedRequests_data()
    {
        QTest::addColumn<bool>("rail");
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QList<int>>("tasks");
        // These 14 tasks are common to the six rows, in this order. Task 6 stands before them; 10
        // and 9 join it with the rail feature, 14 with account type 1 or 2, and 21 goes to the
        // very end when cloud templates are wanted. The row "rail and main account" thus expects 1
        // + 2 + 1 + 14 = 18 requests, and "all with cloud" 19.
        const QList<int> tail{1, 2, 3, 4, 19, 20, 5, 8, 7, 12, 16, 17, 18, 22};
        QTest::newRow("plain") << false << 0 << false << (QList<int>{6} + tail);
        QTest::newRow("rail") << true << 0 << false << (QList<int>{6, 10, 9} + tail);
        QTest::newRow("sub-account") << false << 2 << false << (QList<int>{6, 14} + tail);
        QTest::newRow("rail and main account") << true << 1 << false << (QList<int>{6, 10, 9, 14} + tail);
        QTest::newRow("plain with cloud") << false << 0 << true << (QList<int>{6} + tail + QList<int>{21});
        QTest::newRow("all with cloud") << true << 2 << true << (QList<int>{6, 10, 9, 14} + tail + QList<int>{21});
    }
    void queuedRequests()
    {
        QFETCH(bool, rail);
        QFETCH(int, accountType);
        QFETCH(bool, cloud);
        QFETCH(QList<int>, tasks);
        // buildRequests is given just the database and the two output lists, so the feature,
        // account type and template keys have to be in GlobalData before the call.
        GlobalData *data = GlobalData::instance();
        data->setFeature(7, rail);
        data->accountType = accountType;
        if (cloud)
            data->setPrintTemplateKeys("wmz_210_mother_bill_01");
        QStringList urls;
        QList<QByteArray> bodies;
        // Fills two parallel lists: the body at an index belongs to the URL at the same index.
        StartupDownloads::buildRequests(m_f->db.get(), urls, bodies);
        QCOMPARE(tasksOf(urls), tasks);
        QCOMPARE(bodies.size(), urls.size());
        // The two size checks above keep tasks.at(i) in range. An empty body is expected for tasks
        // other than 21, and a filled one for 21.
        for (int i = 0; i < bodies.size(); ++i)
            QCOMPARE(bodies.at(i).isEmpty(), tasks.at(i) != 21);
        for (const QString &url : urls)
            QVERIFY(url.startsWith("https://gw.example/"));
        // The error workbooks are stored under this folder, so it has to exist once the requests
        // are built.
        QVERIFY(QFileInfo(m_f->app.file("excel")).isDir());
    }

    void extraCards()
    {
        GlobalData *data = GlobalData::instance();
        // The blank between the two commas is kept as an entry: "0201,,0202" gives three numbers
        // with an empty one at index 1. Accepting the cards also offers pay method 4.
        StartupDownloads::replyExtraCards(GatewayReply::read(envelope(true, "0201,,0202")));
        QCOMPARE(data->extraCardNumbers(), (QStringList{"0201", "", "0202"}));
        QCOMPARE(offeredPayMethods.value(4), QStringLiteral("第三方月结"));

        // Removes method 4 again so that a reply wrongly accepted below would show by putting it
        // back. The card numbers are left alone on purpose: the unusable replies must not clear
        // them.
        ReferenceHandlers::initPayMethods();
        // Separators alone, or a list where a text belongs, name no card.
        for (const QByteArray &body : {envelope(true, ""), envelope(true, QJsonValue()),
                                       envelope(false, "0999", "失败"), envelope(true, ","),
                                       envelope(true, " , ,"), envelope(true, QJsonArray{"0301"})}) {
            StartupDownloads::replyExtraCards(GatewayReply::read(body));
            QCOMPARE(data->extraCardNumbers(), (QStringList{"0201", "", "0202"}));
            QVERIFY(!offeredPayMethods.contains(4));
        }
    }

    void businessConfig()
    {
        // Counts the calls of the hook, which should follow a stored configuration and not a
        // rejected one.
        int reloads = 0;
        PageHooks hooks;
        hooks.reloadProvinceGroups = [&] { ++reloads; };
        GlobalData *data = GlobalData::instance();
        // The keys go in as b, a and come out as a, b because QJsonObject sorts them. That makes
        // the comparison of the stored bytes exact.
        StartupDownloads::replyBusinessConfig(envelope(true, QJsonObject{{"b", 2}, {"a", "x"}}), hooks);
        QCOMPARE(data->businessConfig(), QByteArray("{\"a\":\"x\",\"b\":2}"));
        QCOMPARE(reloads, 1);
        // A failed envelope, a body that is not JSON and an empty body leave the earlier
        // configuration in place, and the count after the loop is still 1.
        for (const QByteArray &body : {envelope(false, QJsonObject{{"c", 1}}), QByteArray("<html>"), QByteArray()}) {
            StartupDownloads::replyBusinessConfig(body, hooks);
            QCOMPARE(data->businessConfig(), QByteArray("{\"a\":\"x\",\"b\":2}"));
        }
        QCOMPARE(reloads, 1);
        // A successful reply with a null value differs from a failed one: it replaces the
        // configuration with an empty object.
        StartupDownloads::replyBusinessConfig(envelope(true, QJsonValue()), hooks);
        QCOMPARE(data->businessConfig(), QByteArray("{}"));
    }

    void defaultOrderSettings()
    {
        // Wraps a value as the template of a successful reply, so the cases below differ in the
        // template alone.
        auto reply = [](const QJsonValue &templ) {
            return GatewayReply::read(envelope(true, QJsonObject{{"template", templ}}));
        };
        // The row carries the name the database was opened with in init. The template is stored as
        // bytes, hence the cast to text in the queries.
        StartupDownloads::replyDefaultOrderSettings(m_f->db.get(), reply(QJsonObject{{"payMethod", 1}}));
        QCOMPARE(m_f->rows("select template_name, cast(template_data as text) from order_default_settings"),
                 (QStringList{"tester|{\"payMethod\":1}"}));
        // A second start updates the row; a text template is stored as its UTF-8 bytes.
        StartupDownloads::replyDefaultOrderSettings(m_f->db.get(), reply(QStringLiteral("模板文本")));
        // Still one line in the result: the second reply has replaced the row of the same name and
        // not added another.
        QCOMPARE(m_f->rows("select template_name, cast(template_data as text) from order_default_settings"),
                 (QStringList{"tester|模板文本"}));
        // Nothing usable, or a failed reply: the row stays.
        StartupDownloads::replyDefaultOrderSettings(
            m_f->db.get(), GatewayReply::read(envelope(false, QJsonObject{{"template", QJsonObject{{"payMethod", 3}}}},
                                                            "系统繁忙")));
        // The failed reply above carries payMethod 3, so a wrong write would be seen. These three
        // have an empty text, no template key, and a default-constructed reply with no content.
        StartupDownloads::replyDefaultOrderSettings(m_f->db.get(), reply(QString()));
        StartupDownloads::replyDefaultOrderSettings(m_f->db.get(), GatewayReply::read(envelope(true, QJsonObject{})));
        StartupDownloads::replyDefaultOrderSettings(m_f->db.get(), GatewayReply());
        QCOMPARE(m_f->rows("select cast(template_data as text) from order_default_settings"), (QStringList{"模板文本"}));
    }

    void errorWorkbookDownloads()
    {
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_f->app));
        // A known content at the target shows whether a failed download has touched the file.
        const QString target = m_f->app.write("excel/commit_error.xls", "earlier workbook");
        const QString link = gateway.url("/files/commit_error.xls");

        // Runs one download and folds the outcome into a number: -1 when no download object was
        // made, -2 when it did not finish within 20 seconds, 0 when it finished with a failure and
        // 1 when it succeeded.
        auto run = [&](const QString &url, InitThread::InitThread_Task task) {
            auto *download = StartupDownloads::replyErrorWorkbook(
                GatewayReply::read(envelope(true, url)), task, nullptr);
            if (!download)
                return -1;
            // The spy can be attached only after the object exists. A finished signal sent during
            // creation would be lost and end as -2, so even an early refusal has to be reported
            // later.
            QSignalSpy done(download, &StartupDownloads::ErrorWorkbookDownload::finished);
            // The downloads that must succeed share it: long enough for their
            // replies on a loaded machine, far short of a link held back.
            download->setTimeout(3000);
            // This wait is much longer than the 3 seconds given to the download. A link held back
            // is therefore ended by the download's own time-out and gives 0, not -2.
            if (!done.wait(20000))
                return -2;
            return done.first().first().toBool() ? 1 : 0;
        };

        // A failing link keeps the earlier file.
        gateway.setFault("/files/commit_error.xls", SandboxFault::httpStatus(500));
        QCOMPARE(run(link, InitThread::Task_CommitErrorTY), 0);
        QCOMPARE(readAll(target), QByteArray("earlier workbook"));
        // So does a link that does not answer in time.
        gateway.setFault("/files/commit_error.xls", SandboxFault::delay(WaitBounds::kHeldBackMs));
        QCOMPARE(run(link, InitThread::Task_CommitErrorTY), 0);
        QCOMPARE(readAll(target), QByteArray("earlier workbook"));
        // The delay would otherwise still hold back this path, which the last download below
        // needs.
        gateway.clearFaults();
        // Plain http and empty links are refused.
        QCOMPARE(run(QString(link).replace("https:", "http:"), InitThread::Task_CommitErrorTY), 0);
        // The two refusals look different to the caller: plain http gives a download that finishes
        // with a failure, an empty link gives no download at all.
        QCOMPARE(run(QString(), InitThread::Task_CommitErrorTY), -1);
        // The file name comes from the task, never from the link.
        QCOMPARE(run(gateway.url("/files/import_seas_error.xls"), InitThread::Task_CommitErrorTY), 1);
        // The link named import_seas_error.xls, yet the bytes are in commit_error.xls, the name
        // that belongs to Task_CommitErrorTY.
        QCOMPARE(readAll(target), gateway.file("import_seas_error.xls"));
        // Task_Countries has no workbook, so a usable link still gives no download.
        QCOMPARE(run(link, InitThread::Task_Countries), -1);
        QCOMPARE(run(link, InitThread::Task_ImportErrorOUT), 1);
        QCOMPARE(readAll(m_f->app.file("excel/import_seas_error.xls")), gateway.file("commit_error.xls"));
        // No token travels to a workbook link.
        QVERIFY(gateway.lastRequest("/files/commit_error.xls").headers.value("token").isEmpty());
    }

    // Makes the same call as the test above with a gateway the client has no reason to trust. The
    // refusal arrives as finished(false) from an existing download object, and no file may be left
    // under the target name.
    void untrustedWorkbookServerIsRefused()
    {
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_f->app, false));
        auto *download = StartupDownloads::replyErrorWorkbook(
            GatewayReply::read(envelope(true, gateway.url("/files/import_error.xls"))),
            InitThread::Task_ImportErrorTY, nullptr);
        QVERIFY(download);
        QSignalSpy done(download, &StartupDownloads::ErrorWorkbookDownload::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(!QFile::exists(m_f->app.file("excel/import_error.xls")));
    }

    void fullStartAgainstTheGateway()
    {
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, m_f->app));
        // The gateway has to know the token before the window is built, because building the
        // window starts the downloads. It is the token init opened the user with, and the requests
        // are expected to carry it.
        registerTestSession(gateway, QStringLiteral("tok-1"));
        GlobalData *data = GlobalData::instance();
        // Rail, account type and template keys are set before the window exists, so that the
        // optional requests of queuedRequests are part of this run.
        data->setFeature(7, true);
        data->accountType = 1;
        data->setUserName("tester");
        data->setPrintTemplateKeys("wmz_210_mother_bill_01");

        // The window works with the fixture's database without owning it. It is declared after the
        // gateway and so destroyed before it.
        QScopedPointer<MainWindow> window(new MainWindow(m_f->db.get()));
        // The scoped pointer owns the window; deletion on close would delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(g_sessionToken, QStringLiteral("tok-1"));
        // isVisibleTo tells whether the widget would show if the window did, so the check does not
        // depend on the window being on screen.
        QVERIFY(window->loadingWidget()->isVisibleTo(window.data()));
        QSignalSpy finished(window->initThread(), &QThread::finished);
        QVERIFY(finished.wait(30000));
        QVERIFY(!window->loadingWidget()->isVisibleTo(window.data()));
        QCOMPARE(gateway.requestCount("/kx_nqp_sysbar/tiOrderDefaultSetting/f50"), 1);
        QCOMPARE(gateway.lastRequest("/kx_nqp_deliver/tcOrderExpressType/f00").headers.value("token"),
                 QByteArray("tok-1"));

        QCOMPARE(m_f->column("select business_name from express_business_table order by display_id", true),
                 (QVariantList{"标准快递", "特快专递", "经济快递", "高铁极速达", "国际标快", "国际特惠", "冷运到家"}));
        // 151 is the high-speed-rail service, a mainland type.
        QCOMPARE(data->internationalBusinessTypes.keys(), (QList<int>{153, 154}));
        QCOMPARE(orderBusinessTypes.size(), 7);
        QCOMPARE(m_f->rows("select monthly_card_no, is_default from cards_settings order by monthly_seq_id"),
                 (QStringList{"7551234567|1", "7557654321|0", "7550000099|0"}));
        // The table above has three cards but this list two: 7550000099 is stored and left out
        // here.
        QCOMPARE(data->monthlyCards(), (QStringList{"7551234567", "7557654321"}));
        // Method 4 is present because the gateway's reply named extra cards, as in extraCards.
        QCOMPARE(offeredPayMethods.keys(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(data->extraCardNumbers(), (QStringList{"0201111111", "0202222222"}));
        QCOMPARE(data->departments().size(), 2);
        QCOMPARE(data->countries.value("新加坡"), QStringLiteral("SG"));
        QCOMPARE(data->currencies.value("港币"), QStringLiteral("HKD"));
        QCOMPARE(m_f->rows("select express_type, warm_id, warm_name from tb_warm_zone order by warm_id"),
                 (QStringList{"26|1|冷藏", "26|2|冷冻"}));
        QCOMPARE(m_f->column("select customer_code from ti_hsr_authorization"), (QVariantList{"7551234567"}));
        // The deadline is expected twice, in the map by city and as a row of the table.
        QCOMPARE(hsrDeadlinesByCity.value("深圳市").size(), 1);
        QCOMPARE(m_f->column("select count(*) from ti_hsr_deadline").value(0).toInt(), 1);
        QVERIFY(data->businessConfig().contains("isSaveReceiverInfo"));
        QVERIFY(!data->addressBookReply().isEmpty());
        // The expected text is built from the gateway's own data in the same compact form, so a
        // change of that data does not break the comparison.
        QCOMPARE(
            m_f->rows(
                "select template_name, cast(template_data as text) from order_default_settings"),
            (QStringList{
                "tester|"
                + QString::fromUtf8(
                    QJsonDocument(gateway.state("startup").value("defaultOrderTemplate").toObject())
                        .toJson(QJsonDocument::Compact))}));
        // The workbooks may still be on their way when the thread has finished, so each file is
        // polled for up to 10 seconds.
        for (const char *name : {"commit_error.xls", "import_error.xls", "commit_seas_error.xls", "import_seas_error.xls"})
            QTRY_COMPARE_WITH_TIMEOUT(readAll(m_f->app.file(QStringLiteral("excel/") + name)),
                                      gateway.file(name), 10000);
        // The four templates are the real workbooks.
        for (const char *name : {"commit_error.xls", "import_error.xls", "commit_seas_error.xls", "import_seas_error.xls"})
            QCOMPARE(readAll(m_f->app.file(QStringLiteral("excel/") + name)),
                     readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/") + name));
        // The cloud templates are cached and parsed.
        QCOMPARE(m_f->column("select templet_no from tb_cloud_print_template order by seq_id"),
                 (QVariantList{"wmz_210_mother_bill_01", "wmz_210_mother_bill_02", "wmz_210_son_bill_bill_01"}));
        QMap<QString, PrintTemplateItem> items;
        data->cloudTemplateElements("wmz_210_son_bill_bill_01", items);
        QCOMPARE(items.value("waybillNo").content, QStringLiteral("定制子单"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());

        // The next login reads them from the cache and asks the gateway no more.
        data->resetSession();
        // The keys have to be set again after the session reset. Without them task 21 would not be
        // queued anyway, and its absence below would say nothing about the cache.
        data->setPrintTemplateKeys("wmz_210_mother_bill_01");
        QStringList urls;
        QList<QByteArray> bodies;
        StartupDownloads::buildRequests(m_f->db.get(), urls, bodies);
        QVERIFY(!tasksOf(urls).contains(InitThread::Task_CloudTemplates));
        // Emptied so that the text found next comes from this call and not from the template read
        // before.
        items.clear();
        data->cloudTemplateElements("wmz_210_mother_bill_02", items);
        QCOMPARE(items.value("waybillNo").content, QStringLiteral("定制母单二"));
        QCOMPARE(m_f->column("select count(*) from tb_cloud_print_template").value(0).toInt(), 3);
    }
};

NQP_TEST_MAIN(StartupDownloadsTest)
#include "tst_startupdownloads.moc"
