// The exit on a full disk: what the user's file refused to take is held in
// the process, tried once more while the file is still open, and what is
// still held then ends with the process. The clerk is told so in the exit's
// window: labels that came out of the printer without being booked (they
// show as unprinted and their counts never reach the courier), and print
// counts the gateway accepted that stay in the file (the next upload counts
// them twice), and the clerk's answers to the print question that were
// never saved (the question comes again at the next start). Real encrypted
// files under a layer that refuses writes past a budget as a full disk
// does, the sandbox gateway over HTTPS.
#include "CatalogueScope.h"
#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/MainGateway.h"

#include "GatewayThread.h"

#include "CManager.h"
#include "MainWindow.h"
#include "UpdateSwap.h"
#include "WaitWindow.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "settings/addressbook/Controller.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrintRunPlan.h"
#include "printer/PrintedOrderStore.h"
#include "printer/UnbookedPrints.h"
#include "tool/IdPictureHolds.h"
#include "tool/IdPictureRules.h"

#include <QMutexLocker>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

namespace {

const QString kPrinted = QStringLiteral("2026-12-10 10:00:00");
const QString kLabel = QStringLiteral("KX7100000000001");
// An order whose print the server could not tell the end of: the clerk says
// its label came out.
const QString kAnswered = QStringLiteral("KX7100000000002");
const QString kOrderCounts = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
const QString kGrabbedCounts = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum");

// One value of a statement on the user's file.
QString valueOf(DatabaseOperator *db, const QString &sql)
{
    QSqlQuery query(db->userDatabase());
    return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
}

} // namespace

class ExitNoticeTest : public QObject
{
    Q_OBJECT

    int m_quits = 0;

private slots:
    // Before any file opens: every connection goes through it.
    void initTestCase() { DiskBudget::install(); }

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
        DiskBudget::lift();
        PrintConfirm::clearScripted();
        UnbookedPrints::instance()->clear();
        IdPictureHolds::instance().clear();
        UpdateSwap::setQuitHandler({});
        DialogAnswers::clear();
        ClientLog::closeLogFile();
    }

    void exitWaitWarningReadsRight_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("batches");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("button");
        QTest::newRow("English, one") << 2 << 1
                                      << "If you exit before the replies come, 1 batch of print counts may be "
                                         "counted twice at the next upload."
                                      << "Exit Now";
        QTest::newRow("English, three") << 2 << 3
                                        << "If you exit before the replies come, 3 batches of print counts may "
                                           "be counted twice at the next upload."
                                        << "Exit Now";
        QTest::newRow("中文繁体") << 1 << 2 << "若未收到回覆就結束程式，其中2批列印次數下次上傳時可能被重複計算。"
                              << "立即結束程式";
        QTest::newRow("中文简体") << 0 << 1 << "若未收到回复就退出，其中1批打印次数下次上传时可能被重复计算。"
                              << "立即退出";
    }
    // The exit's wait says what giving it up may cost as a condition, with
    // the count agreeing with its number, and in the button's own word.
    void exitWaitWarningReadsRight()
    {
        QFETCH(int, language);
        QFETCH(int, batches);
        QFETCH(QString, warning);
        QFETCH(QString, button);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        WaitWindow window(QCoreApplication::translate("CManager", "提示"),
                          QCoreApplication::translate("CManager", "正在等待打印次数上传的回复…"),
                          QCoreApplication::translate("CManager", "立即退出"));
        // The manager's text, as it makes it for the batches out.
        window.setWarning(QCoreApplication::translate(
            "CManager", "若未收到回复就退出，其中%n批打印次数下次上传时可能被重复计算。", nullptr, batches));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.warning(), warning);
        QCOMPARE(window.button()->text(), button);
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(window.grab().save(dir + QStringLiteral("/exit-wait-%1-%2.png").arg(language).arg(batches)));
    }

    void exitTellsWhatTheFileRefused_data()
    {
        QTest::addColumn<bool>("label");    // a label came out the file refused to book
        QTest::addColumn<int>("countKind"); // -1: no counts; else the kind accepted and held
        QTest::addColumn<bool>("answer");   // the clerk's answer the file refused
        QTest::addColumn<bool>("roomAtExit");
        QTest::addColumn<QStringList>("warning"); // the notice's lines; empty: no notice
        // An identity picture sent without an answer whose note the file refused.
        QTest::addColumn<bool>("picture");
        // A part of a run's record SysConfig.db refused and the user's file
        // refused to keep.
        QTest::addColumn<bool>("runPart");
        const QString unbooked = printrun::unbookedAtExitMessage({kLabel});
        const QString twice =
            QStringLiteral("1批打印次数已被服务器计入，但未能从本地删除，下次上传时会被重复计算。");
        const QString unsaved = PrintJobWatch::unsavedAnswersAtExitMessage({kAnswered});
        QTest::newRow("a label, still full") << true << -1 << false << false << QStringList{unbooked} << false << false;
        QTest::newRow("a label, room at exit") << true << -1 << false << true << QStringList{} << false << false;
        QTest::newRow("order list counts, still full")
            << false << 0 << false << false << QStringList{twice} << false << false;
        // A grabbed order's count is its whole count: sent again it changes
        // nothing, and nothing is said.
        QTest::newRow("grabbed counts, still full") << false << 2 << false << false << QStringList{} << false << false;
        QTest::newRow("both, still full")
            << true << 1 << false << false << QStringList{twice, unbooked} << false << false;
        QTest::newRow("an answer, still full") << false << -1 << true << false << QStringList{unsaved} << false << false;
        QTest::newRow("an answer, room at exit") << false << -1 << true << true << QStringList{} << false << false;
        QTest::newRow("a label and an answer, still full")
            << true << -1 << true << false << QStringList{unbooked, unsaved} << false << false;
        const QString pictures = IdPictureHolds::unconfirmedAtExitMessage(1);
        QTest::newRow("an unanswered picture, still full")
            << false << -1 << false << false << QStringList{pictures} << true << false;
        QTest::newRow("an unanswered picture, room at exit")
            << false << -1 << false << true << QStringList{} << true << false;
        QTest::newRow("a label and an unanswered picture, still full")
            << true << -1 << false << false << QStringList{unbooked, pictures} << true << false;
        const QString unkept = printrun::unkeptRunsAtExitMessage({kPrinted});
        QTest::newRow("a run's record, still full")
            << false << -1 << false << false << QStringList{unkept} << false << true;
        QTest::newRow("a run's record, room at exit")
            << false << -1 << false << true << QStringList{} << false << true;
    }

    void exitTellsWhatTheFileRefused()
    {
        QFETCH(bool, label);
        QFETCH(int, countKind);
        QFETCH(bool, answer);
        QFETCH(bool, roomAtExit);
        QFETCH(QStringList, warning);
        QFETCH(bool, picture);
        QFETCH(bool, runPart);

        TestAppDir app;
        GatewayThread gw;
        QVERIFY(gw.call([&app](SandboxGateway &g) { return startGateway(g, app); }));
        CManager manager;
        manager.setLoginRunner([](LoginWidget *dialog) { return loginAsDemo(dialog); });
        QList<qint64> bounds;
        manager.setExitBoundObserver([&bounds](qint64 ms) { bounds << ms; });
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QTRY_VERIFY(manager.printCountUploader() && manager.addressSyncController());
        // The session's first address-book synchronisation has ended: an exit
        // while it runs asks first.
        QTRY_VERIFY_WITH_TIMEOUT(firstSyncEnded(manager), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(manager.mainWindow()->startupDownloadsDone(), 20000);
        DatabaseOperator *db = manager.database();
        const QString file = DatabaseOperator::userDatabasePath(db->userName());

        // An order of the server's to print, and prints counted earlier.
        QSqlQuery query(db->userDatabase());
        QVERIFY(query.exec(QStringLiteral("insert into order_waybill (waybill_no, ser_seq_id, "
                                          "order_status, print_status) values ('%1', 'S71', 1, 0)")
                               .arg(kLabel)));
        if (picture)
            QVERIFY(query.exec(QStringLiteral(
                "insert into tb_id_picture_upload (ser_seq_id, waybill_no, submit_status, "
                "operation_msg) values ('P71', 'KX7100000000003', '未提交', '待上传证件')")));
        if (countKind >= 0) {
            QMutexLocker lock(&printCountsMutex);
            for (int i = 1; i <= 5; ++i)
                QVERIFY(db->incrementPrintCount(QStringLiteral("S8%1").arg(i), kPrinted,
                                                QString::number(countKind), "C01", "0755000001"));
        }
        if (answer) {
            // A print of a second order whose end the print server could not
            // tell: it waits, unbooked, for the clerk.
            QVERIFY(query.exec(QStringLiteral("insert into order_waybill (waybill_no, ser_seq_id, "
                                              "order_status, print_status) values ('%1', 'S72', 1, 0)")
                                   .arg(kAnswered)));
            PrintedOrder print;
            print.tableName = QStringLiteral("order_waybill");
            print.number = kAnswered;
            print.booked = false;
            print.printTime = kPrinted;
            print.countTime = kPrinted;
            print.labels = QStringList{kAnswered};
            PrintedOrder::Job job;
            job.printerName = QStringLiteral("Label-1");
            job.jobId = 7;
            job.title = QStringLiteral("KX-job-7");
            job.labels = print.labels;
            job.state = PrintedOrder::JobState::Unconfirmed;
            print.jobs << job;
            QVERIFY(PrintedOrderStore::book(db->userDatabase(), print));
        }

        // The disk fills: the log starts empty, so that every write needs room.
        // A worker of the session (a read of the file) may keep the log from
        // being emptied for a moment: asked again until it is.
        auto logEmptied = [&query] {
            const bool emptied = query.exec("pragma wal_checkpoint(truncate)") && query.next()
                                 && query.value(0).toInt() == 0;
            query.finish();
            return emptied;
        };
        QTRY_VERIFY_WITH_TIMEOUT(logEmptied(), 20000);
        DiskBudget::limitTo(0);
        if (answer) {
            // The watch follows the file again and puts the question; the
            // clerk says the label came out, and the file refuses the answer.
            PrintConfirm::queueAnswer({kAnswered});
            DialogAnswers::queueMessageBox(0);
            QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
            PrintJobWatch::instance()->start(db);
            QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
            QVERIFY2(DialogAnswers::shownTexts().first().contains(
                         PrintJobWatch::unwrittenAnswerMessage({kAnswered})),
                     qPrintable(DialogAnswers::shownTexts().first()));
            QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
        }
        if (picture)
            // Its upload got no answer and the file refused its note, as
            // 证件上传 does.
            IdPictureHolds::instance().holdSent(db, QStringLiteral("P71"), kPrinted);
        if (label) {
            // The label came out; its booking is refused and held, as the
            // print run does.
            QVERIFY(!printrun::recordPrintedWaybill(db, QStringLiteral("order_waybill"), kLabel));
            UnbookedPrints::instance()->addLabel(
                db, {QStringLiteral("order_waybill"), kLabel, -1, kPrinted});
        }
        if (runPart) {
            // A run's part SysConfig.db refused, as the print run hands it
            // on: the user's file refuses to keep it as well.
            PrintHistoryRecord counts;
            counts.printTime = kPrinted;
            counts.motherWaybillCounts = QStringLiteral("1");
            UnbookedPrints::instance()->addRunPart(
                db, OwedRunParts::make(OwedRunParts::newGroup(), 0, db->userName(), counts, {}));
        }
        if (countKind >= 0) {
            // The gateway accepts the counts; the file refuses to take them off.
            manager.onTimeout();
            QTRY_VERIFY_WITH_TIMEOUT(PrintCountBatch::takeOffHeld(file), 20000);
            const QString path = countKind == 2 ? kGrabbedCounts : kOrderCounts;
            QCOMPARE(gw.call([path](SandboxGateway &g) { return g.requestCount(path); }), 1);
        }
        if (roomAtExit) {
            // The room comes once the watch has ended (the exit ends it
            // first): only the exit's last try can write the answer.
            if (answer)
                QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
            DiskBudget::lift();
        }

        // The clerk exits and reads the notice, then closes it.
        QStringList seen; // text|detail|warning of each window that came
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *shown = qobject_cast<WaitWindow *>(w);
                if (!shown || !shown->isVisible() || !shown->button()->isEnabled())
                    continue;
                seen << shown->text() + QLatin1Char('|') + shown->detail() + QLatin1Char('|')
                            + shown->warning();
                QTest::mouseClick(shown->button(), Qt::LeftButton);
            }
        });
        watch.start(50);
        DialogAnswers::queueMessageBox(1); // 确定退出程序？
        QMetaObject::invokeMethod(manager.mainWindow(), "slot_close");
        QCOMPARE(m_quits, 1);
        manager.shutdown();
        watch.stop();

        if (warning.isEmpty()) {
            QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
        } else {
            const bool picturesOnly = picture && !label && countKind < 0 && !answer;
            QCOMPARE(seen, QStringList{(picturesOnly ? QStringLiteral("部分证件上传记录未能写入本地||")
                                                     : QStringLiteral("部分打印数据未能写入本地||"))
                                       + warning.join(QLatin1Char('\n'))});
            // A start meanwhile learns how long the notice may stay: long
            // enough to note the labels' numbers.
            QVERIFY(!bounds.isEmpty());
            QCOMPARE(bounds.last(), qint64(label || answer || runPart ? CManager::kExitLabelsNoticeMs
                                                                      : CManager::kExitNoticeMs));
        }
        // A second shutdown (the manager's end) tells nothing again.
        seen.clear();
        watch.start(50);
        manager.shutdown();
        watch.stop();
        QVERIFY(seen.isEmpty());

        // The label is booked when the exit found room: its status and one
        // count for the courier; else the file has neither.
        if (label) {
            QCOMPARE(valueOf(db, QStringLiteral("select print_status from order_waybill "
                                                "where waybill_no = '%1'")
                                     .arg(kLabel)),
                     roomAtExit ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(valueOf(db, "select count(*) from tb_job_print_counts "
                                 "where waybill_no = 'S71'"),
                     roomAtExit ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(UnbookedPrints::instance()->isHeld(db), !roomAtExit);
        }
        // The run's part is kept in the user's file when the exit found
        // room (and written to SysConfig.db at once or at the next start);
        // else it ends with the process.
        if (runPart)
            QCOMPARE(UnbookedPrints::instance()->heldRunTimes(),
                     roomAtExit ? QStringList() : QStringList{kPrinted});
        // The picture's note is written when the exit found room: the next
        // start asks the gateway before the picture goes again.
        if (picture) {
            QCOMPARE(valueOf(db, "select operation_msg || '|' || submit_time from "
                                 "tb_id_picture_upload where ser_seq_id = 'P71'"),
                     roomAtExit ? IdPictures::unconfirmedNote() + QLatin1Char('|') + kPrinted
                                : QString());
            QCOMPARE(IdPictureHolds::instance().allSent(), roomAtExit ? 0 : 1);
        }
        // The answer is written when the exit found room: the order booked
        // and counted once, the print no longer asked about, and the clerk
        // told at the next start. Else the print still waits for the
        // clerk, to be asked again at the next start.
        if (answer) {
            QCOMPARE(valueOf(db, QStringLiteral("select print_status from order_waybill "
                                                "where waybill_no = '%1'")
                                     .arg(kAnswered)),
                     roomAtExit ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(valueOf(db, "select count(*) from tb_job_print_counts "
                                 "where waybill_no = 'S72'"),
                     roomAtExit ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(valueOf(db, "select count(*) from print_job_watch"),
                     roomAtExit ? QStringLiteral("0") : QStringLiteral("1"));
            QCOMPARE(valueOf(db, "select count(*) from print_notice"),
                     roomAtExit ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // With room again the held take-off is written: the accepted counts
        // leave the file and nothing stays held for a later process.
        DiskBudget::lift();
        QCOMPARE(PrintCountBatch::settleAllTakeOffs(), 0);
        if (countKind >= 0)
            QCOMPARE(valueOf(db, "select count(*) from tb_job_print_counts "
                                 "where waybill_no like 'S8%'"),
                     QStringLiteral("0"));
    }
};

NQP_TEST_MAIN(ExitNoticeTest)
#include "tst_exitnotice.moc"
