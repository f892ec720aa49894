#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The object sent for one unsubmitted order to the order service
// ("/kx_nqp_deliver/sendOrderWaybill/f21") and the request bodies of a list of
// such orders. Pure: the row comes in as a map of order_waybill column name to
// value, the session's switches and the address splitter as options.
struct SubmitJsonOptions
{
    bool highSpeedRail = false; // feature switch 7: region keys
    bool boxNumbers = false;    // feature switch 10: "caseNumbers"
    // Splits an address text into province, city and district (as far as found).
    std::function<void(const QString &address, QStringList &regions)> splitRegions;

    // The logged-in session's switches and the address parser.
    static SubmitJsonOptions fromSession();
};

// One row of order_waybill as the flat JSON object of a submission. Every
// value is a string except "orderType", "temperatureArea" and
// "hkRemoteFeePayer" (integers).
QJsonObject buildSubmitOrderJson(const QVariantMap &row, const SubmitJsonOptions &options);

// The rows as request bodies: compact JSON arrays of at most 10 objects (seas)
// or 20, in row order; no rows give no body.
QList<QByteArray> buildSubmitBatches(const QList<QVariantMap> &rows, bool seas,
                                     const SubmitJsonOptions &options);
