#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// One high-speed-rail next-morning right of the account: one row of
// ti_hsr_authorization, fields in column order.
struct HsrAuthorizationRecord
{
    QString customerCode; // monthly card (primary key)
    QString userName;
    QString userAddress; // the sender address the right applies to
    QString deliverNetName;
    QString deliverNetCode;
    QString activeTime;
};

// One high-speed-rail flow with its cut-off time: one row of ti_hsr_deadline,
// fields in column order.
struct HsrDeadlineRecord
{
    QString seqId; // primary key
    QString sourceCity;
    QString deliverNetName;
    QString deliverNetCode;
    QString expressName;
    QString deadline;
    QString receiveProvince;
    QString receiveCity;
    QString receiveDistrict;
};

// The account's rights and the flows keyed by source city, as the start-up
// downloads last delivered them (GUI thread only).
extern QVector<HsrAuthorizationRecord> hsrAuthorizations;

class DatabaseOperator;
class QJsonArray;
// Replaces hsrAuthorizations by the rights of a gateway list ("obj" of the
// rights reply) and, when there are any, ti_hsr_authorization too. False
// when the file refused them (the list in memory is the new one all the
// same).
[[nodiscard]] bool applyHsrAuthorizations(DatabaseOperator *db, const QJsonArray &list);
extern QMap<QString, QVector<HsrDeadlineRecord>> hsrDeadlinesByCity;
