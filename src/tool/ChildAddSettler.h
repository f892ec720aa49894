#pragma once

#include "database/UnsettledChildAdds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlError>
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
// the mothers settles it: a child the list before did not name is new. A
// mother is settled once it has every child asked for; short of that, while
// the add may still arrive (kMayArriveSecs after it went), its outcome stays
// unknown and the record stays, in this session and the next; after that,
// what was found is final. More new children than asked means someone else
// (another account, another workstation) added to the mother meanwhile: the
// children carry nothing that tells whose they are, so none is ticked and the
// clerk is told. The page's own list takes no part: a query empties it, so
// it cannot tell old children from new ones.
//
// Both queries ask for every order of the mothers, whatever client code
// (an empty "clientCode"): an add may go under a code that is not the
// mother's, and its children then carry the mother's code.
//
// Time. The gateway stamps the children by its own clock, which this
// computer's need not follow (days behind or ahead, or set forward or back
// while an add is out). The ranges of both queries are therefore China
// times of the gateway's clock, told by the Date header of its answers: the
// list before covers six days before the gateway's time of its answer and a
// day after; one whose range missed that time (the first guess is this
// computer's clock, then the time of the gateway's last answer moved on by
// the steady clock) is asked again around it, so that every child the
// gateway made before the add is on it. The query that settles the add
// starts a day before the gateway's time of the list before, never before
// that list began (a child older than the list would pass for a new one),
// and ends a day after the gateway's time now; an answer whose own time is
// past its end is asked again to a day after that time. A query of the page
// settles an add only when it covers the same. Adds whose lists went at
// other times are asked for in queries of their own.
//
// How long an add has been out is told by the steady clock (TimeOut): within
// one run from the moment it went; an add of an earlier run from the first
// time this run saw it, so that no clock set forward ends its wait early.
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
    QStringList unclear;       // mothers with more new children than asked: none ticked
    int unclearChildren = 0;   // the new children of those mothers
    QList<UnsettledChildAdd> keep; // the pending records, with what was found
    QStringList drop;              // settled and given-up mothers: their records go
};
Outcome settle(const QList<QJsonObject> &orders, const QList<UnsettledChildAdd> &adds,
               const QDateTime &now);

// Stores what the query found: the others keep the tick the file gave them
// (unticked when new to the file), the made children are ticked; the records
// are updated or removed; all in one transaction. rowsStored: the query
// stored the rows already (the page's 查询), only the ticks and records
// change.
bool store(DatabaseOperator *db, const Outcome &outcome, bool rowsStored);

// A query of these inputs at now, that listed orders, lists every child the
// add of that mother can have made: the mother (no numbers: every mother);
// every client code, or the add's when that is the mother's own (the query
// listed the mother under it); a range from when the add went to now (to
// the second, as the page shows it) that starts no earlier than the list
// before the add.
// start, end and answeredAt (the gateway's time of the query's answer;
// invalid: unknown) by the gateway's clock.
bool covers(const UnsettledChildAdd &add, const QStringList &numbers, const QString &clientCode,
            const QDateTime &start, const QDateTime &end, const QDateTime &now,
            const QList<QJsonObject> &orders, const QDateTime &answeredAt = QDateTime());

// What the clerk is told once the query answered, and when it did not.
QString outcomeText(const Outcome &outcome);
QString failedText();
// The page's note while adds stay unsettled.
QString pendingNote(const QStringList &mothers);
// An add of mothers held back because the earlier add of some (pending)
// was settled first.
QString heldText(const QStringList &pending, const QStringList &mothers);
// The unsettled adds could not be read: the add does not go.
QString unreadText();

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
    // pages) for the adds of one range; settleFinished() at the end.
    void settle(const QStringList &mothers);
    // The unsettled records of the mothers (every one when empty); *ok
    // false when the file could not be read.
    QList<UnsettledChildAdd> unsettled(const QStringList &mothers = {}, bool *ok = nullptr) const;
    QStringList unsettledMothers(bool *ok = nullptr) const;
    bool isSettling() const { return m_kind == m_settleKind; }

    // The page's 查询 listed these orders: the unsettled adds it covers are
    // settled by them. Null when it covered none, else the text for the clerk.
    // start and end are the China times the query sent; answeredAt the
    // gateway's time of its last page (HttpCommObject::replyDate).
    QString settleByQuery(const QList<QJsonObject> &orders, const QStringList &numbers,
                          const QString &clientCode, const QDateTime &start, const QDateTime &end,
                          const QDateTime &answeredAt = QDateTime());

    // A reply or failure of one of the two kinds; answeredAt is the
    // gateway's time of the reply (HttpCommObject::replyDate).
    void onReply(int kind, const QByteArray &body, const QDateTime &answeredAt = QDateTime());
    void onFailed(int kind, const QString &text);
    // The session ended: what was out is given up (records stay).
    void abandon();

signals:
    void readyToAdd();
    void addNotSent(const QString &title, const QString &text);
    void settleFinished(const QString &text);

private:
    // A query of the settling: its mothers, over the range their adds share.
    struct SettleQuery
    {
        QStringList mothers;
        QPair<QDateTime, QDateTime> range;
    };

    // again: the query is asked a second time, around the gateway's time.
    void fetch(int kind, const QStringList &mothers, const QPair<QDateTime, QDateTime> &range,
               bool again = false);
    void fetchNextSettleQuery();
    void requestPage(int page);
    void fetchFailed(const QString &title, const QString &text);
    void fetched();
    void settleDone();

    DatabaseOperator *m_db;
    int m_beforeKind;
    int m_settleKind;
    Send m_send;

    int m_kind = -1; // the fetch under way, -1 none
    QStringList m_mothers;
    QString m_clientCode; // the code of the add about to go
    QPair<QDateTime, QDateTime> m_range; // by the gateway's clock
    bool m_again = false;
    QDateTime m_answeredAt; // the gateway's latest time of the fetch's pages
    // The gateway's time of its last answer, and the steady clock then.
    QDateTime m_gatewayTime;
    qint64 m_gatewayTimeSteady = 0;
    int m_page = 0;
    QList<QJsonObject> m_orders;

    int m_count = 0; // the add about to go
    // The settling: the adds it asks for, read once as it starts (the page
    // changes none while it is out), the queries still to go, the orders
    // the ones done listed.
    QList<UnsettledChildAdd> m_settleAdds;
    QList<SettleQuery> m_settleQueries;
    QList<QJsonObject> m_settleOrders;
    ChildAddSettle::Outcome m_outcome;
    bool m_settleFailed = false;
    // Why the store refused its outcome (a full disk, a busy or read-only
    // file: DatabaseOperator::refusalReason).
    QSqlError m_settleFailure;
};
