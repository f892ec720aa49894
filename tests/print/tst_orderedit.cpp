// New and edited orders of the delivery page: the order window opened from
// the page on a temporary encrypted file, what it stores, what it refuses,
// and the masked log lines.
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTableWidget>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolTip>

#include "TestSupport.h"
#include "CatalogueScope.h"
#include "support/DeliveryFixture.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/AddressInfo.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "print/CheckAllRunner.h"
#include "print/OrderOperations.h"
#include "print/RailCheck.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/orderform/createOrderWidget.h"
#include "print/orderform/package_widget.h"
#include "widgets/receiver/receiver_widget.h"
#include "widgets/sender/SenderAbstractWidget.h"

namespace {

// Moves on by 7 ms at every reading, so that rows written one after the
// other get their own times.
class SteppingClock : public Clock
{
public:
    // The start itself is never given out: from 09:30:00.000 the first reading is 09:30:00.007.
    // Readings for other purposes move the clock too, so a test can rely on the order of the times
    // but not on exact values.
    explicit SteppingClock(const QDateTime &start) : m_now(start) {}

protected:
    QDateTime currentDateTime() const override
    {
        m_now = m_now.addMSecs(7);
        return m_now;
    }

private:
    // Mutable because the reading that moves the time on is a const method of Clock.
    mutable QDateTime m_now;
};

// Null when there is no order window and also when there is more than one, so a check of the
// result proves that exactly one is open. A closed window that is not yet deleted still counts as
// a child.
createOrderWidget *openWindow(PrintTheDelivery &page)
{
    const QList<createOrderWidget *> windows = page.findChildren<createOrderWidget *>();
    return windows.size() == 1 ? windows.first() : nullptr;
}

// The log checks depend on these values: the phone is logged as 13****5678 and the address as
// 广东省*******. Change them together.
void fillSender(const createOrderWidget::TabPanels &t)
{
    t.sender->nameEdit->setText(QStringLiteral("王五"));
    t.sender->phoneEdit->setText(QStringLiteral("13912345678"));
    t.sender->addressEdit->setPlainText(QStringLiteral("广东省深圳市南山区科苑路1号"));
}

// Fills the input fields only and adds nothing to the receiver table. The edit and rail tests save
// straight from these fields.
void typeReceiver(ReceiverAbstractWidget *receiver, const QString &name, const QString &phone,
                  const QString &address)
{
    receiver->nameEdit->setText(name);
    receiver->phoneEdit->setText(phone);
    receiver->addressEdit->setPlainText(address);
}

// Three receivers added to the mainland tab's receiver table.
receiver_widget *addThreeReceivers(const createOrderWidget::TabPanels &t)
{
    // The cast is not checked at run time, so this may be called only with the panels of the
    // mainland tab, whose receiver panel is a receiver_widget.
    auto *receiver = static_cast<receiver_widget *>(t.receiver);
    for (int i = 0; i < 3; ++i) {
        // i = 2 gives 收件人2, 13800000002 and 科苑路12号, so every receiver differs and a row stored
        // twice or in the wrong order would show.
        typeReceiver(receiver, QStringLiteral("收件人%1").arg(i), QStringLiteral("1380000000%1").arg(i),
                     QStringLiteral("广东省深圳市南山区科苑路%1号").arg(i + 10));
        receiver->slot_add_receiver();
    }
    return receiver;
}

} // namespace

// The tests drive the real window: the page opens it, the fields are filled, save is triggered,
// and then the table, the boxes and the log are compared. Several settings are global (clock,
// feature, database pointers, price and name tables), so init and cleanup put them back around
// each test.
class TestOrderEdit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeliveryFixture> fx;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;
    // Clock::install gets the bare pointer, so this object has to live until another clock, or
    // null, is installed.
    std::unique_ptr<ManualClock> railClock;

    // Sets no ticks. Tests that need checked rows set them after this call and then call
    // refreshCount, as the page clears the ticks when it opens.
    void openPage()
    {
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    // The record is filled by position, so a field added to it or moved shifts the values here
    // without a word from the compiler as long as the types fit. The id is repeated as text
    // further on.
    void addBusinessType(int id, const QString &name)
    {
        QVERIFY(fx->db()->insertBusinessType(
            {id, name, name + QStringLiteral(" en"), QString(), QString(), QString(),
             QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), name,
             QString::number(id), QString(), QStringLiteral("0"), QStringLiteral("0")}));
    }

    // The ticked receivers of the address book.
    int tickedReceivers()
    {
        // The count comes back as text; no result at all would read as 0.
        return fx->column(QStringLiteral("select count(*) from user_address where is_select = 1"))
            .value(0)
            .toInt();
    }

    // The order window of a new rail next-morning order, filled and ready
    // to be saved, over one order stored before it (earlier), every
    // stored order checked.
    // bulk: more orders stored before it, so many that the un-check of the
    // others goes off the GUI thread.
    void openRailOrder(bool rights, int *earlier, QPointer<createOrderWidget> *window, int bulk = 0)
    {
        // Results go out through pointers because QVERIFY needs a function that returns void. A
        // failure in here ends only this helper, so each caller has to look at currentTestFailed()
        // before it uses the window.
        QVERIFY(fx->installCityData());
        // The time is fixed at 10:00, earlier than the 1700 deadline of the flow entered below, so
        // the result does not depend on when the test runs.
        railClock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
        Clock::install(railClock.get());
        // Switched off again by init before the next test.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        QVERIFY(fx->db()->insertBusinessType(
            {1, QStringLiteral("标准快递"), QStringLiteral("标准快递 en"), QString(), QString(),
             QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
             QStringLiteral("标准快递"), QStringLiteral("1"), QString(), QStringLiteral("0"),
             QStringLiteral("0")}));
        QVERIFY(fx->db()->insertBusinessType(
            {151, QStringLiteral("高铁次晨"), QStringLiteral("高铁次晨 en"), QString(), QString(),
             QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
             QStringLiteral("高铁次晨"), QStringLiteral("2"), QString(), QStringLiteral("0"),
             QStringLiteral("0")}));
        // The card number is the same one the authorization below carries; the two have to match
        // for the order to pass the check.
        QVERIFY(fx->db()->exec(QStringLiteral(
            "insert into cards_settings (monthly_seq_id, monthly_card_no, monthly_card_status, "
            "card_company_name, is_default) values ('7551234567', '7551234567', 1, '测试公司', 1)")));
        // The one difference between the refused and the passed order: card, flow, addresses and
        // time are the same in both.
        if (rights)
            hsrAuthorizations = {HsrAuthorizationRecord{"7551234567", "tester", "", "", "", ""}};
        // The flow runs from 深圳市 to 天河区 in 广州市, which are the places in the sender's and the
        // receiver's address typed below. Changing one side alone would make the order fail for
        // another reason than the one tested.
        HsrDeadlineRecord flow;
        flow.sourceCity = QStringLiteral("深圳市");
        flow.deadline = QStringLiteral("1700");
        flow.receiveProvince = QStringLiteral("广东省");
        flow.receiveCity = QStringLiteral("广州市");
        flow.receiveDistrict = QStringLiteral("天河区");
        hsrDeadlinesByCity.insert(QStringLiteral("深圳市"), {flow});
        // n counts from 1 up to bulk, so bulk = 600 stores 600 submitted orders, KX1 to KX600,
        // with one statement instead of 600 calls.
        if (bulk > 0)
            QVERIFY(fx->db()->exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into order_waybill (waybill_no, order_status) select 'KX' || i, '1' from n")
                                       .arg(bulk)));
        *earlier = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("早先"));
        openPage();
        // Every stored order is ticked, the earlier one included, so that the tests can see
        // whether storing the new order takes those ticks away.
        QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1")));
        page->refreshCount();

        QTest::mouseClick(page->m_newOrderButton, Qt::LeftButton);
        *window = openWindow(*page);
        QVERIFY(*window);
        const createOrderWidget::TabPanels &t = (*window)->tabPanels(0);
        t.sender->nameEdit->setText(QStringLiteral("王五"));
        t.sender->addressEdit->setPlainText(QStringLiteral("广东省深圳市南山区科技园一路1号"));
        typeReceiver(t.receiver, QStringLiteral("高铁收件人"), QStringLiteral("13800001111"),
                     QStringLiteral("广东省广州市天河区体育西路1号"));
        // Found by its object name, and the type chosen by its id 151 and not by its place in the
        // list, which depends on the types stored.
        auto *express = t.package->findChild<QComboBox *>(QStringLiteral("expressCombo"));
        QVERIFY(express);
        // findData gives -1 for a missing type, and setCurrentIndex(-1) would leave the combo
        // without a choice instead of failing.
        QVERIFY(express->findData(151) >= 0);
        express->setCurrentIndex(express->findData(151));
    }

private slots:
    void init()
    {
        fx = std::make_unique<DeliveryFixture>(false);
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        // The feature lives in a global object, and the rail tests turn it on. Without this a
        // later test would run with it still on.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, false);
        // Both database pointers are static and have to be set before an order window is made.
        // cleanup sets them to null before the fixture goes, so they do not point at a closed
        // database.
        createOrderWidget::setDatabase(fx->db());
        ReceiverAbstractWidget::setDefaultDatabase(fx->db());
        // The tab last used is remembered in a static; the tests fill tab 0, the mainland one, so
        // the window has to start there.
        createOrderWidget::lastTabIndex = 0;
        QToolTip::hideText();
    }

    // The order matters: the page and its windows go while their database still exists, the rail
    // clock is uninstalled before it is destroyed, and the fixture goes last. The global tables
    // are emptied so that rights, flows and names do not reach the next test.
    void cleanup()
    {
        page.reset();
        mainWindow.reset();
        Clock::install(nullptr);
        railClock.reset();
        hsrAuthorizations.clear();
        hsrDeadlinesByCity.clear();
        payMethodNames.clear();
        createOrderWidget::setDatabase(nullptr);
        ReceiverAbstractWidget::setDefaultDatabase(nullptr);
        fx.reset();
    }

    // In these cases the part kept in front is a quarter of the length, rounded down: 11
    // characters keep 2, 13 and 14 keep 3, 3 keep none. The phone form adds four stars and the end
    // of the text, the address form seven stars and nothing more. The number of stars is fixed, so
    // it does not give away the length.
    void masking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("address");
        QTest::newRow("11-digit mobile") << "13812345678"
                                         << "13****5678"
                                         << "13*******";
        // A text shorter than the mask still gets all the stars, so the result is longer than the
        // input.
        QTest::newRow("3 characters") << "科苑路"
                                      << "****苑路"
                                      << "*******";
        QTest::newRow("14-character address") << "广东省深圳市南山区科苑路1号"
                                              << "广东省****苑路1号"
                                              << "广东省*******";
        QTest::newRow("landline") << "0755-12345678"
                                  << "075****5678"
                                  << "075*******";
        // An empty text gives the bare stars and not an empty one, so the log line keeps its
        // shape.
        QTest::newRow("empty") << ""
                               << "****"
                               << "*******";
    }

    void masking()
    {
        QFETCH(QString, text);
        QFETCH(QString, phone);
        QFETCH(QString, address);
        // Both functions get the same text, whatever it looks like: neither first asks whether it
        // is a phone or an address.
        QCOMPARE(ClientLog::maskedPhone(text), phone);
        QCOMPARE(OrderOperations::maskAddress(text), address);
    }

    // The stored data is never masked; the log lines are.
    void logLines()
    {
        {
            // The table of types is shared and read under this mutex. The block ends the lock
            // before the log lines are made; held to the end of the method, it would still be held
            // where the mutex is taken again below.
            QMutexLocker lock(&businessTypesMutex);
            orderBusinessTypes[1] = QStringLiteral("标准快递");
        }
        // Kept so that the names can be put back at the end, as the table is global.
        const QMap<int, QString> previousNames = payMethodNames;
        payMethodNames = {{1, QStringLiteral("寄付月结")}, {3, QStringLiteral("到付现结")}};
        QList<OrderRecord *> records;
        for (int i = 0; i < 3; ++i) {
            // Each record owns its parts until release() hands it to the list as a bare pointer;
            // qDeleteAll below frees them.
            auto r = OrderRecord::createComplete();
            r->sender->contact = QStringLiteral("王五");
            r->sender->tel = QStringLiteral("13912345678");
            r->sender->address = QStringLiteral("深圳市南山区");
            r->receiver->contact = QStringLiteral("收件人%1").arg(i);
            r->receiver->tel = QStringLiteral("13800000000");
            r->receiver->address = QStringLiteral("北京市朝阳区建国路88号");
            r->itemMsg = QStringLiteral("文件%1").arg(i);
            r->service->parcelCount = QStringLiteral("2");
            r->service->expressType = QStringLiteral("1");
            r->service->payMethod = QStringLiteral("3");
            records << r.release();
        }
        // The receivers are only counted. Item, parcels, type and payment come from the first
        // record, hence 文件0 although the others hold 文件1 and 文件2. Type 1 and method 3 are logged
        // by name.
        QCOMPARE(OrderOperations::newOrdersLogLine(records),
                 QStringLiteral("手工新建订单成功，收件人个数：3，寄件人信息：[王五,13****5678,深*******], "
                                "商品信息：[文件0], 包裹件数：2，业务类型: 标准快递, 付款方式：到付现结"));
        // A type missing from the table and a payment method that is not a number both leave the
        // name empty; the rest of the line is still written.
        records.first()->service->expressType = QStringLiteral("999");
        records.first()->service->payMethod = QStringLiteral("x");
        QVERIFY(OrderOperations::newOrdersLogLine(records).endsWith(
            QStringLiteral("业务类型: , 付款方式：")));
        // A typed "%3" is logged as typed.
        records.at(1)->receiver->contact = QStringLiteral("收件人%3");
        // An edit is logged with the receiver in full form and with the codes 1 and 3 where the
        // line for new orders has names. The "%3" in the contact must not be taken as a place to
        // fill in by a later argument.
        QCOMPARE(OrderOperations::editedOrderLogLine(*records.at(1)),
                 QStringLiteral("修改订单成功，收件人信息：[收件人%3,13****0000,北京市*******]，"
                                "寄件人信息：[王五,13****5678,深*******], 商品信息：[文件1], "
                                "包裹件数：2，业务类型: 1, 付款方式：3"));
        qDeleteAll(records);
        payMethodNames = previousNames;
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes.remove(1);
    }

    // Three receivers give three unsubmitted rows, each with its own create
    // time; afterwards the page shows 未提交 and the picker's ticks are gone.
    void newOrderThroughWindow()
    {
        // Installed before the page opens, so that every time written in this test comes from it.
        SteppingClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        Clock::install(&clock);
        sAddressInfo picked;
        picked.addresser_name = QStringLiteral("已选收件人");
        picked.mobile = QStringLiteral("13700000000");
        picked.address = QStringLiteral("广东省深圳市南山区科苑路3号");
        QVERIFY(fx->db()->insertAddress(picked, true));
        // The tick stands for a receiver chosen in the address picker. It is set here so that a
        // count of 0 at the end proves it was cleared.
        QVERIFY(fx->db()->exec(QStringLiteral("update user_address set is_select = 1")));
        // A submitted order already in the table: it must not appear among the three rows listed
        // at the end.
        fx->addOrder(QStringLiteral("KX1"), QStringLiteral("1"), QStringLiteral("旧收件人"));
        addBusinessType(1, QStringLiteral("标准快递"));
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        openPage();
        page->statusTiles().at(3)->clicked(Task_Status(3));
        // Makes sure that the list is not already on the unsubmitted orders; otherwise the switch
        // checked after the save would prove nothing.
        QVERIFY(page->statusFilter() != QStringLiteral("order_status = '0'"));

        QTest::mouseClick(page->m_newOrderButton, Qt::LeftButton);
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        // Mode 0 is a new order; the edit tests below expect 1.
        QCOMPARE(window->mode, 0);
        QVERIFY(window->isVisible());
        const createOrderWidget::TabPanels &t = window->tabPanels(0);
        fillSender(t);
        auto *receiver = addThreeReceivers(t);
        QCOMPARE(receiver->receiverTable->rowCount(), 3);

        ClientLogCapture log;
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        // The QPointer turns null when the window is deleted, so this waits for the window to be
        // gone and not merely hidden.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(shownBoxes(), QStringList());
        // One row for each receiver, in the order they were added, all with the same sender.
        QCOMPARE(fx->column(QStringLiteral("select re_contact || '|' || de_contact || '|' || "
                                           "de_tel || '|' || order_status from order_waybill where "
                                           "order_status = 0 order by seq_id")),
                 (QStringList{"收件人0|王五|13912345678|0", "收件人1|王五|13912345678|0",
                              "收件人2|王五|13912345678|0"}));
        const QStringList times = fx->column(
            QStringLiteral("select create_time from order_waybill where order_status = 0 order by "
                           "seq_id"));
        QCOMPARE(times.size(), 3);
        // The milliseconds must be stored: the rows are only 7 ms or a few readings apart and
        // would otherwise mostly share the same time.
        const QRegularExpression format(
            QStringLiteral("^2026-12-13 09:30:\\d\\d\\.\\d\\d\\d$"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(format.match(times.at(i)).hasMatch(), qPrintable(times.at(i)));
            // The times are compared as text, which gives the order in time because every field
            // has a fixed width.
            if (i > 0)
                QVERIFY(times.at(i) > times.at(i - 1));
        }
        QVERIFY(log.contains(QStringLiteral(
            "手工新建订单成功，收件人个数：3，寄件人信息：[王五,13****5678,广东省*******], ")));
        // Searches everything logged since the capture began, not just the line for the order.
        QVERIFY(!log.all().contains(QStringLiteral("13912345678")));
        QCOMPARE(page->statusFilter(), QStringLiteral("order_status = '0'"));
        // The save moves the page from tile 3 to tile 1, and both tiles have to show it along with
        // the filter.
        QVERIFY(page->statusTiles().at(1)->selected);
        QVERIFY(!page->statusTiles().at(3)->selected);
        QCOMPARE(page->model()->rowCount(), 3);
        QCOMPARE(tickedReceivers(), 0);
    }

    // A refused insert stores nothing, says why and leaves the window open
    // with its input; the next save stores every receiver once.
    void refusedInsertKeepsTheWindow()
    {
        // The trigger refuses every insert into the order table and gives 磁盘已满 as the reason, so
        // the failure comes from the database itself and not from a check in the window.
        QVERIFY(fx->db()->exec(QStringLiteral(
            "create trigger refuse_orders before insert on order_waybill begin select "
            "raise(abort, '磁盘已满'); end;")));
        addBusinessType(1, QStringLiteral("标准快递"));
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        openPage();
        QTest::mouseClick(page->m_newOrderButton, Qt::LeftButton);
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        const createOrderWidget::TabPanels &t = window->tabPanels(0);
        fillSender(t);
        auto *receiver = addThreeReceivers(t);
        ClientLogCapture log;
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        // The store's own words go to the log; the clerk reads the clerk's.
        QCOMPARE(shownBoxes(),
                 QStringList{"提示|手工新建订单失败：数据没有写入本地数据库，请重试。"});
        QVERIFY(log.contains(QStringLiteral("手工新建订单失败：磁盘已满")));
        QVERIFY(!log.contains(QStringLiteral("手工新建订单成功")));
        // Lets whatever the failed save has queued run first, so that a window closing late would
        // be noticed here.
        QCoreApplication::processEvents();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // All three receivers are still in the window's table although none was stored, so the
        // clerk need not type them again.
        QCOMPARE(receiver->receiverTable->rowCount(), 3);
        QCOMPARE(t.sender->nameEdit->text(), QStringLiteral("王五"));
        QCOMPARE(fx->orderCount(), 0);
        QCOMPARE(page->model()->rowCount(), 0);

        // With the trigger gone the same window is saved again without touching its input. Three
        // rows and not six show that nothing of the refused attempt was kept.
        QVERIFY(fx->db()->exec(QStringLiteral("drop trigger refuse_orders")));
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 (QStringList{"收件人0", "收件人1", "收件人2"}));
    }

    // A refused edit changes nothing, says why and leaves the window open with
    // its input; the next save writes the row opened.
    void refusedEditKeepsTheWindow()
    {
        const int edited = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("甲"));
        // A second order that is not being edited; it must read 丙 after the refused save and after
        // the good one.
        const int other = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("丙"));
        addBusinessType(1, QStringLiteral("标准快递"));
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        openPage();
        // Besides the tick this fills item, payment and type, which the window reads from the row.
        // It follows openPage because the page clears the ticks when it opens.
        QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1, "
                                              "item_name = '文件', pay_method = 2, "
                                              "express_type = 1 where seq_id = ?"),
                               {edited}));
        page->refreshCount();
        QTest::mouseClick(page->m_editButton, Qt::LeftButton);
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        ReceiverAbstractWidget *receiver = window->currentPanels().receiver;
        fillSender(window->currentPanels());
        typeReceiver(receiver, QStringLiteral("乙"), QStringLiteral("13600001111"),
                     QStringLiteral("北京市朝阳区建国路88号"));
        // Created only now, as it refuses every update of the order table, the one above that sets
        // the tick included.
        QVERIFY(fx->db()->exec(
            QStringLiteral("create trigger refuse_edit before update on order_waybill begin select "
                           "raise(abort, '磁盘已满'); end;")));
        ClientLogCapture log;
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(shownBoxes(), QStringList{"提示|修改订单失败：数据没有写入本地数据库，请重试。"});
        QVERIFY(!log.contains(QStringLiteral("修改订单成功")));
        QCoreApplication::processEvents();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPanels().sender->nameEdit->text(), QStringLiteral("王五"));
        // Both rows read as before, so the refused edit left no trace in the edited row or the
        // other.
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 (QStringList{"甲", "丙"}));
        QCOMPARE(page->model()->rowCount(), 2); // the list shows every stored row again

        // The trigger would refuse this save as well, so it has to go first.
        QVERIFY(fx->db()->exec(QStringLiteral("drop trigger refuse_edit")));
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        // The row keeps its seq_id, so the edit is an update in place and not a new row beside or
        // instead of the old one.
        QCOMPARE(
            fx->column(QStringLiteral("select seq_id || '|' || re_contact from order_waybill "
                                      "order by seq_id")),
            (QStringList{QStringLiteral("%1|乙").arg(edited), QStringLiteral("%1|丙").arg(other)}));
        QVERIFY(log.contains(QStringLiteral("修改订单成功")));
    }

    void railOrder_data()
    {
        // Without rights the order is refused before any question, so rights false goes with -1.
        // With rights the answer decides: 1 prints at once, 0 leaves it for later.
        QTest::addColumn<bool>("rights");
        QTest::addColumn<int>("answer"); // -1: refused, no question
        QTest::newRow("refused") << false << -1;
        QTest::newRow("passed, 提交打印") << true << 1;
        QTest::newRow("passed, 取消") << true << 0;
    }

    // A rail next-morning order: a refused check stores nothing and leaves
    // the window to be saved again; a passed one is stored checked alone,
    // then the question decides whether it stays checked for submission.
    void railOrder()
    {
        QFETCH(bool, rights);
        QFETCH(int, answer);
        int earlier = -1;
        QPointer<createOrderWidget> window;
        openRailOrder(rights, &earlier, &window);
        // A failed check inside openRailOrder returns only from there; going on would use a window
        // that may be null.
        if (QTest::currentTestFailed())
            return;
        const createOrderWidget::TabPanels &t = window->tabPanels(0);
        const QString refusal = QStringLiteral("温馨提示|") + QString::fromUtf8(RailCheckTexts::notEligible);
        if (answer < 0) {
            // Twice, because a refused save must leave the window able to save again. The list of
            // boxes keeps growing, so its size equals the number of saves so far.
            for (int save = 1; save <= 2; ++save) {
                DialogAnswers::queueMessageBox(0);
                emit window->saveClicked();
                QCOMPARE(shownBoxes().size(), save);
                QCOMPARE(shownBoxes().last(), refusal);
                QCoreApplication::processEvents();
                QVERIFY(window && window->isVisible());
                QCOMPARE(t.receiver->nameEdit->text(), QStringLiteral("高铁收件人"));
                // Only the order stored earlier is there; the refused one has left no row.
                QCOMPARE(fx->orderCount(), 1);
            }
            // A refusal also leaves the earlier order's tick alone; ticks are taken away only when
            // a new order is stored.
            QCOMPARE(fx->orderCount(QStringLiteral("select_status = 1")), 1);
            return;
        }
        // The queue has to hold exactly the boxes to come: the question in both cases, and after
        // 提交打印 one more.
        DialogAnswers::queueMessageBox(answer);
        if (answer == 1)
            DialogAnswers::queueMessageBox(0); // the submission: no print template, not now
        emit window->saveClicked();
        QTRY_VERIFY(window.isNull());
        QStringList boxes{"温馨提示|感谢您选择dozev次晨业务，高铁不等人，请您尽快打印快递单，"
                          "是否马上提交打印并通知收派员上门取件"};
        if (answer == 1) // "提交打印" goes on to the submission of the checked order
            boxes << QStringLiteral("提示|您还没有设置面单模板，是否前往设置？");
        QCOMPARE(shownBoxes(), boxes);
        // Reads every row but the earlier one, so it also proves that a single order was stored.
        // Its tick follows the answer: 1 after 提交打印, 0 after 取消.
        QCOMPARE(fx->column(QStringLiteral("select re_contact || ':' || express_type || ':' || "
                                           "select_status from order_waybill where seq_id != ") +
                            QString::number(earlier)),
                 QStringList{QStringLiteral("高铁收件人:151:%1").arg(answer == 1 ? 1 : 0)});
        // The order stored before is no longer checked either way.
        QCOMPARE(fx->orderCount(QStringLiteral("select_status = 1")), answer == 1 ? 1 : 0);
    }

    // A new rail order over a table large enough that the un-check of the
    // orders stored before goes off the GUI thread, where it starts only
    // once the new order is stored (the pool's threads busy or gone): the
    // new order keeps its tick, and 提交打印 acts on it.
    void railOrderKeepsItsTickWhenTheUncheckStartsLate()
    {
        int earlier = -1;
        QPointer<createOrderWidget> window;
        openRailOrder(true, &earlier, &window, 12000);
        if (QTest::currentTestFailed())
            return;
        // Ticking and counting 12001 rows may itself leave work with the runner. It has to settle
        // first, so that the unsettled state seen after the save belongs to the save.
        QVERIFY(QTest::qWaitFor([&] { return page->checkAllRunner()->isSettled(); }, 15000));

        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // One thread, held by a task that waits at the gate: whatever the save gives to the pool
        // has to queue behind it.
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });
        DialogAnswers::queueMessageBox(1); // 提交打印
        DialogAnswers::queueMessageBox(0); // no print template: not now
        emit window->saveClicked();
        // By now the save and both answers are through, yet the un-check has not run. This is the
        // order of events under test; a settled runner here would mean that it had not come about.
        QVERIFY(!page->checkAllRunner()->isSettled()); // waits for the pool
        // The gate is a local that the waiting task refers to, so it must be released before the
        // method ends. Then the pool gets back the thread count it had, as other code uses the
        // same pool.
        gate.release();
        pool->setMaxThreadCount(threads);
        QTRY_VERIFY(window.isNull());
        QVERIFY(QTest::qWaitFor([&] { return page->checkAllRunner()->isSettled(); }, 15000));

        QCOMPARE(shownBoxes(),
                 (QStringList{"温馨提示|感谢您选择dozev次晨业务，高铁不等人，请您尽快打印快递单，"
                              "是否马上提交打印并通知收派员上门取件",
                              "提示|您还没有设置面单模板，是否前往设置？"}));
        // Of all the rows stored just one is ticked, the new order: the late un-check took the
        // tick from the 12001 others and passed it over.
        QCOMPARE(fx->column(QStringLiteral("select re_contact || ':' || select_status from "
                                           "order_waybill where select_status = 1")),
                 QStringList{QStringLiteral("高铁收件人:1")});
    }

    // Storing new orders reads the page shown again, not every order: no
    // read of the file stays open on the window's connection for the writes
    // that follow (a slice of another thread committing meanwhile would get
    // them refused).
    void newOrdersLeaveNoReadOpen()
    {
        int earlier = -1;
        QPointer<createOrderWidget> window;
        openRailOrder(true, &earlier, &window, 600);
        if (QTest::currentTestFailed())
            return;
        // The records are built and stored by direct calls and not by the save button, so that the
        // connection can be looked at right after storeNewOrders, before anything else reads.
        window->buildOrderRecords();
        // A reference to the window's own list, so clearing it below also stops the window from
        // holding deleted records.
        QList<OrderRecord *> &records = window->orderRecords;
        QCOMPARE(records.size(), 1);
        QString error;
        const bool stored = page->storeNewOrders(records, &error);
        // The records are freed before the result is checked, because a failing QVERIFY2 returns
        // at once and would leave them behind. releaseParts comes first, as the record must still
        // exist for it.
        for (OrderRecord *record : qAsConst(records)) {
            record->releaseParts();
            delete record;
        }
        records.clear();
        QVERIFY2(stored, qPrintable(error));
        QCOMPARE(sqlCipherDriver(fx->db()->userDatabase())->unfinishedReads(), 0);
        // 600 in bulk, the earlier one and the new one.
        QCOMPARE(fx->orderCount(), 602);
    }

    void editRefusals_data()
    {
        QTest::addColumn<QStringList>("rows"); // waybill:status:checked
        // 0 leaves the page on the list it opens with; another number clicks that tile first.
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("tip");
        QTest::newRow("two checked") << QStringList{":0:1", ":0:1", ":0:0"} << 0
                                     << "不能同时对多条订单进行编辑。";
        // A checked order that is already submitted gets the same tip as no tick at all, since
        // neither gives an order to edit.
        QTest::newRow("one checked, submitted")
            << QStringList{"KX1:1:1", ":0:0"} << 0
            << "请选择一条未提交订单进行编辑(或双击未提交订单编辑)。";
        QTest::newRow("nothing checked")
            << QStringList{":0:0"} << 0 << "请选择一条未提交订单进行编辑(或双击未提交订单编辑)。";
        // The checked order could be edited, but tile 4 lists the cancelled ones, where it does
        // not appear. The tip therefore names the pages to go to.
        QTest::newRow("checked, not in the list shown")
            << QStringList{":0:1", "KX2:7:0"} << 4
            << "请在未提交或者订单数页面选择一条未提交订单进行编辑(或双击未提交订单编辑)。";
    }

    // Each refusal is a tip under "编辑订单"; no window opens.
    void editRefusals()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, tile);
        QFETCH(QString, tip);
        // The row's id with its tick, kept until the page is open, as ticks set earlier would be
        // cleared.
        QList<QPair<int, int>> checks;
        for (const QString &row : rows) {
            const QStringList parts = row.split(QLatin1Char(':'));
            const int seqId = fx->addOrder(parts.at(0), parts.at(1), QStringLiteral("甲"));
            QVERIFY(seqId > 0);
            checks << qMakePair(seqId, parts.at(2).toInt());
        }
        openPage();
        for (const auto &check : qAsConst(checks))
            QVERIFY(fx->db()->exec(
                QStringLiteral("update order_waybill set select_status = ? where seq_id = ?"),
                {check.second, check.first}));
        page->refreshCount();
        if (tile > 0)
            page->statusTiles().at(tile)->clicked(Task_Status(tile));
        // The click must come after the tile is changed: the button goes by the list shown as well
        // as by the ticks.
        QTest::mouseClick(page->m_editButton, Qt::LeftButton);
        QTRY_COMPARE(QToolTip::text(), tip);
        // Checked after the tip has appeared, so the click has been dealt with by then.
        QVERIFY(!openWindow(*page));
        QCOMPARE(shownBoxes(), QStringList());
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("opens");
        QTest::newRow("unsubmitted") << "0" << true;
        QTest::newRow("submitted") << "1" << false;
        QTest::newRow("cancelled") << "7" << false;
    }

    // A double-click edits the row under the mouse, checked or not; anything
    // but an unsubmitted order gives the message box.
    void doubleClick()
    {
        QFETCH(QString, status);
        QFETCH(bool, opens);
        fx->addOrder(status == "0" ? QString() : QStringLiteral("KX9"), status,
                     QStringLiteral("双击收件人"));
        openPage();
        TableView *view = page->m_tableView;
        int column = -1;
        // Takes the first visible column other than 0 and 132, so the test does not depend on
        // which columns are hidden.
        for (int c = 1; c < page->model()->columnCount() && column < 0; ++c) {
            if (!view->isColumnHidden(c) && c != 132)
                column = c;
        }
        QVERIFY(column > 0);
        const QModelIndex index = page->model()->index(0, column);
        // visualRect gives a place inside the viewport only for a cell that is scrolled into view;
        // the clicks would otherwise miss.
        view->scrollTo(index);
        // Queued before the mouse events, because the refusal's box comes up while the
        // double-click is being handled.
        if (!opens)
            DialogAnswers::queueMessageBox(0);
        // A press on the cell, then the double click on it.
        const QPoint cell = view->visualRect(index).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        createOrderWidget *window = openWindow(*page);
        if (opens) {
            QVERIFY(window);
            // Mode 1 is an edit. The receiver's name proves that the window was filled from the
            // row clicked.
            QCOMPARE(window->mode, 1);
            QCOMPARE(window->currentPanels().receiver->nameEdit->text(),
                     QStringLiteral("双击收件人"));
            QCOMPARE(shownBoxes(), QStringList());
        } else {
            QVERIFY(!window);
            QCOMPARE(shownBoxes(), QStringList{"提示|订单已经提交了不能编辑或者修改！"});
        }
    }

    void rowButton_data()
    {
        QTest::addColumn<QStringList>("rows"); // waybill:status:checked:receiver
        QTest::addColumn<QString>("clicked");  // the receiver of the row whose "编辑" is clicked
        QTest::addColumn<QString>("box");      // the message box shown ("" none: the window opens)
        // 甲 is checked and 乙 is clicked: a window filled from the ticks would show the wrong
        // receiver.
        QTest::newRow("another row checked") << QStringList{":0:1:甲", ":0:0:乙"} << "乙"
                                             << "";
        QTest::newRow("nothing checked") << QStringList{":0:0:甲", ":0:0:乙"} << "乙"
                                         << "";
        // Two ticks would be refused with a tip by the edit button; the row's own button must not
        // mind them.
        QTest::newRow("two others checked") << QStringList{":0:1:甲", ":0:1:丙", ":0:0:乙"} << "乙"
                                            << "";
        QTest::newRow("submitted row") << QStringList{":0:1:甲", "KX5:1:0:乙"} << "乙"
                                       << "提示|订单已经提交了不能编辑或者修改！";
    }

    // A row's own "编辑" opens that row, whatever is checked; no tip.
    void rowButton()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, clicked);
        QFETCH(QString, box);
        QList<QPair<int, int>> checks;
        for (const QString &row : rows) {
            // ":0:1:甲" splits into an empty waybill, status 0, tick 1 and the receiver 甲. The
            // empty first part has to stay for the places to fit.
            const QStringList parts = row.split(QLatin1Char(':'));
            const int seqId = fx->addOrder(parts.at(0), parts.at(1), parts.at(3));
            QVERIFY(seqId > 0);
            checks << qMakePair(seqId, parts.at(2).toInt());
        }
        openPage();
        for (const auto &check : qAsConst(checks))
            QVERIFY(fx->db()->exec(
                QStringLiteral("update order_waybill set select_status = ? where seq_id = ?"),
                {check.second, check.first}));
        page->refreshCount();
        SqlTableModel *model = page->model();
        // The row is looked for by its receiver because the list has an order of its own, which
        // need not be the order in which the rows were added.
        const int contact = model->fieldIndex(QStringLiteral("re_contact"));
        int row = -1;
        for (int r = 0; r < model->rowCount() && row < 0; ++r) {
            if (model->index(r, contact).data().toString() == clicked)
                row = r;
        }
        QVERIFY(row >= 0);
        TableView *view = page->m_tableView;
        const QModelIndex index = model->index(row, 146);
        // A hidden column has no place on the screen, so the click below would hit nothing and the
        // test would fail without saying why.
        QVERIFY(!view->isColumnHidden(146));
        view->scrollTo(index);
        if (!box.isEmpty())
            DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        createOrderWidget *window = openWindow(*page);
        if (box.isEmpty()) {
            QVERIFY(window);
            QCOMPARE(window->mode, 1);
            QCOMPARE(window->currentPanels().receiver->nameEdit->text(), clicked);
            QCOMPARE(shownBoxes(), QStringList());
        } else {
            QVERIFY(!window);
            QCOMPARE(shownBoxes(), QStringList{box});
        }
        // The refusal of a submitted row comes as a box. A tip here would mean that the click went
        // through the checks of the edit button.
        QVERIFY(QToolTip::text().isEmpty());
    }

    void editInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("way"); // 0 编辑订单, 1 a double-click, 2 the row's own 编辑
        // Three languages by three ways give nine rows.
        const QList<QPair<int, const char *>> languages{
            {GlobalData::Language_SimplifiedChinese, "简体"},
            {GlobalData::Language_TraditionalChinese, "繁体"},
            {GlobalData::Language_English, "English"}};
        for (const auto &language : languages) {
            // The name is a temporary that ends with the statement; newRow keeps its own copy.
            QTest::newRow(QByteArray(language.second).append(", 编辑订单").constData())
                << language.first << 0;
            QTest::newRow(QByteArray(language.second).append(", double-click").constData())
                << language.first << 1;
            QTest::newRow(QByteArray(language.second).append(", the row's 编辑").constData())
                << language.first << 2;
        }
    }

    // An unsubmitted order opens in the order window in every language, by
    // each way of asking; a submitted one is refused in every language. The
    // list shows the status in the clerk's language; the stored status
    // decides.
    void editInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, way);
        // In force until the method ends, and set before the page opens so that the page takes its
        // texts from this language.
        CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        const int unsubmitted = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("甲"));
        const int submitted =
            fx->addOrder(QStringLiteral("KX5"), QStringLiteral("1"), QStringLiteral("乙"));
        QVERIFY(unsubmitted > 0 && submitted > 0);
        openPage();
        // The status shown is the catalogue's word for 未提交.
        SqlTableModel *model = page->model();
        const int contact = model->fieldIndex(QStringLiteral("re_contact"));
        // Looked up anew at each use, since the list may have been read again in between; -1 when
        // the receiver is not listed.
        const auto rowOf = [&](const QString &receiver) {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, contact).data().toString() == receiver)
                    return r;
            return -1;
        };
        QVERIFY(rowOf(QStringLiteral("甲")) >= 0 && rowOf(QStringLiteral("乙")) >= 0);
        // Column 4 shows the translated word and not the stored 0, so an edit check that compared
        // it with the Chinese word would fail in other languages.
        QCOMPARE(model->index(rowOf(QStringLiteral("甲")), 4).data().toString(),
                 SqlTableModel::tr("未提交"));
        // Without a loaded catalogue tr() gives back the Chinese text, and the comparison above
        // would still hold. The fixed English word proves that the translation is in force.
        if (language == GlobalData::Language_English)
            QCOMPARE(SqlTableModel::tr("未提交"), QStringLiteral("Unsubmitted"));

        TableView *view = page->m_tableView;
        // Asks for an edit of one receiver's order in the way under test. A QVERIFY that fails in
        // here leaves the lambda only, so the checks after each call have to prove the result.
        const auto act = [&](const QString &receiver) {
            const int row = rowOf(receiver);
            QVERIFY(row >= 0);
            if (way == 0) {
                const int seqId = receiver == QStringLiteral("甲") ? unsubmitted : submitted;
                // (seq_id = ?) is 1 for the one row and 0 for all others, so a single statement
                // sets the tick and clears the one from the call before.
                QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = "
                                                      "(seq_id = ?)"),
                                       {seqId}));
                page->refreshCount();
                QTest::mouseClick(page->m_editButton, Qt::LeftButton);
                return;
            }
            int column = 146; // the row's own 编辑
            if (way == 1) {
                // Any visible column but 0 and 132 will do for the double-click, as in
                // doubleClick.
                column = -1;
                for (int c = 1; c < model->columnCount() && column < 0; ++c)
                    if (!view->isColumnHidden(c) && c != 132)
                        column = c;
            }
            QVERIFY(column > 0 && !view->isColumnHidden(column));
            const QModelIndex index = model->index(rowOf(receiver), column);
            view->scrollTo(index);
            const QPoint cell = view->visualRect(index).center();
            if (way == 1) {
                QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
            } else {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
            }
        };

        act(QStringLiteral("甲"));
        QPointer<createOrderWidget> window = openWindow(*page);
        // On failure the boxes shown are printed, which tells a refusal from a click that did
        // nothing.
        QVERIFY2(window, qPrintable(shownBoxes().join('|')));
        QCOMPARE(window->mode, 1);
        QCOMPARE(window->currentPanels().receiver->nameEdit->text(), QStringLiteral("甲"));
        QCOMPARE(shownBoxes(), QStringList());
        // Deleted at once and not just closed: openWindow counts every order window under the
        // page, so this one would spoil the check that none opens for the submitted order.
        delete window;

        // The button asks for an unsubmitted order with a tip, the others
        // tell the submitted order cannot be edited.
        if (way != 0)
            DialogAnswers::queueMessageBox(0);
        act(QStringLiteral("乙"));
        QVERIFY(!openWindow(*page));
        if (way == 0) {
            // The expected text goes through tr() in the page's own context, so the refusal has to
            // appear in the language set as well.
            QTRY_COMPARE(QToolTip::text(), PrintTheDelivery::tr(
                                               "请选择一条未提交订单进行编辑(或双击未提交订单编辑)。"));
            QCOMPARE(shownBoxes(), QStringList());
        } else {
            QCOMPARE(shownBoxes(),
                     QStringList{PrintTheDelivery::tr("提示") + QLatin1Char('|')
                                 + PrintTheDelivery::tr("订单已经提交了不能编辑或者修改！")});
        }
        QToolTip::hideText();
    }

    // The edit is written into the row opened, even when the list shown has
    // moved on to other rows meanwhile, and logged once it is stored; the
    // list shown after it holds each stored row once.
    void editThroughWindow()
    {
        // Older: listed after the other unsubmitted one.
        const int edited = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("甲"), 0,
                                        QStringLiteral("2026-12-10 09:00:00.000"));
        // Not checked and not edited: it must come out unchanged and be listed before the older
        // one.
        const int other = fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("丙"));
        const int cancelled = fx->addOrder(QStringLiteral("KX7"), QStringLiteral("7"),
                                           QStringLiteral("丁"));
        addBusinessType(1, QStringLiteral("标准快递"));
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        openPage();
        // Only the row to be edited is ticked, and it gets the item, payment and type that the
        // window reads.
        QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1, "
                                              "item_name = '文件', pay_method = 2, "
                                              "express_type = 1 where seq_id = ?"),
                               {edited}));
        page->refreshCount();
        QTest::mouseClick(page->m_editButton, Qt::LeftButton);
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        QCOMPARE(window->mode, 1);
        ReceiverAbstractWidget *receiver = window->currentPanels().receiver;
        QCOMPARE(receiver->nameEdit->text(), QStringLiteral("甲"));
        fillSender(window->currentPanels());
        typeReceiver(receiver, QStringLiteral("乙"), QStringLiteral("13600001111"),
                     QStringLiteral("北京市朝阳区建国路88号"));

        // Meanwhile the list shows the cancelled tile, where a checked row is
        // not the one opened.
        QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1 where "
                                              "seq_id = ?"),
                               {cancelled}));
        // The list now holds a single row, the cancelled one, at the place a row of the old list
        // had. A save that wrote by row number or by tick would hit 丁 instead of the order opened.
        page->statusTiles().at(4)->clicked(Task_Status(4));
        ClientLogCapture log;
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(shownBoxes(), QStringList());
        // The new name and phone are in the edited row alone. The other two keep their names and
        // have no phone, and all three keep their status.
        QCOMPARE(fx->column(QStringLiteral("select seq_id || '|' || re_contact || '|' || "
                                           "ifnull(re_tel, '') || '|' || order_status from order_waybill order by "
                                           "seq_id")),
                 (QStringList{QStringLiteral("%1|乙|13600001111|0").arg(edited),
                              QStringLiteral("%1|丙||0").arg(other),
                              QStringLiteral("%1|丁||7").arg(cancelled)}));
        QVERIFY(log.contains(QStringLiteral(
            "修改订单成功，收件人信息：[乙,13****1111,北京市*******]，寄件人信息：[王五,13****5678,"
            "广东省*******]")));
        // The save brings the page back from the cancelled tile to the unsubmitted orders.
        QCOMPARE(page->statusFilter(), QStringLiteral("order_status = '0'"));
        const int contact = page->model()->fieldIndex(QStringLiteral("re_contact"));
        QStringList shown;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            shown << page->model()->index(row, contact).data().toString();
        // 丙 is the newer one and stands first. Two entries show that the edited row is neither
        // missing nor listed twice, and that 丁 is no longer shown.
        QCOMPARE(shown, (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));
    }
};

NQP_TEST_MAIN(TestOrderEdit)
#include "tst_orderedit.moc"
