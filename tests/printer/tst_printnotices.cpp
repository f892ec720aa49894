// What the clerk is told once the print queue ended a run's jobs, on real
// encrypted files, the real label layouts and a scripted print queue the job
// watch asks from its own thread: one box for a run (and one for what a start
// found), however many rounds its jobs take to end, each order with why in
// the clerk's words; a notice stays in the user's file until the clerk
// closed its box; and the texts in 中文繁体 and English as the built
// catalogues have them.

#include "CatalogueScope.h"
#include "PrintRunFixture.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "platform/DialogAnswers.h"
#include "platform/ModalHooks.h"
#include "printer/PrintFailures.h"
#include "printer/PrintRunPlan.h"
#include "printer/PrintedOrderStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using State = SpoolerJobInfo::State;

SpoolerJobInfo ended(State state, const QStringList &reasons, qint64 kOctets = 12)
{
    SpoolerJobInfo info;
    info.state = state;
    info.kOctets = kOctets;
    info.reasons = reasons;
    return info;
}

PrintedOrder orderOf(const QString &number, const QString &failure)
{
    PrintedOrder order;
    order.number = number;
    PrintedOrder::Job job;
    job.state = PrintedOrder::JobState::NotPrinted;
    job.failure = failure;
    order.jobs << job;
    return order;
}

// An order whose job went with its printer, deleted (and added again).
PrintedOrder lostWith(const QString &number, const QString &printer, PrintedOrder::Lost lost)
{
    PrintedOrder order;
    order.number = number;
    PrintedOrder::Job job;
    job.printerName = printer;
    job.state = PrintedOrder::JobState::Unconfirmed;
    job.lost = lost;
    order.jobs << job;
    return order;
}

} // namespace

Q_DECLARE_METATYPE(SpoolerJobInfo)

class TestPrintNotices : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }
    // The first value the statement reads from the user's file.
    QString text(const QString &sql)
    {
        QSqlQuery query(fx->db()->userDatabase());
        return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
    }
    // The newest line of the operation record (tb_logs) that names `number`.
    QString recordLine(const QString &number)
    {
        return text(QStringLiteral("select control_msg from tb_logs where control_msg like '%%1%' "
                                   "order by msg_id desc limit 1")
                        .arg(number));
    }
    // Why the job of that number did not print, as its row in
    // print_job_watch keeps it.
    QString keptFailure(int jobId)
    {
        const QJsonArray jobs =
            QJsonDocument::fromJson(text("select jobs from print_job_watch").toUtf8()).array();
        for (const QJsonValue &job : jobs)
            if (job.toObject().value("id").toInt() == jobId)
                return job.toObject().value("failure").toString();
        return {};
    }

private slots:
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        // The real layouts: each label a job of the scripted queue.
        ns_print::setPrinterFactory({});
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
    }
    void cleanup()
    {
        ModalHooks::setInformation({});
        fx.reset();
        DialogAnswers::clear();
    }

    void clerkWords_data();
    void clerkWords();
    void oneBoxForTheRun_data();
    void oneBoxForTheRun();
    void noticeLeavesWhenItsBoxIsClosed();
    void noticeToldInTheTellersLanguage_data();
    void noticeToldInTheTellersLanguage();
    void jobReasonToldInTheTellersLanguage_data();
    void jobReasonToldInTheTellersLanguage();
    void runRecordKeptInChinese();
    void clerkNoticeOfTheVersionBefore_data();
    void clerkNoticeOfTheVersionBefore();
    void sheetOfABookedOrderKept();
    void orderPrintedAgainBeforeItsBox_data();
    void orderPrintedAgainBeforeItsBox();
    void catalogues();
};

void TestPrintNotices::clerkWords_data()
{
    QTest::addColumn<SpoolerJobInfo>("info");
    QTest::addColumn<QString>("text");
    QTest::newRow("cancelled on its way to a stop")
        << ended(State::Canceled, {"processing-to-stop-point", "job-canceled-by-user"})
        << "打印任务已被用户取消。";
    QTest::newRow("cancelled by the administrator")
        << ended(State::Canceled, {"job-canceled-by-operator"})
        << "打印任务已被打印服务器管理员取消。";
    QTest::newRow("cancelled at the printer, printer stopped")
        << ended(State::Canceled,
                 {"job-canceled-at-device", "printer-stopped", "printer-stopped-partly"})
        << "打印任务已在打印机上取消（打印机已停止）。";
    QTest::newRow("cancelled, by whom not said")
        << ended(State::Canceled, {"processing-to-stop-point"}) << "打印任务已被取消。";
    QTest::newRow("aborted, cancelled by a user")
        << ended(State::Aborted, {"job-canceled-by-user"}) << "打印任务被打印系统中止（由用户取消）。";
    QTest::newRow("aborted, the system's own reason")
        << ended(State::Aborted, {"aborted-by-system"}) << "打印任务被打印系统中止。";
    QTest::newRow("aborted with errors")
        << ended(State::Aborted, {"job-completed-with-errors", "none"})
        << "打印任务被打印系统中止（打印时出错）。";
    QTest::newRow("nothing received")
        << ended(State::Completed, {"job-completed-successfully"}, 0) << "打印机未收到打印内容。";
    QTest::newRow("format refused")
        << ended(State::Completed, {"unsupported-document-format", "document-format-error"})
        << "打印机未能处理打印内容（打印内容格式有误、打印机不支持该打印内容格式）。";
    QTest::newRow("printed") << ended(State::Completed, {"job-completed-successfully"}) << "";
}

// Why a job did not print, as the clerk reads it: the print system's words
// for it (and its own steps) never show.
void TestPrintNotices::clerkWords()
{
    QFETCH(SpoolerJobInfo, info);
    QFETCH(QString, text);
    info.message = QStringLiteral("Job stopped due to filter errors; please consult the error_log");
    const QString failure = CPrinter::jobInfoFailure(info);
    QCOMPARE(failure, text);
    QVERIFY(!failure.contains(QLatin1Char('-')));
    QVERIFY(!failure.contains(QStringLiteral("error_log")));
}

void TestPrintNotices::oneBoxForTheRun_data()
{
    QTest::addColumn<bool>("restarted"); // the program ended with the jobs out
    QTest::newRow("after the run") << false;
    QTest::newRow("after a start") << true;
}

// A run of three orders whose jobs the queue holds; they end one round after
// another: two without printing, then the last prints. The clerk is told
// once, when the last has ended, in one box naming both with why.
void TestPrintNotices::oneBoxForTheRun()
{
    QFETCH(bool, restarted);
    FakePrinterStatus::JobOutcome pending;
    pending.info = ended(State::Pending, {"job-queued"});
    fx->spooler.setJobOutcomes(printer(), {pending});
    auto dialog = fx->dialog(fx->addOrders(3));
    dialog->onPrintClicked();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    if (restarted) {
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
        PrintJobWatch::instance()->start(fx->db());
        QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 3);
    }

    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    fx->spooler.setJobState(1, ended(State::Aborted, {"aborted-by-system"}));
    QTRY_COMPARE(settled.count(), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    fx->spooler.setJobState(
        2, ended(State::Canceled, {"processing-to-stop-point", "job-canceled-by-user"}));
    QTRY_COMPARE(settled.count(), 2);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(3, FakePrinterStatus::takenJob());
    QTRY_COMPARE(settled.count(), 3);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    const QString box = boxes.first();
    QVERIFY2(box.startsWith(QStringLiteral("以下2条订单的面单没有打印出来")), qPrintable(box));
    QVERIFY2(box.contains(PrintRunFixture::waybill(0) + "：打印任务被打印系统中止。"),
             qPrintable(box));
    QVERIFY2(box.contains(PrintRunFixture::waybill(1) + "：打印任务已被用户取消。"),
             qPrintable(box));
    QVERIFY(!box.contains(PrintRunFixture::waybill(2)));
    QVERIFY(!box.contains(QStringLiteral("processing-to-stop-point")));
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), 1);
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty() && !restarted) {
        message_box shown;
        shown.setTitle(QStringLiteral("提示"));
        shown.setText(box);
        shown.okButton->hide();
        shown.cancelButton->setText(QStringLiteral("确定"));
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QVERIFY(shown.grab().save(dir + QStringLiteral("/printnotices-onebox.png")));
    }
}

// A run of two orders: the first's job is held in the queue (the watch goes
// on asking), the second's is cancelled. While the run's box is open the
// watch goes round and round, and the notice stays in the user's file: an
// exit or a kill then leaves it for the next start's box, which reads it
// there. Once the clerk closed the box it leaves the file.
void TestPrintNotices::noticeLeavesWhenItsBoxIsClosed()
{
    FakePrinterStatus::JobOutcome pending;
    pending.info = ended(State::Pending, {"job-queued"});
    fx->spooler.setJobOutcomes(printer(), {pending});
    auto dialog = fx->dialog(fx->addOrders(2));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();

    QStringList shown;
    bool rounds = false;
    QList<PrintedOrderStore::Notice> kept; // what the file holds while the box is open
    ModalHooks::setInformation([&](ModalHooks::Parent, const QString &, const QString &text,
                                   const QString &) {
        shown << text;
        // Two more questions of the held job: a round of the watch began and
        // ended after the box opened.
        const int asked = fx->spooler.askedAbout(1);
        rounds = QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= asked + 2; }, 10000);
        kept = PrintedOrderStore::notices(fx->db()->userDatabase());
        return 0;
    });
    fx->spooler.setJobState(1, WatchedSpooler::jobIn(State::Held, 12, {"job-hold-until-specified"}));
    fx->spooler.setJobState(2, ended(State::Canceled, {"job-canceled-by-user"}));
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY(rounds);
    QVERIFY2(shown.first().contains(PrintRunFixture::waybill(1) + "：打印任务已被用户取消。"),
             qPrintable(shown.first()));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().number, PrintRunFixture::waybill(1));
    QCOMPARE(kept.first().kind, PrintedOrderStore::NoticeKind::NotPrinted);
    // Closed: it leaves the file, and is not told again.
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
}

void TestPrintNotices::noticeToldInTheTellersLanguage_data()
{
    QTest::addColumn<int>("settledIn"); // the language when the job ended
    QTest::addColumn<int>("toldIn");    // the language of the start that tells it
    QTest::addColumn<QString>("told");
    QTest::newRow("English, told in 中文简体")
        << 2 << 0 << "KX7000000000000：打印任务被打印系统中止（打印时出错、打印机已停止）。";
    QTest::newRow("中文简体, told in English")
        << 0 << 2
        << "KX7000000000000: The print system aborted the print job (an error while printing, "
           "the printer is stopped).";
    QTest::newRow("English, told in 中文繁体")
        << 2 << 1 << "KX7000000000000：列印任務被列印系統中止（列印時發生錯誤、印表機已停止）。";
}

// A job ends without printing while the program runs in one language; the
// program ends before the box, and the next start, in another language,
// tells it in its own. The notice in the user's file is the same in every
// language.
void TestPrintNotices::noticeToldInTheTellersLanguage()
{
    QFETCH(int, settledIn);
    QFETCH(int, toldIn);
    QFETCH(QString, told);
    std::optional<CatalogueScope> catalogue;
    catalogue.emplace(settledIn);
    QVERIFY(catalogue->isValid());
    FakePrinterStatus::JobOutcome pending;
    pending.info = ended(State::Pending, {"job-queued"});
    fx->spooler.setJobOutcomes(printer(), {pending});
    auto dialog = fx->dialog(fx->addOrders(1));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    PrintJobWatch::instance()->holdNotices(true);
    fx->spooler.setJobState(1, ended(State::Aborted, {"job-completed-with-errors", "printer-stopped"}));
    // Settled: the notice kept, and the operation record's line written.
    const bool settled = QTest::qWaitFor(
        [&] {
            return fx->scalar("select count(*) from print_notice") == 1
                   && !recordLine(PrintRunFixture::waybill(0)).isEmpty();
        },
        5000);
    const QString kept = text("select failure from print_notice");
    const QString record = recordLine(PrintRunFixture::waybill(0));
    const bool stopped = PrintJobWatch::instance()->stopAndWait(5000);
    PrintJobWatch::instance()->holdNotices(false);
    QVERIFY(settled);
    QVERIFY(stopped);
    QCOMPARE(kept, QStringLiteral("打印任务被打印系统中止（打印时出错、打印机已停止）。"));
    // The operation record repeats what the clerk is told, in Chinese.
    QVERIFY2(record.endsWith(QStringLiteral("以下1条订单的面单没有打印出来，订单为未打印状态，打印次数"
                                            "不会上传，请重新打印：\nKX7000000000000：打印任务被打印"
                                            "系统中止（打印时出错、打印机已停止）。")),
             qPrintable(record));
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    catalogue.reset();
    catalogue.emplace(toldIn);
    QVERIFY(catalogue->isValid());
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.contains(told), qPrintable(box));
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

void TestPrintNotices::jobReasonToldInTheTellersLanguage_data()
{
    QTest::addColumn<int>("settledIn"); // the language when the child's job ended
    QTest::addColumn<int>("toldIn");    // the language of the start that tells the order
    QTest::addColumn<QString>("told");
    QTest::newRow("English, told in 中文简体")
        << 2 << 0
        << "KX7000000000000：打印任务已被用户取消。（已打出：KX7000000000000；未打出："
           "KX7100000000001）";
    QTest::newRow("中文简体, told in English")
        << 0 << 2
        << "KX7000000000000: The print job was cancelled by a user. (printed: KX7000000000000; "
           "not printed: KX7100000000001)";
}

// An order of two labels: the child's job is cancelled while the program
// runs in one language, the mother's is still out when the program ends.
// The next start, in another language, sees the mother's print and tells
// the order in its own language: why the child's did not print, and what
// came out. What the user's file keeps of it is the same in every language.
void TestPrintNotices::jobReasonToldInTheTellersLanguage()
{
    QFETCH(int, settledIn);
    QFETCH(int, toldIn);
    QFETCH(QString, told);
    const QString child = QStringLiteral("KX7100000000001");
    std::optional<CatalogueScope> catalogue;
    catalogue.emplace(settledIn);
    QVERIFY(catalogue->isValid());
    FakePrinterStatus::JobOutcome pending;
    pending.info = ended(State::Pending, {"job-queued"});
    fx->spooler.setJobOutcomes(printer(), {pending});
    auto dialog = fx->dialog(fx->addOrders(1, {{"waybill_sub_no", child}}));
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    dialog.reset();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
    fx->spooler.setJobState(2, ended(State::Canceled, {"job-canceled-by-user"}));
    QTRY_COMPARE(keptFailure(2), QStringLiteral("打印任务已被用户取消。"));
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    catalogue.reset();
    catalogue.emplace(toldIn);
    QVERIFY(catalogue->isValid());
    QString kept; // the notice while its box is open
    QStringList shown;
    ModalHooks::setInformation([&](ModalHooks::Parent, const QString &, const QString &box,
                                   const QString &) {
        shown << box;
        kept = text("select failure from print_notice");
        return 0;
    });
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(PrintJobWatch::instance()->followedCount(), 1);
    fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(told), qPrintable(shown.first()));
    QCOMPARE(kept, QStringLiteral("打印任务已被用户取消。（已打出：KX7000000000000；未打出："
                                  "KX7100000000001）"));
    QTRY_VERIFY2(recordLine(child).endsWith(QStringLiteral(
                     "以下1条订单只打出了部分面单，订单为未打印状态，打印次数不会上传；请作废已打出的面"
                     "单，再重新打印整单：\nKX7000000000000：打印任务已被用户取消。（已打出："
                     "KX7000000000000；未打出：KX7100000000001）")),
                 qPrintable(recordLine(child)));
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

// A run whose job the queue refuses, under English: an order of two labels
// whose mother's label came out and whose child's job the printer did not
// accept. The clerk reads the run's box in English; the operation record
// keeps the run's line in Chinese, as it keeps every line.
void TestPrintNotices::runRecordKeptInChinese()
{
    const CatalogueScope english(2);
    QVERIFY(english.isValid());
    const QString mother = PrintRunFixture::waybill(0);
    const QString child = QStringLiteral("KX7100000000001");
    FakePrinterStatus::JobOutcome refused;
    refused.refused = true;
    refused.error =
        QStringLiteral("Create-Job: Printer not accepting jobs. (client-error-not-accepting-jobs)");
    fx->spooler.setJobOutcomes(printer(), {FakePrinterStatus::JobOutcome(), refused});
    auto dialog = fx->dialog(fx->addOrders(1, {{"waybill_sub_no", child}}));
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();
    QCOMPARE(dialog->notTakenWaybills(), QStringList{mother});
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral(
                 "Printing stopped: The printer did not accept the print job (it is set to refuse "
                 "print jobs).")),
             qPrintable(boxes.first()));
    const QString line = recordLine(child);
    QVERIFY2(line.contains(QStringLiteral("打印任务未交给打印机：打印机未接收打印任务（打印机已设为拒绝"
                                          "接收打印任务）。以下1条订单未打印：KX7000000000000 订单"
                                          "KX7000000000000已打出：KX7000000000000；未打出："
                                          "KX7100000000001")),
             qPrintable(line));
    QVERIFY2(!line.contains(QStringLiteral("print")), qPrintable(line));
}

void TestPrintNotices::clerkNoticeOfTheVersionBefore_data()
{
    QTest::addColumn<QString>("kept"); // the notice row's failure
    QTest::addColumn<QString>("told"); // the box
    const QString notOut =
        QStringLiteral("以下1条订单已按您的确认改回未打印，打印次数不会上传，请重新打印：KX7000000000000");
    const QString mother = notOut + QStringLiteral("（已打出：KX7000000000000）\n括号中列出的面单已打出，"
                                                   "请作废后再重新打印整单。");
    // The version before kept the order's reason with the clerk's "not
    // printed": the labels whose fate the server could not tell, and those
    // it reported printed.
    QTest::newRow("the version before: none known out")
        << "（是否打出无法得知：KX7000000000000、KX7100000000001）" << notOut;
    QTest::newRow("the version before: the mother out")
        << "（已打出：KX7000000000000；是否打出无法得知：KX7100000000001）" << mother;
    QTest::newRow("the version before: out, not out and unknown")
        << "（已打出：KX7000000000000；是否打出无法得知：KX7100000000001；未打出：KX7100000000002）"
        << mother;
    // This version keeps the labels on paper alone.
    QTest::newRow("this version: the mother out") << "（已打出：KX7000000000000）" << mother;
    QTest::newRow("this version: none out") << "" << notOut;
}

// A kill between the clerk's "not printed" and its box leaves its notice in
// the user's file, as this version or the one before wrote it: the next
// start tells as on paper only the labels the print server reported printed.
void TestPrintNotices::clerkNoticeOfTheVersionBefore()
{
    QFETCH(QString, kept);
    QFETCH(QString, told);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QVERIFY(PrintedOrderStore::upgrade(fx->db()->userDatabase()));
    QSqlQuery insert(fx->db()->userDatabase());
    QVERIFY(insert.prepare("insert into print_notice (kind, waybill_no, failure) values (?, ?, ?)"));
    insert.addBindValue(int(PrintedOrderStore::NoticeKind::ClerkNotPrinted));
    insert.addBindValue(PrintRunFixture::waybill(0));
    insert.addBindValue(kept);
    QVERIFY(insert.exec());
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    QCOMPARE(DialogAnswers::shownTexts().first(), told);
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

void TestPrintNotices::orderPrintedAgainBeforeItsBox_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("clockAheadSecs");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("notTold");
    const QString chinese =
        "以下1条订单此前的打印没有完整打出，此后已重新打印，无需再次打印：KX7000000000000（已打出："
        "KX7000000000000；是否打出无法得知：KX7100000000001）\n括号中列出的是此前那次打印已打出或可"
        "能打出的面单，请作废。";
    const QString english =
        "An earlier print of the following 1 order did not print whole; the order has been "
        "printed again since, so do not print it again: KX7000000000000 (printed: "
        "KX7000000000000; not known whether printed: KX7100000000001)\nThe labels listed in "
        "brackets came out, or may have, in the earlier print: void them.";
    // What came between the reprint and the box: nothing, a 查询 of other
    // orders (the order's row left the list), a start (the notice read back
    // from the file). The clock: an hour behind at the cut-off print, or ten
    // minutes ahead and set right before the reprint.
    struct Case
    {
        const char *name;
        const char *between;
        int ahead;
    };
    const Case cases[] = {{"box waited", "", -3600},
                          {"a 查询 of other orders", "query", -3600},
                          {"a start", "start", -3600},
                          {"clock set back", "", 600},
                          {"clock set back, a start", "start", 600}};
    for (const Case &c : cases) {
        QTest::newRow(qPrintable(QStringLiteral("中文简体, %1").arg(QString::fromUtf8(c.name))))
            << 0 << c.between << c.ahead << chinese << "请重新打印";
        QTest::newRow(qPrintable(QStringLiteral("English, %1").arg(QString::fromUtf8(c.name))))
            << 2 << c.between << c.ahead << english << "print the whole order again";
    }
}

// A program ended between an order's two labels: the next start follows its
// mother's job, and the order's box waits for another order's job found at
// the start. Meanwhile the clerk prints the order again. The box, made once
// the other job ended, tells the order as it stands: printed again, with
// what of the earlier print is on paper or may be, and not to print again.
// That the reprint came after is read from the program's own record of its
// prints: not from the order's row (a 查询 of other orders takes it out of
// the list), not from print times (the clock set back between the prints),
// and the same after a start, the notice read back from the file.
void TestPrintNotices::orderPrintedAgainBeforeItsBox()
{
    QFETCH(int, language);
    QFETCH(QString, between);
    QFETCH(int, clockAheadSecs);
    QFETCH(QString, told);
    QFETCH(QString, notTold);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const QString cut = PrintRunFixture::waybill(0);
    const QString child = QStringLiteral("KX7100000000001");
    const QString other = PrintRunFixture::waybill(1);
    const QList<int> ids = fx->addOrders(1, {{"waybill_sub_no", child}});
    fx->addOrders(1, {}, QStringLiteral("order_waybill"), 1);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    // As the ended program left them: the cut order's row with its mother's
    // job alone (unbooked), and the other order's whole print, made by the
    // clock as it stood then.
    const QString earlier = QDateTime::currentDateTime()
                                .addSecs(clockAheadSecs)
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const auto left = [&](const QString &number, const QStringList &labels, int jobId, bool booked) {
        PrintedOrder order;
        order.tableName = QStringLiteral("order_waybill");
        order.number = number;
        order.booked = booked;
        order.printTime = earlier;
        order.countTime = earlier;
        order.labels = labels;
        PrintedOrder::Job job;
        job.printerName = printer();
        job.jobId = jobId;
        job.title = QStringLiteral("nqp-again-%1").arg(jobId);
        job.labels = QStringList{number};
        order.jobs << job;
        fx->spooler.nameJob(jobId, printer(), job.title);
        return order;
    };
    PrintedOrder cutOff = left(cut, {cut, child}, 101, false);
    PrintedOrder queued = left(other, {other}, 102, true);
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), cutOff));
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), queued));
    fx->spooler.setJobState(101, FakePrinterStatus::takenJob());
    fx->spooler.setJobState(102, ended(State::Pending, {"job-queued"}));
    const auto status = [&](const QString &number) {
        return fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                              .arg(number));
    };
    PrintJobWatch::instance()->start(fx->db());
    // The cut order settled (not printed); the start's box waits for the other.
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 1);
    QCOMPARE(status(cut), 0);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    // The clerk prints it again: booked, its jobs printed.
    auto dialog = fx->dialog(ids);
    dialog->onPrintClicked();
    QTRY_COMPARE(dialog->result(), int(QDialog::Accepted));
    dialog.reset();
    QCOMPARE(status(cut), 1);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 1);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 2);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    if (between == QLatin1String("query")) {
        // The list holds other orders now: neither order's row is in it.
        QSqlQuery query(fx->db()->userDatabase());
        QVERIFY(query.exec("delete from order_waybill"));
    } else if (between == QLatin1String("start")) {
        // The program ended before the box: the next start reads its notice.
        QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
        QCOMPARE(fx->scalar("select count(*) from print_notice"), 1);
        PrintJobWatch::instance()->start(fx->db());
    }

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(102, FakePrinterStatus::takenJob());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QCOMPARE(box, told);
    QVERIFY2(!box.contains(notTold), qPrintable(box));
    if (between != QLatin1String("query"))
        QCOMPARE(status(cut), 1);
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
    // Told: of the prints of either order only its last that stands is
    // kept, while the order is in the file (a later print of it may be cut
    // off); nothing of an order the list no longer holds.
    const int kept = between == QLatin1String("query") ? 0 : 2;
    QTRY_COMPARE(fx->scalar("select count(*) from print_made"), kept);
    QCOMPARE(fx->scalar("select count(distinct waybill_no) from print_made where booked = 1"), kept);
}

// An A4 sheet carried a booked order's label and, in its lower half, the
// first label of an order the program ended in the middle of (its job
// written down as it began to go, without an id). At the next start the sheet
// waits in the queue: it is not cancelled for the cut order, since the booked
// order's label is on it. Once it printed, the booked order counts, and the
// clerk is told that the cut order's first label is on paper and its child
// is not.
void TestPrintNotices::sheetOfABookedOrderKept()
{
    const QString booked = PrintRunFixture::waybill(0);
    const QString cut = PrintRunFixture::waybill(1);
    const QString child = QStringLiteral("KX7100000000011");
    fx->addOrders(1);
    fx->addOrders(1, {{"waybill_sub_no", child}}, QStringLiteral("order_waybill"), 1);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    const QString sheet = QStringLiteral("nqp-sheet-1");
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const auto left = [&](const QString &number, const QStringList &labels, int jobId, bool going) {
        PrintedOrder order;
        order.tableName = QStringLiteral("order_waybill");
        order.number = number;
        order.booked = !going;
        order.printTime = now;
        order.countTime = now;
        order.labels = labels;
        PrintedOrder::Job job;
        job.printerName = printer();
        job.jobId = jobId;
        job.title = sheet;
        job.going = going;
        job.labels = QStringList{number};
        order.jobs << job;
        return order;
    };
    PrintedOrder whole = left(booked, {booked}, 301, false);
    PrintedOrder cutOff = left(cut, {cut, child}, 0, true);
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), whole));
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), cutOff));
    fx->spooler.nameJob(301, printer(), sheet);
    fx->spooler.setJobState(301, ended(State::Pending, {"job-queued"}));

    PrintJobWatch::instance()->start(fx->db());
    const QString file = fx->db()->userDatabase().databaseName();
    PrintJobWatch::instance()->awaitLook(file);
    PrintJobWatch::instance()->awaitLook(file);
    QCOMPARE(fx->spooler.cancelledJobs(), QList<int>());
    QCOMPARE(fx->scalar("select count(*) from print_job_watch"), 2);
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());

    DialogAnswers::queueMessageBox(0);
    fx->spooler.setJobState(301, FakePrinterStatus::takenJob());
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.contains(cut + QStringLiteral("：打印途中程序已退出，订单未完整打出。（已打出：") + cut
                          + QStringLiteral("；未打出：") + child + QStringLiteral("）")),
             qPrintable(box));
    QVERIFY2(!box.contains(booked), qPrintable(box));
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                            .arg(booked)),
             1);
    QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                            .arg(cut)),
             0);
    QCOMPARE(fx->spooler.cancelledJobs(), QList<int>());
}

// The built catalogues: English counts one order and several orders each in
// its own form; 中文繁体 reads 只 where "only" is meant.
void TestPrintNotices::catalogues()
{
    const QList<PrintedOrder> one{orderOf("KX7000000000001", "x")};
    const QList<PrintedOrder> two{orderOf("KX7000000000001", "x"), orderOf("KX7000000000002", "y")};
    {
        const CatalogueScope english(2);
        QVERIFY(english.isValid());
        QVERIFY2(PrintJobWatch::notPrintedMessage(one).startsWith(
                     QStringLiteral("The labels of the following 1 order did not print.")),
                 qPrintable(PrintJobWatch::notPrintedMessage(one)));
        QVERIFY2(PrintJobWatch::notPrintedMessage(two).startsWith(
                     QStringLiteral("The labels of the following 2 orders did not print.")),
                 qPrintable(PrintJobWatch::notPrintedMessage(two)));
        for (const QString &text :
             {PrintJobWatch::notPrintedMessage(one), PrintJobWatch::confirmedMessage(one),
              PrintJobWatch::unwrittenMessage({"KX7000000000001"}),
              PrintJobWatch::unwrittenNotPrintedMessage(one),
              PrintJobWatch::unwrittenAwaitingMessage({"KX7000000000001"}),
              PrintJobWatch::unwrittenAnswerMessage({"KX7000000000001"}),
              printrun::unprintedMessage({"KX7000000000001"}),
              printrun::notTakenMessage("x", {"KX7000000000001"}),
              printrun::awaitingMessage({"KX7000000000001"}),
              printrun::unbookedMessage({"KX7000000000001"})}) {
            QVERIFY2(!text.contains(QStringLiteral("(s)")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("orders")), qPrintable(text));
        }
        QVERIFY(printrun::notTakenMessage("x", {"KX1", "KX2"}).contains("2 orders were not"));
        // Orders counted as orders: two prints of one order are one order.
        QVERIFY2(PrintJobWatch::notPrintedMessage({one.first(), one.first()})
                     .startsWith(QStringLiteral("The labels of the following 1 order did not print.")),
                 qPrintable(PrintJobWatch::notPrintedMessage({one.first(), one.first()})));
        QVERIFY(printrun::unbookedMessage({"KX1", "KX2"})
                    .startsWith("The labels of the following 2 orders went to the printer"));
        QVERIFY(printrun::unbookedAtExitMessage({"KX1"})
                    .startsWith("The labels of the following 1 order went to the printer"));
        // A printer deleted and added again is told as such, not as a restart.
        const QString replaced = PrintJobWatch::printerDeletedMessage(
            {lostWith("KX1", "Office", PrintedOrder::Lost::PrinterReplaced),
             lostWith("KX2", "Office", PrintedOrder::Lost::PrinterReplaced)});
        QVERIFY2(replaced.startsWith(QStringLiteral("The printer \"Office\" was deleted and added "
                                                    "again"))
                     && replaced.contains(QStringLiteral("the following 2 orders came out")),
                 qPrintable(replaced));
        // A box that changes what an earlier one said says that it does.
        QVERIFY2(PrintJobWatch::notPrintedMessage(one, 10, {"KX7000000000001"})
                     .contains(QStringLiteral("KX7000000000001: x (this replaces the earlier advice "
                                              "not to print it again)")),
                 qPrintable(PrintJobWatch::notPrintedMessage(one, 10, {"KX7000000000001"})));
        QVERIFY(PrintJobWatch::unwrittenAnswerMessage({"KX1", "KX2"}).contains("2 orders came out"));
        // Cancelled, spelt so everywhere, and said once; kept in Chinese,
        // read in the clerk's language.
        const QString byUser = CPrinter::jobInfoFailure(ended(State::Canceled, {"job-canceled-by-user"}));
        QCOMPARE(byUser, QStringLiteral("打印任务已被用户取消。"));
        QCOMPARE(PrintFailures::shown(byUser), QStringLiteral("The print job was cancelled by a user."));
        QCOMPARE(PrintFailures::shown(CPrinter::jobInfoFailure(
                     ended(State::Canceled, {"job-canceled-at-device", "printer-stopped"}))),
                 QStringLiteral("The print job was cancelled at the printer (the printer is "
                                "stopped)."));
        QCOMPARE(PrintFailures::shown(
                     CPrinter::jobInfoFailure(ended(State::Aborted, {"job-canceled-by-operator"}))),
                 QStringLiteral("The print system aborted the print job (cancelled by the "
                                "print server's administrator)."));
    }
    {
        const CatalogueScope traditional(1);
        QVERIFY(traditional.isValid());
        const QString part = printrun::partlyPrintedMessage({});
        QVERIFY2(part.contains(QStringLiteral("只打出")), qPrintable(part));
        QVERIFY2(!part.contains(QStringLiteral("隻")), qPrintable(part));
        QVERIFY2(PrintJobWatch::notPrintedMessage(two).startsWith(QStringLiteral("以下2筆訂單")),
                 qPrintable(PrintJobWatch::notPrintedMessage(two)));
        const QString replaced = PrintJobWatch::printerDeletedMessage(
            {lostWith("KX1", "Office", PrintedOrder::Lost::PrinterReplaced)});
        QVERIFY2(replaced.startsWith(QStringLiteral("印表機「Office」在列印任務交出後被刪除並重新新增"))
                     && replaced.contains(QStringLiteral("以下1筆訂單")),
                 qPrintable(replaced));
        QVERIFY2(PrintJobWatch::notPrintedMessage(one, 10, {"KX7000000000001"})
                     .contains(QStringLiteral("（以此取代此前「請勿重複列印」的提示）")),
                 qPrintable(PrintJobWatch::notPrintedMessage(one, 10, {"KX7000000000001"})));
    }
}

NQP_TEST_MAIN(TestPrintNotices)
#include "tst_printnotices.moc"
