#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A mother waybill of an add of child waybills whose answer never came: the
// gateway may have made its children, or may still make them. Kept in the
// user's file (child_add_unsettled) from before the add goes until its
// answer came or a query of the mother settled it, so that no later session
// adds to the mother blind.
struct UnsettledChildAdd
{
    QString mother;     // the mother waybill number
    QString clientCode; // the client code the add sent
    int count = 0;      // children asked for
    QDateTime sentAt;   // when the add went (this computer's clock)
    QStringList before; // the mother's children at the gateway before the add
    QStringList found;  // children of this add a query found and stored already
    // The list before, by the gateway's clock: the range of creation times
    // it asked for and the gateway's time when it answered (its Date
    // header). Invalid for a record of a client that kept none: its list
    // was asked for by this computer's clock (six days before sentAt to a
    // day after).
    QDateTime listFrom;
    QDateTime listTo;
    QDateTime gatewayAt;
};

namespace UnsettledChildAdds {

// The gateway's times of a record go to child_add_gateway_time, beside its
// row of child_add_unsettled, in the same transaction.

// Writes the mothers' records, each replacing the one of its mother, in one
// transaction.
[[nodiscard]] bool write(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds);
// Writes the records of a new add, in one transaction; fails (and writes
// none) when a mother has a record already: an unsettled add is never
// replaced by another.
[[nodiscard]] bool writeNew(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds);
// The records of the mothers, or every record when mothers is empty, oldest
// add first. A read that fails gives none and sets *ok false: the caller
// must not take that for "nothing unsettled".
QList<UnsettledChildAdd> load(const QSqlDatabase &db, const QStringList &mothers = {},
                              bool *ok = nullptr);
// Removes the mothers' records, in one transaction.
[[nodiscard]] bool remove(const QSqlDatabase &db, const QStringList &mothers);

} // namespace UnsettledChildAdds
