#pragma once

// Why a print job did not print, or why an order's prints did not, as kept
// with the job (print_job_watch's jobs) and with the notice of the order's
// settling (print_notice). Stored in Chinese whatever the interface
// language, like every other stored value: a notice settled under one
// language and told after a start under another reads in the clerk's
// language then (shown()). What earlier versions stored translated is
// shown as it stands.

#include <QString>
#include <QStringList>

struct SpoolerJobInfo;

namespace PrintFailures {

// What the queue's report of a job that ended says against it, in the
// clerk's words (the print system's own stay in the log): empty when the
// job counts as printed.
QString ofJob(const SpoolerJobInfo &info);
// A job whose creation the print server did not answer, and of which it
// holds no trace.
QString notCreated();
// A job held without its whole document, cancelled.
QString withoutDocument();
// A job whose printer was deleted, and its queue with it.
QString printerDeleted();
// A job the queue forgot without a notice of its end.
QString endNotKept();
// An order of which the program had not handed every label over when it
// ended (killed, a power cut).
QString brokenOff();
// The same, of an order whose jobs were written down as each began to go
// (PrintedOrder::Job::going): which of its labels went is known.
QString brokenOffTraced();

// An order's: why (a job's, as stored), and which of its labels came out,
// which may have (the server cannot tell), and which did not.
QString ofOrder(const QString &why, const QStringList &out, const QStringList &unknown,
                const QStringList &notOut);

// The labels a stored order's reason names as out (ofOrder's `out`), and
// the text that names only them ("" when none): read from what any version
// stored, so that a reason that names labels whose fate is unknown (a row of
// the version before, which kept the order's reason with the clerk's "not
// printed") names none of those as out.
QStringList labelsOut(const QString &stored);
QString onPaper(const QString &stored);
// The labels it names as out or as perhaps out, as stored ("（已打出：…；
// 是否打出无法得知：…）", "" when none).
QString outOrPerhaps(const QString &stored);

// A stored reason in the clerk's language. A text that is none of these
// (an earlier version's, translated) is shown as it is.
QString shown(const QString &stored);

} // namespace PrintFailures
