// The hide-information panel: boxes and bits in step, the exclusive address
// and logo options, the phone consent (accepted or refused, written to the
// log table of a real encrypted user file) and the question on hiding.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/QProvisionWidget.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/QKXHideInfo.h"

// The exclusions table keeps QList<int> values in its columns, which needs a type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The list comes out in ascending order, so expected lists must be written that way too: {2, 5},
// not {5, 2}.
QList<int> setBits(const QBitArray &bits)
{
    QList<int> list;
    for (int i = 0; i < bits.size(); ++i)
        if (bits.testBit(i))
            list << i;
    return list;
}

// The reverse of setBits(). Numbers must lie below kHideBitCount, as setBit does not grow the
// array; an empty list gives all bits clear.
QBitArray bitsFrom(const QList<int> &list)
{
    QBitArray bits(kHideBitCount);
    for (int i : list)
        bits.setBit(i);
    return bits;
}

} // namespace

// Each test gets its own application directory, databases and user from init(), then calls build()
// for a visible panel. Clicks go to the real boxes, and results are read from three sides: the
// boxes, hideBits() and the rows in the user's log table. Consent questions are answered by a hook
// that init() installs, except in shownDocument, which removes it to get the real window.
class PrintTemplateHideTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestAppDir> app;
    std::unique_ptr<DatabaseOperator> db;
    std::unique_ptr<QKXHideInfo> panel;
    QStringList consentDocuments;
    // The hook reads this when the question comes up, so it must be set before the click. init()
    // does not reset it.
    bool consentGiven = false;

    // The database is handed over before the boxes are built and clicked, since consent answers
    // are logged through it. askOnHide is switched off because cleanup() destroys a visible panel,
    // which hides it and would otherwise bring up the save question.
    void build(const QBitArray &bits)
    {
        panel = std::make_unique<QKXHideInfo>();
        panel->setDatabase(db.get());
        panel->initUi(hideBitTexts(QStringLiteral("95338")), bits);
        panel->askOnHide = false;
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    void click(int bit)
    {
        QCheckBox *box = panel->box(bit);
        // Near the left edge, over the indicator: a click in the empty space beyond the label
        // would not toggle the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    }

    // Reads the widgets and not the panel's bits, so comparing it with hideBits() shows whether
    // the two agree.
    QList<int> checkedBoxes() const
    {
        QList<int> list;
        for (int i = 0; i < kHideBitCount; ++i)
            if (panel->box(i)->isChecked())
                list << i;
        return list;
    }

    // Ordered by msg_id, so the rows come in a fixed order whatever the database would return by
    // itself.
    QStringList logRows()
    {
        QStringList texts;
        const auto rows =
            db->query(QStringLiteral("select control_msg from tb_logs order by msg_id"), false);
        for (const auto &row : rows)
            texts << row.value(0).toString();
        return texts;
    }

private slots:
    void init()
    {
        // The order counts: the directory and its configuration come before the databases, and the
        // user is saved before the database of that name is opened.
        app = std::make_unique<TestAppDir>();
        QVERIFY(!writeTestConfig(app->path()).isEmpty());
        db = std::make_unique<DatabaseOperator>();
        QVERIFY(db->openUserConfigDatabase() && db->openSystemDatabase());
        sUserInfo user;
        user.name = QStringLiteral("clerk01");
        user.curr_user = 1;
        QVERIFY(db->saveUser(user) && db->openUserDatabase(user.name));
        GlobalData::instance()->resetForTest();
        // This name appears in the expected log texts and in phoneActors() after a phone box was
        // clicked.
        GlobalData::instance()->setUserName(QStringLiteral("clerk01"));
        consentDocuments.clear();
        // A static hook in place of the document window: it notes which document was asked for and
        // returns the prepared answer at once, so the click does not block.
        QKXHideInfo::consentAnswer = [this](const QString &path) {
            consentDocuments << path;
            return consentGiven;
        };
    }
    void cleanup()
    {
        // The panel goes first because it was given a plain pointer to the database, and the
        // database goes before the directory that holds its files. The hook is cleared since it is
        // static and captures this test object.
        panel.reset();
        QKXHideInfo::consentAnswer = nullptr;
        db.reset();
        app.reset();
        GlobalData::instance()->resetForTest();
    }

    void boxesFollowBits()
    {
        build(defaultHideBits());
        QCOMPARE(checkedBoxes(), setBits(defaultHideBits()));
        QCOMPARE(panel->hideBits(), defaultHideBits());
        QCOMPARE(panel->box(38)->text(), QStringLiteral("繁体版Logo+95338电话"));
        QCOMPARE(panel->box(2)->property("id").toInt(), 2);
        // Both phones hidden by default: no help icon.
        QVERIFY(!panel->box(2)->helpIcon()->isVisible());
        QVERIFY(!panel->box(4)->helpIcon()->isVisible());
        // A shown phone gets its icon when the bits are applied.
        panel->setHideBits(bitsFrom({4}));
        QVERIFY(panel->box(2)->helpIcon()->isVisible());
        QVERIFY(!panel->box(4)->helpIcon()->isVisible());
        QCOMPARE(checkedBoxes(), QList<int>{4});
        QCOMPARE(panel->box(2)->toolTip(),
                 QStringLiteral("已签署《免责协议》,将直接在面单上显示寄件人电话。"));
    }

    void wrongSizeIgnored()
    {
        build(defaultHideBits());
        // Both arrays are all ones, so even a partly applied one would show up as extra ticked
        // boxes. An array of the wrong length is ignored as a whole, neither cut nor filled up.
        QBitArray short39(39, true);
        panel->setHideBits(short39);
        QBitArray long41(41, true);
        panel->setHideBits(long41);
        QCOMPARE(panel->hideBits(), defaultHideBits());
        QCOMPARE(checkedBoxes(), setBits(defaultHideBits()));
    }

    // A row applies the start bits, clicks one box and lists what must be ticked afterwards, in
    // ascending order.
    void exclusions_data()
    {
        QTest::addColumn<QList<int>>("start");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("full sender unticks half") << QList<int>{1} << 32 << QList<int>{32};
        QTest::newRow("half sender unticks full") << QList<int>{32} << 1 << QList<int>{1};
        // Applying bits does not enforce the exclusion, so 1 and 32 can both be ticked at the
        // start. The click unticks 32 and clears its partner as well, leaving nothing.
        QTest::newRow("unticking full sender clears half")
            << QList<int>{1, 32} << 32 << QList<int>{};
        QTest::newRow("unticking half sender clears full")
            << QList<int>{1, 32} << 1 << QList<int>{};
        QTest::newRow("full receiver unticks half") << QList<int>{5} << 33 << QList<int>{33};
        QTest::newRow("half receiver unticks full") << QList<int>{33, 2} << 5 << QList<int>{2, 5};
        QTest::newRow("sender does not touch receiver") << QList<int>{5} << 32 << QList<int>{5, 32};
        QTest::newRow("no logo unticks simplified") << QList<int>{36} << 35 << QList<int>{35};
        QTest::newRow("logo option unticks the others")
            << QList<int>{35, 37, 39} << 38 << QList<int>{38};
        // The logo boxes are not a radio group: clicking the ticked one again leaves no logo
        // option chosen.
        QTest::newRow("unticking the ticked logo leaves none")
            << QList<int>{36} << 36 << QList<int>{};
        QTest::newRow("plain box") << QList<int>{35} << 24 << QList<int>{24, 35};
        // Ticking hides the phone and needs no consent; only unticking it asks.
        QTest::newRow("ticking sender phone") << QList<int>{} << 2 << QList<int>{2};
    }
    void exclusions()
    {
        QFETCH(QList<int>, start);
        QFETCH(int, clicked);
        QFETCH(QList<int>, expected);
        build(bitsFrom(start));
        click(clicked);
        QCOMPARE(checkedBoxes(), expected);
        QCOMPARE(setBits(panel->hideBits()), expected);
        // No row unticks a phone box, so neither a question nor a log row may appear.
        QVERIFY(consentDocuments.isEmpty());
        QVERIFY(logRows().isEmpty());
    }

    void phoneConsent_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QString>("actors");
        // The paths must match the resource names letter by letter, including their unusual
        // spelling.
        const QString sender =
            QStringLiteral(":/images/login/file/KXSenderPhoneNunberPrivacyPolicy.htm");
        const QString receiver =
            QStringLiteral(":/images/login/file/KXReveiverPhoneNunberPrivacyPolicy.htm");
        const QString agreement = QStringLiteral(
            "协议：使用“非匿码”运单，他人可看到快件运单上标注的收寄双方个人信息，您应自行承担由此引发的个人信息泄露责任并使凌途免责。");
        // The actors start as "first?old". A sender click replaces the part before the mark, a
        // receiver click the part after it, and this happens on refusal too. Only an accepted
        // consent carries the agreement text into the log.
        QTest::newRow("sender accepted")
            << 2 << true << sender
            << QStringLiteral("客户clerk01同意取消隐藏寄件人电话") + agreement
            << QStringLiteral("clerk01?old");
        QTest::newRow("sender refused")
            << 2 << false << sender << QStringLiteral("客户clerk01隐藏寄件人电话")
            << QStringLiteral("clerk01?old");
        QTest::newRow("receiver accepted")
            << 4 << true << receiver
            << QStringLiteral("客户clerk01同意取消隐藏收件人电话") + agreement
            << QStringLiteral("first?clerk01");
        QTest::newRow("receiver refused")
            << 4 << false << receiver << QStringLiteral("客户clerk01隐藏收件人电话")
            << QStringLiteral("first?clerk01");
    }
    void phoneConsent()
    {
        QFETCH(int, bit);
        QFETCH(bool, accept);
        QFETCH(QString, document);
        QFETCH(QString, logText);
        QFETCH(QString, actors);
        // Both phone boxes are ticked by default, so a single click unticks one and raises the
        // question.
        build(defaultHideBits());
        panel->setPhoneActors(QStringLiteral("first?old"));
        consentGiven = accept;
        ClientLogCapture capture;
        click(bit);
        QCOMPARE(consentDocuments, QStringList{document});
        QVERIFY(QFile::exists(document));
        // A refusal puts the tick back, so box and bit end as they were; acceptance leaves both
        // clear.
        QCOMPARE(panel->box(bit)->isChecked(), !accept);
        QCOMPARE(panel->hideBits().testBit(bit), !accept);
        QCOMPARE(panel->phoneActors(), actors);
        const QStringList rows = logRows();
        QCOMPARE(rows.size(), 1);
        // Only the end is compared, because the row has a varying part in front of the mark.
        QVERIFY2(rows.at(0).endsWith(QStringLiteral("[mivo] ") + logText), qPrintable(rows.at(0)));
        QVERIFY(capture.contains(logText));
        // Accepting does not bring the help icon until the bits are applied again.
        QVERIFY(!panel->box(bit)->helpIcon()->isVisible());
    }

    void shownDocument_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("party");
        QTest::newRow("sender phone") << 2 << QStringLiteral("寄件人");
        QTest::newRow("receiver phone") << 4 << QStringLiteral("收件人");
    }
    // The document the clerk agrees to is the agreement recorded as agreed:
    // titled "免责协议", it names the phone and holds the logged agreement.
    void shownDocument()
    {
        QFETCH(int, bit);
        QFETCH(QString, party);
        QKXHideInfo::consentAnswer = nullptr; // the real document window
        build(defaultHideBits());
        QString shown;
        QString title;
        QSize browserSize;
        QTimer poll;
        // click(bit) does not return while the modal window is open, so the window has to be
        // handled from inside its own event loop. The timer fires there, waits until a
        // QProvisionWidget is the active modal widget, reads it and presses the agree button,
        // which lets the click return.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *viewer = qobject_cast<QProvisionWidget *>(QApplication::activeModalWidget());
            if (!viewer)
                return;
            // Stopped before the window is read and closed, so the handler cannot run twice; the
            // check after the click relies on it too.
            poll.stop();
            shown = viewer->browser()->toPlainText();
            title = viewer->browser()->documentTitle();
            browserSize = viewer->browser()->size();
            const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                viewer->grab().save(dir + QStringLiteral("/consent-%1.png").arg(bit));
            QTest::mouseClick(viewer->findChild<QPushButton *>(QStringLiteral("agreeButton")),
                              Qt::LeftButton);
        });
        poll.start(20);
        ClientLogCapture capture;
        click(bit);
        // A timer still running means that the document window was never found.
        QVERIFY(!poll.isActive());
        QCOMPARE(title, QStringLiteral("免责协议"));
        QVERIFY2(shown.startsWith(QStringLiteral("免责协议")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("显示") + party + QStringLiteral("电话")),
                 qPrintable(shown));
        QCOMPARE(browserSize, QSize(490, 150));
        // Agreed: the box is unticked and the log records the agreement shown.
        QVERIFY(!panel->box(bit)->isChecked());
        const QStringList rows = logRows();
        QCOMPARE(rows.size(), 1);
        // Takes what follows the first "协议：", which cuts off the prefix and the sentence naming
        // the user.
        const QString agreement = rows.at(0).section(QStringLiteral("协议："), 1);
        QCOMPARE(agreement,
                 QStringLiteral("使用“非匿码”运单，他人可看到快件运单上标注的收寄双方个人信息，"
                                "您应自行承担由此引发的个人信息泄露责任并使凌途免责。"));
        // The logged sentence must occur word for word in the document, so changing one of them
        // requires changing the other.
        QVERIFY2(shown.contains(agreement), qPrintable(shown));
    }

    void phoneActors()
    {
        build(defaultHideBits());
        // The two names are joined by "?", so two empty names give just the mark.
        QCOMPARE(panel->phoneActors(), QStringLiteral("?"));
        panel->setPhoneActors(QStringLiteral("no mark"));
        QCOMPARE(panel->phoneActors(), QStringLiteral("?"));
        // Only the first two parts are used; "carol" is dropped.
        panel->setPhoneActors(QStringLiteral("alice?bob?carol"));
        QCOMPARE(panel->senderPhoneActor, QStringLiteral("alice"));
        QCOMPARE(panel->receiverPhoneActor, QStringLiteral("bob"));
        panel->setPhoneActors(QStringLiteral("?dave"));
        QCOMPARE(panel->phoneActors(), QStringLiteral("?dave"));
    }

    // In the last row the answer is not queued, as no question may come; it only fills the column.
    void hidingAsksToSave_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("commits");
        QTest::newRow("ok saves") << true << 1 << 1;
        QTest::newRow("cancel does not") << true << 0 << 0;
        QTest::newRow("flag cleared: no question") << false << 1 << 0;
    }
    void hidingAsksToSave()
    {
        QFETCH(bool, ask);
        QFETCH(int, answer);
        QFETCH(int, commits);
        build(defaultHideBits());
        panel->askOnHide = ask;
        QSignalSpy commit(panel.get(), &QKXHideInfo::commitDataSig);
        if (ask)
            DialogAnswers::queueMessageBox(answer);
        // The question is asked and answered inside hide(), so the commit can be counted directly
        // afterwards.
        panel->hide();
        QCOMPARE(commit.count(), commits);
        const auto boxes = DialogAnswers::shownBoxes();
        QCOMPARE(boxes.size(), ask ? 1 : 0);
        if (ask) {
            QCOMPARE(boxes.at(0).title, QStringLiteral("提示"));
            QCOMPARE(boxes.at(0).text, QStringLiteral("是否保存此面单信息？"));
            // Asking leaves the flag on. cleanup() still brings no second question, because the
            // panel is already hidden when it is destroyed.
            QCOMPARE(panel->askOnHide, true);
        }
    }

    void screenshot()
    {
        build(defaultHideBits());
        // Bit 2 is left clear, so the picture also shows a help icon. Without NQP_SCREENSHOT_DIR
        // the test only checks that the panel can be drawn.
        panel->setHideBits(bitsFrom({4, 7, 35}));
        panel->resize(900, 560);
        const QImage image = panel->grab().toImage();
        QVERIFY(!image.isNull());
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(image.save(dir + QStringLiteral("/printtemplate_hide.png")));
        }
    }
};

NQP_TEST_MAIN(PrintTemplateHideTest)
#include "tst_printtemplatehide.moc"
