// The counts of an address-book page (the status line and the pager's
// length) and its rows when a book is too large to read on the GUI thread:
// they come from the page's reader when ready and stay right through what a
// clerk does (search, check-all, import, 删除, a synchronisation), and an
// answer that comes after the page moved on never overwrites a newer one.
// On a real encrypted user file, the import through the page's own dialog.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "database/DatabaseOperator.h"
#include "platform/AppPaths.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookReader.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/im_emport_excel.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {

QStringList shownNames(AddressBookBase *page)
{
    QStringList names;
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 1).data().toString();
    return names;
}

// The page has taken in every answer it waits for.
bool settled(AddressBookBase *page)
{
    return QTest::qWaitFor([page] { return !page->refreshPending(); }, 20000);
}

// What the status line and the pager show.
QString counts(AddressBookBase *page)
{
    return QStringLiteral("%1 rows, %2 checked, %3 pages")
        .arg(page->statusLine->total())
        .arg(page->statusLine->selected())
        .arg(page->pager->totalPages());
}

QString expected(int total, int selected)
{
    return QStringLiteral("%1 rows, %2 checked, %3 pages")
        .arg(total)
        .arg(selected)
        .arg(std::max(1, (total + 19) / 20));
}

// Clicks 完成 of the import dialog once its import has ended.
void finishImportDialog()
{
    QTimer::singleShot(10, [] {
        auto *dialog = qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->doneButton->isEnabled()) {
            finishImportDialog();
            return;
        }
        dialog->doneButton->click();
    });
}

} // namespace

class TestAddressBookCounts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }

    std::unique_ptr<AddressBookReceiver> makePage(qint64 steps)
    {
        auto page = std::make_unique<AddressBookReceiver>(db());
        page->guiReadSteps = steps;
        page->setupUi();
        page->identityCheck = [](bool) { return 1; };
        return page;
    }

private slots:
    void init()
    {
        fx = std::make_unique<SettingsFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->login("demo", "demo123"));
        DialogAnswers::setScripted(true);
        GlobalData::instance()->countries = {{"中国内地", "CN"}};
        // The error workbook is there: the import asks the gateway for nothing.
        QDir().mkpath(AppPaths::appDir() + "/excel");
        QFile error(AppPaths::appDir() + "/excel/addressbooks_error.xls");
        QVERIFY(error.open(QIODevice::WriteOnly));
    }
    void cleanup() { fx.reset(); }

    void countsFollowTheClerk_data()
    {
        QTest::addColumn<qint64>("steps"); // the page's guiReadSteps
        QTest::addColumn<int>("rows");     // receivers in the book
        QTest::addColumn<bool>("offGui");  // the first counts come from the reader
        QTest::newRow("small book, read on the GUI thread")
            << AddressBookBase::kGuiReadSteps << 30 << false;
        QTest::newRow("every read by the reader") << qint64(0) << 30 << true;
        QTest::newRow("book beyond the GUI thread's steps") << qint64(20000) << 3000 << true;
    }
    void countsFollowTheClerk()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        QFETCH(bool, offGui);
        QList<SeedAddress> book = numberedAddresses("r", rows, true, 1);
        book[3].name = "match3";
        book[3].serverId.clear();
        book[3].operateType = 1;
        book[17].name = "match17";
        book[17].serverId.clear();
        book[17].operateType = 1;
        // Neither a hidden entry nor a sender counts.
        book << SeedAddress{"hidden-match", "9", "广东省深圳市南山区科技园", "", 1, 3};
        book << SeedAddress{"sender-match", "8", "广东省深圳市南山区科技园", "", 0};
        QVERIFY(seedAddresses(db(), book));

        auto page = makePage(steps);
        QCOMPARE(page->refreshPending(), offGui);
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows, 0));

        // A search, and check-all within it.
        // While the search is counted the book's numbers do not show; once
        // the search's show, a change within it keeps them until it is counted.
        page->searchLine->searchEdit()->setText("match");
        page->slotSearchUserInfo();
        QLabel *countLabel = page->statusLine->countLabel();
        QCOMPARE(countLabel->text(), offGui ? QString() : QStringLiteral("共有:2  已选: "));
        QVERIFY(settled(page.get()));
        QCOMPARE(shownNames(page.get()), (QStringList{"match3", "match17"}));
        QCOMPARE(counts(page.get()), expected(2, 0));
        QCOMPARE(countLabel->text(), QStringLiteral("共有:2  已选: "));
        page->slot_allCheckClicked(true);
        QCOMPARE(countLabel->text(), QStringLiteral("共有:2  已选: "));
        QVERIFY(settled(page.get()));
        QCOMPARE(page->statusLine->selectedLabel()->text(),
                 QStringLiteral("<font color='#1c81db'>2</font>"));
        QCOMPARE(counts(page.get()), expected(2, 2));
        page->searchLine->searchEdit()->clear();
        page->slotQuitSearch();
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows, 2));

        // The checked first, from the second page: the pager shows the first.
        page->slotJump2Page(1);
        QVERIFY(settled(page.get()));
        page->slotSort2checked();
        QVERIFY(settled(page.get()));
        QCOMPARE(shownNames(page.get()).mid(0, 2), (QStringList{"match3", "match17"}));
        QCOMPARE(page->pager->currentPage(), 0u);
        QCOMPARE(page->currentPage, 1);
        QCOMPARE(counts(page.get()), expected(rows, 2));

        // Three receivers imported through the page.
        const QString csv = fx->appDir().path() + "/收件人.csv";
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址,备注\r\n"
                                  "新甲,凌途,13900000001,中国内地,广东省深圳市福田区一号路,\r\n"
                                  "新乙,凌途,13900000002,中国内地,广东省深圳市福田区二号路,\r\n"
                                  "新丙,凌途,13900000003,中国内地,广东省深圳市福田区三号路,\r\n")
                       .toUtf8());
        file.close();
        DialogAnswers::queueFileName(csv);
        finishImportDialog();
        page->slotImportExcel();
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows + 3, 2));

        // 删除 of the two checked entries (never uploaded: gone at once).
        DialogAnswers::queueMessageBox(1);
        page->slotDeleteItem();
        QCOMPARE(DialogAnswers::shownBoxes().last().text,
                 QStringLiteral("是否确认删除选中的2条数据？"));
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows + 1, 0));
        QCOMPARE(addressColumn(db(), "count(*)", "addresser_name like 'match%'"),
                 QStringList{"0"});

        // A synchronisation: one receiver new from the gateway, one gone.
        SyncAddressRecord fresh;
        fresh.user_id = "R-NEW";
        fresh.addresser_name = "同步来的";
        fresh.phone = "13700000000";
        fresh.street_info = "北京市海淀区中关村大街";
        fresh.country_name = "中国内地";
        fresh.address_type = 1;
        QVERIFY(db()->mergeSyncedAddresses({fresh}));
        QVERIFY(db()->deleteAddressesByUserIds({"r-id0"}));
        page->slotJump2Page(0);
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows + 1, 0));
        QCOMPARE(addressColumn(db(), "count(*)", "address_type = 1 and operate_type < 3"),
                 QStringList{QString::number(rows + 1)});
    }

    // Answers of reads the page has moved past are dropped: those already on
    // their way when a newer page and count were shown, and those of a read
    // followed by another before either came.
    void lateAnswersDropped()
    {
        QList<SeedAddress> book = numberedAddresses("n", 30, true, 1);
        book[3].name = "match3";
        book[17].name = "match17";
        QVERIFY(seedAddresses(db(), book));
        auto page = makePage(0);
        QVERIFY(settled(page.get()));
        const QStringList firstPage = shownNames(page.get());
        QCOMPARE(firstPage.size(), 20);

        // The search's answers are under way, not yet taken in, when the
        // search is left on the GUI thread.
        page->searchLine->searchEdit()->setText("match");
        page->slotSearchUserInfo();
        QVERIFY(page->refreshPending());
        page->reader->waitForReads();
        page->guiReadSteps = AddressBookBase::kGuiReadSteps;
        page->searchLine->searchEdit()->clear();
        page->slotQuitSearch();
        QVERIFY(!page->refreshPending());
        QCOMPARE(counts(page.get()), expected(30, 0));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(counts(page.get()), expected(30, 0));
        QCOMPARE(shownNames(page.get()), firstPage);

        // Two reads off the GUI thread, one after the other: the second shows.
        page->guiReadSteps = 0;
        page->searchLine->searchEdit()->setText("match");
        page->slotSearchUserInfo();
        page->searchLine->searchEdit()->clear();
        page->slotQuitSearch();
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(30, 0));
        QCOMPARE(shownNames(page.get()), firstPage);
        page->reader->waitForReads();
        QCoreApplication::processEvents();
        QCOMPARE(counts(page.get()), expected(30, 0));
        QCOMPARE(shownNames(page.get()), firstPage);
    }

    // A book that took more steps than the GUI thread may spend is read by
    // the reader straight away the next time; once it is small again, the
    // GUI thread reads it at once.
    void largeBookStaysOffTheGuiThread()
    {
        QVERIFY(seedAddresses(db(), numberedAddresses("b", 3000, true, 1)));
        auto page = makePage(20000);
        QVERIFY(page->refreshPending());
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(3000, 0));
        page->slotJump2Page(100);
        QVERIFY(page->refreshPending());
        QVERIFY(settled(page.get()));
        QCOMPARE(shownNames(page.get()).first(), QStringLiteral("b2000"));
        QVERIFY(db()->exec("delete from user_address where seq_id > 30"));
        page->slotJump2Page(0);
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(30, 0));
        page->slotJump2Page(1);
        QVERIFY(!page->refreshPending());
        QCOMPARE(shownNames(page.get()).first(), QStringLiteral("b20"));
    }
};

NQP_TEST_MAIN(TestAddressBookCounts)
#include "tst_addressbookcounts.moc"
