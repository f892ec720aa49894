// The order window saved while the user's file refuses the write: held by
// another connection's write transaction past the busy time-out, or
// answering as a file that cannot be written. A new order and an edited one
// are refused in the clerk's words (none of the store's own English), the
// window stays with its input and nothing is stored; saved again once the
// file takes it, the order is stored once. The reasons read in each of the
// three interface languages.
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolTip>

#include "CatalogueScope.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/WriteLockHolder.h"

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

// The data table carries these as int, so no metatype has to be declared; the unscoped enum
// compares directly with the fetched int.
enum Refusal { Busy, ReadOnly };

// Anything but exactly one order window under the page gives nullptr, so a click that opened none,
// or opened a second, stops the test at QVERIFY(window).
createOrderWidget *openWindow(PrintTheDelivery &page)
{
    const QList<createOrderWidget *> windows = page.findChildren<createOrderWidget *>();
    return windows.size() == 1 ? windows.first() : nullptr;
}

// Leaves every field but names, phones and addresses alone, so an edited order keeps the item,
// payment and type given to it by the update. The receiver's name is what the stored column is
// compared with.
void fillOrder(const createOrderWidget::TabPanels &t, const QString &receiverName)
{
    t.sender->nameEdit->setText(QStringLiteral("王五"));
    t.sender->phoneEdit->setText(QStringLiteral("13912345678"));
    t.sender->addressEdit->setPlainText(QStringLiteral("广东省深圳市南山区科苑路1号"));
    t.receiver->nameEdit->setText(receiverName);
    t.receiver->phoneEdit->setText(QStringLiteral("13600001111"));
    t.receiver->addressEdit->setPlainText(QStringLiteral("北京市朝阳区建国路88号"));
}

bool queryOnly(DatabaseOperator *db, bool on)
{
    QSqlQuery query(db->userDatabase());
    return query.exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 1 : 0));
}

} // namespace

class TestOrderWindowRefused : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> fx;
    // The page holds a raw pointer to this widget, so it is declared before the page and outlives
    // it even when the members are destroyed without cleanup().
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;

private slots:
    // Rebuilds the fixture and the shared static settings for each data row, so that neither an
    // order nor a remembered tab from one row reaches the next.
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
        payMethodNames = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
        QToolTip::hideText();
    }

    void cleanup()
    {
        // A row that failed between switching query_only on and off would leave the connection
        // refusing writes, so it is switched off before the page is torn down. The fixture may be
        // null if init() did not get that far.
        if (fx)
            queryOnly(fx->db(), false);
        page.reset();
        mainWindow.reset();
        payMethodNames.clear();
        // The static pointers are cleared while the fixture still exists, so they never point to a
        // database that is gone.
        createOrderWidget::setDatabase(nullptr);
        ReceiverAbstractWidget::setDefaultDatabase(nullptr);
        fx.reset();
    }

    // Two ways to save times two ways to be refused. The prefix in the box depends on the kind of
    // save, the reason after it on the kind of refusal, which is why only the prefix is in the
    // table.
    void refusalInTheClerksWords_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("refused");
        QTest::newRow("new order, file held")
            << false << int(Busy) << QStringLiteral("手工新建订单失败：");
        QTest::newRow("edited order, file held")
            << true << int(Busy) << QStringLiteral("修改订单失败：");
        QTest::newRow("new order, read-only file")
            << false << int(ReadOnly) << QStringLiteral("手工新建订单失败：");
        QTest::newRow("edited order, read-only file")
            << true << int(ReadOnly) << QStringLiteral("修改订单失败：");
    }

    void refusalInTheClerksWords()
    {
        QFETCH(bool, edit);
        QFETCH(int, refusal);
        QFETCH(QString, refused);
        const int edited =
            edit ? fx->addOrder(QString(), QStringLiteral("0"), QStringLiteral("甲")) : -1;
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        if (edit) {
            // Gives the order the values the form needs before the window opens, directly in the
            // table, so the page has to be refreshed before the click on the edit button.
            QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1, "
                                                  "item_name = '文件', pay_method = 2, "
                                                  "express_type = 1 where seq_id = ?"),
                                   {edited}));
            page->refreshCount();
            QTest::mouseClick(page->m_editButton, Qt::LeftButton);
        } else {
            QTest::mouseClick(page->m_newOrderButton, Qt::LeftButton);
        }
        QPointer<createOrderWidget> window = openWindow(*page);
        QVERIFY(window);
        fillOrder(window->currentPanels(), QStringLiteral("乙"));
        // Taken after the window is filled but before the save, as the state the file must still
        // have after the refusal.
        const QStringList before =
            fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id"));

        // Queued before the click, because the box is shown and answered while the click is being
        // handled.
        DialogAnswers::queueMessageBox(0);
        {
            // Another connection holds the file's write lock for longer than
            // the window's write waits for it.
            WriteLockHolder holder(fx->db());
            // The holder is built for both refusals but started only for Busy; the read-only case
            // works through the window's own connection instead.
            if (refusal == Busy) {
                holder.start();
                // Waits until the lock is really held. Without this the save could reach the file
                // first and succeed.
                QVERIFY(QTest::qWaitFor([&] { return holder.holding(); }, 30000));
            } else {
                // The file answers as one that cannot be written.
                QVERIFY(queryOnly(fx->db(), true));
            }
            // The click returns after the write has run out its wait and the box has been
            // answered, so the lock can be released on the next line without letting this save
            // through.
            QTest::mouseClick(window->saveButton(), Qt::LeftButton);
            holder.release();
        }
        // Needed after the read-only rows so that the second save can write; after the busy rows
        // it changes nothing.
        QVERIFY(queryOnly(fx->db(), false));
        const QString reason =
            refusal == Busy ? DatabaseOperator::busyText() : DatabaseOperator::readOnlyText();
        QCOMPARE(shownBoxes(), QStringList{"提示|" + refused + reason});
        QCoreApplication::processEvents();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->currentPanels().sender->nameEdit->text(), QStringLiteral("王五"));
        // The receiver the clerk gave is still in the window's list.
        QTableWidget *receivers = window->currentPanels().receiver->receiverTable;
        QVERIFY(receivers);
        // One row means that the refused save neither dropped the receiver nor listed it twice,
        // which would store two orders on the next try.
        QCOMPARE(receivers->rowCount(), 1);
        QStringList cells;
        // Searches the whole row, so the test does not depend on which column holds the name.
        // Cells without an item return null and are skipped.
        for (int column = 0; column < receivers->columnCount(); ++column)
            if (QTableWidgetItem *item = receivers->item(0, column))
                cells << item->text();
        QVERIFY2(cells.contains(QStringLiteral("乙")), qPrintable(cells.join(QLatin1Char('|'))));
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 before);

        // Saved again once the file takes it: stored once.
        DialogAnswers::clear();
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(shownBoxes(), QStringList());
        // For the new order this rules out a second copy; for the edited one it shows 乙 in place
        // of 甲.
        QCOMPARE(fx->column(QStringLiteral("select re_contact from order_waybill order by seq_id")),
                 QStringList{QStringLiteral("乙")});
    }

    // Each refusal's reason in each interface language: translated by the
    // built catalogues, and in none of them the store's English.
    void reasonsInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }

    void reasonsInEachLanguage()
    {
        QFETCH(int, language);
        // Read before the catalogue is loaded, so these are the source texts. The same calls are
        // made again under the scope, and the two lists are compared by index, so their order must
        // match.
        const QStringList source{DatabaseOperator::diskFullText(), DatabaseOperator::busyText(),
                                 DatabaseOperator::readOnlyText()};
        // A named object, so the catalogue stays in force until the function returns.
        const CatalogueScope scope(language);
        QVERIFY(scope.isValid());
        const QStringList told{DatabaseOperator::diskFullText(), DatabaseOperator::busyText(),
                               DatabaseOperator::readOnlyText()};
        const QRegularExpression han(QStringLiteral("\\p{Han}"));
        for (int i = 0; i < told.size(); ++i) {
            const QString &text = told.at(i);
            QVERIFY2(!text.contains(QStringLiteral("database"), Qt::CaseInsensitive),
                     qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("locked"), Qt::CaseInsensitive),
                     qPrintable(text));
            // Language 0 is the source language and must come back unchanged. For the others an
            // equal text means that the catalogue has no translation for it.
            if (language == 0)
                QCOMPARE(text, source.at(i));
            else
                QVERIFY2(text != source.at(i), qPrintable(text));
            // Languages 0 and 1 must contain a Chinese character and language 2 none, so an
            // English text that is only partly translated fails here even though it differs from
            // the source.
            QCOMPARE(text.contains(han), language != 2);
        }
    }
};

NQP_TEST_MAIN(TestOrderWindowRefused)
#include "tst_orderwindowrefused.moc"
