#include "TestSupport.h"

#include "common/GlobalData.h"
#include "main/NewbieGuide.h"

#include <QLabel>
#include <QPushButton>

// Step navigation of the first-use guide.
class NewbieGuideTest : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QWidget> m_host;
    QPointer<NewbieGuide> m_guide;

    QPushButton *button(const char *name) const { return m_guide->findChild<QPushButton *>(name); }
    QLabel *label(const char *name) const { return m_guide->findChild<QLabel *>(name); }
    // Which of hand, icon, lit area, previous, next and finish show.
    QString shown() const
    {
        QStringList parts;
        for (const char *name : {"guideHand", "guideIcon", "guidePage"})
            if (label(name)->isVisible())
                parts << QString::fromLatin1(name).mid(5).toLower();
        for (const char *name : {"btnPrev", "btnNext", "btnLoop"})
            if (button(name)->isVisible())
                parts << QString::fromLatin1(name).mid(3).toLower();
        return parts.join(' ');
    }

private slots:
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
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(button("btnNext"), Qt::LeftButton);
        QTest::mouseClick(button("btnLoop"), Qt::LeftButton);
        QCOMPARE(loop.count(), 1);
        QTRY_VERIFY(m_guide.isNull());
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
            m_guide->slotBtnNextClicked();
        }
        // Half the size: everything halves.
        const QRect before = m_guide->frameRect();
        m_guide->resize(535, 360);
        const QRect after = m_guide->frameRect();
        QCOMPARE(after.width(), before.width() / 2);
        QVERIFY(qAbs(after.x() - before.x() / 2) <= 1);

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
