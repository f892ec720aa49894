#include <QtTest>

#include "printer/PrintRecord.h"

// The record the layouts read: what a fresh one holds and that copies stand
// on their own.
class TestPrintRecord : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const PrintRecord record;
        QCOMPARE(record.expressType, -1);
        QCOMPARE(record.kejServer, QStringLiteral("0"));
        QCOMPARE(record.kejPlusServer, QStringLiteral("0"));
        QCOMPARE(record.payMethod, 0);
        QCOMPARE(record.printCount, 0);
        QCOMPARE(record.waybillCount, 0);
        QCOMPARE(record.pieceIndex, 0);
        QCOMPARE(record.waybillCodeSet, 0);
        QVERIFY(record.waybillNo.isEmpty());
        QVERIFY(record.twoDimensionCode.isEmpty());
        QVERIFY(!record.crossBorder);
        QVERIFY(!record.hideStub);
        QVERIFY(!record.isSignBackOrder);
        QVERIFY(record.customTexts.isEmpty());
    }

    void copyIsIndependent()
    {
        PrintRecord source;
        source.waybillNo = QStringLiteral("SF 123 456");
        source.customTexts.insert(0, QStringLiteral("托寄物:[文件]"));
        PrintRecord copy = source;
        copy.customTexts[0] = QStringLiteral("签单返回");
        copy.customTexts.insert(1, QStringLiteral("保价服务费:1元; "));
        copy.waybillNo.clear();
        QCOMPARE(source.customTexts.size(), 1);
        QCOMPARE(source.customTexts.value(0), QStringLiteral("托寄物:[文件]"));
        QCOMPARE(source.waybillNo, QStringLiteral("SF 123 456"));

        PrintRecord assigned;
        assigned = source;
        source.customTexts.clear();
        QCOMPARE(assigned.customTexts.value(0), QStringLiteral("托寄物:[文件]"));
    }
};

QTEST_GUILESS_MAIN(TestPrintRecord)
#include "tst_printrecord.moc"
