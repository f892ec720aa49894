#pragma once

#include <QMap>
#include <QString>

// The destination-region groups as they travel under "userDefinedAddressGroup":
// "name:provinces;name:provinces", a provinces text being region names joined
// with "+". Groups are kept by name, in ascending order.
namespace ProvinceGroups {

// Parts that do not split into exactly a name and a provinces text are
// skipped; a later part of the same name wins.
QMap<QString, QString> parse(const QString &text);
QString serialise(const QMap<QString, QString> &groups);
// Whether a name survives the trip through the group string (no ":" or ";").
bool isValidName(const QString &name);

} // namespace ProvinceGroups
