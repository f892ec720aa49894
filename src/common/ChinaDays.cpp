#include "ChinaDays.h"

#include "platform/ChinaTime.h"

namespace ChinaDays {

QDate today()
{
    return ChinaTime::now().date();
}

QDate dateOf(const QDateTime &instant)
{
    return ChinaTime::at(instant).date();
}

QDateTime startOf(const QDate &chinaDate)
{
    // From the instant: China's midnight is a time in every zone, also where
    // this machine's clock skips the hour for daylight saving.
    return QDateTime(chinaDate, QTime(0, 0), Qt::OffsetFromUTC, ChinaTime::kOffsetSeconds)
        .toLocalTime();
}

QDateTime endOf(const QDate &chinaDate)
{
    return QDateTime(chinaDate, QTime(23, 59, 59), Qt::OffsetFromUTC, ChinaTime::kOffsetSeconds)
        .toLocalTime();
}

QDateTime endOfToday()
{
    return endOf(today());
}

QDateTime followLatest(const QDateTime &value, const QDateTime &oldLatest,
                       const QDateTime &newLatest)
{
    if (value.isValid() && oldLatest.isValid() && newLatest > oldLatest && value == oldLatest)
        return newLatest;
    return value;
}

} // namespace ChinaDays
