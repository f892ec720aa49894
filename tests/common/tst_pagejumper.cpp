/*
 * Exercises the pager through its child widgets, found by object name, and through its two
 * signals. Page indexes are zero-based while button labels and the jump box count from 1, so page
 * 3 reads "4". pageIndexClicked reports a request and signalJump2Page a real change of page, which
 * is why several tests spy on both. Each test function run gets a new, shown pager; a page count
 * is normally set first, and spies are created after any goTo, because goTo itself jumps.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>

#include <algorithm>

class TestPageJumper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void singlePage_data();
    void singlePage();
    void window_data();
    void window();
    void clickCurrentPageOnlyReports();
    void navigationButtons();
    void prevOnFirstPageAsksForNothingReal();
    void jumpBox();
    void shrinkingClampsCurrentPage();
    void setCurrentPageIsSilent();
    void captionsReadWhole_data();
    void captionsReadWhole();

private:
    // Yields null when no button has that name, so a renamed child in the pager would crash the
    // callers here.
    QPushButton *button(const QString &name) const
    {
        return m_pager->findChild<QPushButton *>(name);
    }
    QPushButton *pageButton(int i) const { return button(QStringLiteral("pageButton%1").arg(i)); }
    // Labels of the visible numbered buttons and the index of the selected one.
    QStringList labels() const;
    // Index among the five numbered buttons, not a page index; -1 means none is selected and -2
    // more than one.
    int selectedButton() const;
    void goTo(uint page);

    PageJumper *m_pager = nullptr;
};

// Hidden buttons are skipped, so with 3 pages the five buttons yield just "1", "2", "3".
QStringList TestPageJumper::labels() const
{
    QStringList result;
    for (int i = 0; i < 5; ++i) {
        if (pageButton(i)->isVisible())
            result << pageButton(i)->text();
    }
    return result;
}

int TestPageJumper::selectedButton() const
{
    int selected = -1;
    for (int i = 0; i < 5; ++i) {
        // The pager offers no query for the selected button, so it is recognised by its style
        // sheet: the selected style has the blue as its last property and no hover rule. Changing
        // either style in the pager means changing this test too.
        if (pageButton(i)->isVisible() && pageButton(i)->styleSheet().contains(QLatin1String("#3da5fc; }"))
            && !pageButton(i)->styleSheet().contains(QLatin1String(":hover"))) {
            if (selected != -1)
                return -2; // more than one selected
            selected = i;
        }
    }
    return selected;
}

// Moves the way a user would: goTo(7) types "8" and clicks the jump button. The page has to exist
// in the current count, otherwise the box refuses the number. A failed comparison here returns
// only from this helper, and the calling test carries on.
void TestPageJumper::goTo(uint page)
{
    auto *edit = m_pager->findChild<QLineEdit *>(QStringLiteral("jumpEdit"));
    edit->clear();
    QTest::keyClicks(edit, QString::number(page + 1));
    QTest::mouseClick(button(QStringLiteral("jumpButton")), Qt::LeftButton);
    QCOMPARE(m_pager->currentPage(), page);
}

void TestPageJumper::init()
{
    m_pager = new PageJumper;
    m_pager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pager));
}

void TestPageJumper::cleanup()
{
    delete m_pager;
    m_pager = nullptr;
}

void TestPageJumper::singlePage_data()
{
    QTest::addColumn<uint>("count");
    QTest::newRow("0 behaves like 1") << 0u;
    QTest::newRow("1") << 1u;
}

void TestPageJumper::singlePage()
{
    QFETCH(uint, count);
    // Starting from page 3 of 5 makes the shrink do real work: the current page has to fall back
    // to 0 and the window to a single button.
    m_pager->setTotalPages(5);
    goTo(3);
    m_pager->setTotalPages(count);
    // A count of 0 is raised to 1, so there is a page to show even for an empty result.
    QCOMPARE(m_pager->totalPages(), 1u);
    QCOMPARE(m_pager->currentPage(), 0u);
    QCOMPARE(labels(), QStringList{"1"});
    QCOMPARE(selectedButton(), 0);
    for (const char *name : {"firstButton", "prevButton", "nextButton", "lastButton"})
        QVERIFY2(!button(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(m_pager->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("1"));
}

void TestPageJumper::window_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("current");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");

    // Row names use the zero-based page. The window of five is centred on the current page but
    // held within the range: its first page is current - 2, kept between 0 and count - 5. Page 3
    // of 10 starts at 1, giving labels 2 to 6 with button 2 selected; page 8 would start at 6 but
    // is held at 5, giving labels 6 to 10 with button 8 - 5 = 3.
    QTest::newRow("3 pages, first") << 3u << 0u << QStringList{"1", "2", "3"} << 0;
    QTest::newRow("10 pages, page 2") << 10u << 2u << QStringList{"1", "2", "3", "4", "5"} << 2;
    QTest::newRow("10 pages, page 3") << 10u << 3u << QStringList{"2", "3", "4", "5", "6"} << 2;
    QTest::newRow("10 pages, page 5") << 10u << 5u << QStringList{"4", "5", "6", "7", "8"} << 2;
    QTest::newRow("10 pages, page 6") << 10u << 6u << QStringList{"5", "6", "7", "8", "9"} << 2;
    QTest::newRow("10 pages, page 7") << 10u << 7u << QStringList{"6", "7", "8", "9", "10"} << 2;
    QTest::newRow("10 pages, page 8") << 10u << 8u << QStringList{"6", "7", "8", "9", "10"} << 3;
    QTest::newRow("10 pages, last") << 10u << 9u << QStringList{"6", "7", "8", "9", "10"} << 4;
}

void TestPageJumper::window()
{
    QFETCH(uint, count);
    QFETCH(uint, current);
    QFETCH(QStringList, expected);
    QFETCH(int, selected);

    m_pager->setTotalPages(count);
    QCOMPARE(m_pager->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QString::number(count));
    // Page 0 is left untouched, so those rows check the state directly after the count was set.
    if (current != 0)
        goTo(current);
    QCOMPARE(labels(), expected);
    QCOMPARE(selectedButton(), selected);
    QCOMPARE(button(QStringLiteral("prevButton"))->isEnabled(), current != 0);
    QCOMPARE(button(QStringLiteral("firstButton"))->isEnabled(), current != 0);
    // The subtraction is unsigned and relies on every row having a count of at least 1.
    QCOMPARE(button(QStringLiteral("nextButton"))->isEnabled(), current != count - 1);
    QCOMPARE(button(QStringLiteral("lastButton"))->isEnabled(), current != count - 1);
}

void TestPageJumper::clickCurrentPageOnlyReports()
{
    m_pager->setTotalPages(10);
    // Both signals are watched because a click on the current page must still be reported while
    // causing no jump.
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    QSignalSpy asks(m_pager, &PageJumper::pageIndexClicked);

    QTest::mouseClick(pageButton(0), Qt::LeftButton); // "1" is current
    QCOMPARE(asks.count(), 1);
    // takeFirst also empties the spy, so later counts start again from zero.
    QCOMPARE(asks.takeFirst().at(0).toUInt(), 0u);
    QCOMPARE(jumps.count(), 0);

    // At this point the window is still 1 to 5, so button 3 is page index 3; the jump then moves
    // the window to 2 to 6.
    QTest::mouseClick(pageButton(3), Qt::LeftButton); // "4"
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.takeFirst().at(0).toUInt(), 3u);
    QCOMPARE(m_pager->currentPage(), 3u);
    QCOMPARE(labels(), (QStringList{"2", "3", "4", "5", "6"}));
}

void TestPageJumper::navigationButtons()
{
    m_pager->setTotalPages(10);
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    // The order matters, as a click on a disabled button does nothing. Going 0 to 1, 9, 8 and back
    // to 0, each button is enabled when its turn comes, and each click yields one jump.
    QTest::mouseClick(button(QStringLiteral("nextButton")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("lastButton")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("prevButton")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("firstButton")), Qt::LeftButton);
    QCOMPARE(jumps.count(), 4);
    QCOMPARE(jumps.at(0).at(0).toUInt(), 1u);
    QCOMPARE(jumps.at(1).at(0).toUInt(), 9u);
    QCOMPARE(jumps.at(2).at(0).toUInt(), 8u);
    QCOMPARE(jumps.at(3).at(0).toUInt(), 0u);
}

void TestPageJumper::prevOnFirstPageAsksForNothingReal()
{
    // Before the first page count every control is enabled: "<" on page 0
    // asks for a page that cannot exist and nothing moves.
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    QSignalSpy asks(m_pager, &PageJumper::pageIndexClicked);
    QVERIFY(button(QStringLiteral("prevButton"))->isEnabled());
    QTest::mouseClick(button(QStringLiteral("prevButton")), Qt::LeftButton);
    QCOMPARE(asks.count(), 1);
    // Unsigned 0 - 1 wraps to the largest 32-bit value; the request is reported as it is, but
    // being out of range it moves nothing.
    QCOMPARE(asks.first().at(0).toUInt(), 0xFFFFFFFFu);
    QCOMPARE(jumps.count(), 0);
    QCOMPARE(m_pager->currentPage(), 0u);
}

void TestPageJumper::jumpBox()
{
    // With six pages the box accepts 1 to 6, so 0 and 9 lie just outside and well outside the
    // range.
    m_pager->setTotalPages(6);
    auto *edit = m_pager->findChild<QLineEdit *>(QStringLiteral("jumpEdit"));
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    QSignalSpy asks(m_pager, &PageJumper::pageIndexClicked);

    // 0 is refused by the validator's range: "跳转" emits nothing.
    QTest::keyClicks(edit, QStringLiteral("0"));
    QTest::mouseClick(button(QStringLiteral("jumpButton")), Qt::LeftButton);
    QCOMPARE(asks.count(), 0);
    QCOMPARE(jumps.count(), 0);

    // A number above the page count cannot be typed.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("9"));
    // Either outcome is fine: the validator may swallow the key, or let the digit stand as
    // unacceptable input. In both cases Return must not cause a jump.
    QVERIFY(edit->text() != QStringLiteral("9") || !edit->hasAcceptableInput());
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(jumps.count(), 0);

    // Return on a valid page jumps and clears the box.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(jumps.count(), 1);
    // The typed 5 is a label, so the jump carries index 4.
    QCOMPARE(jumps.first().at(0).toUInt(), 4u);
    QVERIFY(edit->text().isEmpty());

    // An empty box does nothing.
    QTest::mouseClick(button(QStringLiteral("jumpButton")), Qt::LeftButton);
    // The count is still the 1 from the previous jump, as the box was cleared by it.
    QCOMPARE(jumps.count(), 1);
}

void TestPageJumper::shrinkingClampsCurrentPage()
{
    m_pager->setTotalPages(10);
    // Done before the spy exists, since this move emits a jump of its own.
    goTo(7);
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    m_pager->setTotalPages(3);
    // Page 7 is beyond the new last index 3 - 1 = 2 and is pulled back to it. No jump is emitted,
    // so a caller that shrinks the count has to read currentPage itself.
    QCOMPARE(m_pager->currentPage(), 2u);
    QCOMPARE(labels(), (QStringList{"1", "2", "3"}));
    QCOMPARE(selectedButton(), 2);
    QVERIFY(!button(QStringLiteral("nextButton"))->isEnabled());
    QVERIFY(!button(QStringLiteral("lastButton"))->isEnabled());
    QCOMPARE(jumps.count(), 0);

    // Re-querying with the same count keeps the page.
    m_pager->setTotalPages(3);
    QCOMPARE(m_pager->currentPage(), 2u);
}

void TestPageJumper::setCurrentPageIsSilent()
{
    m_pager->setTotalPages(4);
    QSignalSpy jumps(m_pager, &PageJumper::signalJump2Page);
    QSignalSpy asks(m_pager, &PageJumper::pageIndexClicked);
    // Out of range on purpose: with 4 pages, 10 is held at the last index 3.
    m_pager->setCurrentPage(10);
    QCOMPARE(m_pager->currentPage(), 3u);
    QCOMPARE(selectedButton(), 3);
    m_pager->setCurrentPage(0);
    QCOMPARE(m_pager->currentPage(), 0u);
    // Setting the page from code emits neither signal, so a caller can synchronise the pager
    // without triggering another request.
    QCOMPARE(jumps.count(), 0);
    QCOMPARE(asks.count(), 0);
}

void TestPageJumper::captionsReadWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<uint>("count");
    QTest::addColumn<QString>("reads");
    // The expected text is what the visible labels give when read from left to right and joined by
    // single spaces.
    QTest::newRow("中文简体, 1 page") << 0 << 1u << QStringLiteral("总共 1 页 到 页");
    QTest::newRow("English, 1 page") << 2 << 1u << QStringLiteral("Total pages: 1 Go to page");
    QTest::newRow("English, 123456 pages") << 2 << 123456u << QStringLiteral("Total pages: 123456 Go to page");
}

// The captions around the page count and the jump box read as a phrase in
// each language, every one whole, with no gap left by a fixed width.
void TestPageJumper::captionsReadWhole()
{
    QFETCH(int, language);
    QFETCH(uint, count);
    QFETCH(QString, reads);
    QTranslator english;
    if (language == GlobalData::Language_English) {
        QVERIFY(english.load(QStringLiteral(NQP_APP_DIR "/en_us.qm")));
        QCoreApplication::installTranslator(&english);
    }
    // Language and translator are in place before the pager is built. A local pager is used
    // because the fixture's one was already created by init under the old language.
    GlobalData::instance()->language = language;
    PageJumper pager;
    pager.resize(900, 40);
    pager.setTotalPages(count);
    pager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pager));
    // Undone before the label checks, because a failing check returns at once and cleanup does not
    // reset the language.
    GlobalData::instance()->language = 0;
    QCoreApplication::removeTranslator(&english);

    QList<QLabel *> labels;
    for (QLabel *label : pager.findChildren<QLabel *>())
        if (label->isVisible())
            labels << label;
    // findChildren follows the object tree rather than the screen, so the labels are sorted by x
    // to get reading order.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    QStringList words;
    for (QLabel *label : qAsConst(labels)) {
        words << label->text();
        // The lower bound catches cut-off text and the upper bound, 8 px of slack, catches a gap
        // from a fixed width. The count label is exempt from the upper bound, as it may be wider
        // than its number.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->width() >= needed, qPrintable(label->text()));
        if (label->objectName() != QLatin1String("countLabel"))
            QVERIFY2(label->width() <= needed + 8, qPrintable(label->text()));
    }
    QCOMPARE(words.join(QLatin1Char(' ')), reads);
}

NQP_TEST_MAIN(TestPageJumper)
#include "tst_pagejumper.moc"
