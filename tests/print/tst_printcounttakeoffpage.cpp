// A page's print-count upload on a full disk: the gateway accepts a batch
// and the user's file refuses to take its rows off. Real encrypted files
// under a layer that refuses writes past a budget as a full disk does, the
// sandbox gateway over HTTPS, batches sent on posts as the pages send them.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutexLocker>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintCountUpload.h"
#include "printer/PrintCountBatch.h"

namespace {

QString number(int i)
{
    return QStringLiteral("KX%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Runs an upload as a page does: begin(), then each batch on a post until
// the upload is finished. Its result.
bool runUpload(PrintCountUpload &upload)
{
    if (!upload.begin())
        return upload.result();
    QObject context;
    bool more = true;
    while (more) {
        bool replied = false;
        upload.sendCurrent(&context, [&](bool next) {
            replied = true;
            more = next;
        });
        if (!QTest::qWaitFor([&] { return replied; }, 20000))
            return false;
    }
    return upload.isFinished() && upload.result();
}

} // namespace

class TestPrintCountTakeOffPage : public QObject
{
    Q_OBJECT

    static QMap<QString, QList<int>> taken(DeliveryFixture &fx)
    {
        QMap<QString, QList<int>> out;
        for (const QJsonValue &v : fx.state().value(QStringLiteral("printCounts")).toArray())
            out[v.toObject().value(QStringLiteral("seqId")).toString()]
                << v.toObject().value(QStringLiteral("printStatus")).toInt();
        return out;
    }

private slots:
    // Before any file opens: every connection goes through it.
    void initTestCase()
    {
        DiskBudget::install();
        DialogAnswers::setScripted(true);
    }
    void cleanup()
    {
        DiskBudget::lift();
        DialogAnswers::clear();
    }

    // The first batch is accepted and cannot leave the file: the upload ends
    // there, false, and the clerk is told the disk is full; the next upload
    // (the next search) sends nothing while the file still refuses the
    // take-off, and tells the clerk again. With room, the take-off is written
    // first and the rest goes: every count reaches the gateway once.
    void acceptedBatchNeverGoesTwice()
    {
        DeliveryFixture fx;
        QVERIFY(fx.isValid());
        DatabaseOperator *db = fx.db();
        {
            QMutexLocker lock(&printCountsMutex);
            for (int i = 0; i < 45; ++i)
                QVERIFY(db->incrementPrintCount(number(i), "2026-12-10 10:00:00", "0", "", ""));
        }
        const QString path = PrintCountUpload::kindPath(PrintCountUpload::Listed);
        QWidget parent;

        DiskBudget::limitTo(0);
        DialogAnswers::queueMessageBox(0);
        {
            PrintCountUpload upload(db, &parent);
            QVERIFY(!runUpload(upload));
        }
        QCOMPARE(fx.gateway().requestCount(path), 1);
        QCOMPARE(taken(fx).size(), 20);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().last().text, DatabaseOperator::diskFullText());

        // The next search, on the full disk: nothing goes.
        DialogAnswers::queueMessageBox(0);
        {
            PrintCountUpload upload(db, &parent);
            QVERIFY(!runUpload(upload));
        }
        QCOMPARE(fx.gateway().requestCount(path), 1);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 2);
        QCOMPARE(DialogAnswers::shownBoxes().last().text, DatabaseOperator::diskFullText());

        // Room again.
        DiskBudget::lift();
        {
            PrintCountUpload upload(db, &parent);
            QVERIFY(runUpload(upload));
        }
        QCOMPARE(DialogAnswers::shownBoxes().size(), 2);
        const QMap<QString, QList<int>> atGateway = taken(fx);
        QCOMPARE(atGateway.size(), 45);
        for (auto it = atGateway.cbegin(); it != atGateway.cend(); ++it)
            QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
        QVERIFY(db->loadPrintCounts(PrintCountFilter::ofTypes({})).isEmpty());
        QVERIFY(!PrintCountBatch::takeOffHeld(DatabaseOperator::userDatabasePath(db->userName())));
    }
};

NQP_TEST_MAIN(TestPrintCountTakeOffPage)
#include "tst_printcounttakeoffpage.moc"
