// The child waybills page's 查询 while a waybill printed here still has its
// job followed or its print count waiting. The page empties its table when
// the 查询 begins and stores the gateway's records, which know a print only
// once its count arrived: the row comes back with the print state the
// program holds and with its seq_id, by which a piece's job books it and
// takes it back. Once the job ended and the count went, the gateway's record
// is taken. Against the sandbox gateway over HTTPS, on a real encrypted file,
// with the bookings the print run and the job watch write. The purge (at a
// start and every hour) keeps the row that holds the print state, with its
// seq_id: what the list shows in each language is the print made here. A
// 查询 that does not list such a waybill shows only what it listed.
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "CatalogueScope.h"
#include "ChinaNoon.h"
#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"

#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "main/HourlyPurge.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintedOrderStore.h"
#include "print/SqlTableModel.h"
#include "tool/ChildPrintWidget.h"

#include <QSqlRecord>

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kCode = QStringLiteral("7551234567");
const QString kLocal = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The mother as the gateway lists it, made an hour ago, printed `prints`
// times as far as it knows.
QJsonObject mother(int prints)
{
    QJsonObject order = childOrder("M1", childMother(1), {}, kCode,
                                   double(Clock::now().addSecs(-3600).toMSecsSinceEpoch()));
    order["printStatus"] = prints;
    if (prints > 0)
        order["printTime"] = double(Clock::now().addSecs(-3000).toMSecsSinceEpoch());
    return order;
}

// The waybill printed here at `printed` as the run books it, its job `jobId`
// still in the queue; seqId -1 books it by its number.
bool bookPrint(const QSqlDatabase &user, int seqId, const QDateTime &printed, int jobId)
{
    PrintedOrder order;
    order.tableName = QStringLiteral("tb_child_print");
    order.number = childMother(1);
    order.seqId = seqId;
    order.printTime = printed.toString(kLocal);
    order.countTime = ChinaTime::text(printed);
    order.labels = QStringList{childMother(1)};
    PrintedOrder::Job job;
    job.printerName = QStringLiteral("凌途标签机");
    job.jobId = jobId;
    job.title = QStringLiteral("凌途面单 ") + childMother(1);
    job.labels = order.labels;
    order.jobs = {job};
    return PrintedOrderStore::book(user, order);
}

} // namespace

class TestChildHeldPrints : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        displayColumnFlags.clear();
        DialogAnswers::clear();
    }
    void cleanup() { DialogAnswers::clear(); }
    void printStateOverQuery_data();
    void printStateOverQuery();
    void queryOfAnotherWaybill();
};

void TestChildHeldPrints::printStateOverQuery_data()
{
    QTest::addColumn<QString>("stage");  // where the waybill's print stands at the 查询
    QTest::addColumn<QString>("before"); // "", or the purge or a start before the 查询
    QTest::addColumn<int>("language");   // 0 中文简体, 2 English
    QTest::addColumn<bool>("held");      // the program's print state stays

    // Its job is in the queue, followed by the waybill's number.
    QTest::newRow("job followed") << "followed" << "" << 0 << true;
    // Printed as one piece: its job is followed by the row's seq_id.
    QTest::newRow("piece followed") << "piece" << "" << 0 << true;
    // Its job printed; its count is out in a batch without an answer.
    QTest::newRow("count waits") << "counting" << "" << 0 << true;
    // Its job printed and the upload before the 查询 took its count to the
    // gateway, which also counted a print made on another computer since.
    QTest::newRow("count went") << "counted" << "" << 0 << false;
    // The hourly purge, or the program closed and started again (its purge
    // at the start), between the print and the 查询.
    QTest::newRow("piece followed/purge/中文简体") << "piece" << "purge" << 0 << true;
    QTest::newRow("piece followed/start/English") << "piece" << "start" << 2 << true;
    QTest::newRow("job followed/purge/English") << "followed" << "purge" << 2 << true;
    QTest::newRow("count waits/start/中文简体") << "counting" << "start" << 0 << true;
}

void TestChildHeldPrints::printStateOverQuery()
{
    QFETCH(QString, stage);
    QFETCH(QString, before);
    QFETCH(int, language);
    QFETCH(bool, held);

    ChinaNoonScope noon;
    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QJsonObject &gateway = fx.gateway.state(QStringLiteral("childPrint"));
    gateway["orders"] = QJsonArray{mother(0)};
    DatabaseOperator *db = fx.db();
    const QSqlDatabase user = db->userDatabase();
    auto state = [&] {
        return userColumn(db, "select ifnull(print_status, '') || '|' || ifnull(print_time, '') "
                              "|| '|' || seq_id from tb_child_print where ser_seq_id = 'M1'")
            .join(QLatin1Char(';'));
    };

    auto page = std::make_unique<ChildPrintWidget>(db);
    page->clientCodeBox()->setEditText(kCode);
    auto query = [&] {
        const int asked = fx.gateway.requestCount(kQuery1);
        QTest::mouseClick(page->queryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fx.gateway.requestCount(kQuery1), asked + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
    };
    query();
    const QStringList rows = userColumn(db, "select seq_id from tb_child_print");
    QCOMPARE(rows.size(), 1);
    const int seqId = rows.first().toInt();
    QCOMPARE(state(), QStringLiteral("0||%1").arg(seqId));

    if (stage == QLatin1String("counted"))
        gateway["orders"] = QJsonArray{mother(1)}; // printed on another computer

    // Printed here ten minutes ago, booked as the run books it.
    const QDateTime printed = Clock::now().addSecs(-600);
    QVERIFY(bookPrint(user, stage == QLatin1String("piece") ? seqId : -1, printed, 52));
    const QString ours = QStringLiteral("1|%1|%2").arg(printed.toString(kLocal)).arg(seqId);
    QCOMPARE(state(), ours);

    const bool followed = stage == QLatin1String("followed") || stage == QLatin1String("piece");
    if (!followed) {
        QVERIFY(PrintedOrderStore::settlePrinted(user, PrintedOrderStore::load(user).value(0)));
        QCOMPARE(userColumn(db, "select print_counts from tb_job_print_counts where waybill_no = "
                                "'M1' and waybillType = 1"),
                 QStringList{"1"});
    }
    const int batchOut = 0;
    QList<PrintCountRecord> out;
    // Released also when a check fails: the claim is the process's.
    auto releaseOut = qScopeGuard([&] { PrintCountBatch::release(out, &batchOut); });
    if (stage == QLatin1String("counting")) {
        out = PrintCountBatch::claim(db, {1}, &batchOut);
        QCOMPARE(out.size(), 1);
    }

    if (before == QLatin1String("start")) {
        // The program ends (killed) and starts again on the same file; its
        // first purge runs.
        page.reset();
        QVERIFY(db->openUserDatabase(QStringLiteral("tester")));
        page = std::make_unique<ChildPrintWidget>(db);
        page->clientCodeBox()->setEditText(kCode);
    }
    if (!before.isEmpty()) {
        HourlyPurge::run(db);
        QCOMPARE(state(), ours);
    }
    query();
    releaseOut.dismiss();
    PrintCountBatch::release(out, &batchOut);
    QCOMPARE(userColumn(db, "select count(*) from tb_child_print"), QStringList{"1"});
    if (!before.isEmpty()) {
        // What the list shows: the 打印次数 column's title and the count.
        const int column = page->model()->record().indexOf(QStringLiteral("print_status"));
        QVERIFY(column >= 0);
        QCOMPARE(page->model()->rowCount(), 1);
        QCOMPARE(page->model()->headerData(column, Qt::Horizontal).toString() + QLatin1Char('|')
                     + page->model()->index(0, column).data().toString(),
                 language == 0 ? QStringLiteral("打印次数|1") : QStringLiteral("Print count|1"));
    }
    if (!held) {
        QCOMPARE(userColumn(db, "select count(*) from tb_job_print_counts"), QStringList{"0"});
        const QString taken = userColumn(db, "select ifnull(print_status, '') || '|' || "
                                             "ifnull(print_time, '') from tb_child_print")
                                  .join(QLatin1Char(';'));
        QCOMPARE(taken, QStringLiteral("2|") + printed.toString(kLocal));
        QCOMPARE(userColumn(db, "select count(*) from tb_child_print_held"), QStringList{"0"});
        return;
    }
    QCOMPARE(state(), ours);
    QCOMPARE(userColumn(db, "select count(*) from tb_child_print_held"), QStringList{"0"});
    if (!followed)
        return;

    // The job is cancelled at last: the watch takes the print back from the
    // row the 查询 stored.
    QVERIFY(PrintedOrderStore::settleNotPrinted(user, PrintedOrderStore::load(user).value(0)));
    QCOMPARE(state(), QStringLiteral("0||%1").arg(seqId));
    // A 查询 now takes the gateway's record.
    query();
    const QStringList after = userColumn(db, "select print_status from tb_child_print");
    QCOMPARE(after, QStringList{"0"});
}

// A waybill printed here whose job is still followed is no answer to a 查询
// that does not list it: the list shows what the 查询 found, and the print
// state waits aside until a 查询 lists the waybill again.
void TestChildHeldPrints::queryOfAnotherWaybill()
{
    ChinaNoonScope noon;
    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    QJsonObject &gateway = fx.gateway.state(QStringLiteral("childPrint"));
    gateway["orders"] = QJsonArray{mother(0)};
    DatabaseOperator *db = fx.db();
    const QSqlDatabase user = db->userDatabase();

    ChildPrintWidget page(db);
    page.clientCodeBox()->setEditText(kCode);
    auto query = [&] {
        const int asked = fx.gateway.requestCount(kQuery1);
        QTest::mouseClick(page.queryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fx.gateway.requestCount(kQuery1), asked + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
    };
    auto listed = [&] {
        QStringList numbers;
        const int column = page.model()->record().indexOf(QStringLiteral("waybill_no"));
        for (int row = 0; row < page.model()->rowCount(); ++row)
            numbers << page.model()->index(row, column).data().toString();
        return numbers;
    };
    query();
    const int seqId = userColumn(db, "select seq_id from tb_child_print").value(0).toInt();

    // Printed here; its job is still in the queue.
    const QDateTime printed = Clock::now().addSecs(-600);
    QVERIFY(bookPrint(user, seqId, printed, 53));

    // The next 查询 lists another waybill only.
    gateway["orders"] = QJsonArray{childOrder("M2", childMother(2), {}, kCode,
                                              double(Clock::now().addSecs(-1800).toMSecsSinceEpoch()))};
    query();
    QCOMPARE(listed(), QStringList{childMother(2)});
    QCOMPARE(userColumn(db, "select waybill_no from tb_child_print"), QStringList{childMother(2)});

    // Listed again, the waybill comes back with the print made here.
    gateway["orders"] = QJsonArray{mother(0)};
    query();
    QCOMPARE(listed(), QStringList{childMother(1)});
    QCOMPARE(userColumn(db, "select ifnull(print_status, '') || '|' || ifnull(print_time, '') || '|' "
                            "|| seq_id from tb_child_print"),
             QStringList{QStringLiteral("1|%1|%2").arg(printed.toString(kLocal)).arg(seqId)});
}

NQP_TEST_MAIN(TestChildHeldPrints)
#include "tst_childheldprints.moc"
