/*
 * Checks how free address text is split into province, city and district, first through the whole
 * parser and then through the parts it is built from. The table tests send text through
 * splitAddressRegions, while the others call the region comparison, the match tree, the road word
 * check and the path choice directly, so a failure there points to one step. The tests share one
 * set of base data and one name trie, both filled in initTestCase, which Qt Test runs before the
 * other slots. Only the test of empty data builds its own set.
 */
#include "TestSupport.h"

#include "widgets/address/AddressParser.h"

// The parser's rules over a small fixture of regions (tests/widgets/data).
class TestAddressParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void split_data();
    void split();
    void splitAppendsToTheCallersList();
    void matchKeepsTheText();
    void compare_data();
    void compare();
    void treeNestsRegionsWhateverTheirOrder();
    void levelFourAtTheTopIsRemoved();
    void roadWords_data();
    void roadWords();
    void firmNameMakesTheRegionFirm();
    void choosePathOfNothing();
    void emptyBaseDataFindsNothing();

private:
    // These helpers stand outside the slots section, so Qt Test doesn't run them as tests;
    // split(text) is an overload of the slot split().
    const CityRecord *record(qint64 id, const QString &name = QString()) const;
    QStringList split(const QString &text) const;

    CityBaseData m_data;
    // Held by pointer because the trie needs the names in m_data, which exist only once the file
    // is loaded.
    std::unique_ptr<NameTrie> m_trie;
};

void TestAddressParser::initTestCase()
{
    m_data.loadFile(testDataPath("citybasedata_rules.config"));
    // A file that can't be read leaves the data empty without an error. Stopping here makes Qt
    // Test skip the other tests; otherwise the rows that expect no regions would pass for the
    // wrong reason.
    QVERIFY(!m_data.idIndex.isEmpty());
    m_trie.reset(new NameTrie(m_data.nameIndex.keys()));
}

// Finds one of the records an id has, as a region has one record per name. An empty name takes the
// first in the index's order; an unknown id or name gives null. The pointer belongs to m_data.
const CityRecord *TestAddressParser::record(qint64 id, const QString &name) const
{
    for (const CityRecord *r : m_data.idIndex.value(id)) {
        if (name.isEmpty() || r->name == name)
            return r;
    }
    return nullptr;
}

QStringList TestAddressParser::split(const QString &text) const
{
    QStringList regions;
    splitAddressRegions(m_data, *m_trie, text, regions);
    return regions;
}

void TestAddressParser::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The two rows here fix the minimum length: five characters are turned away although both
    // names in them are known, and six are parsed.
    QTest::newRow("five characters give nothing") << "广东省深圳" << QStringList();
    QTest::newRow("six characters are parsed") << "广东省深圳市" << QStringList{"广东省", "深圳市"};
    QTest::newRow("full chain") << "广东省深圳市南山区科技园" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("aliases give canonical names")
        << "广东深圳南山科技园" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("district only, one region: upper levels completed")
        << "福田区车公庙一号" << QStringList{"广东省", "深圳市", "福田区"};
    // 鼓楼区 has four regions in file order 南京, 徐州, 福州, 开封; the
    // longest-first quicksort leaves 开封 first among the equal names.
    QTest::newRow("district of several regions alone: first in name-index order")
        << "鼓楼区人民路五号" << QStringList{"河南省", "开封市", "鼓楼区"};
    QTest::newRow("ambiguous district decided by its city")
        << "徐州市鼓楼区人民路" << QStringList{"江苏省", "徐州市", "鼓楼区"};
    QTest::newRow("ambiguous district decided by its province")
        << "福建鼓楼区五四路" << QStringList{"福建省", "福州市", "鼓楼区"};
    // 福田区 lies in 广东省, so it can't hang below 湖北省. The province is kept and the district is given
    // up, rather than mixing two chains.
    QTest::newRow("province with another province's district: province only")
        << "湖北省某某路福田区" << QStringList{"湖北省"};
    QTest::newRow("city then province equals province then city")
        << "深圳市在广东省南山区" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("province then city") << "广东省的深圳市南山区" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("district before its city") << "南山区属于深圳市" << QStringList{"广东省", "深圳市", "南山区"};
    // Both cities belong to 广东省, so the order in the text decides between them.
    QTest::newRow("two cities: the first named wins")
        << "广州市天河区或深圳市" << QStringList{"广东省", "广州市", "天河区"};
    QTest::newRow("city beats a district elsewhere")
        << "江岸区的人去广州" << QStringList{"广东省", "广州市"};
    // 湖北省 comes first but stands alone, while 广东省 and 深圳市 form a chain of two. Depth counts before
    // position here.
    QTest::newRow("deeper chain beats a lone province")
        << "湖北省人在广东省深圳市" << QStringList{"广东省", "深圳市"};
    QTest::newRow("province beats a district of another province at the top")
        << "江岸区寄往广东省" << QStringList{"广东省"};
    QTest::newRow("municipality alone") << "北京天安门广场" << QStringList{"北京", "北京市"};
    QTest::newRow("municipality city and district")
        << "北京市朝阳区建国路" << QStringList{"北京", "北京市", "朝阳区"};
    QTest::newRow("municipality city alone") << "重庆市解放碑步行街" << QStringList{"重庆", "重庆市"};
    // A special region named without a city has its own name repeated as the city, where a
    // municipality gets its name with 市 added.
    QTest::newRow("special region alone") << "香港特别行政区中环" << QStringList{"香港", "香港"};
    QTest::newRow("special region in simplified characters")
        << "澳门特别行政区新马路" << QStringList{"澳門", "澳門"};
    QTest::newRow("special region city and district")
        << "香港九龙油尖旺弥敦道" << QStringList{"香港", "九龙", "油尖旺区"};
    QTest::newRow("ambiguous district of a municipality")
        << "朝阳区与北京交界" << QStringList{"北京", "北京市", "朝阳区"};
    QTest::newRow("ambiguous district by city") << "长春市朝阳区人民大街" << QStringList{"吉林省", "长春市", "朝阳区"};
    QTest::newRow("street under a municipality is kept")
        << "北京建外街道大望路" << QStringList{"北京", "北京市", "朝阳区"};
    // The next three rows differ only in what stands above the street. Under its city the street
    // leads to 南山区; right under a province, or with nothing above it, the street is ignored.
    QTest::newRow("street right under another province is dropped")
        << "广东省粤海街道科技园" << QStringList{"广东省"};
    QTest::newRow("street under a city completes the district")
        << "深圳市粤海街道科技园" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("street alone gives nothing") << "粤海街道科技园中" << QStringList();
    QTest::newRow("nothing known") << "某某路一百二十三号" << QStringList();
    QTest::newRow("province and city of one name stay apart")
        << "吉林吉林市昌邑区" << QStringList{"吉林省", "吉林市", "昌邑区"};
    // A road or a building named after a place does not move the address.
    QTest::newRow("road named after a city, district first")
        << "南山区南京路一号" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("road named after a city, district after it")
        << "南京东路一号在南山区" << QStringList{"广东省", "深圳市", "南山区"};
    QTest::newRow("road named after a province")
        << "天河区湖北路二号" << QStringList{"广东省", "广州市", "天河区"};
    QTest::newRow("road named after a municipality, numbered")
        << "福田区重庆二路三号" << QStringList{"广东省", "深圳市", "福田区"};
    QTest::newRow("building named after a province")
        << "天河区福建大厦三楼" << QStringList{"广东省", "广州市", "天河区"};
    // Compare with the row of two cities, where the first named wins: 南京 comes first here too, but
    // it is only part of a road name, so 深圳市 wins.
    QTest::newRow("road named after a city, before a city")
        << "南京路一号，深圳市" << QStringList{"广东省", "深圳市"};
    QTest::newRow("road named after its own city keeps it")
        << "广州大道一号天河区" << QStringList{"广东省", "广州市", "天河区"};
    // A place found only inside a road name is not thrown away. It still counts when the text
    // offers nothing better.
    QTest::newRow("road name alone still names its city")
        << "广州大道中一千号" << QStringList{"广东省", "广州市"};
    QTest::newRow("the city itself and a road named after another")
        << "深圳市南京路一号" << QStringList{"广东省", "深圳市"};
    // 街道 is not a road word, so 湖北 counts as a province in its own right and beats the district of
    // another province, as 广东省 beats 江岸区 above.
    QTest::newRow("a street office is no road") << "天河区湖北街道一号" << QStringList{"湖北省"};
}

void TestAddressParser::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(split(text), expected);
}

void TestAddressParser::splitAppendsToTheCallersList()
{
    // Callers offer several parts of a text to one list.
    QStringList regions{"既有"};
    splitAddressRegions(m_data, *m_trie, "广东省深圳市南山区", regions);
    QCOMPARE(regions, (QStringList{"既有", "广东省", "深圳市", "南山区"}));
    // Two characters are below the minimum length, so the list must stay at the one old entry plus
    // the three regions added before.
    splitAddressRegions(m_data, *m_trie, "深圳", regions);
    QCOMPARE(regions.size(), 4);
}

void TestAddressParser::matchKeepsTheText()
{
    // This text has only five characters, so the length limit belongs to splitAddressRegions and
    // not to this function. The city isn't in the text; it is filled in from the district.
    const AddressRegions r = matchAddressRegions(m_data, *m_trie, "广东南山区");
    QCOMPARE(r.text, QString("广东南山区"));
    QCOMPARE(r.province, QString("广东省"));
    QCOMPARE(r.city, QString("深圳市"));
    QCOMPARE(r.district, QString("南山区"));
}

void TestAddressParser::compare_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<QString>("aName");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<QString>("bName");
    // 1 when a contains b, -1 when b contains a, and 0 when neither counts as containing the
    // other.
    QTest::addColumn<int>("expected");

    QTest::newRow("province contains district") << qint64(440000) << "" << qint64(440305) << "" << 1;
    QTest::newRow("district in province") << qint64(440305) << "" << qint64(440000) << "" << -1;
    QTest::newRow("city contains street") << qint64(440300) << "" << qint64(440305001) << "" << 1;
    QTest::newRow("other province") << qint64(420000) << "" << qint64(440305) << "" << 0;
    QTest::newRow("same level") << qint64(440300) << "" << qint64(440100) << "" << 0;
    // 吉林 names both the province 220000 and the city 220200. Records that share a name are not
    // nested, although the ids would allow it; the next row shows that the same province record
    // still contains 220100.
    QTest::newRow("same name, two levels") << qint64(220000) << "吉林" << qint64(220200) << "吉林" << 0;
    QTest::newRow("province by alias contains city") << qint64(220000) << "吉林" << qint64(220100) << "" << 1;
}

void TestAddressParser::compare()
{
    QFETCH(qint64, a);
    QFETCH(QString, aName);
    QFETCH(qint64, b);
    QFETCH(QString, bName);
    QFETCH(int, expected);
    const CityRecord *ra = record(a, aName);
    const CityRecord *rb = record(b, bName);
    // Stops a row whose id or name is not in the fixture before a null record reaches
    // compareRegions.
    QVERIFY(ra && rb);
    QCOMPARE(compareRegions(ra, rb), expected);
}

void TestAddressParser::treeNestsRegionsWhateverTheirOrder()
{
    // District, then province, then city: the later containers take the place
    // of what they contain.
    AddressMatchTree root(m_data, "text", {"南山区", "广东省", "深圳"});
    QCOMPARE(root.children.size(), 1);
    const AddressMatchTree *province = root.children.first();
    QCOMPARE(province->record->name, QString("广东省"));
    QVERIFY(province->parent == &root);
    QCOMPARE(province->children.size(), 1);
    const AddressMatchTree *city = province->children.first();
    // Compared by id because the region was given by its alias 深圳, so the node's name need not be
    // the canonical one.
    QCOMPARE(city->record->id, qint64(440300));
    QVERIFY(city->parent == province);
    QCOMPARE(city->children.size(), 1);
    QCOMPARE(city->children.first()->record->name, QString("南山区"));
    QVERIFY(city->children.first()->parent == city);

    // A second name of a region already in the tree replaces its record.
    AddressMatchTree twice(m_data, "text", {"深圳", "深圳市"});
    QCOMPARE(twice.children.size(), 1);
    QCOMPARE(twice.children.first()->record->name, QString("深圳市"));

    const QList<AddressPath> paths = root.collectPaths();
    QCOMPARE(paths.size(), 1);
    // The root is not part of a path: the three nested regions give three entries.
    QCOMPARE(paths.first().size(), 3);
    QCOMPARE(chosenRegionChain(paths.first()).size(), 3);
}

void TestAddressParser::levelFourAtTheTopIsRemoved()
{
    AddressMatchTree root(m_data, "text", {"粤海街道", "湖北"});
    QCOMPARE(root.children.size(), 2);
    // prunedPaths changes the tree itself, not only the list it returns, so the children are
    // counted both before and after this call.
    const QList<AddressPath> paths = root.prunedPaths();
    QCOMPARE(root.children.size(), 1);
    QCOMPARE(paths.size(), 1);
    QCOMPARE(paths.first().first()->record->id, qint64(420000));
}

void TestAddressParser::roadWords_data()
{
    QTest::addColumn<QString>("text");
    // The index just after the place name; 2 for the two-character names in these rows.
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("road");

    QTest::newRow("路") << "西安路" << 2 << true;
    QTest::newRow("direction and 路") << "南京东路" << 2 << true;
    // 西 and 二 are both passed over before 路 is found, so a direction and a numeral may stand
    // together in front of the road word.
    QTest::newRow("direction, numeral and 路") << "大连西二路" << 2 << true;
    QTest::newRow("numeral and 马路") << "天津三马路" << 2 << true;
    QTest::newRow("大街") << "南京大街" << 2 << true;
    QTest::newRow("大道") << "广州大道中" << 2 << true;
    QTest::newRow("街") << "北京街" << 2 << true;
    QTest::newRow("道") << "成都道" << 2 << true;
    QTest::newRow("巷") << "苏州巷" << 2 << true;
    QTest::newRow("胡同") << "南京胡同" << 2 << true;
    QTest::newRow("环路") << "西安二环路" << 2 << true;
    QTest::newRow("花园") << "上海花园" << 2 << true;
    QTest::newRow("大厦") << "湖北大厦" << 2 << true;
    QTest::newRow("小区") << "北京小区" << 2 << true;
    // 街 alone counts as a road word, as in 北京街, so 街道 has to be told apart from it.
    QTest::newRow("街道 is a street office") << "东城街道" << 2 << false;
    QTest::newRow("市") << "南京市" << 2 << false;
    QTest::newRow("区") << "南山区" << 2 << false;
    // 东 is passed over only on the way to a road word, and 站 is none.
    QTest::newRow("direction alone") << "南京东站" << 2 << false;
    QTest::newRow("end of the text") << "南京" << 2 << false;
    // The position may lie beyond the text; the answer is then false and no character is read.
    QTest::newRow("past the end") << "南京" << 5 << false;
    QTest::newRow("another word") << "南京人" << 2 << false;
}

void TestAddressParser::roadWords()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, road);
    QCOMPARE(isRoadWordAt(text, position), road);
}

void TestAddressParser::firmNameMakesTheRegionFirm()
{
    // A region found inside a road name and again as a place of its own is a
    // place, whichever comes first.
    AddressMatchTree weakFirst(m_data, "text", {});
    // The second argument marks a name found inside a road name. 深圳 and 深圳市 are one region, so the
    // later firm insert meets the same node and clears its flag instead of adding a child.
    weakFirst.insertName("深圳", true);
    QCOMPARE(weakFirst.children.size(), 1);
    QVERIFY(weakFirst.children.first()->weak);
    weakFirst.insertName("深圳市", false);
    QCOMPARE(weakFirst.children.size(), 1);
    QVERIFY(!weakFirst.children.first()->weak);

    AddressMatchTree firmFirst(m_data, "text", {});
    firmFirst.insertName("深圳市", false);
    firmFirst.insertName("深圳", true);
    QVERIFY(!firmFirst.children.first()->weak);

    // A weak container above a firm district keeps its own flag.
    AddressMatchTree nested(m_data, "text", {});
    nested.insertName("南山区", false);
    nested.insertName("深圳", true);
    QCOMPARE(nested.children.size(), 1);
    QVERIFY(nested.children.first()->weak);
    QVERIFY(!nested.children.first()->children.first()->weak);
}

void TestAddressParser::choosePathOfNothing()
{
    QVERIFY(choosePath({}, 0).isEmpty());
    QVERIFY(chosenRegionChain({}).isEmpty());
    AddressMatchTree root(m_data, "", {});
    const QList<AddressPath> paths = root.collectPaths();
    // A tree without regions gives one empty path, not an empty list, so taking the first path is
    // valid even then.
    QCOMPARE(paths.size(), 1);
    QVERIFY(paths.first().isEmpty());
    const AddressRegions r = parseAddressRegions(&root);
    QVERIFY(r.province.isEmpty() && r.city.isEmpty() && r.district.isEmpty());
}

void TestAddressParser::emptyBaseDataFindsNothing()
{
    CityBaseData empty;
    empty.loadFile(testDataPath("no-such-file.config"));
    const NameTrie trie(empty.nameIndex.keys());
    QStringList regions;
    splitAddressRegions(empty, trie, "广东省深圳市南山区", regions);
    QVERIFY(regions.isEmpty());
    // Names known to another trie find no records in empty data either.
    splitAddressRegions(empty, *m_trie, "广东省深圳市南山区", regions);
    // Both calls append to the same list, so this check also fails if the second one adds
    // anything.
    QVERIFY(regions.isEmpty());
}

NQP_TEST_MAIN(TestAddressParser)
#include "tst_addressparser.moc"
