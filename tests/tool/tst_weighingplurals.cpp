// What the clerk reads of weighings whose submission got no answer, and of
// business configurations deleted without an answer, under the built
// English catalogue: one weighing and three each read in their own form.

#include "CatalogueScope.h"
#include "TestSupport.h"

#include "database/WeighingsOut.h"
#include "tool/WeighingSettle.h"

#include <QCoreApplication>
#include <QTest>

namespace {

QStringList numbers(int n, int from)
{
    QStringList out;
    for (int i = from; i < from + n; ++i)
        out << QStringLiteral("KX8%1").arg(i, 12, 10, QLatin1Char('0'));
    return out;
}

} // namespace

class TestWeighingPlurals : public QObject
{
    Q_OBJECT

private slots:
    void english_data();
    void english();
};

void TestWeighingPlurals::english_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("unknown");  // none could be looked up
    QTest::addColumn<QString>("outcome");  // n held, n not held, n pending; %1 %2 the numbers
    QTest::addColumn<QString>("asking");   // the review page's tip
    QTest::addColumn<QString>("deleting"); // a delete of n configurations without an answer
    QTest::newRow("one")
        << 1
        << "No answer came back from the server for the weighing submission, and asking the "
           "server brought no answer either: the outcome of 1 weighing is unknown. Query it "
           "later under Review, and do not submit it again."
        << "No answer came back from the server for the weighing submission, so the server was "
           "asked about 3 weighings:\n"
           "1 received by the server; its result is shown in the list;\n"
           "1 not received by the server (%1), kept as unsubmitted: it may be submitted again "
           "under Review;\n"
           "1 (%2) without a result yet: query it later under Review, and do not submit it again."
        << "Asking the server for the outcome of 1 weighing, please wait…"
        << "Deleting 1 profile: no answer came back from the server";
    QTest::newRow("three")
        << 3
        << "No answer came back from the server for the weighing submission, and asking the "
           "server brought no answer either: the outcome of 3 weighings is unknown. Query them "
           "later under Review, and do not submit them again."
        << "No answer came back from the server for the weighing submission, so the server was "
           "asked about 9 weighings:\n"
           "3 received by the server; their results are shown in the list;\n"
           "3 not received by the server (%1), kept as unsubmitted: they may be submitted again "
           "under Review;\n"
           "3 (%2) without a result yet: query them later under Review, and do not submit them "
           "again."
        << "Asking the server for the outcome of 3 weighings, please wait…"
        << "Deleting 3 profiles: no answer came back from the server";
}

void TestWeighingPlurals::english()
{
    QFETCH(int, n);
    QFETCH(QString, unknown);
    QFETCH(QString, outcome);
    QFETCH(QString, asking);
    QFETCH(QString, deleting);
    const CatalogueScope english(2);
    QVERIFY(english.isValid());

    WeighingSettle::Outcome failed;
    failed.failed = true;
    failed.pending = numbers(n, 0);
    QCOMPARE(WeighingSettle::outcomeText(failed), unknown);

    WeighingSettle::Outcome looked;
    for (const QString &number : numbers(n, 10))
        looked.held << Weighing::StoredElement{number, true};
    looked.notHeld = numbers(n, 20);
    looked.pending = numbers(n, 30);
    QCOMPARE(WeighingSettle::outcomeText(looked),
             outcome.arg(looked.notHeld.join(QStringLiteral(", ")),
                         looked.pending.join(QStringLiteral(", "))));

    QCOMPARE(QCoreApplication::translate("QKXDataReview",
                                         "正在向服务器查询%n条称重的提交结果，请稍候…", nullptr, n),
             asking);

    OutBusinessChange removal;
    removal.kind = OutBusinessChange::Delete;
    for (int i = 0; i < n; ++i)
        removal.ids << QString::number(500 + i);
    const QString told = WeighingBusinessSettle::failedText({removal});
    QVERIFY2(told.startsWith(deleting), qPrintable(told));

    // Texts not compared whole above: an outcome whose lines count
    // differently (each line in its own count's form) and the rest of the
    // deletion's text. None reads the "(s)" of a form left unchosen.
    WeighingSettle::Outcome mixed;
    const int other = n == 1 ? 3 : 1;
    for (const QString &number : numbers(other, 40))
        mixed.held << Weighing::StoredElement{number, true};
    mixed.notHeld = numbers(n, 50);
    mixed.pending = numbers(other, 60);
    const QString mixedText = WeighingSettle::outcomeText(mixed);
    const QStringList lines = mixedText.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(1).startsWith(QString::number(other) + QLatin1Char(' ')),
             qPrintable(mixedText));
    QVERIFY2(lines.at(2).startsWith(QString::number(n) + QLatin1Char(' ')), qPrintable(mixedText));
    for (const QString &text : {mixedText, told})
        QVERIFY2(!text.contains(QStringLiteral("(s)")), qPrintable(text));
}

NQP_TEST_MAIN(TestWeighingPlurals)
#include "tst_weighingplurals.moc"
