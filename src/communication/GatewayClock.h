#pragma once

#include <QByteArray>
#include <QDateTime>

class QUrl;

// What the gateway's clock says, as last heard in this run: every answer of
// the gateway names its time in its Date header, and the time heard moves on
// from then by a clock that no change of this computer's clock moves and that
// counts the time this computer slept (SteadyClock::withSleepMSecs()): after
// a week with the lid closed it is a week on, as the gateway is. Fed by every
// reply of the gateway (HttpCommObject, the request threads, the grab
// worker); read by whatever must not go by a clock the gateway contradicts.
// Any thread.
//
// A run has heard nothing until its first answer of the gateway, which comes
// at the login: a caller that needs the gateway's time decides without it
// in the direction that loses nothing (a purge waits). That first Date is
// believed whatever this computer's clock says (that clock may be the one
// days off). A later Date that is days away both from the gateway's time as
// carried on and from this computer's clock is not believed on its own (one
// reply of a proxy or a cache, a Date of 2000): it is taken only when the
// next Date agrees with it, and one that agrees with either clock is taken
// at once.
namespace GatewayClock {

// A reply of url carried this Date header: noted when url is the gateway's
// (an address the session token may go to) and the header is readable.
void noteReply(const QUrl &url, const QByteArray &dateHeader);
// The gateway's clock said at (its instant) just now, in a reply; doubted as
// above when it contradicts both clocks.
void heard(const QDateTime &at);

// How far a Date must be from a clock to contradict it: further than any
// delay of a reply or any mistake of this computer's zone, days for short.
constexpr qint64 kContradictsMSecs = 24 * 3600 * 1000LL;
// Nothing heard in this run (tests).
void forget();

bool isKnown();
// The gateway's time now, as China time; invalid while it is unknown.
QDateTime now();
// The earlier of this computer's clock (Clock::now()) and the gateway's, as
// China time: what a purge may go by. Invalid while the gateway's is
// unknown.
QDateTime earlierNow();
// Where every purge by age cuts: the start (00:00 China time) of China's
// date `days` days before China's today, today taken by earlierNow(). A
// purge deletes what was made before it and keeps the rest, whatever this
// machine's zone, and a clock set forward deletes nothing the gateway's
// day still keeps. Invalid while the gateway's time is unknown: nothing
// goes by age then.
QDateTime purgeCutoff(int days);

} // namespace GatewayClock
