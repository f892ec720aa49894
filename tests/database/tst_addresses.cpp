/*
 * Exercises the address book of DatabaseOperator on a real user database, a new one for each test.
 * Local entries go in as sAddressInfo through the insert and update calls, server entries as
 * SyncAddressRecord through mergeSyncedAddresses(), and many checks then read user_address with
 * plain SQL, so that a reader's own conversions cannot hide what was stored. Two rules run through
 * the tests: name, phone, street and address type together are unique, and each address type has a
 * default entry of its own. In a merge, a row refused by the unique key is left out, while a
 * statement failing for another reason undoes the whole page.
 */
#include "support/DbTestSupport.h"

#include "common/Pinyin.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

// Lets sAddressInfo be carried in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(sAddressInfo)

// The address book in user_address: the record, the readers and writers, the
// default flag per address type, the server synchronisation and the picker
// marks.
class TestAddresses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultRecord();
    void insertedEntryReadsBack();
    void listReaderLeavesAccountColumnsEmpty();
    void sameEntryTwice();
    void insertAddressesStoresWhatInsertAddressStores_data();
    void insertAddressesStoresWhatInsertAddressStores();
    void insertAddressesRefusesRowByRow();
    void defaultIsKeptPerAddressType_data();
    void defaultIsKeptPerAddressType();
    void disabledDefaultIsNotFound();
    void updateKeepsServerIdAndType();
    void mergePhoneAndMobile_data();
    void mergePhoneAndMobile();
    void mergeUpdatesInPlaceAndAddsNew();
    void mergeSkipsCollisionWithLocalEntry();
    void failedMergeRollsBack();
    void refusedDefaultEntryLeavesTheDefault_data();
    void refusedDefaultEntryLeavesTheDefault();
    void refusedUpdateOfSharedIdChangesNoRow();
    void sameIdTwiceInOnePage();
    void recordsWithoutServerId();
    void mergeFromWorkerThread();
    void deletions();
    void pickerMarks();
    void pageMarksWriteOnlyChangedRows();
    void syncTime();

private:
    sAddressInfo entry(const QString &name, int type, const QString &street = QStringLiteral("科技园1号")) const;
    SyncAddressRecord synced(const QString &id, const QString &name) const;
    QVariantList col(const QString &sql) const { return column(f->db->userDatabase(), sql); }
    // Every column of every row but seq_id, each value with its type.
    QVariantList storedRows() const;

    std::unique_ptr<DbFixture> f;
};

// The new user file has no addresses, so the first rows get seq_id 1 and 2; the checks that pick
// out later rows by seq_id > 2 rely on it.
void TestAddresses::init()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
}

void TestAddresses::cleanup()
{
    f.reset();
}

// A complete local entry marked as new (operate_type 1). The street goes into address, while
// street_info, user_id and is_default stay at their defaults. Two entries with the same name, type
// and street collide on the unique key, because the phone is fixed.
sAddressInfo TestAddresses::entry(const QString &name, int type, const QString &street) const
{
    sAddressInfo info;
    info.addresser_name = name;
    info.compant = QStringLiteral("凌途科技");
    info.phone = QStringLiteral("0755-1234567");
    info.mobile = QStringLiteral("13800000001");
    info.province_name = QStringLiteral("广东省");
    info.city_name = QStringLiteral("深圳市");
    info.district_name = QStringLiteral("南山区");
    info.address = street;
    info.email = QStringLiteral("a@b.cn");
    info.post_code = QStringLiteral("518000");
    info.remark = QStringLiteral("备注");
    info.operate_type = 1;
    info.address_type = type;
    info.dept_relate_code = QStringLiteral("D1");
    info.order_user_id = QStringLiteral("U1");
    info.user_name = QStringLiteral("账号");
    info.serial_code = QStringLiteral("TAX");
    info.id_type = QStringLiteral("1");
    info.id_number = QStringLiteral("110101");
    return info;
}

// A server record whose street and mobile are built from the id: "7" gives 街道7 and 1397. Records
// with different ids therefore do not collide on the unique key even under one name, although the
// phone is the same for all.
SyncAddressRecord TestAddresses::synced(const QString &id, const QString &name) const
{
    SyncAddressRecord r;
    r.user_id = id;
    r.country_name = QStringLiteral("中国");
    r.province_name = QStringLiteral("广东省");
    r.country_code = QStringLiteral("CN");
    r.district_name = QStringLiteral("福田区");
    r.street_info = QStringLiteral("街道") + id;
    r.addresser_name = name;
    r.phone = QStringLiteral("0755-1");
    r.mobile = QStringLiteral("139") + id;
    r.address_type = 1;
    r.user_name = QStringLiteral("账号");
    return r;
}

void TestAddresses::defaultRecord()
{
    const sAddressInfo info;
    QCOMPARE(info.country_name, QStringLiteral("CN"));
    QVERIFY(info.addresser_name.isEmpty() && info.address.isEmpty() && info.user_id.isEmpty());
    QCOMPARE(info.is_default, false);
    QCOMPARE(info.operate_type, 0);
    QCOMPARE(info.seq_id, 0);
    // listReaderLeavesAccountColumnsEmpty() reads these values by position, the account columns at
    // 11 to 13, so a change of their number or order concerns that test too.
    QCOMPARE(info.toBindValues().size(), 14);
}

// The apostrophes in name and street would break a statement put together from text, so the entry
// also shows that such values arrive unchanged.
void TestAddresses::insertedEntryReadsBack()
{
    sAddressInfo info = entry(QStringLiteral("O'Neil 张三"), 0, QStringLiteral("King's Road 8号"));
    info.user_id = QStringLiteral("srv-1");
    info.address_type = 1; // the argument decides
    QVERIFY(f->db->insertAddress(info, false));

    const QVariantList ids = col(QStringLiteral("select seq_id from user_address"));
    QCOMPARE(ids.size(), 1);
    std::unique_ptr<sAddressInfo> back = f->db->loadAddress(ids.first().toInt());
    QVERIFY(back);
    QCOMPARE(back->addresser_name, info.addresser_name);
    QCOMPARE(back->street_info, info.address);
    QCOMPARE(back->address, info.address);
    QCOMPARE(back->address_type, 0);
    QCOMPARE(back->user_id, QStringLiteral("srv-1"));
    QCOMPARE(back->operate_type, 1);
    QCOMPARE(back->dept_relate_code, QStringLiteral("D1"));
    QCOMPARE(back->order_user_id, QStringLiteral("U1"));
    QCOMPARE(back->user_name, QStringLiteral("账号"));
    QCOMPARE(back->serial_code, QStringLiteral("TAX"));
    QCOMPARE(back->id_number, QStringLiteral("110101"));
    QVERIFY(back->province_name.isEmpty()); // not read back

    QSqlQuery row(f->db->userDatabase());
    QVERIFY(row.exec(QStringLiteral(
        "select province_code, province_name, country_code, city_code, district_code, dist_code, "
        "is_enable, pinyin, typeof(country_code) from user_address")));
    QVERIFY(row.next());
    // province_code takes the province's name too; the other code columns hold empty text.
    QCOMPARE(row.value(0).toString(), QStringLiteral("广东省"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("广东省"));
    for (int i = 2; i <= 5; ++i)
        QCOMPARE(row.value(i).toString(), QString(""));
    // toString() gives an empty text for a null as well, so typeof() is what shows that an empty
    // text was stored.
    QCOMPARE(row.value(8).toString(), QStringLiteral("text"));
    QCOMPARE(row.value(6).toInt(), 1);
    QCOMPARE(row.value(7).toString(), getPinyinInitials(info.addresser_name));

    QVERIFY(!f->db->loadAddress(ids.first().toInt() + 100));
}

// The list reader takes receivers only (true) and leaves out operate_type 3, so of the three
// entries just 乙 is added behind the record that was in the list. It fills street_info and leaves
// address empty.
void TestAddresses::listReaderLeavesAccountColumnsEmpty()
{
    QVERIFY(f->db->insertAddress(entry(QStringLiteral("甲"), 0), false));
    QVERIFY(f->db->insertAddress(entry(QStringLiteral("乙"), 1), true));
    sAddressInfo synced = entry(QStringLiteral("丙"), 1);
    synced.operate_type = 3; // hidden from the lists
    QVERIFY(f->db->insertAddress(synced, true));

    QList<sAddressInfo> list{sAddressInfo()};
    f->db->loadAddresses(list, true, 3);
    QCOMPARE(list.size(), 2); // appended to what was there
    const sAddressInfo &receiver = list.at(1);
    QCOMPARE(receiver.addresser_name, QStringLiteral("乙"));
    QCOMPARE(receiver.street_info, QStringLiteral("科技园1号"));
    QVERIFY(receiver.address.isEmpty());
    const QList<QVariant> cells = receiver.toBindValues();
    QCOMPARE(cells.at(0).toString(), QStringLiteral("乙"));
    // toBindValues() still gives the street at position 3 although address is empty: it falls back
    // on street_info.
    QCOMPARE(cells.at(3).toString(), QStringLiteral("科技园1号"));
    for (int i = 11; i < 14; ++i)
        QVERIFY(cells.at(i).toString().isEmpty());
}

// The unique key does not include the remark: the same entry with another remark is refused, and
// the refusal is logged.
void TestAddresses::sameEntryTwice()
{
    const sAddressInfo first = entry(QStringLiteral("张三"), 1);
    QVERIFY(f->db->insertAddress(first, true));
    {
        LogCapture log;
        sAddressInfo again = first;
        again.remark = QStringLiteral("second");
        QVERIFY(!f->db->insertAddress(again, true));
        QVERIFY(log.contains(QStringLiteral("数据库操作失败，")));
    }
    // Submitted orders: the known receiver is skipped, the others are added,
    // the first row keeps its values.
    sAddressInfo changed = first;
    changed.remark = QStringLiteral("changed");
    // Reports success although one entry was skipped. Each entry keeps its own address_type, so 李四
    // is stored with 0 in spite of the method's name.
    QVERIFY(f->db->saveReceiverAddresses(
        {entry(QStringLiteral("李四"), 0), changed, entry(QStringLiteral("王五"), 1)}));
    QCOMPARE(col(QStringLiteral("select addresser_name || ':' || remark || ':' || address_type "
                                "from user_address order by seq_id")),
             (QVariantList{QStringLiteral("张三:备注:1"), QStringLiteral("李四:备注:0"),
                           QStringLiteral("王五:备注:1")}));
}

QVariantList TestAddresses::storedRows() const
{
    // The columns come from the table itself, so one added to the schema is compared without a
    // change here. Leaving out seq_id lets the same entry match after it was deleted and written
    // again.
    QSqlQuery columns(f->db->userDatabase());
    columns.exec(QStringLiteral("pragma table_info(user_address)"));
    QStringList cells;
    while (columns.next()) {
        const QString name = columns.value(1).toString();
        // A cell reads type:value, such as text:张三; a null gives null: and an empty text gives
        // text:, which keeps the two apart. Without ifnull() a single null would make the whole
        // joined row null.
        if (name != QLatin1String("seq_id"))
            cells << QStringLiteral("typeof(%1) || ':' || ifnull(%1, '')").arg(name);
    }
    return col(QStringLiteral("select ") + cells.join(QStringLiteral(" || '|' || "))
               + QStringLiteral(" from user_address order by seq_id"));
}

// The import writes its rows with insertAddresses inside its transaction,
// bound straight to SQLite: each row stores the values and types the
// driver stores for insertAddress, texts of every UTF-8 length, empty and
// null texts, and a default entry takes the default from the one before.
void TestAddresses::insertAddressesStoresWhatInsertAddressStores_data()
{
    QTest::addColumn<sAddressInfo>("info");
    const sAddressInfo plain = entry(QStringLiteral("张三"), 1);
    QTest::newRow("plain") << plain;
    sAddressInfo lengths = plain;
    lengths.addresser_name = QStringLiteral("Zoë 张𠮷");
    lengths.remark = QStringLiteral("é ß 中 😀");
    // The edges of the UTF-8 lengths: U+07FF is the last character of two bytes and U+0800 the
    // first of three.
    lengths.compant = QStringLiteral("a\u00ff\u07ff\u0800\uffee");
    QTest::newRow("one to four bytes a character") << lengths;
    sAddressInfo empty = plain;
    // QString() is null and an empty literal is not; each must be stored by both ways in the same
    // form.
    empty.email = QString();
    empty.post_code = QStringLiteral("");
    empty.user_id = QString();
    empty.order_user_id = QStringLiteral("");
    empty.remark = QString();
    QTest::newRow("null and empty texts") << empty;
    sAddressInfo home = plain;
    home.is_default = true;
    home.operate_type = 2;
    QTest::newRow("default entry") << home;
}

void TestAddresses::insertAddressesStoresWhatInsertAddressStores()
{
    // Writes the same entry by both ways from the same starting rows and compares the stored
    // tables. Rows 1 and 2 are the old defaults of the two books, row 3 is the entry under test.
    QFETCH(sAddressInfo, info);
    // The default entry before it, in the other book as well.
    for (int type : {0, 1}) {
        sAddressInfo before = entry(QStringLiteral("旧默认"), type, QStringLiteral("旧地址1号"));
        before.is_default = true;
        QVERIFY(f->db->insertAddress(before, type == 1));
    }
    QVERIFY(f->db->insertAddress(info, info.address_type == 1));
    const QVariantList throughDriver = storedRows();
    // Back to the starting rows: the third row goes, and both old defaults get the flag again,
    // since a default entry in row 3 took it from the receiver's.
    QVERIFY(f->db->exec(QStringLiteral("delete from user_address where seq_id > 2")));
    QVERIFY(f->db->exec(QStringLiteral("update user_address set is_default = 1")));

    const QSqlDatabase db = f->db->userDatabase();
    QVector<bool> written;
    QVERIFY(DatabaseOperator::inTransaction(
        db, [&] { return f->db->insertAddresses({info}, written); }));
    QCOMPARE(written, QVector<bool>{true});
    const QVariantList direct = storedRows();
    QCOMPARE(direct.size(), 3);
    for (int i = 0; i < direct.size(); ++i)
        QCOMPARE(direct.at(i).toString(), throughDriver.at(i).toString());
    QCOMPARE(col(QStringLiteral("select pinyin from user_address where seq_id > 2")),
             QVariantList{getPinyinInitials(info.addresser_name)});
}

// Within the import's transaction a row the unique key refuses, and one whose
// text has no stored form (half a surrogate pair), is left out alone: the rows
// around it are written and the transaction commits them.
void TestAddresses::insertAddressesRefusesRowByRow()
{
    const sAddressInfo first = entry(QStringLiteral("张三"), 1);
    sAddressInfo same = first;
    same.remark = QStringLiteral("second");
    sAddressInfo broken = entry(QStringLiteral("李四"), 1);
    broken.remark = QStringLiteral("半个") + QChar(0xD800) + QStringLiteral("代理");
    sAddressInfo home = entry(QStringLiteral("王五"), 1);
    home.is_default = true;
    sAddressInfo sameAsHome = home;
    sameAsHome.remark = QStringLiteral("again");
    const sAddressInfo last = entry(QStringLiteral("赵六"), 0);
    QVector<bool> written;
    LogCapture log;
    QVERIFY(DatabaseOperator::inTransaction(f->db->userDatabase(), [&] {
        return f->db->insertAddresses({first, same, broken, home, sameAsHome, last}, written);
    }));
    // same and sameAsHome repeat the key of an earlier row and broken has the unstorable remark,
    // which gives false at 1, 2 and 4. The refused sameAsHome must not take the default flag from
    // home, hence 王五 ends with 1.
    QCOMPARE(written, (QVector<bool>{true, false, false, true, false, true}));
    QVERIFY(log.contains(QStringLiteral("数据库操作失败，")));
    QCOMPARE(col(QStringLiteral("select addresser_name || ':' || remark || ':' || is_default "
                                "from user_address order by seq_id")),
             (QVariantList{QStringLiteral("张三:备注:0"), QStringLiteral("王五:备注:1"),
                           QStringLiteral("赵六:备注:0")}));
}

void TestAddresses::defaultIsKeptPerAddressType_data()
{
    QTest::addColumn<bool>("byInsert");
    QTest::newRow("insert") << true;
    QTest::newRow("setAddressDefault") << false;
}

// Moves the default among receivers in two ways: by inserting a new default entry, or by inserting
// 收件人乙 without the flag and setting it afterwards.
void TestAddresses::defaultIsKeptPerAddressType()
{
    QFETCH(bool, byInsert);
    sAddressInfo sender = entry(QStringLiteral("寄件人"), 0);
    sender.is_default = true;
    QVERIFY(f->db->insertAddress(sender, false));
    sAddressInfo receiverA = entry(QStringLiteral("收件人甲"), 1);
    receiverA.is_default = true;
    QVERIFY(f->db->insertAddress(receiverA, true));
    sAddressInfo receiverB = entry(QStringLiteral("收件人乙"), 1);
    receiverB.is_default = byInsert;
    QVERIFY(f->db->insertAddress(receiverB, true));
    if (!byInsert) {
        const int id = col(QStringLiteral("select seq_id from user_address where addresser_name = '收件人乙'")).value(0).toInt();
        QVERIFY(f->db->setAddressDefault(id, true));
    }

    sAddressInfo found;
    QVERIFY(f->db->loadDefaultAddress(found, 0));
    QCOMPARE(found.addresser_name, QStringLiteral("寄件人"));
    QVERIFY(f->db->loadDefaultAddress(found, 1));
    QCOMPARE(found.addresser_name, QStringLiteral("收件人乙"));
    // Two defaults in all, one sender and one receiver: the flag left 收件人甲 but not the sender.
    QCOMPARE(col(QStringLiteral("select count(*) from user_address where is_default = 1")).value(0).toInt(), 2);
}

// Switching an entry off (is_enable 0) leaves is_default set, so the two readers differ:
// loadDefaultAddress() asks for an enabled entry and loadDefaultSender() does not.
void TestAddresses::disabledDefaultIsNotFound()
{
    sAddressInfo sender = entry(QStringLiteral("寄件人"), 0);
    sender.is_default = true;
    QVERIFY(f->db->insertAddress(sender, false));
    QVERIFY(f->db->exec(QStringLiteral("update user_address set is_enable = 0")));
    sAddressInfo found;
    QVERIFY(!f->db->loadDefaultAddress(found, 0));
    // The import templates and the batch import take the default sender
    // whether it is enabled or not.
    QVERIFY(f->db->loadDefaultSender(found));
    QCOMPARE(found.addresser_name, QStringLiteral("寄件人"));
}

// The edited record also carries another type, server id and account id. The update takes its
// name, street and operate_type but keeps those three as stored, so an edit cannot move an entry
// to the other book or cut it from the server's record.
void TestAddresses::updateKeepsServerIdAndType()
{
    sAddressInfo uploaded = entry(QStringLiteral("已上传"), 1);
    uploaded.user_id = QStringLiteral("srv-9");
    uploaded.operate_type = 0;
    QVERIFY(f->db->insertAddress(uploaded, true));
    sAddressInfo local = entry(QStringLiteral("未上传"), 0);
    local.operate_type = 0;
    QVERIFY(f->db->insertAddress(local, false));
    const int id = col(QStringLiteral("select seq_id from user_address where user_id = 'srv-9'")).value(0).toInt();

    sAddressInfo edited = entry(QStringLiteral("改名"), 0, QStringLiteral("新街道"));
    edited.operate_type = 2;
    edited.user_id = QStringLiteral("ignored");
    edited.order_user_id = QStringLiteral("ignored");
    QVERIFY(f->db->updateAddress(id, edited));

    std::unique_ptr<sAddressInfo> back = f->db->loadAddress(id);
    QVERIFY(back);
    QCOMPARE(back->addresser_name, QStringLiteral("改名"));
    QCOMPARE(back->street_info, QStringLiteral("新街道"));
    QCOMPARE(back->user_id, QStringLiteral("srv-9"));
    QCOMPARE(back->address_type, 1);
    QCOMPARE(back->order_user_id, QStringLiteral("U1"));
    QCOMPARE(back->operate_type, 2);
    // The initials are made again from the new name: 改名 gives GM.
    QCOMPARE(col(QStringLiteral("select pinyin from user_address where seq_id = %1").arg(id)).value(0).toString(),
             QStringLiteral("GM"));
    // An edit turns entries that were never uploaded into new ones.
    QCOMPARE(col(QStringLiteral("select operate_type from user_address where addresser_name = '未上传'")).value(0).toInt(), 1);
}

// A missing number is filled in from the other one, so 139 as the only mobile is stored as phone
// too. With neither, both columns become null rather than empty.
void TestAddresses::mergePhoneAndMobile_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QVariant>("storedPhone");
    QTest::addColumn<QVariant>("storedMobile");
    QTest::newRow("both") << "0755-1" << "139" << QVariant("0755-1") << QVariant("139");
    QTest::newRow("mobile only") << "" << "139" << QVariant("139") << QVariant("139");
    QTest::newRow("phone only") << "0755-1" << "" << QVariant("0755-1") << QVariant("0755-1");
    QTest::newRow("neither") << "" << "" << QVariant() << QVariant();
}

void TestAddresses::mergePhoneAndMobile()
{
    QFETCH(QString, phone);
    QFETCH(QString, mobile);
    QFETCH(QVariant, storedPhone);
    QFETCH(QVariant, storedMobile);
    SyncAddressRecord r = synced(QStringLiteral("1"), QStringLiteral("赵六"));
    r.phone = phone;
    r.mobile = mobile;
    QVERIFY(f->db->mergeSyncedAddresses({r}));
    QSqlQuery row(f->db->userDatabase());
    QVERIFY(row.exec(QStringLiteral("select phone, mobile from user_address")));
    QVERIFY(row.next());
    // Nulls are compared apart from the texts, because toString() makes null and empty look alike.
    QCOMPARE(row.value(0).isNull(), storedPhone.isNull());
    QCOMPARE(row.value(1).isNull(), storedMobile.isNull());
    QCOMPARE(row.value(0).toString(), storedPhone.toString());
    QCOMPARE(row.value(1).toString(), storedMobile.toString());
}

// The second merge meets one known id and one new id in the same page: the first is updated in its
// row, the second is added.
void TestAddresses::mergeUpdatesInPlaceAndAddsNew()
{
    QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("1"), QStringLiteral("赵六"))}));
    // Gives the row values that differ from what a merge writes, to see which ones the update
    // overwrites: is_enable returns to 1 and operate_type to 0, while the tick and the city stay.
    QVERIFY(f->db->exec(QStringLiteral("update user_address set is_select = 1, is_enable = 0, "
                                       "operate_type = 1, city_name = '深圳市'")));
    const int seq = col(QStringLiteral("select seq_id from user_address")).value(0).toInt();

    SyncAddressRecord changed = synced(QStringLiteral("1"), QStringLiteral("钱七"));
    changed.address_type = 0;
    changed.is_default = true;
    QVERIFY(f->db->mergeSyncedAddresses({changed, synced(QStringLiteral("2"), QStringLiteral("孙八"))}));

    QSqlQuery row(f->db->userDatabase());
    QVERIFY(row.exec(QStringLiteral("select seq_id, user_id, addresser_name, is_select, is_enable, "
                                    "operate_type, address_type, city_name, pinyin, is_default, "
                                    "street_info from user_address order by seq_id")));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), seq);
    QCOMPARE(row.value(2).toString(), QStringLiteral("钱七"));
    QCOMPARE(row.value(3).toInt(), 1); // is_select kept
    QCOMPARE(row.value(4).toInt(), 1);
    QCOMPARE(row.value(5).toInt(), 0);
    QCOMPARE(row.value(6).toInt(), 0);
    QCOMPARE(row.value(7).toString(), QStringLiteral("深圳市")); // city untouched
    QCOMPARE(row.value(8).toString(), QStringLiteral("QQ"));
    QCOMPARE(row.value(9).toInt(), 1);
    QVERIFY(row.next());
    QCOMPARE(row.value(1).toString(), QStringLiteral("2"));
    QCOMPARE(row.value(5).toInt(), 0);
    QCOMPARE(row.value(10).toString(), QStringLiteral("街道2"));
    QVERIFY(!row.next());
}

void TestAddresses::mergeSkipsCollisionWithLocalEntry()
{
    // A local entry not yet uploaded with the same name, phone, street and
    // type is the server's entry: it takes the server's id (and leaves the
    // upload queue) instead of the entry being dropped.
    const SyncAddressRecord server = synced(QStringLiteral("7"), QStringLiteral("周九"));
    // Filled by hand instead of by entry(), as only the unique key has to match the server's
    // record: name, phone, street, and the type 1 that comes from the argument true.
    sAddressInfo local;
    local.addresser_name = server.addresser_name;
    local.phone = server.phone;
    local.address = server.street_info;
    local.operate_type = 1;
    QVERIFY(f->db->insertAddress(local, true));

    QVERIFY(f->db->mergeSyncedAddresses({server, synced(QStringLiteral("8"), QStringLiteral("吴十"))}));
    // Two rows, not three: 周九 is still the first row and now carries id 7. coalesce() keeps a null
    // id from making the joined text null.
    QCOMPARE(col(QStringLiteral("select coalesce(user_id, '') || ':' || addresser_name from "
                                "user_address order by seq_id")),
             (QVariantList{QStringLiteral("7:周九"), QStringLiteral("8:吴十")}));
    QCOMPARE(col(QStringLiteral("select operate_type from user_address where user_id = '7'")),
             QVariantList{0});
}

// A row refused by a constraint is skipped, but this other kind of failure makes the merge return
// false and undo the page. The rename of entry 1 stands before the failing record and must be gone
// afterwards, and entry 2 must not exist.
void TestAddresses::failedMergeRollsBack()
{
    QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("1"), QStringLiteral("赵六"))}));
    // A statement that fails for another reason than a constraint.
    QVERIFY(f->db->exec(QStringLiteral(
        "create trigger fail_merge before insert on user_address when new.user_id = 'boom' "
        "begin insert into no_such_table values(1); end;")));
    SyncAddressRecord renamed = synced(QStringLiteral("1"), QStringLiteral("改了"));
    QVERIFY(!f->db->mergeSyncedAddresses({renamed, synced(QStringLiteral("2"), QStringLiteral("新")),
                                          synced(QStringLiteral("boom"), QStringLiteral("坏"))}));
    QCOMPARE(col(QStringLiteral("select user_id || ':' || addresser_name from user_address")),
             (QVariantList{QStringLiteral("1:赵六")}));
}

void TestAddresses::refusedDefaultEntryLeavesTheDefault_data()
{
    QTest::addColumn<bool>("known"); // the server id has a row already
    QTest::newRow("new entry") << false;
    QTest::newRow("known entry") << true;
}

// A default server entry that collides with a local one not yet uploaded
// is merged into it and becomes the default. When the server id has a row
// already, the update that collides is refused; the trigger that took the
// default flag from the other entries of its type is undone with it.
void TestAddresses::refusedDefaultEntryLeavesTheDefault()
{
    QFETCH(bool, known);
    sAddressInfo home = entry(QStringLiteral("默认"), 1, QStringLiteral("默认路1号"));
    home.is_default = true;
    QVERIFY(f->db->insertAddress(home, true));
    SyncAddressRecord server = synced(QStringLiteral("5"), QStringLiteral("周九"));
    server.is_default = true;
    sAddressInfo local;
    local.addresser_name = server.addresser_name;
    local.phone = server.phone;
    local.address = server.street_info;
    QVERIFY(f->db->insertAddress(local, true));
    // The row added for id 5 does not collide with the local 周九 yet, because its name 旧名 differs.
    if (known)
        QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("5"), QStringLiteral("旧名"))}));

    // True in both cases: a refused record does not fail the page. With known, the rename to 周九
    // collides with the local entry, so 默认 stays the default and id 5 keeps 旧名; without it the
    // local entry takes id 5 and the flag.
    QVERIFY(f->db->mergeSyncedAddresses({server}));
    QCOMPARE(col(QStringLiteral("select addresser_name from user_address where is_default = 1")),
             QVariantList{known ? QStringLiteral("默认") : QStringLiteral("周九")});
    QCOMPARE(col(QStringLiteral("select count(*) from user_address where user_id = '5' and "
                                "addresser_name = '周九'")),
             QVariantList{known ? 0 : 1});
}

// An update by server id changes every row of that id or, when one of them
// is refused, none.
void TestAddresses::refusedUpdateOfSharedIdChangesNoRow()
{
    for (const QString &street : {QStringLiteral("一路"), QStringLiteral("二路")})
        QVERIFY(f->db->exec(QStringLiteral("insert into user_address(user_id, addresser_name, phone, "
                                           "street_info, address_type) values ('dup', '旧', '1', ?, 1)"),
                            {street}));
    // Both rows would get the same name, phone, street and type.
    QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("dup"), QStringLiteral("新"))}));
    // SQLite undoes the whole statement when one row breaks a constraint, so the first row is not
    // left renamed.
    QCOMPARE(col(QStringLiteral("select addresser_name || street_info from user_address order by seq_id")),
             (QVariantList{QStringLiteral("旧一路"), QStringLiteral("旧二路")}));
}

// The second record of an id updates the entry that the first one added.
void TestAddresses::sameIdTwiceInOnePage()
{
    // Name and street both differ from the first record, so only the id links the two.
    SyncAddressRecord later = synced(QStringLiteral("9"), QStringLiteral("后"));
    later.street_info = QStringLiteral("另一条街");
    QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("9"), QStringLiteral("先")), later}));
    QCOMPARE(col(QStringLiteral("select user_id || addresser_name || street_info from user_address")),
             QVariantList{QStringLiteral("9后另一条街")});
}

// A record whose id is null matches no entry and is added each time; one
// whose id is empty updates the local entries, whose id is empty too.
void TestAddresses::recordsWithoutServerId()
{
    QVERIFY(f->db->exec(QStringLiteral("insert into user_address(user_id, addresser_name, street_info, "
                                       "address_type) values ('', '本地', '本地路', 1)")));
    SyncAddressRecord empty = synced(QStringLiteral(""), QStringLiteral("丙"));
    SyncAddressRecord first = synced(QString(), QStringLiteral("甲"));
    SyncAddressRecord second = synced(QString(), QStringLiteral("乙"));
    // The test rests on this difference: QStringLiteral("") is empty but not null, while QString()
    // is null and becomes an SQL null, which compares equal to nothing.
    QVERIFY(first.user_id.isNull() && !empty.user_id.isNull());
    QVERIFY(f->db->mergeSyncedAddresses({empty, first, second}));
    // coalesce() shows the nulls as NULL; 丙 has nothing before it because its id is the empty text
    // of the former local entry, which it overwrote.
    QCOMPARE(col(QStringLiteral("select coalesce(user_id, 'NULL') || addresser_name from user_address "
                                "order by seq_id")),
             (QVariantList{QStringLiteral("丙"), QStringLiteral("NULL甲"), QStringLiteral("NULL乙")}));
}

void TestAddresses::mergeFromWorkerThread()
{
    QList<SyncAddressRecord> page;
    for (int i = 0; i < 50; ++i)
        page << synced(QString::number(i), QStringLiteral("名%1").arg(i));
    bool merged = false;
    QStringList idsSeen;
    // A QSqlDatabase connection may be used only in the thread that created it, so the operator
    // has to serve the worker without using the one of this thread. The lambda writes to locals by
    // reference, which are read only after wait() has returned.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        merged = f->db->mergeSyncedAddresses(page);
        f->db->addressUserIds(idsSeen);
    }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QVERIFY(merged);
    QCOMPARE(idsSeen.size(), 50);
    // Read through this thread's connection, so the worker's rows must have been committed.
    QCOMPARE(col(QStringLiteral("select count(*) from user_address")).value(0).toInt(), 50);
}

void TestAddresses::deletions()
{
    QVERIFY(f->db->mergeSyncedAddresses({synced(QStringLiteral("1"), QStringLiteral("甲")),
                                         synced(QStringLiteral("2"), QStringLiteral("乙")),
                                         synced(QStringLiteral("3"), QStringLiteral("丙"))}));
    QVERIFY(f->db->insertAddress(entry(QStringLiteral("本地收件人"), 1), true));
    QVERIFY(f->db->insertAddress(entry(QStringLiteral("本地寄件人"), 0), false));

    QStringList ids{QStringLiteral("before")};
    QVERIFY(f->db->addressUserIds(ids));
    QCOMPARE(ids.size(), 6); // appended, empty ids included
    // A null QString equals an empty one, so this counts the two local entries however their
    // missing id is stored.
    QCOMPARE(ids.count(QString()), 2);

    // Only "2" has a row, which takes five rows down to four. An unknown id with an apostrophe and
    // an empty list are both accepted and delete nothing.
    QVERIFY(f->db->deleteAddressesByUserIds({QStringLiteral("2"), QStringLiteral("x'y")}));
    QVERIFY(f->db->deleteAddressesByUserIds({}));
    QCOMPARE(col(QStringLiteral("select count(*) from user_address")).value(0).toInt(), 4);

    // Removes the entries that carry a server id, 甲 and 丙. The local receiver has the same type 1
    // and stays because it was never given one.
    QVERIFY(f->db->deleteSyncedAddresses(1));
    QCOMPARE(col(QStringLiteral("select addresser_name from user_address order by seq_id")),
             (QVariantList{QStringLiteral("本地收件人"), QStringLiteral("本地寄件人")}));
}

// a and sender agree in name, mobile and street and differ only in type, so the mark has to look
// at the type as well. The second receiver asked for does not exist and is passed over without an
// error.
void TestAddresses::pickerMarks()
{
    const sAddressInfo a = entry(QStringLiteral("甲"), 1, QStringLiteral("街'1"));
    const sAddressInfo b = entry(QStringLiteral("乙"), 1, QStringLiteral("街2"));
    const sAddressInfo sender = entry(QStringLiteral("甲"), 0, QStringLiteral("街'1"));
    QVERIFY(f->db->saveReceiverAddresses({a, b, sender}));

    QVERIFY(f->db->markReceiversSelected({{a.addresser_name, a.mobile, a.address},
                                          {QStringLiteral("无"), QString(), QString()}}));
    QCOMPARE(col(QStringLiteral("select addresser_name || address_type from user_address where "
                                "is_select = 1")),
             (QVariantList{QStringLiteral("甲1")}));

    const QVariantList ids = col(QStringLiteral("select seq_id from user_address where is_select = 1"));
    QVERIFY(f->db->clearAddressSelection({ids.value(0).toInt()}));
    QCOMPARE(col(QStringLiteral("select count(*) from user_address where is_select = 1")).value(0).toInt(), 0);
}

// The address-book page un-ticks its book when it opens and closes: only the
// ticked rows are written, so a large book costs no rewrite of every row.
void TestAddresses::pageMarksWriteOnlyChangedRows()
{
    QList<sAddressInfo> rows;
    for (int i = 0; i < 50; ++i)
        rows << entry(QStringLiteral("收件人%1").arg(i), 1, QStringLiteral("街%1").arg(i));
    QVERIFY(f->db->saveReceiverAddresses(rows));
    QSqlDatabase db = f->db->userDatabase();
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("update user_address set is_enable = 1")));
    QVERIFY(q.exec(QStringLiteral("update user_address set is_select = 1 where seq_id in "
                                  "(select seq_id from user_address limit 3)")));
    QVERIFY(q.exec(QStringLiteral("create table mark_writes (n integer)")));
    QVERIFY(q.exec(QStringLiteral("insert into mark_writes values (0)")));
    // The trigger fires for each row an update of is_select touches, even if the value stays the
    // same, so n counts rows written and not rows changed.
    QVERIFY(q.exec(QStringLiteral("create trigger count_mark_writes after update of is_select on "
                                  "user_address begin update mark_writes set n = n + 1; end")));
    DatabaseOperator::AddressBookFilter book;
    book.addressType = 1;
    QVERIFY(f->db->setAddressBookSelected(book, false));
    // The 47 rows without a tick were not written.
    QCOMPARE(col(QStringLiteral("select n from mark_writes")).value(0).toInt(), 3);
    QCOMPARE(col(QStringLiteral("select count(*) from user_address where is_select = 1")).value(0).toInt(), 0);
    QVERIFY(f->db->setAddressBookSelected(book, true));
    // 3 + 50 = 53, as the counter is not reset and no row had a tick before.
    QCOMPARE(col(QStringLiteral("select n from mark_writes")).value(0).toInt(), 53);
    QCOMPARE(col(QStringLiteral("select count(*) from user_address where is_select = 1")).value(0).toInt(), 50);
}

// Before the first sync the time is an empty text. Setting it again replaces the stored time, so
// the table keeps a single row.
void TestAddresses::syncTime()
{
    QCOMPARE(f->db->addressSyncTime(), QString(""));
    QVERIFY(f->db->setAddressSyncTime(QStringLiteral("2024-05-06 10:00:00")));
    QVERIFY(f->db->setAddressSyncTime(QStringLiteral("2024-05-07 11:30:00")));
    QCOMPARE(f->db->addressSyncTime(), QStringLiteral("2024-05-07 11:30:00"));
    QCOMPARE(col(QStringLiteral("select count(*) from user_address_sync_time")).value(0).toInt(), 1);
}

NQP_TEST_MAIN(TestAddresses)
#include "tst_addresses.moc"
