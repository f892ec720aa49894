// The delivery page on a temporary encrypted file: what it builds for the
// session, and its first operations (rail check, submit replies, deleted
// cancelled orders, export identity, batch import, standard workbooks).
#include <QAction>
#include <QCryptographicHash>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlRecord>
#include <QTranslator>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "print/CheckAllRunner.h"
#include "database/OrderJobRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/QDestinationProvinceWidget.h"
#include "print/QOrderFilterWidget.h"
#include "print/RailCheck.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

namespace {

// An MD5 digest of this text goes into the expected f10 path (exportIdentity_data), and
// exportIdentity also requires that the plain text stays out of the client log.
const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
const QString kCode = QStringLiteral("246810");          // the sandbox's SMS code

// QIcon has no equality operator, so icons are compared as pixels. The fixed 16 by 16 size gives
// two icons made from the same picture the same image, whichever widget they come from.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Looks the button up by object name among the children of w. findChild gives null for a name that
// does not exist, and the callers click the result directly, so the name must match the dialog
// under test.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(name);
}

// Turns one word of an exportIdentity script into an action on the dialog that is open when the
// step runs. The action is captured by value because the step runs later, after the caller's
// string may have changed or gone. A word that matches no branch does nothing and leaves the
// dialog open.
ModalSteps::Step identityStep(const QString &action)
{
    return [action](QWidget *w) {
        if (action == "password")
            QTest::mouseClick(button(w, "passwordButton"), Qt::LeftButton);
        else if (action == "phone")
            QTest::mouseClick(button(w, "phoneButton"), Qt::LeftButton);
        else if (action == "close")
            QTest::mouseClick(button(w, "closeButton"), Qt::LeftButton);
        else if (action.startsWith("type:")) {
            // mid(5) drops the five characters of "type:", so "type:246810" types 246810 before
            // the click on OK.
            QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), action.mid(5));
            QTest::mouseClick(button(w, "okButton"), Qt::LeftButton);
        }
    };
}

// Sets the sender's address as one whole text and leaves the sender's province and city alone,
// because railCheck() later tests that the check itself fills them from that text. The receiver's
// parts are given separately.
std::unique_ptr<OrderRecord> railOrder(const QString &senderAddress, const QString &card,
                                       const QString &province, const QString &city,
                                       const QString &district)
{
    auto r = OrderRecord::createComplete();
    r->sender->address = senderAddress;
    r->service->payCard = card;
    r->receiver->province = province;
    r->receiver->city = city;
    r->receiver->district = district;
    return r;
}

// The tile titles as the English catalogue gives them.
class EnglishTileTitles : public QTranslator
{
public:
    // A null string tells Qt that this translator has no text, so it goes on to the next
    // translator and at last to the source text. That happens for another context, and also for a
    // title missing from the table, as QHash::value then gives a null string.
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "PrintTheDelivery") != 0)
            return QString();
        static const QHash<QString, QString> titles{{QStringLiteral("订单数:"), "Orders:"},
                                                    {QStringLiteral("未提交:"), "Unsubmitted:"},
                                                    {QStringLiteral("未打印:"), "Unprinted:"},
                                                    {QStringLiteral("已打印:"), "Printed:"},
                                                    {QStringLiteral("已撤销:"), "Cancelled:"}};
        return titles.value(QString::fromUtf8(source));
    }
    // The base class reports itself empty while no catalogue file is loaded, and
    // installTranslator() then returns false. The table here is built in code, so this has to say
    // otherwise.
    bool isEmpty() const override { return false; }
};

} // namespace

// A test builds its fixture first, then the main window, then the page. Locals are destroyed in
// the reverse order, so the page goes before the database and the window it was given; keep that
// order when adding a test. Settings in GlobalData and the other globals must be in place before
// the page is built where the test is about what the page reads while it is being built.
class TestDeliveryPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void accountFilter_data();
    void accountFilter();
    void languageSizes_data();
    void languageSizes();
    void englishTileTitlesFit();
    void numbersShownWhole_data();
    void numbersShownWhole();
    void switchesAndMasks_data();
    void switchesAndMasks();
    void printRunFlags_data();
    void printRunFlags();
    void hoverIcons();
    void closingWhileTheRequestThreadRuns();
    void railCheck_data();
    void railCheck();
    void submitReplies();
    void deleteCancelledReply_data();
    void deleteCancelledReply();
    void checkedRows();
    void exportIdentity_data();
    void exportIdentity();
    void exportStatistics();
    void batchImport();
    void workbookDownload_data();
    void workbookDownload();
    void provinceGroupSave_data();
    void provinceGroupSave();
    void groupReloadDuringASearch();
    void groupsHandedToThePanel_data();
    void groupsHandedToThePanel();
};

// Runs after every data row, also after a failed one. A failed QVERIFY or QCOMPARE leaves the test
// function at once, so resets that must happen belong here and not at the end of a test. The clock
// is taken out because the installed ManualClock was a local variable of the test.
void TestDeliveryPage::cleanup()
{
    Clock::install(nullptr);
    displayColumnFlags.clear();
    hsrAuthorizations.clear();
    hsrDeadlinesByCity.clear();
    DialogAnswers::clear();
}

// The first two characters of the permission string decide for a sub-account: either one set to 1
// is enough, while ten others set to 1 do not help. A main account needs none of them, and account
// type 0 gets no filter even with both set.
void TestDeliveryPage::accountFilter_data()
{
    QTest::addColumn<int>("accountType");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<bool>("shown");
    QTest::newRow("main account") << 1 << "000000000000" << true;
    QTest::newRow("sub-account, permission 0") << 2 << "100000000000" << true;
    QTest::newRow("sub-account, permission 1") << 2 << "010000000000" << true;
    QTest::newRow("sub-account, other permissions") << 2 << "001111111111" << false;
    QTest::newRow("other account") << 0 << "110000000000" << false;
}

void TestDeliveryPage::accountFilter()
{
    QFETCH(int, accountType);
    QFETCH(QString, permissions);
    QFETCH(bool, shown);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    GlobalData::instance()->accountType = accountType;
    GlobalData::instance()->setDataPermissions(permissions);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.findChild<BaseComboBox *>("accountCombo") != nullptr, shown);
    QCOMPARE(page.findChild<QLabel *>("accountLabel") != nullptr, shown);
    // Also called in the rows without the filter, where the page has built neither combo nor
    // label: the call has to cope with their absence.
    page.fillAccountCombo();
    if (shown)
        QCOMPARE(page.m_accountLabel->text(), QStringLiteral("账户选择"));
}

void TestDeliveryPage::languageSizes_data()
{
    // The value -1 stands for a width that is not fixed, and it means something different in each
    // place: for the tile, the width its layout asks for; for the column, merely that English's
    // 135 was not applied.
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>(
        "widths"); // export, import, new order, commit; tile 3; waybill_no column
    // English tiles as wide as their title and count (-1).
    QTest::newRow("English") << 2 << QList<int>{65, 115, 128, 135, -1, 135};
    QTest::newRow("Chinese") << 0 << QList<int>{75, 130, 78, 90, 215, -1};
}

void TestDeliveryPage::languageSizes()
{
    QFETCH(int, language);
    QFETCH(QList<int>, widths);
    DeliveryFixture fx(false);
    // Set before the page exists, since the widths are read right after construction with no later
    // call to apply a language.
    GlobalData::instance()->language = language;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.m_exportButton->minimumWidth(), widths.at(0));
    QCOMPARE(page.m_importButton->minimumWidth(), widths.at(1));
    QCOMPARE(page.m_newOrderButton->minimumWidth(), widths.at(2));
    QCOMPARE(page.m_commitButton->minimumWidth(), widths.at(3));
    QCOMPARE(page.m_commitButton->minimumHeight(), 30);
    TableViewTitleLabel *tile = page.statusTiles().at(3);
    // The Chinese row checks a fixed 215; the English row compares the tile with what its own
    // layout needs.
    if (widths.at(4) > 0) {
        QCOMPARE(tile->width(), widths.at(4));
    } else {
        // The page is not shown here, so the layout may still hold old sizes. activate() makes it
        // recalculate before its minimum is read.
        tile->layout()->activate();
        QCOMPARE(tile->width(), tile->layout()->minimumSize().width());
    }
    // The waybill column starts at English's own width, wider where a whole
    // waybill number needs more (numbersShownWhole).
    const int column = page.m_tableView->columnWidth(9);
    // English is checked as a lower bound, because the column may be wider than 135 for a whole
    // number. The Chinese row can only show that the English width did not leak into it.
    if (widths.at(5) > 0)
        QVERIFY2(column >= widths.at(5), qPrintable(QString::number(column)));
    else
        QVERIFY(column != 135);
}

// The order list's waybill and mobile numbers are whole in every language at
// the widths the page starts with (English ones of its own, the default ones
// of 中文简体 and 中文繁体).
void TestDeliveryPage::numbersShownWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

// Fills five columns with full-length numbers, shows every column and compares the text the view
// shows with the text the model holds. A column too narrow for its number would differ in the
// second comparison.
void TestDeliveryPage::numbersShownWhole()
{
    QFETCH(int, language);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    const QString waybill = QStringLiteral("KX5100000000000"),
                  phone = QStringLiteral("13800134600");
    fx.addOrder(waybill, QStringLiteral("1"), QStringLiteral("林晓雯"));
    // The record lists the table's fields in order, so an index can be turned into a field name
    // for the SQL. The same indexes serve as model columns below, which relies on both having the
    // same order; the data() comparison would fail if they drifted apart.
    const QSqlRecord fields = fx.db()->userDatabase().record(QStringLiteral("order_waybill"));
    // A higher express type: the waybill number comes after its mark.
    GlobalData::instance()->setHigherExpressTypes({1});
    QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set %1 = '1'").arg(fields.fieldName(68))));
    // Adding the two lists joins them, so the loops below visit 9, 10, 86, 24 and 35, and
    // contains() picks which of the two numbers a column should hold.
    const QList<int> waybillColumns{9, 10, 86}, phoneColumns{24, 35};
    for (int column : waybillColumns + phoneColumns)
        QVERIFY(fx.db()->exec(
            QStringLiteral("update order_waybill set %1 = ?").arg(fields.fieldName(column)),
            {waybillColumns.contains(column) ? waybill : phone}));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Every column shown, the child and sign-back numbers among them.
    for (auto it = page.m_tableView->columnVisible.begin();
         it != page.m_tableView->columnVisible.end(); ++it)
        it.value() = true;
    // The flags were only changed in the map above; this call carries them to the view.
    // isColumnHidden() is checked for each column below, because the text check would mean little
    // for a hidden one.
    page.m_tableView->applyColumnVisibility();
    page.m_model->select();
    QCOMPARE(page.m_model->rowCount(), 1);
    for (int column : waybillColumns + phoneColumns) {
        QVERIFY2(!page.m_tableView->isColumnHidden(column), qPrintable(QString::number(column)));
        const QModelIndex cell = page.m_model->index(0, column);
        // First the model must give the stored number, then the view must show that same text.
        // Without the first check, a wrong value shown in full would pass.
        QCOMPARE(cell.data().toString(), waybillColumns.contains(column) ? waybill : phone);
        QCOMPARE(shownCellText(page.m_tableView, cell), cell.data().toString());
    }
    // Column 9 must really carry the mark. It takes room from the number, so without it the width
    // check would cover the easier case only.
    QVERIFY(!page.m_model->index(0, 9).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Pictures are saved only when the variable names a folder. Language 0 and column 9 give
    // order-numbers-0-9.png.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // Done after the checks, so the new size of the view cannot influence them. Each number
        // column is scrolled into view before its picture is taken.
        page.m_tableView->resize(1200, 200);
        for (int column : {9, 35}) {
            page.m_tableView->scrollTo(page.m_model->index(0, column), QAbstractItemView::PositionAtTop);
            QVERIFY(page.m_tableView->grab().save(
                dir + QStringLiteral("/order-numbers-%1-%2.png").arg(language).arg(column)));
        }
    }
    // cleanup() does not reset this list, so it is emptied here to keep the mark out of the tests
    // that follow.
    GlobalData::instance()->setHigherExpressTypes({});
}

// Under English the tile titles are shown whole in the page's font.
void TestDeliveryPage::englishTileTitlesFit()
{
    // Replaces the five titles by English ones through a translator, so the test needs no
    // catalogue file, and measures each title in its label's own font.
    DeliveryFixture fx(false);
    GlobalData::instance()->language = GlobalData::Language_English;
    EnglishTileTitles english;
    // Installed before the page is built so that the page gets the English titles from the start.
    QVERIFY(QCoreApplication::installTranslator(&english));
    {
        // The inner block ends the page's life before the translator is removed, so the page does
        // not live through the change back.
        QWidget mainWindow;
        PrintTheDelivery page(fx.db(), &mainWindow);
        QCOMPARE(page.statusTiles().size(), 5);
        for (TableViewTitleLabel *tile : page.statusTiles()) {
            const QLabel *title = tile->titleLabel;
            QVERIFY(!title->text().isEmpty());
            // isLetter() is also true for a Chinese character such as 订, so the limit of 128 is
            // what proves that the English title is in use. The emptiness check above makes at(0)
            // valid.
            QVERIFY(title->text().at(0).isLetter() && title->text().at(0).unicode() < 128);
            // The advance is the width the text needs on one line. Anything wider than the label
            // would be cut off.
            QVERIFY2(title->fontMetrics().horizontalAdvance(title->text()) <= title->width(),
                     qPrintable(title->text()));
        }
    }
    QCoreApplication::removeTranslator(&english);
    GlobalData::instance()->language = 0;
}

// Digit n of the setting turns on the n-th mask in the order sender contact, phone, address, then
// receiver contact, phone, address. "135" therefore gives 101010, and an empty setting gives six
// zeros.
void TestDeliveryPage::switchesAndMasks_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("overseas");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("masks");
    QTest::newRow("all off") << false << false << ""
                             << "000000";
    QTest::newRow("all on, 135") << true << true << "135"
                                 << "101010";
}

// Sets the two features and the mask digits first and then builds the page, because the merge
// button, the import menu and the masks are all expected to follow them without a further call.
void TestDeliveryPage::switchesAndMasks()
{
    QFETCH(bool, merge);
    QFETCH(bool, overseas);
    QFETCH(QString, digits);
    QFETCH(QString, masks);
    DeliveryFixture fx(false);
    GlobalData *data = GlobalData::instance();
    data->setFeature(GlobalData::Feature_Merge, merge);
    data->setFeature(GlobalData::Feature_HmtOverseas, overseas);
    data->setChildEncrypt(digits);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // isVisible() is false for a child as long as its window is hidden, so the checks on the
    // header and the merge button need a shown page.
    page.show();
    // The order table shows the page's own header over its rows, as tall
    // as its shown titles ask.
    QCOMPARE(page.m_tableView->horizontalHeader(), static_cast<QHeaderView *>(page.m_headerView));
    QVERIFY(page.m_headerView->isVisible());
    QVERIFY(page.m_headerView->height() > 0);
    QCOMPARE(page.m_headerView->height(), page.m_headerView->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so the rows must start one pixel below
    // it. A header at y 0 with height 40 has bottom 39, and the viewport starts at 40.
    QCOMPARE(page.m_tableView->viewport()->y(), page.m_headerView->geometry().bottom() + 1);
    QVERIFY(!page.m_tableView->verticalHeader()->isVisible());
    QCOMPARE(page.m_mergeButton->isVisible(), merge);
    QStringList entries;
    // The whole list is compared, so an extra, missing or reordered menu entry fails too. The
    // overseas workbook is expected last and only with its feature on.
    for (QAction *a : page.importMenu()->actions())
        entries << a->text();
    QStringList expected{"批量导入", "导入模板设置", "标准模板下载"};
    if (overseas)
        expected << "港澳台+海外件标准模板下载";
    QCOMPARE(entries, expected);
    // Each flag becomes 0 or 1, joined in the order of the digits, so one comparison covers all
    // six masks and a failure shows which one differs.
    const QString actual = QStringLiteral("%1%2%3%4%5%6")
                               .arg(int(page.m_maskSenderContact))
                               .arg(int(page.m_maskSenderPhone))
                               .arg(int(page.m_maskSenderAddress))
                               .arg(int(page.m_maskReceiverContact))
                               .arg(int(page.m_maskReceiverPhone))
                               .arg(int(page.m_maskReceiverAddress));
    QCOMPARE(actual, masks);
    // Stays false in both rows: mask digits alone must not switch it on.
    QVERIFY(!page.m_maskOrders);
    // The cast makes both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(page.findChild<QWidget *>("print_order"), static_cast<QWidget *>(page.filterWidget()));
}

// In both rows the expected history switch equals the first entry and the expected result switch
// the second. The lists have five and three entries, so the page must manage with either length.
void TestDeliveryPage::printRunFlags_data()
{
    QTest::addColumn<QVariantList>("flags");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("result");
    QTest::newRow("history on, result off")
        << QVariantList{true, false, true, false, 30} << true << false;
    QTest::newRow("history off, result on") << QVariantList{false, true, 50} << false << true;
}

void TestDeliveryPage::printRunFlags()
{
    QFETCH(QVariantList, flags);
    QFETCH(bool, history);
    QFETCH(bool, result);
    DeliveryFixture fx(false);
    displayColumnFlags = flags;
    // Both switches start as the opposite of what is expected, so the test passes only if building
    // the page really sets them.
    GlobalData::instance()->showPrintHistory = !history;
    GlobalData::instance()->showPrintResult = !result;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(GlobalData::instance()->showPrintHistory, history);
    QCOMPARE(GlobalData::instance()->showPrintResult, result);
}

// Follows the commit button's picture through enter, press, release and leave, then checks the
// merge button's hover picture and that the print history button has none.
void TestDeliveryPage::hoverIcons()
{
    DeliveryFixture fx(false);
    GlobalData::instance()->setFeature(GlobalData::Feature_Merge, true);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1300, 700);
    page.show();
    const QImage normal = iconImage(QIcon(":/images/main/icon_submit_n.png"));
    const QImage hover = iconImage(QIcon(":/images/main/icon_submit_h.png"));
    // A missing picture, or two equal ones, would let the comparisons below pass without proving
    // anything.
    QVERIFY(!normal.isNull() && normal != hover);
    QCOMPARE(iconImage(page.m_commitButton->icon()), normal);
    // The event is sent straight to the button, so the result does not depend on where the real
    // pointer is. sendEvent() returns after the event was handled, which is why the icon can be
    // read on the next line.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(page.m_commitButton, &enter);
    QCOMPARE(iconImage(page.m_commitButton->icon()), hover);
    // Pressing shows the normal picture again, and releasing while the pointer still counts as
    // inside brings the hover one back.
    QTest::mousePress(page.m_commitButton, Qt::LeftButton);
    QCOMPARE(iconImage(page.m_commitButton->icon()), normal);
    QTest::mouseRelease(page.m_commitButton, Qt::LeftButton);
    QCOMPARE(iconImage(page.m_commitButton->icon()), hover);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.m_commitButton, &leave);
    QCOMPARE(iconImage(page.m_commitButton->icon()), normal);

    QCoreApplication::sendEvent(page.m_mergeButton, &enter);
    QCOMPARE(iconImage(page.m_mergeButton->icon()),
             iconImage(QIcon(":/images/new_hand_order/merge2.png")));
    // The print history button keeps its picture.
    QCoreApplication::sendEvent(page.m_printHistoryButton, &enter);
    // This button shows the same picture as the commit button at rest, so it is compared with that
    // image after the enter event.
    QCOMPARE(iconImage(page.m_printHistoryButton->icon()), normal);
}

// Deletes the page while its thread waits for a slow answer, with a second request still queued.
// The deletion must take the thread with it and the second request must not go out.
void TestDeliveryPage::closingWhileTheRequestThreadRuns()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    // The delay of 800 ms keeps the first request open long enough for the deletion to fall in the
    // middle of it.
    fx.gateway().setFault("/kx_nqp_deliver/sendOrderWaybill/f31/1/100", SandboxFault::delay(800));
    QWidget mainWindow;
    auto *page = new PrintTheDelivery(fx.db(), &mainWindow);
    // QPointer turns null when the thread object is destroyed, so the check after the deletion
    // does not read a dangling pointer.
    QPointer<HttpThread> thread = page->requestThread();
    // The two lists run in parallel: the first body belongs to the first address, the second to
    // the second.
    thread->addRequests({fx.gateway().url("/kx_nqp_deliver/sendOrderWaybill/f31/1/100"),
                         fx.gateway().url("/kx_nqp_deliver/sendOrderWaybill/f31/2/100")},
                        {"{}", "{}"});
    thread->start();
    // Waits until the gateway has the first request. Deleting earlier could hit a thread that has
    // not begun, and the test would miss the case it is for.
    QTRY_COMPARE(fx.gateway().requestCount("/kx_nqp_deliver/sendOrderWaybill/f31/1/100"), 1);
    QVERIFY(thread->isRunning());
    delete page; // stops and waits: a running thread is never destroyed
    QVERIFY(thread.isNull());
    QCOMPARE(fx.gateway().requestCount("/kx_nqp_deliver/sendOrderWaybill/f31/2/100"), 0);
}

// An accepted record carries the deadline "1700" afterwards and a rejected one an empty text. The
// times around 17:00 fix the limit: the minute 17:00 itself still passes and 17:01 does not.
void TestDeliveryPage::railCheck_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("deadlines"); // hsrDeadline of each record afterwards

    const QString e1 = QString::fromUtf8(RailCheckTexts::notEligible);
    const QString e2 = QString::fromUtf8(RailCheckTexts::pastCutOff);
    const QString e3 = QString::fromUtf8(RailCheckTexts::noCard);
    QTest::newRow("16:59") << "16:59"
                           << "one" << true << "" << QStringList{"1700"};
    QTest::newRow("17:00 still passes") << "17:00"
                                        << "one" << true << "" << QStringList{"1700"};
    QTest::newRow("17:01") << "17:01"
                           << "one" << false << e2 << QStringList{""};
    QTest::newRow("no rights") << "10:00"
                               << "noRights" << false << e1 << QStringList{""};
    QTest::newRow("no card") << "10:00"
                             << "noCard" << false << e3 << QStringList{""};
    // The address names a province and a road but no city, and the expected answer is the one for
    // an order that is not eligible.
    QTest::newRow("only the province of the sender")
        << "10:00"
        << "shortSender" << false << e1 << QStringList{""};
    // The first record passes and keeps its deadline although the second makes the whole check
    // fail, so records are marked one by one and not rolled back.
    QTest::newRow("second receiver outside") << "10:00"
                                             << "two" << false << e1 << QStringList{"1700", ""};
}

// Builds the rights, one city's deadline and one or two orders for the case, then checks the
// result, the message and what the check wrote into each record.
void TestDeliveryPage::railCheck()
{
    QFETCH(QString, now);
    QFETCH(QString, case_);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QStringList, deadlines);

    DeliveryFixture fx(false);
    QVERIFY(fx.installCityData());
    // The clock stands still at the row's time, so the limit can be tested to the minute.
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime::fromString(now, "hh:mm")));
    Clock::install(&clock);
    // cleanup() empties the rights after each row, so for "noRights" it is enough to add none.
    if (case_ != "noRights")
        hsrAuthorizations = {HsrAuthorizationRecord{"7551234567", "tester", "", "", "", ""}};
    // One route from Shenzhen to the Tianhe district of Guangzhou. The key of the insert below is
    // the same city as sourceCity, and the second receiver of the "two" case lies in another
    // province, outside this route.
    HsrDeadlineRecord flow;
    flow.sourceCity = "深圳市";
    flow.deadline = "1700";
    flow.receiveProvince = "广东省";
    flow.receiveCity = "广州市";
    flow.receiveDistrict = "天河区";
    hsrDeadlinesByCity.insert("深圳市", {flow});

    const QString sender = case_ == "shortSender"
                               ? QStringLiteral("广东省某某路一号大院")
                               : QStringLiteral("广东省深圳市南山区科技园一路1号");
    // The vector owns the records; the list below holds plain pointers to them for the call. The
    // vector must therefore outlive every use of the list.
    std::vector<std::unique_ptr<OrderRecord>> owned;
    owned.push_back(
        railOrder(sender, case_ == "noCard" ? "" : "7551234567", "广东省", "广州市", "天河区"));
    if (case_ == "two")
        owned.push_back(railOrder(sender, "7551234567", "湖南省", "长沙市", "岳麓区"));
    QList<OrderRecord *> records;
    for (auto &r : owned)
        records << r.get();

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QString message;
    // The message is an output of the call. For a passing row it must still be empty, which the
    // next line compares.
    QCOMPARE(page.checkHsrNextMorning(records, message), ok);
    QCOMPARE(message, error);
    QStringList actual;
    for (OrderRecord *r : records)
        actual << r->hsrDeadline;
    QCOMPARE(actual, deadlines);
    // In these cases the first record passed, so its sender's province and city must have been
    // split out of the whole address. For the other failing rows nothing is claimed about them.
    if (ok || case_ == "two") {
        QCOMPARE(records.first()->sender->province, QStringLiteral("广东省"));
        QCOMPARE(records.first()->sender->city, QStringLiteral("深圳市"));
    }
}

// Three batches were sent and two replies came back. The test checks that the answered orders are
// stored once, the third stays unsubmitted, the clerk is told of the one open batch, and the print
// dialog still follows.
void TestDeliveryPage::submitReplies()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // The unsubmitted rows of the two orders that the server accepted.
    QVERIFY(fx.db()->exec(
        "insert into order_waybill (order_id, order_status, create_time) values ('A1', '0', ''), "
        "('A2', '0', ''), ('A3', '0', '')"));
    // The range of 3 matches the three batches. The overlay is declared before the page so that it
    // outlives the page that is given its address.
    WaitLoadingWidget overlay;
    overlay.progressBar->setRange(0, 3);
    overlay.progressBar->setValue(0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.setBusyOverlay(&overlay);
    int printRuns = 0;
    // Stands in for the real print dialog, which would block the test. It counts the calls and
    // answers as if the clerk had closed it.
    page.runPrintDialog = [&printRuns](PrintBillDialog *) {
        ++printRuns;
        return int(QDialog::Rejected);
    };
    // The sent seq_id comes back as "temporaryId".
    auto accepted = [](const QString &id, const QString &waybill) {
        // "A1" gives "1": mid(1) drops the letter. The number has to equal the seq_id of the row
        // stored for that order, so the digits follow the order of the insert above.
        return QJsonObject{{"temporaryId", QString::number(id.mid(1).toInt())},
                           {"orderId", id},
                           {"waybillNo", waybill},
                           {"allWaybillNo", waybill},
                           {"orderStatus", 1},
                           {"reContact", "王五"}};
    };
    // The same order appears twice in this reply on purpose; the comparison below expects a single
    // row for KX1.
    const QByteArray first =
        QJsonDocument(
            QJsonObject{{"success", true},
                        {"obj", QJsonObject{{"f30Bos", QJsonArray{accepted("A1", "KX1"),
                                                                  accepted("A1", "KX1")}}}}})
            .toJson();
    const QByteArray second =
        QJsonDocument(
            QJsonObject{{"success", true},
                        {"obj", QJsonObject{{"f30Bos", QJsonArray{accepted("A2", "KX2")}}}}})
            .toJson();
    // Digit 4 masks the receiver's contact on the page. The stored contact is compared in full
    // further down, which shows that the mask does not reach the database.
    GlobalData::instance()->setChildEncrypt("4");
    DialogAnswers::queueMessageBox(0);
    // Two replies against three groups of sent ids: the difference of one is the number in the
    // expected box. The answer to the box is queued beforehand because it opens during this call.
    page.handleSubmitReplies({first, second}, {{1}, {2}, {3}});
    QCOMPARE(shownBoxes(), QStringList{"提示|有1批订单没有收到提交结果，请查询后再试！"});
    QCOMPARE(overlay.progressBar->value(), 3); // the bar completes
    QCOMPARE(
        fx.column(
            "select waybill_no || ':' || operation_msg || ':' || re_contact from order_waybill where "
            "order_status > '0' order by waybill_no"),
        (QStringList{"KX1:成功:王五", "KX2:成功:王五"})); // stored once, never masked
    QCOMPARE(fx.column("select order_id from order_waybill where order_status = '0'"),
             QStringList{"A3"});
    QCOMPARE(printRuns, 1); // then the print dialog
}

// "refuse" is not part of a gateway reply: the test reads it from the same text to choose the row
// whose local deletion will fail. N3 was not sent and must remain in every row.
void TestDeliveryPage::deleteCancelledReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("left");
    // With an empty errorMessage the page uses its own success text; the next row shows that a
    // given message takes its place.
    QTest::newRow("deleted") << R"({"success":true,"errorMessage":"","obj":["N1","N2"]})"
                             << "提示|删除已撤销订单成功！" << QStringList{"N3"};
    QTest::newRow("deleted with a message")
        << R"({"success":true,"errorMessage":"已删除2单","obj":["N1","N2"]})"
        << "提示|已删除2单" << QStringList{"N3"};
    QTest::newRow("refused") << R"({"success":false,"errorMessage":"订单不存在","obj":["N1"]})"
                             << "提示|订单不存在" << QStringList{"N1", "N2", "N3"};
    // The gateway deleted them, the local delete rolled back: a failure.
    QTest::newRow("local delete refused")
        << R"({"success":true,"errorMessage":"","obj":["N1","N2"],"refuse":"N2"})"
        << "提示|删除已撤销订单失败：本地数据删除失败！" << QStringList{"N1", "N2", "N3"};
}

// Hands the page a ready reply instead of sending a request, so the local deletion and the final
// box are tested without the gateway.
void TestDeliveryPage::deleteCancelledReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, box);
    QFETCH(QStringList, left);
    DeliveryFixture fx(false);
    QVERIFY(fx.db()->exec(
        "insert into order_waybill (nqp_order_id, order_status, create_time) values ('N1', '7', ''), "
        "('N2', '7', ''), ('N3', '7', '')"));
    const QJsonObject replyObject = QJsonDocument::fromJson(reply.toUtf8()).object();
    const QString refused = replyObject.value("refuse").toString();
    // The trigger aborts the deletion of the one named row. With N2 refused, N1 must be back as
    // well, which holds only if both are deleted as one unit. The id is put into the text because
    // SQLite allows no bound values inside a trigger.
    if (!refused.isEmpty())
        QVERIFY(fx.db()->exec(QStringLiteral("create trigger refuse_delete before delete on "
                                             "order_waybill when old.nqp_order_id = '%1' begin "
                                             "select raise(abort, '磁盘已满'); end;")
                                  .arg(refused)));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    DialogAnswers::queueMessageBox(0);
    // N1 and N2 were sent (rows 1 and 2).
    OrderOperations::SentIds sent;
    // The ids are the ones sent, and the map leads from each id to its rows in the local table.
    sent.ids = QStringList{"N1", "N2"};
    sent.rows = {{"N1", {1}}, {"N2", {2}}};
    page.handleDeleteCancelledReply(replyObject, sent);
    // The rows go off the GUI thread; the box follows once they are gone.
    QTRY_COMPARE(shownBoxes(), QStringList{box});
    // The box must come after the work is finished, so the jobs have to be settled by now without
    // further waiting. The rows are read after that.
    QVERIFY(page.orderJobs()->isSettled());
    QCOMPARE(fx.column("select nqp_order_id from order_waybill order by nqp_order_id"), left);
}

// Four orders with different flows and states, three of them checked, are used to test the lists
// of checked rows, the search for cancelled orders and the header's check box.
void TestDeliveryPage::checkedRows()
{
    DeliveryFixture fx(false);
    const int mainland = fx.addOrder("M1", "1", "a", 0);
    const int hongKong = fx.addOrder("H1", "1", "b", 1);
    const int cancelled = fx.addOrder("C1", "7", "c", 2);
    fx.addOrder("X1", "1", "d", 0);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // X1 stays unchecked, so it must appear in none of the lists below.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where waybill_no != 'X1'"));
    QList<int> a, b;
    // The last argument of addOrder() tells the orders apart: 0 goes to the first list, while 1
    // and 2 go to the second.
    page.selectedSeqIdsByFlow(a, b);
    QCOMPARE(a, QList<int>{mainland});
    QCOMPARE(b, (QList<int>{hongKong, cancelled}));
    // The list still holds the mainland order from the call before. Exactly three entries are
    // expected, so the call must replace the content and not append to it.
    page.selectedSeqIds(a, true);
    QCOMPARE(a, (QList<int>{mainland, hongKong, cancelled}));
    // C1 has state 7 and is the cancelled one. One such order among several is enough for true.
    QVERIFY(page.hasCancelledOrder({mainland, cancelled}));
    QVERIFY(!page.hasCancelledOrder({mainland, hongKong}));
    // The header's check box unchecks the rows of the current tile only.
    page.statusTiles().at(1)->clicked(Task_Unsubmitted);
    // None of the four orders is unsubmitted, so unchecking under this tile must leave all three
    // checks. Under the tile for all orders the same call brings the count to 0.
    page.on_m_headerView_checkBox_clicked(false);
    // The update runs in the background. Counting before the runner has settled could read the old
    // state and pass by accident.
    QTRY_VERIFY(page.checkAllRunner()->isSettled());
    QCOMPARE(fx.orderCount("select_status = 1"), 3);
    page.statusTiles().at(0)->clicked(Task_All);
    page.on_m_headerView_checkBox_clicked(false);
    QTRY_VERIFY(page.checkAllRunner()->isSettled());
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
}

// The result is 1 after a confirmed identity and 0 for a wrong code; closing the password box
// gives -2, and closing the code box or the first choice gives -1. The paths column tells what
// must have reached the gateway by then.
void TestDeliveryPage::exportIdentity_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("boxes");
    // The password travels as the hex form of its MD5 digest, so the expected path is computed the
    // same way.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString f10 = "/kx_nqp_sysbar/tiUserCore/f10/" + digest;
    const QString f80 = "/kx_nqp_deliver/sendOrderWaybill/f80";
    const QString f81 = "/kx_nqp_deliver/sendOrderWaybill/f81/" + kCode;
    QTest::newRow("password") << QStringList{"password", "type:" + kPassword} << 1
                              << QStringList{f10} << QStringList{};
    QTest::newRow("sms code") << QStringList{"phone", "type:" + kCode} << 1 << QStringList{f80, f81}
                              << QStringList{};
    QTest::newRow("password box closed")
        << QStringList{"password", "close"} << -2 << QStringList{} << QStringList{};
    // f80 is expected although the box is closed: choosing the phone already asks for a code. The
    // password way sends nothing until a password is confirmed.
    QTest::newRow("sms box closed")
        << QStringList{"phone", "close"} << -1 << QStringList{f80} << QStringList{};
    QTest::newRow("choice closed") << QStringList{"close"} << -1 << QStringList{} << QStringList{};
    QTest::newRow("wrong code") << QStringList{"phone", "type:135790"} << 0
                                << QStringList{f80, "/kx_nqp_deliver/sendOrderWaybill/f81/135790"}
                                << QStringList{"错误|验证码错误或已失效"};
}

// Plays a row's script through the dialogs and compares the result, the requests that arrived and
// the boxes shown.
void TestDeliveryPage::exportIdentity()
{
    QFETCH(QStringList, script);
    QFETCH(int, result);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, boxes);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // The steps are queued first because verifyExportIdentity() does not return while its dialogs
    // are open. Each step serves one dialog, in order.
    ModalSteps steps;
    for (const QString &action : script)
        steps.add(identityStep(action));
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;
    QCOMPARE(page.verifyExportIdentity(), result);
    // A step left over would mean that an expected dialog did not open.
    QCOMPARE(steps.remaining(), 0);
    QStringList arrived;
    for (const SandboxRequest &r : fx.gateway().requests())
        arrived << r.path;
    // Repeated requests to one path count once, so the test fixes which paths were used and in
    // which order they first came, but not how often.
    arrived.removeDuplicates();
    QCOMPARE(arrived, paths);
    QCOMPARE(shownBoxes(), boxes);
    // The code is part of the f81 path, so writing that address to the log unchanged would fail
    // here just as writing the input would.
    QVERIFY(!log.all().contains(kPassword));
    QVERIFY(!log.all().contains(kCode));
}

// An export of 0 orders must leave no row. The second call, with 3 orders under the unsubmitted
// tile, gives the only one, holding the clock's time, the tile's filter and the count.
void TestDeliveryPage::exportStatistics()
{
    DeliveryFixture fx(false);
    // The recorder is attached before the page records anything, as the rows are read back from
    // the fixture's database.
    fx.db()->attachStatisticalRecorder();
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)));
    Clock::install(&clock);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.recordExportStatistics(0);
    page.statusTiles().at(1)->clicked(Task_Unsubmitted);
    page.recordExportStatistics(3);
    QCOMPARE(
        fx.column(
            "select export_time || '|' || export_conditions || '|' || order_records || '|' || export_type "
            "from tb_statistical_export_order"),
        QStringList{"2026-12-10 09:30:00|order_status = '0'|3|0"});
}

// After an import the page must jump to the unsubmitted orders. Of the two stored orders one has
// state 0, so the list shows one row.
void TestDeliveryPage::batchImport()
{
    DeliveryFixture fx(false);
    fx.addOrder("", "0");
    fx.addOrder("S1", "1");
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    int runs = 0;
    // Stands in for the import dialog. It returns true only when it was given the main window as
    // parent, so the result passed back depends on the right parent too.
    page.runBatchImportDialog = [&](QWidget *parent) {
        ++runs;
        return parent == &mainWindow;
    };
    page.openBatchImport();
    QCOMPARE(runs, 1);
    QCOMPARE(page.statusFilter(), QStringLiteral("order_status = '0'"));
    QVERIFY(page.statusTiles().at(1)->selected);
    QVERIFY(!page.statusTiles().at(0)->selected);
    QCOMPARE(page.model()->rowCount(), 1);
}

// "old" is what the target file holds before the test, so rows expecting "old" prove that a failed
// or skipped download does not damage an existing file.
void TestDeliveryPage::workbookDownload_data()
{
    QTest::addColumn<QString>("how");    // "TY", "OUT", or a link given straight to the operation
    QTest::addColumn<QString>("target"); // "" no dialog; "dir" a file in the folder; else as given
    QTest::addColumn<QByteArray>("content"); // what the target holds afterwards
    QTest::addColumn<QStringList>("boxes");
    // The standard workbooks are the real ones the gateway serves.
    const QString workbooks = QStringLiteral(NQP_SOURCE_DIR "/resources/excel/gateway/");
    const QByteArray mainland = readAll(workbooks + "standard_import.xls");
    const QByteArray international = readAll(workbooks + "standard_import_seas.xls");
    // Guards the test data: an empty or unread file would not begin with these bytes and so cannot
    // become the expected content.
    QVERIFY(mainland.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    QVERIFY(international.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    QTest::newRow("mainland") << "TY"
                              << "dir" << mainland << QStringList{};
    QTest::newRow("international") << "OUT"
                                   << "dir" << international << QStringList{};
    // For this target no content is compared afterwards, so the empty array is only a filler; the
    // box is the check.
    QTest::newRow("unwritable target") << "TY"
                                       << "/nonexistent-folder/x.xls" << QByteArray()
                                       << QStringList{"错误|保存文件失败，请选择其他位置！"};
    // A link to a local file must be refused like a failed download, before any file name is asked
    // for. An empty link ends without a box.
    QTest::newRow("a file link") << "file:///etc/hostname"
                                 << "" << QByteArray("old") << QStringList{"错误|下载失败！"};
    QTest::newRow("an empty link") << ""
                                   << "" << QByteArray("old") << QStringList{};
    QTest::newRow("download fails") << "missing"
                                    << "dir" << QByteArray("old") << QStringList{"错误|下载失败！"};
}

// Starts the download through the page's slots or with a given link, then checks the request, the
// boxes, the saved file and the remembered folder.
void TestDeliveryPage::workbookDownload()
{
    QFETCH(QString, how);
    QFETCH(QString, target);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, boxes);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    // The file exists before the download, so the "dir" rows also test overwriting it.
    const QString existing = fx.appDir().write("downloads/old.xls", "old");
    GlobalData::instance()->setLastDirectory(fx.appDir().file("downloads"));
    QString path;
    if (target == "dir")
        path = existing;
    else if (!target.isEmpty())
        path = target;
    // A file name is queued only for rows in which the dialog is expected to open.
    if (!path.isEmpty())
        DialogAnswers::queueFileName(path);
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    if (how == "TY" || how == "OUT") {
        // The recorder is one object for the whole program and keeps counting across rows, so the
        // test compares the difference and not a fixed number.
        const int requested = statistical_recorder::instance()->count(3);
        if (how == "TY")
            page.slot_importStandardDownload();
        else
            page.slot_importSeasStandardDownload();
        // Each link request counts as a model download, whatever follows.
        QCOMPARE(statistical_recorder::instance()->count(3), requested + 1);
        const QString file = how == "TY" ? "standard_import.xls" : "standard_import_seas.xls";
        QTRY_COMPARE(fx.gateway().requestCount("/files/" + file), 1);
        // The workbook link goes out without the session token.
        QVERIFY(!fx.gateway().lastRequest("/files/" + file).hasHeader("token"));
    } else {
        // The gateway has no such file, so the link is well formed but the download fails.
        const QString link = how == "missing" ? fx.gateway().url("/files/none.xls") : how;
        page.downloadImportWorkbook(QJsonObject{{"success", true}, {"obj", link}}, false);
    }
    // The page does not wait for the download: the outcome arrives later.
    QTRY_COMPARE(shownBoxes(), boxes);
    if (target == "dir") {
        // In the successful rows no box is expected, and the comparison above passes at once. This
        // one therefore has to wait for the file itself.
        QTRY_COMPARE(readAll(existing), content);
        QCOMPARE(GlobalData::instance()->lastDirectory(), fx.appDir().file("downloads"));
    } else if (target.isEmpty()) {
        QCOMPARE(readAll(existing), content);
    }
    // Counted again after the file has been waited for, to catch a box that appeared in the
    // meantime.
    QCOMPARE(DialogAnswers::shownBoxes().size(), boxes.size());
}

// The rows separate two answers: that of the save (f20) and that of the reload after it (f21). A
// bad reload comes in three forms: refused, with text in place of the obj object, and a dropped
// connection. The save counts as successful in all three.
void TestDeliveryPage::provinceGroupSave_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("reload"); // the f21 reply: "" the gateway's own, "drop", or a body
    QTest::newRow("saved") << true << QByteArray();
    QTest::newRow("saved, reload refused")
        << true
        << QByteArray(R"({"success":false,"errorCode":"1","errorMessage":"忙","obj":{"userDefinedAddressGroup":""}})");
    QTest::newRow("saved, reload without an obj object")
        << true << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":"华北:天津市"})");
    QTest::newRow("saved, reload dropped") << true << QByteArray("drop");
    QTest::newRow("refused") << false << QByteArray();
}

// A group added in the province window is saved at the gateway; after the
// gateway's yes the region combo lists it and the cached configuration holds it.
void TestDeliveryPage::provinceGroupSave()
{
    QFETCH(bool, accepted);
    QFETCH(QByteArray, reload);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    const QString cached = QStringLiteral(R"({"userDefinedAddressGroup":"华东:上海市"})");
    GlobalData::instance()->setBusinessConfig(cached.toUtf8());
    // The faults are set before the page sends anything. Where no fault is set, the gateway gives
    // its own answer.
    if (!accepted)
        fx.gateway().setFault("/kx_nqp_toolbox/toolBoxService/f20",
                              SandboxFault::failure("0009", "保存失败"));
    const QString f21 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21");
    if (reload == "drop")
        fx.gateway().setFault(f21, SandboxFault::dropConnection());
    else if (!reload.isEmpty())
        fx.gateway().setFault(f21, SandboxFault::rawBody(reload));
    ClientLogCapture log;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show(); // every show pushes the cached groups into the panel
    QOrderFilterWidget *panel = page.filterWidget();
    // Entry 0 of the combo is 全部, so the first group is at 1.
    QCOMPARE(panel->regionCombo->itemText(1), QStringLiteral("华东"));

    QDestinationProvinceWidget *window = panel->provinceWindow();
    window->show();
    // The click is aimed near the left edge, at the box itself. A check box reacts only on its
    // mark and text, and the middle of a wide one may lie outside both.
    QTest::mouseClick(window->provinceBoxes.at(1), Qt::LeftButton, {}, QPoint(8, 8)); // 天津市
    // The click on the add button opens a dialog that blocks until it is answered, so the step
    // that types the group's name has to be queued before it.
    ModalSteps steps;
    steps.add([](QWidget *w) {
        auto *dialog = qobject_cast<QKXMessageBoxEx *>(w);
        QVERIFY(dialog);
        typeInto(dialog->edit(), QStringLiteral("华北"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCOMPARE(steps.remaining(), 0);
    const QString f20 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20");
    QTRY_COMPARE(fx.gateway().requestCount(f20), 1);
    // The request holds the complete list: the group from the cache, a semicolon, then the new
    // one. Sending the new group alone would drop the others.
    QCOMPARE(fx.gateway().lastRequest(f20).body,
             QStringLiteral(R"({"userDefinedAddressGroup":"华东:上海市;华北:天津市"})").toUtf8());
    if (accepted) {
        QTRY_VERIFY(fx.gateway().requestCount(f21) >= 1);
        QTRY_COMPARE(shownBoxes(), QStringList{"提示|更新省份编组成功！"});
        QCOMPARE(panel->regionCombo->itemText(1), QStringLiteral("华东"));
        QCOMPARE(panel->regionCombo->itemText(2), QStringLiteral("华北"));
        // Only a reload the gateway vouches for replaces the cached configuration.
        if (reload.isEmpty()) {
            QTRY_VERIFY(GlobalData::instance()->businessConfig().contains("华北:天津市"));
        } else {
            // The reload's answer arrives after the save was reported: it is
            // logged, shows no box and leaves the cache.
            QTRY_VERIFY(log.contains(reload == "drop" ? QStringLiteral("网络异常,")
                                                      : QStringLiteral("更新业务配置失败")));
            // The combo already lists the new group while the cache still has the old text: the
            // two differ until the next show.
            QCOMPARE(QString::fromUtf8(GlobalData::instance()->businessConfig()), cached);
            QCOMPARE(shownBoxes(), QStringList{"提示|更新省份编组成功！"});
        }
        // The next show hands the cached groups back to the panel.
        page.hide();
        // The page must be hidden first, as show() on a visible widget triggers nothing.
        page.show();
        QCOMPARE(panel->regionCombo->itemText(1), QStringLiteral("华东"));
        // After a good reload the cache has two groups and 华北 stays at 2. After a bad one the
        // cache has only 华东, so the separator moves up to that place.
        QCOMPARE(panel->regionCombo->itemText(2),
                 reload.isEmpty() ? QStringLiteral("华北") : QStringLiteral("----------------"));
    } else {
        // A refused save shows the gateway's own message, asks for no reload and leaves both the
        // combo and the cache as they were.
        QTRY_COMPARE(shownBoxes(), QStringList{"错误|保存失败"});
        QCOMPARE(fx.gateway().requestCount("/kx_nqp_toolbox/toolBoxService/f21"), 0);
        QCOMPARE(panel->regionCombo->count(), 4); // 全部, 华东, the separator, 自定义
        QCOMPARE(QString::fromUtf8(GlobalData::instance()->businessConfig()),
                 QStringLiteral(R"({"userDefinedAddressGroup":"华东:上海市"})"));
    }
}

// The configuration reload after a saved group answers late, after the clerk
// started a search: each reply goes to its own request.
void TestDeliveryPage::groupReloadDuringASearch()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    GlobalData::instance()->setBusinessConfig(R"({"userDefinedAddressGroup":"华东:上海市"})");
    const QString f21 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21");
    const QString search = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/1");
    // Two seconds keep the reload open while the search below is started.
    fx.gateway().setFault(f21, SandboxFault::delay(2000));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show();
    DialogAnswers::queueMessageBox(0);
    // Called directly with the full text the province window would hand over, so the test needs
    // neither the window nor its dialog.
    page.slot_groupProvinceData(R"({"userDefinedAddressGroup":"华东:上海市;华北:天津市"})");
    QTRY_COMPARE(shownBoxes(), QStringList{"提示|更新省份编组成功！"});
    // Shows that the search request counted below comes from the clerk's search and not from the
    // save.
    QCOMPARE(fx.gateway().requestCount(search), 0);

    // The reload is on its way; the clerk searches meanwhile.
    typeInto(page.m_searchLine->searchEdit(), QStringLiteral("KX404"));
    emit page.m_searchLine->signalStartSearch();
    // The waits from here on are longer than the usual five seconds, as the search and the delayed
    // reload run at the same time.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(search), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.m_searchLine->searchRunning, 20000);
    // The late answer must still reach the cache, although another request was started after it.
    QTRY_VERIFY_WITH_TIMEOUT(GlobalData::instance()->businessConfig().contains("华北:天津市"),
                             20000);
    // No second box: the search and the reload's answer both end quietly.
    QCOMPARE(shownBoxes(), QStringList{"提示|更新省份编组成功！"});
    // The kind of request is still the search, so the reload's answer has not overwritten it.
    QCOMPARE(page.requestType(), int(PrintTheDelivery::Request_Search));
}

// In the text, a semicolon separates groups, a colon ends a group's name and a plus joins its
// provinces: "华北:北京市+天津市;境外:海外" gives two groups.
void TestDeliveryPage::groupsHandedToThePanel_data()
{
    QTest::addColumn<QString>("config");   // the cached business configuration
    QTest::addColumn<QString>("reply");    // a reply of the groups' kind ("" none)
    QTest::addColumn<QStringList>("shown"); // the groups of the panel's combo afterwards
    QTest::newRow("two groups") << R"({"userDefinedAddressGroup":"华北:北京市+天津市;境外:海外","x":1})"
                                << "" << QStringList{"华北", "境外"};
    QTest::newRow("no groups key") << R"({"x":1})"
                                   << "" << QStringList{};
    QTest::newRow("a reply with groups")
        << R"({"userDefinedAddressGroup":"华北:北京市"})"
        << R"({"success":true,"obj":{"userDefinedAddressGroup":"华南:广东省"}})" << QStringList{"华南"};
    // An empty obj counts as no information and changes nothing, whereas the next row's obj has
    // content but no groups key and so clears the list.
    QTest::newRow("a reply with an empty obj keeps the groups")
        << R"({"userDefinedAddressGroup":"华北:北京市"})"
        << R"({"success":true,"obj":{}})" << QStringList{"华北"};
    QTest::newRow("a reply's obj without the key empties them")
        << R"({"userDefinedAddressGroup":"华北:北京市"})"
        << R"({"success":true,"obj":{"x":1}})" << QStringList{};
}

// The cached groups reach the panel when the page is shown; a reply, if the row has one, is handed
// over afterwards and must win over them.
void TestDeliveryPage::groupsHandedToThePanel()
{
    QFETCH(QString, config);
    QFETCH(QString, reply);
    QFETCH(QStringList, shown);
    DeliveryFixture fx(false);
    GlobalData::instance()->setBusinessConfig(config.toUtf8());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.show();
    if (!reply.isEmpty())
        page.handleAddressGroupReply(QJsonDocument::fromJson(reply.toUtf8()).object());
    QComboBox *combo = page.filterWidget()->regionCombo;
    QStringList groups;
    // The last two entries are the separator and 自定义. With two groups the combo has 5 entries and
    // the loop reads 1 and 2; with none it has 3 and the loop does not run.
    for (int i = 1; i < combo->count() - 2; ++i) // between "全部" and the separator
        groups << combo->itemText(i);
    QCOMPARE(groups, shown);
    // Checks the layout that the loop relies on: with a different last entry the bounds above
    // would cut off a group.
    QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("自定义"));
}

NQP_TEST_MAIN(TestDeliveryPage)
#include "tst_deliverypage.moc"
