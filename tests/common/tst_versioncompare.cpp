/*
 * Checks compareVersions() and isNewerVersion() against tables of dotted version strings. Parts
 * are compared as numbers from left to right, so 2.5.10 is newer than 2.5.6, and parts that are
 * absent count as zero.
 */
#include "TestSupport.h"

#include "common/VersionCompare.h"

class TestVersionCompare : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void newer_data();
    void newer();
};

void TestVersionCompare::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("equal") << "2.5.6" << "2.5.6" << 0;
    QTest::newRow("two-digit part is newer") << "2.5.10" << "2.5.6" << 1;
    QTest::newRow("older patch") << "2.5.6" << "2.5.10" << -1;
    QTest::newRow("minor beats patch") << "2.6.0" << "2.5.99" << 1;
    QTest::newRow("major") << "10.0" << "9.9.9" << 1;
    QTest::newRow("missing part is zero") << "2.5" << "2.5.0" << 0;
    QTest::newRow("extra non-zero part") << "2.5.6.1" << "2.5.6" << 1;
    QTest::newRow("leading zeros") << "2.05.06" << "2.5.6" << 0;
    QTest::newRow("blanks") << " 2.5.7 " << "2.5.6" << 1;
    QTest::newRow("suffix read as its digits") << "2.5.7-beta" << "2.5.7" << 0;
    QTest::newRow("empty is oldest") << "" << "2.5.6" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    // The x counts as 0 and the 9 after it still counts, so an unreadable part does not end the
    // comparison.
    QTest::newRow("non-numeric part is zero") << "2.x.9" << "2.0.9" << 0;
}

void TestVersionCompare::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const int result = compareVersions(a, b);
    // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on its size.
    QCOMPARE((result > 0) - (result < 0), expected);
    // The relation is antisymmetric.
    const int reverse = compareVersions(b, a);
    QCOMPARE((reverse > 0) - (reverse < 0), -expected);
}

void TestVersionCompare::newer_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("expected");

    QTest::newRow("2.5.7") << "2.5.7" << true;
    QTest::newRow("2.5.10") << "2.5.10" << true;
    QTest::newRow("same") << "2.5.6" << false;
    QTest::newRow("older") << "2.4.99" << false;
    // Empty and blank candidates are never newer, so a version that could not be obtained does not
    // pass for an update.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "  " << false;
}

void TestVersionCompare::newer()
{
    QFETCH(QString, candidate);
    QFETCH(bool, expected);
    // Each candidate is held against the fixed version 2.5.6; an equal one is not newer.
    QCOMPARE(isNewerVersion(candidate, QStringLiteral("2.5.6")), expected);
}

NQP_TEST_MAIN(TestVersionCompare)
#include "tst_versioncompare.moc"
