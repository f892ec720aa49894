#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class DatabaseOperator;
class HttpCommObject;

// Refreshes the route-label rows (order_waybill_route) of the orders a print
// run is about to print: the main number of every order, and the return
// number of a sign-back order that has no route row yet. The numbers go to
// the order service in batches of 20; every answered item is stored for its
// number and each child number of its order, one transaction per reply.
// Nothing is shown here: a batch that fails stores nothing and the next batch
// follows, since labels without route rows print with fallbacks. What the
// order service answered is kept in memory as well (fetched()), whether or
// not the file took it: the run's labels carry it. An invalid session ends
// the fetch at once.
class RouteLabelFetcher
{
public:
    enum class Outcome {
        Finished,      // every batch was sent (each answered or failed)
        SessionInvalid // the gateway declared the session invalid; the rest was not sent
    };

    // tableName: the print dialog's order table. http sends the requests
    // (its blocking call keeps the window responsive while it waits).
    RouteLabelFetcher(DatabaseOperator *database, HttpCommObject *http, const QString &tableName);

    // Number to fetch -> waybill number of its order row (empty: the key itself).
    using Targets = QMap<QString, QString>;

    // collectTargets and fetchRouteInfo in one.
    Outcome ensureRouteInfo(const QList<int> &seqIds);
    Targets collectTargets(const QList<int> &seqIds) const;
    QJsonArray buildRouteRequest(const Targets &targets) const;
    Outcome fetchRouteInfo(const Targets &targets);

    // The route rows the order service answered in this fetch, by number:
    // the values of DatabaseOperator::routeLabelColumns() in their order, as
    // the file keeps them (the QR text's apostrophes as double quotes).
    using Rows = QHash<QString, QStringList>;
    const Rows &fetched() const { return m_fetched; }

    static constexpr int kBatchSize = 20;
    static QString path() { return QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24"); }

private:
    // Stores the items of one reply; false when the reply is no usable answer
    // or the rows could not be written.
    [[nodiscard]] bool storeReply(const QByteArray &body);

    DatabaseOperator *m_database;
    HttpCommObject *m_http;
    QString m_table;
    Rows m_fetched;
};
