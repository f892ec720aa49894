/*
 * Checks the export of orders from the user database into Excel workbooks, in three layers: fee
 * texts and row builders called directly, the naming of the chosen file, and the whole export read
 * back from disk. One fixture with its reference data serves all tests; init empties the order
 * tables, fixes the clock and resets dialog answers and output folders before each of them. Orders
 * go in through insertOrder, and the result is compared with expected rows written out by hand,
 * addressed by Excel column letters. Save dialog and message box are answered from a queue that
 * has to be filled before the export is called.
 */
#include "support/DbTestSupport.h"

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/libxl_controller.h"
#include "common/statistical_recorder.h"
#include "database/BusinessTypes.h"
#include "database/OrderWaybillOperator.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

// The export of chosen orders into the error workbooks, on a real encrypted
// user file: row builders, fee texts, and the whole export with the save
// dialog answered in advance and the workbook read back.
class TestFailedExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase and cleanupTestCase once, and init and cleanup around each test
    // function and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void feeTexts_data();
    void feeTexts();
    void mainlandRowsCellByCell();
    void crossBorderRowsCellByCell();
    void cellConversions_data();
    void cellConversions();
    void onlyOrderTablesAreRead();
    void otherOrderTablesAndMissingIds();

    void workbookExtension_data();
    void workbookExtension();
    void proposedPathAndCancel();
    void emptyIdListAfterTheDialog();
    void nothingFoundShowsNothing();
    void intoTheTemplate_data();
    void intoTheTemplate();
    void missingTemplateGivesNewWorkbook();
    void existingFileIsReplaced();
    void xlsxNameOverAnOldWorkbook();
    void otherExtensionGetsTheWorkbookKind();

private:
    // Inserts one row, using the map's keys as column names, and returns its id, or -1 if the
    // statement cannot be prepared or run. Columns left out take the table's defaults.
    int insertOrder(const QVariantMap &values,
                    const QString &table = QStringLiteral("order_waybill"));
    QVariantMap submittedMainland() const;
    QVariantMap submittedCrossBorder() const;
    QStringList expectedMainland() const;
    QStringList expectedCrossBorder() const;
    QString installTemplates();
    // Reads a workbook into rows; a failed read gives an empty list, which the size checks that
    // follow then report.
    QList<QVariantList> readBack(const QString &path);
    QStringList exportRows() const;
    QSqlDatabase userDb() { return f->db->userDatabase(); }

    // Created once and kept for the whole run, because the reference data set up in initTestCase
    // lives in it. The clock below is made anew for each test.
    std::unique_ptr<DbFixture> f;
    std::unique_ptr<ManualClock> clock;
    // A copy of the user connection, kept because the exporter takes a pointer to one. It has to
    // be let go before the fixture closes its files.
    QSqlDatabase db;
};

namespace {

// 0-based index of a column letter ("A" 0, "Z" 25, "AA" 26, "BP" 67).
int columnIndex(const QString &letters)
{
    // Letters act as digits from 1 to 26 with no zero, hence the + 1 and the final - 1. "BP": B
    // gives 2, then 2 * 26 + 16 = 68, so the index is 67.
    int index = 0;
    for (QChar c : letters)
        index = index * 26 + (c.unicode() - 'A' + 1);
    return index - 1;
}

// The reverse of columnIndex, used to name a column in a failure message. 67 becomes 68; 67 % 26 =
// 15 gives P, 67 / 26 = 2 goes on and gives B, so "BP". Taking 1 off before each division is what
// makes 25 come out as "Z".
QString columnLetters(int index)
{
    QString letters;
    for (++index; index > 0; index = (index - 1) / 26)
        letters.prepend(QChar('A' + (index - 1) % 26));
    return letters;
}

// Turns each cell into text, so that a number read from a workbook can be compared with the text
// in an expected row.
QStringList texts(const QVariantList &row)
{
    QStringList out;
    for (const QVariant &cell : row)
        out << cell.toString();
    return out;
}

// Compares two rows cell by cell, naming the first column that differs.
bool sameRow(const QStringList &actual, const QStringList &expected, QString *why)
{
    // The sizes are compared first, since the loop reads both lists with the same index.
    if (actual.size() != expected.size()) {
        *why = QStringLiteral("%1 cells, %2 expected").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (int i = 0; i < actual.size(); ++i) {
        if (actual.at(i) != expected.at(i)) {
            *why = QStringLiteral("column %1: \"%2\", expected \"%3\"")
                       .arg(columnLetters(i), actual.at(i), expected.at(i));
            return false;
        }
    }
    return true;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: a
// difference must end the test itself. The do-while makes it a single statement, so a semicolon
// can follow it anywhere.
#define COMPARE_ROW(actual, expected)                                                              \
    do {                                                                                           \
        QString why_;                                                                              \
        QVERIFY2(sameRow((actual), (expected), &why_), qPrintable(why_));                          \
    } while (0)

// Ends with a slash, so template names are appended directly. These are the originals in the
// source tree; the export works on copies made by installTemplates.
const QString kTemplateDir = QStringLiteral(NQP_SOURCE_DIR "/resources/excel/");

} // namespace

void TestFailedExport::initTestCase()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
    // Needed for the rows that exportRows looks for in tb_statistical_export_order;
    // cleanupTestCase takes the store out again.
    f->db->attachStatisticalRecorder();
    // Express types 5 (mainland) and 151 (cross-border, is_abroad '1').
    const auto businessType = [this](int id, const QString &name, const QString &abroad) {
        // The values are positional, so their order has to match the fields of the type; abroad is
        // the ninth.
        return f->db->insertBusinessType(
            {id, name, QStringLiteral("en"), QStringLiteral("C1"), QStringLiteral("T1"),
             QStringLiteral("E1"), QStringLiteral("1"), QStringLiteral("1"), abroad, name,
             QStringLiteral("1"), QString(), QStringLiteral("0"), QStringLiteral("0")});
    };
    QVERIFY(businessType(5, QStringLiteral("标准快递"), QStringLiteral("0")));
    QVERIFY(businessType(151, QStringLiteral("国际标快"), QStringLiteral("1")));
    // Loaded after the two inserts, so that the export can turn types 5 and 151 into their names.
    f->db->loadBusinessTypes();
    // Each text holds name, zone code and express type. Code 1 stands for two different names,
    // depending on type 5 or 151, so a lookup by code alone would give the cross-border order the
    // wrong zone.
    QVERIFY(f->db->replaceWarmZones(
        {QStringLiteral("冷冻-1-5"), QStringLiteral("冷藏-2-5"), QStringLiteral("常温-1-151")}));
    // Only 1 to 4 have names. Method 7 is left out on purpose: it gives an empty mainland cell,
    // but the name of method 1 in the cross-border layout.
    payMethodNames = {{1, QStringLiteral("寄付月结")},
                      {2, QStringLiteral("寄付现结")},
                      {3, QStringLiteral("到付现结")},
                      {4, QStringLiteral("第三方月结")}};
    GlobalData *data = GlobalData::instance();
    // Name first, code second. Orders store the country code and the sheet shows the name, so HK
    // becomes 香港.
    data->countries = {{QStringLiteral("中国"), QStringLiteral("CN")},
                       {QStringLiteral("香港"), QStringLiteral("HK")},
                       {QStringLiteral("新加坡"), QStringLiteral("SG")}};
    // Currencies are looked up the other way round: the order stores the name, and the cell shows
    // code and name together, as in HKD港币.
    data->currencies = {{QStringLiteral("港币"), QStringLiteral("HKD")},
                        {QStringLiteral("美元"), QStringLiteral("USD")}};
    // The order refers to the picture by the key K1, and the sheet shows only back1.jpg, without
    // the Windows folder.
    data->setSignBackImages({{QStringLiteral("C:\\pictures\\back1.jpg"), QStringLiteral("K1")}});
    db = userDb();
}

void TestFailedExport::cleanupTestCase()
{
    // The recorder is a singleton that outlives the fixture, so its store is removed while the
    // database still exists.
    statistical_recorder::instance()->setStore({});
    Clock::install(nullptr);
    // The handle is dropped before the fixture: Qt warns about a connection that is removed while
    // copies of it are still in use.
    db = QSqlDatabase();
    f.reset();
}

void TestFailedExport::init()
{
    // Only order and statistic rows are emptied; business types and warm zones from initTestCase
    // stay, as they are set up once.
    QSqlQuery q(userDb());
    for (const char *table : {"order_waybill", "scan_order_waybill", "grab_order_waybill",
                              "tb_statistical_export_order"})
        QVERIFY(q.exec(QStringLiteral("delete from ") + QLatin1String(table)));
    // This moment shows up in results as 20240506070809 in proposed file names and as 2024-05-06
    // 07:08:09 in the statistic rows. Replacing the old clock here is fine because cleanup has
    // already uninstalled it.
    clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    Clock::install(clock.get());
    // Answers or recorded boxes left by an earlier test would otherwise be counted in this one.
    DialogAnswers::clear();
    // With no folder remembered, the next proposal starts from the home folder.
    GlobalData::instance()->setLastDirectory(QString());
    // The templates go too, so a test that wants them calls installTemplates, and
    // missingTemplateGivesNewWorkbook gets its situation by not calling it.
    QDir(f->app.file(QStringLiteral("excel"))).removeRecursively();
    QDir(f->app.file(QStringLiteral("out"))).removeRecursively();
    QVERIFY(QDir().mkpath(f->app.file(QStringLiteral("out"))));
}

void TestFailedExport::cleanup()
{
    // proposedPathAndCancel sets a hook that refers to a local list of its own. Qt Test runs
    // cleanup even after a failed check, so that hook is gone before the next test.
    ModalHooks::setSaveFileName({});
    ModalHooks::setInformation({});
    Clock::install(nullptr);
}

int TestFailedExport::insertOrder(const QVariantMap &values, const QString &table)
{
    // One question mark per column. The values are bound, while table and column names become part
    // of the statement, since SQL has no placeholders for names.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(userDb());
    if (!q.prepare(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        return -1;
    // QMap lists its keys and its values in the same ascending key order, so each value meets the
    // column named at its position above.
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

// A submitted mainland order, every value distinct.
QVariantMap TestFailedExport::submittedMainland() const
{
    // The counterpart of expectedMainland: a change to a value here needs the same change there.
    // QVariant() stores NULL, and is_policy, individuality_pack and cargo_width use it to show how
    // differently NULL is written. customer_code is empty, so column X has to come from
    // third_pay_cust_code.
    return {{"operation_msg", "运单号不合法"},
            {"order_id", "ORD-1"},
            {"waybill_no", "KX100"},
            {"waybill_sub_no", "KX101,KX102"},
            {"return_tracking_no", "KX900"},
            {"sender_remark", "放门口"},
            {"de_company", "寄件公司"},
            {"de_contact", "张三"},
            {"de_tel", "13800000001"},
            {"de_address", "南山区一号"},
            {"re_company", "收件公司"},
            {"re_contact", "李四"},
            {"re_tel", "13900000002"},
            {"re_address", "岳麓区二号"},
            {"item_name", "文件"},
            {"item_id", "IT-7"},
            {"item_count", "3"},
            {"item_price", "9.9"},
            {"item_no", "NO-5"},
            {"item_attr", "纸"},
            {"parcel_quantity", 2},
            {"express_type", 5},
            {"pay_method", "3"},
            {"customer_code", ""},
            {"third_pay_cust_code", "7550000001"},
            {"actual_weight", "1.25"},
            {"cod_fee", 100},
            {"cod_card_no", "7559999999"},
            {"insure_fee", 200.5},
            {"is_insure", 1},
            {"is_return_receipt", 0},
            {"delivery_date", "2024-05-07"},
            {"delivery_time", "上午"},
            {"is_self_pickup", 1},
            {"is_policy", QVariant()},
            {"is_bill", 0},
            {"is_fragile", 1},
            {"fragile_fee", 3.5},
            {"is_pwd_sign", 0},
            {"is_std_fee", 1},
            {"standard_pack", 1},
            {"is_ind_fee", 0},
            {"individuality_pack", QVariant()},
            {"other_fee", 4.25},
            {"is_overweight", 0},
            {"overweight_fee", 6},
            {"is_double_delivery", 1},
            {"cargo_length", 10.5},
            {"cargo_width", QVariant()},
            {"cargo_height", 3},
            {"cust_field1", "c1"},
            {"cust_field2", "c2"},
            {"cust_field3", "c3"},
            {"cust_field4", "c4"},
            {"reserved_field3", "ext5"},
            {"warm_zone", "2"},
            {"reserved_field8", "K1"},
            {"create_time", "2024-05-06 10:00:00"},
            {"print_time", "2024-05-06 11:00:00"},
            {"freight_fee", "freightFee-12.5,insureFee-0,cod-100"},
            {"order_status", 1},
            {"print_status", 2},
            {"order_source", "1"},
            {"is_freshService", 1},
            {"is_kej_server", 0},
            {"is_kej_plus_server", QVariant()},
            {"call_Time", "2024-05-06 09:30"},
            {"re_full_address", "湖南省长沙市岳麓区二号"},
            {"isTopayPreferential", 1},
            {"topayPreferentialCustcode", "7558888888"},
            {"waybill_order_flow", 0}};
}

QStringList TestFailedExport::expectedMainland() const
{
    // 68 cells. NULL gives "Y" for is_policy (AG), "0.00" for individuality_pack (AM) and an empty
    // cell for cargo_width (AR). Money has two decimals and sizes have three. The insured fee of 0
    // leaves BH empty, and neither the other fee 4.25 nor the unflagged overweight fee 6 enters
    // the total in BD.
    return {"运单号不合法", "ORD-1", "KX100", "KX101,KX102", "KX900", "放门口", // A-F
            "寄件公司", "张三", "13800000001", "南山区一号",                    // G-J
            "收件公司", "李四", "13900000002", "岳麓区二号",                    // K-N
            "文件", "IT-7", "3", "9.9", "NO-5", "纸",                           // O-T
            "2", "标准快递", "到付现结", "7550000001", "1.25",                  // U-Y
            "100.00", "7559999999", "200.50", "N", "2024-05-07", "上午",        // Z-AE
            "Y", "Y", "N", "Y", "3.50", "N",                                    // AF-AK
            "1.00", "0.00", "4.25", "6.00", "Y",                                // AL-AP
            "10.500", "", "3.000", "c1", "c2", "c3", "c4", "ext5",              // AQ-AX
            "冷藏", "back1.jpg", "2024-05-06 10:00:00", "2024-05-06 11:00:00",  // AY-BB
            // freight 12.5 + collection 100 + fragile 3.50 + standard pack 1.00
            "12.5", "117.00", "已提交", "2", "批量导入", "", "100",           // BC-BI
            "Y", "N", "Y", "2024-05-06 09:30", "湖南省长沙市岳麓区二号", "Y", // BJ-BO
            "7558888888"};                                                    // BP
}

// A submitted cross-border order, every value distinct.
QVariantMap TestFailedExport::submittedCrossBorder() const
{
    // The counterpart of expectedCrossBorder. Several values are chosen for a conversion: pay
    // method 7 has no name of its own, the insured amount 0.4 rounds to 0, the collection marker
    // is written XCOD, and the country and currency cells need their lookup tables.
    return {{"operation_msg", "报关信息不全"},
            {"order_id", "ORD-X"},
            {"waybill_no", "KX200"},
            {"waybill_sub_no", "KX201"},
            {"sender_remark", "小心"},
            {"de_company", "HK Co"},
            {"de_contact", "Chan"},
            {"de_tel", "85212345678"},
            {"de_country", "HK"},
            {"de_address", "Queen's Road 1"},
            {"de_postcode", "999077"},
            {"de_mailbox", "a@hk.test"},
            {"reserved_field4", "U-1"},
            {"re_company", "SG Co"},
            {"re_contact", "Tan"},
            {"re_tel", "6561234567"},
            {"re_country", "SG"},
            {"re_address", "Orchard 2"},
            {"re_postcode", "238801"},
            {"re_mailbox", "b@sg.test"},
            {"reserved_field5", "U-2"},
            {"reserved_field6", "PASSPORT"},
            {"reserved_field7", "E1234567"},
            {"item_name", "衣服"},
            {"item_count", "4"},
            {"item_unit", "件"},
            {"item_price", "25"},
            {"item_origin", "CN"},
            {"reserved_field2", "港币"},
            {"item_id", "IT-9"},
            {"item_attr", "棉"},
            {"parcel_quantity", 1},
            {"express_type", 151},
            {"pay_method", "7"},
            {"customer_code", "7552222222"},
            {"third_pay_cust_code", "7553333333"},
            {"tax_pay_type", "2"},
            {"tax_account", "TAX-1"},
            {"actual_weight", "2.5"},
            {"cod_fee", 50},
            {"cod_card_no", "C-2"},
            {"insure_fee", 0.4},
            {"is_insure", 1},
            {"cargo_length", 20},
            {"cargo_width", 15.25},
            {"cargo_height", QVariant()},
            {"declaration_batch", "B-1"},
            {"is_sign_confirm", 1},
            {"warm_zone", "1"},
            {"is_return_receipt", 1},
            {"return_tracking_no", "KX901"},
            {"reserved_field9", "2"},
            {"create_time", "2024-05-06 12:00:00"},
            {"print_time", "2024-05-06 13:00:00"},
            {"freight_fee", "freightFee-30,insureFee-2,XCOD-10"},
            {"order_status", 3},
            {"print_status", 0},
            {"order_source", "2"},
            {"call_Time", "2024-05-06 08:00"},
            {"re_full_address", "Singapore Orchard 2"},
            {"waybill_order_flow", 2}};
}

QStringList TestFailedExport::expectedCrossBorder() const
{
    // 61 cells. The amounts here have three decimals where the mainland layout has two, so 50
    // reads "50.000". The insured amount 0.4 leaves AO empty. The total 42.00 is freight 30 plus
    // insured fee 2 plus collection 10.
    return {"报关信息不全",
            "ORD-X",
            "KX200",
            "KX201",
            "小心", // A-E
            "HK Co",
            "Chan",
            "85212345678",
            "香港",
            "Queen's Road 1",
            "999077", // F-K
            "a@hk.test",
            "U-1",
            "SG Co",
            "Tan",
            "6561234567",
            "新加坡", // L-Q
            "Orchard 2",
            "238801",
            "b@sg.test",
            "U-2",
            "护照",
            "E1234567", // R-W
            "衣服",
            "4",
            "件",
            "25",
            "中国",
            "HKD港币",
            "IT-9",
            "棉", // X-AE
            "1",
            "国际标快",
            "寄付月结",
            "7552222222",
            "到方付",
            "TAX-1",
            "2.5", // AF-AL
            "50.000",
            "C-2",
            "",
            "20.000",
            "15.250",
            "", // AM-AR
            "B-1",
            "Y",
            "常温",
            "Y",
            "出口正式报关",
            "KX901", // AS-AX
            "2024-05-06 12:00:00",
            "2024-05-06 13:00:00",
            "30",
            "42.00", // AY-BB
            "运输中",
            "0",
            "小程序",
            "2",
            "10",
            "2024-05-06 08:00",     // BC-BH
            "Singapore Orchard 2"}; // BI
}

// ---------------------------------------------------------------------------
// Row builders and fee texts

void TestFailedExport::feeTexts_data()
{
    // The fee text holds marker and amount pairs, and each row varies the markers, the amounts,
    // the order status or the flag columns.
    QTest::addColumn<QString>("fee");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariantMap>("flags");
    QTest::addColumn<QStringList>("expected"); // total, freight, insured fee, collection

    // Used by the rows that are not about the flags, so that an insured fee in the text is allowed
    // to count.
    const QVariantMap insured{{"is_insure", 1}};
    // 12.5 + 0 + 100 = 112.50. A zero amount becomes an empty text, not "0".
    QTest::newRow("freight, zero insured fee, collection")
        << "freightFee-12.5,insureFee-0,cod-100" << 1 << insured
        << QStringList{"112.50", "12.5", "", "100"};
    QTest::newRow("all three") << "freightFee-8,insureFee-1.5,cod-20" << 2 << insured
                               << QStringList{"29.50", "8", "1.5", "20"};
    // Without the flag the 1.5 is missing from its own text and from the total as well: 8 + 20 =
    // 28.00.
    QTest::newRow("not insured: no insured fee")
        << "freightFee-8,insureFee-1.5,cod-20" << 1 << QVariantMap{{"is_insure", 0}}
        << QStringList{"28.00", "8", "", "20"};
    QTest::newRow("xcod marker in any case") << "freightFee-30,insureFee-2,XCod-10" << 1 << insured
                                             << QStringList{"42.00", "30", "2", "10"};
    // 10 + 2.5 + 1 + 0.25 + 6 = 19.75. The pack and overweight fees come from their own columns,
    // not from the fee text, and only the total shows them.
    QTest::newRow("flagged fees join the total")
        << "freightFee-10,insureFee-0,cod-0" << 1 << QVariantMap{{"is_insure", 1},
                                                                 {"is_fragile", 1},
                                                                 {"fragile_fee", 2.5},
                                                                 {"is_std_fee", 1},
                                                                 {"standard_pack", 1},
                                                                 {"is_ind_fee", 1},
                                                                 {"individuality_pack", 0.25},
                                                                 {"is_overweight", 1},
                                                                 {"overweight_fee", 6}}
        << QStringList{"19.75", "10", "", ""};
    // The same kind of amounts with flags of 0: they are stored but not charged, so the total
    // stays at the freight of 10.
    QTest::newRow("unflagged fees stay out") << "freightFee-10,insureFee-0,cod-0" << 1
                                             << QVariantMap{{"is_fragile", 0},
                                                            {"fragile_fee", 2.5},
                                                            {"is_overweight", 0},
                                                            {"overweight_fee", 6}}
                                             << QStringList{"10.00", "10", "", ""};
    // An amount that is not a number does not spoil the rest: freight counts as 0 and the total is
    // the collection of 5.
    QTest::newRow("unreadable freight reads as 0")
        << "freightFee-abc,insureFee-0,cod-5" << 1 << insured << QStringList{"5.00", "", "", "5"};
    // Freight is found only when the insured-fee marker follows it. Here the 12 is lost to the
    // total as well, which leaves 7.00.
    QTest::newRow("no insured-fee marker: no freight, no insured fee")
        << "freightFee-12,cod-7" << 1 << insured << QStringList{"7.00", "", "", "7"};
    QTest::newRow("freight marker alone")
        << "freightFee-12" << 1 << insured << QStringList{"0.00", "", "", ""};
    // In the same way the insured fee needs a collection marker after it: the 3 is dropped while
    // the freight of 12 is still read.
    QTest::newRow("no collection marker")
        << "freightFee-12,insureFee-3" << 1 << insured << QStringList{"12.00", "12", "", ""};
    QTest::newRow("no freight marker")
        << "insureFee-3,cod-4" << 1 << insured << QStringList{"4.00", "", "", "4"};
    // A submitted order without any amounts still has a total, "0.00"; only an unsubmitted one has
    // an empty total.
    QTest::newRow("empty fee text") << "" << 1 << insured << QStringList{"0.00", "", "", ""};
    // Status 0 blanks all four texts, although the stored text holds three readable amounts.
    QTest::newRow("unsubmitted order: all empty")
        << "freightFee-12.5,insureFee-1,cod-100" << 0 << insured << QStringList{"", "", "", ""};
}

void TestFailedExport::feeTexts()
{
    QFETCH(QString, fee);
    QFETCH(int, status);
    QFETCH(QVariantMap, flags);
    QFETCH(QStringList, expected);

    // The row gets just the flags, the fee text and the status; everything else is left to the
    // table's defaults.
    QVariantMap values = flags;
    values.insert("freight_fee", fee);
    values.insert("order_status", status);
    const int id = insertOrder(values);
    QVERIFY(id > 0);
    QString total, freight, insuredFee, collection;
    // The four texts are filled by reference, and the row is found by table and id on the
    // connection passed in.
    OrderWaybillOperator::feeTexts(&db, QStringLiteral("order_waybill"), id, total, freight,
                                   insuredFee, collection);
    // The extra parentheses keep the commas inside the braces from being taken for further macro
    // arguments.
    QCOMPARE((QStringList{total, freight, insuredFee, collection}), expected);
}

void TestFailedExport::mainlandRowsCellByCell()
{
    // Inserted first but asked for last, so the result can show whose order the rows follow.
    const int submitted = insertOrder(submittedMainland());
    // Unsubmitted: fee cells empty although the text holds fees; pay method 7
    // has no name in this layout; an empty Y/N value reads "Y".
    const int unsubmitted = insertOrder({{"operation_msg", "待提交"},
                                         {"order_id", "ORD-2"},
                                         {"order_status", 0},
                                         {"pay_method", "7"},
                                         {"customer_code", "7551111111"},
                                         {"third_pay_cust_code", "7550000001"},
                                         {"express_type", 99},
                                         {"order_source", "9"},
                                         {"freight_fee", "freightFee-5,insureFee-1,cod-2"}});
    QVERIFY(submitted > 0 && unsubmitted > 0);

    OrderWaybillOperator::ExportRows rows;
    // Rows come in the order of the id list, not of the table, and the unknown id 99999 is passed
    // over without leaving an empty row.
    f->db->orderOperator().domesticExportRows(QStringLiteral("order_waybill"),
                                              {unsubmitted, 99999, submitted}, &db, rows);
    QCOMPARE(rows.size(), 2);
    QStringList second;
    // Starts from 68 empty cells, so that each cell set below is a stated expectation and the rest
    // must be blank. Among the blanks are V, because type 99 has no name, and the fee cells BC,
    // BD, BH and BI.
    for (int i = 0; i < 68; ++i)
        second << QString();
    second[0] = "待提交";
    second[1] = "ORD-2";
    second[columnIndex("U")] = "0";
    // Both customer codes are filled in this order, and the cell takes customer_code, not
    // third_pay_cust_code.
    second[columnIndex("X")] = "7551111111";
    // The flag columns default to 0; isTopayPreferential has no default.
    for (const char *yn : {"AC", "AF", "AG", "AH", "AI", "AK", "BJ", "BK", "BL"})
        second[columnIndex(yn)] = "N";
    // With no default the value is NULL, which this kind of cell writes as "Y".
    second[columnIndex("BO")] = "Y";
    // Amounts that were not given are written as zero and not left blank, unlike the fee texts of
    // an unsubmitted order.
    for (const char *money : {"AJ", "AL", "AM", "AN", "AO"})
        second[columnIndex(money)] = "0.00";
    second[columnIndex("AP")] = "N";
    second[columnIndex("BE")] = "未提交";
    second[columnIndex("BF")] = "0";
    // Source "9" is not a known one, so the cell says so instead of staying empty.
    second[columnIndex("BG")] = "未知";
    COMPARE_ROW(texts(rows.at(0)), second);
    COMPARE_ROW(texts(rows.at(1)), expectedMainland());
    // Appended to what the caller holds.
    f->db->orderOperator().domesticExportRows(QStringLiteral("order_waybill"), {submitted}, &db,
                                              rows);
    QCOMPARE(rows.size(), 3);
}

void TestFailedExport::crossBorderRowsCellByCell()
{
    const int id = insertOrder(submittedCrossBorder());
    QVERIFY(id > 0);
    OrderWaybillOperator::ExportRows rows;
    // Id 4242 does not exist and must not add a row.
    f->db->orderOperator().overseasExportRows(QStringLiteral("order_waybill"), {id, 4242}, &db,
                                              rows);
    QCOMPARE(rows.size(), 1);
    COMPARE_ROW(texts(rows.at(0)), expectedCrossBorder());
}

void TestFailedExport::cellConversions_data()
{
    // Each case puts one stored value into one column of a complete order and names the single
    // cell to look at.
    QTest::addColumn<bool>("crossBorder");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("expected");

    // Takes the expected text as a plain literal and decodes it as UTF-8, because many of them are
    // Chinese.
    const auto row = [](const char *name, bool cross, const char *column, const QVariant &stored,
                        const char *cell, const char *expected) {
        QTest::newRow(name) << cross << column << stored << cell << QString::fromUtf8(expected);
    };
    row("Y/N 0", false, "is_return_receipt", "0", "AC", "N");
    row("Y/N 1", false, "is_return_receipt", "1", "AC", "Y");
    // In this kind of cell only 0 means "N". Empty, NULL and other texts read as "Y".
    row("Y/N empty", false, "is_return_receipt", "", "AC", "Y");
    row("Y/N null", false, "is_return_receipt", QVariant(), "AC", "Y");
    row("Y/N other text", false, "isTopayPreferential", "no", "BO", "Y");
    // This column follows QVariant's rule for text: "0", "false" and an empty text are false, and
    // anything else, such as "abc", is true.
    row("bool Y/N false text", false, "is_double_delivery", "false", "AP", "N");
    row("bool Y/N other text", false, "is_double_delivery", "abc", "AP", "Y");
    // The two layouts treat an unnamed pay method differently: the mainland cell stays empty,
    // while the cross-border one falls back to 寄付月结, even for a text that is no number.
    row("mainland pay method 7", false, "pay_method", "7", "W", "");
    row("mainland pay method 2", false, "pay_method", "2", "W", "寄付现结");
    // A text that is no number is written as zero, in the same form as a missing amount.
    row("cod fee not a number", false, "cod_fee", "abc", "Z", "0.00");
    row("fragile fee empty", false, "fragile_fee", QVariant(), "AJ", "0.00");
    row("order source 3", false, "order_source", "3", "BG", "补打子单");
    row("order source empty", false, "order_source", "", "BG", "未知");
    row("order status 7", false, "order_status", 7, "BE", "已撤销");
    row("order status 12", false, "order_status", 12, "BE", "未知");
    // Zone 9 is not in the list given to replaceWarmZones in initTestCase, so there is no name to
    // show.
    row("unknown warm zone", false, "warm_zone", "9", "AY", "");
    row("cross-border pay method 7", true, "pay_method", "7", "AH", "寄付月结");
    row("cross-border pay method text", true, "pay_method", "x", "AH", "寄付月结");
    row("cross-border pay method 4", true, "pay_method", "4", "AH", "第三方月结");
    // Only the currency's name is looked up. The code itself is not found and gives an empty cell.
    row("currency stored by code", true, "reserved_field2", "HKD", "AC", "");
    row("currency stored by name", true, "reserved_field2", "美元", "AC", "USD美元");
    // Here the code is what is looked up, so a stored name finds nothing.
    row("identity ID", true, "reserved_field6", "ID", "V", "身份证");
    row("identity by name", true, "reserved_field6", "身份证", "V", "");
    row("unknown country", true, "de_country", "XX", "I", "");
    row("third payer", true, "tax_pay_type", "3", "AJ", "第三方付");
    row("customs mode 1", true, "reserved_field9", "1", "AW", "出口简易报关");
    row("customs mode 3", true, "reserved_field9", "3", "AW", "");
    // The rounded value only decides whether the amount is shown; the cell keeps the real one. 0.6
    // rounds to 1 and gives "0.600", while 0.4 in the standard order and -0.5 here round to 0 and
    // give an empty cell.
    row("insured fee rounding to 1", true, "insure_fee", "0.6", "AO", "0.600");
    row("insured fee rounding to 0 from below", true, "insure_fee", "-0.5", "AO", "");
    row("insured fee not a number", true, "insure_fee", "nan", "AO", "");
    // A count outside the 32-bit range is held at the nearest limit instead of wrapping round.
    row("piece count beyond the integers", true, "parcel_quantity", "1e20", "AF", "2147483647");
    row("piece count below the integers", false, "parcel_quantity", "-1e20", "U", "-2147483648");
    // Unlike most Y/N cells, a NULL sign confirmation reads as "N".
    row("sign confirm empty", true, "is_sign_confirm", QVariant(), "AT", "N");
    // The order still stores KX901, but the return number appears only when a return receipt was
    // asked for.
    row("no return receipt, no return number", true, "is_return_receipt", "0", "AX", "");
}

void TestFailedExport::cellConversions()
{
    QFETCH(bool, crossBorder);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QString, cell);
    QFETCH(QString, expected);

    // Starting from a complete order keeps the cells that depend on two columns meaningful, such
    // as a warm zone with its express type or a return number with its flag.
    QVariantMap values = crossBorder ? submittedCrossBorder() : submittedMainland();
    // insert replaces the value under an existing key, so exactly one column differs from the
    // standard order.
    values.insert(column, stored);
    const int id = insertOrder(values);
    QVERIFY(id > 0);
    OrderWaybillOperator::ExportRows rows;
    if (crossBorder)
        f->db->orderOperator().overseasExportRows(QStringLiteral("order_waybill"), {id}, &db, rows);
    else
        f->db->orderOperator().domesticExportRows(QStringLiteral("order_waybill"), {id}, &db, rows);
    QCOMPARE(rows.size(), 1);
    // Checked before the cell is read: with a column missing or added, the letters would point at
    // the wrong cells.
    QCOMPARE(rows.at(0).size(), crossBorder ? 61 : 68);
    QCOMPARE(rows.at(0).at(columnIndex(cell)).toString(), expected);
}

void TestFailedExport::onlyOrderTablesAreRead()
{
    // A submitted order with fees, so that each call below would find something if it did read the
    // table.
    const int id = insertOrder(submittedMainland());
    QVERIFY(id > 0);
    // A real table name with a condition attached, an existing table that holds no orders, the
    // right name in upper case and no name at all. Only the exact names of the order tables pass.
    for (const QString &table : {QStringLiteral("order_waybill where 1=1 or seq_id"),
                                 QStringLiteral("tb_statistical_export_order"),
                                 QStringLiteral("ORDER_WAYBILL"), QString()}) {
        QVERIFY(!OrderWaybillOperator::isExportableTable(table));
        OrderWaybillOperator::ExportRows rows;
        // Both builders get the same list, which has to stay empty after the two calls.
        f->db->orderOperator().domesticExportRows(table, {id}, &db, rows);
        f->db->orderOperator().overseasExportRows(table, {id}, &db, rows);
        QVERIFY2(rows.isEmpty(), qPrintable(table));
        QString total, freight, insuredFee, collection;
        OrderWaybillOperator::feeTexts(&db, table, id, total, freight, insuredFee, collection);
        // For this order a real read gives a total of 117.00. Empty texts, without even a "0.00",
        // show that no row was read.
        QVERIFY(total.isEmpty() && freight.isEmpty() && collection.isEmpty());
    }
    // The export with a refused table asks for the file, then writes nothing.
    const QString target = f->app.file(QStringLiteral("out/refused.xlsx"));
    // Only a file name is queued and no answer for a message box, since none may be shown.
    DialogAnswers::queueFileName(target);
    f->db->orderOperator().exportFailedOrders(
        QStringLiteral("内地件订单导出-"),
        QStringLiteral("order_waybill;delete from order_waybill"), {id}, &db, false, QString());
    QVERIFY(!QFile::exists(target));
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    // The order is still there, so the delete attached to the table name was not run.
    QCOMPARE(column(db, QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 1);
}

void TestFailedExport::otherOrderTablesAndMissingIds()
{
    // The same columns exist in the scan and grab tables, so the standard orders and their
    // expected rows can be used unchanged.
    const int scan = insertOrder(submittedMainland(), QStringLiteral("scan_order_waybill"));
    const int grab = insertOrder(submittedCrossBorder(), QStringLiteral("grab_order_waybill"));
    QVERIFY(scan > 0 && grab > 0);
    OrderWaybillOperator::ExportRows rows;
    f->db->orderOperator().domesticExportRows(QStringLiteral("scan_order_waybill"), {scan}, &db,
                                              rows);
    QCOMPARE(rows.size(), 1);
    COMPARE_ROW(texts(rows.at(0)), expectedMainland());
    // The builders append, so the list has to be emptied between two calls that are checked for
    // exactly one row.
    rows.clear();
    f->db->orderOperator().overseasExportRows(QStringLiteral("grab_order_waybill"), {grab}, &db,
                                              rows);
    QCOMPARE(rows.size(), 1);
    COMPARE_ROW(texts(rows.at(0)), expectedCrossBorder());
    // The order is not in order_waybill.
    rows.clear();
    // Ids count per table. init emptied order_waybill and this test puts nothing there, so the id
    // from the grab table matches no order.
    f->db->orderOperator().overseasExportRows(QStringLiteral("order_waybill"), {grab}, &db, rows);
    QVERIFY(rows.isEmpty());
    // No connection: nothing.
    f->db->orderOperator().domesticExportRows(QStringLiteral("scan_order_waybill"), {scan}, nullptr,
                                              rows);
    QVERIFY(rows.isEmpty());
}

// ---------------------------------------------------------------------------
// The export

QString TestFailedExport::installTemplates()
{
    // Copies both templates to the folder where the export looks for them, and returns that
    // folder, or an empty text if a copy fails.
    const QString dir = f->app.file(QStringLiteral("excel"));
    QDir().mkpath(dir);
    for (const char *name : {"commit_error.xls", "commit_seas_error.xls"}) {
        // QFile::copy does not overwrite, so this relies on init having removed the folder before
        // the test.
        if (!QFile::copy(kTemplateDir + name, dir + QLatin1Char('/') + name))
            return QString();
    }
    return dir;
}

QList<QVariantList> TestFailedExport::readBack(const QString &path)
{
    QList<QVariantList> rows;
    if (!libxl_controller::importRows(path, rows))
        return {};
    return rows;
}

// The statistic rows: records|conditions|time|type.
QStringList TestFailedExport::exportRows() const
{
    // Each statistic row becomes one text such as "2|2024-05-01 00:00--2024-05-06 23:59|2024-05-06
    // 07:08:09|2". An export without conditions leaves nothing between the first two bars. The
    // type is 2 for mainland and cross-border exports alike.
    QStringList out;
    QSqlQuery q(f->db->userDatabase());
    q.exec(QStringLiteral("select order_records, export_conditions, export_time, export_type "
                          "from tb_statistical_export_order"));
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

void TestFailedExport::workbookExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // The extension to add comes from the first pattern of the filter, here .xls.
    const QString excel = QStringLiteral("excel(*.xls *.xlsx)");
    QTest::newRow("no extension") << "/home/clerk/订单" << excel << "/home/clerk/订单.xls";
    // Only the file name counts, so the dot in clerk.v2 is not taken for the start of an
    // extension.
    QTest::newRow("dot in a folder only") << "/home/clerk.v2/订单" << excel
                                          << "/home/clerk.v2/订单.xls";
    // The text after the last dot is "12", which is no workbook kind. The extension is therefore
    // added behind it, and no part of the time stamp is cut off.
    QTest::newRow("dotted time stamp") << "/home/clerk/通讯录收件人_2026.12.14-10.11.12" << excel
                                       << "/home/clerk/通讯录收件人_2026.12.14-10.11.12.xls";
    QTest::newRow(".xls kept") << "/tmp/a.xls" << excel << "/tmp/a.xls";
    QTest::newRow(".xlsx kept") << "/tmp/a.xlsx" << excel << "/tmp/a.xlsx";
    // Kept although the filter does not list it: the check is for known workbook kinds, not for
    // the filter's patterns.
    QTest::newRow(".et kept") << "/tmp/a.et" << excel << "/tmp/a.et";
    // The writer knows neither: it would refuse the name.
    QTest::newRow("other extension") << "/tmp/a.txt" << excel << "/tmp/a.txt.xls";
    // The comparison is case-sensitive, so .XLS counts as unknown and gets a second extension.
    QTest::newRow("upper-case kind") << "/tmp/a.XLS" << excel << "/tmp/a.XLS.xls";
    // ".v1" is no known kind, and this filter begins with .xlsx, so that is what gets added.
    QTest::newRow("xlsx filter") << "/tmp/打印详情导出.v1" << "Excel(*.xlsx)"
                                 << "/tmp/打印详情导出.v1.xlsx";
    // Without a filter to take it from, the extension is .xls.
    QTest::newRow("no filter") << "/tmp/a" << "" << "/tmp/a.xls";
    // An empty name stays empty. With an extension added, callers could no longer tell that the
    // dialog was cancelled.
    QTest::newRow("cancelled") << "" << excel << "";
}

void TestFailedExport::workbookExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    // The rule is tested on its own first, then through the dialog call with the same name queued
    // as its answer; both must agree.
    QCOMPARE(ModalHooks::workbookPath(chosen, filter), expected);
    DialogAnswers::queueFileName(chosen);
    QCOMPARE(
        ModalHooks::getSaveWorkbookName(ModalHooks::Parent::None, QString(), QString(), filter),
        expected);
}

void TestFailedExport::proposedPathAndCancel()
{
    QStringList asked;
    // Takes the place of the queued answers: it notes what the export proposes and returns an
    // empty name, which means cancelled.
    ModalHooks::setSaveFileName([&asked](ModalHooks::Parent parent, const QString &caption,
                                         const QString &dir, const QString &filter) {
        asked << QStringList{parent == ModalHooks::Parent::MainWindow ? "main" : "none", caption,
                             dir, filter}
                     .join(QLatin1Char('|'));
        return QString();
    });
    // The order exists, so that an absent file is due to the cancelled dialog and not to an empty
    // selection.
    const int id = insertOrder(submittedMainland());
    // No folder chosen yet: the home folder and the name.
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, false,
                                              QString());
    // The second call has a remembered folder and a later time, and both must show up in the
    // proposed path: the name ends in 20241231235958.
    GlobalData::instance()->setLastDirectory(QStringLiteral("/home/clerk/导出"));
    clock->set(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    f->db->orderOperator().exportFailedOrders(QStringLiteral("境外件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, true,
                                              QString());
    // Each text reads parent, caption, proposed path and filter. The caption is empty, and the
    // proposed name carries no extension yet.
    QCOMPARE(
        asked,
        (QStringList{"main||" + QDir::homePath() + "/内地件订单导出-20240506070809|excel(*.xls *.xlsx)",
                     "main||/home/clerk/导出/境外件订单导出-20241231235958|excel(*.xls *.xlsx)"}));
    // Cancelled: nothing written, nothing shown, the folder kept.
    QCOMPARE(GlobalData::instance()->lastDirectory(), QStringLiteral("/home/clerk/导出"));
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    QVERIFY(exportRows().isEmpty());
    // init created this folder empty, so a file in it could only come from the export.
    QVERIFY(QDir(f->app.file(QStringLiteral("out"))).isEmpty());
}

void TestFailedExport::emptyIdListAfterTheDialog()
{
    // The folder out/sub is not created here. The export only remembers it, and with no ids it
    // does not get as far as writing.
    const QString chosen = f->app.file(QStringLiteral("out/sub/none.xls"));
    DialogAnswers::queueFileName(chosen);
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {}, &db, false,
                                              QString());
    // The folder is remembered even though the export then fails, so it is stored before the id
    // list is looked at.
    QCOMPARE(GlobalData::instance()->lastDirectory(), f->app.file(QStringLiteral("out/sub")));
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    // An empty list is reported to the user, in contrast to a list of ids that match no order,
    // which nothingFoundShowsNothing covers.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QStringLiteral("提示"));
    QCOMPARE(boxes.at(0).text, QStringLiteral("导出失败！"));
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(exportRows().isEmpty());
}

void TestFailedExport::nothingFoundShowsNothing()
{
    // With the templates in place, the absence of a file below is due to the missing orders alone.
    installTemplates();
    const QString chosen = f->app.file(QStringLiteral("out/none.xls"));
    DialogAnswers::queueFileName(chosen);
    // No orders are inserted in this test and init emptied the table, so ids 7 and 8 exist
    // nowhere. The export then ends quietly: no box, no file and no statistic row.
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {7, 8}, &db, false,
                                              QString());
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(exportRows().isEmpty());
    QCOMPARE(GlobalData::instance()->lastDirectory(), f->app.file(QStringLiteral("out")));
}

void TestFailedExport::intoTheTemplate_data()
{
    // The paths are relative, because the fixture's folder is known only when the test runs.
    QTest::addColumn<bool>("crossBorder");
    QTest::addColumn<QString>("answer");  // as the dialog returns it
    QTest::addColumn<QString>("written"); // where the workbook lands
    QTest::newRow("mainland, name without extension") << false << "out/失败订单"
                                                      << "out/失败订单.xls";
    QTest::newRow("cross-border, .xls") << true << "out/境外.xls"
                                        << "out/境外.xls";
    // Under an .xlsx name the workbook is a new one, with the same title rows.
    QTest::newRow("mainland, .xlsx") << false << "out/内地.xlsx"
                                     << "out/内地.xlsx";
    QTest::newRow("cross-border, .xlsx") << true << "out/境外.xlsx"
                                         << "out/境外.xlsx";
}

void TestFailedExport::intoTheTemplate()
{
    QFETCH(bool, crossBorder);
    QFETCH(QString, answer);
    QFETCH(QString, written);

    installTemplates();
    const int first = insertOrder(crossBorder ? submittedCrossBorder() : submittedMainland());
    // The second order is a copy that differs in its number and its status, so its fee cells are
    // empty and the two rows cannot be mistaken for each other.
    QVariantMap other = crossBorder ? submittedCrossBorder() : submittedMainland();
    other.insert("order_id", "ORD-3");
    other.insert("order_status", 0);
    const int second = insertOrder(other);
    QVERIFY(first > 0 && second > 0);

    // Built by the row builders and used for the unsubmitted order only. The submitted one is
    // compared with the list written out by hand, so a mistake in the builders cannot hide behind
    // itself.
    OrderWaybillOperator::ExportRows expected;
    if (crossBorder)
        f->db->orderOperator().overseasExportRows(QStringLiteral("order_waybill"), {second, first},
                                                  &db, expected);
    else
        f->db->orderOperator().domesticExportRows(QStringLiteral("order_waybill"), {second, first},
                                                  &db, expected);

    // Both answers are queued before the export, which asks for the file first and shows its box
    // at the end.
    DialogAnswers::queueFileName(f->app.file(answer));
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(
        crossBorder ? QStringLiteral("境外件订单导出-") : QStringLiteral("内地件订单导出-"),
        QStringLiteral("order_waybill"), {second, first}, &db, crossBorder,
        QStringLiteral("2024-05-01 00:00--2024-05-06 23:59"));
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, QStringLiteral("订单导出成功!"));

    const QString path = f->app.file(written);
    // The workbook is what its name says (an .xlsx is a zip, an .xls a compound file).
    QCOMPARE(readAll(path).startsWith(QByteArray("PK")), written.endsWith(".xlsx"));
    const QList<QVariantList> back = readBack(path);
    // Read from the source tree and not from the copy, so that the titles are compared with the
    // original even if the export changed the copy.
    const QList<QVariantList> header =
        readBack(kTemplateDir + (crossBorder ? "commit_seas_error.xls" : "commit_error.xls"));
    QCOMPARE(header.size(), 2);
    // Two title rows and two orders.
    QCOMPARE(back.size(), 4);
    // The template's title rows are kept, the orders follow from the third row.
    QCOMPARE(texts(back.at(0)), texts(header.at(0)));
    QCOMPARE(texts(back.at(1)), texts(header.at(1)));
    // The second title row spans the full width of the layout, 61 or 68 columns.
    QCOMPARE(back.at(1).size(), crossBorder ? 61 : 68);
    // The later insert stands first because the id list names it first.
    COMPARE_ROW(texts(back.at(2)), texts(expected.at(0)));
    COMPARE_ROW(texts(back.at(3)), crossBorder ? expectedCrossBorder() : expectedMainland());
    // Two orders, the condition text as passed in, the time of the fixed clock and the type.
    QCOMPARE(exportRows(),
             (QStringList{"2|2024-05-01 00:00--2024-05-06 23:59|2024-05-06 07:08:09|2"}));
    // The template itself is untouched.
    QCOMPARE(readAll(f->app.file(crossBorder ? "excel/commit_seas_error.xls"
                                             : "excel/commit_error.xls")),
             readAll(kTemplateDir + (crossBorder ? "commit_seas_error.xls" : "commit_error.xls")));
}

void TestFailedExport::missingTemplateGivesNewWorkbook()
{
    // installTemplates is not called, and init removed the excel folder, so the export finds no
    // template.
    const int id = insertOrder(submittedMainland());
    const QString path = f->app.file(QStringLiteral("out/plain.xls"));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, false,
                                              QString());
    QCOMPARE(DialogAnswers::shownBoxes().value(0).text, QStringLiteral("订单导出成功!"));
    const QList<QVariantList> back = readBack(path);
    QCOMPARE(back.size(), 1); // the first row is the order
    COMPARE_ROW(texts(back.at(0)), expectedMainland());
    // One order and no condition text, hence the two bars side by side.
    QCOMPARE(exportRows(), (QStringList{"1||2024-05-06 07:08:09|2"}));
}

void TestFailedExport::existingFileIsReplaced()
{
    installTemplates();
    const int id = insertOrder(submittedMainland());
    // A workbook already at the chosen path: the cross-border template, whose
    // titles differ from the mainland ones.
    const QString path = f->app.file(QStringLiteral("out/existing.xls"));
    // Choosing the other layout's template makes a leftover visible: if the old workbook were kept
    // or added to, its titles or extra rows would show.
    QVERIFY(QFile::copy(kTemplateDir + "commit_seas_error.xls", path));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, false,
                                              QString());
    QCOMPARE(DialogAnswers::shownBoxes().value(0).text, QStringLiteral("订单导出成功!"));
    const QList<QVariantList> back = readBack(path);
    const QList<QVariantList> header = readBack(kTemplateDir + "commit_error.xls");
    // Two title rows and one order, so nothing of the replaced workbook is left below them.
    QCOMPARE(back.size(), 3);
    QCOMPARE(texts(back.at(1)), texts(header.at(1)));
    COMPARE_ROW(texts(back.at(2)), expectedMainland());
}

void TestFailedExport::xlsxNameOverAnOldWorkbook()
{
    // An .xlsx name where an .xls workbook lies: a new .xlsx workbook takes
    // its place, the title rows first.
    installTemplates();
    const int id = insertOrder(submittedCrossBorder());
    const QString path = f->app.file(QStringLiteral("out/chosen.xlsx"));
    // The content does not fit the name: an .xls workbook with mainland titles under an .xlsx
    // name. The export is cross-border, so old titles would be noticed too.
    QVERIFY(QFile::copy(kTemplateDir + "commit_error.xls", path));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(QStringLiteral("境外件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, true,
                                              QString());
    QCOMPARE(DialogAnswers::shownBoxes().value(0).text, QStringLiteral("订单导出成功!"));
    QVERIFY(
        !readAll(path).startsWith(QByteArray("\xD0\xCF\x11\xE0", 4))); // not the template's bytes
    const QList<QVariantList> back = readBack(path);
    const QList<QVariantList> header = readBack(kTemplateDir + "commit_seas_error.xls");
    QCOMPARE(back.size(), 3);
    // The title rows have to be those of the cross-border template although the new workbook is of
    // the other kind, so they are carried over cell by cell.
    QCOMPARE(texts(back.at(0)), texts(header.at(0)));
    QCOMPARE(texts(back.at(1)), texts(header.at(1)));
    COMPARE_ROW(texts(back.at(2)), expectedCrossBorder());
    QCOMPARE(exportRows().size(), 1);
}

void TestFailedExport::otherExtensionGetsTheWorkbookKind()
{
    installTemplates();
    const int id = insertOrder(submittedMainland());
    // A name the workbook writer does not know as a kind gets the filter's
    // extension, so the export is written instead of failing.
    const QString path = f->app.file(QStringLiteral("out/orders.txt"));
    // The dialog answers with orders.txt, and the workbook lands at orders.txt.xls by the rule
    // that workbookExtension tests.
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    f->db->orderOperator().exportFailedOrders(QStringLiteral("内地件订单导出-"),
                                              QStringLiteral("order_waybill"), {id}, &db, false,
                                              QString());
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).text, QStringLiteral("订单导出成功!"));
    // Nothing may be left under the name as typed.
    QVERIFY(!QFile::exists(path));
    QList<QVariantList> rows;
    // Called directly and not through readBack, so that an unreadable file is reported as such and
    // not as a wrong number of rows.
    QVERIFY(libxl_controller::importRows(path + QStringLiteral(".xls"), rows));
    QCOMPARE(rows.size(), 3); // the template's two title rows and the order
    QCOMPARE(exportRows().size(), 1);
}

// The test class is declared in this .cpp, so the moc output included below is needed for Qt to
// find its slots.
NQP_TEST_MAIN(TestFailedExport)
#include "tst_failedexport.moc"
