/*
 * Drives the two title bars, TitleBar and QKXWidgetTitleBar, with simulated clicks and presses and
 * checks what they do to the window around them. The Window helper carries a TitleBar and records
 * the close, resize and press events that get through to it, so a test can tell a consumed event
 * from one passed on. Requests to move a window go to a hook set in init(), which collects the
 * windows in m_moves. cleanup() takes the hook out again, so m_moves holds the requests of the
 * running test alone.
 */
#include "TestSupport.h"

#include "common/QKXWidgetTitleBar.h"
#include "common/TitleBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

// A window with a title bar on top that notes its close and the presses that reach it.
class Window : public QWidget
{
public:
    // The bar sits at the top without margins and the stretch takes up the rest. This leaves bare
    // window area below the bar, where a press goes to the window itself.
    explicit Window(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        bar = new TitleBar(QStringLiteral(":/images/settings/info.png"), QStringLiteral("打印设置"),
                           this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch();
        resize(400, 300);
    }

    // Finds a button by its object name among the bar's children. An unknown name gives null, and
    // the tests use the result without a check, so renaming a button in the bar breaks them here.
    QPushButton *button(const char *name) const
    {
        return bar->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    TitleBar *bar = nullptr;
    // Borrowed from the test that sets it; while it is null, closes are not noted.
    QStringList *events = nullptr;
    int presses = 0;
    int resizes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (events)
            events->append(QStringLiteral("close"));
        QWidget::closeEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // Counts only resize events that are delivered. An event filter that consumes the event
        // leaves this number as it was, although the window has its new size.
        ++resizes;
        QWidget::resizeEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting ends the press here. When the window is embedded in another widget, the press
        // does not travel on to that parent.
        event->accept();
    }
};

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_app = std::make_unique<TestAppDir>();
        m_moves.clear();
        // The offscreen platform moves no window: the bar's requests are noted.
        TitleBar::setSystemMoveForTest([this](QWindow *window) {
            m_moves << window;
            return true;
        });
    }
    void cleanup()
    {
        // The hook captures this test object, so it is replaced by an empty one after each test.
        TitleBar::setSystemMoveForTest({});
        m_app.reset();
    }

    void buildsItsParts()
    {
        TitleBar bar(QStringLiteral(":/images/settings/info.png"), QStringLiteral("提示"));
        // Equal minimum and maximum heights mean that a layout cannot stretch or squeeze the bar.
        QCOMPARE(bar.height(), 45);
        QCOMPARE(bar.minimumHeight(), 45);
        QCOMPARE(bar.maximumHeight(), 45);
        auto *title = bar.findChild<QLabel *>(QStringLiteral("whiteLabel"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("提示"));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        for (const char *name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            auto *button = bar.findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QCOMPARE(button->minimumSize(), QSize(30, 30));
            QCOMPARE(button->maximumSize(), QSize(30, 30));
        }
        QVERIFY(bar.findChild<QPushButton *>(QStringLiteral("closeButton"))->isFlat());

        bar.setTitle(QStringLiteral("错误"));
        QCOMPARE(title->text(), QStringLiteral("错误"));
    }

    void stylingCallsOfTheDialogs()
    {
        Window window;
        TitleBar *bar = window.bar;
        auto *close = window.button("closeButton");
        // A QIcon gets another cache key when it is replaced, so the key taken before the styling
        // calls shows later whether they touched the icon.
        const qint64 iconBefore = close->icon().cacheKey();

        bar->setBackgroundColor(QColor(28, 129, 219));
        bar->hideMinMaxButtons();
        bar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                 QStringLiteral(":/show_setting/show_setting/close.png"));

        // The colour has to be in each palette group; set for the active group alone, it would
        // change as soon as the window lost the focus.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(bar->palette().color(group, QPalette::Window), QColor(28, 129, 219));
        QVERIFY(bar->autoFillBackground());
        // The window is never shown, so isVisible() would be false for each button. isHidden() is
        // true for a child only after an explicit hide, which tells the two hidden buttons from
        // the close button.
        QVERIFY(window.button("minimizeButton")->isHidden());
        QVERIFY(window.button("maximizeButton")->isHidden());
        QVERIFY(!close->isHidden());
        QCOMPARE(close->styleSheet(),
                 QStringLiteral("QPushButton{ background-color:rgb(14,127,222); border-style: solid; "
                                "padding: 5px; border-radius: 3px; color: #ffffff;}QPushButton:hover{ "
                                "background-color:rgb(181,181,181)}QPushButton:pressed{ "
                                "background-color:rgb(14, 127, 222)}"));
        // The image paths handed to setCloseButtonStyle() leave the icon alone; what the call sets
        // is the style sheet compared above.
        QCOMPARE(close->icon().cacheKey(), iconBefore);
    }

    void closeSignalsComeBeforeTheClose()
    {
        Window window;
        QStringList events;
        // The window's close and the two signals are written to one list, so their order relative
        // to each other can be compared.
        window.events = &events;
        connect(window.bar, &TitleBar::titleClose, this, [&events] { events << "titleClose"; });
        connect(window.bar, &TitleBar::hidewind, this, [&events] { events << "hidewind"; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(window.button("closeButton"), Qt::LeftButton);

        QCOMPARE(events, QStringList({"titleClose", "hidewind", "close"}));
        QVERIFY(window.isHidden());
    }

    void minimizeAndMaximizeButtons()
    {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The same button works as a toggle: the first click maximises the window, the second
        // brings it back.
        QTest::mouseClick(window.button("maximizeButton"), Qt::LeftButton);
        QVERIFY(window.isMaximized());
        QTest::mouseClick(window.button("maximizeButton"), Qt::LeftButton);
        QVERIFY(!window.isMaximized());
        QTest::mouseClick(window.button("minimizeButton"), Qt::LeftButton);
        QVERIFY(window.isMinimized());
    }

    void maximizeButtonFollowsTheWindowState()
    {
        Window window;
        // The bar learns of the window's state as its event filter, so the filter must be in place
        // before the state changes.
        window.installEventFilter(window.bar);
        auto *maximize = window.button("maximizeButton");

        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The property names what the next click will do, not the present state: a maximised
        // window shows "restore", a normal one "maximize".
        QCOMPARE(maximize->property("maximizeProperty").toString(), QStringLiteral("restore"));
        QCOMPARE(maximize->toolTip(), QStringLiteral("还原"));

        window.showNormal();
        QCOMPARE(maximize->property("maximizeProperty").toString(), QStringLiteral("maximize"));
        QCOMPARE(maximize->toolTip(), QStringLiteral("最大化"));
    }

    void filterConsumesOnlyResizeAndStateChanges()
    {
        Window window;
        window.installEventFilter(window.bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *maximize = window.button("maximizeButton");
        // Emptied so that finding "maximize" again after the resize proves that the filter handled
        // that event and did not just leave an older value.
        maximize->setProperty("maximizeProperty", QString());
        const int resizesBefore = window.resizes;

        window.resize(520, 330);
        QCOMPARE(window.size(), QSize(520, 330));
        // The geometry has changed, yet resizeEvent() did not run: the filter consumed the event.
        QCOMPARE(window.resizes, resizesBefore);
        QCOMPARE(maximize->property("maximizeProperty").toString(), QStringLiteral("maximize"));

        // Other events still reach the window.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(window.presses, 1);
    }

    void doubleClickDoesNotMaximize()
    {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseDClick(window.bar, Qt::LeftButton, {}, QPoint(100, 20));
        QVERIFY(!window.isMaximized());

        // Tried from the maximised state too, since a toggle would show up there as a return to
        // normal size.
        window.showMaximized();
        QTest::mouseDClick(window.bar, Qt::LeftButton, {}, QPoint(100, 20));
        QVERIFY(window.isMaximized());
    }

    // A press on the bar of a window, with any button, hands that window to
    // the window system to move; a bar embedded in a page moves nothing.
    // Either way the press reaches the parent too.
    void pressDragsItsWindowAndPassesOnToTheParent_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("buttonValue");
        QTest::newRow("bar of a window") << false << int(Qt::LeftButton);
        QTest::newRow("bar of a window, right button") << false << int(Qt::RightButton);
        QTest::newRow("bar embedded in a page") << true << int(Qt::LeftButton);
    }
    void pressDragsItsWindowAndPassesOnToTheParent()
    {
        QFETCH(bool, embedded);
        QFETCH(int, buttonValue);
        const auto button = Qt::MouseButton(buttonValue);
        // Declared before the window so that it is destroyed after it. The embedded window then
        // leaves its parent first; the other way round the parent would delete an object on the
        // stack.
        QWidget main;
        Window window(embedded ? &main : nullptr);
        // The top-level widget, the one that is shown and owns the native window: the page when
        // embedded, otherwise the window itself.
        QWidget *shown = embedded ? &main : static_cast<QWidget *>(&window);
        shown->resize(400, 300);
        shown->move(50, 60);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY(shown->windowHandle());

        QTest::mousePress(window.bar, button, {}, QPoint(100, 20));
        QTest::mouseRelease(window.bar, button, {}, QPoint(100, 20));

        // The press was sent to the bar, so a count of one means the bar let it through to its
        // parent.
        QCOMPARE(window.presses, 1);
        if (embedded)
            QVERIFY(m_moves.isEmpty());
        else
            QCOMPARE(m_moves, (QList<QWindow *>{window.windowHandle()}));
        QVERIFY(shown->isVisible());
    }

    void pressBeforeTheWindowHasAHandle()
    {
        TitleBar bar(QString(), QStringLiteral("提示"));
        // A widget that was never shown has no native window yet, so there is nothing to move and
        // the press must pass without a request.
        QVERIFY(!bar.windowHandle());
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!bar.isVisible());
        QVERIFY(m_moves.isEmpty());

        // Shown on its own, the bar is its window and moves it.
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m_moves, (QList<QWindow *>{bar.windowHandle()}));
    }

    void simpleBarOnlySignalsClose()
    {
        QWidget window;
        auto *bar = new QKXWidgetTitleBar(QStringLiteral("称重"), QStringLiteral(":/images/settings/info.png"),
                                          &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(bar->height(), 45);
        QLabel *title = nullptr;
        // The label is found by its text, not by an object name as in the other bar.
        for (QLabel *label : bar->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("称重"))
                title = label;
        QVERIFY(title);
        QCOMPARE(title->font().pixelSize(), 14);
        QCOMPARE(bar->palette().color(QPalette::Inactive, QPalette::Window), QColor(28, 129, 219));

        auto *close = bar->findChild<QPushButton *>();
        QVERIFY(close);
        QCOMPARE(close->size(), QSize(30, 30));
        // In a dialog, Enter triggers an auto-default button, which here would close the window.
        QVERIFY(!close->autoDefault());
        QCOMPARE(close->styleSheet(), TitleBar::closeButtonStyleSheet());

        QSignalSpy closeSig(bar, &QKXWidgetTitleBar::closeSig);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(closeSig.count(), 1);
        // The click has only sent the signal. The window closes after the second click because
        // closeSig is connected to close() in between.
        QVERIFY(window.isVisible());

        connect(bar, &QKXWidgetTitleBar::closeSig, &window, &QWidget::close);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

private:
    std::unique_ptr<TestAppDir> m_app;
    // Pointers noted by the hook, not owned; they are compared while their windows still exist.
    QList<QWindow *> m_moves;
};

// The class with Q_OBJECT is declared in this .cpp, so moc's output for it has to be included
// below.
NQP_TEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
