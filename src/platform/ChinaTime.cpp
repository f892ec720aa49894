#include "ChinaTime.h"

#include "Clock.h"

namespace ChinaTime {

QDateTime at(const QDateTime &instant)
{
    if (!instant.isValid())
        return QDateTime();
    return instant.toOffsetFromUtc(kOffsetSeconds);
}

QDateTime fromMSecs(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, kOffsetSeconds);
}

QDateTime now()
{
    return at(Clock::now());
}

QString text(const QDateTime &instant, const QString &format)
{
    return at(instant).toString(format);
}

QString textOfMSecs(qint64 msecsSinceEpoch, const QString &format)
{
    return fromMSecs(msecsSinceEpoch).toString(format);
}

QDateTime parse(const QString &text)
{
    // Date and time read apart: a wall time that does not exist in this
    // machine's zone (a daylight-saving gap) is still a China time.
    const QString t = text.trimmed();
    if (t.size() != 10 && t.size() != 19 && t.size() != 23)
        return QDateTime();
    if (t.size() > 10 && t.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    if (t.size() == 19)
        time = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"));
    else if (t.size() == 23)
        time = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::OffsetFromUTC, kOffsetSeconds);
}

} // namespace ChinaTime
