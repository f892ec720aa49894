#include "WeighingGatewayTime.h"

#include "DatabaseOperator.h"
#include "platform/ChinaTime.h"

#include <QSqlQuery>
#include <QVariant>

namespace WeighingGatewayTime {

bool note(const QSqlDatabase &db, const QStringList &waybills, const QDateTime &gatewayNow)
{
    if (!gatewayNow.isValid() || waybills.isEmpty())
        return true;
    return DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("insert or replace into weighing_gateway_time "
                                          "(waybill_no, gateway_time) values (?, ?)")))
            return false;
        for (const QString &waybill : waybills) {
            query.bindValue(0, waybill);
            query.bindValue(1, gatewayNow.toMSecsSinceEpoch());
            if (!query.exec())
                return false;
        }
        return true;
    });
}

QString weighedBeforeCondition()
{
    // weight_time is a China time text: compared with the cut-off's text in
    // China time. A text before 2000 names no weighing's time (an empty or
    // broken one) and is kept. The noted time where there is one (0 or 1;
    // none: 1).
    return QStringLiteral(
        "(weight_time >= '2000-01-01 00:00:00' and weight_time < ? and coalesce((select "
        "g.gateway_time < ? from weighing_gateway_time g where g.waybill_no = "
        "tb_weight_data_review.waybill_no), 1))");
}

QVariantList weighedBeforeValues(const QDateTime &cutoff)
{
    return {ChinaTime::text(cutoff), cutoff.toMSecsSinceEpoch()};
}

bool dropOrphans(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("delete from weighing_gateway_time where waybill_no not in "
                                     "(select waybill_no from tb_weight_data_review where "
                                     "waybill_no is not null)"));
}

} // namespace WeighingGatewayTime
