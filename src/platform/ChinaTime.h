#pragma once

#include <QDateTime>
#include <QString>

// The gateway keeps China time (UTC+8, no daylight saving) whatever zone
// this machine is set to: the times it sends as texts, and the texts the
// client sends it, are read as China time. Every time that goes to or comes
// from the gateway passes through these functions, so that a machine set to
// another zone sends, stores and compares the same instants.
namespace ChinaTime {

constexpr int kOffsetSeconds = 8 * 3600;

// The instant as a date and time of China time.
QDateTime at(const QDateTime &instant);
QDateTime fromMSecs(qint64 msecsSinceEpoch);
// Clock::now() as China time.
QDateTime now();

// "yyyy-MM-dd hh:mm:ss" (or `format`) of the instant in China time.
QString text(const QDateTime &instant, const QString &format = QStringLiteral("yyyy-MM-dd hh:mm:ss"));
QString textOfMSecs(qint64 msecsSinceEpoch,
                    const QString &format = QStringLiteral("yyyy-MM-dd hh:mm:ss"));

// A text of the gateway's ("yyyy-MM-dd hh:mm:ss", with or without ".zzz",
// or "yyyy-MM-dd") read as the China time it is; invalid for anything else.
QDateTime parse(const QString &text);

// A time text of this machine's clock ("yyyy-MM-dd hh:mm:ss", with or
// without ".zzz", in this machine's zone: the creation time of an order, a
// weighing's time) as the text of the same instant in China time, in the
// same format: what the gateway is sent. A text it cannot read goes as it
// stands.
QString fromLocalText(const QString &localText);
// A time text of the gateway's (as parse reads it) as the text of the same
// instant in this machine's zone, in the same format ("yyyy-MM-dd" as it
// stands): what the client stores and shows. Null when it cannot be read.
QString toLocalText(const QString &chinaText);
// A time text of this machine's zone as the instant it names; invalid for
// anything else.
QDateTime parseLocal(const QString &localText);

// The time of an HTTP Date header ("Wed, 16 Dec 2026 11:43:36 GMT"): the
// gateway's own clock when it answered, as China time; invalid for anything
// else.
QDateTime fromHttpDate(const QByteArray &value);
// The Date header of an answer given at the instant.
QByteArray httpDate(const QDateTime &instant);

} // namespace ChinaTime
