#pragma once

// The child waybills tests: the gateway's orders as its query lists them, and
// the rows the page keeps in the user file.

#include <QJsonObject>
#include <QStringList>

class DatabaseOperator;

// The mother waybill number i: "KX8" and eight digits.
QString childMother(int i);

// An order of the gateway made at createdMs: a mother when parent is empty,
// else a child of parent.
QJsonObject childOrder(const QString &seqId, const QString &number, const QString &parent,
                       const QString &clientCode, double createdMs);

// The first column of the rows the statement selects from the user file, in
// the order it gives them; empty when the statement fails.
QStringList userColumn(DatabaseOperator *db, const QString &sql);
