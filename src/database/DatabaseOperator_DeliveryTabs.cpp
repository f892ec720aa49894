// The delivery page's status tiles and check marks: the counters of the whole
// order table in one pass, and check-all under the list's condition (the
// user's file).

#include "DatabaseOperator.h"
#include "OrderTiles.h"

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kModule = QStringLiteral("打印发货");

// The row tests of the tiles and the selection line: the tiles' own tests,
// so every number is the count their single queries would give.
using namespace OrderTiles;
const char kSelected[] = "select_status = '1'";

QString countWhen(const QString &test)
{
    return QStringLiteral("ifnull(sum(case when ") + test
           + QStringLiteral(" then 1 else 0 end), 0)");
}

QString piecesWhen(const QString &test)
{
    return QStringLiteral("ifnull(sum(case when ") + test
           + QStringLiteral(" then parcel_quantity end), 0)");
}

QString both(const char *a, const char *b)
{
    return QLatin1String(a) + QStringLiteral(" and ") + QLatin1String(b);
}

} // namespace

bool DatabaseOperator::orderCounters(OrderCounters &out)
{
    const QString unprinted = OrderTiles::unprinted();
    const QStringList parts{
        QStringLiteral("count(seq_id)"),
        countWhen(QLatin1String(kUnsubmitted)),
        countWhen(unprinted),
        countWhen(QLatin1String(kPrinted)),
        piecesWhen(QLatin1String(kPrinted)),
        countWhen(QLatin1String(kCancelled)),
        piecesWhen(QLatin1String(kCancelled)),
        countWhen(QLatin1String(kSelected)),
        countWhen(both(kUnsubmitted, kSelected)),
        // Unsubmitted rows count as unprinted in the selection line.
        countWhen(both(kNeverPrinted, kSelected)),
        countWhen(both(kPrinted, kSelected)),
        piecesWhen(both(kPrinted, kSelected)),
        countWhen(both(kCancelled, kSelected)),
        piecesWhen(both(kCancelled, kSelected)),
    };
    const QString sql = QStringLiteral("select ") + parts.join(QStringLiteral(", "))
                        + QStringLiteral(" from order_waybill");
    QSqlQuery query(connection(UserFile));
    if (!query.exec(sql) || !query.next()) {
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("数据库操作失败，SQL[订单计数]，") + query.lastError().text());
        return false;
    }
    int *fields[] = {&out.total,
                     &out.unsubmitted,
                     &out.unprinted,
                     &out.printed,
                     &out.printedPieces,
                     &out.cancelled,
                     &out.cancelledPieces,
                     &out.selected,
                     &out.selectedUnsubmitted,
                     &out.selectedUnprinted,
                     &out.selectedPrinted,
                     &out.selectedPrintedPieces,
                     &out.selectedCancelled,
                     &out.selectedCancelledPieces};
    for (int i = 0; i < int(sizeof fields / sizeof *fields); ++i)
        *fields[i] = query.value(i).toInt();
    return true;
}

bool DatabaseOperator::checkOrdersUnder(const ListCondition &condition, bool checked)
{
    const int value = checked ? 1 : 0;
    // The condition stays in its parentheses: an "or" inside it never reaches
    // rows outside it.
    const ListCondition changing =
        ListCondition{QStringLiteral("ifnull(select_status, -1) != ?"), {value}} & condition;
    const QString sql =
        QStringLiteral("update order_waybill set select_status = ? where ") + changing.clause();
    return inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile, sql, QVariantList{value} + changing.values, true);
    });
}
