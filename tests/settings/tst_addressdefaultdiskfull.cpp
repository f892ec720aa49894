// 设为默认 of a new entry (not uploaded yet) while the user's file cannot
// grow (DiskBudget): the clerk is told that it was not stored and why, and
// the book keeps its entries as they were; with room the same link marks it.
#include <QSqlQuery>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {
// A limit for waits on a loaded machine; the waits end on the state they wait for.
constexpr int kWaitMs = 60000;

int shownRow(AddressBookBase *page, int seq)
{
    AddressModel *model = page->view->addressModel();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->record(row).value(QStringLiteral("seq_id")).toInt() == seq)
            return row;
    return -1;
}
} // namespace

class TestAddressDefaultDiskFull : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }

private slots:
    void initTestCase() { DiskBudget::install(); }
    void init() { startAsDemo(fx); }
    void cleanup()
    {
        DiskBudget::lift();
        fx.reset();
    }

    void defaultOfANewEntryOnAFullDisk()
    {
        SeedAddress first;
        first.name = QStringLiteral("林晓");
        first.isDefault = true;
        first.operateType = 1;
        SeedAddress second;
        second.name = QStringLiteral("周岚");
        second.phone = QStringLiteral("13900000000");
        second.operateType = 1;
        QVERIFY(seedAddresses(db(), {first, second}));
        const QStringList seqs = addressColumn(db(), "seq_id", "addresser_name = '周岚'");
        QCOMPARE(seqs.size(), 1);
        const int seq = seqs.first().toInt();
        const QStringList before = addressColumn(db(), "addresser_name || '|' || is_default", "1 = 1");

        AddressBookSender page(db());
        page.setupUi();
        page.refreshList(0);
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshPending(), kWaitMs);
        const int row = shownRow(&page, seq);
        QVERIFY(row >= 0);

        // The file's log starts empty, and the checkpoint's statement ends
        // (left open it keeps a read, and the next write takes the log's
        // old room): the mark needs room of its own.
        QSqlQuery checkpoint(db()->userDatabase());
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                && checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0);
        checkpoint.finish();
        const int refused = DiskBudget::refusedWrites();
        DiskBudget::limitTo(0);
        DialogAnswers::queueMessageBox(0);
        // No upload runs: the mark is written at once.
        page.setDefaultAddress(row);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("本地数据库更新失败!\n") + DatabaseOperator::diskFullText());
        QVERIFY(DiskBudget::refusedWrites() > refused);
        QCOMPARE(addressColumn(db(), "addresser_name || '|' || is_default", "1 = 1"), before);

        DiskBudget::lift();
        page.refreshList(0);
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshPending(), kWaitMs);
        page.setDefaultAddress(shownRow(&page, seq));
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "seq_id", "is_default = 1"),
                                  QStringList{QString::number(seq)}, kWaitMs);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    }
};

NQP_TEST_MAIN(TestAddressDefaultDiskFull)
#include "tst_addressdefaultdiskfull.moc"
