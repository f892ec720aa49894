// The print-template page, its create form and the layout designer with two
// fields, drawn in the client's font (14 px "Microsoft YaHei"); with
// NQP_SCREENSHOT_DIR set the pictures are written there for a look by eye.
// Each screen is checked for texts cut off by a widget narrower than its text.
#define QTEST_QPA_MOUSE_HANDLING
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTest>

#include "CatalogueScope.h"
#include "support/CardFixture.h"
#include "common/GlobalData.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/TabAndPopup.h"
#include "communication/HttpCommObject.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/printtemplate/PrintTempTypeWidget.h"
#include "settings/printtemplate/PrintTemplateSync.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/QKXCustom.h"
#include "settings/printtemplate/TemplatePrintBill.h"
#include "settings/printtemplate/create_template_print_bill.h"

namespace {

// Builds one element of the gateway's template list in its wire form. The hide bits travel as
// comma-separated "0" and "1", the creation time as text holding milliseconds since 1970, the type
// as text, and isDefault as a number.
QJsonObject serverTemplate(const QString &id, const QString &name, const QString &type, int isDefault)
{
    QStringList bits;
    // Taking the bits from defaultHideBits() keeps the element as long as the program's own
    // default set, whatever its size.
    const QBitArray defaults = defaultHideBits();
    for (int i = 0; i < defaults.size(); ++i)
        bits << (defaults.testBit(i) ? QStringLiteral("1") : QStringLiteral("0"));
    return QJsonObject{{"seqId", id},         {"templateKey", name}, {"template", bits.join(',')},
                       {"remark", ""},        {"createTime", "1700000000000"},
                       {"templateType", type}, {"isDefault", isDefault},
                       {"templateRemark", QStringLiteral("%1的备注").arg(name)}};
}

// Renders the widget into an image and returns it, so that a caller can check that something was
// drawn. An unset NQP_SCREENSHOT_DIR reads as an empty string, and then nothing is written to
// disk.
QImage shoot(QWidget *widget, const QString &name)
{
    QImage image = widget->grab().toImage();
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

// Shown buttons and one-line labels narrower than their text. A rich-text
// label (a thumbnail's "<h4>" title) is checked too, named by its text
// without the markup; its size hint is the laid-out document's width.
QStringList cutTexts(QWidget *root)
{
    QStringList out;
    // findChildren goes down through all levels, so nested buttons and labels are measured along
    // with the direct children of root.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo goes by the hidden flags up to root, so it does not matter whether root
        // itself is on screen. Hidden widgets are passed over because their width may never have
        // been laid out.
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text = button->text();
        } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap()) {
            // Word-wrapped labels do not get here: they break their text over lines, so their text
            // stays empty and they are skipped below.
            text = label->text();
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                text = QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
        }
        if (text.isEmpty())
            continue;
        // One pixel of rounding is tolerated. With a hint of 80, a width of 79 passes and a width
        // of 78 is reported as "text (78 < 80)".
        if (w->width() < w->sizeHint().width() - 1)
            out << QStringLiteral("%1 (%2 < %3)").arg(text).arg(w->width()).arg(w->sizeHint().width());
    }
    return out;
}

// A title whose brackets do not pair: a cut one.
bool bracketsPair(const QString &text)
{
    // ASCII and full-width brackets are counted together, so a pair of mixed kinds still balances.
    // "A(B" gives 1 against 0 and counts as cut.
    const int open = text.count(QLatin1Char('(')) + text.count(QChar(0xFF08));
    const int close = text.count(QLatin1Char(')')) + text.count(QChar(0xFF09));
    return open == close;
}

} // namespace

// Draws the page, the form and the designer on a fresh fixture for each test. Qt Test runs init()
// before and cleanup() after each test function and each data row. The tests go through openPage()
// first and, where they need the form, then openForm(). Layout is judged from real widget
// geometry, so the page is shown and exposed before anything is measured.
class PrintTemplateScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardFixture> m_f;
    // Built on the database of m_f, so it has to go first. Being declared after m_f, it is also
    // destroyed before it when the members are torn down.
    std::unique_ptr<TemplatePrintBill> m_page;
    QFont m_previousFont;

    // Seeds the gateway, shows the page and then brings the list in by way of GlobalData, so the
    // rows under test have passed through the program's own request and reader.
    void openPage()
    {
        // The names differ on purpose: the page leaves out a repeated name, and the count of three
        // at the end would fall short.
        QJsonArray lists{serverTemplate("1_1", QStringLiteral("母账号模板"), "4", 1),
                         serverTemplate("100", QStringLiteral("仓库发货"), "5", 0),
                         serverTemplate("101", QStringLiteral("医药冷链三联"), "6", 0)};
        // insert replaces the list the sandbox gateway already holds. It has to happen before the
        // request below, which reads this state.
        m_f->gateway().state(QStringLiteral("printTemplates")).insert("lists", lists);
        m_page.reset(new TemplatePrintBill(m_f->database()));
        m_page->initTable();
        m_page->resize(1100, 720);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        HttpCommObject http;
        QCOMPARE(http.sendRequestSync(GlobalData::hostUrl() + PrintTemplateSync::listPath(), QByteArray(),
                                      false),
                 1);
        GlobalData::instance()->forwardPrintTemplates(QJsonDocument::fromJson(http.replyData()).object());
        // No events are processed between the forwarding and this count, so the list has to reach
        // the model within the call itself.
        QCOMPARE(m_page->rowModel()->totalRows(), 3);
    }

    // Opens the create form with a real click and returns it, or null if none came up, which the
    // callers check. QTEST_QPA_MOUSE_HANDLING sends the click through the window, so the page must
    // be shown already and the button must not be covered.
    create_template_print_bill *openForm()
    {
        QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        create_template_print_bill *dialog = m_page->dialog();
        // The form is given its pending layout and show events before a caller measures it.
        if (dialog)
            QCoreApplication::processEvents();
        return dialog;
    }

private slots:
    // The font is set before the page exists, so its widgets are built and laid out with the
    // widths that are checked later.
    void init()
    {
        m_f.reset(new CardFixture);
        QVERIFY(m_f->isValid());
        // Message boxes now take their answers from the queue the tests fill, so none of them
        // waits for a person.
        DialogAnswers::setScripted(true);
        // The client's application font, as set at start-up.
        m_previousFont = QApplication::font();
        QFont font = m_previousFont;
        // A size in pixels keeps text widths independent of the screen's dots per inch, which a
        // point size would not.
        font.setPixelSize(14);
        font.setFamily(QStringLiteral("Microsoft YaHei"));
        QApplication::setFont(font);
    }

    void cleanup()
    {
        // a form still open asks whether to save when the page goes
        if (m_page && m_page->dialog())
            DialogAnswers::queueMessageBox(0);
        // The page goes while its database still exists. The font is put back last, when there is
        // no page left to lay out again.
        m_page.reset();
        m_f.reset();
        QApplication::setFont(m_previousFont);
    }

    // Checks the list page for cut texts, for operation buttons that overlap or leave their cell,
    // and for column titles wider than their column.
    void page()
    {
        openPage();
        const QImage image = shoot(m_page.get(), QStringLiteral("printtemplate_page"));
        QVERIFY(!image.isNull());
        QCOMPARE(cutTexts(m_page.get()), QStringList());
        // the three operation buttons of a row lie inside their cell, apart
        QTableView *view = m_page->findChild<AddressBookView *>()->table();
        // Column 4 holds the operation buttons. The cast gives null if another kind of delegate
        // sits there, and the next check then stops the test.
        auto *delegate = qobject_cast<btn_list_delegate *>(view->itemDelegateForColumn(4));
        QVERIFY(delegate);
        const QModelIndex index = view->model()->index(0, 4);
        QStyleOptionViewItem option;
        // initFrom also sets the rectangle to that of the whole view, so the cell's rectangle has
        // to be assigned after it.
        option.initFrom(view);
        option.rect = view->visualRect(index);
        const QVector<QRect> rects = delegate->buttonRects(option, index);
        QCOMPARE(rects.size(), 3);
        // QRect::right() is the last pixel inside, so buttons covering 0 to 19 and 20 to 39 pass
        // with 19 < 20, while one shared pixel column fails. The comparison also fixes their order
        // from left to right.
        for (int i = 0; i < rects.size(); ++i) {
            QVERIFY(option.rect.contains(rects.at(i)));
            if (i > 0)
                QVERIFY(rects.at(i - 1).right() < rects.at(i).left());
        }
        // every column title is readable in full
        for (int column = 1; column <= 4; ++column) {
            const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
            // The comparison is strict: a column exactly as wide as its title fails.
            QVERIFY2(view->columnWidth(column) > view->fontMetrics().horizontalAdvance(title),
                     qPrintable(title));
        }
    }

    // The numbers go to CatalogueScope as the language. Texts differ in width between languages,
    // so the form is measured in each of these three.
    void createForm_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }

    void createForm()
    {
        QFETCH(int, language);
        // Set up before the page is built, so the page and the form get their texts in this
        // language.
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        openPage();
        // The English hidden-field list is wider: the page of a larger window.
        if (language == GlobalData::Language_English)
            m_page->resize(1280, 720);
        create_template_print_bill *dialog = openForm();
        QVERIFY(dialog);
        // geometry() is in the parent's coordinates, so equality with rect() means that the form
        // starts at 0,0 and covers the whole page. The picture of the page taken next therefore
        // shows the form.
        QCOMPARE(dialog->geometry(), m_page->rect());
        // Language 0 adds no suffix, so the pictures are printtemplate_create,
        // printtemplate_create1 and printtemplate_create2, and no data row overwrites another's.
        const QImage image = shoot(
            m_page.get(), QStringLiteral("printtemplate_create%1")
                              .arg(language ? QString::number(language) : QString()));
        QVERIFY(!image.isNull());
        const QStringList cut = cutTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // every shown thumbnail whole inside the picker, every title whole
        PrintTempTypeWidget *picker = dialog->picker();
        // Titles are checked for all types from 0 to 10, shown or not, while positions are checked
        // just for the shown thumbnails.
        for (int type = 0; type <= 10; ++type) {
            templateLabel *thumbnail = picker->thumbnail(type);
            // The markup is stripped first: a title such as "<h4></h4>" is not an empty string,
            // though nothing of it would be readable.
            const QString title =
                QTextDocumentFragment::fromHtml(thumbnail->title()).toPlainText().trimmed();
            QVERIFY2(!title.isEmpty() && bracketsPair(title), qPrintable(title));
            // Each shown thumbnail keeps its magnify button on its picture.
            if (thumbnail->isVisibleTo(picker))
                QVERIFY(thumbnail->rect().contains(thumbnail->magnifyButton()->geometry())
                        && thumbnail->magnifyButton()->isVisibleTo(picker));
            if (thumbnail->isVisibleTo(picker))
                QVERIFY2(picker->rect().contains(thumbnail->geometry()),
                         qPrintable(QStringLiteral("type %1 at %2,%3 %4x%5 in a picker %6 high")
                                        .arg(type)
                                        .arg(thumbnail->x())
                                        .arg(thumbnail->y())
                                        .arg(thumbnail->width())
                                        .arg(thumbnail->height())
                                        .arg(picker->height())));
        }
        // the form's controls lie inside the visible width, the buttons on the title row
        QVERIFY(dialog->okButton()->mapTo(dialog, QPoint(dialog->okButton()->width(), 0)).x() <= dialog->width());
        // Both corners are mapped into the form, because the two buttons may have different
        // parents and their own y values would then not compare.
        QCOMPARE(dialog->okButton()->mapTo(dialog, QPoint()).y(), dialog->backButton()->mapTo(dialog, QPoint()).y());
    }

    // Loads a layout of two fields, opens the designer on it and selects a field with the mouse.
    void designerWithTwoFields()
    {
        openPage();
        create_template_print_bill *dialog = openForm();
        QVERIFY(dialog);
        // Each part between the bars is one field, and its first number is the field's id: 0 and
        // 15 here, the two labels looked up below. The layout is handed over before the click that
        // opens the designer.
        dialog->sltoQKXcustomWidget(QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10"), QString());
        QTest::mouseClick(dialog->customButton(), Qt::LeftButton);
        QKXCustom *designer = dialog->designer();
        QVERIFY(designer);
        QCoreApplication::processEvents();
        QVERIFY(designer->fieldLabel(0)->isVisible());
        QVERIFY(designer->fieldLabel(15)->isVisible());
        // The click goes through the window, so it lands on whatever lies under the centre of the
        // label. A label covered by something else would not be selected.
        QTest::mouseClick(designer, Qt::LeftButton, {}, designer->fieldLabel(15)->geometry().center());
        // The current id is the field's id from the layout text, 15, and not its position there.
        QCOMPARE(designer->currentId(), 15);
        const QImage image = shoot(m_page.get(), QStringLiteral("printtemplate_designer_fields"));
        QVERIFY(!image.isNull());
        QCOMPARE(cutTexts(designer), QStringList());
        // No pixel is forgiven here, unlike in cutTexts(). Field 2 is not part of the layout, so
        // its box is measured in the unused state.
        QVERIFY(designer->fieldBox(2)->width() >= designer->fieldBox(2)->sizeHint().width());
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PrintTemplateScreensTest)
#include "tst_printtemplatescreens.moc"
