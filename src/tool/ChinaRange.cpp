/*
 * Turns instants into China wall times carried as UTC values, and works out limits and ranges by
 * arithmetic on those values.
 */
#include "ChinaRange.h"

#include "platform/ChinaTime.h"

#include <QtGlobal>

namespace ChinaRange {

QDateTime wall(const QDateTime &instant)
{
    const QDateTime china = ChinaTime::at(instant);
    if (!china.isValid())
        return QDateTime();
    return QDateTime(china.date(), china.time(), Qt::UTC);
}

QDateTime wallNow()
{
    return wall(ChinaTime::now());
}

QString text(const QDateTime &wall)
{
    return wall.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDateTime endOfDay(const QDateTime &wall)
{
    return QDateTime(wall.date(), QTime(23, 59, 59), Qt::UTC);
}

Limits limits(const QDateTime &now, int monthsBack, int yearsBack, int plusDays)
{
    // Years go back first, then months, then days forward: one month back from 31 March 2024 is
    // cut to 29 February, and plusDays 1 gives 1 March.
    return {now.addYears(-yearsBack).addMonths(-monthsBack).addDays(plusDays), endOfDay(now)};
}

Range movedOn(const Range &shown, const Limits &before, const Limits &now)
{
    Range out = shown;
    if (out.end == before.maximum)
        out.end = now.maximum;
    const auto within = [&now](const QDateTime &t) {
        return qBound(now.minimum, t, now.maximum);
    };
    out.start = within(out.start);
    out.end = within(out.end);
    // Only the start gives way; the end, already within the limits, stays.
    if (out.start > out.end)
        out.start = out.end;
    return out;
}

} // namespace ChinaRange
