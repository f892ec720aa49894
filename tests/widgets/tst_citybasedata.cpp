/*
 * Checks how a comma-separated region file is loaded into an index by id and an index by name, and
 * checks the line reader, the name sort and the name trie. A loader test writes literal bytes to a
 * file in a fresh TestAppDir, loads it and compares a flat text dump of the id index with the
 * expected lines. Tests about logging wrap the load in a message handler that fills the shared
 * capturedMessages list, which they read once the load is over. The sort and the trie work on data
 * built in memory and need no file.
 */
#include "TestSupport.h"

#include "widgets/address/CityBaseData.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace {

// Every record as "id|parentId|level|name|parent's name", ids ascending, each
// id's records in idIndex order.
QStringList dump(const CityBaseData &data)
{
    // Sorting the keys keeps the dump independent of the order in which the index hands them out.
    // The records under one id are not sorted here, so the expected lists also pin down the order
    // the loader leaves them in.
    QList<qint64> ids = data.idIndex.keys();
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (qint64 id : qAsConst(ids)) {
        for (const CityRecord *r : data.idIndex.value(id)) {
            // The name and the parent's name go into one arg() call, so a percent sign inside a
            // name is not taken for a place marker. A record without a parent ends in an empty
            // field, as in "1|86|1|甲省|".
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(r->id)
                       .arg(r->parentId)
                       .arg(r->level)
                       .arg(r->name, r->parent ? r->parent->name : QString());
        }
    }
    return out;
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // The message type is dropped and nothing is filtered, so an empty list means that not even a
    // debug line was written.
    capturedMessages << message;
}

// Loads the file with the log lines of the load in capturedMessages.
void loadCapturingLog(CityBaseData &data, const QString &path)
{
    // The list outlives a test row, so lines of an earlier load must go first.
    capturedMessages.clear();
    // Only the load runs under the capturing handler. The previous one is put back at once, so
    // that later messages take their usual way.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    data.loadFile(path);
    qInstallMessageHandler(previous);
}

} // namespace

// QtTest runs a slot once for each row that the slot of the same name with _data adds to its
// table.
class TestCityBaseData : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row too, so no row finds a file that an earlier one wrote.
    void init() { m_app.reset(new TestAppDir); }
    void cleanup() { m_app.reset(); }

    void loadsRecords_data();
    void loadsRecords();
    void nameIndexHoldsEveryRecordOfAName();
    void missingFileLeavesEverythingEmpty();
    void loadReadsTheApplicationFolder();
    void blankLineBeforeMoreDataIsLogged_data();
    void blankLineBeforeMoreDataIsLogged();
    void sortMatchesQtQuicksort();
    void lineReader();
    void trieFindsNames_data();
    void trieFindsNames();
    void trieReportsWhereNamesStand_data();
    void trieReportsWhereNamesStand();
    void trieWithAVeryLongNameIsFreed();
    void overlongNamesAreRefused_data();
    void overlongNamesAreRefused();

private:
    std::unique_ptr<TestAppDir> m_app;
};

void TestCityBaseData::loadsRecords_data()
{
    // A line holds id, parent id and level, and each field from the fourth on is a name that
    // becomes a record of its own. The expected column holds lines in the format of dump().
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    // Reading stops at the blank line, so 乙市 behind it is not loaded.
    QTest::newRow("empty second line ends the file")
        << QByteArray("1,86,1,甲省\n\n2,1,2,乙市\n") << QStringList{"1|86|1|甲省|"};
    QTest::newRow("three fields yield nothing")
        << QByteArray("5,1,2\n6,86,1,丙省\n") << QStringList{"6|86|1|丙省|"};
    QTest::newRow("two fields are skipped, reading goes on")
        << QByteArray("5,1\n6,86,1,丙省\n") << QStringList{"6|86|1|丙省|"};
    // The fourth field is trimmed to "新 区" with its inner blank kept, the fifth is empty and gives
    // no record, and the sixth is "新区". Three characters sort before two.
    QTest::newRow("names simplified, empty names skipped")
        << QByteArray("7,5,3,  新 区 ,,新区\n") << QStringList{"7|5|3|新 区|", "7|5|3|新区|"};
    // Both "abc" and "x" become 0, while the valid parent id 86 between them is kept.
    QTest::newRow("id that is not a number reads 0")
        << QByteArray("abc,86,x,丁省\n") << QStringList{"0|86|0|丁省|"};
    // Id 8 has two records, 戊省份 with three characters and 戊 with one. The line with id 9 names 8
    // as its parent and gets the first of the sorted list, 戊省份.
    QTest::newRow("two lines of one id, longest first; parent is the longest name")
        << QByteArray("8,86,1,戊\n8,86,1,戊省份\n9,8,2,己市\n")
        << QStringList{"8|86|1|戊省份|", "8|86|1|戊|", "9|8|2|己市|戊省份"};
    QTest::newRow("alias before full name")
        << QByteArray("1,86,1,广东,广东省\n2,1,2,深圳,深圳市\n3,2,3,南山区\n")
        << QStringList{"1|86|1|广东省|", "1|86|1|广东|", "2|1|2|深圳市|广东省",
                       "2|1|2|深圳|广东省", "3|2|3|南山区|深圳市"};
    // The carriage return must not become part of the last name, and a line that holds only a
    // carriage return counts as blank. Id 3 is therefore not loaded.
    QTest::newRow("CR LF line ends, empty CR LF line ends the file")
        << QByteArray("1,86,1,甲省\r\n2,1,2,乙市\r\n\r\n3,2,3,丙区\r\n")
        << QStringList{"1|86|1|甲省|", "2|1|2|乙市|甲省"};
    // The literal is split after \xBF because a hex escape swallows every hex digit that follows
    // it, and the "1" of the id would be one. If the mark were left on the line, the id would not
    // be a number and would read 0.
    QTest::newRow("byte-order mark before the first line")
        << QByteArray("\xEF\xBB\xBF" "1,86,1,甲省\n") << QStringList{"1|86|1|甲省|"};
    QTest::newRow("last line without line end")
        << QByteArray("1,86,1,甲省\n2,1,2,乙市") << QStringList{"1|86|1|甲省|", "2|1|2|乙市|甲省"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestCityBaseData::loadsRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    CityBaseData data;
    data.loadFile(m_app->write("city.config", content));
    QCOMPARE(dump(data), expected);

    // Every record is in the name index under its own name.
    int named = 0;
    // Comparing keys alone would not notice a record that is missing from the name index, so the
    // records are counted as well and must be as many as in the dump.
    for (auto it = data.nameIndex.cbegin(); it != data.nameIndex.cend(); ++it) {
        for (const CityRecord *r : it.value()) {
            QCOMPARE(r->name, it.key());
            ++named;
        }
    }
    QCOMPARE(named, expected.size());
    // These two sets do not depend on the content: every row expects them, even the empty file.
    QCOMPARE(data.municipalities, (QSet<QString>{"北京", "上海", "天津", "重庆"}));
    QCOMPARE(data.specialRegions, (QSet<QString>{"香港", "澳門"}));
}

void TestCityBaseData::nameIndexHoldsEveryRecordOfAName()
{
    // One district name in two cities: both records, file order (equal lengths,
    // two elements: the sort keeps them).
    CityBaseData data;
    data.loadFile(m_app->write("city.config", "1,86,1,甲省\n2,1,2,乙市\n3,1,2,丙市\n"
                                              "21,2,3,朝阳区\n31,3,3,朝阳区\n"));
    const QList<const CityRecord *> records = data.nameIndex.value("朝阳区");
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0)->id, qint64(21));
    QCOMPARE(records.at(0)->parent->name, QString("乙市"));
    QCOMPARE(records.at(1)->id, qint64(31));
    QCOMPARE(records.at(1)->parent->name, QString("丙市"));
}

void TestCityBaseData::missingFileLeavesEverythingEmpty()
{
    CityBaseData data;
    // A file that cannot be opened also leaves the two fixed sets empty, unlike an empty file, for
    // which loadsRecords() finds them filled.
    data.loadFile(m_app->file("absent.config"));
    QVERIFY(data.nameIndex.isEmpty());
    QVERIFY(data.idIndex.isEmpty());
    QVERIFY(data.municipalities.isEmpty());
    QVERIFY(data.specialRegions.isEmpty());
}

void TestCityBaseData::loadReadsTheApplicationFolder()
{
    // The file has to exist before load(), which takes no path and reads from defaultPath().
    m_app->write("citybasedata_v3.config", "1,86,1,甲省\n");
    QCOMPARE(CityBaseData::defaultPath(), m_app->file("citybasedata_v3.config"));
    CityBaseData data;
    data.load();
    QCOMPARE(dump(data), QStringList{"1|86|1|甲省|"});
}

void TestCityBaseData::blankLineBeforeMoreDataIsLogged_data()
{
    QTest::addColumn<QByteArray>("content");
    // Number of distinct ids read before the blank line, which shows that logging does not change
    // where reading stops.
    QTest::addColumn<int>("regions");
    QTest::addColumn<QString>("expectedLog"); // empty: nothing logged

    QTest::newRow("blank line in the middle")
        << QByteArray("1,86,1,甲省\n\n2,1,2,乙市\n") << 1 << QString("第2行为空行");
    // Lines are counted from 1: two records, then the blank third line, then the data that makes
    // it worth a message.
    QTest::newRow("blank CR LF line in the middle")
        << QByteArray("1,86,1,甲省\r\n2,1,2,乙市\r\n\r\n3,2,3,丙区\r\n") << 2 << QString("第3行为空行");
    QTest::newRow("one line end too many at the end") << QByteArray("1,86,1,甲省\n\n") << 1 << QString();
    // A later line of blanks only is not data, so nothing was cut off and nothing is logged.
    QTest::newRow("blank lines and blanks at the end")
        << QByteArray("1,86,1,甲省\n\n\n  \n") << 1 << QString();
    QTest::newRow("no blank line") << QByteArray("1,86,1,甲省\n") << 1 << QString();
}

void TestCityBaseData::blankLineBeforeMoreDataIsLogged()
{
    QFETCH(QByteArray, content);
    QFETCH(int, regions);
    QFETCH(QString, expectedLog);

    CityBaseData data;
    loadCapturingLog(data, m_app->write("city.config", content));

    QCOMPARE(data.idIndex.size(), regions);
    if (expectedLog.isEmpty()) {
        QCOMPARE(capturedMessages, QStringList());
    } else {
        QCOMPARE(capturedMessages.size(), 1);
        QVERIFY2(capturedMessages.first().contains(expectedLog), qPrintable(capturedMessages.first()));
        QVERIFY(capturedMessages.first().contains("[警告]"));
    }
}

void TestCityBaseData::sortMatchesQtQuicksort()
{
    // Ties among names of equal length are resolved by the order this sort
    // leaves; it must be exactly the order of Qt's own qSort.
    QRandomGenerator random(20240601);
    // The lists hold pointers into this storage. A deque leaves its elements in place when it
    // grows at the end, whereas a vector would move them and leave the pointers dangling.
    std::deque<CityRecord> storage;
    for (int round = 0; round < 400; ++round) {
        // The upper bound is exclusive: sizes run from 0 to 39, so empty and one-element lists are
        // covered.
        const int size = random.bounded(0, 40);
        QList<const CityRecord *> mine;
        for (int i = 0; i < size; ++i) {
            // Names are one to three characters long, which makes ties frequent in a longer list.
            storage.push_back(CityRecord{i, 0, 1, QString(random.bounded(1, 4), QChar(0x4e00 + i)), nullptr});
            mine.append(&storage.back());
        }
        // Copied before the first sort, so both sorts start from the same order. The comparison is
        // by pointer, and two tied records that swapped places would fail it.
        QList<const CityRecord *> qts = mine;
        sortLongestNameFirst(mine);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        qSort(qts.begin(), qts.end(),
              [](const CityRecord *a, const CityRecord *b) { return a->name.size() > b->name.size(); });
        QT_WARNING_POP
        QCOMPARE(mine, qts);
        // Equality with the other sort does not show the direction, so the descending lengths are
        // checked on their own.
        for (int i = 1; i < mine.size(); ++i)
            QVERIFY(mine.at(i - 1)->name.size() >= mine.at(i)->name.size());
    }
}

void TestCityBaseData::lineReader()
{
    TextLineReader closed(m_app->file("absent.txt"));
    // After a failed open(), nextLine() has to return false as well.
    QVERIFY(!closed.open());
    QVERIFY(!closed.nextLine());

    const QString path = m_app->write("lines.txt", "第一行\r\n" + QByteArray(70000, 'x') + "\n\nafter\n");
    TextLineReader reader(path);
    QVERIFY(!reader.nextLine()); // not open yet
    QVERIFY(reader.open());
    QVERIFY(reader.nextLine());
    QCOMPARE(reader.currentLine(), QString("第一行"));
    QVERIFY(reader.nextLine());
    QCOMPARE(reader.currentLine().size(), 70000); // no length limit
    // The blank line ends the reading just as the end of the file would. Only stoppedBeforeEnd()
    // tells the two apart, and it is true here because "after" still follows.
    QVERIFY(!reader.nextLine());
    QVERIFY(reader.stoppedBeforeEnd());
    QVERIFY(!reader.nextLine()); // closed at the empty line
    QCOMPARE(reader.currentLine(), QString());
}

void TestCityBaseData::trieFindsNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QStringList gd{"广东", "广东省", "深圳"};
    // At position 0 both 广东 and 广东省 match and the longer one wins. The scan goes on behind it at
    // 深圳, and 市 matches nothing.
    QTest::newRow("longest at each start") << gd << "广东省深圳市" << QStringList{"广东省", "深圳"};
    QTest::newRow("empty text") << gd << "" << QStringList();
    QTest::newRow("no known name") << gd << "湖北省武汉市" << QStringList();
    QTest::newRow("name twice, listed once") << gd << "深圳人在深圳" << QStringList{"深圳"};
    QTest::newRow("name at the very end") << gd << "住在深圳" << QStringList{"深圳"};
    QTest::newRow("whole text is a name, shorter one not added") << gd << "广东省" << QStringList{"广东省"};
    // The walk towards 广东省政府 runs out of text after three characters and falls back to 广东, the
    // last complete name it passed.
    QTest::newRow("prefix of a longer name at the end")
        << QStringList{"广东", "广东省政府"} << "广东省" << QStringList{"广东"};
    // The walk follows 中山大学城 for four characters, fails at 路 and falls back to 中山. The scan
    // resumes at position 2, behind that name, so 山大 at position 1 is not found.
    QTest::newRow("scan goes on after the remembered word")
        << QStringList{"中山", "中山大学城", "山大"} << "中山大学路" << QStringList{"中山"};
    // 广 starts 广州, but 东 breaks the walk before any name is complete. The scan must then resume at
    // position 1, not behind the failed walk, or 东区 would be missed.
    QTest::newRow("name starting inside a failed longer match")
        << QStringList{"东区", "广州"} << "广东区域" << QStringList{"东区"};
    QTest::newRow("order of appearance") << gd << "深圳属于广东" << QStringList{"深圳", "广东"};
    QTest::newRow("empty name is ignored") << QStringList{"", "深圳"} << "深圳市" << QStringList{"深圳"};
    QTest::newRow("single character names") << QStringList{"a", "b"} << "xaybz" << QStringList{"a", "b"};
}

void TestCityBaseData::trieFindsNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    const NameTrie trie(names);
    QCOMPARE(trie.findAll(text), expected);
    // The same scan with places: every match stands where it is reported.
    QStringList matched;
    // findMatches() reports repeats and findAll() lists a name once, so the matches are reduced to
    // first appearances before the two are compared.
    for (const NameTrie::Match &match : trie.findMatches(text)) {
        QCOMPARE(text.mid(match.position, match.name.size()), match.name);
        if (!matched.contains(match.name))
            matched << match.name;
    }
    QCOMPARE(matched, expected);
}

void TestCityBaseData::trieReportsWhereNamesStand_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // name@position, every recognition

    const QStringList names{"广东", "广东省", "深圳", "西安"};
    QTest::newRow("two names") << names << "广东省深圳市" << QStringList{"广东省@0", "深圳@3"};
    QTest::newRow("a name twice is reported twice")
        << names << "深圳人在深圳" << QStringList{"深圳@0", "深圳@4"};
    QTest::newRow("after text that is no name")
        << names << "沙河口区西安路" << QStringList{"西安@4"};
    QTest::newRow("name that ends the text") << names << "住在广东" << QStringList{"广东@2"};
    QTest::newRow("shorter name remembered on a longer walk")
        << QStringList{"广东", "广东省政府"} << "广东省人民" << QStringList{"广东@0"};
    QTest::newRow("nothing") << names << "某某路" << QStringList();
}

void TestCityBaseData::trieReportsWhereNamesStand()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    QStringList found;
    // The trie is a temporary that is gone when the loop body runs, so the matches must not refer
    // into it.
    for (const NameTrie::Match &match : NameTrie(names).findMatches(text))
        found << QStringLiteral("%1@%2").arg(match.name).arg(match.position);
    QCOMPARE(found, expected);
}

void TestCityBaseData::trieWithAVeryLongNameIsFreed()
{
    // One name of 200,000 characters is a chain of 200,000 nodes; freeing it
    // must not take one stack frame per node. Built and freed on a thread with
    // a small stack so that a recursive free fails here whatever the main
    // thread's stack size.
    bool found = false;
    QThread *thread = QThread::create([&found] {
        const QString name(200000, QChar(0x4e00));
        auto trie = std::make_unique<NameTrie>(QStringList{name, "深圳"});
        found = trie->findAll(name + "深圳") == QStringList{name, "深圳"};
        // Freed here explicitly, so that the release takes place on the small stack.
        trie.reset();
    });
    // Has to be set before start(). 256 KiB for 200,000 nodes leaves little more than one byte per
    // node, far less than any stack frame.
    thread->setStackSize(256 * 1024);
    thread->start();
    // A crash aside, this also limits a hang to one minute. Waiting also ensures that the thread
    // has written the result before it is read below.
    QVERIFY(thread->wait(60000));
    delete thread;
    QVERIFY(found);
}

void TestCityBaseData::overlongNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("expectedLog"); // empty: nothing logged

    // One character over the limit, so this name is refused wherever it is used.
    const QByteArray longest(CityBaseData::kMaxNameLength + 1, 'x');
    // Three bytes per character: the name has exactly as many characters as allowed but three
    // times as many bytes, which shows that the limit counts characters.
    QByteArray atLimit;
    for (int i = 0; i < CityBaseData::kMaxNameLength; ++i)
        atLimit += "\xE4\xB8\x80"; // 一
    QTest::newRow("name at the limit is kept")
        << QByteArray("1,86,1,甲省," + atLimit + "\n")
        << QStringList{"1|86|1|" + QString(CityBaseData::kMaxNameLength, QChar(0x4e00)) + "|", "1|86|1|甲省|"}
        << QString();
    QTest::newRow("one character more is refused, the line's other names stay")
        << QByteArray("1,86,1,甲省," + atLimit + "\xE4\xB8\x80\n2,1,2,乙市\n")
        << QStringList{"1|86|1|甲省|", "2|1|2|乙市|甲省"} << QString("第1行");
    QTest::newRow("zero-filled block inside a line")
        << QByteArray("1,86,1,甲省\n2,1,2,乙市" + QByteArray(200000, '\0') + "\n3,2,3,丙区\n")
        << QStringList{"1|86|1|甲省|", "3|2|3|丙区|"} << QString("第2行");
    // Such a line is not blank, so reading goes on. It has too few fields to hold a name, so
    // nothing is refused and nothing is logged.
    QTest::newRow("a line of only zeros has no fields and is skipped")
        << QByteArray("1,86,1,甲省\n" + QByteArray(200000, '\0') + "\n3,1,2,丙市\n")
        << QStringList{"1|86|1|甲省|", "3|1|2|丙市|甲省"} << QString();
    // One name refused on the first line and two on the third make 3, reported in a single
    // message.
    QTest::newRow("several refused: one line counts them")
        << QByteArray("1,86,1," + longest + "\n2,86,1,乙省\n3,86,1," + longest + "," + longest + "\n")
        << QStringList{"2|86|1|乙省|"} << QString("3个名称");
}

void TestCityBaseData::overlongNamesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(QString, expectedLog);

    CityBaseData data;
    loadCapturingLog(data, m_app->write("city.config", content));

    QCOMPARE(dump(data), expected);
    for (auto it = data.nameIndex.cbegin(); it != data.nameIndex.cend(); ++it)
        QVERIFY(it.key().size() <= CityBaseData::kMaxNameLength);
    if (expectedLog.isEmpty()) {
        QCOMPARE(capturedMessages, QStringList());
    } else {
        QCOMPARE(capturedMessages.size(), 1);
        QVERIFY2(capturedMessages.first().contains(expectedLog), qPrintable(capturedMessages.first()));
        QVERIFY(capturedMessages.first().contains("[警告]"));
        // The refused text itself is not written to the log.
        QVERIFY(capturedMessages.first().size() < 200);
    }
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// at the end.
NQP_TEST_MAIN(TestCityBaseData)
#include "tst_citybasedata.moc"
