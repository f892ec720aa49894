// The goods panel against the sandbox gateway over HTTPS (name suggestions,
// contraband check) and its rules as tables.

#include "TableTranslator.h"
#include "WaitBounds.h"
#include "support/OrderFormFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "communication/HttpCommObject.h"
#include "database/OrderRecord.h"
#include "orderform/GoodsRules.h"
#include "orderform/goods_child_widget.h"
#include "orderform/goods_widget.h"
#include "platform/DialogAnswers.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <memory>

namespace {

using Country = GoodsRules::Country;
// Each country pairs a display name with a code. Messages quote the name, as in 电池在美国属于违禁品, while
// requests send the code, as in "desCountry":"US".
const Country kChina{QStringLiteral("中国"), QStringLiteral("CN")};
const Country kUsa{QStringLiteral("美国"), QStringLiteral("US")};
const Country kHongKong{QStringLiteral("中国香港"), QStringLiteral("HK")};
const Country kMacao{QStringLiteral("中国澳门"), QStringLiteral("MO")};
const Country kTaiwan{QStringLiteral("中国台湾"), QStringLiteral("TW")};
// The sandbox gateway counts requests, records bodies and injects faults by path, so a fault set
// on one of these two paths stays off the other.
const QString kSearchPath = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f60");
const QString kCheckPath = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f61");

using GoodsList = std::vector<std::unique_ptr<OrderGoodsRecord>>;

// Count comes before price and unit here, and all six parameters are QString, so swapped arguments
// still compile. goodsNo and lineCount are not set; a test that needs goodsNo assigns it
// afterwards.
std::unique_ptr<OrderGoodsRecord> goods(const QString &name, const QString &code,
                                        const QString &attribute, const QString &count,
                                        const QString &price = QString(),
                                        const QString &unit = QString())
{
    auto g = std::make_unique<OrderGoodsRecord>();
    g->name = name;
    g->code = code;
    g->attribute = attribute;
    g->count = count;
    g->price = price;
    g->unit = unit;
    return g;
}

// Folds number, caption and name of each line into one string, such as "2|商品名称2:|C", so a single
// list comparison catches a line that kept its old number or caption after a deletion.
QStringList captions(goods_widget &panel)
{
    QStringList out;
    const QList<goods_child_widget *> lines = panel.lines();
    for (goods_child_widget *line : lines)
        out << QString::number(line->number()) + QLatin1Char('|')
                   + line->nameField()->captionLabel()->text() + QLatin1Char('|') + line->name();
    return out;
}

// Setting the edit text alone is not enough; the Return key is what starts the search. Callers
// check the request count and the filled lists straight after this returns, so they rely on the
// search finishing within the key press.
void typeName(goods_child_widget *line, const QString &name)
{
    QComboBox *box = line->nameField()->comboBox();
    box->setFocus();
    box->setEditText(name);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// Drives real goods panels against a sandbox gateway and checks the pure functions of GoodsRules
// through data tables. Panels are built with 3, the flow and no parent; flow 0 is domestic, 1 is
// Hmt and 2 is international. The panel calls are expected to have finished their request when
// they return, so results are compared without waiting. Message boxes are read back from the
// fixture as "title|text".
class GoodsPanelTest : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test, so request counts, faults and shown boxes start fresh. Panels are
    // locals of the test functions and are therefore gone before cleanup() releases the fixture.
    std::unique_ptr<OrderFormFixture> fx;

private slots:
    // Qt Test runs this before each test function and again before each row of a data-driven one,
    // so rows cannot affect each other through the gateway.
    void init()
    {
        fx.reset(new OrderFormFixture);
        QVERIFY(fx->isValid());
        // Answers are queued ahead because the boxes come up inside calls such as checkInput(),
        // where the test has no chance to respond. Ten is ample: no test here expects more than
        // one box.
        for (int i = 0; i < 10; ++i)
            DialogAnswers::queueMessageBox(0);
    }

    void cleanup()
    {
        // The language lives in a singleton that outlasts the test. It is reset here and not at
        // the end of the test that changes it, because a failing QCOMPARE returns from the test
        // function early while cleanup() still runs.
        GlobalData::instance()->language = 0;
        fx.reset();
    }

    // Return in the name field asks the gateway; the first suggestion is
    // picked and its units fill the unit list. The window is told to lock
    // its buttons around the request.
    void suggestionsFillTheLine()
    {
        goods_widget panel(3, 2, nullptr);
        // The second country is the destination; its code is what the search sends as desCountry.
        panel.setCountries(kChina, kUsa);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The spy must exist before the name is typed, or the first of the two signals would be
        // missed.
        QSignalSpy busy(&panel, &goods_widget::signalSearchGoodsName);
        goods_child_widget *line = panel.lines().first();
        typeName(line, QStringLiteral("手机"));
        QCOMPARE(fx->gateway().requestCount(kSearchPath), 1);
        // Compared byte for byte, so key order and the absence of spaces count here, unlike in
        // contrabandAnswers(), which compares parsed objects.
        QCOMPARE(fx->gateway().lastRequest(kSearchPath).body,
                 QByteArray(R"({"desCountry":"US","goodsName":"手机"})"));
        // One signal before the request carries false to lock the buttons, one after it carries
        // true to release them.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), false);
        QCOMPARE(busy.at(1).at(0).toBool(), true);
        QComboBox *names = line->nameField()->comboBox();
        QCOMPARE(names->count(), 2);
        QCOMPARE(names->currentIndex(), 0);
        QCOMPARE(line->name(), QStringLiteral("手机"));
        QComboBox *units = line->unitField()->comboBox();
        // The units of the picked suggestion are 台, 部 and 个, and the first of them becomes
        // current.
        QCOMPARE(units->count(), 3);
        QCOMPARE(units->currentText(), QStringLiteral("台"));
        // The same text again is no new search.
        QTest::keyClick(names, Qt::Key_Return);
        QCOMPARE(fx->gateway().requestCount(kSearchPath), 1);
        // A search without suggestions leaves the line as it was.
        typeName(line, QStringLiteral("飞船"));
        // The count rises from 1 to 2, so the new text did reach the gateway; the two names and
        // the unit 台 below are still those of the first search.
        QCOMPARE(fx->gateway().requestCount(kSearchPath), 2);
        QCOMPARE(names->count(), 2);
        QCOMPARE(units->currentText(), QStringLiteral("台"));
        // Finding no suggestions is a normal outcome and raises no message, in contrast to a
        // failed exchange.
        QVERIFY(fx->shownBoxes().isEmpty());
        QVERIFY(OrderFormFixture::screenshot(&panel, QStringLiteral("goods-flow2-suggestions")));
    }

    // A failed search says so and keeps the suggestions.
    void failedSearch()
    {
        goods_widget panel(3, 1, nullptr);
        panel.setCountries(kChina, kHongKong);
        fx->gateway().setFault(kSearchPath, SandboxFault::httpStatus(500));
        QSignalSpy busy(&panel, &goods_widget::signalSearchGoodsName);
        // The text is set and the slot called directly, so this test needs neither a shown window
        // nor keyboard focus.
        panel.lines().first()->nameField()->setText(QStringLiteral("手机"));
        panel.lines().first()->slot_goodsNameEditFinished();
        QCOMPARE(fx->shownBoxes(), QStringList{"提示|网络错误，请检查网络后重试！"});
        // The releasing signal has to come after a failure too, otherwise the window's buttons
        // would stay locked.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(panel.lines().first()->nameField()->comboBox()->count(), 0);
    }

    // The contraband answer per line: what blocks the save and what passes.
    void contrabandAnswers_data()
    {
        // With fault 0 the name selects the sandbox's answer: 电池 gives Y, 东西 gives N with a fuzzy
        // Y, and so on. With another fault the injected reply decides and the name is merely what
        // gets sent.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault"); // 0 none, 1 non-JSON, 2 time-out, 3 session expired,
                                        // 4 empty body, 5 HTTP 500
        QTest::addColumn<QString>("box");
        // An empty box column means the check passes; otherwise it holds the single expected box.
        // This message is built from the goods name and the destination's display name.
        QTest::newRow("Y") << "电池" << 0 << "提示|电池在美国属于违禁品，不能保存订单！";
        QTest::newRow("N/Y") << "东西" << 0
                             << "提示|东西:商品名称不完整，请填写详细的商品名称，否则无法清关！";
        QTest::newRow("N/N") << "茶叶" << 0 << "";
        // The missing isFuzzy makes the reply unreadable to parseContraband(), which gives -1, and
        // such a line passes like a clear N/N.
        QTest::newRow("N/missing") << "样品" << 0 << "";
        // An answer that cannot be read lets the line pass; a failed exchange does not.
        QTest::newRow("non-JSON") << "茶叶" << 1 << "";
        QTest::newRow("empty body") << "茶叶" << 4 << "";
        // The injected body is HTML, as in the non-JSON row, but here the status is 500, so the
        // exchange counts as failed and blocks the save.
        QTest::newRow("HTTP 500") << "茶叶" << 5 << "提示|网络错误，请检查网络后重试！";
        QTest::newRow("time-out") << "茶叶" << 2 << "提示|网络错误，请检查网络后重试！";
        QTest::newRow("session expired") << "茶叶" << 3 << "提示|账号登录失效，请重新登录！";
    }

    void contrabandAnswers()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QFETCH(QString, box);
        goods_widget panel(3, 2, nullptr);
        panel.setCountries(kChina, kUsa);
        // Long enough for every answer that comes on a loaded machine, far
        // short of the one held back.
        panel.requestChannel()->setTimeout(3000);
        // Fault 0 matches no branch and leaves the gateway's own answer in place. The faults are
        // set on the check path, the only one this test uses.
        if (fault == 1)
            fx->gateway().setFault(kCheckPath, SandboxFault::rawBody("<html>maintenance</html>"));
        else if (fault == 2)
            fx->gateway().setFault(kCheckPath, SandboxFault::delay(WaitBounds::kHeldBackMs));
        else if (fault == 3)
            fx->gateway().setFault(kCheckPath, SandboxFault::sessionExpired());
        else if (fault == 4)
            fx->gateway().setFault(kCheckPath, SandboxFault::rawBody(QByteArray()));
        else if (fault == 5)
            fx->gateway().setFault(kCheckPath, SandboxFault::httpStatus(500, "<html>error</html>"));
        goods_child_widget *line = panel.lines().first();
        // Name, unit and price are all filled so that the line rules of an international route are
        // met. A box can then come only from the contraband exchange.
        line->nameField()->setText(name);
        line->unitField()->setText(QStringLiteral("box"));
        line->priceField()->setText(QStringLiteral("2.5"));
        QSignalSpy busy(&panel, &goods_widget::signalSearchGoodsName);
        // checkInput() returns the verdict itself, so it has to wait for the gateway's reply or
        // the time-out before it comes back.
        QCOMPARE(panel.checkInput(), box.isEmpty());
        QCOMPARE(fx->shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(fx->gateway().lastRequest(kCheckPath).jsonBody(),
                 (QJsonObject{{"goodsName", name}, {"desCountry", "US"}}));
        // Lock and release are both expected in every row, including time-out and expired session.
        QCOMPARE(busy.size(), 2);
        // Also holds after the time-out. A request still marked as running would make the panel
        // refuse later adds, deletions and searches.
        QVERIFY(!panel.isRequestRunning());
    }

    // The first failing line stops the check: no further line is asked about.
    void contrabandStopsAtTheFirstLine()
    {
        goods_widget panel(3, 1, nullptr);
        panel.setCountries(kChina, kHongKong);
        panel.slot_add();
        panel.lines().at(0)->nameField()->setText(QStringLiteral("电池"));
        panel.lines().at(1)->nameField()->setText(QStringLiteral("茶叶"));
        // China to Hong Kong needs a price on each line. Without it the missing price, not the
        // contraband answer, could be what fails the check.
        for (goods_child_widget *line : panel.lines())
            line->priceField()->setText(QStringLiteral("1.0"));
        QVERIFY(!panel.checkInput());
        QCOMPARE(fx->gateway().requestCount(kCheckPath), 1);
        QCOMPARE(fx->shownBoxes(), QStringList{"提示|电池在中国香港属于违禁品，不能保存订单！"});
    }

    // Readers of the replies alone.
    void contrabandReader_data()
    {
        // The result is 2 for contraband, 1 for a name that is too vague, 0 for neither and -1 for
        // a reply that cannot be read. Contraband wins over vague: Y with Y gives 2.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("Y") << QByteArray(
            R"({"success":true,"obj":{"isContraband":"Y","isFuzzy":"Y"}})")
                           << 2;
        // From here on the replies lack the success member, which the reader does not need.
        QTest::newRow("N/Y") << QByteArray(R"({"obj":{"isContraband":"N","isFuzzy":"Y"}})") << 1;
        QTest::newRow("N/N") << QByteArray(R"({"obj":{"isContraband":"N","isFuzzy":"N"}})") << 0;
        // isContraband being N does not settle the matter alone; with isFuzzy absent the result is
        // -1 and not 0.
        QTest::newRow("N/missing") << QByteArray(R"({"obj":{"isContraband":"N"}})") << -1;
        QTest::newRow("lower case") << QByteArray(R"({"obj":{"isContraband":"y"}})") << -1;
        QTest::newRow("empty object") << QByteArray("{}") << -1;
        // Valid JSON whose top level is an array is handled like garbage: -1, with no crash or
        // partial result.
        QTest::newRow("array") << QByteArray("[1]") << -1;
        QTest::newRow("garbage") << QByteArray("<html>") << -1;
    }

    void contrabandReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QCOMPARE(GoodsRules::parseContraband(body), result);
    }

    void suggestionReader()
    {
        // success is false here and the entries are still read, so the list depends on obj and not
        // on that flag. The second entry has nothing but matchName, to cover absent members.
        const QByteArray body =
            R"({"success":false,"obj":[{"englishName":"Tea","englishUnit":"box,,kg",
            "highlight":"<em>茶</em>","isBlackList":"N","matchName":"茶叶","matchUnit":"盒,袋,千克"},{"matchName":"x"}]})";
        const QList<GoodsInfoSearch> list = GoodsRules::parseSuggestions(body);
        QCOMPARE(list.size(), 2);
        // The empty middle part of "box,,kg" must be kept. englishUnit() pairs the two unit lists
        // by position, and dropping it would move kg from 千克 to 袋.
        QCOMPARE(list[0].englishUnit, (QStringList{"box", "", "kg"}));
        QCOMPARE(list[0].matchUnit, (QStringList{"盒", "袋", "千克"}));
        // The reader hands the highlight markup through unchanged.
        QCOMPARE(list[0].highlight, QStringLiteral("<em>茶</em>"));
        QCOMPARE(list[1].englishName, QString());
        // A top level that is not an object yields an empty list.
        QCOMPARE(GoodsRules::parseSuggestions("[]").size(), 0);
    }

    // The line rules by route (contraband aside).
    void lineRules_data()
    {
        // An empty text column means the line passes. focus names the field to be focused and is
        // empty when the line passes or when a message comes without a focus target.
        QTest::addColumn<int>("flow");
        QTest::addColumn<Country>("sender");
        QTest::addColumn<Country>("receiver");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("name empty") << 0 << Country() << Country() << ""
                                    << ""
                                    << ""
                                    << "请输入商品名称！"
                                    << "nameField";
        // A domestic line needs a name and nothing else; unit and price may stay empty.
        QTest::newRow("domestic, name only") << 0 << Country() << Country() << "文件"
                                             << ""
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("international 123") << 2 << kChina << kUsa << "123"
                                           << "pcs"
                                           << "1.0"
                                           << "商品名称不能全为数字！"
                                           << "";
        // A leading minus sign does not save a name from counting as a number. The route runs from
        // the US to China here, so the rule applies in both directions.
        QTest::newRow("international -45") << 2 << kUsa << kChina << "-45"
                                           << "pcs"
                                           << "1.0"
                                           << "商品名称不能全为数字！"
                                           << "";
        // One character that is not part of a number is enough for the name to pass.
        QTest::newRow("international A4纸") << 2 << kChina << kUsa << "A4纸"
                                            << "pcs"
                                            << "1.0"
                                            << ""
                                            << "";
        QTest::newRow("international unit") << 2 << kChina << kUsa << "Tea"
                                            << ""
                                            << "1.0"
                                            << "请输入商品单位!"
                                            << "unitField";
        // The same name that fails internationally passes on an Hmt route, and the empty unit is
        // accepted as well.
        QTest::newRow("Hmt 123") << 1 << kChina << kHongKong << "123"
                                 << ""
                                 << "1.0"
                                 << ""
                                 << "";
        // Flow 2 alone does not make a route international; the countries count too. Between China
        // and Hong Kong both the digits rule and the unit rule are off, so "123" without a unit
        // passes.
        QTest::newRow("flow 2 between China codes is no international route")
            << 2 << kChina << kHongKong << "123"
            << ""
            << "1.0"
            << ""
            << "";
        // Sender and receiver in the same region need no price. The next two rows repeat this for
        // Macao and Taiwan.
        QTest::newRow("HK→HK no price") << 1 << kHongKong << kHongKong << "茶叶"
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("MO→MO no price") << 1 << kMacao << kMacao << "茶叶"
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("TW→TW no price") << 1 << kTaiwan << kTaiwan << "茶叶"
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("CN→HK price") << 1 << kChina << kHongKong << "茶叶"
                                     << ""
                                     << ""
                                     << "请输入单价!"
                                     << "priceField";
        // A price is needed as soon as the two regions differ, even when neither of them is the
        // mainland.
        QTest::newRow("HK→MO price") << 1 << kHongKong << kMacao << "茶叶"
                                     << ""
                                     << ""
                                     << "请输入单价!"
                                     << "priceField";
        QTest::newRow("HK→CN price") << 1 << kHongKong << kChina << "茶叶"
                                     << ""
                                     << ""
                                     << "请输入单价!"
                                     << "priceField";
    }

    void lineRules()
    {
        QFETCH(int, flow);
        QFETCH(Country, sender);
        QFETCH(Country, receiver);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        GoodsRules::LineInput in;
        in.name = name;
        in.unit = unit;
        in.price = price;
        // A pure function of flow, line and countries: no panel, no gateway and no contraband
        // request are involved.
        const PanelFault fault = GoodsRules::checkLine(flow, in, sender, receiver);
        QCOMPARE(fault.passed, text.isEmpty());
        QCOMPARE(fault.text, text);
        // The title is filled together with the text; a passing result carries neither.
        QCOMPARE(fault.title, text.isEmpty() ? QString() : QStringLiteral("提示"));
        QCOMPARE(fault.focus, focus);
        // Holds for passing results as well, so the rows need no column for it.
        QCOMPARE(fault.parent, PanelFault::MainWindowParent);
    }

    // On the panel: the box and the focus land on the failing line's field.
    void checkInputFocusesTheLine()
    {
        goods_widget panel(3, 1, nullptr);
        panel.setCountries(kChina, kHongKong);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // QApplication::focusWidget() reports a widget only while one of the application's windows
        // is active, hence the exposed and activated panel.
        panel.activateWindow();
        panel.slot_add();
        panel.lines().at(0)->nameField()->setText(QStringLiteral("茶叶"));
        panel.lines().at(0)->priceField()->setText(QStringLiteral("1.0"));
        panel.lines().at(1)->nameField()->setText(QStringLiteral("衣服"));
        QVERIFY(!panel.checkInput());
        QCOMPARE(fx->shownBoxes(), QStringList{"提示|请输入单价!"});
        QWidget *focused = QApplication::focusWidget();
        // The focus sits on a child inside the field. isAncestorOf() is used because comparing the
        // field itself with the focus widget would fail.
        QVERIFY(focused && panel.lines().at(1)->priceField()->isAncestorOf(focused));
    }

    // Deleting line 2 of 4 renumbers the later lines; the only line stays.
    void deleteRenumbers()
    {
        goods_widget panel(3, 0, nullptr);
        QSignalSpy deleted(&panel, &goods_widget::signal_mulitcast);
        // slot_del() takes the line number counted from 1, while lines().at() counts from 0. The
        // only line is kept and no signal is sent.
        panel.slot_del(1);
        QCOMPARE(panel.lines().size(), 1);
        QCOMPARE(deleted.size(), 0);
        for (int i = 0; i < 3; ++i)
            panel.slot_add();
        const QStringList names{"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            panel.lines().at(i)->setName(names.at(i));
        // Index 1 is line number 2. The click goes through the line's own button, so its
        // connection to the panel is tested too.
        QTest::mouseClick(panel.lines().at(1)->findChild<QPushButton *>("deleteButton"),
                          Qt::LeftButton);
        // captions() fetches the lines again, which matters because pointers taken before the
        // click could refer to the deleted line.
        QCOMPARE(captions(panel),
                 (QStringList{"1|商品名称1:|A", "2|商品名称2:|C", "3|商品名称3:|D"}));
        QCOMPARE(deleted.size(), 1);
        // The signal carries the number the line had when it was deleted, not an index.
        QCOMPARE(deleted.at(0).at(0).toInt(), 2);
        // Laid out one under the other again.
        QCOMPARE(panel.lines().at(1)->y(), panel.lines().at(0)->geometry().bottom() + 1);
        // QRect::bottom() is top + height - 1, so bottom + 1 is the first row below a line: the
        // lines touch without gap or overlap.
        QCOMPARE(panel.lines().at(2)->y(), panel.lines().at(1)->geometry().bottom() + 1);
    }

    // The total follows counts and prices with 7 decimals.
    void totalValue()
    {
        goods_widget panel(3, 2, nullptr);
        // A new panel shows a plain "0"; the seven decimals appear with the first recalculation,
        // which adding a line sets off.
        QCOMPARE(panel.totalText(), QStringLiteral("0"));
        panel.slot_add();
        QCOMPARE(panel.totalText(), QStringLiteral("0.0000000"));
        goods_child_widget *a = panel.lines().at(0);
        goods_child_widget *b = panel.lines().at(1);
        a->countBox()->setValue(2);
        // The price is typed key by key, as a user would enter it, so validator and total are
        // exercised together.
        QTest::keyClicks(a->priceField()->lineEdit(), "1.5");
        b->countBox()->setValue(3);
        QTest::keyClicks(b->priceField()->lineEdit(),
                         "2"); // intermediate for the validator, read as 2
        QCOMPARE(panel.totalText(), QStringLiteral("9.0000000"));
        panel.slot_del(2);
        QCOMPARE(panel.totalText(), QStringLiteral("3.0000000"));
        panel.slotCurrencyChanged(QStringLiteral("USD"));
        QCOMPARE(panel.currencyText(), QStringLiteral("USD"));
    }

    // English names and units are saved on an international route when asked.
    void englishNamesAndUnits_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<Country>("receiver");
        QTest::addColumn<bool>("pickSuggestion");
        QTest::addColumn<QString>("item");
        // English text needs three things at once: the request for it, an international route and
        // a picked suggestion. Each following row takes one of them away and gets the Chinese
        // text.
        QTest::newRow("asked, international")
            << true << kUsa << true << "Mobile phone[9.9][piece]*1";
        QTest::newRow("not asked") << false << kUsa << true << "手机[9.9][部]*1";
        // The panel runs in flow 2 here too; it is the Hong Kong receiver that keeps the route
        // from being international.
        QTest::newRow("asked, same region") << true << kHongKong << true << "手机[9.9][部]*1";
        QTest::newRow("asked, typed name") << true << kUsa << false << "自制手机[9.9][部]*1";
    }

    void englishNamesAndUnits()
    {
        QFETCH(bool, english);
        QFETCH(Country, receiver);
        QFETCH(bool, pickSuggestion);
        QFETCH(QString, item);
        goods_widget panel(3, 2, nullptr);
        panel.setCountries(kChina, receiver);
        goods_child_widget *line = panel.lines().first();
        if (pickSuggestion) {
            typeName(line, QStringLiteral("手机"));
        } else {
            // Setting the text starts no search, so the line has no suggestion to translate from,
            // and both name and unit are saved as they stand.
            line->nameField()->setText(QStringLiteral("自制手机"));
        }
        // Has to come after the name is picked, because picking a suggestion selects its first
        // unit, 台, and would overwrite this one.
        line->setUnit(QStringLiteral("部")); // the second entry of 台,部,个
        line->priceField()->setText(QStringLiteral("9.9"));
        GoodsList saved;
        // No count is set, so the item ends in *1. The text is the return value, while the records
        // go into the list passed in.
        QCOMPARE(panel.saveOrder(saved, english), item);
        QCOMPARE(saved.size(), size_t(1));
    }

    void englishMapping()
    {
        GoodsInfoSearch s;
        s.englishName = QStringLiteral("Tea");
        s.matchUnit = QStringList{"盒", "千克"};
        s.englishUnit = QStringList{"box", "kg"};
        // 千克 is at index 1 of matchUnit, and index 1 of englishUnit is kg.
        QCOMPARE(GoodsRules::englishUnit(&s, QStringLiteral("千克")), QStringLiteral("kg"));
        // A unit missing from matchUnit is returned unchanged, and a null suggestion, as for a
        // typed name, does the same.
        QCOMPARE(GoodsRules::englishUnit(&s, QStringLiteral("袋")), QStringLiteral("袋"));
        QCOMPARE(GoodsRules::englishUnit(nullptr, QStringLiteral("袋")), QStringLiteral("袋"));
        QCOMPARE(GoodsRules::englishName(&s, QStringLiteral("茶叶")), QStringLiteral("Tea"));
        s.englishName.clear();
        // An empty English name falls back to the typed one, so a translation never leaves the
        // name blank.
        QCOMPARE(GoodsRules::englishName(&s, QStringLiteral("茶叶")), QStringLiteral("茶叶"));
    }

    // The goods item text, names written as typed.
    void itemText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("goodsNo");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("item");
        // Empty parts leave no empty brackets behind; the name is followed directly by the count.
        QTest::newRow("name only") << "文件"
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "1"
                                   << "文件*1";
        QTest::newRow("code, price, unit") << "食品"
                                           << "A1"
                                           << ""
                                           << ""
                                           << "12.5"
                                           << "件"
                                           << "2"
                                           << "食品[A1][12.5][件]*2";
        // Fixes the order of the parts: code, attribute, goodsNo, price, unit, then the count
        // after the asterisk.
        QTest::newRow("every part") << "n"
                                    << "c"
                                    << "a"
                                    << "g"
                                    << "p"
                                    << "u"
                                    << "3"
                                    << "n[c][a][g][p][u]*3";
        // An empty count is written as 1.
        QTest::newRow("empty count") << "n"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "n*1";
        QTest::newRow("not escaped") << "a,b[c]*d"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "1"
                                     << "a,b[c]*d*1";
    }

    void itemText()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, attribute);
        QFETCH(QString, goodsNo);
        QFETCH(QString, price);
        QFETCH(QString, unit);
        QFETCH(QString, count);
        QFETCH(QString, item);
        auto g = goods(name, code, attribute, count, price, unit);
        g->goodsNo = goodsNo;
        // Has to run before g is moved into the list below, after which the pointer is null.
        QCOMPARE(GoodsRules::goodsItem(*g), item);
        GoodsList two;
        two.push_back(goods("文件", "", "", "1"));
        two.push_back(std::move(g));
        // Items are joined by a comma without a space, in list order.
        QCOMPARE(GoodsRules::goodsItemText(two), "文件*1," + item);
    }

    // Loading records into a fresh panel and saving them again gives them back.
    void roundTrip_data()
    {
        QTest::addColumn<int>("flow");
        QTest::newRow("domestic") << 0;
        QTest::newRow("Hmt") << 1;
        QTest::newRow("international") << 2;
    }

    void roundTrip()
    {
        QFETCH(int, flow);
        GoodsList in;
        // The three records leave different parts empty: none, the attribute, then code and count.
        // Each gap has to survive loading and saving in its own place.
        in.push_back(goods("文件", "F1", "纸质", "1", "1.0", "份"));
        in.push_back(goods("Tea", "T-2", "", "12", "3.25", "box"));
        in.push_back(goods("衣服", "", "棉", "", "10.0", "件"));
        goods_widget panel(3, flow, nullptr);
        panel.setCountries(kChina, kUsa);
        panel.loadOrder(in);
        // A new panel already holds one line. Three lines and not four show that loading replaces
        // it and does not append.
        QCOMPARE(panel.lines().size(), 3);
        GoodsList out;
        const QString text = panel.saveOrder(out, false);
        QCOMPARE(out.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(out[i]->name, in[i]->name);
            QCOMPARE(out[i]->code, in[i]->code);
            QCOMPARE(out[i]->attribute, in[i]->attribute);
            // The empty count of the third record comes back as "1", the one value besides the
            // domestic price and unit that is not returned as given.
            QCOMPARE(out[i]->count, in[i]->count.isEmpty() ? QStringLiteral("1") : in[i]->count);
            // The domestic flow does not save price and unit even though the loaded records have
            // them.
            QCOMPARE(out[i]->price, flow == 0 ? QString() : in[i]->price);
            QCOMPARE(out[i]->unit, flow == 0 ? QString() : in[i]->unit);
            QCOMPARE(out[i]->goodsNo, QString());
            QCOMPARE(out[i]->lineCount, 1);
        }
        QCOMPARE(text,
                 flow == 0
                     ? QStringLiteral("文件[F1][纸质]*1,Tea[T-2]*12,衣服[棉]*1")
                     : QStringLiteral(
                         "文件[F1][纸质][1.0][份]*1,Tea[T-2][3.25][box]*12,衣服[棉][10.0][件]*1"));
        goods_widget fresh(3, flow, nullptr);
        // Loads what was just saved and expects the same text, so a second round changes nothing
        // more. No countries are set here, so this step does not depend on them.
        fresh.loadOrder(out);
        GoodsList again;
        QCOMPARE(fresh.saveOrder(again, false), text);
        GoodsList none;
        goods_widget empty(3, flow, nullptr);
        empty.loadOrder(none);
        // Loading an empty list still leaves one line; the panel is never without a line to edit.
        QCOMPARE(empty.lines().size(), 1);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(OrderFormFixture::screenshot(&panel, QStringLiteral("goods-flow%1").arg(flow)));
    }

    // A quick-pick button names the line being edited; after that line is
    // deleted the buttons name nothing.
    void quickPickAfterDeletingTheEditedLine()
    {
        goods_widget panel(3, 0, nullptr);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.activateWindow();
        // The buttons are found by object name, numbered from 0. The text check guards against a
        // shifted number, since 食品 has another number under the English interface.
        auto *food = panel.findChild<QPushButton *>("quickPick4");
        QCOMPARE(food->text(), QStringLiteral("食品"));
        // No line is being edited yet, so there is nothing for the button to name.
        QVERIFY(!food->isEnabled());
        QCOMPARE(panel.lines().first()->name(), QStringLiteral("文件"));
        panel.slot_add();
        goods_child_widget *second = panel.lines().at(1);
        // The focus arrives through the event loop, so the comparison is retried and not made
        // once.
        QTRY_COMPARE(panel.currentLine(), second); // the new line's name has the focus
        QVERIFY(food->isEnabled());
        QTest::mouseClick(food, Qt::LeftButton);
        QCOMPARE(second->name(), QStringLiteral("食品"));
        // After the click the focus is back in the line's name field, so the user can go on typing
        // there.
        QVERIFY(second->nameField()->isAncestorOf(QApplication::focusWidget()));
        // Editing ends with the focus on the button, which stays enabled.
        food->setFocus();
        QVERIFY(food->isEnabled());
        // Deletes the very line the buttons refer to. currentLine() must become null, or the click
        // below would write to a destroyed widget.
        panel.slot_del(2);
        QCOMPARE(panel.currentLine(), static_cast<goods_child_widget *>(nullptr));
        QVERIFY(food->isEnabled());
        QTest::mouseClick(food, Qt::LeftButton);
        QCOMPARE(captions(panel), QStringList{"1|商品名称1:|文件"});
    }

    // Under the English interface the four buttons show translated
    // categories; the name a button gives a line stays the source category.
    void quickPickUnderEnglishKeepsTheSourceName()
    {
        // Set before the panel is created, because the number of buttons and their texts depend on
        // the language.
        GlobalData::instance()->language = GlobalData::Language_English;
        // Entries are keyed by context and source text. The object is a local declared before the
        // panel, so it outlives the panel and its texts.
        const TableTranslator english(
            {{{"goods_widget", QStringLiteral("食品")}, QStringLiteral("Food")},
             {{"goods_widget", QStringLiteral("文件")}, QStringLiteral("Documents")}});
        goods_widget panel(3, 0, nullptr);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.activateWindow();
        // With four buttons the numbers end at 3, so quickPick4 does not exist and 食品 moves to
        // quickPick3.
        QVERIFY(!panel.findChild<QPushButton *>("quickPick4"));
        QCOMPARE(panel.findChild<QPushButton *>("quickPick0")->text(), QStringLiteral("Documents"));
        auto *food = panel.findChild<QPushButton *>("quickPick3");
        QCOMPARE(food->text(), QStringLiteral("Food"));
        QCOMPARE(panel.lines().first()->name(), QStringLiteral("文件"));
        panel.slot_add();
        goods_child_widget *second = panel.lines().at(1);
        QTRY_COMPARE(panel.currentLine(), second);
        QTest::mouseClick(food, Qt::LeftButton);
        QCOMPARE(second->name(), QStringLiteral("食品"));
        std::vector<std::unique_ptr<OrderGoodsRecord>> saved;
        panel.saveOrder(saved, false);
        QCOMPARE(saved.size(), size_t(2));
        // The saved record holds the source category as well, so the interface language does not
        // leak into the order data.
        QCOMPARE(saved.at(1)->name, QStringLiteral("食品"));
    }

    // While a request runs the panel takes no add, delete or new search.
    void noChangesWhileARequestRuns()
    {
        goods_widget panel(3, 1, nullptr);
        panel.setCountries(kChina, kHongKong);
        panel.slot_add();
        panel.lines().at(0)->nameField()->setText(QStringLiteral("茶叶"));
        panel.lines().at(1)->nameField()->setText(QStringLiteral("衣服"));
        for (goods_child_widget *line : panel.lines())
            line->priceField()->setText(QStringLiteral("1.0"));
        // The delay opens a window of 300 ms in which the timer set for 100 ms can fire while the
        // request is still pending.
        fx->gateway().setFault(kCheckPath, SandboxFault::delay(300));
        int linesDuring = -1;
        bool running = false;
        // checkInput() waits with the event loop running, which lets this lambda run in the middle
        // of it. The captured locals stay valid, as the call returns before they go out of scope.
        QTimer::singleShot(100, &panel, [&] {
            running = panel.isRequestRunning();
            panel.slot_del(1);
            panel.slot_add();
            panel.slot_goodsNameSearch(QStringLiteral("手机"));
            linesDuring = panel.lines().size();
        });
        QVERIFY(panel.checkInput());
        // Proves that the lambda really ran during the request; without it the comparisons below
        // would say nothing about a busy panel.
        QVERIFY(running);
        QCOMPARE(linesDuring, 2);
        QCOMPARE(panel.lines().size(), 2);
        // The search was refused before anything was sent, not merely ignored when its reply came.
        QCOMPARE(fx->gateway().requestCount(kSearchPath), 0);
        // One request per line: both lines of the original pair were checked in spite of the calls
        // in between.
        QCOMPARE(fx->gateway().requestCount(kCheckPath), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included below, where
// the class is already complete.
NQP_TEST_MAIN(GoodsPanelTest)
#include "tst_goodspanel.moc"
