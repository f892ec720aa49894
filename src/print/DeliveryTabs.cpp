/*
 * Turns tile numbers, display settings, counters and account rights into the conditions, page
 * numbers and texts to show. The functions are independent of each other and keep no state.
 */
#include "DeliveryTabs.h"

#include "database/OrderTiles.h"

#include <QCoreApplication>

namespace DeliveryTabs {

DatabaseOperator::ListCondition tileCondition(int tile)
{
    const QString tests[] = {QString(), QLatin1String(OrderTiles::kUnsubmitted),
                             OrderTiles::unprinted(), QLatin1String(OrderTiles::kPrinted),
                             QLatin1String(OrderTiles::kCancelled)};
    // A number outside 0 to 4 falls back to tile 0 and its empty condition, which also keeps the
    // index inside tests.
    if (tile < 0 || tile > 4)
        tile = 0;
    return DatabaseOperator::ListCondition{tests[tile], {}};
}

int pageSize(const QList<QVariant> &displayFlags)
{
    if (displayFlags.isEmpty())
        return 20;
    bool ok = false;
    const int n = displayFlags.last().toInt(&ok);
    return ok && (n == 10 || n == 20 || n == 50 || n == 100) ? n : 20;
}

int pageCount(int rows, int pageSize)
{
    if (pageSize <= 0)
        pageSize = 20;
    // Covers zero rows too, which still make one page. From here on, 40 rows at 20 give 2 pages
    // and 41 give 2 + 1 = 3.
    if (rows < pageSize)
        return 1;
    return rows / pageSize + (rows % pageSize != 0 ? 1 : 0);
}

QStringList tileTexts(const DatabaseOperator::OrderCounters &c)
{
    return {QString::number(c.total), QString::number(c.unsubmitted), QString::number(c.unprinted),
            QCoreApplication::translate("PrintTheDelivery", "%1(子母件共%2)")
                .arg(c.printed)
                .arg(c.printedPieces),
            QCoreApplication::translate("PrintTheDelivery", "%1(子母件共%2)")
                .arg(c.cancelled)
                .arg(c.cancelledPieces)};
}

QString selectionText(const DatabaseOperator::OrderCounters &c)
{
    // Each arg() fills the lowest-numbered marker left, so the values follow the marker numbers
    // and not their places in the text: the cancelled count is fifth for %5, and the printed
    // pieces come sixth for %6, although %6 stands before %5.
    return QCoreApplication::translate(
               "PrintTheDelivery",
               "已选:%1  未提交:%2  未打印:%3  已打印:%4(子母件共%6)  已撤销:%5(子母件共%7)")
        .arg(c.selected)
        .arg(c.selectedUnsubmitted)
        .arg(c.selectedUnprinted)
        .arg(c.selectedPrinted)
        .arg(c.selectedCancelled)
        .arg(c.selectedPrintedPieces)
        .arg(c.selectedCancelledPieces);
}

QVector<AccountChoice::Item> accountItems(int accountType, bool dataPermission0,
                                          const QVector<DepartmentRecord> &departments,
                                          const QString &deptCode)
{
    const bool allowAll = accountType == 1 || (accountType == 2 && dataPermission0);
    return AccountChoice::items(allowAll, QCoreApplication::translate("PrintTheDelivery", "全部"),
                                QCoreApplication::translate("PrintTheDelivery", "本账号"), 1,
                                departments, deptCode);
}

} // namespace DeliveryTabs
