// The help dialog: its tabs and pages, the operation log, its width by
// language, and the problem-report link against the sandbox gateway.
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "support/AssistFixture.h"
#include "TestSupport.h"
#include "assistance/AssistDialog.h"
#include "assistance/qnewproblewdt.h"
#include "common/GlobalData.h"
#include "common/widgets/Labels.h"
#include "common/widgets/TabAndPopup.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"

namespace {

// The request path behind the problem-report link. The tests use it to look up the recorded
// request, to count served requests and to replace the gateway's answer.
const QString kProblem = QStringLiteral("/nqp-web/mycenter/f102");

QStringList shownLines(QTableWidget *table)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row)
        lines << (table->item(row, 0) ? table->item(row, 0)->text() : QStringLiteral("<none>"));
    return lines;
}

} // namespace

// Each test calls start() first and keeps its dialog as a local variable. The dialog is therefore
// destroyed when the test function returns, before cleanup() deletes the database object it was
// given.
class TestAssistDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AssistFixture> fixture;

    // Expects the pointer to be empty, as cleanup() leaves it. make_unique builds the new fixture
    // before the assignment destroys an old one, and the old one's destructor would then wipe the
    // globals the new one had just set. The result belongs in a QVERIFY, so that the test ends
    // before a null database is used.
    bool start(const QJsonObject &assistance = {})
    {
        fixture = std::make_unique<AssistFixture>(assistance);
        return fixture->isValid();
    }
    // Inserts the row by SQL with a chosen create_time, which lets a test fix the order of the log
    // without waiting for the clock.
    bool addLog(const QString &text, const QString &time)
    {
        return fixture->database()->exec(
            QStringLiteral("insert into tb_logs(control_msg, create_time) values(?, ?)"), {text, time});
    }
    // This helper and the next ones find their widgets by object name, so a name changed in the
    // dialog has to be changed here as well.
    static QList<XLabel *> tabs(AssistDialog &dialog)
    {
        return dialog.findChild<XTabbar *>("assistTabs")->tabs();
    }
    static QStackedWidget *pages(AssistDialog &dialog)
    {
        return dialog.findChild<QStackedWidget *>("assistPages");
    }
    static QTableWidget *logTable(AssistDialog &dialog)
    {
        return dialog.findChild<QTableWidget *>("operationLog");
    }
    // QTest hands the click straight to the widget, so this also serves the tests that neither
    // show the dialog nor switch to the problem tab.
    static void clickLink(AssistDialog &dialog)
    {
        QTest::mouseClick(dialog.findChild<LabButton *>("problemLink"), Qt::LeftButton);
    }

private slots:
    // Qt Test calls this after every data row, also when a failed check ended the test early, so
    // the next start() finds no old fixture.
    void cleanup() { fixture.reset(); }

    // The index counts both the tab and its page in the stack, so the two orders have to stay the
    // same.
    void tabsShowTheirPages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::newRow("0 FAQ") << 0 << "常见问题" << "faqPage";
        QTest::newRow("1 videos") << 1 << "操作视频" << "videoPage";
        QTest::newRow("2 problem report") << 2 << "异常报障" << "problemPage";
        QTest::newRow("3 feedback") << 3 << "新需求" << "feedbackPage";
        QTest::newRow("4 operation log") << 4 << "操作日志" << "logPage";
    }
    void tabsShowTheirPages()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QVERIFY(start());
        AssistDialog dialog(fixture->database());
        QCOMPARE(tabs(dialog).size(), 5);
        // A new dialog starts on the FAQ tab. In row 0 the click below therefore lands on the tab
        // that is already selected and must leave its page in place.
        QVERIFY(tabs(dialog).at(0)->selected);
        QCOMPARE(pages(dialog)->currentWidget()->objectName(), QStringLiteral("faqPage"));
        QCOMPARE(tabs(dialog).at(index)->text(), title);
        QTest::mouseClick(tabs(dialog).at(index), Qt::LeftButton);
        QCOMPARE(pages(dialog)->currentIndex(), index);
        QCOMPARE(pages(dialog)->currentWidget()->objectName(), page);
    }

    // The FAQ and problem-report tabs as the user sees them; with
    // NQP_SCREENSHOT_DIR set the pictures are written there for a look.
    void faqTabShown()
    {
        QVERIFY(start());
        AssistDialog dialog(fixture->database());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *faq = dialog.findChild<QWidget *>("faqPage");
        // The catalogues come from the gateway through the event loop, so the question rows can be
        // counted only after the page has become enabled.
        QTRY_VERIFY(faq->isEnabled());
        const QList<QLabel *> rows = faq->findChild<QWidget *>("faqList")->findChildren<QLabel *>();
        QCOMPARE(rows.size(), 7 + 6); // the gateway's two catalogues, 7 of the first one's 8
        for (QLabel *row : rows)
            QVERIFY(row->isVisible());
        const QImage picture = dialog.grab().toImage();
        QCOMPARE(picture.width(), 600);
        // An unset variable reads as an empty array, so an ordinary run writes no pictures.
        const QByteArray dir = qgetenv("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(picture.save(QString::fromLocal8Bit(dir) + QStringLiteral("/assist-faq.png")));
        QTest::mouseClick(tabs(dialog).at(2), Qt::LeftButton);
        auto *link = dialog.findChild<QLabel *>("problemLink");
        // The whole link text fits its 250 × 50 box.
        const int needed = link->heightForWidth(link->width()); // -1 for a label that does not wrap
        QVERIFY2(needed > 0 && needed <= link->height(), qPrintable(QString::number(needed)));
        if (!dir.isEmpty())
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/assist-problem.png")));
        QTest::mouseClick(tabs(dialog).at(3), Qt::LeftButton);
        QWidget *feedback = dialog.findChild<QWidget *>("feedbackPage");
        QVERIFY(feedback->isVisible());
        QCoreApplication::sendPostedEvents(); // the page's layout runs when it is first shown
        // The page fits its rows: the submit button stands below the description.
        auto *description = feedback->findChild<QWidget *>("feedbackQuestion");
        auto *submit = feedback->findChild<QPushButton *>("feedbackSubmit");
        QVERIFY(description && submit);
        // mapTo() brings both widgets into the page's coordinates, so the check holds whatever
        // containers lie between. The top of the button may touch the bottom edge of the
        // description but not lie above it.
        QVERIFY2(submit->mapTo(feedback, QPoint(0, 0)).y()
                     >= description->mapTo(feedback, QPoint(0, description->height())).y(),
                 "the submit button overlaps the description");
        QVERIFY(feedback->rect().contains(QRect(submit->mapTo(feedback, QPoint(0, 0)), submit->size())));
        if (!dir.isEmpty())
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/assist-feedback.png")));
    }

    void logShowsNewestHundred()
    {
        QVERIFY(start());
        // 150 rows, written out of time order: the newest 100 by time, newest first.
        QList<int> order;
        // 37 and 150 have no common factor, so each minute from 0 to 149 comes up exactly once, in
        // the order 0, 37, 74, 111, 148, 35 and so on.
        for (int i = 0; i < 150; ++i)
            order << (i * 37) % 150;
        for (int minute : order)
            QVERIFY(addLog(QStringLiteral("line %1").arg(minute, 3, 10, QChar('0')),
                           QDateTime(QDate(2026, 5, 1), QTime(0, 0)).addSecs(minute * 60).toString(
                               QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        AssistDialog dialog(fixture->database());
        const QStringList lines = shownLines(logTable(dialog));
        QCOMPARE(lines.size(), 100);
        QCOMPARE(lines.first(), QStringLiteral("line 149"));
        QCOMPARE(lines.at(1), QStringLiteral("line 148"));
        // 100 rows counted down from minute 149 end at minute 50; minutes 49 to 0 are left out.
        QCOMPARE(lines.last(), QStringLiteral("line 050"));
        QVERIFY(logTable(dialog)->horizontalHeader()->isHidden());
        QVERIFY(logTable(dialog)->verticalHeader()->isHidden());
        QCOMPARE(logTable(dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void emptyLogAndNoDatabase()
    {
        QVERIFY(start());
        AssistDialog dialog(fixture->database());
        QCOMPARE(logTable(dialog)->rowCount(), 0);
        // A null database is an accepted argument: the dialog still builds, and its log table has
        // no rows.
        AssistDialog without(nullptr);
        QCOMPARE(logTable(without)->rowCount(), 0);
    }

    // The log is read when the dialog is built and again on each click on its own tab. Clicks on
    // the other four tabs must leave the table as it was.
    void logReadAgainOnlyOnItsTab()
    {
        QVERIFY(start());
        QVERIFY(addLog(QStringLiteral("old"), QStringLiteral("2026-05-01 08:00:00")));
        AssistDialog dialog(fixture->database());
        QCOMPARE(shownLines(logTable(dialog)), QStringList{"old"});

        // This row goes straight into the database, so the open dialog can learn of it only by
        // reading again.
        QVERIFY(addLog(QStringLiteral("new"), QStringLiteral("2026-05-01 09:00:00")));
        for (int index : {1, 2, 3, 0})
            QTest::mouseClick(tabs(dialog).at(index), Qt::LeftButton);
        QCOMPARE(shownLines(logTable(dialog)), QStringList{"old"});

        QTest::mouseClick(tabs(dialog).at(4), Qt::LeftButton);
        QCOMPARE(shownLines(logTable(dialog)), (QStringList{"new", "old"}));
        QVERIFY(addLog(QStringLiteral("newest"), QStringLiteral("2026-05-01 10:00:00")));
        // The log tab is already the current one here, so the reading must hang on the click and
        // not on a change of page.
        QTest::mouseClick(tabs(dialog).at(4), Qt::LeftButton);
        QCOMPARE(shownLines(logTable(dialog)), (QStringList{"newest", "new", "old"}));
    }

    void widthByLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("simplified Chinese") << 0 << 600;
        QTest::newRow("traditional Chinese") << 1 << 600;
        QTest::newRow("English") << 2 << 720;
    }
    void widthByLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, width);
        QVERIFY(start());
        // The language is set after start(), because the fixture's constructor calls
        // resetForTest() on the same object, and before the dialog is built, so that the dialog
        // finds it from the beginning.
        GlobalData::instance()->language = language;
        AssistDialog dialog(fixture->database());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.width(), width);
        QCOMPARE(dialog.minimumWidth(), width);
        // Equal minimum and maximum widths fix the width, so the user cannot drag the dialog wider
        // or narrower.
        QCOMPARE(dialog.maximumWidth(), width);
        // At least 500 px; more where the tallest page (the feedback form) needs it.
        QVERIFY(dialog.minimumHeight() >= 500);
        // The larger of the two values counts: a layout that needs 460 px gives 500, one that
        // needs 560 px gives 560.
        QCOMPARE(dialog.minimumHeight(), qMax(500, dialog.layout()->minimumSize().height()));
        QVERIFY(dialog.height() >= 500);
    }

    void logFitsItsPage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("simplified Chinese") << 0;
        QTest::newRow("English") << 2;
    }
    // The log table lies inside its page, and a long line wraps inside the
    // column instead of being cut at the page's edge.
    void logFitsItsPage()
    {
        QFETCH(int, language);
        QVERIFY(start());
        GlobalData::instance()->language = language;
        // arg() and repeated() bind to the second literal only, so the prefix stands once and the
        // sentence, with 7 filled in, six times.
        const QString longLine =
            QStringLiteral("[运行][打印发货] ")
            + QStringLiteral("删除本地未提交或已撤销订单，总共删除%1条订单！").arg(7).repeated(6);
        // The long line has the later time and so comes into row 0, with the short one in row 1.
        // The row checks at the end rely on this order.
        QVERIFY(addLog(longLine, QStringLiteral("2026-05-01 08:00:00")));
        QVERIFY(addLog(QStringLiteral("short"), QStringLiteral("2026-05-01 07:00:00")));
        AssistDialog dialog(fixture->database());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A widget in a stack is visible only while its page is the current one, so the tab is
        // clicked before the table is measured.
        QTest::mouseClick(tabs(dialog).at(4), Qt::LeftButton);
        QTableWidget *table = logTable(dialog);
        QVERIFY(table->isVisible());
        QWidget *page = dialog.findChild<QWidget *>("logPage");
        // The table's rectangle in the dialog's coordinates. Comparing sizes alone would miss a
        // table that is narrow enough but pushed over the right edge.
        const QRect inDialog(table->mapTo(&dialog, QPoint(0, 0)), table->size());
        QVERIFY2(QRect(QPoint(0, 0), dialog.size()).contains(inDialog),
                 qPrintable(QStringLiteral("table %1 px wide at x %2 in a %3 px dialog")
                                .arg(inDialog.width())
                                .arg(inDialog.x())
                                .arg(dialog.width())));
        QVERIFY(table->width() <= page->width());
        // The column ends inside the viewport; the long line's row holds its
        // wrapped text.
        const QRect cell = table->visualRect(table->model()->index(0, 0));
        QVERIFY(cell.right() < table->viewport()->width());
        // The 10000 px of height leave room for the whole text, so the result tells how tall it
        // becomes when wrapped at the cell's width less 8 px.
        const QRect needed = table->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 10000),
                                                               Qt::TextWordWrap, longLine);
        QVERIFY2(table->rowHeight(0) >= needed.height(),
                 qPrintable(QStringLiteral("row %1 px, text %2 px")
                                .arg(table->rowHeight(0))
                                .arg(needed.height())));
        // Without this, one large fixed height for all rows would pass the check above as well.
        QVERIFY(table->rowHeight(0) > table->rowHeight(1));
    }

    void problemLinkOpensReportedPage_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("named user") << "tester";
        QTest::newRow("empty user name") << "";
    }
    void problemLinkOpensReportedPage()
    {
        QFETCH(QString, user);
        QVERIFY(start());
        // Replaces the name "tester" set by the fixture. With an empty name the request still goes
        // out and its body is {"name": ""}.
        GlobalData::instance()->setUserName(user);
        AssistDialog dialog(fixture->database());
        QTRY_VERIFY(dialog.findChild<QWidget *>("faqPage")->isEnabled());
        QTest::mouseClick(tabs(dialog).at(2), Qt::LeftButton);
        clickLink(dialog);
        // The dialog is disabled from the click until the reply has been dealt with, so its
        // becoming enabled again tells that the request is over and its results can be checked.
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY(dialog.isEnabled());
        const SandboxRequest request = fixture->gateway().lastRequest(kProblem);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"name", user}}));
        // One click must open one link, neither none nor a repeated one.
        QCOMPARE(fixture->openedUrls.size(), 1);
        QCOMPARE(fixture->openedUrls.first().path(), QStringLiteral("/helpcenter/problems"));
        QCOMPARE(fixture->openedUrls.first().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // The status has to be present, but its value does not decide: "FAIL" with an https address
    // still opens the page. A reply without a status, without data, with a file address or that is
    // not JSON opens nothing, and none of the rows brings up a message box.
    void problemLinkOpensHttpDataOnly_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("opened");
        QTest::newRow("failed status with address") << QByteArray("{\"status\":\"FAIL\",\"data\":\"https://p.example.com/u\"}")
                                                    << "https://p.example.com/u";
        QTest::newRow("status without data") << QByteArray("{\"status\":\"SUCCESS\"}") << "";
        QTest::newRow("file address") << QByteArray("{\"status\":\"SUCCESS\",\"data\":\"file:///etc/passwd\"}") << "";
        QTest::newRow("no status") << QByteArray("{\"data\":\"https://p.example.com/u\"}") << "";
        QTest::newRow("not JSON") << QByteArray("busy") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void problemLinkOpensHttpDataOnly()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, opened);
        QVERIFY(start());
        // From here on the gateway answers this path with the row's raw bytes, so the fault has to
        // be set before the click.
        fixture->gateway().setFault(kProblem, SandboxFault::rawBody(reply));
        AssistDialog dialog(fixture->database());
        clickLink(dialog);
        // Most rows expect that nothing is opened, which cannot be waited for. The test waits
        // until the request is served and the dialog enabled again, and only then looks at the
        // list of links.
        QTRY_COMPARE(fixture->gateway().servedCount(kProblem), 1);
        QTRY_VERIFY(dialog.isEnabled());
        // An empty expectation stands for an empty list, not for a list that holds one empty URL.
        QCOMPARE(fixture->openedUrls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    void problemLinkNetworkError()
    {
        QVERIFY(start());
        fixture->gateway().setFault(kProblem, SandboxFault::dropConnection());
        // The answer is queued before the click, so it is ready when the message box comes up.
        DialogAnswers::queueMessageBox(0);
        // Capturing starts before the click, so that the line logged on failure is caught.
        ClientLogCapture log;
        AssistDialog dialog(fixture->database());
        clickLink(dialog);
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("提示"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("网络连接错误!"));
        // After the failure the dialog is usable again, so the user can try the link once more.
        QVERIFY(dialog.isEnabled());
        QVERIFY(fixture->openedUrls.isEmpty());
        QVERIFY2(log.contains(QStringLiteral("[错误][帮助反馈]网络异常!")), qPrintable(log.all()));
    }

    void problemLinkTimeoutThenLateReply()
    {
        // A time-out stored as text reads as 0 ms: the message at once, the request goes on.
        QVERIFY(start(QJsonObject{{"feedback_timeout", "20000"}}));
        // The 300 ms keep the reply behind the time-out, which comes at once. This leaves a span
        // in which the message is shown and the dialog enabled while no link has been opened yet.
        fixture->gateway().setFault(kProblem, SandboxFault::delay(300));
        DialogAnswers::queueMessageBox(0);
        AssistDialog dialog(fixture->database());
        clickLink(dialog);
        QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("网络连接超时!"));
        QVERIFY(dialog.isEnabled());
        QVERIFY(fixture->openedUrls.isEmpty());
        // The time-out does not cancel the request: when the late reply arrives, its page is
        // opened after all.
        QTRY_COMPARE(fixture->openedUrls.size(), 1);
        QCOMPARE(fixture->openedUrls.first().path(), QStringLiteral("/helpcenter/problems"));
        // Still one box: the late reply adds no second message to the time-out's.
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    }
};

NQP_TEST_MAIN(TestAssistDialog)
#include "tst_assistdialog.moc"
