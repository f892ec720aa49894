// The "显示设置" dialogs of the order lists and of the route list on a
// temporary encrypted file: what they show, what OK stores, what cancel keeps.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionButton>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/show_setting.h"

namespace {

// Clicks the box's indicator (a box wider than its text ignores clicks
// beyond the text).
void click(QCheckBox *box)
{
    // A missing box ends this helper and marks the test as failed; the calling function itself
    // goes on, as QVERIFY returns just from the function it stands in.
    QVERIFY(box);
    // initFrom() takes over size, state and font but not the caption, so the text is set
    // separately before the style is asked for the indicator's place.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Captions come out in the order of the boxes, so comparing with a list checks the order as well
// as the ticks.
QStringList ticked(const QList<QCheckBox *> &boxes)
{
    QStringList out;
    for (QCheckBox *box : boxes)
        if (box->isChecked())
            out << box->text();
    return out;
}

QStringList disabled(const QList<QCheckBox *> &boxes)
{
    QStringList out;
    for (QCheckBox *box : boxes)
        if (!box->isEnabled())
            out << box->text();
    return out;
}

// Gives the first box with that caption, or nullptr if there is none. Captions need not be unique,
// as the route dialog shows two boxes with the same one in Chinese, so such boxes are better
// reached by their index.
QCheckBox *boxNamed(const QList<QCheckBox *> &boxes, const QString &text)
{
    for (QCheckBox *box : boxes)
        if (box->text() == text)
            return box;
    return nullptr;
}

// The stored row as text: the four groups in hex and the count.
QString storedRow(DatabaseOperator *db)
{
    // An empty result means that the query failed or the table has no row. A test that compares
    // two results should first check that one is not empty, or two failures would look equal.
    QSqlQuery q(db->userDatabase());
    if (!q.exec("select order_info,print_info,deliver_info,other_info,display_count,route_info "
                "from order_display_settings")
        || !q.next())
        return QString();
    // The groups are turned into hex so that bytes which cannot be printed still compare exactly
    // and stay readable in a failure message. Page size and route flags follow as the last two
    // parts.
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::fromLatin1(q.value(i).toByteArray().toHex());
    parts << q.value(4).toString() << q.value(5).toString();
    return parts.join('|');
}

void saveShot(QWidget *w, const QString &name)
{
    // Without the variable nothing is drawn or saved, so an ordinary test run leaves no pictures
    // behind.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + "/" + name + ".png"));
}

// Listed in the order of the dialog's boxes, because ticked() returns them that way. The last two
// are not columns but switches for what is shown at printing.
const QStringList kDefaultTicked{"操作备注",
                                 "订单号",
                                 "运单号",
                                 "子单号",
                                 "订单状态",
                                 "创建时间",
                                 "收件人公司",
                                 "收件人",
                                 "收件人电话",
                                 "收件人地址",
                                 "寄件人备注",
                                 "商品信息",
                                 "运费",
                                 "打印次数",
                                 "包裹件数",
                                 "支付方式",
                                 "第三方月结",
                                 "包裹重量",
                                 "业务类型",
                                 "每次打印显示打印历史",
                                 "每次打印显示打印结果"};

} // namespace

// The settings exist three times: in the dialog's boxes, in globals the page reads, and in a row
// of the file. The tests follow a change through all three, on OK and on cancel. Boxes are mostly
// addressed by index, so a new box in the middle would shift these numbers.
class TestDisplaySettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void defaultsOnFreshFile();
    void pageSizeBoxesActAsOne();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void okStoresAndThePageFollows();
    void routeFlags_data();
    void routeFlags();
    void routeOkStores();
    void captionsWhole_data();
    void captionsWhole();
    void packagingFeesToldApart_data();
    void packagingFeesToldApart();
    void listPackagingTitlesToldApart_data();
    void listPackagingTitlesToldApart();
    void orderColumnsWholeAfterOk_data();
    void orderColumnsWholeAfterOk();
};

// The fixture fills these globals for its own file. They are emptied after each test and data row
// so that the next one cannot pass with settings left over from this one.
void TestDisplaySettings::cleanup()
{
    displayColumnFlags.clear();
    displayColumnMap.clear();
}

void TestDisplaySettings::defaultsOnFreshFile()
{
    // Must come before the dialog, which is given no database and shows the settings loaded for
    // this file.
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    show_setting dialog(nullptr, 0);
    QCOMPARE(dialog.columnBoxes().size(), 63);
    QCOMPARE(dialog.windowTitle(), QString("显示设置"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(ticked(dialog.columnBoxes()), kDefaultTicked);
    QCOMPARE(ticked(dialog.pageSizeBoxes()), QStringList{"显示20行"});
    // These four are ticked and locked, so the user cannot hide them.
    QCOMPARE(disabled(dialog.columnBoxes()),
             (QStringList{"操作备注", "订单号", "运单号", "打印次数"}));
    QCOMPARE(disabled(dialog.pageSizeBoxes()), QStringList{});
    // A click on a fixed box changes nothing.
    dialog.show();
    click(dialog.columnBoxes().at(1));
    QVERIFY(dialog.columnBoxes().at(1)->isChecked());
    // The dialog keeps its preferred width and gets a fixed height for the picture.
    dialog.resize(dialog.sizeHint().width(), 725);
    saveShot(&dialog, "show_setting");
}

// The boxes behave like radio buttons: ticking one clears the others, and exactly one stays ticked
// after any of the clicks below.
void TestDisplaySettings::pageSizeBoxesActAsOne()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    show_setting dialog(nullptr, 0);
    dialog.show();
    const QList<QCheckBox *> boxes = dialog.pageSizeBoxes();
    QCOMPARE(boxes.size(), 4);
    QList<int> values;
    // The number of rows is attached to the box as a property, so it does not depend on the
    // caption and its language.
    for (QCheckBox *box : boxes)
        values << box->property("valueAA").toInt();
    QCOMPARE(values, (QList<int>{10, 20, 50, 100}));

    click(boxes.at(2));
    QCOMPARE(ticked(boxes), QStringList{"显示50行"});
    // A plain check box would go off at a second click. Here it must stay on, or no page size
    // would be chosen.
    click(boxes.at(2)); // the ticked one again
    QCOMPARE(ticked(boxes), QStringList{"显示50行"});
    click(boxes.at(3));
    QCOMPARE(ticked(boxes), QStringList{"显示100行"});
}

// Both ways of leaving the dialog without OK must have the same effect, so the same test runs for
// the button and for the title bar.
void TestDisplaySettings::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("titleBarClose");
    QTest::newRow("取消") << false;
    QTest::newRow("title bar close") << true;
}

void TestDisplaySettings::cancelChangesNothing()
{
    QFETCH(bool, titleBarClose);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // The settings are copied from memory and from the file before the dialog opens; both copies
    // have to match afterwards.
    const QList<QVariant> before = displayColumnFlags;
    const QString row = storedRow(fx.db());
    QVERIFY(!row.isEmpty());
    // Set to true so that the click on box 61, which unticks the printing history, would be
    // noticed if cancel let it through.
    GlobalData::instance()->showPrintHistory = true;

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    ModalSteps steps;
    // The slot below opens a modal dialog and does not return until it closes, so what happens
    // inside has to be queued beforehand.
    steps.add([titleBarClose](QWidget *w) {
        auto *d = qobject_cast<show_setting *>(w);
        click(d->columnBoxes().at(5));
        click(d->columnBoxes().at(61));
        click(d->pageSizeBoxes().at(0));
        // Shows that the clicks did change the dialog. Without this, unchanged settings at the end
        // could just mean that the clicks missed.
        QVERIFY(d->columnBoxes().at(5)->isChecked());
        QVERIFY(!d->columnBoxes().at(61)->isChecked());
        if (titleBarClose)
            QTest::mouseClick(d->titleBar()->findChild<QPushButton *>("closeButton"),
                              Qt::LeftButton);
        else
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    page.slot_onShowSettingclicked();
    // No step left over means that the dialog really opened and was worked through; otherwise the
    // comparisons below would hold for a dialog that did not appear.
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(steps.seen(), QStringList{"show_setting"});
    QCOMPARE(displayColumnFlags, before);
    QCOMPARE(storedRow(fx.db()), row);
    QVERIFY(GlobalData::instance()->showPrintHistory);
}

// Follows one OK through the whole chain: shared switches, the open page, the row in the file, and
// a second dialog built from that row.
void TestDisplaySettings::okStoresAndThePageFollows()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // 25 orders make 2 pages at 20 rows and 3 pages at 10, so the new page size shows in the page
    // count.
    for (int i = 0; i < 25; ++i)
        QVERIFY(fx.addOrder("W" + QString::number(i), "1") > 0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.totalPages(), 2);
    // Table columns and dialog boxes are numbered differently: 收件人 is column 34 but box 13, 扩展字段5
    // is column 130 but box 60, while 来源 is 5 in both.
    QVERIFY(!page.m_tableView->isColumnHidden(34)); // 收件人
    QVERIFY(page.m_tableView->isColumnHidden(5));   // 来源
    GlobalData::instance()->showPrintHistory = true;
    // Both switches start as true and just the history is unticked, so a mix-up of the two would
    // be seen.
    GlobalData::instance()->showPrintResult = true;

    ModalSteps steps;
    steps.add([](QWidget *w) {
        auto *d = qobject_cast<show_setting *>(w);
        click(boxNamed(d->columnBoxes(), "收件人"));
        click(boxNamed(d->columnBoxes(), "来源"));
        click(boxNamed(d->columnBoxes(), "扩展字段5"));
        click(boxNamed(d->columnBoxes(), "每次打印显示打印历史"));
        click(d->pageSizeBoxes().at(0)); // 显示10行
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    page.slot_onShowSettingclicked();
    QCOMPARE(steps.remaining(), 0);

    // The globals and the page.
    QVERIFY(!GlobalData::instance()->showPrintHistory);
    QVERIFY(GlobalData::instance()->showPrintResult);
    // The open page follows at once, without being built again: page size and hidden columns have
    // both changed.
    QCOMPARE(page.totalPages(), 3);
    QCOMPARE(page.model()->rowCount(), 10);
    QVERIFY(page.m_tableView->isColumnHidden(34));
    QVERIFY(!page.m_tableView->isColumnHidden(5));
    QVERIFY(!page.m_tableView->isColumnHidden(130));

    // The stored row, read back from the file.
    displayColumnFlags.clear();
    displayColumnMap.clear();
    fx.db()->initDisplaySettings(false);
    // One flag for each of the 63 boxes, and the page size as the last entry.
    QCOMPARE(displayColumnFlags.size(), 64);
    QCOMPARE(displayColumnFlags.last().toInt(), 10);
    QCOMPARE(displayColumnFlags.at(13).toBool(), false); // 收件人
    QCOMPARE(displayColumnFlags.at(5).toBool(), true);   // 来源
    QCOMPARE(displayColumnFlags.at(60).toBool(), true);  // 扩展字段5
    QCOMPARE(displayColumnFlags.at(61).toBool(), false);
    QCOMPARE(displayColumnFlags.at(62).toBool(), true);
    // The map is keyed by table column and the flags by box, so the same three choices appear here
    // under 34, 5 and 130.
    QCOMPARE(displayColumnMap.value(34), false);
    QCOMPARE(displayColumnMap.value(5), true);
    QCOMPARE(displayColumnMap.value(130), true);
    // The next dialog shows what was stored.
    show_setting again(nullptr, 0);
    QCOMPARE(ticked(again.pageSizeBoxes()), QStringList{"显示10行"});
    QVERIFY(!boxNamed(again.columnBoxes(), "收件人")->isChecked());
    QVERIFY(boxNamed(again.columnBoxes(), "来源")->isChecked());
}

// The stored text has one character for each box, 1 for ticked. Boxes 0, 14 and 15 are ticked
// whatever is stored.
void TestDisplaySettings::routeFlags_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("tickedBoxes");
    QList<int> first17;
    for (int i = 0; i < 17; ++i)
        first17 << i;
    // With nothing stored the first 17 boxes are ticked, from 0 to 16.
    QTest::newRow("never written") << QString() << first17;
    // A text shorter than the list is allowed. The four characters tick 0, 2 and 3, the locked
    // boxes add 14 and 15, and places beyond the end count as off.
    QTest::newRow("1011") << "1011" << QList<int>{0, 2, 3, 14, 15};
    // Even a full text of 52 zeros cannot untick the locked boxes.
    QTest::newRow("all off") << QString(52, '0') << QList<int>{0, 14, 15};
}

void TestDisplaySettings::routeFlags()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, tickedBoxes);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // An empty value is not written but leaves the setting untouched, which is the case of a file
    // where the dialog was not used yet.
    if (!stored.isEmpty())
        QVERIFY(fx.db()->setRouteDisplaySetting(stored));
    show_settingRoute dialog(nullptr, fx.db());
    QCOMPARE(dialog.boxes().size(), 52);
    QCOMPARE(dialog.boxes().at(29)->text(), QString("包装服务"));
    QCOMPARE(dialog.boxes().at(51)->text(), QString("税金付款方式"));
    QList<int> shown;
    for (int i = 0; i < dialog.boxes().size(); ++i)
        if (dialog.boxes().at(i)->isChecked())
            shown << i;
    QCOMPARE(shown, tickedBoxes);
    // The same three boxes that stay ticked in the row of zeros are also locked against clicks.
    QCOMPARE(disabled(dialog.boxes()), (QStringList{"序号", "当前路由", "操作"}));
    if (stored == "1011") {
        dialog.resize(dialog.sizeHint().width(), 725);
        saveShot(&dialog, "show_settingRoute");
    }
}

// Makes the same three clicks twice, first ending with cancel and then with OK, so the difference
// in the file comes from the button alone.
void TestDisplaySettings::routeOkStores()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->setRouteDisplaySetting("1011"));
    {
        // The block destroys this dialog before the second one is built, which then has to start
        // from the stored text and not from these clicks.
        show_settingRoute dialog(nullptr, fx.db());
        dialog.show();
        click(dialog.boxes().at(1));  // on
        click(dialog.boxes().at(2));  // off
        click(dialog.boxes().at(51)); // on
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(fx.db()->routeDisplaySetting(), QString("1011"));
    // Cancel leaves the shared flags as untouched as the file; they are filled by the OK further
    // down.
    QVERIFY(GlobalData::instance()->routeDisplayFlags.isEmpty());

    show_settingRoute dialog(nullptr, fx.db());
    dialog.show();
    click(dialog.boxes().at(1));
    click(dialog.boxes().at(2));
    click(dialog.boxes().at(51));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Out of 1011 the clicks turn box 1 on and box 2 off, which gives 1101. The text is stored at
    // its full length of 52, with the locked boxes 14 and 15 and the clicked box 51 set.
    QString expected = "1101" + QString(48, '0');
    expected[14] = '1';
    expected[15] = '1';
    expected[51] = '1';
    QCOMPARE(fx.db()->routeDisplaySetting(), expected);
    QCOMPARE(GlobalData::instance()->routeDisplayFlags, expected);
}

// The Chinese the program is written in is left out here; both rows run with a translation, where
// captions may take more room.
void TestDisplaySettings::captionsWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2;
    QTest::newRow("中文繁体") << 1;
}

// Under the catalogues the dialogs at their own size show each box's whole
// caption ("Packaging fee, standard (yuan)", "Submitted at").
void TestDisplaySettings::captionsWhole()
{
    QFETCH(int, language);
    // Set before the dialogs are built, because the widths of captions and boxes both depend on
    // the font.
    ClientFontScope font;
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Has to be in place before a dialog is created, and lives until the end of the test so that
    // both dialogs are shown in that language.
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    // Returns the captions that need more room than their box gives them. The width of the text is
    // compared with the area the style reserves for it, without the indicator, so the box's full
    // width would be too generous a limit.
    const auto cut = [](const QList<QCheckBox *> &boxes) {
        QStringList out;
        for (QCheckBox *box : boxes) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect text =
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            if (box->fontMetrics().horizontalAdvance(box->text()) > text.width())
                out << box->text();
        }
        return out;
    };
    show_setting dialog(nullptr, 0);
    dialog.show();
    // The layout gives the boxes their final widths when the dialog is shown, so measuring has to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Looks the caption up through the translation and finds a box with it, which ties the
    // measured captions to the dialog's own translated words.
    QVERIFY(boxNamed(dialog.columnBoxes(),
                     QCoreApplication::translate("show_setting", "包装服务装费/元")));
    QStringList cutBoxes = cut(dialog.columnBoxes() + dialog.pageSizeBoxes());
    QVERIFY2(cutBoxes.isEmpty(), qPrintable(cutBoxes.join(", ")));
    saveShot(&dialog, QStringLiteral("show_setting-%1").arg(language));

    show_settingRoute route(nullptr, fx.db());
    route.show();
    QVERIFY(QTest::qWaitForWindowExposed(&route));
    cutBoxes = cut(route.boxes());
    QVERIFY2(cutBoxes.isEmpty(), qPrintable(cutBoxes.join(", ")));
    saveShot(&route, QStringLiteral("show_settingRoute-%1").arg(language));
}

// Language 0 is simplified Chinese, 1 traditional Chinese and 2 English; the other tests with a
// language column use the same numbers.
void TestDisplaySettings::packagingFeesToldApart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("custom");
    QTest::newRow("中文简体") << 0 << "包装服务装费/元" << "包装服务费/元";
    QTest::newRow("中文繁体") << 1 << "(標準)包裝服務費/元" << "(個性化)包裝服務費/元";
    QTest::newRow("English") << 2 << "Packaging fee, standard (yuan)" << "Packaging fee, custom (yuan)";
}

// The standard and the custom packaging fee side by side: the program's own
// titles differ in one character (装); the other languages say which is which.
// What is ticked is stored by place, whatever the caption.
void TestDisplaySettings::packagingFeesToldApart()
{
    QFETCH(int, language);
    QFETCH(QString, standard);
    QFETCH(QString, custom);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    show_setting dialog(nullptr, 0);
    const QList<QCheckBox *> boxes = dialog.columnBoxes();
    // Checked first because at() on a list must not be called with an index beyond its end.
    QVERIFY(boxes.size() > 33);
    // Boxes 32 and 33 are the two fees. The place decides which one is which, so swapping them
    // would store the wrong column without any caption looking wrong.
    QCOMPARE(boxes.at(32)->text(), standard);
    QCOMPARE(boxes.at(33)->text(), custom);
}

void TestDisplaySettings::listPackagingTitlesToldApart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("standardFee");
    QTest::addColumn<QString>("customFee");
    QTest::addColumn<QString>("standardBox");
    QTest::addColumn<QString>("customBox");
    // In simplified Chinese both members of a pair have the same title, so this row expects equal
    // texts where the other two expect different ones.
    QTest::newRow("中文简体") << 0 << "包装服务费/元" << "包装服务费/元" << "包装服务" << "包装服务";
    QTest::newRow("中文繁体") << 1 << "(標準)包裝服務費/元" << "(個性化)包裝服務費/元"
                              << "(標準)包裝服務" << "(個性化)包裝服務";
    QTest::newRow("English") << 2 << "Packaging fee, standard (yuan)"
                             << "Packaging fee, custom (yuan)" << "Packaging (standard)"
                             << "Packaging (custom)";
}

// The order list's two packaging-fee columns (standard_pack, individuality_pack)
// and the route list's two packaging boxes share one title each in the
// program's own words; the other languages name the standard and the custom
// one apart, as the dialog's boxes and the route list's columns do.
void TestDisplaySettings::listPackagingTitlesToldApart()
{
    QFETCH(int, language);
    QFETCH(QString, standardFee);
    QFETCH(QString, customFee);
    QFETCH(QString, standardBox);
    QFETCH(QString, customBox);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    // Both fee columns are hidden by default. All columns are switched on before the page is
    // built, so that the page picks this up and the titles are checked on visible columns.
    for (auto it = displayColumnMap.begin(); it != displayColumnMap.end(); ++it)
        it.value() = true;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(!page.m_tableView->isColumnHidden(75));
    QVERIFY(!page.m_tableView->isColumnHidden(77));
    // Column 75 is the standard fee and 77 the custom one; the column between them is not part of
    // the pair.
    QCOMPARE(page.model()->headerData(75, Qt::Horizontal).toString(), standardFee);
    QCOMPARE(page.model()->headerData(77, Qt::Horizontal).toString(), customFee);

    show_settingRoute route(nullptr, fx.db());
    // In the route dialog the pair sits at 28 and 29, away from the numbers 32 and 33 it has in
    // the order dialog.
    QCOMPARE(route.boxes().at(28)->text(), standardBox);
    QCOMPARE(route.boxes().at(29)->text(), customBox);
}

void TestDisplaySettings::orderColumnsWholeAfterOk_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

// 显示设置 ▸ 确定 on the delivery page shows more columns: their titles are whole,
// and so are the phone numbers (the longest the phone fields take: 30
// characters), the times and the waybill numbers of the rows, in every
// language (English starts with widths of its own).
void TestDisplaySettings::orderColumnsWholeAfterOk()
{
    QFETCH(int, language);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QVERIFY(fx.addOrder("KX5100000000000", "1", "林晓雯") > 0);
    // Gives the table's fields in their stored order, so that a column number of the list can be
    // turned into a field name below.
    const QSqlRecord fields = fx.db()->userDatabase().record(QStringLiteral("order_waybill"));
    // Long but plausible values for the columns measured later, keyed by column number. The number
    // for column 24 is exactly 30 characters long: 13 + 1 + 4 + 1 + 11.
    const QMap<int, QString> values{{10, "KX5100000000000"},
                                    {11, "2026-12-15 17:30:00"},
                                    {13, "2026-12-15 17:31:00"},
                                    {16, "2026-12-15 17:29:59.888"},
                                    {24, "0755-81000000-1234/13800000000"},
                                    {35, "0755-81000000"},
                                    {75, "12.50"},
                                    {77, "8.00"},
                                    {86, "KX5100000000001"},
                                    {94, "30.00"}};
    // The field name is put into the text because SQL cannot bind a name as a parameter; the value
    // itself is bound.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        QVERIFY(fx.db()->exec(
            QStringLiteral("update order_waybill set %1 = ?").arg(fields.fieldName(it.key())),
            {it.value()}));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1400, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.model()->rowCount(), 1);

    // 提交时间, 寄件人电话, 打印时间, the two 包装服务费, 签回单号, 是否超长超重,
    // 超长超重服务费: all off by default.
    const QList<int> entries{7, 10, 20, 32, 33, 37, 40, 41};
    const QList<int> shownNow{11, 24, 13, 75, 77, 86, 93, 94};
    // The clicks toggle, so these columns must be hidden at first; a visible one would be switched
    // off by its click.
    for (const int column : shownNow)
        QVERIFY(page.m_tableView->isColumnHidden(column));
    ModalSteps steps;
    // Capturing by reference works here because the step runs inside the slot call below, while
    // the list still exists.
    steps.add([&entries](QWidget *w) {
        auto *d = qobject_cast<show_setting *>(w);
        for (const int entry : entries)
            click(d->columnBoxes().at(entry));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    page.slot_onShowSettingclicked();
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(page.model()->rowCount(), 1);
    for (const int column : shownNow)
        QVERIFY2(!page.m_tableView->isColumnHidden(column), qPrintable(QString::number(column)));
    // With them 运单号, 子单号, 创建时间 and 收件人电话, shown from the start.
    QStringList cut = cutColumns(page.m_tableView, shownNow + QList<int>{9, 10, 16, 35});
    // The list names the columns that are cut off, so a failure tells which ones and an empty list
    // means that all fit.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    // Cell texts and titles are measured separately, as a column wide enough for its values can
    // still cut its heading.
    cut = cutPaintedTitles(page.m_tableView->horizontalHeader(), 1,
                           {OrderHeaderView::kOperationSection});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    saveShot(&page, QStringLiteral("order-columns-%1").arg(language));
    // Not all columns fit into the 1400 pixels of the page, so the table is scrolled to the last
    // new column for a second picture.
    page.m_tableView->scrollTo(page.model()->index(0, 94));
    saveShot(&page, QStringLiteral("order-columns-%1-right").arg(language));
}

QTEST_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
