/*
 * Checks how a print record is filled, by storing an order in a test database, running it through
 * the label data builder and comparing the loaded fields with exact expected strings. Most tests
 * go through one helper, which adds an order, builds the data for each label index and loads a
 * fresh record from it; the tests of defaults, copying and number spacing work on records
 * directly. Tables, label state and run record are reset before every test, while the database
 * fixture is created once for the whole run. Expected texts include their trailing spaces and
 * punctuation, so a change in formatting shows up as a failure.
 */
#include <QTest>

#include "PrintDataFixture.h"

#include "common/GlobalData.h"
#include "printer/PrintRecord.h"
#include "printer/printdata/LabelPrintDataBuilder.h"

#include "printer/Code128.h"

// The record the layouts read: what a fresh one holds, that copies stand on
// their own, and how it is loaded from a label's print data (captions,
// sign-back exchange, spaced numbers, customer-placed field texts).
class TestPrintRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintDataFixture> m_fixture;
    // Input shared by every label built in a test. It holds a raw pointer to the fixture's
    // database, so it is usable only while the fixture lives.
    LabelDataState m_state;
    // Handed by pointer to the builder for each label, so all labels of a test work with the same
    // run record; init() replaces it between tests.
    PrintRunRecord m_run;

    // The records of labels first..last of an order, loaded as the print run does.
    QList<PrintRecord> labels(const QVariantMap &changes, int count, bool crossBorder = false,
                              const QList<int> &bits = {})
    {
        // The bits are rebuilt on each call, so bits hidden by an earlier call do not carry over.
        // The array has 40 entries, so a bit passed in must lie between 0 and 39.
        m_state.hideBits = QBitArray(40);
        for (int bit : bits)
            m_state.hideBits.setBit(bit);
        // The changes are laid over the base order, so a test names only the columns it cares
        // about. Each call stores another order row.
        const PrintOrderRow row = m_fixture->addOrder(withValues(baseOrder(), changes));
        QList<PrintRecord> records;
        // Label indexes start at 0 and the caller chooses how many to load. The count has to match
        // the numbers the order carries, for example 3 for a mother number with two child numbers.
        // Callers that take first() need a count of at least 1.
        for (int k = 0; k < count; ++k) {
            // The builder reports these two through pointers. They are reset for each label and
            // not looked at here.
            bool trace = false;
            bool invoice = false;
            PrintRecord record;
            record.load(buildLabelPrintData(m_state, row, k,
                                            row.flag(QStringLiteral("is_return_receipt")), &trace,
                                            &invoice, &m_run),
                        crossBorder);
            records << record;
        }
        return records;
    }

private slots:
    void initTestCase()
    {
        // Built once because opening the database is shared setup; if opening fails, Qt Test skips
        // the test functions.
        m_fixture = std::make_unique<PrintDataFixture>();
        QVERIFY(m_fixture->open());
        // This setting lives in a process-wide singleton, so it is put in a known state before any
        // record is loaded.
        GlobalData::instance()->setBusinessConfig(QByteArray());
    }

    // After this the pointer in m_state no longer refers to a live database, so no record may be
    // loaded later than here.
    void cleanupTestCase() { m_fixture.reset(); }

    void init()
    {
        // The tables are emptied first, so the business row added next is the only one left by
        // this setup and orders from an earlier test cannot be picked up.
        QVERIFY(m_fixture->clearTables());
        QVERIFY(m_fixture->addBusiness(1, QStringLiteral("凌途特快"), QStringLiteral("T6")));
        // The whole state is replaced before the database pointer is set; in the other order the
        // pointer would be lost again.
        m_state = LabelDataState();
        m_state.database = m_fixture->db.get();
        m_run = PrintRunRecord();
    }

    void defaults()
    {
        const PrintRecord record;
        // An unset type is -1 rather than 0, which keeps it apart from the loaded value 1 seen in
        // singleNumber().
        QCOMPARE(record.expressType, -1);
        // A fresh record holds "0" here, whereas a loaded one holds "true" or "false", so code
        // reading the field can meet three spellings.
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
        source.waybillNo = QStringLiteral("KX 123 456");
        source.customTexts.insert(0, QStringLiteral("托寄物:[文件]"));
        // Copy construction is checked by changing the copy: one text overwritten, one inserted,
        // the number cleared. The source must still have its single text and its number.
        PrintRecord copy = source;
        copy.customTexts[0] = QStringLiteral("签单返回");
        copy.customTexts.insert(1, QStringLiteral("保价服务费:1元; "));
        copy.waybillNo.clear();
        QCOMPARE(source.customTexts.size(), 1);
        QCOMPARE(source.customTexts.value(0), QStringLiteral("托寄物:[文件]"));
        QCOMPARE(source.waybillNo, QStringLiteral("KX 123 456"));

        PrintRecord assigned;
        // Assignment is checked the other way round: the source is emptied and the assigned record
        // has to keep its text.
        assigned = source;
        source.customTexts.clear();
        QCOMPARE(assigned.customTexts.value(0), QStringLiteral("托寄物:[文件]"));
    }

    void grouping_data()
    {
        // The rows show that lengths decide the spacing, and that each number's layout can depend
        // on the other's. When either number has 12 characters, both are cut into threes from the
        // left. Otherwise the first two characters stand apart and the rest follows its own
        // length.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("mother");
        QTest::addColumn<QString>("spaced");
        QTest::addColumn<QString>("spacedMother");
        QTest::newRow("12") << "123456789012"
                            << ""
                            << "123 456 789 012"
                            << "";
        // Alone, 13 characters split as 2, 3, 3 and 5. The next row gives the same number a
        // 12-character mother, and it becomes 3, 3, 3, 3 and 1 instead.
        QTest::newRow("13 alone") << "1234567890123"
                                  << ""
                                  << "12 345 678 90123"
                                  << "";
        QTest::newRow("13 beside 12") << "1234567890123"
                                      << "123456789012"
                                      << "123 456 789 012 3"
                                      << "123 456 789 012";
        QTest::newRow("15") << "KX1234567890123"
                            << ""
                            << "KX 123 456 789 0123"
                            << "";
        // On its own a 15-character number splits as 2, 3, 3, 3 and 4, keeping the KX prefix
        // apart. Beside a 12-character number the threes win, so the prefix runs into the first
        // digit: KX1 234 567 890 123.
        QTest::newRow("15 mother of 12") << "123456789012"
                                         << "KX1234567890123"
                                         << "123 456 789 012"
                                         << "KX1 234 567 890 123";
        QTest::newRow("7") << "AB12345"
                           << ""
                           << "AB 12345"
                           << "";
        QTest::newRow("7 with 15 mother") << "AB12345"
                                          << "KX1234567890123"
                                          << "AB 12345"
                                          << "KX 123 456 789 0123";
        QTest::newRow("3") << "ABC"
                           << ""
                           << "AB C"
                           << "";
        // Exactly three characters get a space after the full group even though nothing follows,
        // so the trailing blank is part of the expected value.
        QTest::newRow("3 beside 12") << "ABC"
                                     << "123456789012"
                                     << "ABC "
                                     << "123 456 789 012";
        // The space after the first two characters is added even when the number ends there. In
        // the next row groups of three apply, and two characters do not fill one, so no space
        // appears.
        QTest::newRow("2") << "AB"
                           << ""
                           << "AB "
                           << "";
        QTest::newRow("2 beside 12") << "AB"
                                     << "123456789012"
                                     << "AB"
                                     << "123 456 789 012";
        // Empty numbers must stay empty, with no stray space.
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void grouping()
    {
        QFETCH(QString, number);
        QFETCH(QString, mother);
        QFETCH(QString, spaced);
        QFETCH(QString, spacedMother);
        PrintRecord record;
        record.waybillNo = number;
        record.motherWaybillNo = mother;
        // Both numbers are set before this one call because each is spaced with regard to the
        // other; the call rewrites them in place.
        record.groupWaybillNumbers();
        QCOMPARE(record.waybillNo, spaced);
        QCOMPARE(record.motherWaybillNo, spacedMother);
    }

    void singleNumber()
    {
        // An order with no changes and one label is the baseline that the other tests vary.
        const PrintRecord r = labels({}, 1).first();
        QCOMPARE(r.numberCaption, QStringLiteral("单号"));
        QVERIFY(r.motherCaption.isEmpty());
        QVERIFY(r.motherWaybillNo.isEmpty());
        QCOMPARE(r.pieceIndex, 0);
        QCOMPARE(r.waybillCount, 1);
        QVERIFY(r.podMark.isEmpty());
        QVERIFY(r.returnNoCaption.isEmpty());
        // The number to be shown is spaced, while the list of all numbers on the next line stays
        // unspaced.
        QCOMPARE(r.waybillNo, QStringLiteral("KX 123 456 789 0123"));
        QCOMPARE(r.allWaybillNos, QStringLiteral("KX1234567890123"));
        QCOMPARE(r.businessName, QStringLiteral("凌途特快"));
        QCOMPARE(r.payMethodText, QStringLiteral("寄付月结"));
        QCOMPARE(r.receiverBlock,
                 QStringLiteral("李四 北京收件科技有限公司 13987654321 北京市朝阳区建国路88号"));
        QCOMPARE(r.receiverName, QStringLiteral("李四"));
        QCOMPARE(r.senderPhone, QStringLiteral("13812345678"));
        QCOMPARE(r.goodsText, QStringLiteral("[文件][SKU-01]*2"));
        QCOMPARE(r.kejServer, QStringLiteral("false"));
        QCOMPARE(r.printSerial, QStringLiteral("1-1"));
        QCOMPARE(r.proCode, QStringLiteral("T6"));
        QCOMPARE(r.expressType, 1);
        QCOMPARE(r.customTexts.size(), 36);
        // Text positions are fixed ids, and several ids carry the same fact in different wording:
        // 26 repeats 0, 33 drops the currency unit of 15, 27 uses a full-width colon where 17 has
        // an ASCII one, and 28 has no colon at all. Layouts that rely on an id need its exact
        // form.
        QCOMPARE(r.customTexts.value(0), QStringLiteral("托寄物:[文件][SKU-01]*2"));
        QCOMPARE(r.customTexts.value(26), r.customTexts.value(0));
        QCOMPARE(r.customTexts.value(15), QStringLiteral("运费:12.5元; "));
        QCOMPARE(r.customTexts.value(33), QStringLiteral("运费:12.5; "));
        QCOMPARE(r.customTexts.value(16), QStringLiteral("费用合计:12.50元; "));
        QCOMPARE(r.customTexts.value(17), QStringLiteral("实际重量:1.5kg; "));
        QCOMPARE(r.customTexts.value(27), QStringLiteral("实际重量：1.5kg; "));
        QCOMPARE(r.customTexts.value(19), QStringLiteral("月结账号:7551234567; "));
        QCOMPARE(r.customTexts.value(28), QStringLiteral("月结账号7551234567; "));
        QCOMPARE(r.customTexts.value(22), QStringLiteral("订单号:ORD-20261212-0001; "));
        QCOMPARE(r.customTexts.value(23), QStringLiteral("业务类型:凌途特快; "));
        QCOMPARE(r.customTexts.value(25), QStringLiteral("包裹件数:1; "));
        QCOMPARE(r.customTexts.value(30), QStringLiteral("保价:0.00; "));
        // Texts whose service or value the base order lacks must be empty, not a caption without a
        // value. The failing id is printed, since the loop would otherwise hide it.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 24, 29, 34, 35})
            QVERIFY2(r.customTexts.value(id).isEmpty(), qPrintable(QString::number(id)));
    }

    void threeNumberShipment()
    {
        // The child numbers are one comma-separated column. Index 0 is the mother number, and
        // index 2 is the second child, ending in 0149, which also shows its mother.
        const QList<PrintRecord> r = labels(
            {{"waybill_sub_no", "KX1234567890131,KX1234567890149"}, {"parcel_quantity", 3}}, 3);
        QCOMPARE(r.at(0).numberCaption, QStringLiteral("单号"));
        QCOMPARE(r.at(0).pieceIndex, 0);
        QVERIFY(r.at(0).motherWaybillNo.isEmpty());
        QCOMPARE(r.at(2).numberCaption, QStringLiteral("子单号"));
        QCOMPARE(r.at(2).motherCaption, QStringLiteral("母单号"));
        QCOMPARE(r.at(2).motherWaybillNo, QStringLiteral("KX 123 456 789 0123"));
        QCOMPARE(r.at(2).waybillNo, QStringLiteral("KX 123 456 789 0149"));
        QCOMPARE(r.at(2).pieceIndex, 2);
        for (const PrintRecord &record : r) {
            QCOMPARE(record.waybillCount, 3);
            QCOMPARE(record.allWaybillNos,
                     QStringLiteral("KX1234567890123,KX1234567890131,KX1234567890149"));
        }
    }

    void signBackOrder()
    {
        // Two labels for one parcel: the return label comes first and takes the return number, so
        // the order's own label moves to index 1.
        const QList<PrintRecord> r =
            labels({{"is_return_receipt", 1}, {"return_tracking_no", "KX7000000000001"}}, 2);
        const PrintRecord &back = r.at(0);
        QCOMPARE(back.waybillNo, QStringLiteral("KX 700 000 000 0001"));
        QCOMPARE(back.numberCaption, QStringLiteral("签回单号"));
        QCOMPARE(back.pieceIndex, 0);
        QVERIFY(back.allWaybillNos.isEmpty());
        QVERIFY(back.returnTrackingNo.isEmpty());
        QVERIFY(back.motherWaybillNo.isEmpty());
        QCOMPARE(back.podMark, QStringLiteral("POD"));
        QVERIFY(back.returnNoCaption.isEmpty());
        // The parcel goes back: the blocks change places.
        QCOMPARE(back.receiverBlock,
                 QStringLiteral(
                     "张三丰 深圳测试贸易有限公司 13812345678 广东省深圳市南山区科技园路1号"));
        QCOMPARE(back.senderBlock,
                 QStringLiteral("李四 北京收件科技有限公司 13987654321 北京市朝阳区建国路88号"));
        // The return label does not use the order's product or the business row added in init();
        // it has its own name, payment text and code T4.
        QCOMPARE(back.businessName, QStringLiteral("凌途标快"));
        QCOMPARE(back.payMethodText, QStringLiteral("到付现结"));
        // Weight and fees are the return label's own too: 1 kg and 5.0, not the 1.5 kg and 12.5
        // that the base order gives on a normal label.
        QCOMPARE(back.actualWeight, QStringLiteral("1"));
        QCOMPARE(back.freightFee, QStringLiteral("5.0"));
        QCOMPARE(back.totalFee, QStringLiteral("5.00元"));
        QCOMPARE(back.customTexts.value(0), QStringLiteral("签单返回"));
        QCOMPARE(back.customTexts.value(26), QStringLiteral("签单返回"));
        QCOMPARE(back.customTexts.value(17), QStringLiteral("实际重量:1kg; "));
        QCOMPARE(back.proCode, QStringLiteral("T4"));

        const PrintRecord &main = r.at(1);
        QCOMPARE(main.pieceIndex, 1);
        QCOMPARE(main.numberCaption, QStringLiteral("单号"));
        QCOMPARE(main.returnNoCaption, QStringLiteral("签回单号:"));
        QCOMPARE(main.podMark, QStringLiteral("POD"));
        QCOMPARE(main.returnTrackingNo, QStringLiteral("KX7000000000001"));
        QCOMPARE(main.customTexts.value(20), QStringLiteral("签回单号:KX7000000000001; "));
        QCOMPARE(main.customTexts.value(0), QStringLiteral("托寄物:[文件][SKU-01]*2"));
        QCOMPARE(main.businessName, QStringLiteral("凌途特快"));
    }

    void crossBorderSignBack()
    {
        // The last argument turns on the cross-border layout of the record, while the order flow
        // column belongs to the order; this case sets both.
        const QList<PrintRecord> r = labels({{"is_return_receipt", 1},
                                             {"return_tracking_no", "KX7000000000001"},
                                             {"waybill_order_flow", 2}},
                                            2, true);
        const PrintRecord &back = r.at(0);
        // Unlike in signBackOrder(), the return label here names the order's own number as its
        // mother.
        QCOMPARE(back.motherWaybillNo, QStringLiteral("KX 123 456 789 0123"));
        QCOMPARE(back.receiverBlock,
                 QStringLiteral("张三丰 13812345678\n广东省深圳市南山区科技园路1号"));
        QCOMPARE(back.receiverCompany, QStringLiteral("深圳测试贸易有限公司"));
        QCOMPARE(back.senderCompany, QStringLiteral("北京收件科技有限公司"));
        // The codes swap along with the addresses: the order's label goes from 755 to 010, the
        // return label from 010 to 755.
        QCOMPARE(back.originCode, QStringLiteral("010"));
        QCOMPARE(back.destCode, QStringLiteral("755"));
        // In this layout name, phone and address sit in the block and the company has its own
        // field, so the separate name stays empty.
        QVERIFY(back.receiverName.isEmpty());
        QVERIFY(back.crossBorder);
        const PrintRecord &main = r.at(1);
        QCOMPARE(main.receiverBlock, QStringLiteral("李四 13987654321\n北京市朝阳区建国路88号"));
        QCOMPARE(main.originCode, QStringLiteral("755"));
        QVERIFY(main.senderAddress.isEmpty());
    }

    void maskedFees()
    {
        // The fee column is a comma-separated list of name-amount pairs. With bits 27 and 28 set,
        // the insurance amount 2 prints as ** inside its caption, while text 3 disappears
        // entirely.
        const PrintRecord r = labels({{"freight_fee", "freightFee-10,insureFee-2"},
                                      {"is_insure", 1},
                                      {"standard_pack", 3}},
                                     1, false, {27, 28})
                                  .first();
        QCOMPARE(r.packingFee, QStringLiteral("**"));
        QVERIFY(r.customTexts.value(3).isEmpty());
        QCOMPARE(r.customTexts.value(1), QStringLiteral("保价服务费:**元; "));
    }

    void codTexts()
    {
        // Two amounts are involved: 300 is the money to collect, shown with two decimals, and the
        // 3 from the fee list is the charge for collecting it, shown as given.
        const PrintRecord r = labels({{"is_cod", "1"},
                                      {"cod_fee", 300},
                                      {"cod_card_no", "6222000011112222"},
                                      {"freight_fee", "freightFee-10,cod-3"}},
                                     1)
                                  .first();
        QCOMPARE(r.codCaption, QStringLiteral("代收货款"));
        QCOMPARE(r.codCardCaption, QStringLiteral("卡号:"));
        QCOMPARE(r.codAmount, QStringLiteral("300.00元"));
        QCOMPARE(r.codFeeCaption, QStringLiteral("代收货款服务费:"));
        QCOMPARE(r.customTexts.value(2), QStringLiteral("代收货款服务费:3元; "));
        QCOMPARE(r.customTexts.value(29), QStringLiteral("代收卡号6222000011112222; "));
        QCOMPARE(r.customTexts.value(35), QStringLiteral("代收货款:300.00元; "));
        // A second order in the same test, without the collection flag: the xcod fee alone gives a
        // different fee caption and leaves the collection caption and text 35 empty.
        const PrintRecord x = labels({{"freight_fee", "freightFee-10,xcod-3"}}, 1).first();
        QCOMPARE(x.codFeeCaption, QStringLiteral("散单代收货款服务费:"));
        QVERIFY(x.codCaption.isEmpty());
        QVERIFY(x.customTexts.value(35).isEmpty());
    }

    void serviceTexts()
    {
        const PrintRecord r = labels({{"is_double_delivery", 1},
                                      {"nqpRemark", "3:x"},
                                      {"is_self_pickup", 1},
                                      {"is_pwd_sign", 1},
                                      {"is_bill", 1},
                                      {"is_policy", 1},
                                      {"is_installation", 1},
                                      {"is_kej_server", 1},
                                      {"is_fragile", 1},
                                      {"fragile_fee", 2},
                                      {"sender_remark", "轻放"}},
                                     1)
                                  .first();
        // A fragile fee of 2 is written with two decimals, unlike the collection charge in
        // codTexts(), which stays 3.
        QCOMPARE(r.customTexts.value(4), QStringLiteral("易碎宝服务费:2.00元; "));
        QCOMPARE(r.customTexts.value(7), QStringLiteral("双人派送; "));
        QCOMPARE(r.customTexts.value(8), QStringLiteral("资源调节费; "));
        QCOMPARE(r.customTexts.value(9), QStringLiteral("自取; "));
        QCOMPARE(r.customTexts.value(10), QStringLiteral("口令签收; "));
        QCOMPARE(r.customTexts.value(11), QStringLiteral("票据专送; "));
        QCOMPARE(r.customTexts.value(12), QStringLiteral("保单配送; "));
        QCOMPARE(r.customTexts.value(13), QStringLiteral("上门安装; "));
        // Texts 21 and 34 carry the same remark and differ only in the space after the semicolon.
        QCOMPARE(r.customTexts.value(21), QStringLiteral("备注:轻放;"));
        QCOMPARE(r.customTexts.value(34), QStringLiteral("备注:轻放; "));
        QCOMPARE(r.kejServer, QStringLiteral("true"));
        QCOMPARE(r.kejPlusServer, QStringLiteral("false"));
        // Only the part before the colon is kept: "3:x" gives "3".
        QCOMPARE(r.peakControl, QStringLiteral("3"));
    }

    // The barcode belongs to the number before it is spaced.
    void barcodeOfUnspacedNumber()
    {
        const QList<PrintRecord> r = labels({{"is_return_receipt", 1},
                                             {"return_tracking_no", "KX7000000000001"},
                                             { "waybill_sub_no",
                                               "123456789012" }},
                                            3);
        // The numbers in label order: return label, mother, child. Each is compared with its own
        // record by index.
        const QStringList plain{"KX7000000000001", "KX1234567890123", "123456789012"};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(r.at(k).waybillCodeSet, selectCode128Set(plain.at(k)));
            QVERIFY(!r.at(k).waybillBars.isEmpty());
            // Encoding the expected plain number must give the stored bars, so loading has to
            // encode before it spaces; otherwise the blanks would become part of the barcode.
            QCOMPARE(r.at(k).waybillBars, encodeCode128(plain.at(k), r.at(k).waybillCodeSet));
            // remove() changes the string it is called on, so it works on a temporary copy of the
            // constant record's number.
            QCOMPARE(QString(r.at(k).waybillNo).remove(' '), plain.at(k));
        }
        // The child is all digits and gets set 2, so the set is chosen per label and not once for
        // the order.
        QCOMPARE(r.at(2).waybillCodeSet, 2);
    }

    void quotedQrComesBack()
    {
        // The route is stored under the base order's waybill number and before the label is built,
        // so that the builder can find it. The QR text goes in with double quotes and is expected
        // back with single ones.
        QVERIFY(
            m_fixture->addRoute(QStringLiteral("KX1234567890123"),
                                {{"twoDimensionCode", "MMM={\"k1\":\"755WE\"，KX1234567890123}"},
                                 {"destRouteLabel", "010WE-D\"A"}}));
        const PrintRecord r = labels({}, 1).first();
        QCOMPARE(r.twoDimensionCode, QStringLiteral("MMM={'k1':'755WE'，KX1234567890123}"));
        QCOMPARE(r.destRouteLabel, QStringLiteral("010WE-D\"A")); // only the QR text is turned back
    }
};

// Runs the tests with a core application only, so nothing here may need a window or other GUI
// object.
QTEST_GUILESS_MAIN(TestPrintRecord)
#include "tst_printrecord.moc"
