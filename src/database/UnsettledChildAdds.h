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
};

namespace UnsettledChildAdds {

// Writes the mothers' records, each replacing the one of its mother, in one
// transaction.
bool write(const QSqlDatabase &db, const QList<UnsettledChildAdd> &adds);
// The records of the mothers, or every record when mothers is empty, oldest
// add first; empty when the read fails.
QList<UnsettledChildAdd> load(const QSqlDatabase &db, const QStringList &mothers = {});
// Removes the mothers' records, in one transaction.
bool remove(const QSqlDatabase &db, const QStringList &mothers);

} // namespace UnsettledChildAdds
