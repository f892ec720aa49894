/*
 * Checks what the message boxes return, show and draw, and how the hover counter behind the
 * surcharge box adds up. A modal call blocks until its box ends, so a test first queues a zero
 * timer, then opens the box; the timer fires inside the box's own event loop, copies what it finds
 * into a struct on the test's stack and ends the box. The test then compares the returned number
 * with that record. The look tests draw the same window over a styled and an unstyled page and
 * compare the images. Language, recorder sink and scripted mode are shared by the whole process,
 * so init(), cleanup() and RealDialogs put them back, while recorder counts carry over and are
 * compared as differences.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

enum class Ending { ClickOk, ClickCancel, Escape, TitleBarClose, Enter };

// What the running box showed when it was ended.
struct Shown
{
    // Stays false when no modal box was up or one of its parts was not found, so a test checks it
    // before trusting the other fields.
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
    // The destructor switches scripting on outright instead of restoring an earlier state, so
    // instances must not be nested. A failed QVERIFY returns from the test early, and the
    // destructor still runs then.
    RealDialogs() { DialogAnswers::setScripted(false); }
    ~RealDialogs() { DialogAnswers::setScripted(true); }
};

// Once exec() runs, records what the modal box shows and ends it the given way.
void endRunningBox(Ending ending, Shown *shown)
{
    // Must be called before the blocking call: a zero timer fires once an event loop runs, which
    // here is the one inside exec(). The pointer is kept until then, so the Shown must outlive the
    // box.
    QTimer::singleShot(0, [ending, shown] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        auto *close = box->findChild<QPushButton *>(QStringLiteral("closeButton"));
        auto *title = box->findChild<QLabel *>(QStringLiteral("whiteLabel"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("textLabel"));
        // The box is closed even when a part is missing, because exec() would otherwise go on
        // waiting and hang the test. The record keeps ran == false, which fails the test
        // afterwards.
        if (!ok || !cancel || !close || !title || !text) {
            box->close();
            return;
        }
        // Everything is read before the box is ended; once it is hidden, isVisible() would give
        // false for both buttons.
        shown->ran = true;
        shown->title = title->text();
        shown->text = text->text();
        shown->okText = ok->text();
        shown->cancelText = cancel->text();
        shown->okVisible = ok->isVisible();
        shown->cancelVisible = cancel->isVisible();
        // Both corners are mapped into the box's coordinates, so the comparison holds even if the
        // buttons sit in different parent widgets.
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
        case Ending::Enter: {
            // The key goes where a clerk's would: to the focused widget.
            QWidget *focus = box->focusWidget();
            // With no focused widget the key goes to the box itself, so a null pointer never
            // reaches keyClick().
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            break;
        }
        }
    });
}

// The title bars' blue.
const QColor kBarBlue(28, 129, 219);

// A window as it is drawn, with the places of its title bar and labels.
struct Rendered
{
    bool ran = false;
    QImage image;
    QRect bar;
    QRect title;
    QString titleText;
    QRect text;
};

// Draws the window into an image and notes where its parts lie, in the window's own coordinates.
// These serve directly as pixel positions in the image, which presumes a device pixel ratio of 1.
Rendered render(QWidget *window, QWidget *bar, QLabel *title, QLabel *text)
{
    Rendered r;
    r.ran = true;
    // One fixed pixel format makes the later colour and whole-image comparisons independent of the
    // format the platform grabs in.
    r.image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    r.bar = QRect(bar->mapTo(window, QPoint()), bar->size());
    r.title = QRect(title->mapTo(window, QPoint()), title->size());
    r.titleText = title->text();
    // The title bar dialogs have no message text and pass null; the rectangle then stays empty.
    if (text)
        r.text = QRect(text->mapTo(window, QPoint()), text->size());
    return r;
}

// Once exec() runs, draws the modal box and ends it with its visible button.
void renderRunningBox(Rendered *rendered)
{
    // Queued ahead of the blocking call, as in endRunningBox(); the Rendered must live until the
    // box has ended.
    QTimer::singleShot(0, [rendered] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        auto *bar = box->findChild<TitleBar *>();
        auto *title = box->findChild<QLabel *>(QStringLiteral("whiteLabel"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("textLabel"));
        // If a part is missing the result keeps ran == false, but the box is closed all the same
        // so that exec() returns.
        if (bar && title && text)
            *rendered = render(box, bar, title, text);
        box->close();
    });
}

// Wide enough to take in the softened edges of white letters: (181, 181, 181) passes and (180,
// 255, 255) does not. The bar's blue fails on its red part, 28.
bool isWhitish(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
}

// Whether some pixel of the rectangle passes the test.
template <class Test>
bool anyPixel(const QImage &image, const QRect &rect, Test test)
{
    // Clipping keeps pixel() inside the image. QRect's right() and bottom() are the last pixels
    // within it, hence the <= in the loops; an empty area runs no loop and gives false.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

// The share of the rectangle's pixels that pass the test.
template <class Test>
double share(const QImage &image, const QRect &rect, Test test)
{
    const QRect area = rect.intersected(image.rect());
    int passed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            passed += test(image.pixel(x, y)) ? 1 : 0;
    // An empty area gives 0.0 instead of a division by zero. Otherwise 30 passing pixels in an
    // area of 12 by 10 give 30 / 120 = 0.25.
    return area.isEmpty() ? 0.0 : double(passed) / (area.width() * area.height());
}

// The bar is blue, behind its title too, and the title is drawn on it in white.
void verifyBlueBarWithTitle(const Rendered &r, const QString &title)
{
    // A failing check here marks the test as failed but returns from this helper alone; the
    // calling test carries on with its next line.
    QVERIFY(r.ran);
    QCOMPARE(r.titleText, title);
    // Two pixels in from the left edge at half height, so a page's 2px border reaching the bar
    // would cover the pixels beside it but not this one; the image comparison in the callers
    // catches such a frame.
    QCOMPARE(QColor(r.image.pixel(r.bar.left() + 2, r.bar.center().y())), kBarBlue);
    // The letters and their blended edges are not pure blue, so more than half of the label's area
    // is asked for, not all of it. A label painted with a page's background would come out near 0.
    const double blueBehindTitle = share(r.image, r.title, [](QRgb p) { return QColor(p) == kBarBlue; });
    QVERIFY2(blueBehindTitle > 0.5, qPrintable(QStringLiteral("blue behind the title: %1").arg(blueBehindTitle)));
    QVERIFY2(anyPixel(r.image, r.title, isWhitish), "no title drawn on the bar");
}

// Hands the move straight to the widget, without touching the real cursor. sendEvent() returns
// after the event is handled, so a test may read the counter on its next line.
void moveMouse(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

// Lets Ending travel through the QVariant-based test data of addColumn() and QFETCH. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and again before each of its data rows, so a row starts with
    // a new application directory and language 0.
    void init()
    {
        m_app = std::make_unique<TestAppDir>();
        GlobalData::instance()->language = 0;
    }
    // Runs after a failed row too. The sink goes first, since tests install lambdas that refer to
    // a local list which no longer exists once the test function has returned.
    void cleanup()
    {
        statistical_recorder::instance()->setSink({});
        GlobalData::instance()->language = 0;
        m_app.reset();
    }

    // In scripted mode the calls return at once, without a timer to end them. All three queued
    // answers are 1, so the 0 from the information box cannot have come from the queue.
    void scriptedAnswersShowNothing()
    {
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(1);
        // One button only: an information box gives 0 whatever was queued.
        QCOMPARE(message_box::information(nullptr, "提示", "保存成功", "确定"), 0);
        QCOMPARE(message_box::question(nullptr, "警告", "确定删除吗？", "取消", "确定"), 1);
        QCOMPARE(new_message_box::question(nullptr, "提示", "附加费", "取消", "确定"), 1);

        // The boxes are recorded in the order of the calls, so index 0 is the information box, 1
        // the plain question and 2 the surcharge question.
        const QList<DialogAnswers::ShownBox> shown = DialogAnswers::shownBoxes();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).title, QStringLiteral("提示"));
        QCOMPARE(shown.at(0).text, QStringLiteral("保存成功"));
        QCOMPARE(shown.at(1).title, QStringLiteral("警告"));
        QCOMPARE(shown.at(2).text, QStringLiteral("附加费"));
    }

    // The single visible button of an information box is the one named cancelButton, which is why
    // its row uses ClickCancel. There is no ClickOk row, as the OK button is hidden.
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
        // The OK button still exists as a child, merely hidden; endRunningBox() depends on finding
        // it and would otherwise record nothing.
        QVERIFY(!shown.okVisible);
        QVERIFY(shown.cancelVisible);
        QCOMPARE(shown.cancelText, QStringLiteral("知道了"));
        // The scripted record stays empty, which shows that the result came from the real window
        // and not from a scripted answer.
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
        // The first button text goes to the left button, cancelButton, and the second to the right
        // one, okButton. Swapping them would swap the meaning of 0 and 1 for the reader of the
        // box.
        const int result = message_box::question(nullptr, "提示", "是否继续？", "否", "是");

        QVERIFY(shown.ran);
        QCOMPARE(result, expected);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.text, QStringLiteral("是否继续？"));
        QVERIFY(shown.okVisible && shown.cancelVisible);
        QCOMPARE(shown.cancelText, QStringLiteral("否"));
        QCOMPARE(shown.okText, QStringLiteral("是"));
        QVERIFY(shown.cancelLeftOfOk);
        // The tip belongs to the surcharge box; surchargeQuestion() checks the opposite for
        // new_message_box.
        QVERIFY(!shown.tipPresent);
    }

    // Enter takes the default button: OK unless the caller makes Cancel the
    // default (a question whose OK repeats work, such as a second import).
    void questionEnterTakesTheDefault_data()
    {
        QTest::addColumn<bool>("cancelDefault");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK default") << false << 1;
        QTest::newRow("Cancel default") << true << 0;
    }
    // The number returned tells which button took the key: 1 for OK, 0 for Cancel. The key is sent
    // to whatever has the focus, so the test covers the initial focus as well as the default
    // button.
    void questionEnterTakesTheDefault()
    {
        QFETCH(bool, cancelDefault);
        QFETCH(int, expected);
        RealDialogs real;
        Shown shown;
        endRunningBox(Ending::Enter, &shown);
        const int result = message_box::question(
            nullptr, "提示", "您在一天内已经导入过该订单文件， 确定需要再次导入吗？", "取消", "确定",
            cancelDefault ? message_box::Default::Cancel : message_box::Default::Ok);
        QVERIFY(shown.ran);
        QCOMPARE(result, expected);
    }

    void directBoxShowsItsDefaults_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << Ending::ClickOk << 1;
        QTest::newRow("cancel") << Ending::ClickCancel << 0;
        QTest::newRow("title bar close") << Ending::TitleBarClose << 0;
    }
    // Here the box is built by the caller and run through its own exec(), not through the static
    // helpers, and this test takes no RealDialogs. The size checks before exec() show that the
    // constructor alone fixes the button sizes.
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
        // A directly built box has ready-made body and button texts, but its title stays empty
        // until setTitle() is called.
        QCOMPARE(shown.title, QString());
        QCOMPARE(shown.cancelText, QStringLiteral("取消"));
        QCOMPARE(shown.okText, QStringLiteral("确定"));
        QVERIFY(shown.cancelLeftOfOk);
        // exec() leaves the box hidden but alive: it is on the stack, and its owner may still read
        // it.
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

    // The surcharge box keeps the plain question's contract: 1 for the right button, and 0 for the
    // left one, Escape and the title bar's close button.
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
        // The text holds line breaks and quotation marks, and the label has to carry it over
        // unchanged.
        QCOMPARE(shown.text, text);
        QVERIFY(shown.tipPresent);
        QVERIFY(shown.cancelLeftOfOk);
    }

    // Languages 0 and 1 share one place; language 2 moves the tip by 40 both ways, from (245, 70)
    // to (285, 110), and keeps its size of 20 by 22.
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
        // Set before the box is built, so that construction already sees the language under test;
        // cleanup() sets it back to 0.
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
        // Offsets are from the tip's top-left corner. For a tip of 20 by 22 the counted range is 0
        // to 20 across and 0 to 22 down, one more each way than QRect::contains() accepts. With
        // the tip at (245, 70), x = 265 still counts and x = 266 does not.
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
        // The recorder outlives the tests and its counts are not reset between them, so the count
        // is taken before the move and the difference compared.
        const int before = statistical_recorder::instance()->count(7);
        moveMouse(&box, tip->pos() + offset);
        QCOMPARE(statistical_recorder::instance()->count(7) - before, counted);
    }

    // The first box sees the path outside, tip, outside, tip and adds one count, not two. The
    // second box adds its own, so the once-only rule belongs to the box and not to the process.
    void hoverCountsOncePerBox()
    {
        QList<int> forwarded;
        statistical_recorder::instance()->setSink([&forwarded](int type) { forwarded << type; });
        const int before = statistical_recorder::instance()->count(7);
        {
            // The inner block destroys this box before the next one is built, so the moves of the
            // two cannot mix.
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
        // The sink hears of exactly the moves that were counted, one per box; a repeated hover is
        // not forwarded either.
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

        // The button and a bare spot of the box come first, to show that passing moves on does not
        // by itself add to the count.
        QTest::mouseMove(box.cancelButton, QPoint(5, 5));
        QTest::mouseMove(&box, QPoint(2, 60));
        QCOMPARE(statistical_recorder::instance()->count(7), before);
        QTest::mouseMove(tip, QPoint(10, 10));
        // Polled, since the simulated move may reach the box only after further events have been
        // processed.
        QTRY_COMPARE(statistical_recorder::instance()->count(7), before + 1);
        box.close();
    }

    // Follows one hover from Enter to Leave: the blue frame comes and goes on the picture inside
    // the tip, at once with the event, while the tool tip is waited for.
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
        // Both colour groups are checked because the tool tip may be painted as an active or as an
        // inactive window; setting one alone could leave the text in the default colour.
        QCOMPARE(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::red));
        QCOMPARE(QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipText), QColor(Qt::red));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tip, &leave);
        QCOMPARE(picture->styleSheet(), QStringLiteral("border:0px ;"));
        // The tool tip is shared by the whole application, so it is taken down here and does not
        // linger into the next test.
        QToolTip::hideText();
        box.close();
    }

    // A page's sheet reaches into the windows opened from it; the box keeps
    // its blue bar with the white title, its white body and its black text.
    void boxKeepsItsLookOverAStyledPage_data()
    {
        QTest::addColumn<QString>("pageSheet");
        QTest::addColumn<bool>("surcharge");
        QTest::newRow("plain page") << QString() << false;
        QTest::newRow("white page") << "QWidget{background:white;}" << false;
        QTest::newRow("dark page") << "QWidget{background:#202020;color:#ff0000;border:2px solid #00ff00;}"
                                   << false;
        QTest::newRow("buttons and labels") << "QPushButton{background:yellow;border:3px solid red;color:green;}"
                                               "QLabel{border:1px solid red;}"
                                            << false;
        QTest::newRow("white labels") << "QLabel{background:white;color:white;}" << false;
        QTest::newRow("surcharge box, white page") << "QWidget{background:white;}" << true;
        QTest::newRow("surcharge box, dark page")
            << "QWidget{background:#202020;color:#ff0000;border:2px solid #00ff00;}" << true;
    }
    // Checks chosen pixels first, which say what went wrong, and then the whole image against an
    // unstyled run, which catches any other difference.
    void boxKeepsItsLookOverAStyledPage()
    {
        QFETCH(QString, pageSheet);
        QFETCH(bool, surcharge);
        // The box opened from a page with the given sheet, as it is drawn.
        auto boxOver = [surcharge](const QString &sheet) {
            // The page is the parent of the box, and it is through this parent that its sheet can
            // reach the box. The image is copied out before both are destroyed.
            QWidget page;
            page.setStyleSheet(sheet);
            page.resize(700, 500);
            auto *pageLabel = new QLabel(QStringLiteral("账户信息"), &page);
            pageLabel->move(20, 20);
            page.show();
            (void)QTest::qWaitForWindowExposed(&page);
            RealDialogs real;
            Rendered r;
            renderRunningBox(&r);
            if (surcharge)
                new_message_box::question(&page, "提示", "该单可能产生住宅/偏远附加费用", "取消", "确定");
            else
                message_box::information(&page, "错误", "保存失败", "确定");
            return r;
        };
        const Rendered r = boxOver(pageSheet);

        verifyBlueBarWithTitle(r, surcharge ? QStringLiteral("提示") : QStringLiteral("错误"));
        // The body is white, under the text too, and the text is dark on it.
        QCOMPARE(QColor(r.image.pixel(3, r.bar.bottom() + 3)), QColor(Qt::white));
        // One pixel inside the label's corner lies under a 2px page border as well as under a
        // label background, so either would show here.
        QCOMPARE(QColor(r.image.pixel(r.text.left() + 1, r.text.top() + 1)), QColor(Qt::white));
        QVERIFY(anyPixel(r.image, r.text, [](QRgb p) { return qGray(p) < 100; }));
        // Looks for the red letters or borders of the sheets: pure red, (255, 0, 0), passes this
        // test and must not occur.
        QVERIFY(!anyPixel(r.image, r.text, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 80; }));
        // Pixel for pixel the box as over an unstyled page.
        const Rendered plain = boxOver(QString());
        QVERIFY(plain.ran);
        QCOMPARE(r.image.size(), plain.image.size());
        QVERIFY(r.image == plain.image);
    }

    // Every dialog built on the shared title bars keeps the bar's look.
    void titleBarsKeepTheirLookOverAStyledPage_data()
    {
        QTest::addColumn<QString>("pageSheet");
        QTest::addColumn<bool>("simpleBar");
        QTest::newRow("title bar, white page") << "QWidget{background:white;}" << false;
        QTest::newRow("title bar, dark labels") << "QLabel{background:#202020;color:#202020;border:1px solid red;}"
                                                << false;
        QTest::newRow("title bar, framed page") << "QWidget{background:#202020;border:2px solid #00ff00;}" << false;
        QTest::newRow("simple bar, white page") << "QWidget{background:white;}" << true;
        QTest::newRow("simple bar, dark labels") << "QLabel{background:#202020;color:#202020;}" << true;
        QTest::newRow("simple bar, framed page") << "QWidget{background:#202020;border:2px solid #00ff00;}" << true;
    }
    // Builds the same small dialog on either kind of bar and holds both to one look. The dialog is
    // shown without exec(), so it can be drawn directly and no timer is needed.
    void titleBarsKeepTheirLookOverAStyledPage()
    {
        QFETCH(QString, pageSheet);
        QFETCH(bool, simpleBar);
        const QString title = QStringLiteral("系统设置");
        // A dialog on the bar, opened from a page with the given sheet, as it is drawn.
        auto dialogOver = [simpleBar, &title](const QString &sheet) {
            QWidget page;
            page.setStyleSheet(sheet);
            page.resize(700, 500);
            page.show();
            QDialog dialog(&page, Qt::FramelessWindowHint);
            auto *layout = new QVBoxLayout(&dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            QWidget *bar = nullptr;
            QLabel *titleLabel = nullptr;
            if (simpleBar) {
                bar = new QKXWidgetTitleBar(title, QStringLiteral(":/images/settings/info.png"), &dialog);
                // The simple bar's title label is found by its text. If none matches, the pointer
                // stays null and an empty Rendered is returned, which fails on ran.
                for (QLabel *label : bar->findChildren<QLabel *>())
                    if (label->text() == title)
                        titleLabel = label;
            } else {
                auto *titleBar = new TitleBar(QStringLiteral(":/images/settings/info.png"), title, &dialog);
                // This bar gets its blue from the dialog that uses it, whereas the simple bar is
                // given no colour here and must bring the same blue itself.
                titleBar->setBackgroundColor(kBarBlue);
                titleBar->hideMinMaxButtons();
                titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                              QStringLiteral(":/show_setting/show_setting/close.png"));
                titleLabel = titleBar->findChild<QLabel *>(QStringLiteral("whiteLabel"));
                bar = titleBar;
            }
            layout->addWidget(bar);
            layout->addStretch();
            dialog.resize(400, 200);
            dialog.show();
            (void)QTest::qWaitForWindowExposed(&dialog);
            return titleLabel ? render(&dialog, bar, titleLabel, nullptr) : Rendered();
        };
        const Rendered r = dialogOver(pageSheet);
        verifyBlueBarWithTitle(r, title);
        // The bar pixel for pixel as over an unstyled page (the dialog's own body is its owner's).
        const Rendered plain = dialogOver(QString());
        QVERIFY(plain.ran);
        // Place and size must agree before the cut-out images are compared; a page border that
        // pushed the bar inwards is caught here.
        QCOMPARE(r.bar, plain.bar);
        QVERIFY(r.image.copy(r.bar) == plain.image.copy(plain.bar));
    }

    // The flag says whether the label has to wrap. Line breaks already in the text do not count as
    // wrapping, so the two-line rows expect false.
    void longTextKeepsTheBoxsWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("short") << QStringLiteral("保存成功") << false;
        QTest::newRow("two short lines") << QStringLiteral("第一行\n第二行") << false;
        QTest::newRow("a refusal naming the full disk")
            << QStringLiteral("订单导出失败！\n磁盘空间已满，请清理磁盘后重试。") << false;
        QTest::newRow("long, Chinese")
            << QStringLiteral("增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单2条，已显示在"
                              "列表中，其中2条是这次增加的子单，已勾选。\n请核对后点击“打印”，不要再次增加，"
                              "以免重复生成子单。")
            << true;
        QTest::newRow("long, English")
            << QStringLiteral("No result came back from the server for adding child waybills, so the server was "
                              "asked for the child waybills of the parent waybills: child waybills at the server: "
                              "2, all shown in the list; made by this add and now ticked: 2.\nCheck them and click "
                              "\"Print\". Do not add them again, or the child waybills are made twice.")
            << true;
        QTest::newRow("long, rich text")
            << QStringLiteral("<b>KX5100000000001</b>、<b>KX5100000000002</b>、<b>KX5100000000003</b>、"
                              "<b>KX5100000000004</b>、<b>KX5100000000005</b>、<b>KX5100000000006</b><br>完成")
            << true;
    }
    // A box is as wide as its text up to a message's width: a longer text
    // wraps and the box grows down, not across the window over which it
    // opens, and every line of it shows.
    void longTextKeepsTheBoxsWidth()
    {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        RealDialogs real;
        QWidget window;
        window.resize(1400, 800);
        window.show();
        int boxWidth = 0;
        bool wrapped = false;
        bool whole = false;
        // Capturing the locals by reference works because information() blocks below until the box
        // has closed, so they are still alive when the timer fires.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<message_box *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!QTest::qWaitForWindowExposed(box))
                return;
            boxWidth = box->width();
            QLabel *label = box->textLabel;
            wrapped = label->wordWrap();
            // The height a wrapped text needs depends on its width, so it is asked for at the
            // label's actual width; for an unwrapped text the size hint is enough. A lower label
            // would cut off lines.
            whole = label->height() >= (wrapped ? label->heightForWidth(label->width())
                                                : label->sizeHint().height());
            // Pictures are saved only when this variable names a directory; the row's tag goes
            // into the file name, so rows do not overwrite each other.
            const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                box->grab().save(dir + QStringLiteral("/message-box-%1.png").arg(QTest::currentDataTag()));
            box->close();
        });
        message_box::information(&window, QStringLiteral("提示"), text, QStringLiteral("确定"));
        // The width is still 0 if the timer did not find a message_box, so the checks below cannot
        // pass on untouched values.
        QVERIFY(boxWidth > 0);
        QCOMPARE(wrapped, wraps);
        QVERIFY(whole);
        // The parent window is 1400 wide, so the limit of 620 has to come from the box and not
        // from lack of room.
        QVERIFY2(boxWidth <= 620, qPrintable(QString::number(boxWidth)));
    }

    // The calls 2, 3, 2 raise type 2 by two and type 3 by one, and reach the sink in that order.
    // Starting counts are read first, as other tests add to the same recorder.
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

        // Without a sink a count is still kept, giving three in all for type 2, but nothing is
        // forwarded, so the list stays at three entries.
        recorder->setSink({});
        recorder->addCount(2);
        QCOMPARE(recorder->count(2), twos + 3);
        QCOMPARE(forwarded.size(), 3);
    }

private:
    // Held here so that the directory lasts from init() to cleanup(), through the whole test
    // function.
    std::unique_ptr<TestAppDir> m_app;
};

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
NQP_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
