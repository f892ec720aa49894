/*
 * Works out the figures shown after a print batch: of() derives the failed and unprinted orders
 * from the counts it is given, and orderPieces() reads the number of labels from the order table.
 */
#include "PrintResultCounts.h"

#include "database/DatabaseOperator.h"

#include <QStringList>

#include <algorithm>

PrintResultCounts PrintResultCounts::of(int selected, int handed, int printed, int pieces,
                                        int waiting, int unconfirmed)
{
    PrintResultCounts counts;
    counts.submitted = std::max(0, handed);
    counts.failed = std::max(0, selected - counts.submitted);
    counts.printed = std::max(0, printed);
    counts.waiting = std::max(0, waiting);
    counts.unconfirmed = std::max(0, unconfirmed);
    // What remains of the orders handed over. With 10 selected, 8 handed over, 5 printed, 1
    // waiting and 1 unconfirmed, failed is 2 and unprinted is 1.
    counts.unprinted =
        std::max(0, counts.submitted - counts.printed - counts.waiting - counts.unconfirmed);
    counts.pieces = std::max(0, pieces);
    return counts;
}

int PrintResultCounts::orderPieces(DatabaseOperator *db, const QString &table,
                                   const QList<int> &seqIds)
{
    // Only the order tables the print dialog reads; the name is no value to bind.
    if (!db || seqIds.isEmpty()
        || !QStringList{QStringLiteral("order_waybill"), QStringLiteral("scan_order_waybill"),
                        QStringLiteral("grab_order_waybill")}
                .contains(table))
        return 0;
    constexpr int kSlice = 500; // bound values per statement
    int pieces = 0;
    // 1200 ids run as three statements with 500, 500 and 200 bound values.
    for (int first = 0; first < seqIds.size(); first += kSlice) {
        const QList<int> slice = seqIds.mid(first, kSlice);
        QStringList marks;
        QVariantList values;
        for (const int id : slice) {
            marks << QStringLiteral("?");
            values << id;
        }
        const DatabaseOperator::Rows rows = db->query(
            QStringLiteral("select waybill_sub_no from %1 where seq_id in (%2)")
                .arg(table, marks.join(QLatin1Char(','))),
            values, false);
        for (const QList<QVariant> &row : rows) {
            const QString children = row.value(0).toString();
            // One label for the order itself plus one per child number: "A,B" has one comma, so
            // two children and 3 labels; an empty field gives 1.
            pieces += 1 + (children.isEmpty() ? 0 : int(children.count(QLatin1Char(','))) + 1);
        }
    }
    return pieces;
}
