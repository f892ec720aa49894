#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the weighing tool sent to the gateway and did not hear back about,
// kept in the user's file from before the request goes until a read of the
// gateway's records settles it, so that no later session sends it again
// blind.

// A weighing sent (weighing_out): its record is the waybill's row of
// tb_weight_data_review, in state "2" until an answer or a settling
// replaces it.
struct OutWeighing
{
    QString waybill;
    QString weightTime; // the record's weight_time, "inputOpDate" as sent
    QString beforeId;   // the server id of the waybill's record before it went; empty when none
    QDateTime sentAt;   // this computer's clock
    // What the request carried of the record (the weighing object, compact
    // JSON): a record at the gateway, or the row, holding other values is
    // another version. Empty for a weighing noted before it was kept.
    QString sent;
};

// An add (1), edit (2) or delete (3) of business configurations
// (weighing_business_out).
struct OutBusinessChange
{
    enum Kind { Add = 1, Edit = 2, Delete = 3 };
    qint64 id = 0; // the record's key in the file
    int kind = Add;
    // The server ids an edit or a delete sent; of an add, those of the
    // configurations that had its texts already when it went (none of them
    // is the add's).
    QStringList ids;
    QStringList texts; // name, card, outlet, employee, remark of an add or an edit
    QDateTime sentAt;
};

namespace WeighingsOut {

// Marks the weighings as out, each replacing an earlier mark of its waybill.
[[nodiscard]] bool mark(const QSqlDatabase &db, const QList<OutWeighing> &weighings);
// The marks of the waybills (any number of them), or every mark when
// waybills is empty, oldest first. A read that fails gives none and sets *ok
// false: the caller must not take that for "nothing out".
QList<OutWeighing> load(const QSqlDatabase &db, const QStringList &waybills = {},
                        bool *ok = nullptr);
// Removes the marks of the waybills.
[[nodiscard]] bool remove(const QSqlDatabase &db, const QStringList &waybills);

// A weighing whose wait ended without its record found, kept unsubmitted
// (weighing_lapsed): the gateway may still take a request held on its way
// after the wait, so before the record goes again its own record is looked
// for once more, and a list that holds it settles it.
// Notes the weighings, each replacing an earlier note of its waybill.
[[nodiscard]] bool lapse(const QSqlDatabase &db, const QList<OutWeighing> &weighings);
// The notes of the waybills (every note when waybills is empty) whose record
// is still the unsubmitted one of that weighing (state "2", the same
// weighing time): a record answered since, or weighed again, has none.
// None and *ok false when the read fails.
QList<OutWeighing> lapsed(const QSqlDatabase &db, const QStringList &waybills = {},
                          bool *ok = nullptr);
[[nodiscard]] bool removeLapsed(const QSqlDatabase &db, const QStringList &waybills);

// A request whose wait ended unfound may reach the gateway even after a
// later request of its waybill was taken, and the gateway keeps the latest
// to arrive. When a weighing of the waybill goes again, what each such
// earlier request sent is kept (superseded), so that a list bringing it back
// over the later values is told, until it has come or the waybill's row is gone.
// Keeps the values of the waybills' lapsed notes as superseded.
bool supersede(const QSqlDatabase &db, const QStringList &waybills);
// What the superseded requests of each waybill that has a row sent (their
// weighing objects, compact JSON), oldest first. None and *ok false when
// the read fails.
QHash<QString, QStringList> superseded(const QSqlDatabase &db, bool *ok);
// The waybill's superseded requests become those sent (none: the note goes).
[[nodiscard]] bool setSuperseded(const QSqlDatabase &db, const QString &waybill, const QStringList &sent);
// The superseded requests of waybills that have no row any more go.
bool pruneSuperseded(const QSqlDatabase &db);

// Deletes the submitted weighing records (states "0" and "1"), those weighed
// before the instant `before` by every clock that stamped them
// (WeighingGatewayTime) when one is given, but never one of a waybill whose
// weighing is out: it keeps what the clerk wrote until its own record
// settles it.
[[nodiscard]] bool deleteSubmitted(const QSqlDatabase &db, const QDateTime &before = QDateTime());

// Writes a change about to go; its key in *id. False when it is not in the
// file (then it must not go).
[[nodiscard]] bool addChange(const QSqlDatabase &db, OutBusinessChange *change);
// Every change out, oldest first; none and *ok false when the read fails.
QList<OutBusinessChange> changes(const QSqlDatabase &db, bool *ok = nullptr);
[[nodiscard]] bool removeChanges(const QSqlDatabase &db, const QList<qint64> &ids);

} // namespace WeighingsOut
