#pragma once

#include <QString>

// Clock::now() as "yyyy-MM-dd hh:mm:ss.zzz", for code that stamps many
// records one after the other: the system clock's local time is worked out
// once a second on each thread (the time zone is looked up anew each time)
// and the milliseconds are put behind it. An installed clock is asked each
// time.
QString clockStampText();
