#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "database/MonitorRecord.h"

// Reads the replies of the shipment-monitoring service: the envelope, and the
// route records of a query page as MonitorRecord values with the contact data
// masked that the account may not see. Also the translation context of the
// waybill-type texts.
class MonitorJsonParse : public QObject
{
    Q_OBJECT

public:
    static MonitorJsonParse *instance();

    // The payload object of a successful reply ("obj" as an object, or a
    // string holding an object's JSON text); an empty object for anything
    // else, with exactly one log line saying why.
    QJsonObject parseEnvelope(const QByteArray &body) const;

    // One record per element of "lists", appended in array order.
    void parseRouteList(const QJsonArray &lists, QList<MonitorRecord> &out) const;

    // Milliseconds since the epoch (as text) to local "yyyy-MM-dd hh:mm:ss";
    // a text shorter than 4 characters gives an empty text.
    static QString msecsToText(const QString &msecs);

    // The amount of "freightFee-" in a fee text such as
    // "freightFee-23.00,insureFee-1.00"; empty when there is none.
    static QString freightAmount(const QString &feeText);

    // The mask texts of the six maskable fields.
    static QString nameMask() { return QStringLiteral("***"); }
    static QString phoneMask() { return QString(11, QLatin1Char('*')); }
    static QString addressMask() { return QStringLiteral("***省***市***区***街***号"); }

private:
    MonitorJsonParse() = default;
};
