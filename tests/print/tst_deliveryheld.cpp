// The delivery page's own writes to the user's file while another program
// holds it: the window waits for the other program's lock only briefly (it
// stalls no longer than the same steps on a free file), and the clerk reads
// that the write was not kept and why.
#include "EventLoopStall.h"
#include "OtherProgramLock.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"

namespace {

QStringList shownTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

} // namespace

class TestDeliveryHeld : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<DeliveryFixture>(false);
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
    }

    void cleanup()
    {
        DialogAnswers::clear();
        fx.reset();
    }

    // A tick of the order list.
    void tickOnAFileAnotherProgramHolds()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("收件人%1").arg(i)) > 0);
        QWidget mainWindow;
        PrintTheDelivery page(fx->db(), &mainWindow);
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000));
        page.model()->select();
        const auto tick = [&](int row) {
            const QRect cell = page.m_tableView->visualRect(page.model()->index(row, 0));
            QTest::mouseClick(page.m_tableView->viewport(), Qt::LeftButton, {}, cell.center());
        };
        const auto stored = [&] {
            return fx->orderCount(QStringLiteral("select_status = 1"));
        };
        const qint64 free = longestStallMs([&] { tick(0); });
        QCOMPARE(stored(), 1);
        QVERIFY(page.model()->isRowChecked(0));
        QVERIFY(shownTexts().isEmpty());

        DatabaseOperator *db = fx->db();
        OtherProgramLock other;
        QVERIFY2(other.hold(db->userDatabase().databaseName(), db->databaseKey()),
                 qPrintable(other.why()));
        DialogAnswers::queueMessageBox(0);
        const qint64 held = longestStallMs([&] { tick(1); });
        QVERIFY(other.release());
        QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("勾选没有保存，列表显示的是保存的勾选。\n")
                                           + DatabaseOperator::busyText()});
        QCOMPARE(stored(), 1);
        QVERIFY(!page.model()->isRowChecked(1));
        QVERIFY(page.model()->isRowChecked(0));
    }
};

NQP_TEST_MAIN(TestDeliveryHeld)
#include "tst_deliveryheld.moc"
