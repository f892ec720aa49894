#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

enum class Ending { ClickOk, ClickCancel, Escape, TitleBarClose };

// What the running box showed when it was ended.
struct Shown
{
    bool ran = false;
    QString title;
    QString text;
    QString okText;
    QString cancelText;
    bool okVisible = false;
    bool cancelVisible = false;
    bool cancelLeftOfOk = false;
    bool tipPresent = false;
};

// Opens real dialogs for the lifetime of the object, scripted ones again after.
struct RealDialogs
{
    RealDialogs() { DialogAnswers::setScripted(false); }
    ~RealDialogs() { DialogAnswers::setScripted(true); }
};

// Once exec() runs, records what the modal box shows and ends it the given way.
void endRunningBox(Ending ending, Shown *shown)
{
    QTimer::singleShot(0, [ending, shown] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        auto *close = box->findChild<QPushButton *>(QStringLiteral("closeButton"));
        auto *title = box->findChild<QLabel *>(QStringLiteral("whiteLabel"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("textLabel"));
        if (!ok || !cancel || !close || !title || !text) {
            box->close();
            return;
        }
        shown->ran = true;
        shown->title = title->text();
        shown->text = text->text();
        shown->okText = ok->text();
        shown->cancelText = cancel->text();
        shown->okVisible = ok->isVisible();
        shown->cancelVisible = cancel->isVisible();
        shown->cancelLeftOfOk = cancel->mapTo(box, QPoint()).x() < ok->mapTo(box, QPoint()).x();
        shown->tipPresent = box->findChild<new_QLabelTip *>() != nullptr;
        switch (ending) {
        case Ending::ClickOk:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case Ending::ClickCancel:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case Ending::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Ending::TitleBarClose:
            QTest::mouseClick(close, Qt::LeftButton);
            break;
        }
    });
}

void moveMouse(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_app = std::make_unique<TestAppDir>();
        GlobalData::instance()->language = 0;
    }
    void cleanup()
    {
        statistical_recorder::instance()->setSink({});
        GlobalData::instance()->language = 0;
        m_app.reset();
    }

    void scriptedAnswersShowNothing()
    {
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(1);
        // One button only: an information box gives 0 whatever was queued.
        QCOMPARE(message_box::information(nullptr, "提示", "保存成功", "确定"), 0);
        QCOMPARE(message_box::question(nullptr, "警告", "确定删除吗？", "取消", "确定"), 1);
        QCOMPARE(new_message_box::question(nullptr, "提示", "附加费", "取消", "确定"), 1);

        const QList<DialogAnswers::ShownBox> shown = DialogAnswers::shownBoxes();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).title, QStringLiteral("提示"));
        QCOMPARE(shown.at(0).text, QStringLiteral("保存成功"));
        QCOMPARE(shown.at(1).title, QStringLiteral("警告"));
        QCOMPARE(shown.at(2).text, QStringLiteral("附加费"));
    }

    void informationReturnsZero_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("its button") << Ending::ClickCancel;
        QTest::newRow("escape") << Ending::Escape;
        QTest::newRow("title bar close") << Ending::TitleBarClose;
    }
    void informationReturnsZero()
    {
        QFETCH(Ending, ending);
        RealDialogs real;
        Shown shown;
        endRunningBox(ending, &shown);
        const int result = message_box::information(nullptr, "错误", "网络异常，请检查网络连接!", "知道了");

        QVERIFY(shown.ran);
        QCOMPARE(result, 0);
        QCOMPARE(shown.title, QStringLiteral("错误"));
        QCOMPARE(shown.text, QStringLiteral("网络异常，请检查网络连接!"));
        QVERIFY(!shown.okVisible);
        QVERIFY(shown.cancelVisible);
        QCOMPARE(shown.cancelText, QStringLiteral("知道了"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    void questionIsOneOnlyForTheRightButton_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("expected");
        QTest::newRow("right button") << Ending::ClickOk << 1;
        QTest::newRow("left button") << Ending::ClickCancel << 0;
        QTest::newRow("escape") << Ending::Escape << 0;
        QTest::newRow("title bar close") << Ending::TitleBarClose << 0;
    }
    void questionIsOneOnlyForTheRightButton()
    {
        QFETCH(Ending, ending);
        QFETCH(int, expected);
        RealDialogs real;
        Shown shown;
        endRunningBox(ending, &shown);
        const int result = message_box::question(nullptr, "提示", "是否继续？", "否", "是");

        QVERIFY(shown.ran);
        QCOMPARE(result, expected);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.text, QStringLiteral("是否继续？"));
        QVERIFY(shown.okVisible && shown.cancelVisible);
        QCOMPARE(shown.cancelText, QStringLiteral("否"));
        QCOMPARE(shown.okText, QStringLiteral("是"));
        QVERIFY(shown.cancelLeftOfOk);
        QVERIFY(!shown.tipPresent);
    }

    void directBoxShowsItsDefaults_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << Ending::ClickOk << 1;
        QTest::newRow("cancel") << Ending::ClickCancel << 0;
        QTest::newRow("title bar close") << Ending::TitleBarClose << 0;
    }
    void directBoxShowsItsDefaults()
    {
        QFETCH(Ending, ending);
        QFETCH(int, expected);
        message_box box;
        QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(box.windowModality(), Qt::ApplicationModal);
        QCOMPARE(box.okButton->size(), QSize(126, 38));
        QCOMPARE(box.cancelButton->size(), QSize(126, 38));

        Shown shown;
        endRunningBox(ending, &shown);
        const int result = box.exec();

        QVERIFY(shown.ran);
        QCOMPARE(result, expected);
        QCOMPARE(shown.text, QStringLiteral("确定要删除?"));
        QCOMPARE(shown.title, QString());
        QCOMPARE(shown.cancelText, QStringLiteral("取消"));
        QCOMPARE(shown.okText, QStringLiteral("确定"));
        QVERIFY(shown.cancelLeftOfOk);
        QVERIFY(box.isHidden());
    }

    void directBoxTakesOwnersTexts()
    {
        message_box box;
        box.setTitle("警告");
        box.textLabel->setText("是否确认删除选中的3条数据？");
        Shown shown;
        endRunningBox(Ending::ClickOk, &shown);
        QCOMPARE(box.exec(), 1);
        QCOMPARE(shown.title, QStringLiteral("警告"));
        QCOMPARE(shown.text, QStringLiteral("是否确认删除选中的3条数据？"));
    }

    void surchargeQuestion_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("expected");
        QTest::newRow("right button") << Ending::ClickOk << 1;
        QTest::newRow("left button") << Ending::ClickCancel << 0;
        QTest::newRow("escape") << Ending::Escape << 0;
        QTest::newRow("title bar close") << Ending::TitleBarClose << 0;
    }
    void surchargeQuestion()
    {
        QFETCH(Ending, ending);
        QFETCH(int, expected);
        RealDialogs real;
        Shown shown;
        endRunningBox(ending, &shown);
        const QString text = QStringLiteral("该单可能产生住宅/偏远附加费用：\n您可点击“确认”选择由您支付该费用，\n否则将由收方支付");
        const int result = new_message_box::question(nullptr, "提示", text, "取消", "确定");

        QVERIFY(shown.ran);
        QCOMPARE(result, expected);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.text, text);
        QVERIFY(shown.tipPresent);
        QVERIFY(shown.cancelLeftOfOk);
    }

    void tipPositionFollowsLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("simplified Chinese") << 0 << QRect(245, 70, 20, 22);
        QTest::newRow("traditional Chinese") << 1 << QRect(245, 70, 20, 22);
        QTest::newRow("English") << 2 << QRect(285, 110, 20, 22);
    }
    void tipPositionFollowsLanguage()
    {
        QFETCH(int, language);
        QFETCH(QRect, geometry);
        GlobalData::instance()->language = language;
        new_message_box box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *tip = box.findChild<new_QLabelTip *>();
        QVERIFY(tip);
        QCOMPARE(tip->geometry(), geometry);
        QVERIFY(tip->isVisible());
        QVERIFY(tip->tipText().startsWith(QStringLiteral("为满足香港住宅/偏远地址客户的寄/收件需求")));
        QVERIFY(tip->tipText().endsWith(QStringLiteral("该费用仅在派件时确认是否产生。")));
        box.close();
    }

    // A move counts when it lies on the tip's rectangle, right and bottom edges included.
    void hoverAtTheTipEdges_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("counted");
        QTest::newRow("top-left corner") << QPoint(0, 0) << 1;
        QTest::newRow("middle") << QPoint(10, 11) << 1;
        QTest::newRow("right edge") << QPoint(20, 5) << 1;
        QTest::newRow("bottom-right corner") << QPoint(20, 22) << 1;
        QTest::newRow("left of it") << QPoint(-1, 5) << 0;
        QTest::newRow("above it") << QPoint(5, -1) << 0;
        QTest::newRow("right of it") << QPoint(21, 5) << 0;
        QTest::newRow("below it") << QPoint(5, 23) << 0;
    }
    void hoverAtTheTipEdges()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, counted);
        new_message_box box;
        auto *tip = box.findChild<new_QLabelTip *>();
        QVERIFY(tip);
        const int before = statistical_recorder::instance()->count(7);
        moveMouse(&box, tip->pos() + offset);
        QCOMPARE(statistical_recorder::instance()->count(7) - before, counted);
    }

    void hoverCountsOncePerBox()
    {
        QList<int> forwarded;
        statistical_recorder::instance()->setSink([&forwarded](int type) { forwarded << type; });
        const int before = statistical_recorder::instance()->count(7);
        {
            new_message_box box;
            auto *tip = box.findChild<new_QLabelTip *>();
            moveMouse(&box, QPoint(5, 5));
            QCOMPARE(statistical_recorder::instance()->count(7), before);
            moveMouse(&box, tip->pos() + QPoint(3, 3));
            moveMouse(&box, QPoint(5, 5));
            moveMouse(&box, tip->pos() + QPoint(4, 4));
            QCOMPARE(statistical_recorder::instance()->count(7), before + 1);
        }
        {
            new_message_box second;
            auto *tip = second.findChild<new_QLabelTip *>();
            moveMouse(&second, tip->pos() + QPoint(10, 10));
            QCOMPARE(statistical_recorder::instance()->count(7), before + 2);
        }
        QCOMPARE(forwarded, QList<int>({7, 7}));
    }

    // The tip and the buttons pass their mouse moves on to the box.
    void realMouseOverTheTipCounts()
    {
        new_message_box box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *tip = box.findChild<new_QLabelTip *>();
        const int before = statistical_recorder::instance()->count(7);

        QTest::mouseMove(box.cancelButton, QPoint(5, 5));
        QTest::mouseMove(&box, QPoint(2, 60));
        QCOMPARE(statistical_recorder::instance()->count(7), before);
        QTest::mouseMove(tip, QPoint(10, 10));
        QTRY_COMPARE(statistical_recorder::instance()->count(7), before + 1);
        box.close();
    }

    void tipShowsRedToolTipWhileHovered()
    {
        new_message_box box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *tip = box.findChild<new_QLabelTip *>();
        auto *picture = tip->findChild<QLabel *>();
        QVERIFY(picture);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(tip, &enter);
        QCOMPARE(picture->styleSheet(), QStringLiteral("border:1px solid blue;"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip->tipText());
        QCOMPARE(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::red));
        QCOMPARE(QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipText), QColor(Qt::red));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tip, &leave);
        QCOMPARE(picture->styleSheet(), QStringLiteral("border:0px ;"));
        QToolTip::hideText();
        box.close();
    }

    void recorderCountsPerTypeAndForwards()
    {
        statistical_recorder *recorder = statistical_recorder::instance();
        QCOMPARE(recorder, statistical_recorder::instance());
        QList<int> forwarded;
        recorder->setSink([&forwarded](int type) { forwarded << type; });
        const int twos = recorder->count(2);
        const int threes = recorder->count(3);
        recorder->addCount(2);
        recorder->addCount(3);
        recorder->addCount(2);
        QCOMPARE(recorder->count(2), twos + 2);
        QCOMPARE(recorder->count(3), threes + 1);
        QCOMPARE(forwarded, QList<int>({2, 3, 2}));

        recorder->setSink({});
        recorder->addCount(2);
        QCOMPARE(recorder->count(2), twos + 3);
        QCOMPARE(forwarded.size(), 3);
    }

private:
    std::unique_ptr<TestAppDir> m_app;
};

NQP_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
