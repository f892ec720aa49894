/*
 * Builds the waybill numbers and gateway orders of the child waybill tests, and reads one column
 * back from the user file for comparison.
 */
#include "ChildFixture.h"

#include <QSqlQuery>
#include <QVariant>

#include "database/DatabaseOperator.h"

QString childMother(int i)
{
    // Padded with zeros to eight digits: 12 gives KX800000012.
    return QStringLiteral("KX8%1").arg(i, 8, 10, QLatin1Char('0'));
}

QJsonObject childOrder(const QString &seqId, const QString &number, const QString &parent,
                       const QString &clientCode, double createdMs)
{
    // A child C of mother M carries allWaybillNo "M,C" and waybillType 1; a mother carries just
    // her own number and type 0.
    return QJsonObject{{"seqId", seqId},
                       {"waybillNo", number},
                       {"allWaybillNo", parent.isEmpty() ? number : parent + "," + number},
                       {"waybillType", parent.isEmpty() ? 0 : 1},
                       {"parentWaybill", parent},
                       {"clientCode", clientCode},
                       {"printStatus", 1},
                       {"createTime", createdMs},
                       {"deCountry", "CN"},
                       {"reCountry", "CN"},
                       {"reContact", "王小明"}};
}

QStringList userColumn(DatabaseOperator *db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db->userDatabase());
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
