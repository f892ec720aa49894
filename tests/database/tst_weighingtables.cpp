/*
 * Drives the operator's insert, update, delete and selection calls for four tables of the user
 * file and reads the outcome back by SQL through rows(). Values go in as plain lists whose order
 * is part of the contract, so the tests compare several columns joined with '|' to catch a shifted
 * one. Ticks are set by SQL, because the selection calls only read them. Failures are provoked
 * with short lists, triggers or a dropped table, and must leave stored rows intact and an entry in
 * the log.
 */
#include "support/DbTestSupport.h"

#include <QSqlQuery>

// Weighing configurations, volume presets, weighing records and identity
// picture orders on a real user file.
class TestWeighingTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void businessConfigurations();
    void volumePresets();
    void savingAWeighingReplacesTheWaybillsRecord();
    void failedInsertKeepsTheEarlierRecord();
    void updatingWeighings();
    void selectedWeighings_data();
    void selectedWeighings();
    void identityPictureOrders();

private:
    QStringList rows(const QString &sql) const;
    // Only the waybill, the status and the weight vary between tests; the other values are fixed
    // or derived from the waybill.
    static QStringList review(const QString &waybill, const QString &status,
                              const QString &weight = QStringLiteral("1.5"));

    std::unique_ptr<DbFixture> f;
};

// Lets the filter travel through the QVariant in which Qt Test keeps each data cell. It has to
// stand before addColumn() and QFETCH use the type.
Q_DECLARE_METATYPE(DatabaseOperator::WeightReviewFilter)

void TestWeighingTables::init()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    // The tables tested here are in the user's own file, so the system files alone are not enough.
    QVERIFY(f->openUser());
}

void TestWeighingTables::cleanup()
{
    f.reset();
}

QStringList TestWeighingTables::rows(const QString &sql) const
{
    // Every value becomes text, so numbers are compared as strings: a count of zero is "0".
    QStringList out;
    for (const QVariant &v : column(f->db->userDatabase(), sql))
        out << v.toString();
    return out;
}

// Builds the list that saveWeightReview() and updateWeightReviewByWaybill() take. Index 0 is the
// server id, 1 the message, 2 the status, 3 the waybill, 11 the weight and 21 the weight type. For
// "KX1" the server id is "srv-KX1" and index 4 is "KX101,KX102". The apostrophe in the message
// makes each save a quoting test too.
QStringList TestWeighingTables::review(const QString &waybill, const QString &status,
                                       const QString &weight)
{
    // ser_seq_id .. weight_type (22 values)
    return {QStringLiteral("srv-") + waybill, QStringLiteral("备注'1"), status, waybill,
            waybill + QStringLiteral("01,") + waybill + QStringLiteral("02"),
            QStringLiteral("配置A"), QStringLiteral("7550000001"), QStringLiteral("755A"),
            QStringLiteral("E01"), QStringLiteral("2024-05-06 10:00:00"), QStringLiteral("2"),
            weight, QStringLiteral("0"), QStringLiteral("0.8"), QStringLiteral("30"),
            QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("6000"),
            QStringLiteral("2024-05-06 09:59:00"), QStringLiteral("1"), QStringLiteral("5"),
            QStringLiteral("scale")};
}

void TestWeighingTables::businessConfigurations()
{
    // Clearing a table that has no rows counts as success.
    QVERIFY(f->db->clearWeightBusinesses()); // empty table
    QVERIFY(f->db->insertWeightBusiness({"b1", "配置一", "0210000001", "755A", "E1", "r"}));
    QVERIFY(f->db->insertWeightBusiness({"b2", "配置二", "0210000002", "755B", "E2", ""}));
    // The update takes the same six values as the insert. The first one, "b2", picks the row and
    // the other five replace its columns; b1 must stay as inserted.
    QVERIFY(f->db->updateWeightBusiness({"b2", "O'Neil", "0210000003", "755C", "E3", "新'"}));
    QCOMPARE(rows("select ser_seq_id || '|' || bussiness_name || '|' || customer_code || '|' || "
                  "orignDeptCode || '|' || employeeCode || '|' || remark from tb_weight_bussiness "
                  "order by seq_id"),
             (QStringList{"b1|配置一|0210000001|755A|E1|r", "b2|O'Neil|0210000003|755C|E3|新'"}));

    QVERIFY(QSqlQuery(f->db->userDatabase())
                .exec("update tb_weight_bussiness set select_status = 1 where ser_seq_id = 'b2'"));
    DatabaseOperator::Rows selected;
    f->db->selectedWeightBusinesses(selected);
    // Only b2 is ticked. A selected row has 8 columns, two more than the insert list, so the id
    // given at index 0 comes back at index 2 and the name at index 3.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0].size(), 8);
    QCOMPARE(selected[0][2].toString(), QStringLiteral("b2"));
    QCOMPARE(selected[0][3].toString(), QStringLiteral("O'Neil"));

    QVERIFY(f->db->deleteWeightBusiness("b1"));
    QCOMPARE(rows("select ser_seq_id from tb_weight_bussiness"), QStringList{"b2"});
    QVERIFY(f->db->clearWeightBusinesses());
    QCOMPARE(rows("select count(*) from tb_weight_bussiness"), QStringList{"0"});

    LogCapture log;
    // Two values where six are needed: the call must return false, log the failure and leave the
    // table empty.
    QVERIFY(!f->db->insertWeightBusiness({"too", "few"}));
    QVERIFY(log.contains("数据库操作失败!"));
    QCOMPARE(rows("select count(*) from tb_weight_bussiness"), QStringList{"0"});
}

void TestWeighingTables::volumePresets()
{
    QVERIFY(f->db->insertWeightVolume({"v1", "纸箱", "30", "20", "10"}));
    QVERIFY(f->db->insertWeightVolume({"v2", "袋", "40", "30", "5"}));
    // (id, name, length, width, height) sets the four columns of that row only.
    QVERIFY(f->db->updateWeightVolume({"v1", "大'纸箱", "60", "40", "35"}));
    QCOMPARE(rows("select ser_seq_id || '|' || cargo_name || '|' || cargo_length || '|' || "
                  "cargo_width || '|' || cargo_height from tb_weight_volume order by seq_id"),
             (QStringList{"v1|大'纸箱|60|40|35", "v2|袋|40|30|5"}));

    // There is no where clause, so both presets are ticked and both must be returned.
    QVERIFY(QSqlQuery(f->db->userDatabase()).exec("update tb_weight_volume set select_status = 1"));
    DatabaseOperator::Rows selected;
    f->db->selectedWeightVolumes(selected);
    QCOMPARE(selected.size(), 2);

    // Deletes by the preset's ser_seq_id, not by its seq_id; v1 must remain for the clearing that
    // follows.
    QVERIFY(f->db->deleteWeightVolume("v2"));
    QCOMPARE(rows("select ser_seq_id from tb_weight_volume"), QStringList{"v1"});
    QVERIFY(f->db->clearWeightVolumes());
    QCOMPARE(rows("select count(*) from tb_weight_volume"), QStringList{"0"});
}

void TestWeighingTables::savingAWeighingReplacesTheWaybillsRecord()
{
    QVERIFY(f->db->saveWeightReview(review("KX1", "2")));
    QVERIFY(f->db->saveWeightReview(review("KX2", "2")));
    // Taken before the second save, because that save removes the row it belongs to.
    const QString firstSeq = rows("select seq_id from tb_weight_data_review where waybill_no = "
                                  "'KX1'").value(0);
    QVERIFY(f->db->saveWeightReview(review("KX1", "1", "3.25")));

    QCOMPARE(rows("select count(*) from tb_weight_data_review where waybill_no = 'KX1'"),
             QStringList{"1"});
    const QStringList seq = rows("select seq_id from tb_weight_data_review where waybill_no = 'KX1'");
    // A new seq_id shows that the earlier record was deleted and a new one inserted, not updated
    // in place. Code that keeps a seq_id across a save of the same waybill would point at nothing.
    QVERIFY(seq.value(0) != firstSeq);
    QCOMPARE(rows("select actual_weight || '|' || submit_status || '|' || operation_msg || '|' || "
                  "weight_type from tb_weight_data_review where waybill_no = 'KX1'"),
             QStringList{"3.25|1|备注'1|scale"});
    // Two records in all: the new one of KX1 and the untouched one of KX2.
    QCOMPARE(rows("select count(*) from tb_weight_data_review"), QStringList{"2"});
}

void TestWeighingTables::failedInsertKeepsTheEarlierRecord()
{
    QVERIFY(f->db->saveWeightReview(review("KX1", "2", "1.0")));
    // The trigger refuses only the weight 'bad', so one save can be made to fail while those
    // before and after it pass.
    QVERIFY(QSqlQuery(f->db->userDatabase())
                .exec("create trigger refuse before insert on tb_weight_data_review when "
                      "new.actual_weight = 'bad' begin select raise(abort, 'refused'); end"));
    LogCapture log;
    QVERIFY(!f->db->saveWeightReview(review("KX1", "1", "bad")));
    QVERIFY(log.contains("数据库操作失败!"));
    // Saving removes the old record before it inserts the new one, so the weight 1.0 is still here
    // only if both steps are undone together.
    QCOMPARE(rows("select actual_weight from tb_weight_data_review where waybill_no = 'KX1'"),
             QStringList{"1.0"});
    // The transaction was closed: the next weighing is stored.
    QVERIFY(f->db->saveWeightReview(review("KX1", "1", "2.0")));
    QCOMPARE(rows("select actual_weight from tb_weight_data_review where waybill_no = 'KX1'"),
             QStringList{"2.0"});
}

void TestWeighingTables::updatingWeighings()
{
    QVERIFY(f->db->saveWeightReview(review("KX1", "2")));
    QVERIFY(f->db->saveWeightReview(review("KX2", "2")));
    QSqlQuery q(f->db->userDatabase());
    // Reads the full row in table order, since updateWeightReview() expects all 24 columns back in
    // that order. The first two are not in review()'s list, so its positions move up by two: the
    // weight goes from 11 to 13 and the weight type from 21 to 23.
    QVERIFY(q.exec("select * from tb_weight_data_review where waybill_no = 'KX1'"));
    QVERIFY(q.next());
    QList<QVariant> row;
    for (int i = 0; i < 24; ++i)
        row << q.value(i);
    // Ends the select. An open statement on the table would make SQLite refuse the drop at the end
    // of this test.
    q.finish();

    // A whole row, edited on the review page and written back by seq_id.
    row[3] = QStringLiteral("改'过");
    row[4] = QStringLiteral("0");
    row[5] = QStringLiteral("KX1-new");
    row[13] = QStringLiteral("9.9"); // actual_weight
    row[23] = QStringLiteral("manual");
    // The row is found by the seq_id in row[1]. The waybill could not serve as the key, as it is
    // one of the values being changed. row[2] was not edited, so the server id is still srv-KX1.
    QVERIFY(f->db->updateWeightReview(row));
    QCOMPARE(rows("select operation_msg || '|' || submit_status || '|' || waybill_no || '|' || "
                  "actual_weight || '|' || weight_type || '|' || ser_seq_id from "
                  "tb_weight_data_review where seq_id = " + row[1].toString()),
             QStringList{"改'过|0|KX1-new|9.9|manual|srv-KX1"});

    // By waybill number: the gateway's id of the record is kept, and an
    // answer without one leaves the row's.
    QStringList values = review("KX2", "1", "4.4");
    values[0] = QStringLiteral("srv-KX2-again");
    QVERIFY(f->db->updateWeightReviewByWaybill(values));
    QCOMPARE(rows("select actual_weight || '|' || submit_status || '|' || ser_seq_id from "
                  "tb_weight_data_review where waybill_no = 'KX2'"),
             QStringList{"4.4|1|srv-KX2-again"});
    values[0].clear();
    // The weight changes from 4.4 to 4.5 so that the check can tell an update that ran and kept
    // the id from one that did nothing.
    values[11] = QStringLiteral("4.5");
    QVERIFY(f->db->updateWeightReviewByWaybill(values));
    QCOMPARE(rows("select actual_weight || '|' || submit_status || '|' || ser_seq_id from "
                  "tb_weight_data_review where waybill_no = 'KX2'"),
             QStringList{"4.5|1|srv-KX2-again"});

    // Removes the record renamed to KX1-new by its seq_id, which leaves KX2 alone.
    QVERIFY(f->db->deleteWeightReview(row[1].toString()));
    QCOMPARE(rows("select waybill_no from tb_weight_data_review"), QStringList{"KX2"});

    // With the table gone the statement itself fails, which must come back as false and in the
    // log.
    QVERIFY(QSqlQuery(f->db->userDatabase()).exec("drop table tb_weight_data_review"));
    LogCapture log;
    QVERIFY(!f->db->updateWeightReviewByWaybill(values));
    QVERIFY(log.contains("数据库操作失败!"));
}

void TestWeighingTables::selectedWeighings_data()
{
    QTest::addColumn<DatabaseOperator::WeightReviewFilter>("filter");
    // The expected waybills are written in sorted order, because the test sorts what it finds
    // before comparing.
    QTest::addColumn<QStringList>("waybills");
    using F = DatabaseOperator::WeightReviewFilter;
    // Ticked: W0 (failed), W1 (succeeded), W2 (not submitted); T1 is not ticked.
    QTest::newRow("all ticked") << F::AllTicked << QStringList{"W0", "W1", "W2"};
    QTest::newRow("submitted") << F::Submitted << QStringList{"W1"};
    QTest::newRow("not submitted or failed") << F::NotSubmittedOrFailed << QStringList{"W0", "W2"};
    QTest::newRow("submitted or failed") << F::SubmittedOrFailed << QStringList{"W0", "W1"};
    QTest::newRow("never submitted") << F::NotSubmitted << QStringList{"W2"};
}

void TestWeighingTables::selectedWeighings()
{
    QFETCH(DatabaseOperator::WeightReviewFilter, filter);
    QFETCH(QStringList, waybills);

    // The last character of the name becomes the status: W0 is saved with "0", W1 with "1" and W2
    // with "2".
    for (const QString &w : {QStringLiteral("W0"), QStringLiteral("W1"), QStringLiteral("W2")})
        QVERIFY(f->db->saveWeightReview(review(w, w.right(1))));
    // T1 has the status of a successful submission but gets no tick. It would turn up under
    // "submitted" if the selection looked at the status alone.
    QVERIFY(f->db->saveWeightReview(review("T1", "1")));
    QVERIFY(QSqlQuery(f->db->userDatabase())
                .exec("update tb_weight_data_review set select_status = 1 where waybill_no like "
                      "'W%'"));
    DatabaseOperator::Rows selected;
    f->db->selectedWeightReviews(selected, filter);
    QStringList found;
    for (const QList<QVariant> &row : selected) {
        // The rows come with all 24 columns, where the waybill is at index 5, as in
        // updatingWeighings().
        QCOMPARE(row.size(), 24);
        found << row[5].toString();
    }
    found.sort();
    QCOMPARE(found, waybills);
}

void TestWeighingTables::identityPictureOrders()
{
    // Builds the 14 values of one order. The id also goes into two of them: "p1" gives "KXp1" and
    // "Op1", so the orders differ from each other.
    auto order = [](const QString &id) {
        return QStringList{id,          "",          "KX" + id,  "O" + id,   "广东省深圳市",
                           "上海市",    "2",         "0210000001", "1",      "110101199001011234",
                           "王'五",     "13800000000", "2024-05-06 10:00:00", ""};
    };
    LogCapture log;
    // The second list cannot be stored (one value short); the others stay.
    QVERIFY(!f->db->insertIdPictureUpload({order("p1"), order("p2").mid(0, 13), order("p3")}));
    QCOMPARE(rows("select ser_seq_id from tb_id_picture_upload order by seq_id"),
             (QStringList{"p1", "p3"}));
    // Counts the entries that carry both the message and the level tag. Exactly one is expected:
    // the short list is logged once, and p1 and p3 cause none.
    int failures = 0;
    for (const QString &entry : log.entries())
        failures += entry.contains("插入证件上传数据出错！") && entry.contains("[运行]") ? 1 : 0;
    QCOMPARE(failures, 1);
    QCOMPARE(rows("select receiver_name || '|' || id_code from tb_id_picture_upload where "
                  "ser_seq_id = 'p1'"),
             QStringList{"王'五|110101199001011234"});

    // A call whose lists all fit returns true, even after the partly failed one before it.
    QVERIFY(f->db->insertIdPictureUpload({order("p4")}));
    // The list holds the id, the message, the status and the submit time. The query by status then
    // finds p3 alone, so p1 and p4 were not touched.
    QVERIFY(f->db->updateIdPictureUpload({"p3", "上传'成功", "1", "2024-05-06 11:00:00"}));
    QCOMPARE(rows("select ser_seq_id || '|' || operation_msg || '|' || submit_status || '|' || "
                  "submit_time from tb_id_picture_upload where submit_status = '1'"),
             QStringList{"p3|上传'成功|1|2024-05-06 11:00:00"});
}

NQP_TEST_MAIN(TestWeighingTables)
#include "tst_weighingtables.moc"
