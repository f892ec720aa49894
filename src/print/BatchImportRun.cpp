#include "BatchImportRun.h"

#include <QCoreApplication>

#include "BatchImportParser.h"
#include "BatchImportRules.h"
#include "OverseasImportParser.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

QString BatchImportRun::saveFailedText()
{
    return QCoreApplication::translate("OrderBatchImportDialog", "订单保存失败，请重新导入！");
}

void BatchImportRun::emitProgress(int value)
{
    if (value == m_lastProgress)
        return;
    m_lastProgress = value;
    if (progress)
        progress(value);
}

bool BatchImportRun::parse()
{
    const ImportTemplateCopy *tpl = importTemplate ? &*importTemplate : nullptr;
    if (tpl && tpl->overseas) {
        if (standardOverseas)
            return parseStandardOverseasRows(rows, tpl, lookups, orders, parseError);
        return parseOverseasRows(rows, tpl, lookups, orders, parseError);
    }
    return parseDomesticRows(rows, tpl, lookups, orders, parseError);
}

void BatchImportRun::run()
{
    failedOrders.clear();
    railCandidates.clear();
    storedCount = 0;
    committed = false;
    m_lastProgress = -1;
    lookups.loadTables(db);

    parsed = parse();
    if (!parsed)
        return;

    const bool overseas = importTemplate && importTemplate->overseas;
    const bool rail =
        !overseas && lookups.hasFeature(GlobalData::Feature_HighSpeedRail) && isRailCandidate;
    const int n = static_cast<int>(orders.size());
    QVector<OrderRecord *> stored;
    stored.reserve(n);

    auto work = [&] {
        for (int i = 0; i < n; ++i) {
            OrderRecord &order = *orders[static_cast<size_t>(i)];
            emitProgress(100 * i / n);
            const bool valid = overseas ? (!checkOverseas || checkOverseas(order, lookups))
                                        : checkDomesticOrder(order, lookups);
            if (!valid) {
                failedOrders << &order;
                continue;
            }
            if (overseas) {
                prepareOverseasOrder(order, lookups);
            } else {
                if (!prepareDomesticOrder(order, lookups)) {
                    failedOrders << &order;
                    continue;
                }
                if (rail && isRailCandidate(order)) {
                    railCandidates << &order;
                    continue;
                }
            }
            if (!db || !db->saveOrder(&order, false, false)) {
                order.importErrorText = saveFailedText();
                failedOrders << &order;
                continue;
            }
            stored << &order;
        }
        return true;
    };
    QSqlDatabase connection = db ? db->userDatabase() : QSqlDatabase();
    committed = db && DatabaseOperator::inLargeTransaction(connection, work);
    if (!committed) {
        // Nothing of this run stays in the table: the stored orders count as
        // refused too.
        if (!db)
            work();
        for (OrderRecord *order : stored) {
            order->importErrorText = saveFailedText();
            failedOrders << order;
        }
        stored.clear();
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[批量导入] 订单保存失败，事务已回滚"));
    }
    storedCount = stored.size();
    emitProgress(100);

    const int bad = failedOrders.size();
    const QString line =
        QStringLiteral("[批量导入] 订单导入完成, 总共: %1, 成功导入: %2, 失败数: %3")
            .arg(n)
            .arg(n - bad)
            .arg(bad);
    CLIENT_LOG("运行", LogModule::kPrint, line);
    if (db)
        db->appendDbLog(line);
}
