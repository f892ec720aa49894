// The background upload of the counted prints on a full disk: the gateway
// accepts a batch and the user's file refuses to take its rows off. Real
// encrypted files under a layer that refuses writes past a budget as a full
// disk does, the sandbox gateway over HTTPS.
#include "DiskBudget.h"
#include "support/UploadFixture.h"

#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintCountBatch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace {

const QString kTime = QStringLiteral("2026-12-10 10:00:00");

QString key(int i)
{
    return QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
}

bool runOnce(CPrintCountsProcesser &uploader)
{
    uploader.startUpload(QString::fromLatin1(UploadFixture::kToken));
    return QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000);
}

} // namespace

class TestPrintCountTakeOff : public QObject
{
    Q_OBJECT

    // Every count the gateway took, by key: its counts in arrival order.
    static QMap<QString, QList<int>> taken(UploadFixture &fx, bool grabbed)
    {
        const QJsonArray records =
            grabbed ? fx.state().value(QStringLiteral("grabbedCounts")).toArray()
                    : fx.gateway()
                          .state(QStringLiteral("delivery"))
                          .value(QStringLiteral("printCounts"))
                          .toArray();
        QMap<QString, QList<int>> out;
        for (const QJsonValue &v : records)
            out[v.toObject().value(QStringLiteral("seqId")).toString()]
                << v.toObject().value(QStringLiteral("printStatus")).toInt();
        return out;
    }

    static QMap<QString, int> rowsLeft(DatabaseOperator *db)
    {
        QMap<QString, int> out;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({})))
            out.insert(r.waybillNo, r.printCounts);
        return out;
    }

private slots:
    // Before any file opens: every connection goes through it.
    void initTestCase() { DiskBudget::install(); }
    void cleanup() { DiskBudget::lift(); }

    // A batch the gateway has accepted never goes again, whether or not its
    // rows could be taken off: the take-off is held, no next batch goes while
    // it is, every later upload tries it again first and sends nothing while
    // the file still refuses it. Once there is room it is written (the count
    // that was sent: a print counted meanwhile stays) and the rest goes.
    void acceptedBatchNeverGoesTwice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("freeBytes");
        QTest::newRow("order list, nothing free") << 0 << 45 << qint64(0);
        QTest::newRow("order list, 8 KB free") << 0 << 45 << qint64(8 * 1024);
        QTest::newRow("grabbed orders, nothing free") << 2 << 45 << qint64(0);
    }

    void acceptedBatchNeverGoesTwice()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(qint64, freeBytes);
        UploadFixture fx;
        QVERIFY(fx.isValid());
        DatabaseOperator *db = fx.db();
        const bool grabbed = kind == 2;
        const QString path = CPrintCountsProcesser::path(grabbed);
        for (int i = 0; i < rows; ++i)
            QVERIFY(db->incrementPrintCount(key(i), kTime, QString::number(kind), "CC", "7551234567"));
        const QString file = DatabaseOperator::userDatabasePath(db->userName());

        CPrintCountsProcesser uploader(db);
        DiskBudget::limitTo(freeBytes);
        QVERIFY(runOnce(uploader));
        // The first batch was taken and could not leave the file: nothing
        // more went.
        const int sent = fx.gateway().requestCount(path);
        QVERIFY(sent >= 1);
        QVERIFY(PrintCountBatch::takeOffHeld(file));
        QMap<QString, QList<int>> atGateway = taken(fx, grabbed);
        QCOMPARE(atGateway.size(), sent * CPrintCountsProcesser::kBatchSize);
        QCOMPARE(rowsLeft(db).size(), rows - (sent - 1) * CPrintCountsProcesser::kBatchSize);

        // Two more uploads on the full disk: nothing goes.
        QVERIFY(runOnce(uploader));
        QVERIFY(runOnce(uploader));
        QCOMPARE(fx.gateway().requestCount(path), sent);

        // A key of the held batch is printed again meanwhile.
        const QString again = atGateway.lastKey();
        DiskBudget::lift();
        QVERIFY(db->incrementPrintCount(again, kTime, QString::number(kind), "CC", "7551234567"));

        // Room again: the held take-off is written first, then the rest goes;
        // the print counted meanwhile goes with it.
        QVERIFY(runOnce(uploader));
        QVERIFY(!PrintCountBatch::takeOffHeld(file));
        atGateway = taken(fx, grabbed);
        QCOMPARE(atGateway.size(), rows);
        for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it) {
            // Each count once; a grabbed order's whole count after the print.
            const QList<int> expected =
                it.key() == again ? QList<int>{1, grabbed ? 2 : 1} : QList<int>{1};
            QVERIFY2(it.value() == expected, qPrintable(it.key()));
        }
        QCOMPARE(rowsLeft(db), (QMap<QString, int>{}));
    }
};

NQP_TEST_MAIN(TestPrintCountTakeOff)
#include "tst_printcounttakeoff.moc"
