/*
 * Checks how CManager fills the global g_regionTable, which maps province to city to a list of
 * districts, from the pcd.csv of the current test folder. The tests write or copy that file into a
 * TestAppDir, call a direct load, a read ahead followed by a take, or a finish, and then look at
 * the table. Since the table is shared by the whole process, it has to start empty for each test.
 */
#include "TestSupport.h"

#include "CManager.h"
#include "common/ClientLog.h"

#include <QThreadPool>

class RegionTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. Leftover provinces would
    // break checks such as the size of 1 after a failed load.
    void init() { g_regionTable.clear(); }

    void readsLinesIntoOrderedTable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // province/city:districts|...

        QTest::newRow("two districts keep file order")
            << QByteArray("广东省,深圳市,南山区\n广东省,深圳市,福田区\n")
            << QStringLiteral("广东省/深圳市:南山区,福田区");
        QTest::newRow("repeated district is listed twice")
            << QByteArray("广东省,深圳市,南山区\n广东省,深圳市,南山区\n")
            << QStringLiteral("广东省/深圳市:南山区,南山区");
        // Lines with fewer than three fields add no entry, not even empty keys: the line "," would
        // otherwise show up as "/:" in the flattened text.
        QTest::newRow("short and empty lines change nothing")
            << QByteArray("广东省,深圳市\n\n广东省,深圳市,宝安区\n,\n")
            << QStringLiteral("广东省/深圳市:宝安区");
        QTest::newRow("fourth field ignored")
            << QByteArray("浙江省,杭州市,西湖区,310106\n")
            << QStringLiteral("浙江省/杭州市:西湖区");
        // A carriage return left on the last field would make the district "西湖区\r" and fail the
        // comparison.
        QTest::newRow("CRLF line ends")
            << QByteArray("浙江省,杭州市,西湖区\r\n浙江省,宁波市,鄞州区\r\n")
            << QStringLiteral("浙江省/宁波市:鄞州区|浙江省/杭州市:西湖区");
        // Keys sort by UTF-16 code unit, not by pinyin: 北 (U+5317), 广 (U+5E7F), 浙 (U+6D59).
        QTest::newRow("provinces ordered by key, not by file")
            << QByteArray("浙江省,杭州市,西湖区\n北京市,北京市,朝阳区\n广东省,广州市,天河区\n")
            << QStringLiteral("北京市/北京市:朝阳区|广东省/广州市:天河区|浙江省/杭州市:西湖区");
        QTest::newRow("blanks kept as they stand")
            << QByteArray(" 广东省,深圳市 ,南山区\n")
            << QStringLiteral(" 广东省/深圳市 :南山区");
    }

    void readsLinesIntoOrderedTable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TestAppDir dir;
        dir.write(QStringLiteral("pcd.csv"), content);

        CManager::loadRegionTable();

        QStringList flat;
        for (auto p = g_regionTable.cbegin(); p != g_regionTable.cend(); ++p)
            for (auto c = p->cbegin(); c != p->cend(); ++c)
                flat << p.key() + QLatin1Char('/') + c.key() + QLatin1Char(':') + c->join(QLatin1Char(','));
        QCOMPARE(flat.join(QLatin1Char('|')), expected);
    }

    void missingFileIsLoggedAndKeepsTable()
    {
        TestAppDir dir;
        // This entry must survive: a load that emptied the table before finding the file missing
        // would fail the size check.
        g_regionTable[QStringLiteral("甲")][QStringLiteral("乙")] << QStringLiteral("丙");
        QVERIFY(ClientLog::openLogFile(dir.file(QStringLiteral("NQPClient.log"))));
        qInstallMessageHandler(logMessageHandler);

        CManager::loadRegionTable();

        // Undone before the checks, because a failing QCOMPARE returns at once and would leave the
        // handler installed for later tests.
        qInstallMessageHandler(nullptr);
        ClientLog::closeLogFile();
        QCOMPARE(g_regionTable.size(), 1);
        QVERIFY(QString::fromUtf8(readAll(dir.file(QStringLiteral("NQPClient.log"))))
                    .contains(QStringLiteral("[错误][窗口主体]初始化省市区数据失败，错误： ")));
    }

    // The table read ahead while the program starts is the one taken after
    // the login, once; one read in another folder is not taken.
    void tableReadAheadIsTakenOnce()
    {
        const auto provinces = [] { return QStringList(g_regionTable.keys()); };
        TestAppDir dir;
        dir.write(QStringLiteral("pcd.csv"), QByteArray("广东省,深圳市,南山区\n"));
        CManager::prepareRegionTable();
        // The read must be over before the file is replaced, or the worker might already see 浙江省.
        QThreadPool::globalInstance()->waitForDone();
        dir.write(QStringLiteral("pcd.csv"), QByteArray("浙江省,杭州市,西湖区\n"));
        CManager::takeRegionTable();
        QCOMPARE(provinces(), QStringList{QStringLiteral("广东省")});
        // With no read left to take, this loads the file again and replaces the table, so 广东省 is
        // gone rather than merged.
        CManager::takeRegionTable();
        QCOMPARE(provinces(), QStringList{QStringLiteral("浙江省")});

        CManager::prepareRegionTable();
        TestAppDir other;
        other.write(QStringLiteral("pcd.csv"), QByteArray("北京市,北京市,朝阳区\n"));
        // The read prepared in the first folder would give 浙江省; 北京市 shows that it was dropped.
        CManager::takeRegionTable();
        QCOMPARE(provinces(), QStringList{QStringLiteral("北京市")});
    }

    // What the assistance dialog asks for: a read still under way is waited
    // for and taken; with none, an empty table is read from the file, a
    // filled one is kept.
    void finishTakesTheReadOrReadsAnEmptyTable()
    {
        const auto provinces = [] { return QStringList(g_regionTable.keys()); };
        TestAppDir dir;
        dir.write(QStringLiteral("pcd.csv"), QByteArray("广东省,深圳市,南山区\n"));
        CManager::prepareRegionTable();
        // The worker may already be done here, so the check relies on a read staying pending until
        // it is taken.
        QVERIFY(CManager::regionTableReadPending());
        CManager::finishRegionTable();
        QVERIFY(!CManager::regionTableReadPending());
        QCOMPARE(provinces(), QStringList{QStringLiteral("广东省")});

        dir.write(QStringLiteral("pcd.csv"), QByteArray("浙江省,杭州市,西湖区\n"));
        // Unlike takeRegionTable, this leaves a filled table alone, so the new file counts only
        // after the clear below.
        CManager::finishRegionTable();
        QCOMPARE(provinces(), QStringList{QStringLiteral("广东省")});
        g_regionTable.clear();
        CManager::finishRegionTable();
        QCOMPARE(provinces(), QStringList{QStringLiteral("浙江省")});
    }

    void realRegionFileIsComplete()
    {
        const QString path = QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv");
        TestAppDir dir;
        // QFile::copy does not overwrite, so the folder must not hold a pcd.csv yet.
        QVERIFY(QFile::copy(path, dir.file(QStringLiteral("pcd.csv"))));
        CManager::loadRegionTable();
        QVERIFY2(g_regionTable.size() >= 34, qPrintable(QString::number(g_regionTable.size())));
        QVERIFY(g_regionTable.value(QStringLiteral("广东省")).contains(QStringLiteral("深圳市")));
        QVERIFY(g_regionTable.value(QStringLiteral("广东省")).value(QStringLiteral("深圳市"))
                    .contains(QStringLiteral("南山区")));
    }

    void realRegionFileHasEveryProvinceLevelRegion_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("district");
        QTest::addColumn<int>("cities"); // of the province

        QTest::newRow("municipality") << "北京市" << "北京市" << "朝阳区" << 1;
        QTest::newRow("development zone") << "江苏省" << "苏州市" << "苏州工业园区" << 13;
        QTest::newRow("Hong Kong") << "香港特别行政区" << "新界" << "沙田区" << 3;
        QTest::newRow("Macao parish") << "澳门特别行政区" << "澳门外岛" << "嘉模堂区" << 2;
        QTest::newRow("Taiwan district") << "台湾省" << "台北市" << "大安区" << 22;
        QTest::newRow("Taiwan county town") << "台湾省" << "屏东县" << "恒春镇" << 22;
        // An empty district matches only a list holding an empty string, so the county needs a
        // line with an empty third field.
        QTest::newRow("Taiwan county without districts") << "台湾省" << "金门县" << "" << 22;
    }

    void realRegionFileHasEveryProvinceLevelRegion()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, district);
        QFETCH(int, cities);
        TestAppDir dir;
        QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"),
                            dir.file(QStringLiteral("pcd.csv"))));
        CManager::loadRegionTable();
        QCOMPARE(g_regionTable.size(), 34);
        QCOMPARE(g_regionTable.value(province).size(), cities);
        // value() gives an empty map or list for an unknown key, so a missing province or city
        // fails here without being inserted.
        QVERIFY2(g_regionTable.value(province).value(city).contains(district), qPrintable(district));
    }
};

NQP_TEST_MAIN(RegionTableTest)
#include "tst_regiontable.moc"
