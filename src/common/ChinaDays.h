#pragma once

#include <QDate>
#include <QDateTime>

// China's calendar days on this machine's clock. The gateway counts its days
// in China time, whatever zone this machine is set to; the client shows and
// keeps times of this machine's zone. The days a page offers (today, the last
// n days, the latest time a date edit takes) are China's days, taken when
// they are asked (Clock::now()), never when the page was made.
namespace ChinaDays {

// China's date now.
QDate today();
// China's date of an instant.
QDate dateOf(const QDateTime &instant);
// The first second (00:00:00) and the last (23:59:59) of China's day
// `chinaDate`, as this machine's time: what a date-time edit holds.
QDateTime startOf(const QDate &chinaDate);
QDateTime endOf(const QDate &chinaDate);
// The last second of China's today, as this machine's time.
QDateTime endOfToday();

// The value of a date edit whose latest time moves from oldLatest on to
// newLatest: a value that stood on the old latest (a range up to today) moves
// on with it, any other stays as it is.
QDateTime followLatest(const QDateTime &value, const QDateTime &oldLatest,
                       const QDateTime &newLatest);

} // namespace ChinaDays
