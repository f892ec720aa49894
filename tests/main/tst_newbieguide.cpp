/*
 * Drives a NewbieGuide through its seven steps inside a 1070 x 721 host widget and checks what
 * shows, where it lies and whether its texts fit. The tests move the guide with mouse clicks or
 * its previous and next slots, then read its state back through child widgets found by object name
 * and through frameRect() and textRect(). The language lives in GlobalData, so a test that changes
 * it must have the guide lay itself out again before measuring. init() builds a fresh host and
 * guide, and cleanup() drops them and resets the globals, so no step or language carries over.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "main/NewbieGuide.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTranslator>
#include <QLabel>
#include <QPushButton>

// Step navigation of the first-use guide.
class NewbieGuideTest : public QObject
{
    Q_OBJECT

private:
    // The host owns the guide as its parent. The guide can also delete itself on closing, so it is
    // held by a QPointer, which then turns null instead of dangling.
    QScopedPointer<QWidget> m_host;
    QPointer<NewbieGuide> m_guide;

    QPushButton *button(const char *name) const { return m_guide->findChild<QPushButton *>(name); }
    QLabel *label(const char *name) const { return m_guide->findChild<QLabel *>(name); }
    // Which of hand, icon, lit area, previous, next and finish show.
    QString shown() const
    {
        // The names are cut to short words in a fixed order: "guideHand" loses five characters and
        // becomes "hand", "btnPrev" loses three and becomes "prev". The expected strings in
        // stepsForwardAndBack() depend on this order.
        QStringList parts;
        for (const char *name : {"guideHand", "guideIcon", "guidePage"})
            if (label(name)->isVisible())
                parts << QString::fromLatin1(name).mid(5).toLower();
        for (const char *name : {"btnPrev", "btnNext", "btnLoop"})
            if (button(name)->isVisible())
                parts << QString::fromLatin1(name).mid(3).toLower();
        return parts.join(' ');
    }

    // Lays out the given step afresh with the current language.
    void layOut(int step)
    {
        while (m_guide->step() > 1)
            m_guide->slotBtnPrevClicked();
        // One more step back at step 1 makes the guide lay that step out again. Without it,
        // layOut(1) on a guide already at step 1 would run neither loop and keep the placement of
        // the old language.
        m_guide->slotBtnPrevClicked();
        while (m_guide->step() < step)
            m_guide->slotBtnNextClicked();
    }
    // Where the arrow, the text frame, the lit area and the buttons are.
    QMap<QString, QRect> placement() const
    {
        // Starts as a null rectangle, which a union ignores, so the result is the box around just
        // the visible buttons.
        QRect buttons;
        for (const char *name : {"btnPrev", "btnNext", "btnLoop"})
            if (button(name)->isVisible())
                buttons |= button(name)->geometry();
        // QMap sorts its keys, so a walk over the result meets arrow, buttons, lit, text. A hidden
        // lit area counts as a null rectangle, whatever geometry its label still has.
        return {{"arrow", label("guideArrow")->geometry()},
                {"text", m_guide->frameRect()},
                {"lit", label("guidePage")->isVisible() ? label("guidePage")->geometry() : QRect()},
                {"buttons", buttons}};
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. The host has to be
    // shown, since isVisible() stays false for children of a hidden window.
    void init()
    {
        GlobalData::instance()->resetForTest();
        m_host.reset(new QWidget);
        m_host->resize(1070, 721);
        m_guide = new NewbieGuide(m_host.data());
        m_guide->resize(m_host->size());
        m_guide->init();
        m_guide->setAttribute(Qt::WA_DeleteOnClose);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.data()));
    }
    void cleanup()
    {
        m_host.reset();
        GlobalData::instance()->resetForTest();
    }

    void stepsForwardAndBack()
    {
        // The entry for a step is at index step - 1. The way back is checked against the same
        // list, so a step must look the same from either side.
        const QStringList expected{"hand icon page next", "page prev next", "page prev next",
                                   "page prev next",      "icon prev next", "page prev next",
                                   "page loop"};
        QCOMPARE(m_guide->step(), 1);
        QCOMPARE(shown(), expected.at(0));
        for (int step = 2; step <= 7; ++step) {
            QTest::mouseClick(button("btnNext"), Qt::LeftButton);
            QCOMPARE(m_guide->step(), step);
            QCOMPARE(shown(), expected.at(step - 1));
        }
        // Past the last step the slot keeps the step.
        m_guide->slotBtnNextClicked();
        QCOMPARE(m_guide->step(), 7);
        for (int step = 6; step >= 1; --step) {
            m_guide->slotBtnPrevClicked();
            QCOMPARE(m_guide->step(), step);
            QCOMPARE(shown(), expected.at(step - 1));
        }
        QCOMPARE(button("btnNext")->text(), QStringLiteral("下一步"));
        QCOMPARE(button("btnPrev")->text(), QStringLiteral("上一步"));
        QCOMPARE(button("btnLoop")->text(), QStringLiteral("立即设置面单模板"));
    }

    void finishingEmitsAndCloses()
    {
        QSignalSpy loop(m_guide.data(), &NewbieGuide::signalLoop);
        // Six clicks lead from step 1 to step 7, where the finish button shows.
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(button("btnNext"), Qt::LeftButton);
        QTest::mouseClick(button("btnLoop"), Qt::LeftButton);
        QCOMPARE(loop.count(), 1);
        // Deletion on close is deferred to the event loop, so the check has to keep handing over
        // events until the pointer is null.
        QTRY_VERIFY(m_guide.isNull());
    }

    // Step 1 on the reference surface: the frame, its text and "下一步" keep
    // their distance to the arrow.
    void firstStepPlacement()
    {
        const QRect arrow = label("guideArrow")->geometry();
        QCOMPARE(arrow.topLeft(), QPoint(814, 193));
        QVERIFY(!arrow.isEmpty());
        // The expected places are offset by half the arrow's size, so they follow its image.
        // Relative to the frame, the text starts 50 right and 12 down (484 - 434, 362 - 350), and
        // the button is centred: 609 - 434 = 175 = (450 - 100) / 2.
        const int hw = arrow.width() / 2;
        const int hh = arrow.height() / 2;
        QCOMPARE(m_guide->frameRect(), QRect(434 + hw, 350 - hh, 450, 120));
        QCOMPARE(m_guide->textRect(), QRect(484 + hw, 362 - hh, 355, 96));
        QCOMPARE(button("btnNext")->geometry(), QRect(609 + hw, 490 - hh, 100, 40));
    }

    // English moves the arrow of step 2, the text of step 4 and everything of
    // step 7; the other steps stay where they are.
    void englishMovesOnlyItsParts_data()
    {
        QTest::addColumn<int>("step");
        // Names must be in alphabetical order, as the changed parts are collected in the key order
        // of placement().
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("1") << 1 << QStringList{};
        QTest::newRow("2") << 2 << QStringList{"arrow"};
        QTest::newRow("3") << 3 << QStringList{};
        QTest::newRow("4") << 4 << QStringList{"text"};
        QTest::newRow("5") << 5 << QStringList{};
        QTest::newRow("6") << 6 << QStringList{};
        QTest::newRow("7") << 7 << QStringList{"arrow", "buttons", "lit", "text"};
    }
    void englishMovesOnlyItsParts()
    {
        QFETCH(int, step);
        QFETCH(QStringList, moved);
        GlobalData::instance()->language = 0;
        layOut(step);
        const QMap<QString, QRect> chinese = placement();
        GlobalData::instance()->language = 2;
        layOut(step);
        const QMap<QString, QRect> english = placement();
        QCOMPARE(m_guide->step(), step);
        QStringList changed;
        for (auto it = chinese.cbegin(); it != chinese.cend(); ++it) {
            if (english.value(it.key()) == it.value())
                continue;
            // The English rectangle is shifted by the difference in x alone and must then equal
            // the Chinese one, so a change in y, width or height fails.
            changed << it.key();
            // Only sideways.
            QCOMPARE(english.value(it.key()).translated(chinese.value(it.key()).x() - english.value(it.key()).x(), 0),
                     it.value());
        }
        QCOMPARE(changed, moved);
    }

    // Every step's text fits its frame in both languages, wrapped as the guide
    // paints it (bold), on the reference surface.
    void textsFitTheirFrames_data() { placementScalesWithTheGuide_data(); }
    void textsFitTheirFrames()
    {
        QFETCH(int, language);
        // A failed check returns early, past the removal at the end. The translator's destructor
        // then takes it out of the application.
        QTranslator english;
        if (language == 2) {
            QVERIFY(english.load(QStringLiteral(NQP_APP_DIR "/en_us.qm")));
            QCoreApplication::installTranslator(&english);
        }
        GlobalData::instance()->language = language;
        layOut(1);
        QFont font = m_guide->font();
        font.setWeight(75);
        const QFontMetrics metrics(font);
        for (int step = 1; step <= NewbieGuide::kSteps; ++step) {
            const QRect text = m_guide->textRect();
            const QString words = NewbieGuide::stepText(step);
            // A Chinese character left in an English text means that step has no translation.
            QVERIFY(language != 2 || !words.contains(QRegularExpression(QStringLiteral("\\p{Han}"))));
            // The needed rectangle grows past the frame when the wrapped lines are too high or a
            // single word is too wide, so contains() catches both.
            const QRect needed = metrics.boundingRect(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, words);
            QVERIFY2(text.contains(needed),
                     qPrintable(QStringLiteral("step %1: %2 high in %3").arg(step).arg(needed.height()).arg(text.height())));
            m_guide->slotBtnNextClicked();
        }
        QCoreApplication::removeTranslator(&english);
    }

    void placementScalesWithTheGuide_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("chinese") << 0;
        QTest::newRow("english") << 2;
    }
    void placementScalesWithTheGuide()
    {
        QFETCH(int, language);
        GlobalData::instance()->language = language;
        m_guide->slotBtnPrevClicked(); // lay out again with the language
        QVERIFY(m_guide->rect().contains(m_guide->frameRect()));
        QVERIFY(m_guide->frameRect().contains(m_guide->textRect()));
        // Step 1 on the reference surface: lit area and hand as designed.
        QCOMPARE(label("guidePage")->geometry(), QRect(930, 114, 130, 36));
        QCOMPARE(label("guideHand")->pos(), QPoint(846, 114));
        QCOMPARE(label("guideIcon")->geometry(), QRect(164, 0, 108, 105));

        for (int step = 1; step <= 7; ++step) {
            const QRect frame = m_guide->frameRect();
            QVERIFY2(m_guide->rect().contains(frame), qPrintable(QString::number(step)));
            for (const char *name : {"btnPrev", "btnNext", "btnLoop"})
                if (button(name)->isVisible())
                    QVERIFY(m_guide->rect().contains(button(name)->geometry()));
            // Keeps the guide in step with the loop. The last call, at step 7, changes nothing, so
            // the halving below is measured on step 7.
            m_guide->slotBtnNextClicked();
        }
        // Half the size: everything halves.
        const QRect before = m_guide->frameRect();
        // 535 is exactly half of 1070, but 360 is slightly less than half of 721, so only width
        // and x are compared. An odd x may round either way, hence the one pixel of tolerance.
        m_guide->resize(535, 360);
        const QRect after = m_guide->frameRect();
        QCOMPARE(after.width(), before.width() / 2);
        QVERIFY(qAbs(after.x() - before.x() / 2) <= 1);

        // Pictures are written only on request, through the environment variable. The guide is
        // still at step 7 here: six steps back give step 1, five forward step 6.
        if (language == 0 && !qEnvironmentVariableIsEmpty("NQP_RENDER_DIR")) {
            m_guide->resize(1070, 721);
            for (int i = 0; i < 6; ++i)
                m_guide->slotBtnPrevClicked();
            m_host->grab().save(qEnvironmentVariable("NQP_RENDER_DIR") + "/guide-step1.png");
            for (int i = 0; i < 5; ++i)
                m_guide->slotBtnNextClicked();
            m_host->grab().save(qEnvironmentVariable("NQP_RENDER_DIR") + "/guide-step6.png");
        }
    }
};

NQP_TEST_MAIN(NewbieGuideTest)
#include "tst_newbieguide.moc"
