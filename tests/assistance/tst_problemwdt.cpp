// The FAQ page against the sandbox gateway: catalogue and search views, the
// request bodies, time-out and late replies, and the links it opens.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "support/AssistFixture.h"
#include "TestSupport.h"
#include "assistance/problemwdt.h"
#include "assistance/searchresultwdt.h"
#include "communication/HttpCommObject.h"

namespace {

// The gateway records requests and applies faults by these paths, so they must match the ones the
// page requests.
const QString kCatalog = QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f00");
const QString kSearch = QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f10");

// One question as the gateway sends it; a catalogue's "f01Bos" list and a search reply's "obj"
// list both use this shape.
QJsonObject q(const QString &name, const QString &url)
{
    return QJsonObject{{"questionName", name}, {"url", url}};
}

// n questions "<prefix>NN", listed in descending order.
QJsonArray questions(const QString &prefix, int n)
{
    QJsonArray list;
    // Descending input makes a page that merely kept the order of arrival fail the name-order
    // checks. Two digits make text order equal number order up to 99, while the link keeps the
    // plain number: questions("a", 9) starts with "a09" and ".../a9".
    for (int i = n; i >= 1; --i)
        list.append(q(prefix + QString::asprintf("%02d", i), QStringLiteral("https://help.example.com/") + prefix
                                                                 + QString::number(i)));
    return list;
}

// Texts of one column, picked by the exact left edge of its labels and kept in the order of
// labels(); a label one pixel off is left out, so the comparison fails.
QStringList texts(const QList<SearchResultLabel *> &labels, int x)
{
    QStringList list;
    for (SearchResultLabel *label : labels)
        if (label->x() == x)
            list << label->text();
    return list;
}

} // namespace

class TestProblemWdt : public QObject
{
    Q_OBJECT

private:
    // Made by start() and dropped by cleanup(), which runs after the test function has returned. A
    // page local to the test is therefore destroyed before the gateway it talks to.
    std::unique_ptr<AssistFixture> fixture;

    // Must run before the page is built. The result is returned for the caller to check, because a
    // failed QVERIFY in here would leave only this helper and let the test go on.
    bool start(const QJsonObject &assistance = {})
    {
        fixture = std::make_unique<AssistFixture>(assistance);
        return fixture->isValid();
    }
    // Needs a fixture, so call it after start(). The tests call it before building the page, which
    // sends its catalogue request on construction.
    void setCatalogs(const QJsonArray &catalogs)
    {
        fixture->gateway().state("assistance")["catalogs"] = catalogs;
    }
    // These lookups depend on the object names set by the page. findChild() gives null for an
    // unknown name, and status() dereferences the result unchecked.
    static SearchResultView *view(ProblemWdt *page) { return page->findChild<SearchResultView *>("faqList"); }
    static QWidget *child(ProblemWdt *page, const char *name) { return page->findChild<QWidget *>(name); }
    static QString status(ProblemWdt *page) { return page->findChild<QLabel *>("faqStatus")->text(); }
    // Waits until the page's request object delivered `n` replies or errors.
    static void waitForReplies(ProblemWdt *page, QSignalSpy &replies, QSignalSpy &errors, int n)
    {
        Q_UNUSED(page);
        // Replies and errors are added up so that an unexpected error ends the wait too. A
        // time-out here leaves only this helper, with the failure recorded.
        QTRY_COMPARE(replies.count() + errors.count(), n);
    }

private slots:
    void cleanup() { fixture.reset(); }

    void catalogueView()
    {
        QVERIFY(start());
        setCatalogs(QJsonArray{
            QJsonObject{{"catalogNumber", "1"}, {"catalogName", "常见问题"}, {"f01Bos", questions("a", 9)}},
            QJsonObject{{"catalogNumber", 2}, {"catalogName", "numeric"}, {"f01Bos", questions("n", 2)}},
            QJsonObject{{"catalogNumber", "3"}, {"catalogName", "third"}, {"f01Bos", questions("t", 2)}},
            QJsonObject{{"catalogNumber", "2"},
                        {"catalogName", "操作指南"},
                        {"f01Bos", QJsonArray{q("b2", "https://h/b2-old"), q("b1", "https://h/b1"),
                                              q("b2", "https://h/b2-new")}}}});
        // Catalogue 1 has more questions than its column shows, the second and third entries must
        // be passed over, and "b2" comes twice with different links, of which the later must win.
        ProblemWdt page;
        page.resize(600, 400);
        // Checked before events run again: the page is disabled from construction until its reply
        // or time-out.
        QVERIFY(!page.isEnabled());
        QTRY_VERIFY(page.isEnabled());

        const SandboxRequest request = fixture->gateway().lastRequest(kCatalog);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("token"), QByteArray("assist-token"));
        QCOMPARE(fixture->gateway().requestCount(kSearch), 0);

        SearchResultView *list = view(&page);
        // Left edge of the right column: 285 + 15 = 300. The left column is 285 - 15 = 270 wide,
        // which leaves a gap of 30 between them.
        const int right = 570 / 2 + 15;
        // The first 7 of 9 in name order; catalogue 2 without the numeric and "3" ones, one row per name.
        QCOMPARE(texts(list->labels(), 0),
                 (QStringList{". a01", ". a02", ". a03", ". a04", ". a05", ". a06", ". a07"}));
        QCOMPARE(texts(list->labels(), right), (QStringList{". b1", ". b2"}));
        QCOMPARE(page.findChild<QLabel *>("faqCatalog1")->text(), QStringLiteral("常见问题"));
        QCOMPARE(page.findChild<QLabel *>("faqCatalog2")->text(), QStringLiteral("操作指南"));
        // The y of the last left row pins the row spacing: with the first of seven rows at 0, 162
        // is six steps of 27.
        int lowest = 0;
        for (SearchResultLabel *label : list->labels())
            if (label->x() == 0)
                lowest = qMax(lowest, label->y());
        QCOMPARE(lowest, 162);
        for (SearchResultLabel *label : list->labels())
            if (label->text() == ". b2")
                QCOMPARE(label->url(), QStringLiteral("https://h/b2-new"));
        // The page is never shown, so isVisible() would be false for its children; isVisibleTo()
        // tells whether they would appear along with it.
        QVERIFY(child(&page, "faqHeader")->isVisibleTo(&page));
        QVERIFY(!child(&page, "faqMessage")->isVisibleTo(&page));
    }

    void searchShowsTwentyInTwoColumns()
    {
        QVERIFY(start());
        // 25 matches exceed the limit of 20, so 21 to 25 must be dropped; the extra question does
        // not contain the keyword.
        QJsonArray many = questions(QStringLiteral("退货"), 25);
        many.append(q(QStringLiteral("别的问题"), "https://h/other"));
        setCatalogs(QJsonArray{QJsonObject{{"catalogNumber", "1"}, {"catalogName", "c1"}, {"f01Bos", many}}});
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());

        page.findChild<QLineEdit *>("faqKeyword")->setText(QStringLiteral("  退货 "));
        QTest::mouseClick(page.findChild<QPushButton *>("faqSearch"), Qt::LeftButton);
        // The click is handled synchronously, so the disabled state and the status text can be
        // checked before the reply is processed.
        QVERIFY(!page.isEnabled());
        QCOMPARE(status(&page), QStringLiteral("搜索中..."));
        QTRY_VERIFY(page.isEnabled());
        QCOMPARE(status(&page), QString());

        // The raw trimmed keyword, not JSON.
        const SandboxRequest request = fixture->gateway().lastRequest(kSearch);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QStringLiteral("退货").toUtf8());
        QCOMPARE(request.header("token"), QByteArray("assist-token"));

        SearchResultView *list = view(&page);
        QCOMPARE(list->labels().size(), 20);
        const QStringList left = texts(list->labels(), 0);
        // The page keeps its initial size here, unlike in catalogueView(), yet the columns are
        // expected at the same places. The left one is filled first: 01 to 10, then 11 to 20 on
        // the right.
        const QStringList right = texts(list->labels(), 570 / 2 + 15);
        QCOMPARE(left.size(), 10);
        QCOMPARE(right.size(), 10);
        QCOMPARE(left.first(), QStringLiteral(". 退货01"));
        QCOMPARE(right.first(), QStringLiteral(". 退货11"));
        QCOMPARE(right.last(), QStringLiteral(". 退货20"));
        QCOMPARE(list->height(), 281);
        QVERIFY(!child(&page, "faqHeader")->isVisibleTo(&page));
    }

    void blankKeywordRequestsCatalogue()
    {
        QVERIFY(start());
        setCatalogs(QJsonArray{QJsonObject{{"catalogNumber", "1"}, {"catalogName", "c1"}, {"f01Bos", questions("a", 2)}}});
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        auto *keyword = page.findChild<QLineEdit *>("faqKeyword");
        // A real search comes first, so that the blank one has a hidden header and a single match
        // to replace.
        QTest::keyClicks(keyword, QStringLiteral("a01"));
        QTest::keyClick(keyword, Qt::Key_Return);
        QTRY_VERIFY(page.isEnabled());
        QVERIFY(!child(&page, "faqHeader")->isVisibleTo(&page));

        // Blanks trim to an empty keyword, which asks for the catalogue again. The counts show it:
        // two catalogue requests, one from construction and one from here, and still one search.
        keyword->setText(QStringLiteral("   "));
        QTest::keyClick(keyword, Qt::Key_Return);
        QTRY_VERIFY(page.isEnabled());
        QCOMPARE(fixture->gateway().requestCount(kCatalog), 2);
        QCOMPARE(fixture->gateway().requestCount(kSearch), 1);
        QVERIFY(child(&page, "faqHeader")->isVisibleTo(&page));
        QCOMPARE(view(&page)->labels().size(), 2);
    }

    void searchWithoutResults_data()
    {
        QTest::addColumn<QByteArray>("body");
        // "success" decides before the list is looked at: a question sent along with false must
        // not be shown.
        QTest::newRow("success false with questions")
            << QJsonDocument(QJsonObject{{"success", false}, {"obj", QJsonArray{q("x", "https://h/x")}}}).toJson();
        QTest::newRow("no match") << QJsonDocument(QJsonObject{{"success", true}, {"obj", QJsonArray()}}).toJson();
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
        QTest::newRow("empty body") << QByteArray();
    }
    void searchWithoutResults()
    {
        QFETCH(QByteArray, body);
        QVERIFY(start());
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        // Set only after the catalogue has loaded, and only for the search path, so the first
        // request is unaffected.
        fixture->gateway().setFault(kSearch, SandboxFault::rawBody(body));
        page.findChild<QLineEdit *>("faqKeyword")->setText(QStringLiteral("x"));
        page.slotSearch();
        QTRY_VERIFY(page.isEnabled());
        auto *message = page.findChild<QLabel *>("faqMessage");
        QVERIFY(message->isVisibleTo(&page));
        QCOMPARE(message->text(), QStringLiteral("搜索不到您想要的结果,您可以点击了解更多。"));
        QVERIFY(!child(&page, "faqHeader")->isVisibleTo(&page));
        QVERIFY(!view(&page)->isVisibleTo(&page));
        // The message only offers the link; nothing may open until the user clicks.
        QVERIFY(fixture->openedUrls.isEmpty());
    }

    void longNameIsElided()
    {
        QVERIFY(start());
        // Eighty full-width characters in a column of 270 would leave under 3.4 pixels for each,
        // so the name has to be cut.
        const QString name = QString(80, QChar(0x95EE)); // 80 × 问
        setCatalogs(QJsonArray{QJsonObject{{"catalogNumber", "1"},
                                           {"catalogName", "c1"},
                                           {"f01Bos", QJsonArray{q(name, "https://h/long")}}}});
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        const QList<SearchResultLabel *> labels = view(&page)->labels();
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels.first()->text().endsWith(QChar(0x2026)));
        QVERIFY(labels.first()->text().size() < name.size());
        QCOMPARE(labels.first()->width(), 570 / 2 - 15);
        // Measured in the label's own font, since another font could give a different width and
        // hide an overflow.
        QVERIFY(QFontMetrics(labels.first()->font()).horizontalAdvance(labels.first()->text()) <= 570 / 2 - 15);
    }

    void timeoutThenLateReplyIsShown()
    {
        // A time-out stored as text reads as 0 ms: 超时! at once, the request goes on.
        QVERIFY(start(QJsonObject{{"problem_timeout", "20000"}}));
        setCatalogs(QJsonArray{QJsonObject{{"catalogNumber", "1"}, {"catalogName", "c1"}, {"f01Bos", questions("a", 3)}}});
        // The delay leaves time to see the time-out status with an empty list before the reply
        // fills it.
        fixture->gateway().setFault(kCatalog, SandboxFault::delay(300));
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        QCOMPARE(status(&page), QStringLiteral("超时!"));
        QVERIFY(view(&page)->labels().isEmpty());
        QTRY_COMPARE(view(&page)->labels().size(), 3);
    }

    // The page has one request mode, and a reply is read by the mode current when it arrives, not
    // by the request it answers. Here the search overtakes the delayed catalogue request.
    void lateReplyShownAsLatestKind()
    {
        QVERIFY(start(QJsonObject{{"problem_timeout", "0"}}));
        setCatalogs(QJsonArray{QJsonObject{{"catalogNumber", "1"}, {"catalogName", "c1"}, {"f01Bos", questions("a", 3)}}});
        fixture->gateway().setFault(kCatalog, SandboxFault::delay(400));
        ProblemWdt page;
        auto *request = page.findChild<HttpCommObject *>();
        // The spies are attached before the event loop runs again, so they also count the reply to
        // the request sent on construction.
        QSignalSpy replies(request, &HttpCommObject::finishedNetWork);
        QSignalSpy errors(request, &HttpCommObject::netWorkError);
        QTRY_VERIFY(page.isEnabled()); // the page's own time-out
        page.findChild<QLineEdit *>("faqKeyword")->setText(QStringLiteral("a0"));
        page.slotSearch();
        // The mode changes as soon as the search is sent, while the catalogue reply is still
        // outstanding.
        QCOMPARE(page.requestMode(), int(ProblemWdt::SearchRequest));
        waitForReplies(&page, replies, errors, 2);
        QCOMPARE(errors.count(), 0);
        // The catalogue reply came last and was read as search results: no header, no catalogue columns.
        QVERIFY(!child(&page, "faqHeader")->isVisibleTo(&page));
        // The search itself would have matched a01 to a03. Instead the reply's single catalogue
        // object is taken for a question; it has no "questionName", so one row with an empty name
        // remains.
        QCOMPARE(view(&page)->labels().size(), 1);
        QCOMPARE(view(&page)->labels().first()->text(), QStringLiteral(". "));
    }

    void networkError()
    {
        QVERIFY(start());
        fixture->gateway().setFault(kCatalog, SandboxFault::dropConnection());
        // Capturing starts before the page exists, so that nothing logged from its first request
        // onwards is missed.
        ClientLogCapture log;
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        QCOMPARE(status(&page), QStringLiteral("网络连接失败!"));
        QVERIFY2(log.contains(QStringLiteral("[错误][帮助反馈]网络异常, ")), qPrintable(log.all()));
    }

    void rowPressOpensHttpLinksOnly()
    {
        QVERIFY(start());
        setCatalogs(QJsonArray{QJsonObject{
            {"catalogNumber", "1"},
            {"catalogName", "c1"},
            {"f01Bos", QJsonArray{q("a", "https://help.example.com/a"), q("b", "file:///etc/passwd"),
                                  q("c", "http://help.example.com/c")}}}});
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        const QList<SearchResultLabel *> labels = view(&page)->labels();
        QCOMPARE(labels.size(), 3);
        // The right button is tried first, while the list of opened links is still empty, so that
        // any link it opened would show.
        QTest::mouseClick(labels.at(0), Qt::RightButton);
        QVERIFY(fixture->openedUrls.isEmpty());
        // Rows stand in name order, so the links arrive as a, then c; the file link of b must
        // leave no entry.
        for (SearchResultLabel *label : labels)
            QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(fixture->openedUrls,
                 (QList<QUrl>{QUrl("https://help.example.com/a"), QUrl("http://help.example.com/c")}));
    }

    void moreLinks_data()
    {
        QTest::addColumn<QString>("moreUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.example.com/helpcenter/normalQuestion" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void moreLinks()
    {
        QFETCH(QString, moreUrl);
        QFETCH(bool, opened);
        QVERIFY(start(QJsonObject{{"problem_more_url", moreUrl}}));
        ProblemWdt page;
        QTRY_VERIFY(page.isEnabled());
        QTest::mouseClick(page.findChild<QLabel *>("faqMore"), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QLabel *>("faqMoreIcon"), Qt::LeftButton);
        // The text and the icon each open the same link, hence two entries for an accepted address
        // and none for a refused one.
        QCOMPARE(fixture->openedUrls.size(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(fixture->openedUrls.first(), QUrl(moreUrl));
    }
};

// The .moc include below has to follow the class, because a Q_OBJECT class defined in a .cpp file
// needs its generated code there.
NQP_TEST_MAIN(TestProblemWdt)
#include "tst_problemwdt.moc"
