#pragma once

#include "database/UnsettledChildAdds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class DatabaseOperator;

// An add of child waybills whose answer never came, and how it is settled.
//
// The gateway may have made the children, may make them later (the add held
// on its way), or may never make them. What this add made is told apart by
// what the gateway held before it: right before the add goes, the mothers'
// children are asked for, and each mother's list is written to the user's
// file (UnsettledChildAdds) with the count asked and the time it went. The
// record goes once the add's answer came. When it does not come, a query of
// the mothers settles it: a child the list before did not name is one this
// add made. A mother is settled once it has every child asked for; short of
// that, while the add may still arrive (kMayArriveSecs after it went), its
// outcome stays unknown and the record stays, in this session and the next;
// after that, what was found is final. The page's own list takes no part:
// a query empties it, so it cannot tell old children from new ones.
namespace ChildAddSettle {

// How long after it went an add may still be made at the gateway: beyond the
// request's time-out, an add held on its way, or queued at the gateway.
constexpr int kMayArriveSecs = 10 * 60;

// A child as the lists of an unsettled add name it: its waybill number, else
// "#" and its server key; empty when it has neither.
QString childId(const QJsonObject &order);

// The records of an add of count children to each mother, going out at
// sentAt: each mother's children among the orders of the query before.
QList<UnsettledChildAdd> recordsBefore(const QStringList &mothers, const QString &clientCode,
                                       int count, const QDateTime &sentAt,
                                       const QList<QJsonObject> &orders);

// What a complete query of the mothers of unsettled adds found.
struct Outcome
{
    QList<QJsonObject> made;   // children the adds made, not stored by an earlier settling: ticked
    QList<QJsonObject> others; // the other orders of the mothers: they keep the file's tick
    QList<QJsonObject> named;  // every order of the mothers, for the pieces of the shipments
    int children = 0;          // children of the mothers the query listed
    int madeTotal = 0;         // children the adds made, found now or before
    int withoutId = 0;         // orders of the mothers without a server key: not stored
    QStringList settled;       // mothers that have every child asked for
    QStringList pending;       // mothers short of children while the add may still arrive
    QStringList givenUp;       // mothers short of children when it no longer can
    QList<UnsettledChildAdd> keep; // the pending records, with what was found
    QStringList drop;              // settled and given-up mothers: their records go

    void add(const Outcome &other);
};
Outcome settle(const QList<QJsonObject> &orders, const QList<UnsettledChildAdd> &adds,
               const QDateTime &now);

// Stores what the query found: the others keep the tick the file gave them
// (unticked when new to the file), the made children are ticked; the records
// are updated or removed; all in one transaction. rowsStored: the query
// stored the rows already (the page's 查询), only the ticks and records
// change.
bool store(DatabaseOperator *db, const Outcome &outcome, bool rowsStored);

// A query of these inputs at now lists every child the add of that mother
// can have made: the mother (no numbers: every mother), its client code, a
// range from before the add went to now (to the second, as the page shows it).
bool covers(const UnsettledChildAdd &add, const QStringList &numbers, const QString &clientCode,
            const QDateTime &start, const QDateTime &end, const QDateTime &now);

// What the clerk is told once the query answered, and when it did not.
QString outcomeText(const Outcome &outcome);
QString failedText();
// The page's note while adds stay unsettled.
QString pendingNote(const QStringList &mothers);

} // namespace ChildAddSettle

// The requests of the settling, sent through the page's request object (one
// request at a time; the page hands the replies of the two kinds back).
class ChildAddSettler : public QObject
{
    Q_OBJECT

public:
    // Sends a POST below hostUrl with the kind; false when it could not go.
    using Send = std::function<bool(int kind, const QString &path, const QByteArray &body)>;

    ChildAddSettler(DatabaseOperator *db, int beforeKind, int settleKind, Send send,
                    QObject *parent = nullptr);

    // The mothers' children before an add of count to each: the query, then
    // the records written; readyToAdd() once they are in the file, else
    // addNotSent().
    void prepareAdd(const QStringList &mothers, const QString &clientCode, int count);
    // The add's answer came (or the gateway refused it): nothing of it is
    // unsettled.
    bool addAnswered(const QStringList &mothers);
    // Queries the children of the mothers' unsettled adds, one request (of
    // pages) per client code; settleFinished() at the end.
    void settle(const QStringList &mothers);
    // The unsettled records of the mothers (every one when empty).
    QList<UnsettledChildAdd> unsettled(const QStringList &mothers = {}) const;
    QStringList unsettledMothers() const;
    bool isSettling() const { return m_kind == m_settleKind; }

    // The page's 查询 listed these orders: the unsettled adds it covers are
    // settled by them. Null when it covered none, else the text for the clerk.
    QString settleByQuery(const QList<QJsonObject> &orders, const QStringList &numbers,
                          const QString &clientCode, const QDateTime &start, const QDateTime &end);

    // A reply or failure of one of the two kinds.
    void onReply(int kind, const QByteArray &body);
    void onFailed(int kind, const QString &text);
    // The session ended: what was out is given up (records stay).
    void abandon();

signals:
    void readyToAdd();
    void addNotSent(const QString &title, const QString &text);
    void settleFinished(const QString &text);

private:
    void fetch(int kind, const QStringList &mothers, const QString &clientCode);
    void requestPage(int page);
    void fetchFailed(const QString &title, const QString &text);
    void fetched();
    void settleNext();

    DatabaseOperator *m_db;
    int m_beforeKind;
    int m_settleKind;
    Send m_send;

    int m_kind = -1; // the fetch under way, -1 none
    QStringList m_mothers;
    QString m_clientCode;
    QPair<QString, QString> m_range;
    int m_page = 0;
    QList<QJsonObject> m_orders;

    int m_count = 0;                             // the add about to go
    QList<QPair<QString, QStringList>> m_groups; // settling: mothers by client code still to ask
    ChildAddSettle::Outcome m_outcome;
    bool m_settleFailed = false;
};
