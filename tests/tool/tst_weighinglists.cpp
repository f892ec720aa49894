// The weighing lists and their dialogs: the shared model (ticks, running
// numbers, captions), the view's copy menu and the check delegate; the
// business configurations and the volume presets against the sandbox gateway
// over HTTPS (checks, paging, add, edit, delete bodies, search, failures,
// the local copy kept until a whole list replaces it);
// the dimension validator; the record edit dialog.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingBusiness.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingTables.h"
#include "tool/WeighingVolume.h"

using namespace WeighingTest;

namespace {

// %1 is the number of the page to fetch, counted from 1. With 120 configurations the tests expect
// pages 1 to 3 to be requested and page 4 not to be, which fits fifty rows a page.
const QString kConfigList = QStringLiteral("/kx_nqp_toolbox/weightService/f16/%1/50");
// %1 is again the page number. 23 presets take two of these pages (20 + 3), although the dialog
// then shows the same rows on three pages of ten.
const QString kPresetList = QStringLiteral("/kx_nqp_toolbox/weightService/f11/%1/20");

// Gateway rows with the ids 3001 to 3000 + n. The sizes are JSON numbers, so a test can see how
// they are turned into stored text; the first row has the length 35, the others 10 + i.
QJsonArray presets(int n)
{
    QJsonArray out;
    for (int i = 1; i <= n; ++i)
        out.append(QJsonObject{{"seqId", QString::number(3000 + i)},
                               {"itemName", QStringLiteral("纸箱%1号").arg(i)},
                               {"itemLength", i == 1 ? 35 : 10 + i},
                               {"itemWidth", 20.5},
                               {"itemHeight", 15}});
    return out;
}

// Gateway rows with the ids 4001 to 4000 + n. The running number is padded to five digits, so row
// 1 has the ten-digit card 7550000001 and row 120 has 7550000120. Local rows with the card
// 7550000000 can therefore be told apart from downloaded ones.
QJsonArray configurations(int n)
{
    QJsonArray out;
    for (int i = 1; i <= n; ++i)
        out.append(
            QJsonObject{{"seqId", QString::number(4000 + i)},
                        {"name", QStringLiteral("配置%1").arg(i)},
                        {"customerCode", QStringLiteral("75500%1").arg(i, 5, 10, QLatin1Char('0'))},
                        {"sourceDeptCode", "755A"},
                        {"employee", "01234567"},
                        {"remark", ""}});
    return out;
}

// Gives one string per result row with its values joined by '|', so a whole result compares
// against a string list, as in "35.00|20.50". A null value and an empty text look the same in it.
QStringList column(DatabaseOperator *db, const QString &sql)
{
    QStringList out;
    for (const QList<QVariant> &row : db->query(sql, false)) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        out << values.join('|');
    }
    return out;
}

// The image of column 0 of a row painted by the delegate.
QImage paintTick(QKXCheckBoxDelegate &delegate, QKXTableView &view, int row)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. Without the fill, two images of the same tick state could
    // differ and the comparisons in delegatePaintsTicks() would mean nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // initFrom() also sets the rectangle, to that of the view, so the fixed 40 by 30 rectangle has
    // to be assigned after it.
    option.initFrom(&view);
    option.rect = QRect(0, 0, 40, 30);
    option.widget = &view;
    delegate.paint(&painter, option, view.model()->index(row, 0));
    return image;
}

} // namespace

// Qt Test runs the private slots, each between init() and cleanup(), and feeds a test from the
// slot of the same name ending in _data. The helpers stand above "private slots:" so that they are
// not run as tests.
class WeighingListsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;

    // Usable only between init() and cleanup(), because m_f is null outside them.
    DatabaseOperator *db() { return m_f->database(); }

    // Inserts n local presets with the server ids 101 to 100 + n, bypassing the gateway. The third
    // has an empty height, which copyMenu() needs as its empty cell. A failed QVERIFY here leaves
    // just this helper; the calling test goes on.
    void addVolumes(int n)
    {
        for (int i = 1; i <= n; ++i)
            QVERIFY(db()->insertWeightVolume({QString::number(100 + i), QStringLiteral("箱%1").arg(i),
                                              "10.00", "20.00", i == 3 ? "" : "30.00"}));
    }

private slots:
    void init()
    {
        // Built anew for each test function and each data row, so tests do not depend on the order
        // they run in.
        m_f.reset(new WeighingFixture);
        // A failed check in init() keeps the test function itself from running.
        QVERIFY(m_f->isValid());
    }

    void cleanup()
    {
        // The tool tip belongs to the whole application. Left over, its text could satisfy the
        // QToolTip::text() check of the next test before the dialog under test has shown anything.
        QToolTip::hideText();
        m_f.reset();
    }

    // ---- shared pieces ----

    void modelTicksAndRefusals()
    {
        addVolumes(5);
        QKXWeightSqlQueryModel model;
        model.setQuery("select * from tb_weight_volume", db()->userDatabase());
        // The tester listens to the model's signals from here on and reports a broken model
        // contract as a failure of this test, so it has to exist before the ticks are changed.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts the change signals: an accepted call must send one, a refused call none.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.isRowTicked(2));
        QVERIFY(model.setData(model.index(2, 0), true, Qt::UserRole));
        QVERIFY(model.isRowTicked(2));
        // The value is not looked at: true unticks a ticked row.
        QVERIFY(model.setData(model.index(2, 0), true, Qt::UserRole));
        QVERIFY(!model.isRowTicked(2));
        // The display and check state roles toggle too, even with an invalid value. This call
        // ticks row 2 and the next one unticks it, so the row ends as it began.
        QVERIFY(model.setData(model.index(2, 0), QVariant(), Qt::DisplayRole));
        QVERIFY(model.setData(model.index(2, 0), QVariant(), Qt::CheckStateRole));
        QVERIFY(!model.isRowTicked(2));
        // Four accepted calls so far, two with UserRole and one with each of the other two roles,
        // make four signals.
        QCOMPARE(changed.size(), 4);
        // Refused are a column other than 0, the edit role and an invalid index. The signal count
        // below must still be 4, so views are not told of a change that did not happen.
        QVERIFY(!model.setData(model.index(2, 1), true, Qt::UserRole));
        QVERIFY(!model.setData(model.index(2, 0), true, Qt::EditRole));
        QVERIFY(!model.setData(QModelIndex(), true, Qt::UserRole));
        QCOMPARE(changed.size(), 4);
        // The flags leave out ItemIsUserCheckable and ItemIsEditable, so the view's standard
        // editing does not start on a cell.
        QCOMPARE(model.flags(model.index(0, 3)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    }

    void runningNumbersAndCaptions()
    {
        addVolumes(5);
        QKXWeightBussinessSqlQueryModel model;
        model.setQuery("select * from tb_weight_volume", db()->userDatabase());
        // This page number counts from 1: with fifty rows a page, page 3 starts at (3 - 1) * 50 +
        // 1 = 101. slot_pageJump(), used further down, counts from 0 instead.
        model.currentPage = 3;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList numbers;
        for (int row = 0; row < 5; ++row)
            numbers << model.index(row, 1).data().toString();
        QCOMPARE(numbers, (QStringList{"101", "102", "103", "104", "105"}));
        // Reading column 0 with UserRole gives the tick as a bool, and a row that was not touched
        // gives false, not an invalid value.
        QCOMPARE(model.index(0, 0).data(Qt::UserRole), QVariant(false));
        // The second argument decides about the copy menu: with false copyMenu() stays null, as
        // checked below, while copyMenu() passes true.
        QKXTableView view(nullptr, false);
        view.setModel(&model);
        // Five captions for four data columns: the fifth is not shown.
        setWeightTableHeaders(&view, {"名称", "长(cm)", "宽(cm)", "高(cm)", "多余"});
        // Captions start at column 3, because the columns before it are the tick, the running
        // number and the hidden column 2. Four captions fill columns 3 to 6.
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("高(cm)"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("序号"));
        // The surplus caption must not add a column: the count stays at 7.
        QCOMPARE(model.columnCount(), 7);
        QVERIFY(view.isColumnHidden(2));
        QVERIFY(!view.copyMenu());
    }

    void copyMenu()
    {
        addVolumes(3);
        QKXWeightSqlQueryModel model;
        // The order is fixed because the test relies on positions: row 1 must be 箱2, and row 2 the
        // preset with the empty height.
        model.setQuery("select * from tb_weight_volume order by seq_id", db()->userDatabase());
        QKXTableView view(nullptr, true);
        view.setModel(&model);
        view.resize(600, 300);
        view.show();
        // visualRect() is used below to find cells, so the view has to be shown and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A known text to start from, so that the first comparison passes only if something was
        // really copied.
        QApplication::clipboard()->setText("before");
        // Has to be called before showCopyMenu(): the timer closes the menu 50 ms later, so a
        // popup that waits for the user cannot hold up the test.
        auto closeMenu = [&] { QTimer::singleShot(50, view.copyMenu(), &QMenu::close); };
        closeMenu();
        // The position picks the cell. copyCurrentCell() takes no argument and works on the cell
        // under the menu opened last, so the two calls belong together in this order.
        view.showCopyMenu(view.visualRect(model.index(1, 3)).center());
        view.copyCurrentCell();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("箱2"));
        // An empty cell leaves the clipboard as it was.
        closeMenu();
        // Column 6 is the height, which addVolumes() leaves empty for the third preset.
        view.showCopyMenu(view.visualRect(model.index(2, 6)).center());
        view.copyCurrentCell();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("箱2"));
        // Below the last row no menu opens.
        view.showCopyMenu(QPoint(10, view.viewport()->height() - 2));
        // No timer was started for this last call, as no menu is expected to open.
        QVERIFY(!view.copyMenu()->isVisible());
    }

    void delegatePaintsTicks()
    {
        addVolumes(2);
        QKXWeightSqlQueryModel model;
        model.setQuery("select * from tb_weight_volume", db()->userDatabase());
        QKXTableView view(nullptr, false);
        view.setModel(&model);
        QKXCheckBoxDelegate delegate(&view);
        delegate.setWeightModel(&model);
        // Row 0 before any tick was set serves as the reference picture of an unticked box.
        const QImage never = paintTick(delegate, view, 0);
        // Clearing a tick that was not set must look the same as a row that was left alone.
        model.setRowTicked(1, false);
        QCOMPARE(paintTick(delegate, view, 1), never);
        model.setData(model.index(0, 0), true, Qt::UserRole);
        const QImage ticked = paintTick(delegate, view, 0);
        QVERIFY(ticked != never);
        // Something is drawn, and it is centred.
        QVERIFY(never != QImage(never.size(), never.format()));
        // (20, 15) is the middle of the 40 by 30 rectangle. One of the two images is enough, since
        // the inside of an unticked box may be white.
        QCOMPARE(ticked.pixel(20, 15) != qRgb(255, 255, 255)
                     || never.pixel(20, 15) != qRgb(255, 255, 255),
                 true);
    }

    // ---- business configurations ----

    void configurationInput_data()
    {
        QTest::addColumn<QStringList>("texts"); // name, card, outlet, employee, remark
        QTest::addColumn<QString>("tip");       // empty: accepted
        // The limit itself is tested from both sides: 100 characters are accepted, and 101 bring
        // the tip.
        const QString remark100(100, QLatin1Char('x'));
        // Three blanks count as an empty name. The other fields are empty too, yet the tip is
        // about the name, so the name is checked first.
        QTest::newRow("name of blanks") << QStringList{"   ", "", "", "", ""} << "名称不能为空！";
        // Card, outlet and employee are all empty here. The expected tip names the card, which
        // fixes the order of the checks: the first failing field wins.
        QTest::newRow("card empty first")
            << QStringList{"A", "", "", "", ""} << "月结卡号不能为空！";
        // 755123456 has nine digits, one short of the ten that the accepted row has. This is a tip
        // of its own, different from the one for an empty card.
        QTest::newRow("card of 9")
            << QStringList{"A", "755123456", "755A", "1", ""} << "月结卡号格式错误！";
        QTest::newRow("outlet empty")
            << QStringList{"A", "7551234567", "", "1", ""} << "网点编码不能为空！";
        QTest::newRow("employee empty")
            << QStringList{"A", "7551234567", "755A", "", ""} << "收派员工号不能为空！";
        QTest::newRow("remark 101")
            << QStringList{"A", "7551234567", "755A", "1", remark100 + "x"} << "最多输入100字符！";
        QTest::newRow("remark 100") << QStringList{"A", "7551234567", "755A", "1", remark100} << "";
    }

    void configurationInput()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, tip);
        QKXWeightBussinessAdd dialog;
        // The dialog is shown without exec(), so the test keeps control and can click while it is
        // open.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setTexts(texts);
        QTest::mouseClick(dialog.findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        if (tip.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The remark comes back with its full length: at the limit nothing is cut off.
            QCOMPARE(dialog.texts().value(4).size(), 100);
        } else {
            // Rejected is also the result of a dialog that nobody has answered yet. It shows just
            // that the save did not go through; which check stopped it is told by the tip below.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QTRY_COMPARE(QToolTip::text(), tip);
        }
    }

    void configurationFieldRules()
    {
        QKXWeightBussinessAdd dialog;
        // The keys arrive one at a time. The letter is dropped and after ten digits the field
        // takes no more: "75a51234567890" leaves 7551234567, without the final 8, 9 and 0.
        QTest::keyClicks(dialog.cardField->lineEdit(), "75a51234567890");
        QCOMPARE(dialog.cardField->text(), QStringLiteral("7551234567"));
        // The outlet field drops the small letter but keeps digits, the blank and the capital
        // letter.
        QTest::keyClicks(dialog.outletField->lineEdit(), "7a5 B");
        QCOMPARE(dialog.outletField->lineEdit()->text(), QStringLiteral("75 B"));
    }

    void configurationPaging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 10 << 1;
        // 120 rows come as 50 + 50 + 20.
        QTest::newRow("three pages") << 120 << 3;
    }

    void configurationPaging()
    {
        QFETCH(int, count);
        QFETCH(int, pages);
        m_f->setAccount({{"configurations", configurations(count)},
                         {"presets", QJsonArray()},
                         {"nextId", 9000}});
        // A local row that the gateway does not know. It must be gone after the download, or the
        // row count below would be one too high.
        QVERIFY(m_f->addConfiguration("1", "stale", "7550000000", "755", "1"));
        QKXWeightBussiness page(db());
        // The page shows the local copy as soon as it is created, before anything is asked of the
        // gateway.
        QCOMPARE(page.model()->rowCount(), 1);
        QTest::mouseClick(page.findChild<QPushButton *>("queryButton"), Qt::LeftButton);
        // Checked straight after the click, before the event loop runs again: the buttons must be
        // locked as soon as the download starts, not when the first reply arrives.
        QVERIFY(!page.findChild<QPushButton *>("addButton")->isEnabled());
        // The last page is waited for first; once it has been asked for, the earlier pages can be
        // counted.
        QTRY_COMPARE(m_f->gateway().requestCount(kConfigList.arg(pages)), 1);
        // The request count rises before the reply is stored. The button being enabled again marks
        // the end of the download, so the checks of the table have to wait for it.
        QTRY_VERIFY(page.findChild<QPushButton *>("addButton")->isEnabled());
        for (int p = 1; p <= pages; ++p)
            QCOMPARE(m_f->gateway().requestCount(kConfigList.arg(p)), 1);
        // The page after the last one is not asked for, so the download stops by the page count
        // and not by meeting an empty page.
        QCOMPARE(m_f->gateway().requestCount(kConfigList.arg(pages + 1)), 0);
        QCOMPARE(m_f->count("tb_weight_bussiness"), count);
        QCOMPARE(page.pager()->totalPages(), uint(pages));
        // The model holds one page of at most fifty rows, while the counter below speaks of the
        // whole table: with 120 configurations, 50 and 120.
        QCOMPARE(page.model()->rowCount(), qMin(count, 50));
        QCOMPARE(page.findChild<QLabel *>("counterLabel")->text(),
                 QStringLiteral("共有:%1  已选:0  ").arg(count));
    }

    // 查询 that gets no whole list keeps the local configurations, for this
    // page and for weighing, whichever page of the download fails and how.
    void configurationKeptWithoutList_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("box");
        // Every box says that the list was not refreshed, after what the
        // gateway said.
        const QString kept = listNotRefreshedText();
        QTest::newRow("no network")
            << 1 << SandboxFault::dropConnection() << QStringLiteral("提示|") + kept;
        QTest::newRow("no JSON") << 1 << SandboxFault::rawBody("<html>502 Bad Gateway</html>")
                                 << QStringLiteral("提示|") + kept;
        // This parses as JSON but is an array at the top instead of an object, so unlike the HTML
        // page it gets a message about the data.
        QTest::newRow("JSON of another kind")
            << 1 << SandboxFault::rawBody(R"(["configurations"])")
            << QStringLiteral("提示|服务器数据异常。\n") + kept;
        QTest::newRow("refused") << 1 << SandboxFault::failure("0999", QStringLiteral("系统繁忙"))
                                 << QStringLiteral("提示|系统繁忙\n") + kept;
        // The reply claims success and gives a page count, but has no "lists". It must not be
        // taken for an empty list, which would wipe the local rows.
        QTest::newRow("no list")
            << 1
            << SandboxFault::rawBody(
                   R"({"success":true,"errorCode":"","errorMessage":"","obj":{"pages":1}})")
            << QStringLiteral("提示|") + kept;
        // From here on page 1 has arrived whole before page 2 fails. Its fifty rows must not reach
        // the table, so the download has to be gathered first and stored at the end.
        QTest::newRow("second page lost")
            << 2 << SandboxFault::dropConnection() << QStringLiteral("提示|") + kept;
        QTest::newRow("second page HTTP 500")
            << 2 << SandboxFault::httpStatus(500) << QStringLiteral("提示|") + kept;
        QTest::newRow("second page refused")
            << 2 << SandboxFault::failure("0999", QStringLiteral("系统繁忙"))
            << QStringLiteral("提示|系统繁忙\n") + kept;
        // rewritten() passes the gateway's normal reply to the function, which changes it in
        // place. The reply still reports success; just its content is gone.
        QTest::newRow("second page obj {}")
            << 2 << SandboxFault::rewritten([](QJsonObject &reply) { reply["obj"] = QJsonObject(); })
            << QStringLiteral("提示|") + kept;
        QTest::newRow("second page without its list")
            << 2 << SandboxFault::rewritten([](QJsonObject &reply) {
                   // toObject() gives a copy, so the changed object has to be put back into the
                   // reply afterwards.
                   QJsonObject obj = reply.value("obj").toObject();
                   obj.remove("lists");
                   reply["obj"] = obj;
               })
            << QStringLiteral("提示|") + kept;
        QTest::newRow("second page a row short")
            << 2 << SandboxFault::rewritten([](QJsonObject &reply) {
                   QJsonObject obj = reply.value("obj").toObject();
                   QJsonArray lists = obj.value("lists").toArray();
                   // Everything in this reply is well formed and successful. Only the number of
                   // rows, 49 on this page and 119 in all instead of 120, gives the loss away.
                   lists.removeLast();
                   obj["lists"] = lists;
                   reply["obj"] = obj;
               })
            << QStringLiteral("提示|") + kept;
    }

    void configurationKeptWithoutList()
    {
        QFETCH(int, failingPage);
        QFETCH(SandboxFault, fault);
        QFETCH(QString, box);
        // 120 rows make three pages, so a failure on page 2 falls in the middle of the download.
        m_f->setAccount(
            {{"configurations", configurations(120)}, {"presets", QJsonArray()}, {"nextId", 9000}});
        // The card of this first local row is the one the weighing page is expected to show after
        // the failed download.
        QVERIFY(m_f->addConfiguration("1", QStringLiteral("南山仓日常件"), "7550000000", "755A", "01"));
        QVERIFY(m_f->addConfiguration("2", QStringLiteral("宝安仓大件"), "7550000002", "755B", "02"));
        // The fault is set for one page's path, so the other pages answer normally.
        m_f->gateway().setFault(kConfigList.arg(failingPage), fault);
        if (!box.isEmpty())
            answerBoxes(1);
        QKXWeightBussiness page(db());
        QTest::mouseClick(page.findChild<QPushButton *>("queryButton"), Qt::LeftButton);
        // At least one, because the test does not lay down how often a failing page is asked for.
        QTRY_VERIFY(m_f->gateway().requestCount(kConfigList.arg(failingPage)) >= 1);
        // The button being enabled again shows that the failed download has been wound up, and
        // that the user can try again.
        QTRY_VERIFY(page.findChild<QPushButton *>("queryButton")->isEnabled());
        // The whole list is compared, so a second box for the same failure would fail the test.
        QCOMPARE(shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        // Still the two local rows. Had page 1 been stored on its own, there would be 50 or 52.
        QCOMPARE(m_f->count("tb_weight_bussiness"), 2);
        QCOMPARE(page.model()->rowCount(), 2);
        QCOMPARE(page.findChild<QLabel *>("counterLabel")->text(),
                 QStringLiteral("共有:2  已选:0  "));
        // Weighing still has the card number.
        QKXWeightAction weighing(db());
        QCOMPARE(weighing.findChild<QLineEdit *>("cardEdit")->text(), QStringLiteral("7550000000"));
        // The network back: the gateway's whole list replaces them.
        m_f->gateway().clearFaults();
        QTest::mouseClick(page.findChild<QPushButton *>("queryButton"), Qt::LeftButton);
        // Page 3 is the last page. A total of one request also shows that the failed download
        // stopped before it.
        QTRY_COMPARE(m_f->gateway().requestCount(kConfigList.arg(3)), 1);
        QTRY_VERIFY(page.findChild<QPushButton *>("queryButton")->isEnabled());
        QCOMPARE(m_f->count("tb_weight_bussiness"), 120);
        // The weighing page was created while the old rows were in the table, so it has to be told
        // to read them again. The old card 7550000000 is in none of the downloaded rows, which
        // start at 7550000001.
        weighing.refreshConfigurations();
        QVERIFY(weighing.findChild<QLineEdit *>("cardEdit")->text()
                != QStringLiteral("7550000000"));
    }

    void configurationAddEditDelete()
    {
        m_f->setAccount(
            {{"configurations", configurations(3)}, {"presets", QJsonArray()}, {"nextId", 9000}});
        QKXWeightBussiness page(db());
        QTest::mouseClick(page.findChild<QPushButton *>("queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->count("tb_weight_bussiness"), 3);
        // The rows can be in the table before the page is idle again. The next request is sent
        // only when the page is free, here and after each step below.
        QTRY_VERIFY(!page.isBusy());

        // The texts go in the order name, card, outlet, employee, remark. sendAdd() is called
        // directly, without the input dialog and its checks.
        page.sendAdd({"龙华仓", "7559998888", "755LH", "0099", "夜班"});
        QTRY_COMPARE(m_f->count("tb_weight_bussiness"), 4);
        const QJsonObject added =
            QJsonDocument::fromJson(
                m_f->gateway().lastRequest("/kx_nqp_toolbox/weightService/f15").body)
                .object();
        QCOMPARE(added.value("customerCode").toString(), QStringLiteral("7559998888"));
        QTRY_VERIFY(!page.isBusy());
        // The id 9000 is the account's nextId, so the local row takes its server id from the
        // gateway's reply and is not stored without one.
        QCOMPARE(
            column(
                db(),
                "select ser_seq_id,bussiness_name,orignDeptCode,remark from tb_weight_bussiness where bussiness_name = '龙华仓'"),
            QStringList{"9000|龙华仓|755LH|夜班"});

        // Edit needs exactly one ticked row.
        QTest::mouseClick(page.findChild<QPushButton *>("editButton"), Qt::LeftButton);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("请选择一条数据！"));
        // The row to change is named by its server id and need not be ticked.
        page.sendEdit("9000", {"龙华仓二号", "7559998888", "755LH", "0099", ""});
        QTRY_COMPARE(
            column(db(),
                   "select bussiness_name from tb_weight_bussiness where ser_seq_id = '9000'"),
            QStringList{"龙华仓二号"});
        QTRY_VERIFY(!page.isBusy());

        // A refused save changes nothing.
        WeighingTest::answerBoxes(1);
        // The card 123 would not get past the input dialog, but sendEdit() goes around it, so the
        // refusal comes from the gateway and its message appears in the box.
        page.sendEdit("9000", {"龙华仓二号", "123", "755LH", "0099", ""});
        QTRY_COMPARE(shownBoxes(), QStringList{QStringLiteral("提示|月结卡号必须为10位数字")});
        QTRY_VERIFY(!page.isBusy());

        // Delete with nothing ticked asks nothing.
        QTest::mouseClick(page.findChild<QPushButton *>("deleteButton"), Qt::LeftButton);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("请选择至少一条数据！"));
        // Tick three (one id with a quote), delete.
        QVERIFY(db()->exec("update tb_weight_bussiness set ser_seq_id = 'x\"1' where ser_seq_id = '4001'"));
        // The ticks are written straight into the table, and the delete still finds three rows. It
        // therefore goes by select_status and not by what the page last displayed.
        QVERIFY(db()->exec(
                    "update tb_weight_bussiness set select_status = 1 where ser_seq_id in ('x\"1','4002','9000')"));
        WeighingTest::answerBoxes(1);
        QTest::mouseClick(page.findChild<QPushButton *>("deleteButton"), Qt::LeftButton);
        // Can be read without waiting, since the click returns only after the question has been
        // answered.
        QCOMPARE(shownBoxes().last(), QStringLiteral("提示|确定删除3条数据？"));
        QTRY_COMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f18"), 1);
        // The body is a bare JSON array of ids. That it parses shows that the quote in x"1 was
        // escaped and not pasted into the text.
        const QJsonDocument body = QJsonDocument::fromJson(
            m_f->gateway().lastRequest("/kx_nqp_toolbox/weightService/f18").body);
        QVERIFY(body.isArray());
        QStringList ids;
        for (const QJsonValue &v : body.array())
            ids << v.toString();
        // Sorted because the order in which the ids are sent does not matter.
        ids.sort();
        QCOMPARE(ids, (QStringList{"4002", "9000", "x\"1"}));
        // The gateway knew two of them; those rows go.
        QTRY_COMPARE(m_f->count("tb_weight_bussiness"), 2);
        // Four rows less the two the gateway confirmed. The row renamed to x"1 was sent but not
        // named in the reply, so it stays along with 4003.
        QCOMPARE(column(db(), "select ser_seq_id from tb_weight_bussiness order by ser_seq_id"),
                 (QStringList{"4003", "x\"1"}));
    }

    void configurationReplyIdShapes_data()
    {
        QTest::addColumn<QString>("shape"); // of the ids in the edit's and the delete's replies
        // True where the reply names the row that was sent, so that the change reaches the table.
        QTest::addColumn<bool>("named");
        QTest::newRow("text") << "text" << true;
        QTest::newRow("number") << "number" << true;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("empty text") << "empty" << false;
        QTest::newRow("object") << "object" << false;
        QTest::newRow("array") << "array" << false;
        QTest::newRow("another id") << "another" << false;
    }

    // The replies of an edit and a delete name their rows by server id, as
    // text or as a number. A reply that names none changes no row, not even a
    // row without a server id of its own; one that names a row the request did
    // not send (the other row) changes that row neither.
    void configurationReplyIdShapes()
    {
        QFETCH(QString, shape);
        QFETCH(bool, named);
        // With idsAsNumbers the gateway itself writes its ids as numbers; the shapes it would not
        // produce are made by the faults below.
        m_f->setAccount({{"configurations", configurations(2)},
                         {"presets", QJsonArray()},
                         {"nextId", 9000},
                         {"idsAsNumbers", shape == "number"}});
        QKXWeightBussiness page(db());
        QTest::mouseClick(page.findChild<QPushButton *>("queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->count("tb_weight_bussiness"), 2);
        QTRY_VERIFY(!page.isBusy());
        // Added after the download, which replaces the whole table. This row has no server id, so
        // a reply with a null or empty id would match it if ids were compared without a check.
        QVERIFY(m_f->addConfiguration("", QStringLiteral("无编号配置"), "7550000009", "755Z", "09"));
        // "text" and "number" are not in this table; for them the gateway's own replies are used.
        const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                               {"empty", QString()},
                                               {"object", QJsonObject{{"id", 1}}},
                                               {"array", QJsonArray{"4001"}},
                                               {"another", "4002"}};
        if (other.contains(shape)) {
            const QJsonValue id = other.value(shape);
            // The delete of the other row is answered with the one edited.
            const QJsonValue deleted = shape == "another" ? QJsonValue("4001") : id;
            // The edit's reply carries the id as seqId inside obj. The value is captured by copy,
            // because the function runs later, when this block has been left.
            m_f->gateway().setFault("/kx_nqp_toolbox/weightService/f17",
                                    SandboxFault::rewritten([id](QJsonObject &reply) {
                                        QJsonObject obj = reply.value("obj").toObject();
                                        obj["seqId"] = id;
                                        reply["obj"] = obj;
                                    }));
            // The delete's reply has an array of ids as its obj, so the same odd value is placed
            // there as the single element.
            m_f->gateway().setFault("/kx_nqp_toolbox/weightService/f18",
                                    SandboxFault::rewritten([deleted](QJsonObject &reply) {
                                        reply["obj"] = QJsonArray{deleted};
                                    }));
        }
        // ifnull() turns a null id into empty text, so the row without an id reads "|无编号配置" and is
        // sorted first.
        const QString names = "select ifnull(ser_seq_id, '') || '|' || bussiness_name from "
                              "tb_weight_bussiness order by ser_seq_id";
        page.sendEdit("4001", {QStringLiteral("配置一改"), "7550000001", "755A", "01", ""});
        QTRY_COMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f17"), 1);
        QTRY_VERIFY(!page.isBusy());
        // With a reply that names no sent row, 4001 keeps its old name. In the "another" case 4002
        // is named, and it must not take over the new name either.
        QCOMPARE(column(db(), names),
                 (QStringList{QStringLiteral("|无编号配置"),
                              named ? QStringLiteral("4001|配置一改") : QStringLiteral("4001|配置1"),
                              QStringLiteral("4002|配置2")}));

        // The comparison gives 1 or 0, so one statement ticks 4002 and clears the tick of 4001.
        QVERIFY(db()->exec("update tb_weight_bussiness set select_status = (ser_seq_id = '4002')"));
        WeighingTest::answerBoxes(1);
        QTest::mouseClick(page.findChild<QPushButton *>("deleteButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f18"), 1);
        QTRY_VERIFY(!page.isBusy());
        QStringList left{QStringLiteral("|无编号配置"),
                         named ? QStringLiteral("4001|配置一改") : QStringLiteral("4001|配置1")};
        // 4002 goes only if the reply names it. In the "another" case the reply names 4001, which
        // was not sent for deletion, so both rows stay.
        if (!named)
            left << QStringLiteral("4002|配置2");
        QCOMPARE(column(db(), names), left);
    }

    // The same shapes and the same expectations serve both lists.
    void presetReplyIdShapes_data() { configurationReplyIdShapes_data(); }

    // The same for the volume presets.
    void presetReplyIdShapes()
    {
        QFETCH(QString, shape);
        QFETCH(bool, named);
        m_f->setAccount({{"configurations", QJsonArray()},
                         {"presets", presets(2)},
                         {"nextId", 9000},
                         {"idsAsNumbers", shape == "number"}});
        QKXVolume dialog(db());
        // No click is needed here: the dialog starts its download when it is created.
        QTRY_COMPARE(m_f->count("tb_weight_volume"), 2);
        QTRY_VERIFY(!dialog.isBusy());
        // As with the configurations, the row without a server id can be added only once the
        // download has replaced the table.
        QVERIFY(db()->insertWeightVolume({"", QStringLiteral("无编号箱"), "1.00", "1.00", "1.00"}));
        const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                               {"empty", QString()},
                                               {"object", QJsonObject{{"id", 1}}},
                                               {"array", QJsonArray{"3001"}},
                                               {"another", "3002"}};
        if (other.contains(shape)) {
            const QJsonValue id = other.value(shape);
            // The delete of the other row is answered with the one edited.
            const QJsonValue deleted = shape == "another" ? QJsonValue("3001") : id;
            // The reply to an edit is changed here and the reply to a delete below; the places of
            // the ids are the same as for the configurations.
            m_f->gateway().setFault("/kx_nqp_toolbox/weightService/f12",
                                    SandboxFault::rewritten([id](QJsonObject &reply) {
                                        QJsonObject obj = reply.value("obj").toObject();
                                        obj["seqId"] = id;
                                        reply["obj"] = obj;
                                    }));
            m_f->gateway().setFault("/kx_nqp_toolbox/weightService/f14",
                                    SandboxFault::rewritten([deleted](QJsonObject &reply) {
                                        reply["obj"] = QJsonArray{deleted};
                                    }));
        }
        const QString names = "select ifnull(ser_seq_id, '') || '|' || cargo_name from "
                              "tb_weight_volume order by ser_seq_id";
        dialog.sendEdit("3001", {QStringLiteral("大纸箱"), "61", "50", "40"});
        QTRY_COMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f12"), 1);
        QTRY_VERIFY(!dialog.isBusy());
        // The expected first row is used twice: the delete that follows must leave it alone,
        // whatever its reply names.
        const QString first = named ? QStringLiteral("3001|大纸箱") : QStringLiteral("3001|纸箱1号");
        QCOMPARE(column(db(), names),
                 (QStringList{QStringLiteral("|无编号箱"), first, QStringLiteral("3002|纸箱2号")}));
        QVERIFY(db()->exec("update tb_weight_volume set select_status = (ser_seq_id = '3002')"));
        WeighingTest::answerBoxes(1);
        // The slot is called directly. It asks before deleting, so the answer has to be arranged
        // before the call.
        dialog.slotDelete();
        QTRY_COMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f14"), 1);
        QTRY_VERIFY(!dialog.isBusy());
        QStringList left{QStringLiteral("|无编号箱"), first};
        // Unless the reply names 3002, that row stays in the local list.
        if (!named)
            left << QStringLiteral("3002|纸箱2号");
        QCOMPARE(column(db(), names), left);
    }

    void tickAllThenPageJump()
    {
        // Sixty rows fill one page of fifty and leave ten for the second, so ticks can be tested
        // across a page change.
        for (int i = 1; i <= 60; ++i)
            QVERIFY(m_f->addConfiguration(QString::number(5000 + i), QStringLiteral("配置%1").arg(i),
                                          "7551234567", "755A", "1"));
        QKXWeightBussiness page(db());
        QAbstractItemModelTester tester(page.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The box in the header ticks the whole table and not just the fifty rows shown, hence 60
        // in the counter.
        page.on_headerView_checkBox_clicked(true);
        QCOMPARE(page.findChild<QLabel *>("counterLabel")->text(),
                 QStringLiteral("共有:60  已选:60  "));
        // Pages count from 0 here, so this is the second page with rows 51 to 60.
        page.slot_pageJump(1);
        QCOMPARE(page.model()->rowCount(), 10);
        for (int row = 0; row < 10; ++row)
            QVERIFY(page.model()->isRowTicked(row));
        // One row unticked on page 2 shows unticked after coming back.
        page.model()->setData(page.model()->index(3, 0), false, Qt::UserRole);
        // setData() unticks the row in the model, and this call then tells the page which cell was
        // clicked. The order matters: the counter below has to see the tick already gone.
        page.slot_checkBoxClicked(page.model()->index(3, 0));
        QCOMPARE(page.findChild<QLabel *>("counterLabel")->text(),
                 QStringLiteral("共有:60  已选:59  "));
        // Going to the first page and back loads other rows in between, so the tick of row 3 must
        // be kept by something that outlasts the page shown. Row 4 shows that the other ticks are
        // kept as well.
        page.slot_pageJump(0);
        page.slot_pageJump(1);
        QVERIFY(!page.model()->isRowTicked(3));
        QVERIFY(page.model()->isRowTicked(4));
    }

    // ---- volume presets ----

    void validator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Invalid rather than Intermediate matters: a line edit refuses a key that leads to
        // Invalid but lets Intermediate text stand, so 301 could otherwise be typed.
        QTest::newRow("301") << "301" << int(QValidator::Invalid);
        // The value is in range, but the third decimal is one more than the two allowed.
        QTest::newRow("12.345") << "12.345" << int(QValidator::Invalid);
        // The upper limit belongs to the range.
        QTest::newRow("300") << "300" << int(QValidator::Acceptable);
        QTest::newRow("100.01") << "100.01" << int(QValidator::Acceptable);
        QTest::newRow("letters") << "1a" << int(QValidator::Invalid);
    }

    void validator()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QKXDoubleValidator v(0, 300, 2);
        // validate() takes the cursor position by reference, so it needs a variable.
        int pos = text.size();
        QCOMPARE(int(v.validate(text, pos)), state);
    }

    void presetInput_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("tip");
        // A sum of exactly 300 is still accepted.
        QTest::newRow("100 100 100") << QStringList{"箱", "100", "100", "100"} << "";
        // Each size is far below 300, but together they make 300.01, so the sum is checked apart
        // from the single fields.
        QTest::newRow("100 100 100.01")
            << QStringList{"箱", "100", "100", "100.01"} << "长宽高相加不能超过300cm！";
        QTest::newRow("no name") << QStringList{"", "1", "1", "1"} << "名称不能为空！";
        QTest::newRow("no width") << QStringList{"箱", "1", "", "1"} << "宽不能为空！";
    }

    void presetInput()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, tip);
        QKXVolumeAdd dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setTexts(texts);
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        // The result can be compared at once, while the tip may appear a little later and is
        // waited for.
        QCOMPARE(dialog.result(), int(tip.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        if (!tip.isEmpty())
            QTRY_COMPARE(QToolTip::text(), tip);
    }

    void presetDownloadAndSearch()
    {
        m_f->setAccount(
            {{"configurations", QJsonArray()}, {"presets", presets(23)}, {"nextId", 9000}});
        // Like the stale configuration, this local row must disappear when the whole list arrives.
        QVERIFY(db()->insertWeightVolume({"old", "旧的", "1.00", "1.00", "1.00"}));
        QKXVolume dialog(db());
        QTRY_COMPARE(m_f->gateway().requestCount(kPresetList.arg(2)), 1);
        QTRY_VERIFY(!dialog.isBusy());
        QCOMPARE(m_f->gateway().requestCount(kPresetList.arg(1)), 1);
        QCOMPARE(m_f->gateway().requestCount(kPresetList.arg(3)), 0);
        // The 23 downloaded rows alone, without the row "old".
        QCOMPARE(m_f->count("tb_weight_volume"), 23);
        // 23 rows at ten a page make three pages, although the download needed two requests of up
        // to twenty rows.
        QCOMPARE(dialog.pager()->totalPages(), 3u);
        QCOMPARE(dialog.model()->rowCount(), 10);
        // The gateway sent the numbers 35 and 20.5; they are stored as text with two decimals.
        QCOMPARE(
            column(
                db(),
                "select cargo_length,cargo_width from tb_weight_volume where ser_seq_id = '3001'"),
            QStringList{"35.00|20.50"});
        // Search: contains, as a value (a "%" is no wildcard).
        auto *search = dialog.findChild<QLineEdit *>("searchEdit");
        search->insert(QStringLiteral("2号")); // as an input method commits it
        QTest::keyClick(search, Qt::Key_Return);
        // A search narrows the whole table and not just the page shown, and the pager follows:
        // three hits fit on one page.
        QCOMPARE(dialog.model()->rowCount(), 3); // 2号, 12号, 22号
        QCOMPARE(dialog.pager()->totalPages(), 1u);
        search->setText("%");
        dialog.slotSearch();
        // Taken as a wildcard, "%" would have matched all 23 presets.
        QCOMPARE(dialog.model()->rowCount(), 0);
        // With no hit the pager still shows one page, not zero.
        QCOMPARE(dialog.pager()->totalPages(), 1u);
        // A double click hands the row back.
        search->clear();
        // The search has to be run again after the field is cleared, so that there is a row to
        // double click.
        dialog.slotSearch();
        dialog.slotTableViewDoubleClicked(dialog.model()->index(0, 3));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The four values are name, length, width and height, starting with the name from column
        // 3.
        QCOMPARE(dialog.chosenVolume.size(), 4);
        QCOMPARE(dialog.chosenVolume.value(0), dialog.model()->index(0, 3).data().toString());
        // The height 15 from the gateway comes back in its stored form with two decimals.
        QCOMPARE(dialog.chosenVolume.value(3), QStringLiteral("15.00"));
    }

    void presetAddEditDelete()
    {
        m_f->setAccount(
            {{"configurations", QJsonArray()}, {"presets", presets(2)}, {"nextId", 9000}});
        QKXVolume dialog(db());
        QTRY_COMPARE(m_f->count("tb_weight_volume"), 2);
        QTRY_VERIFY(!dialog.isBusy());
        dialog.sendAdd({"大箱", "60", "50", "40"});
        QTRY_COMPARE(m_f->count("tb_weight_volume"), 3);
        QTRY_VERIFY(!dialog.isBusy());
        // The size was entered as "60" and is stored as 60.00, like the downloaded ones. The id
        // 9000 comes from nextId.
        QCOMPARE(
            column(db(), "select cargo_length from tb_weight_volume where ser_seq_id = '9000'"),
            QStringList{"60.00"});
        dialog.sendEdit("9000", {"大箱", "61", "50", "40"});
        QTRY_COMPARE(
            column(db(), "select cargo_length from tb_weight_volume where ser_seq_id = '9000'"),
            QStringList{"61.00"});
        QTRY_VERIFY(!dialog.isBusy());
        QVERIFY(db()->exec(
                    "update tb_weight_volume set select_status = 1 where ser_seq_id in ('3001','9000')"));
        WeighingTest::answerBoxes(1);
        dialog.slotDelete();
        // Three presets less the two ticked ones.
        QTRY_COMPARE(m_f->count("tb_weight_volume"), 1);
        QCOMPARE(QJsonDocument::fromJson(
                     m_f->gateway().lastRequest("/kx_nqp_toolbox/weightService/f14").body)
                     .array()
                     .size(),
                 2);
        QTRY_VERIFY(!dialog.isBusy());
        // The text is used as a table name with a condition. No ticked row may be left over, or
        // the next delete would include it.
        QCOMPARE(m_f->count("tb_weight_volume where select_status = 1"), 0);
        // A refused reply leaves the local copy.
        WeighingTest::answerBoxes(1);
        // The fault is set on the path that adds a preset; the download and the delete done before
        // are not touched by it.
        m_f->gateway().setFault("/kx_nqp_toolbox/weightService/f10",
                                SandboxFault::failure("0999", "系统繁忙"));
        dialog.sendAdd({"小箱", "1", "1", "1"});
        // The box has just the gateway's message. The sentence about the list not being refreshed
        // belongs to a failed download.
        QTRY_COMPARE(shownBoxes().last(), QStringLiteral("提示|系统繁忙"));
        QCOMPARE(m_f->count("tb_weight_volume"), 1);
    }

    // ---- record edit dialog ----

    void recordEdit()
    {
        // A configuration with the name, card, outlet and employee of the record below, so that
        // loadRecord() can find the name in the box.
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        QList<QVariant> row;
        // One text per column, in the order that the QKXDataReviewEdit constants index. The values
        // agree with each other: 10 * 10 * 30 = 3000 for the volume and 3000 / 6000 = 0.500 for
        // the volumetric weight.
        const QStringList values{"0",
                                 "7",
                                 "",
                                 "",
                                 "2",
                                 "1234567890",
                                 "1,2",
                                 "南山仓日常件",
                                 "7551234567",
                                 "755A",
                                 "01234567",
                                 "",
                                 "3",
                                 "2.5",
                                 "1",
                                 "0.500",
                                 "10",
                                 "10",
                                 "30",
                                 "3000.00",
                                 "2026-12-13 10:00:00",
                                 "",
                                 "2",
                                 "2"};
        for (const QString &v : values)
            row << v;
        QKXDataReviewEdit dialog(db());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.loadRecord(row);
        QCOMPARE(dialog.configBox->currentText(), QStringLiteral("南山仓日常件"));
        // While a configuration is chosen its card number cannot be typed over.
        QVERIFY(dialog.cardEdit->isReadOnly());
        QCOMPARE(dialog.expressBox->currentText(), QStringLiteral("次日达"));
        QVERIFY(dialog.lightBox->isChecked());
        // Works on a copy, because saveRecord() writes into the list it is given and the original
        // is needed for the comparison.
        QList<QVariant> saved = row;
        dialog.saveRecord(saved);
        // Loading and saving without an edit must change no column, and no number format either:
        // 2.5 stays as it is and 0.500 keeps its zeros.
        QCOMPARE(saved, row);

        // Sizes and volumetric weight.
        dialog.lengthEdit->clear();
        // Keys are typed instead of setting the text, so the field reports the edit as it would
        // for a user.
        QTest::keyClicks(dialog.lengthEdit, "10");
        dialog.widthEdit->clear();
        QTest::keyClicks(dialog.widthEdit, "20");
        // The height 30 is still the one from the record: 10 * 20 * 30 = 6000, and 6000 / 6000
        // gives 1.000 below.
        QCOMPARE(dialog.volumeEdit->text(), QStringLiteral("6000.00"));
        QCOMPARE(dialog.lightWeightEdit->text(), QStringLiteral("1.000"));
        // A volume typed by hand no longer follows from the sizes, so the length is emptied
        // instead of being left to contradict it.
        QTest::keyClicks(dialog.volumeEdit, "1");
        QVERIFY(dialog.lengthEdit->text().isEmpty());

        // Checks with 轻抛称重 ticked.
        dialog.lengthEdit->setText("100");
        dialog.widthEdit->setText("100");
        // 100 + 100 + 101 = 301, one above the limit for the sum.
        dialog.heightEdit->setText("101");
        WeighingTest::answerBoxes(1);
        QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
        QCOMPARE(shownBoxes().last(), QStringLiteral("提示|长宽高相加不能超过300cm！"));
        // The failed check leaves the dialog open and its result unchanged.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // With the volume empty, the next message is about the volume and no longer about the sum.
        dialog.volumeEdit->setText("");
        WeighingTest::answerBoxes(1);
        QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
        QCOMPARE(shownBoxes().last(), QStringLiteral("提示|体积不合法！"));
        // The sizes are entered again; their sum is now exactly 300, which is accepted.
        dialog.lengthEdit->setText("100");
        dialog.widthEdit->setText("100");
        dialog.heightEdit->setText("100");
        QTest::mouseClick(dialog.saveSubmitButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Both save buttons close the dialog with Accepted, so the caller has to read this flag to
        // learn that the record is also to be submitted.
        QVERIFY(dialog.submitRequested);

        // Unticked: no volumetric weight stored; "-----" unlocks the card.
        dialog.lightBox->click();
        QVERIFY(dialog.lightWeightEdit->text().isEmpty());
        // Entry 0 is "-----", meaning no configuration. The card of the former one is cleared as
        // well, so it cannot stay behind unnoticed.
        dialog.configBox->setCurrentIndex(0);
        QVERIFY(!dialog.cardEdit->isReadOnly());
        QVERIFY(dialog.cardEdit->text().isEmpty());
        // With no child number left, the parcel quantity is expected to be saved as 1, not as 0.
        dialog.childEdit->setText("");
        dialog.expressBox->setCurrentIndex(0);
        // The list still has the values of the first save, so fields that are now empty have to be
        // overwritten and not skipped.
        dialog.saveRecord(saved);
        QCOMPARE(saved.at(QKXDataReviewEdit::IsLightWeight).toString(), QStringLiteral("0"));
        QCOMPARE(saved.at(QKXDataReviewEdit::LightWeight).toString(), QString());
        QCOMPARE(saved.at(QKXDataReviewEdit::ParcelQuantity).toString(), QStringLiteral("1"));
        // The name is stored as shown in the box, while the first entry of the express box is
        // stored as empty text.
        QCOMPARE(saved.at(QKXDataReviewEdit::BusinessName).toString(), QStringLiteral("-----"));
        QCOMPARE(saved.at(QKXDataReviewEdit::ExpressType).toString(), QString());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the code that moc generates for it is included
// below, after the class definition.
NQP_TEST_MAIN(WeighingListsTest)
#include "tst_weighinglists.moc"
