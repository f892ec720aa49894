/*
 * Turns the region-group text into a map by name and back, cutting at ";" and then at ":", with no
 * escaping of either.
 */
#include "ProvinceGroups.h"

#include <QStringList>

namespace ProvinceGroups {

QMap<QString, QString> parse(const QString &text)
{
    QMap<QString, QString> groups;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        // "A:x+y;B" gives only A; an empty text is one part without a ":", so the map stays empty.
        if (pieces.size() == 2)
            groups.insert(pieces.at(0), pieces.at(1));
    }
    return groups;
}

QString serialise(const QMap<QString, QString> &groups)
{
    QStringList entries;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        entries << it.key() + QLatin1Char(':') + it.value();
    return entries.join(QLatin1Char(';'));
}

bool isValidName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char(';'));
}

} // namespace ProvinceGroups
