#pragma once

// The ranges of the weighing and identity-picture pages that the gateway is
// asked for (数据审核's weighing times, 证件上传's order times): the gateway
// reads them as China time, so their date-time edits show China's wall time,
// whatever this machine's zone, and their limits end with China's today at
// the moment of the search, not of the page's making: a page left open past
// China's midnight moves on.
//
// The edits hold a wall time as a value of spec UTC: no zone of this machine
// moves it, and no daylight-saving gap of its zone skips it. These rules
// need no widget; the pages apply them to their edits.

#include <QDateTime>
#include <QString>

namespace ChinaRange {

// China's wall time of the instant, as the edits hold it.
QDateTime wall(const QDateTime &instant);
// Clock::now() as the edits hold it.
QDateTime wallNow();
// An edit's value as the gateway is sent it ("yyyy-MM-dd hh:mm:ss").
QString text(const QDateTime &wall);
// 23:59:59 of the wall time's day.
QDateTime endOfDay(const QDateTime &wall);

struct Limits
{
    QDateTime minimum;
    QDateTime maximum;
};

// The limits of a page at wall time now: from now back that many months
// and years, then plusDays on (time of day kept), to the end of now's day.
Limits limits(const QDateTime &now, int monthsBack, int yearsBack, int plusDays = 0);

struct Range
{
    QDateTime start;
    QDateTime end;
};

// The range shown, moved on from the limits it was made with (before) to
// those of now: an end that stood at before's maximum (the end of the day
// that was today) follows to now's maximum; then both are kept within now's
// limits, the start never after the end.
Range movedOn(const Range &shown, const Limits &before, const Limits &now);

} // namespace ChinaRange
