// The order window saved on a full disk (DiskBudget): a new order and an
// edited one are refused with the full disk in the clerk's words (none of
// the store's own English), the window stays with its input and nothing is
// stored, and the list shows what the file holds; saved again once there is
// room, the order is stored once and the list shows it.
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>
#include <QToolTip>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/orderform/createOrderWidget.h"
#include "widgets/receiver/receiver_widget.h"
#include "widgets/sender/SenderAbstractWidget.h"

namespace {

// Gives the window only when exactly one exists under the page. None, or a second one, gives
// nullptr and fails the caller's QVERIFY. The page's object tree keeps ownership, so the result
// must not be deleted.
createOrderWidget *openWindow(PrintTheDelivery &page)
{
    const QList<createOrderWidget *> windows = page.findChildren<createOrderWidget *>();
    return windows.size() == 1 ? windows.first() : nullptr;
}

// Sets only names, phones and addresses, and leaves the other fields as the window opened with
// them. The receiver's name varies because the later checks on re_contact look for it.
void fillOrder(const createOrderWidget::TabPanels &t, const QString &receiverName)
{
    t.sender->nameEdit->setText(QStringLiteral("王五"));
    t.sender->phoneEdit->setText(QStringLiteral("13912345678"));
    t.sender->addressEdit->setPlainText(QStringLiteral("广东省深圳市南山区科苑路1号"));
    t.receiver->nameEdit->setText(receiverName);
    t.receiver->phoneEdit->setText(QStringLiteral("13600001111"));
    t.receiver->addressEdit->setPlainText(QStringLiteral("北京市朝阳区建国路88号"));
}

} // namespace

class TestOrderWindowDiskFull : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> fx;
    // Declared after the fixture and before the page: the page takes a raw pointer to this widget,
    // and members are destroyed in reverse order, so the page goes first and the database last.
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;

private slots:
    void initTestCase() { DiskBudget::install(); }

    // Runs before each data row. The databases, the last tab and the payment names are shared
    // static state, so they are set afresh here and do not carry over from the row before.
    void init()
    {
        fx = std::make_unique<DeliveryFixture>(false);
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, false);
        createOrderWidget::setDatabase(fx->db());
        ReceiverAbstractWidget::setDefaultDatabase(fx->db());
        createOrderWidget::lastTabIndex = 0;
        QVERIFY(fx->db()->insertBusinessType(
            {1, QStringLiteral("标准快递"), QStringLiteral("标准快递 en"), QString(), QString(),
             QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
             QStringLiteral("标准快递"), QStringLiteral("1"), QString(), QStringLiteral("0"),
             QStringLiteral("0")}));
        // The edited row stores pay_method 2, so that key has to be present here.
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        QToolTip::hideText();
    }

    // The order matters: the disk budget is lifted first so that teardown can write, the page goes
    // before the widget it points to, and the static database pointers are cleared before the
    // fixture that supplies them.
    void cleanup()
    {
        DiskBudget::lift();
        page.reset();
        mainWindow.reset();
        payMethodNames.clear();
        createOrderWidget::setDatabase(nullptr);
        ReceiverAbstractWidget::setDefaultDatabase(nullptr);
        fx.reset();
    }

    void refusalNamesTheDisk_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("refused");
        QTest::newRow("new order") << false << QStringLiteral("手工新建订单失败：");
        QTest::newRow("edited order") << true << QStringLiteral("修改订单失败：");
    }

    void refusalNamesTheDisk()
    {
        QFETCH(bool, edit);
        QFETCH(QString, refused);
        // The -1 for a new order is never bound to a query; the update below runs only when edit
        // is true.
        const int edited =
            edit ? fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("甲")) : -1;
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        if (edit) {
            // The row is changed by direct SQL after the page was built, so refreshCount() has to
            // follow before the edit button is clicked.
            QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1, "
                                                  "item_name = '文件', pay_method = 2, "
                                                  "express_type = 1 where seq_id = ?"),
                                   {edited}));
            page->refreshCount();
            QTest::mouseClick(page->m_editButton, Qt::LeftButton);
        } else {
            QTest::mouseClick(page->m_newOrderButton, Qt::LeftButton);
        }
        // A QPointer turns null when the window is destroyed, so one variable can show that the
        // window survived the refusal and later that it closed.
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        fillOrder(window->currentPanels(), QStringLiteral("乙"));
        {
            // Moves the write-ahead log into the main file and cuts it to zero length, so the save
            // cannot reuse log space already on disk. The inner scope ends the query before the
            // save.
            QSqlQuery checkpoint(fx->db()->userDatabase());
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }
        const QStringList before =
            fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id"));

        DialogAnswers::queueMessageBox(0);
        {
            // The guard covers just the click; the queries further down run after it is gone.
            DiskBudget::Guard full(0);
            QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        }
        // Shows that the disk budget itself turned a write away; a form check that stopped the
        // save earlier would leave this count at zero.
        QVERIFY(DiskBudget::refusedWrites() > 0);
        QCOMPARE(shownBoxes(),
                 QStringList{"提示|" + refused + DatabaseOperator::diskFullText()});
        // Runs what the save may have left queued, so that a delayed close would show in the next
        // checks.
        QCoreApplication::processEvents();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPanels().sender->nameEdit->text(), QStringLiteral("王五"));
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 before);

        // The list shows what the file holds, not the refused values.
        const int contact = page->model()->fieldIndex(QStringLiteral("re_contact"));
        QStringList shown;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            shown << page->model()->index(row, contact).data().toString();
        QCOMPARE(shown, before);

        // Saved again once there is room: stored once, and the list shows it.
        DialogAnswers::clear();
        // Nothing is typed again: this save works from the input the window kept.
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(shownBoxes(), QStringList());
        // One entry serves both rows. A leftover from the refused save would make two for the new
        // order, and an edit that was not stored would still show 甲.
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 QStringList{QStringLiteral("乙")});
        shown.clear();
        for (int row = 0; row < page->model()->rowCount(); ++row)
            shown << page->model()->index(row, contact).data().toString();
        QCOMPARE(shown, QStringList{QStringLiteral("乙")});
    }
};

NQP_TEST_MAIN(TestOrderWindowDiskFull)
#include "tst_orderwindowdiskfull.moc"
