/*
 * Checks how buildExcelHeaderMap() turns the top rows of a sheet into a map from column index to
 * title. build_data() supplies the sheets, and build() runs the function on a copy, then checks
 * both the map and what became of the rows. In general the lowest non-empty cell of a column gives
 * its title, and a column without one is left out. Missing header rows are appended to the table,
 * so its size after the call is part of the expected result.
 */
#include "TestSupport.h"

#include "common/ExcelHeaderMap.h"

using Table = QList<QList<QVariant>>;
using Titles = QMap<int, QString>;

namespace {

// Makes string cells. An empty string stays a valid QVariant here, unlike the invalid ones that
// stand for merged cells in one of the rows below.
QList<QVariant> row(const QStringList &cells)
{
    QList<QVariant> values;
    for (const QString &cell : cells)
        values.append(cell);
    return values;
}

} // namespace

class TestExcelHeaderMap : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
};

void TestExcelHeaderMap::build_data()
{
    QTest::addColumn<Table>("rows");
    QTest::addColumn<int>("headerRows");
    QTest::addColumn<Titles>("expected");
    QTest::addColumn<int>("rowsAfter");

    const QString address = QStringLiteral("详细地址");
    const QString receiverAddress = QStringLiteral("收件详细地址");

    // Keys are column indexes, not positions among the titles: with column 1 dropped, the second
    // title keeps key 2.
    QTest::newRow("one row, empty title dropped")
        << Table{row({"收件人", "", "电话"}), row({"张三", "", "138"})} << 1
        << Titles{{0, "收件人"}, {2, "电话"}} << 2;
    QTest::newRow("one row of one column")
        << Table{row({"收件人"})} << 1 << Titles{{0, "收件人"}} << 1;
    QTest::newRow("two rows, lower wins")
        << Table{row({"收件信息", "收件信息", "备注"}), row({"收件人", "电话", ""})} << 2
        << Titles{{0, "收件人"}, {1, "电话"}, {2, "备注"}} << 2;
    QTest::newRow("two rows, second empty")
        << Table{row({"收件人", "电话"}), row({"", ""}), row({"张三", "138"})} << 2
        << Titles{{0, "收件人"}, {1, "电话"}} << 3;
    QTest::newRow("two rows, merged cells are invalid")
        << Table{{QString("收件信息"), QVariant()}, {QString("收件人"), QVariant()}} << 2
        << Titles{{0, "收件人"}} << 2;
    QTest::newRow("two rows asked, one present: padded")
        << Table{row({"收件人", "电话"})} << 2 << Titles{{0, "收件人"}, {1, "电话"}} << 2;
    // With two or three header rows, rows of unequal width or of a single column give an empty
    // map, and the table is not padded. A single header row may have one column.
    QTest::newRow("two rows of different widths")
        << Table{row({"收件人", "电话"}), row({"姓名", "手机", "备注"})} << 2 << Titles{} << 2;
    QTest::newRow("two rows of one column")
        << Table{row({"收件信息"}), row({"收件人"})} << 2 << Titles{} << 2;
    QTest::newRow("three rows, lowest non-empty wins")
        << Table{row({"订单", "订单", "收件人信息", "收件人信息"}),
                 row({"", "单号", "", "姓名"}),
                 row({"序号", "", "", "收件人"})} << 3
        << Titles{{0, "序号"}, {1, "单号"}, {2, "收件人信息"}, {3, "收件人"}} << 3;
    // The exception to lowest wins: in column 4 the middle title is kept over the bottom one. The
    // sender row below has the same bottom title and still takes it.
    QTest::newRow("three rows, receiver street keeps the middle title")
        << Table{row({"收件人信息", "收件人信息", "收件人信息", "收件人信息", "收件人信息"}),
                 row({"", "", "", "", receiverAddress}),
                 row({"a", "b", "c", "d", address})} << 3
        << Titles{{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, receiverAddress}} << 3;
    QTest::newRow("three rows, sender street keeps the bottom title")
        << Table{row({"a", "寄件人信息"}), row({"", "寄件详细地址"}), row({"", address})} << 3
        << Titles{{0, "a"}, {1, address}} << 3;
    QTest::newRow("three rows asked, one present: padded")
        << Table{row({"收件人", "电话"})} << 3 << Titles{{0, "收件人"}, {1, "电话"}} << 3;
    QTest::newRow("three rows asked, two present: padded")
        << Table{row({"收件信息", "备注"}), row({"收件人", ""})} << 3
        << Titles{{0, "收件人"}, {1, "备注"}} << 3;
    QTest::newRow("three rows of different widths")
        << Table{row({"a", "b"}), row({"c", "d"}), row({"e", "f", "g"})} << 3 << Titles{} << 3;
    QTest::newRow("three rows of one column")
        << Table{row({"a"}), row({"b"}), row({"c"})} << 3 << Titles{} << 3;
    QTest::newRow("header rows 0 reads three rows")
        << Table{row({"a", "b"}), row({"c", ""}), row({"", ""})} << 0
        << Titles{{0, "c"}, {1, "b"}} << 3;
    // Had the fourth row been read as a header, the titles would be x and y instead of c and b.
    QTest::newRow("header rows 4 reads three rows")
        << Table{row({"a", "b"}), row({"c", ""}), row({"", ""}), row({"x", "y"})} << 4
        << Titles{{0, "c"}, {1, "b"}} << 4;
    // An empty table is not padded, although two rows are asked for.
    QTest::newRow("no rows") << Table{} << 2 << Titles{} << 0;
    QTest::newRow("line break removed")
        << Table{row({"收件\n人", "\n电话\n"})} << 1 << Titles{{0, "收件人"}, {1, "电话"}} << 1;
    // Runs of inner spaces shrink to one, and a cell of nothing but whitespace counts as empty, so
    // column 2 is missing.
    QTest::newRow("trimmed and simplified")
        << Table{row({"  收件人  姓名 ", "\t电话\r\n", " \n "})} << 1
        << Titles{{0, "收件人 姓名"}, {1, "电话"}} << 1;
    QTest::newRow("numbers become text")
        << Table{{QVariant(2.0), QVariant(3.5)}} << 1 << Titles{{0, "2"}, {1, "3.5"}} << 1;
}

void TestExcelHeaderMap::build()
{
    QFETCH(Table, rows);
    QFETCH(int, headerRows);
    QFETCH(Titles, expected);
    QFETCH(int, rowsAfter);

    // The function appends to the table it is given, so a copy is taken first to compare with.
    const Table before = rows;
    QCOMPARE(buildExcelHeaderMap(rows, headerRows), expected);
    QCOMPARE(rows.size(), rowsAfter);
    // Rows read are left alone; appended rows are blank and as wide as row 0.
    for (int i = 0; i < rows.size(); ++i) {
        if (i < before.size()) {
            QCOMPARE(rows.at(i), before.at(i));
        } else {
            // Reached only after padding, which does not happen to an empty table, so first() has
            // a row to return.
            QCOMPARE(rows.at(i).size(), rows.first().size());
            for (const QVariant &cell : rows.at(i))
                QVERIFY(cell.toString().isEmpty());
        }
    }
}

NQP_TEST_MAIN(TestExcelHeaderMap)
#include "tst_excelheadermap.moc"
