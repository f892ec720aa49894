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
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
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

// The names of the shown receivers that are checked, by seq_id.
QStringList checkedNames(DatabaseOperator *db)
{
    return addressColumn(db, "addresser_name",
                         "is_select = 1 and address_type = 1 and operate_type < 3");
}

// What the shown rows' check boxes show.
QList<bool> shownChecks(AddressBookBase *page)
{
    QList<bool> checks;
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        checks << model->record(row).value(0).toBool();
    return checks;
}

// Rows the GUI thread's connection to the user's file has written so far.
qint64 guiWrites(DatabaseOperator *db)
{
    QSqlQuery query(db->userDatabase());
    return query.exec("select total_changes()") && query.next() ? query.value(0).toLongLong() : -1;
}

// The boxes of a whole page, all checked or none.
QList<bool> allChecks(bool checked)
{
    return QVector<bool>(20, checked).toList();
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

    template <typename Page = AddressBookReceiver>
    std::unique_ptr<Page> makePage(qint64 steps)
    {
        auto page = std::make_unique<Page>(db());
        page->guiReadSteps = steps;
        page->setupUi();
        page->identityCheck = [](bool) { return 1; };
        return page;
    }

    // The three ways a book is read: a small one on the GUI thread, a small
    // one with every read and write off it, and one past the GUI thread's
    // steps.
    static void bookSetups()
    {
        QTest::addColumn<qint64>("steps"); // the page's guiReadSteps
        QTest::addColumn<int>("rows");     // receivers in the book
    }
    static void addSetupRows(const char *action, bool onGui = true)
    {
        const QByteArray name(action);
        if (onGui)
            QTest::newRow(name + ", small book on the GUI thread")
                << AddressBookBase::kGuiReadSteps << 30;
        QTest::newRow(name + ", small book off the GUI thread") << qint64(0) << 30;
        QTest::newRow(name + ", book past the GUI thread's steps") << qint64(20000) << 3000;
    }

    // rows receivers r0 ... (synced but for two), match3 and match17 among
    // them (never uploaded), a hidden receiver and a sender that match too.
    QList<SeedAddress> seedBook(int rows)
    {
        QList<SeedAddress> book = numberedAddresses("r", rows, true, 1);
        book[3].name = "match3";
        book[3].serverId.clear();
        book[3].operateType = 1;
        book[17].name = "match17";
        book[17].serverId.clear();
        book[17].operateType = 1;
        book << SeedAddress{"hidden-match", "9", "广东省深圳市南山区科技园", "", 1, 3};
        book << SeedAddress{"sender-match", "8", "广东省深圳市南山区科技园", "", 0};
        if (!seedAddresses(db(), book))
            return {};
        return book;
    }

    void search(AddressBookBase *page, const QString &keyword)
    {
        page->searchLine->searchEdit()->setText(keyword);
        if (keyword.isEmpty())
            page->slotQuitSearch();
        else
            page->slotSearchUserInfo();
    }

private slots:
    void init()
    {
        startAsDemo(fx);
        GlobalData::instance()->countries = {{"中国内地", "CN"}};
        // The error workbook is there: the import asks the gateway for nothing.
        QDir().mkpath(AppPaths::appDir() + "/excel");
        QFile error(AppPaths::appDir() + "/excel/addressbooks_error.xls");
        QVERIFY(error.open(QIODevice::WriteOnly));
    }
    void cleanup() { fx.reset(); }

    // A book the file cannot read: the status line says so, not "共有:0",
    // whichever thread read it.
    void unreadBookIsTold_data()
    {
        QTest::addColumn<qint64>("steps"); // the page's guiReadSteps
        QTest::newRow("read on the GUI thread") << AddressBookBase::kGuiReadSteps;
        QTest::newRow("read by the reader") << qint64(0);
    }
    void unreadBookIsTold()
    {
        QFETCH(qint64, steps);
        QVERIFY(seedAddresses(db(), numberedAddresses("r", 5, true, 1)));
        auto page = makePage(steps);
        QVERIFY(settled(page.get()));
        QLabel *countLabel = page->statusLine->countLabel();
        QCOMPARE(countLabel->text(), QStringLiteral("共有:5  已选: "));

        QVERIFY(db()->exec(QStringLiteral("drop table user_address")));
        page->refreshList(1);
        QVERIFY(settled(page.get()));
        QCOMPARE(shownNames(page.get()), QStringList());
        QCOMPARE(countLabel->text(), QStringLiteral("本机的地址簿无法读取。"));
        QCOMPARE(page->statusLine->selectedLabel()->text(), QString());
    }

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
        QVERIFY(settled(page.get()));
        QCOMPARE(DialogAnswers::shownBoxes().last().text,
                 QStringLiteral("是否确认删除选中的2条数据？"));
        QCOMPARE(counts(page.get()), expected(rows + 1, 0));
        QCOMPARE(addressColumn(db(), "count(*)", "addresser_name like 'match%'"), QStringList{"0"});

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

    // Each action of the clerk on a book: the rows, the checks and the
    // counts it shows afterwards are those of the book, whichever way it is
    // read and written.
    void clerkActions_data()
    {
        bookSetups();
        for (const char *action :
             {"check-all", "un-check-all", "check-all in a search", "un-check-all in a search",
              "sort by a column", "last page", "checked first", "删除 of every checked",
              "export of the checked", "page closed and opened with every entry checked"})
            addSetupRows(action);
    }
    void clerkActions()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        const QString action = QString::fromUtf8(QTest::currentDataTag()).section(',', 0, 0);
        const QList<SeedAddress> book = seedBook(rows);
        QVERIFY(!book.isEmpty());
        auto page = makePage(steps);
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows, 0));
        const auto tickAll = [this] {
            QVERIFY(db()->exec("update user_address set is_select = 1"));
        };
        QStringList all;
        for (const SeedAddress &row : book.mid(0, rows))
            all << row.name;
        // Off the GUI thread the book's rows are written by the page's worker:
        // the GUI thread writes a few rows at most (the clerk's entries never
        // uploaded, which 删除 removes at once).
        const bool offGui = steps != AddressBookBase::kGuiReadSteps;
        qint64 wroteBefore = guiWrites(db());
        const auto fewGuiWrites = [&](int most) {
            const qint64 wrote = guiWrites(db()) - wroteBefore;
            return !offGui || (wrote >= 0 && wrote <= most);
        };

        if (action == "check-all") {
            page->slot_allCheckClicked(true);
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(rows, rows));
            QCOMPARE(checkedNames(db()), all);
            QCOMPARE(shownChecks(page.get()), allChecks(true));
            // Neither the hidden receiver nor the sender.
            QCOMPARE(addressColumn(db(), "count(*)", "is_select = 1"),
                     QStringList{QString::number(rows)});
        } else if (action == "un-check-all") {
            tickAll();
            const qint64 ticked = guiWrites(db());
            page->slot_allCheckClicked(false);
            QVERIFY(!offGui || guiWrites(db()) == ticked);
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(rows, 0));
            QCOMPARE(shownChecks(page.get()), allChecks(false));
            QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"),
                     (QStringList{"hidden-match", "sender-match"}));
            return;
        } else if (action == "check-all in a search") {
            search(page.get(), "match");
            QVERIFY(settled(page.get()));
            page->slot_allCheckClicked(true);
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(2, 2));
            QCOMPARE(shownChecks(page.get()), (QList<bool>{true, true}));
            search(page.get(), QString());
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(rows, 2));
            QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"),
                     (QStringList{"match3", "match17"}));
        } else if (action == "un-check-all in a search") {
            tickAll();
            search(page.get(), "match");
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(2, 2));
            const qint64 ticked = guiWrites(db());
            page->slot_allCheckClicked(false);
            QVERIFY(!offGui || guiWrites(db()) == ticked);
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(2, 0));
            search(page.get(), QString());
            QVERIFY(settled(page.get()));
            QCOMPARE(counts(page.get()), expected(rows, rows - 2));
            QVERIFY(!checkedNames(db()).contains("match3"));
            QVERIFY(checkedNames(db()).contains("r4"));
            return;
        } else if (action == "sort by a column") {
            page->slotJump2Page(1);
            page->view->addressModel()->sort(1, Qt::DescendingOrder);
            QVERIFY(settled(page.get()));
            QStringList sorted = all;
            std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
            QCOMPARE(page->currentPage, 1);
            QCOMPARE(shownNames(page.get()), sorted.mid(20, 20));
            QCOMPARE(counts(page.get()), expected(rows, 0));
        } else if (action == "last page") {
            const int last = (rows + 19) / 20 - 1;
            page->slotJump2Page(last);
            QVERIFY(settled(page.get()));
            QCOMPARE(shownNames(page.get()), all.mid(last * 20));
            QCOMPARE(page->pager->currentPage(), uint(last));
            QCOMPARE(counts(page.get()), expected(rows, 0));
        } else if (action == "checked first") {
            QVERIFY(db()->exec(QStringLiteral("update user_address set is_select = 1 where "
                                              "addresser_name in ('match17', 'r%1')")
                                   .arg(rows - 1)));
            wroteBefore = guiWrites(db());
            page->slotJump2Page(1);
            page->slotSort2checked();
            QVERIFY(settled(page.get()));
            QCOMPARE(shownNames(page.get()).mid(0, 3),
                     (QStringList{"match17", QStringLiteral("r%1").arg(rows - 1), "r0"}));
            QCOMPARE(page->pager->currentPage(), 0u);
            QCOMPARE(page->currentPage, 1);
            QCOMPARE(counts(page.get()), expected(rows, 2));
        } else if (action == "删除 of every checked") {
            QList<SeedAddress> synced;
            for (const SeedAddress &row : book.mid(0, rows))
                if (!row.serverId.isEmpty())
                    synced << row;
            seedGatewayBook(fx->gateway(), "demo", 1, synced);
            page->slot_allCheckClicked(true);
            DialogAnswers::queueMessageBox(1);
            page->slotDeleteItem();
            // Off the GUI thread the checked rows are read first: the question
            // comes with the answer.
            QCOMPARE(DialogAnswers::shownBoxes().isEmpty(), offGui);
            // The entries never uploaded go at once, the others once the
            // gateway has confirmed them.
            QTRY_COMPARE_WITH_TIMEOUT(counts(page.get()), expected(0, 0), 20000);
            QVERIFY(settled(page.get()));
            QCOMPARE(DialogAnswers::shownBoxes().last().text,
                     QStringLiteral("是否确认删除选中的%1条数据？").arg(rows));
            QCOMPARE(counts(page.get()), expected(0, 0));
            QCOMPARE(addressColumn(db(), "addresser_name"),
                     (QStringList{"hidden-match", "sender-match"}));
            QCOMPARE(gatewayBookSize(fx->gateway(), "demo", 1), 0);
            QVERIFY(page->deleteMap.isEmpty());
        } else if (action == "export of the checked") {
            search(page.get(), "match");
            page->slot_allCheckClicked(true);
            search(page.get(), QString());
            const QString checkedPath = fx->appDir().path() + "/checked.xlsx";
            const QString bookPath = fx->appDir().path() + "/book.xlsx";
            const qint64 ticked = guiWrites(db());
            DialogAnswers::queueFileName(checkedPath);
            DialogAnswers::queueMessageBox(0);
            page->slotExportExcel();
            // The rows are read and the workbook written off the GUI thread.
            QVERIFY(DialogAnswers::shownBoxes().isEmpty());
            QVERIFY(page->refreshPending());
            page->slot_allCheckClicked(false); // after the export's read
            DialogAnswers::queueFileName(bookPath);
            DialogAnswers::queueMessageBox(0);
            page->slotExportExcel();
            QVERIFY(settled(page.get()));
            const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
            QCOMPARE(boxes.size(), 2);
            QCOMPARE(boxes.at(0).text, QStringLiteral("成功导出2条数据"));
            // Nothing checked: the whole book of receivers, the hidden one too.
            QCOMPARE(boxes.at(1).text, QStringLiteral("成功导出%1条数据").arg(rows + 1));
            QList<QVariantList> written;
            QVERIFY(libxl_controller::importRows(checkedPath, written));
            QCOMPARE(written.size(), 2);
            QCOMPARE(written.at(1).value(0).toString(), QStringLiteral("match17"));
            written.clear();
            QVERIFY(libxl_controller::importRows(bookPath, written));
            QCOMPARE(written.size(), rows + 1);
            QCOMPARE(counts(page.get()), expected(rows, 0));
            QVERIFY(!offGui || guiWrites(db()) == ticked);
            return;
        } else if (action == "page closed and opened with every entry checked") {
            tickAll();
            const qint64 ticked = guiWrites(db());
            page.reset();
            QVERIFY(!offGui || guiWrites(db()) == ticked);
            db()->waitForCheckpoint(); // a closed page's marks may go on a pool thread
            // The page's own rows only: not the hidden receiver, not the sender.
            QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"),
                     (QStringList{"hidden-match", "sender-match"}));
            tickAll();
            const qint64 retTicked = guiWrites(db());
            page = makePage(steps);
            QCOMPARE(page->refreshPending(), offGui);
            QVERIFY(settled(page.get()));
            QVERIFY(!offGui || guiWrites(db()) == retTicked);
            QCOMPARE(counts(page.get()), expected(rows, 0));
            QCOMPARE(shownChecks(page.get()), allChecks(false));
            QCOMPARE(addressColumn(db(), "addresser_name", "is_select = 1"),
                     (QStringList{"hidden-match", "sender-match"}));
            return;
        } else {
            QFAIL("no such action");
        }
        QVERIFY2(fewGuiWrites(action == "删除 of every checked" ? 2 : 0),
                 qPrintable(QString::number(guiWrites(db()) - wroteBefore)));
    }

    // 默认页 of the sender book: the page of the default entry, whichever
    // way the book is read; an answer the clerk has moved past is dropped.
    // Then 设为默认 moves the default without rewriting the book.
    void defaultPage_data()
    {
        bookSetups();
        addSetupRows("默认页");
    }
    void defaultPage()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        QList<SeedAddress> book = numberedAddresses("s", rows, true, 0);
        book[rows - 5].isDefault = true;
        QVERIFY(seedAddresses(db(), book));
        auto page = makePage<AddressBookSender>(steps);
        QVERIFY(settled(page.get()));
        QVERIFY(page->statusLine->isDefault());
        const bool offGui = steps != AddressBookBase::kGuiReadSteps;
        page->jumpToDefaultPage();
        // Off the GUI thread the page follows the reader's answer.
        QCOMPARE(page->currentPage, offGui ? 0 : (rows - 5) / 20);
        QVERIFY(settled(page.get()));
        QCOMPARE(page->currentPage, (rows - 5) / 20);
        QCOMPARE(page->pager->currentPage(), uint((rows - 5) / 20));
        QVERIFY(shownNames(page.get()).contains(QStringLiteral("s%1").arg(rows - 5)));
        // The clerk goes to the first page before the answer comes.
        page->jumpToDefaultPage();
        page->slotJump2Page(0);
        QVERIFY(settled(page.get()));
        page->reader->waitForReads();
        QVERIFY(settled(page.get()));
        QCOMPARE(page->currentPage, 0);
        QCOMPARE(shownNames(page.get()).first(), QStringLiteral("s0"));

        // 设为默认 of s1 once the gateway took it: the old default and the new
        // one are the only rows written, whatever the book's size.
        seedGatewayBook(fx->gateway(), "demo", 0, book);
        const qint64 before = guiWrites(db());
        page->slotRecvBtnIndex(1, 1, 12);
        QTRY_COMPARE(addressColumn(db(), "addresser_name", "is_default = 1"), QStringList{"s1"});
        QVERIFY(settled(page.get()));
        QCOMPARE(guiWrites(db()) - before, qint64(2));
        QVERIFY(page->statusLine->isDefault());
    }

    // A check-all written off the GUI thread while a synchronisation, a
    // submission and an import store receivers beside it (between two of its
    // slices): it
    // checks the rows the list held when it started, never those added
    // meanwhile, and the clerk's own ticks outside the search stay.
    void checkAllRacesWriters_data()
    {
        bookSetups();
        addSetupRows("check-all racing", false);
    }
    void checkAllRacesWriters()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        QVERIFY(!seedBook(rows).isEmpty());
        auto page = makePage(steps);
        QVERIFY(settled(page.get()));
        // The clerk ticks r1 and r2 by hand.
        page->slot_checkClicked(page->view->addressModel()->index(1, 0));
        page->slot_checkClicked(page->view->addressModel()->index(2, 0));
        QVERIFY(settled(page.get()));
        QCOMPARE(checkedNames(db()), (QStringList{"r1", "r2"}));
        search(page.get(), "match");
        QVERIFY(settled(page.get()));

        QSemaphore reached;
        QSemaphore goOn;
        std::atomic<bool> once{false};
        page->betweenMarkSlices = [&] {
            if (once.exchange(true))
                return;
            reached.release();
            goOn.acquire();
        };
        // A failed check must not leave the worker waiting.
        const auto release = qScopeGuard([&] { goOn.release(); });
        page->slot_allCheckClicked(true);
        QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 20000));
        // The synchronisation changes r1 and brings a receiver the search
        // matches; a submitted order and an import store two more.
        SyncAddressRecord changed;
        changed.user_id = "r-id1";
        changed.addresser_name = "r1";
        changed.phone = "13900000001";
        changed.street_info = "北京市海淀区中关村大街一号";
        changed.country_name = "中国内地";
        changed.address_type = 1;
        SyncAddressRecord fresh = changed;
        fresh.user_id = "R-NEW";
        fresh.addresser_name = "match-synced";
        QVERIFY(db()->mergeSyncedAddresses({changed, fresh}));
        sAddressInfo submitted;
        submitted.addresser_name = "match-submitted";
        submitted.mobile = submitted.phone = "13700000000";
        submitted.street_info = submitted.address = "上海市浦东新区世纪大道一号";
        submitted.country_name = "中国内地";
        submitted.address_type = 1;
        QVERIFY(db()->saveReceiverAddresses({submitted}));
        sAddressInfo imported = submitted;
        imported.addresser_name = "match-imported";
        imported.street_info = imported.address = "上海市浦东新区世纪大道二号";
        imported.operate_type = 1;
        QVector<bool> written;
        QVERIFY(db()->insertAddresses({imported}, written));
        QCOMPARE(written, QVector<bool>{true});
        goOn.release();
        QVERIFY(settled(page.get()));
        page->betweenMarkSlices = nullptr;

        QCOMPARE(checkedNames(db()), (QStringList{"r1", "r2", "match3", "match17"}));
        QCOMPARE(counts(page.get()), expected(5, 2));
        search(page.get(), QString());
        QVERIFY(settled(page.get()));
        QCOMPARE(counts(page.get()), expected(rows + 3, 4));
    }

    // A tick just after a search, then 删除 at once, while the tick's reads
    // are still out: the question finds the list as the store holds it (the
    // row ticked, 已选 1), and so does the list after 取消.
    void tickThenDeleteShowsTheTick_data()
    {
        bookSetups();
        addSetupRows("tick, then 删除", false);
    }
    void tickThenDeleteShowsTheTick()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        QVERIFY(!seedBook(rows).isEmpty());
        auto page = makePage(steps);
        QVERIFY(settled(page.get()));
        search(page.get(), "match");
        QVERIFY(settled(page.get()));
        QCOMPARE(shownNames(page.get()), (QStringList{"match3", "match17"}));

        // The question is a real box: what the page shows is read while it
        // is up, once the reads out have come, then the clerk answers 取消.
        DialogAnswers::setScripted(false);
        const auto scripted = qScopeGuard([] { DialogAnswers::setScripted(true); });
        QString asked;
        QList<bool> checksAsked;
        int selectedAsked = -1;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<message_box *>(QApplication::activeModalWidget());
            if (!box || page->refreshPending())
                return;
            poll.stop();
            asked = box->textLabel->text();
            checksAsked = shownChecks(page.get());
            selectedAsked = page->statusLine->selected();
            box->cancelButton->click();
        });
        poll.start();
        page->slot_checkClicked(page->view->addressModel()->index(0, 0));
        page->slotDeleteItem();
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 20000);
        QCOMPARE(asked, QStringLiteral("是否确认删除选中的1条数据？"));
        QCOMPARE(checksAsked, (QList<bool>{true, false}));
        QCOMPARE(selectedAsked, 1);

        QVERIFY(settled(page.get()));
        QCOMPARE(checkedNames(db()), QStringList{"match3"});
        QCOMPARE(shownChecks(page.get()), (QList<bool>{true, false}));
        QCOMPARE(counts(page.get()), expected(2, 1));
    }

    // Marks that come while a check-all is written off the GUI thread wait
    // for it and run in the order they came: un-check-all, then a row's box.
    void marksQueueBehindCheckAll_data()
    {
        bookSetups();
        addSetupRows("marks behind a check-all", false);
    }
    void marksQueueBehindCheckAll()
    {
        QFETCH(qint64, steps);
        QFETCH(int, rows);
        QVERIFY(!seedBook(rows).isEmpty());
        auto page = makePage(steps);
        QVERIFY(settled(page.get()));
        QSemaphore reached;
        QSemaphore goOn;
        std::atomic<bool> once{false};
        page->betweenMarkSlices = [&] {
            if (once.exchange(true))
                return;
            reached.release();
            goOn.acquire();
        };
        const auto release = qScopeGuard([&] { goOn.release(); });
        page->slot_allCheckClicked(true);
        QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 20000));
        QVERIFY(page->refreshPending());
        page->slot_allCheckClicked(false);
        // The box of r1 as shown (not checked): the clerk checks it.
        page->slot_checkClicked(page->view->addressModel()->index(1, 0));
        goOn.release();
        QVERIFY(settled(page.get()));
        QCOMPARE(checkedNames(db()), QStringList{"r1"});
        QCOMPARE(counts(page.get()), expected(rows, 1));
        QCOMPARE(shownChecks(page.get()).mid(0, 3), (QList<bool>{false, true, false}));
    }
};

NQP_TEST_MAIN(TestAddressBookCounts)
#include "tst_addressbookcounts.moc"
