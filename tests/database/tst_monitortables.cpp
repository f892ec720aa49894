/*
 * Qt Test cases that push hand-built records through the database object of a fixture and check
 * what comes back. Each case inserts rows, then reads them either with plain SQL on the user
 * database or through the export calls, which turn stored codes into display text. The codes for
 * business types are looked up in two global maps that init() fills and cleanup() empties, so the
 * expected names in the data tables depend on those entries. Cases share nothing else, because the
 * fixture is rebuilt around each one.
 */
#include "support/DbTestSupport.h"

#include "common/GlobalData.h"
#include "database/BusinessTypes.h"

#include <QSqlQuery>

// The monitor result (logistics_monitor) and the change records
// (order_waybill_change_recode): writing, clearing and the export rows.
class TestMonitorTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and, for data-driven ones,
    // around every data row. Checks on exact row counts and on ids starting at 1 rely on this.
    void init();
    void cleanup();

    void monitorRowsAreStoredOnce();
    void monitorExportByStatus_data();
    void monitorExportByStatus();
    void monitorExportNames_data();
    void monitorExportNames();
    void clearMonitor();
    void changeRecordExport_data();
    void changeRecordExport();
    void changeRecordWithoutRequiredTextIsSkipped();
    void clearRestartsIds();
    void emptyChangeRecords();

private:
    static MonitorRecord monitor(const QString &waybill, const QString &status);
    static ChangeLogRecord change(const QString &waybill);
    // Reads the table directly, so a check on what was stored does not depend on the export code.
    QVariantList col(const QString &sql) const { return column(f->db->userDatabase(), sql); }

    // Owned here and null outside the init()/cleanup() pair; col() dereferences it without a
    // check, so it may only be used while a test is running.
    std::unique_ptr<DbFixture> f;
};

void TestMonitorTables::init()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
    {
        // orderBusinessTypes is guarded by this mutex. The inner block releases the lock before
        // the second map is set.
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes = {{1, QStringLiteral("标准快递")}, {2, QStringLiteral("特惠")}};
    }
    // Code 2 is in both maps under different names, which lets a test tell which map is asked
    // first. Code 30 exists only here, so finding its name proves the fallback to this map.
    GlobalData::instance()->internationalBusinessTypes = {{2, QStringLiteral("国际特惠")},
                                                          {30, QStringLiteral("国际标快")}};
}

void TestMonitorTables::cleanup()
{
    // The fixture is destroyed before the mutex is taken, so its teardown does not run under the
    // lock and still sees filled maps.
    f.reset();
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes.clear();
    GlobalData::instance()->internationalBusinessTypes.clear();
}

// Builds a complete record in which only waybill and status vary. The status goes into opCode, the
// value the export filter is tested against. The apostrophe in deContact checks that text with a
// quote survives the insert, and isCod is left unset on purpose of the checks that expect its
// default.
MonitorRecord TestMonitorTables::monitor(const QString &waybill, const QString &status)
{
    MonitorRecord r;
    r.waybillNo = waybill;
    r.inputTime = QStringLiteral("2024-05-06 10:00:00");
    r.opCode = status;
    r.distName = QStringLiteral("深圳");
    r.waybillType = QStringLiteral("母单");
    r.deContact = QStringLiteral("O'Neil");
    r.reContact = QStringLiteral("李四");
    r.expressType = QStringLiteral("1");
    r.taxPayType = 1;
    r.parcelQuantity = 2;
    r.payMethod = QStringLiteral("1");
    r.isInsure = true;
    r.isPolicy = true;
    r.isInstallation = QStringLiteral("0");
    r.deTel = QStringLiteral("138");
    r.deAddress = QStringLiteral("寄方地址");
    r.barOptCode = QStringLiteral("80");
    return r;
}

// Builds a record that the insert accepts as it stands. The quote in cusId has to survive storage,
// and standardAddress and updateTime stay empty because they are optional. Tests override single
// fields to reach other cases.
ChangeLogRecord TestMonitorTables::change(const QString &waybill)
{
    ChangeLogRecord r;
    r.waybillNo = waybill;
    r.expressType = QStringLiteral("1");
    r.serviceCode = QStringLiteral("1");
    r.sourceReContact = QStringLiteral("原收件人");
    r.sourceReTel = QStringLiteral("139");
    r.sourceReAddress = QStringLiteral("原地址");
    r.newReContact = QStringLiteral("新收件人");
    r.newReTel = QStringLiteral("137");
    r.newReAddress = QStringLiteral("新地址");
    r.fee = 12.5;
    r.dealStatus = QStringLiteral("20");
    r.createTime = QStringLiteral("2024-05-06 10:00:00");
    r.cusId = QStringLiteral("CUS'1");
    return r;
}

// A waybill number that is already stored is dropped without failing the batch, and the first
// record wins. Of KX1, KX1 and KX2 two rows remain, and KX1 keeps the receiver 李四 rather than
// "second".
void TestMonitorTables::monitorRowsAreStoredOnce()
{
    MonitorRecord second = monitor(QStringLiteral("KX1"), QStringLiteral("运输中"));
    second.reContact = QStringLiteral("second");
    QVERIFY(f->db->insertMonitorRecords({monitor(QStringLiteral("KX1"), QStringLiteral("已签收")), second,
                                         monitor(QStringLiteral("KX2"), QStringLiteral("运输中"))}));
    QCOMPARE(col(QStringLiteral("select waybill_no || ':' || reContact || ':' || select_status from "
                                "logistics_monitor order by waybill_no")),
             (QVariantList{QStringLiteral("KX1:李四:0"), QStringLiteral("KX2:李四:0")}));
    QSqlQuery row(f->db->userDatabase());
    QVERIFY(row.exec(QStringLiteral("select id, commit_time, tax_pay_type, parcel_quantity, is_insure, "
                                    "is_cod, de_tel, de_address, barOptCode, deContact from "
                                    "logistics_monitor where waybill_no = 'KX2'")));
    QVERIFY(row.next());
    // The insert leaves id empty in this table, so rows are identified by waybill_no and not by
    // id.
    QVERIFY(row.value(0).isNull());
    QCOMPARE(row.value(1).toString(), QStringLiteral("2024-05-06 10:00:00"));
    QCOMPARE(row.value(2).toInt(), 1);
    QCOMPARE(row.value(3).toInt(), 2);
    QCOMPARE(row.value(4).toInt(), 1);
    // monitor() does not set isCod, so the stored 0 comes from the record's default.
    QCOMPARE(row.value(5).toInt(), 0);
    QCOMPARE(row.value(6).toString(), QStringLiteral("138"));
    QCOMPARE(row.value(7).toString(), QStringLiteral("寄方地址"));
    QCOMPARE(row.value(8).toString(), QStringLiteral("80"));
    QCOMPARE(row.value(9).toString(), QStringLiteral("O'Neil"));
}

// An empty status means no filter. The status with a trailing quote must be treated as plain text
// that matches no row. Expected lists have to be in ascending order, since the test sorts its
// result before comparing.
void TestMonitorTables::monitorExportByStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("waybills");
    QTest::newRow("all") << QString() << QStringList{"KX1", "KX2", "KX3"};
    QTest::newRow("exceptions") << QStringLiteral("异常件") << QStringList{"KX2", "KX3"};
    QTest::newRow("nothing matches") << QStringLiteral("已签收'") << QStringList{};
}

void TestMonitorTables::monitorExportByStatus()
{
    QFETCH(QString, status);
    QFETCH(QStringList, waybills);
    QVERIFY(f->db->insertMonitorRecords({monitor(QStringLiteral("KX1"), QStringLiteral("运输中")),
                                         monitor(QStringLiteral("KX2"), QStringLiteral("异常件")),
                                         monitor(QStringLiteral("KX3"), QStringLiteral("异常件"))}));
    const QList<QList<QVariant>> rows = f->db->monitorExportRows(status);
    QStringList got;
    for (const QList<QVariant> &row : rows) {
        // The width is fixed at 50 because values are addressed by position; monitorExportNames()
        // reads up to index 49.
        QCOMPARE(row.size(), 50);
        got << row.at(0).toString();
    }
    got.sort();
    QCOMPARE(got, waybills);
}

// Each row pairs stored codes with the text expected in the export. The order map is asked first
// and the international map second, so "2" gives 特惠 and "30" gives 国际标快. Unknown or non-numeric
// codes give an empty name, while yes/no values always come out as 是 or 否. For installation, both
// "1" and "true" count as yes; "0", "false" and an empty text count as no.
void TestMonitorTables::monitorExportNames_data()
{
    QTest::addColumn<QString>("expressType");
    QTest::addColumn<QString>("payMethod");
    QTest::addColumn<int>("taxPayType");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("installation");
    QTest::addColumn<QString>("businessName");
    QTest::addColumn<QString>("payName");
    QTest::addColumn<QString>("taxName");
    QTest::addColumn<QString>("flagText");
    QTest::addColumn<QString>("installationText");

    QTest::newRow("order type, first codes") << "1" << "1" << 1 << true << "1"
                                             << "标准快递" << "寄付月结" << "寄付" << "是" << "是";
    QTest::newRow("order map wins") << "2" << "4" << 3 << false << "0"
                                    << "特惠" << "第三方月结" << "第三方" << "否" << "否";
    QTest::newRow("second map") << "30" << "3" << 2 << true << "false"
                                << "国际标快" << "到付现结" << "到付" << "是" << "否";
    QTest::newRow("unknown codes") << "99" << "5" << 0 << false << ""
                                   << "" << "" << "" << "否" << "否";
    QTest::newRow("codes that are no numbers") << "abc" << "x" << 7 << false << "true"
                                               << "" << "" << "" << "否" << "是";
}

void TestMonitorTables::monitorExportNames()
{
    QFETCH(QString, expressType);
    QFETCH(QString, payMethod);
    QFETCH(int, taxPayType);
    QFETCH(bool, flag);
    QFETCH(QString, installation);
    MonitorRecord r = monitor(QStringLiteral("KX9"), QStringLiteral("运输中"));
    r.expressType = expressType;
    r.payMethod = payMethod;
    r.taxPayType = taxPayType;
    // One flag drives three fields, so the three export positions compared with flagText below
    // must all agree.
    r.isInsure = flag;
    r.isPolicy = flag;  // stored in a text column
    r.isWordSigin = flag;
    r.isInstallation = installation;
    QVERIFY(f->db->insertMonitorRecords({r}));

    const QList<QList<QVariant>> rows = f->db->monitorExportRows(QString());
    // Must come before rows.first(), which requires a non-empty list.
    QCOMPARE(rows.size(), 1);
    const QList<QVariant> &row = rows.first();
    // QTEST compares with the named column of the current data row, so the expected texts need no
    // QFETCH.
    QTEST(row.at(15).toString(), "businessName");
    QTEST(row.at(16).toString(), "payName");
    QTEST(row.at(49).toString(), "taxName");
    QTEST(row.at(21).toString(), "flagText");
    QTEST(row.at(33).toString(), "flagText");
    QTEST(row.at(46).toString(), "flagText");
    QTEST(row.at(47).toString(), "installationText");
    QCOMPARE(row.at(23).toString(), QStringLiteral("否")); // isCod never set
    // Other positions keep the stored values.
    QCOMPARE(row.at(2).toString(), QStringLiteral("O'Neil"));
    QCOMPARE(row.at(3).toString(), QStringLiteral("138"));
    QCOMPARE(row.at(10).toString(), QStringLiteral("运输中"));
    QCOMPARE(row.at(18).toInt(), 2);
}

void TestMonitorTables::clearMonitor()
{
    QVERIFY(f->db->insertMonitorRecords({monitor(QStringLiteral("KX1"), QStringLiteral("运输中"))}));
    QVERIFY(f->db->clearLogisticsMonitor());
    QCOMPARE(col(QStringLiteral("select count(*) from logistics_monitor")).value(0).toInt(), 0);
}

// Service code 1 reads as 转寄 and 2 as 退回. A numeric state outside the known ones, such as 50,
// gives 未知状态, but "abc" gives the same text as 0, matching the 0 that QString::toInt returns for
// text that is no number.
void TestMonitorTables::changeRecordExport_data()
{
    QTest::addColumn<QString>("serviceCode");
    QTest::addColumn<QString>("dealStatus");
    QTest::addColumn<QString>("expressType");
    QTest::addColumn<QString>("changeType");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("business");
    QTest::newRow("forwarding in progress") << "1" << "20" << "1" << "转寄" << "处理中" << "标准快递";
    QTest::newRow("return done") << "2" << "30" << "2" << "退回" << "处理完成" << "特惠";
    QTest::newRow("not started") << "2" << "0" << "1" << "退回" << "未发起" << "标准快递";
    QTest::newRow("waiting") << "1" << "10" << "1" << "转寄" << "待处理" << "标准快递";
    QTest::newRow("cancelled") << "1" << "40" << "1" << "转寄" << "撤销" << "标准快递";
    QTest::newRow("unknown state") << "1" << "50" << "1" << "转寄" << "未知状态" << "标准快递";
    QTest::newRow("state no number") << "1" << "abc" << "1" << "转寄" << "未发起" << "标准快递";
    // The second business-type map is not asked here.
    QTest::newRow("business of the second map") << "1" << "20" << "30" << "转寄" << "处理中" << "";
}

void TestMonitorTables::changeRecordExport()
{
    QFETCH(QString, serviceCode);
    QFETCH(QString, dealStatus);
    QFETCH(QString, expressType);
    ChangeLogRecord r = change(QStringLiteral("KX1"));
    r.serviceCode = serviceCode;
    r.dealStatus = dealStatus;
    r.expressType = expressType;
    QVERIFY(f->db->insertChangeRecords({r}));

    // Starts with a leftover row of two values to show that loading replaces the list. If it
    // appended, the size would be 2 instead of 1.
    QList<QList<QVariant>> rows{{1, 2}};
    QVERIFY(f->db->loadChangeRecords(rows));
    QCOMPARE(rows.size(), 1);
    const QList<QVariant> &row = rows.first();
    QCOMPARE(row.size(), 12);
    QCOMPARE(row.at(0).toString(), QStringLiteral("KX1"));
    // The fee of 12.5 is exported as text with the currency sign in front, not as a number.
    QCOMPARE(row.at(1).toString(), QStringLiteral("¥12.5"));
    QTEST(row.at(2).toString(), "business");
    QTEST(row.at(3).toString(), "changeType");
    QTEST(row.at(4).toString(), "state");
    QCOMPARE(row.at(5).toString(), QStringLiteral("2024-05-06 10:00:00"));
    QCOMPARE(row.at(6).toString(), QStringLiteral("新收件人"));
    QCOMPARE(row.at(7).toString(), QStringLiteral("137"));
    QCOMPARE(row.at(8).toString(), QStringLiteral("新地址"));
    QCOMPARE(row.at(9).toString(), QStringLiteral("原收件人"));
    QCOMPARE(row.at(10).toString(), QStringLiteral("139"));
    QCOMPARE(row.at(11).toString(), QStringLiteral("原地址"));
}

// A record with a null cusId is left out while the call still succeeds and the records after it
// are stored, so KX1 and KX3 remain. Null standardAddress and updateTime do not cause a skip.
void TestMonitorTables::changeRecordWithoutRequiredTextIsSkipped()
{
    ChangeLogRecord missing = change(QStringLiteral("KX2"));
    missing.cusId = QString();
    ChangeLogRecord optionalEmpty = change(QStringLiteral("KX3"));
    optionalEmpty.standardAddress = QString();
    optionalEmpty.updateTime = QString();
    QVERIFY(f->db->insertChangeRecords({change(QStringLiteral("KX1")), missing, optionalEmpty}));
    QCOMPARE(col(QStringLiteral("select waybill_no || ':' || cusid from order_waybill_change_recode order by id")),
             (QVariantList{QStringLiteral("KX1:CUS'1"), QStringLiteral("KX3:CUS'1")}));
}

// Clearing has to reset the id counter as well as delete the rows. After ids 1 and 2 are cleared,
// the next record must get 1 again, not 3.
void TestMonitorTables::clearRestartsIds()
{
    QVERIFY(f->db->insertChangeRecords({change(QStringLiteral("KX1")), change(QStringLiteral("KX2"))}));
    QCOMPARE(col(QStringLiteral("select max(id) from order_waybill_change_recode")).value(0).toInt(), 2);
    QVERIFY(f->db->clearChangeRecords());
    QCOMPARE(col(QStringLiteral("select count(*) from order_waybill_change_recode")).value(0).toInt(), 0);
    QVERIFY(f->db->insertChangeRecords({change(QStringLiteral("KX3"))}));
    QCOMPARE(col(QStringLiteral("select id from order_waybill_change_recode")),
             (QVariantList{1}));
}

// Loading from an empty table counts as a failure and logs a message, whereas clearing an empty
// table succeeds.
void TestMonitorTables::emptyChangeRecords()
{
    QList<QList<QVariant>> rows;
    // Created before the load so that the message it writes is captured.
    LogCapture log;
    QVERIFY(!f->db->loadChangeRecords(rows));
    QVERIFY(rows.isEmpty());
    QVERIFY(log.contains(QStringLiteral("查询数据为空")));
    QVERIFY(f->db->clearChangeRecords()); // on a table that never had a row
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included at the end,
// after the full class definition.
NQP_TEST_MAIN(TestMonitorTables)
#include "tst_monitortables.moc"
