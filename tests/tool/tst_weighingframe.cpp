// The weighing tool's frame on temporary encrypted files: its three pages,
// the tree items that switch and refresh them, and the back button, also as
// the tools page's factory builds it.
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "support/WeighingFixture.h"
#include "tool/ToolPageFactory.h"
#include "tool/WeighingBusiness.h"
#include "tool/WeighingConfirm.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingSettle.h"

using namespace WeighingTest;

namespace {

// Presses the tree item as the mouse does.
void pressItem(QTreeWidget *tree, int row)
{
    // The row has to exist: topLevelItem() returns null for one out of range, and visualItemRect()
    // needs a real item.
    QTreeWidgetItem *item = tree->topLevelItem(row);
    const QRect rect = tree->visualItemRect(item);
    // visualItemRect() answers in viewport coordinates, so the events go to the viewport and not
    // to the tree itself.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

// Each test function gets its own fixture and frame from init(), so records, configurations and
// the chosen page never carry over from one data row to the next.
class WeighingFrameTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    // Works on the database of m_f. Declared after it, so that it is also destroyed first.
    std::unique_ptr<QKXWeightConfirm> m_frame;

private slots:
    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        m_frame.reset(new QKXWeightConfirm(m_f->database()));
        m_frame->resize(1400, 900);
        m_frame->show();
        // A failed check here keeps the test function from running on a half-built setup.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        // The frame goes before the fixture whose database it was given.
        m_frame.reset();
        m_f.reset();
    }

    // Opening the tool with a weighing out asks the gateway about it once,
    // and tells the clerk once, whichever page is chosen after.
    void openingSettlesOnce()
    {
        // The frame from init() was built before the weighing was marked; only one built
        // afterwards finds it at opening.
        m_frame.reset();
        QVERIFY(WeighingsOut::mark(
            m_f->database()->userDatabase(),
            {{"KX1000000030", ChinaTime::text(Clock::now()), "", Clock::now()}}));
        // Set before the frame is built, since the box may come up as soon as the settling ends.
        DialogAnswers::setScripted(true);
        answerBoxes(2);
        m_frame.reset(new QKXWeightConfirm(m_f->database()));
        // Both pages have a settler of their own, so both must be idle. The macro keeps the event
        // loop running meanwhile, which the replies need.
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->actionPage()->settler()->isBusy()
                                     && !m_frame->reviewPage()->settler()->isBusy(),
                                 20000);
        pressItem(m_frame->tree(), 1);
        QCoreApplication::processEvents();
        // Still 1 after the switch to the review page: a second settling there would have raised
        // the count.
        QCOMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f20/1/100"), 1);
        WeighingSettle::Outcome unknown;
        // The expected text comes from outcomeText() too, so this checks which outcome is told and
        // that one box was shown, not the wording.
        unknown.pending = QStringList{"KX1000000030"};
        QCOMPARE(shownBoxes(),
                 QStringList{QStringLiteral("提示|") + WeighingSettle::outcomeText(unknown)});
    }

    void builtWithThreePages()
    {
        QTreeWidget *tree = m_frame->tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        const QStringList texts{"称重操作", "数据审核", "业务维护"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tree->topLevelItem(i)->text(0), texts.at(i));
            // The item's type equals its row and, as checked below, the index of its page in the
            // stack.
            QCOMPARE(tree->topLevelItem(i)->type(), i);
        }
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(m_frame->stack()->count(), 3);
        QCOMPARE(m_frame->stack()->currentIndex(), 0);
        QCOMPARE(m_frame->stack()->widget(0), m_frame->actionPage());
        QCOMPARE(m_frame->stack()->widget(1), m_frame->reviewPage());
        QCOMPARE(m_frame->stack()->widget(2), m_frame->businessPage());
        QCOMPARE(tree->width(), 180);
    }

    void itemsSwitchAndRefresh_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("称重操作") << 0;
        QTest::newRow("数据审核") << 1;
        QTest::newRow("业务维护") << 2;
    }

    // A record and a configuration added behind the pages' backs show on
    // the weighing and review pages once their item is pressed, also the
    // item already current; the list returns to its first page. The
    // configuration page only switches.
    void itemsSwitchAndRefresh()
    {
        QFETCH(int, row);
        // At 50 rows a page, 60 records give the review list a second page, which the test needs
        // to see a return to the first.
        QVERIFY(m_f->addRecords(60, QStringLiteral("2")));
        QKXWeightAction *action = m_frame->actionPage();
        QKXDataReview *review = m_frame->reviewPage();
        // The argument counts from 0 and currentPage from 1, so showPage(1) gives 2.
        action->showPage(1);
        review->loadPage(1);
        QCOMPARE(action->model()->currentPage, 2);
        QCOMPARE(review->model()->currentPage, 2);
        QVERIFY(m_f->addConfiguration("9001", "夜班大件", "7550001111", "755Z", "00990099"));
        // Counted after the configuration was added but before the press, so a reload of the
        // business page would change it.
        const int businessRows = m_frame->businessPage()->model()->rowCount();

        // For row 0 the current item does not change, so the refresh has to come from the press
        // itself.
        pressItem(m_frame->tree(), row);
        QCOMPARE(m_frame->stack()->currentIndex(), row);
        auto *actionConfig = action->findChild<QComboBox *>("configurationBox");
        auto *reviewConfig = review->findChild<QComboBox *>("configBox");
        QVERIFY(actionConfig && reviewConfig);
        // Only the pressed page goes back: row 0 gives 1 here and 2 for the review, row 1 the
        // reverse, row 2 leaves both at 2.
        QCOMPARE(action->model()->currentPage, row == 0 ? 1 : 2);
        QCOMPARE(actionConfig->findText("夜班大件") >= 0, row == 0);
        QCOMPARE(review->model()->currentPage, row == 1 ? 1 : 2);
        QCOMPARE(reviewConfig->findText("夜班大件") >= 0, row == 1);
        // The second page would hold 10 rows, so 50 shows that the rows were reloaded along with
        // the page number.
        if (row == 1)
            QCOMPARE(review->model()->rowCount(), 50);
        QCOMPARE(m_frame->businessPage()->model()->rowCount(), businessRows);
    }

    void backHidesAndKeepsState()
    {
        // Leaves the starting page 0, so that the index checked after show() can only be a kept
        // one.
        pressItem(m_frame->tree(), 1);
        QCOMPARE(m_frame->stack()->currentIndex(), 1);
        QTest::mouseClick(m_frame->backButton(), Qt::LeftButton);
        QVERIFY(!m_frame->isVisible());
        m_frame->show();
        QCOMPARE(m_frame->stack()->currentIndex(), 1);
    }

    void factoryBuildsThePages()
    {
        // Parent of the weighing page, which is therefore deleted with it when the function ends,
        // before cleanup() drops the database.
        QWidget tools;
        const ToolPage weighing = ToolPageFactory::weighingPage(m_f->database(), &tools);
        // The cast gives null for a missing widget as well as for another type, so the next line
        // can use the pointer.
        QVERIFY(qobject_cast<QKXWeightConfirm *>(weighing.widget.data()));
        QCOMPARE(weighing.widget->parentWidget(), &tools);
        const ToolPage id = ToolPageFactory::idCardUploadPage(m_f->database(), &tools);
        QVERIFY(id.widget);
        QCOMPARE(QString(id.widget->metaObject()->className()), QStringLiteral("QKXIDCardUpload"));
    }
};

NQP_TEST_MAIN(WeighingFrameTest)
#include "tst_weighingframe.moc"
