// The looks the pages share: every widget that shows one of them carries the
// exact sheet of that look, and the outline button looks as described in each
// of its states.
#include "TestSupport.h"

#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/QProvisionWidget.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/TabAndPopup.h"
#include "common/widgets/TitleBarWidget.h"

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

namespace {

// The tests compare these sheets as whole strings, so a changed space or a reordered rule fails a
// row even if the widget would look the same.
const char kOutline[] =
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}";
// Differs from kOutline only in the pressed rule, which draws a picture from the resources instead
// of going back to white with blue text.
const char kOutlinePressedPicture[] =
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{border-image: url(:/show_setting/show_setting/hover_bt.png);}";
// Normal and pressed use the same colour, written once without and once with spaces after the
// commas. Keep that spelling, since the comparison is textual.
const char kWindowButton[] =
    "QPushButton{ background-color:rgb(14,127,222); border-style: solid; padding: 5px; border-radius: 3px; "
    "color: #ffffff;}QPushButton:hover{ background-color:rgb(181,181,181)}"
    "QPushButton:pressed{ background-color:rgb(14, 127, 222)}";
const char kScrollBarHorizontal[] =
    "QScrollBar:horizontal{background:#FFFFFF;padding-left:3px;padding-right:3px;padding-top:1px;"
    "padding-bottom:3px;border-top:1px solid #d7d7d7;}QScrollBar::handle:horizontal{background:#dbdbdb;"
    "border-radius:0px;min-height:80px;}QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:horizontal{background:url() center no-repeat;}"
    "QScrollBar::sub-line:horizontal{background:url() center no-repeat;}";
const char kScrollBarVertical[] =
    "QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;padding-left:3px;"
    "padding-right:3px;border-left:1px solid #d7d7d7;}QScrollBar::handle:vertical{background:#dbdbdb;"
    "border-radius:0px;min-height:80px;}QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:vertical{background:url() center no-repeat;}"
    "QScrollBar::sub-line:vertical{background:url() center no-repeat;}";

// Builds the widget of the given kind and returns the sheet of its part.
QString sheetOf(const QString &widget, const QString &part)
{
    // Declared before owner, so it is destroyed after it. The title bar is given holder as its
    // parent; if holder went first it would delete its child, and owner would then delete the same
    // object again.
    QWidget holder;
    std::unique_ptr<QWidget> owner;
    if (widget == QLatin1String("message_box")) {
        owner = std::make_unique<message_box>();
    } else if (widget == QLatin1String("QProvisionWidget")) {
        owner = std::make_unique<QProvisionWidget>(QStringLiteral(":/no/such/document.html"));
    } else if (widget == QLatin1String("CPlainEdit")) {
        owner = std::make_unique<CPlainEdit>();
    } else if (widget == QLatin1String("SearchLine")) {
        auto line = std::make_unique<SearchLine>();
        // Called while the pointer still has the concrete type, because owner holds a plain
        // QWidget, which has no such method.
        line->setButtonOutlineStyle();
        owner = std::move(line);
    } else if (widget == QLatin1String("PageJumper")) {
        owner = std::make_unique<PageJumper>();
    } else if (widget == QLatin1String("TitleBarWidget")) {
        owner = std::make_unique<TitleBarWidget>(&holder);
    } else if (widget == QLatin1String("XTableView")) {
        auto view = std::make_unique<XTableView>();
        // The bars are reached through the view's accessors, not by object name. A part other than
        // "horizontal" gives the vertical bar. The sheet is returned by value, so it outlives the
        // view.
        return part == QLatin1String("horizontal") ? view->horizontalScrollBar()->styleSheet()
                                                     : view->verticalScrollBar()->styleSheet();
    }
    // A wrong name comes back as readable text in place of a sheet, so the failed comparison
    // itself says what was not found.
    if (!owner)
        return QStringLiteral("no widget %1").arg(widget);
    // findChild() matches the object name at any depth, so the part names in the table must equal
    // the object names set inside the widgets.
    auto *child = owner->findChild<QWidget *>(part);
    return child ? child->styleSheet() : QStringLiteral("no part %1").arg(part);
}

QImage grab(QPushButton &button)
{
    // Makes sure the style sheet has been applied before the button is rendered into the picture.
    button.ensurePolished();
    return button.grab().toImage();
}

} // namespace

class TestStyles : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row, so each row gets its own directory
    // object. Resetting it in cleanup() ends the old one before init() creates the next.
    void init() { m_dir = std::make_unique<TestAppDir>(); }
    void cleanup() { m_dir.reset(); }

    void widgetsCarryTheSharedLook_data()
    {
        // The values streamed into a row must follow the order of these columns, while the test
        // fetches them by name and type.
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("expected");
        const QString outline = QLatin1String(kOutline);
        QTest::newRow("message box OK") << "message_box" << "okButton" << outline;
        QTest::newRow("message box cancel") << "message_box" << "cancelButton" << outline;
        QTest::newRow("document agree") << "QProvisionWidget" << "agreeButton" << outline;
        QTest::newRow("document decline") << "QProvisionWidget" << "declineButton" << outline;
        QTest::newRow("recognise button") << "CPlainEdit" << "recogniseButton" << outline;
        QTest::newRow("search button, outline") << "SearchLine" << "searchButton" << outline;
        QTest::newRow("pager jump") << "PageJumper" << "jumpButton" << QString(kOutlinePressedPicture);
        QTest::newRow("minimise") << "TitleBarWidget" << "minimizeButton" << QString(kWindowButton);
        QTest::newRow("maximise") << "TitleBarWidget" << "maximizeButton" << QString(kWindowButton);
        QTest::newRow("close") << "TitleBarWidget" << "closeButton" << QString(kWindowButton);
        QTest::newRow("table, horizontal bar") << "XTableView" << "horizontal" << QString(kScrollBarHorizontal);
        QTest::newRow("table, vertical bar") << "XTableView" << "vertical" << QString(kScrollBarVertical);
    }

    void widgetsCarryTheSharedLook()
    {
        QFETCH(QString, widget);
        QFETCH(QString, part);
        QFETCH(QString, expected);
        QCOMPARE(sheetOf(widget, part), expected);
    }

    // The line edit of the pages keeps the nine tabs between its two rules.
    void fieldText()
    {
        // Tabs between rules mean nothing to the style sheet parser, so a change in them would
        // show up only in this textual comparison.
        QCOMPARE(Styles::field(), QStringLiteral("QLineEdit{border:1px solid #d9d9d9}\t\t\t\t\t\t\t\t\t"
                                                 "QLineEdit:focus{border:2px solid #1c81db}"));
    }

    // White with a #1c81db frame and text; filled #1c81db under the mouse. All
    // three variants look the same until pressed.
    void outlineButtonStates_data()
    {
        QTest::addColumn<QString>("sheet");
        // The sheets are taken from Styles directly, not from the constants above, because this
        // test judges what they draw and not how they are written.
        QTest::newRow("shared") << Styles::outlineButton();
        QTest::newRow("picture when pressed") << Styles::outlineButtonPressedPicture();
        QTest::newRow("hover only") << Styles::outlineButtonHoverOnly();
    }

    void outlineButtonStates()
    {
        QFETCH(QString, sheet);
        const QColor blue(0x1c, 0x81, 0xdb);
        QWidget window;
        window.resize(200, 100);
        QPushButton button(&window);
        button.setStyleSheet(sheet);
        // The button covers x 10 to 99 and y 10 to 39 of the window, so the point (150, 80) used
        // below lies outside it.
        button.setGeometry(10, 10, 90, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An earlier row leaves the pointer over the button's place, so it has to be moved away
        // before the normal look is taken.
        QTest::mouseMove(&window, QPoint(150, 80));
        const QImage normal = grab(button);
        // x 45 is halfway along the 90 pixel width, clear of the rounded corners, and y 0 is the
        // one pixel border. The button has no text, so its centre (45, 15) shows the plain fill.
        QCOMPARE(QColor(normal.pixel(45, 0)), blue); // the frame
        QCOMPARE(QColor(normal.pixel(45, 15)), QColor(Qt::white));
        QTest::mouseMove(&button, QPoint(45, 15));
        // The hover look depends on the enter event, which may arrive later than the move, so the
        // picture waits until the button knows the mouse is over it.
        QTRY_VERIFY(button.underMouse());
        const QImage hovered = grab(button);
        QCOMPARE(QColor(hovered.pixel(45, 15)), blue);
    }

private:
    std::unique_ptr<TestAppDir> m_dir;
};

// Widgets need the QApplication that this macro creates. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
