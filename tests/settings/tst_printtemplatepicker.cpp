// The template type picker: which thumbnails a login sees and where, clicks
// and the magnify button, and the thumbnail's own size and painting.
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "settings/printtemplate/PrintTempTypeWidget.h"

using ColumnMap = QMap<int, int>; // type -> column in row 1

namespace {

// Returns the grid cell as QPoint(row, column), so x() holds the row and y() the column, the
// reverse of the usual x/y reading. The result is (-1, -1) when the picker's layout is not a grid
// or the widget is not in it, which no expected cell in these tests equals.
QPoint cellOf(QWidget *picker, QWidget *w)
{
    auto *grid = qobject_cast<QGridLayout *>(picker->layout());
    const int index = grid ? grid->indexOf(w) : -1;
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

} // namespace

// Each test sets the login state in GlobalData first, builds its own picker on the stack and then
// drives it through real mouse events or selectType(). Signal spies and selectedIndex() show the
// outcome; an index of 11, one past the last type 10, means nothing is selected.
class PrintTemplatePickerTest : public QObject
{
    Q_OBJECT

private slots:
    // GlobalData is a process-wide singleton, so keys, switches and language set by one test would
    // leak into the next. Qt Test calls init() and cleanup() around every data row as well, so
    // rows are isolated from each other too.
    void init() { GlobalData::instance()->resetForTest(); }
    void cleanup() { GlobalData::instance()->resetForTest(); }

    void visibilityByLogin_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("switch5");
        QTest::addColumn<bool>("switch6");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("customCaption");
        QTest::addColumn<ColumnMap>("rowOneColumns"); // type -> column in row 1
        const QString key = QStringLiteral("wmz_210_mother_bill_01");
        // With neither key nor switch, just the general types 4 to 7 show, and the empty map means
        // no row 1 cell is checked.
        QTest::newRow("plain login")
            << QStringList() << false << false << QList<int>{4, 5, 6, 7} << false << ColumnMap();
        QTest::newRow("custom key only") << QStringList{key} << false << false
                                         << QList<int>{4, 5, 6, 7, 8} << true << ColumnMap{{8, 0}};
        // The key need not be alone in the list. Type 8 takes column 0 here and moves 9 and 10 to
        // columns 1 and 2; without the key they start at column 0, as in the switch rows below.
        QTest::newRow("key among others")
            << QStringList{QStringLiteral("other"), key} << true << false
            << QList<int>{4, 5, 6, 7, 8, 9, 10} << true << ColumnMap{{8, 0}, {9, 1}, {10, 2}};
        // The key is compared case-sensitively, so the upper-case form leaves type 8 hidden.
        QTest::newRow("key differs in case") << QStringList{key.toUpper()} << false << false
                                             << QList<int>{4, 5, 6, 7} << false << ColumnMap();
        // Either switch alone is enough to bring in types 9 and 10, and the custom caption appears
        // although type 8 stays hidden.
        QTest::newRow("switch 5") << QStringList() << true << false << QList<int>{4, 5, 6, 7, 9, 10}
                                  << true << ColumnMap{{9, 0}, {10, 1}};
        QTest::newRow("switch 6") << QStringList() << false << true << QList<int>{4, 5, 6, 7, 9, 10}
                                  << true << ColumnMap{{9, 0}, {10, 1}};
    }
    void visibilityByLogin()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, switch5);
        QFETCH(bool, switch6);
        QFETCH(QList<int>, shown);
        QFETCH(bool, customCaption);
        // The alias is needed because QFETCH is a macro: the comma in QMap<int, int> would split
        // it into two arguments.
        QFETCH(ColumnMap, rowOneColumns);
        GlobalData *global = GlobalData::instance();
        // Keys and switches are set before the picker is constructed, so the test does not depend
        // on the picker following later changes.
        global->printTemplateKeys = keys;
        global->setFeature(5, switch5);
        global->setFeature(6, switch6);
        PrintTempTypeWidget picker;
        picker.show();
        // isVisible() is true only once the parent window is shown, and the geometry checks below
        // need a finished layout, hence the wait.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // All eleven thumbnails exist whatever the login; the unavailable ones are merely hidden.
        // Types 0 to 3 are in no row's list, so they must be hidden every time.
        for (int type = 0; type < 11; ++type)
            QCOMPARE(picker.thumbnail(type)->isVisible(), shown.contains(type));
        QCOMPARE(picker.customCaption()->isVisible(), customCaption);
        QVERIFY(picker.generalCaption()->isVisible());
        // The general types keep fixed cells in row 4, type 4 in column 0 up to type 7 in column
        // 3, whatever is shown above them.
        for (int type = 4; type < 8; ++type)
            QCOMPARE(cellOf(&picker, picker.thumbnail(type)), QPoint(4, type - 4));
        for (auto it = rowOneColumns.cbegin(); it != rowOneColumns.cend(); ++it)
            QCOMPARE(cellOf(&picker, picker.thumbnail(it.key())), QPoint(1, it.value()));
        // Shown thumbnails do not overlap, and the general row sits below row 1.
        const int generalTop = picker.thumbnail(4)->geometry().top();
        for (int type : shown) {
            // bottom() is top + height - 1, so the strict comparison still lets the two rows touch
            // without a gap.
            if (type >= 8)
                QVERIFY(picker.thumbnail(type)->geometry().bottom() < generalTop);
            for (int other : shown)
                if (other != type)
                    QVERIFY(!picker.thumbnail(type)->geometry().intersects(
                        picker.thumbnail(other)->geometry()));
        }
        QCOMPARE(picker.selectedIndex(), 11);
    }

    void clickSelectsAndEmits()
    {
        PrintTempTypeWidget picker;
        picker.show();
        QSignalSpy chosen(&picker, &PrintTempTypeWidget::signalTempName);
        templateLabel *thumb = picker.thumbnail(5);
        // The point (20, 20) lies away from the magnify button, so the click reaches the thumbnail
        // itself.
        QTest::mouseClick(thumb, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("匿码100*180（二联运单）"));
        QCOMPARE(chosen.at(0).at(1).toInt(), 5);
        QCOMPARE(picker.selectedIndex(), 5);
        // A selected thumbnail has its picture label disabled; selecting another one must enable
        // it again, as checked below.
        QVERIFY(!thumb->pictureLabel()->isEnabled());

        QTest::mouseClick(picker.thumbnail(7), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(picker.selectedIndex(), 7);
        QVERIFY(!thumb->isSelected());
        QVERIFY(thumb->pictureLabel()->isEnabled());
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("匿码A4运单（二联运单）"));

        // The selected one again: emitted again.
        QTest::mouseClick(picker.thumbnail(7), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(chosen.at(2).at(1).toInt(), 7);
    }

    void releaseBounds_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("emitted");
        // The thumbnail is 190 x 200, so 189 and 199 are the last positions inside, while 190 and
        // 200 are already outside. At the low edge x = 0 does not count as a hit either.
        QTest::newRow("last column") << int(Qt::LeftButton) << QPoint(189, 100) << true;
        QTest::newRow("last row") << int(Qt::LeftButton) << QPoint(100, 199) << true;
        QTest::newRow("x = width") << int(Qt::LeftButton) << QPoint(190, 100) << false;
        QTest::newRow("y = height") << int(Qt::LeftButton) << QPoint(100, 200) << false;
        QTest::newRow("x = 0") << int(Qt::LeftButton) << QPoint(0, 100) << false;
        QTest::newRow("right button") << int(Qt::RightButton) << QPoint(100, 100) << false;
    }
    void releaseBounds()
    {
        QFETCH(int, button);
        QFETCH(QPoint, pos);
        QFETCH(bool, emitted);
        PrintTempTypeWidget picker;
        picker.show();
        QSignalSpy chosen(&picker, &PrintTempTypeWidget::signalTempName);
        templateLabel *thumb = picker.thumbnail(4);
        QCOMPARE(thumb->size(), QSize(190, 200));
        // Only a release is sent, with no press before it: the selection hangs on the release
        // event and its position.
        QTest::mouseRelease(thumb, Qt::MouseButton(button), {}, pos);
        QCOMPARE(chosen.count(), emitted ? 1 : 0);
        QCOMPARE(picker.selectedIndex(), emitted ? 4 : 11);
    }

    void magnifyAsksForThePicture()
    {
        GlobalData::instance()->setFeature(5, true);
        PrintTempTypeWidget picker;
        picker.show();
        QSignalSpy magnify(&picker, &PrintTempTypeWidget::signalMagnifyClicked);
        QSignalSpy chosen(&picker, &PrintTempTypeWidget::signalTempName);
        // Type 10 is one of the thumbnails hidden by default, so switch 5 has to be on before its
        // button can be clicked.
        QPushButton *button = picker.thumbnail(10)->magnifyButton();
        QCOMPARE(button->pos(), QPoint(167, 152));
        QCOMPARE(button->size(), QSize(15, 15));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(magnify.count(), 1);
        QCOMPARE(magnify.at(0).at(0).toString(),
                 QStringLiteral(":/images/settings/overSeas_A4.png"));
        // The button lies on top of the thumbnail, yet its click must not also select the
        // template.
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!QPixmap(magnify.at(0).at(0).toString()).isNull());
    }

    // English thumbnails are as large as the Chinese ones: wider ones did not
    // fit the form side by side and stretched their pictures.
    void englishThumbnails()
    {
        // The language must be set before the picker is built. No show() is needed, since the
        // sizes and button positions are already in place after construction.
        GlobalData::instance()->language = GlobalData::Language_English;
        PrintTempTypeWidget picker;
        for (int type = 0; type < 11; ++type) {
            QCOMPARE(picker.thumbnail(type)->size(), QSize(190, 200));
            QCOMPARE(picker.thumbnail(type)->magnifyButton()->pos(), QPoint(167, 152));
        }
    }

    void selectTypeIsSilent()
    {
        PrintTempTypeWidget picker;
        QSignalSpy chosen(&picker, &PrintTempTypeWidget::signalTempName);
        // Selecting from code moves the selection like a click does, dropping the previous one,
        // but emits no signalTempName. Deselecting the current type brings the index back to 11.
        picker.selectType(4, true);
        QCOMPARE(picker.selectedIndex(), 4);
        picker.selectType(6, true);
        QCOMPARE(picker.selectedIndex(), 6);
        QVERIFY(!picker.thumbnail(4)->isSelected());
        picker.selectType(6, false);
        QCOMPARE(picker.selectedIndex(), 11);
        QCOMPARE(chosen.count(), 0);
    }

    void titlesShownWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("Chinese") << int(GlobalData::Language_SimplifiedChinese);
        QTest::newRow("English") << int(GlobalData::Language_English);
    }
    // Every title the clerk can see is shown whole inside its thumbnail.
    void titlesShownWhole()
    {
        QFETCH(int, language);
        GlobalData *global = GlobalData::instance();
        global->language = language;
        global->printTemplateKeys = QStringList{QStringLiteral("wmz_210_mother_bill_01")};
        global->setFeature(5, true); // every type 4 to 10 shown
        PrintTempTypeWidget picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            picker.grab().save(dir + QStringLiteral("/template-types-%1.png").arg(language));
        for (int type = 4; type < 11; ++type) {
            auto *label = picker.thumbnail(type)->findChild<QLabel *>(QStringLiteral("titleLabel"));
            QVERIFY(label && label->isVisible());
            // The title is laid out a second time in a text document with the label's font and
            // width, which gives the space the text really needs. The document margin is set to 0
            // because the default one would add to the measured size.
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(label->text());
            doc.setTextWidth(label->contentsRect().width());
            const QString why = QStringLiteral("%1: needs %2 x %3, has %4 x %5")
                                    .arg(label->text())
                                    .arg(doc.idealWidth())
                                    .arg(doc.size().height())
                                    .arg(label->contentsRect().width())
                                    .arg(label->contentsRect().height());
            // idealWidth() exceeds the text width when a piece of text cannot be wrapped to fit,
            // so this catches overlong words and the height check catches too many lines. The 0.5
            // allows for fractional text metrics against whole-pixel label sizes.
            QVERIFY2(doc.idealWidth() <= label->contentsRect().width() + 0.5, qPrintable(why));
            QVERIFY2(doc.size().height() <= label->contentsRect().height() + 0.5, qPrintable(why));
            // mapTo() gives the label's corner in thumbnail coordinates even if the label is
            // nested deeper. A label can hold its whole text and still stick out of the thumbnail.
            const QRect inThumbnail(label->mapTo(picker.thumbnail(type), QPoint(0, 0)),
                                    label->size());
            QVERIFY2(picker.thumbnail(type)->rect().contains(inThumbnail), qPrintable(why));
        }
    }

    void titlesAndPictures()
    {
        PrintTempTypeWidget picker;
        QCOMPARE(picker.thumbnail(8)->title(), QStringLiteral("<h4>医药定制化面单(三联运单)</h4>"));
        QCOMPARE(picker.thumbnail(0)->imagePath(), QStringLiteral(":/images/settings/KX_150.png"));
        // An image path missing from the resources gives a null pixmap, so this covers the hidden
        // types as well.
        for (int type = 0; type < 11; ++type)
            QVERIFY2(!QPixmap(picker.thumbnail(type)->imagePath()).isNull(),
                     qPrintable(picker.thumbnail(type)->imagePath()));
    }

    void selectedThumbnailPaintsGreyFrame()
    {
        PrintTempTypeWidget picker;
        picker.show();
        templateLabel *thumb = picker.thumbnail(6);
        const QImage before = thumb->grab().toImage();
        // The grey must be absent before selecting, otherwise the check after selectType() would
        // prove nothing.
        QVERIFY(before.pixelColor(1, 1) != QColor(208, 208, 208));
        picker.selectType(6, true);
        const QImage after = thumb->grab().toImage();
        // The outermost pixels, (0, 0) and (189, 199), are black and the grey starts one pixel
        // further in. These coordinates match the widget's own only at a device pixel ratio of 1.
        QCOMPARE(after.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(after.pixelColor(189, 199), QColor(Qt::black));
        QCOMPARE(after.pixelColor(1, 1), QColor(208, 208, 208));
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The switch is turned on before a second picker is built, so the saved picture also
            // includes types 9 and 10, with type 4 drawn as selected.
            GlobalData::instance()->setFeature(5, true);
            PrintTempTypeWidget full;
            full.selectType(4, true);
            full.show();
            QVERIFY(full.grab().save(dir + QStringLiteral("/printtemplate_picker.png")));
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class definition.
NQP_TEST_MAIN(PrintTemplatePickerTest)
#include "tst_printtemplatepicker.moc"
