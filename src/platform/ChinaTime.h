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

} // namespace ChinaTime
