#include "ChinaTime.h"

#include "Clock.h"

#include <QLocale>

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

namespace {

// The date and time a text names, read apart, and its format; false for
// anything but "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz".
bool readText(const QString &text, QDate *date, QTime *time, QString *format)
{
    const QString t = text.trimmed();
    if (t.size() != 10 && t.size() != 19 && t.size() != 23)
        return false;
    if (t.size() > 10 && t.at(10) != QLatin1Char(' '))
        return false;
    *date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    *time = QTime(0, 0);
    *format = QStringLiteral("yyyy-MM-dd");
    if (t.size() == 19)
        *format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    else if (t.size() == 23)
        *format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    if (t.size() > 10)
        *time = QTime::fromString(t.mid(11), format->mid(11));
    return date->isValid() && time->isValid();
}

} // namespace

QDateTime parse(const QString &text)
{
    // Date and time read apart: a wall time that does not exist in this
    // machine's zone (a daylight-saving gap) is still a China time.
    QDate date;
    QTime time;
    QString format;
    if (!readText(text, &date, &time, &format))
        return QDateTime();
    return QDateTime(date, time, Qt::OffsetFromUTC, kOffsetSeconds);
}

QDateTime parseLocal(const QString &localText)
{
    QDate date;
    QTime time;
    QString format;
    if (!readText(localText, &date, &time, &format))
        return QDateTime();
    return QDateTime(date, time, Qt::LocalTime);
}

QString fromLocalText(const QString &localText)
{
    QDate date;
    QTime time;
    QString format;
    if (!readText(localText, &date, &time, &format) || format.size() == 10)
        return localText;
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? text(local, format) : localText;
}

QString toLocalText(const QString &chinaText)
{
    QDate date;
    QTime time;
    QString format;
    if (!readText(chinaText, &date, &time, &format))
        return QString();
    if (format.size() == 10)
        return chinaText.trimmed();
    return QDateTime(date, time, Qt::OffsetFromUTC, kOffsetSeconds).toLocalTime().toString(format);
}

namespace {
const QString kHttpDateFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");
} // namespace

QDateTime fromHttpDate(const QByteArray &value)
{
    // Date and time read apart, as UTC: read as a time of this machine's
    // zone, one of the hour its clock skips for daylight saving would be
    // no time at all.
    const QString text = QString::fromLatin1(value.trimmed());
    if (text.size() != 29 || !text.endsWith(QLatin1String(" GMT")))
        return QDateTime();
    const QDate date = QLocale::c().toDate(text.left(16), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(text.mid(17, 8), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid() || text.at(16) != QLatin1Char(' '))
        return QDateTime();
    return at(QDateTime(date, time, Qt::UTC));
}

QByteArray httpDate(const QDateTime &instant)
{
    return QLocale::c().toString(instant.toUTC(), kHttpDateFormat).toLatin1();
}

} // namespace ChinaTime
