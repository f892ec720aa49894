// The child waybills page's 查询 while a waybill printed here still has its
// job followed or its print count waiting. The page empties its table when
// the 查询 begins and stores the gateway's records, which know a print only
// once its count arrived: the row comes back with the print state the
// program holds and with its seq_id, by which a piece's job books it and
// takes it back. Once the job ended and the count went, the gateway's record
// is taken. Against the sandbox gateway over HTTPS, on a real encrypted file,
// with the bookings the print run and the job watch write.
#include <QJsonArray>
#include <QJsonObject>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "ChinaNoon.h"
#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"

#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintedOrderStore.h"
#include "tool/ChildPrintWidget.h"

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
};

void TestChildHeldPrints::printStateOverQuery_data()
{
    QTest::addColumn<QString>("stage"); // where the waybill's print stands at the 查询
    QTest::addColumn<bool>("held");     // the program's print state stays

    // Its job is in the queue, followed by the waybill's number.
    QTest::newRow("job followed") << "followed" << true;
    // Printed as one piece: its job is followed by the row's seq_id.
    QTest::newRow("piece followed") << "piece" << true;
    // Its job printed; its count is out in a batch without an answer.
    QTest::newRow("count waits") << "counting" << true;
    // Its job printed and the upload before the 查询 took its count to the
    // gateway, which also counted a print made on another computer since.
    QTest::newRow("count went") << "counted" << false;
}

void TestChildHeldPrints::printStateOverQuery()
{
    QFETCH(QString, stage);
    QFETCH(bool, held);

    ChinaNoonScope noon;
    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    QJsonObject &gateway = fx.gateway.state(QStringLiteral("childPrint"));
    gateway["orders"] = QJsonArray{mother(0)};
    DatabaseOperator *db = fx.db();
    const QSqlDatabase user = db->userDatabase();
    auto state = [&] {
        return userColumn(db, "select ifnull(print_status, '') || '|' || ifnull(print_time, '') "
                              "|| '|' || seq_id from tb_child_print where ser_seq_id = 'M1'")
            .join(QLatin1Char(';'));
    };

    ChildPrintWidget page(db);
    page.clientCodeBox()->setEditText(kCode);
    auto query = [&] {
        const int before = fx.gateway.requestCount(kQuery1);
        QTest::mouseClick(page.queryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fx.gateway.requestCount(kQuery1), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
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
    PrintedOrder order;
    order.tableName = QStringLiteral("tb_child_print");
    order.number = childMother(1);
    order.seqId = stage == QLatin1String("piece") ? seqId : -1;
    order.printTime = printed.toString(kLocal);
    order.countTime = ChinaTime::text(printed);
    order.labels = QStringList{childMother(1)};
    PrintedOrder::Job job;
    job.printerName = QStringLiteral("凌途标签机");
    job.jobId = 52;
    job.title = QStringLiteral("凌途面单 ") + childMother(1);
    job.labels = order.labels;
    order.jobs = {job};
    QVERIFY(PrintedOrderStore::book(user, order));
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
    if (stage == QLatin1String("counting")) {
        out = PrintCountBatch::claim(db, {1}, &batchOut);
        QCOMPARE(out.size(), 1);
    }

    query();
    PrintCountBatch::release(out, &batchOut);
    QCOMPARE(userColumn(db, "select count(*) from tb_child_print"), QStringList{"1"});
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

NQP_TEST_MAIN(TestChildHeldPrints)
#include "tst_childheldprints.moc"
