#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// What became of the orders a print run handed to the print system, as the
// result windows tell it: printed (every job completed with its document, or
// a sink took its labels), not printed (taken back, or never taken), still
// waiting in the print queue, or unconfirmed (the print server could not
// tell the end of its jobs: unbooked, it waits for the clerk to say whether
// its labels came out, and moves to printed or not printed with the answer). It follows the job watch's settling
// (PrintJobWatch::ordersSettled) from begin() on, so an order settled while
// its run still prints is not missed, and says changed() whenever an order
// moves. Outlives the dialog whose run it tallies (shared). GUI thread.
class PrintRunTally : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Waiting, Printed, NotPrinted, Unconfirmed };

    PrintRunTally();

    // A new run: nothing tallied; settlings heard from now on.
    void begin();
    // Orders whose labels all went: waiting while the watch follows their
    // jobs (or a booking held for the disk will), else printed. An order the
    // watch settled meanwhile takes that outcome.
    void addHandedOver(const QStringList &numbers, const QStringList &followed);
    // Orders that did not print (their labels, or some, never went).
    void addNotPrinted(const QStringList &numbers);

    int count(Outcome outcome) const;
    QStringList numbers(Outcome outcome) const;
    int total() const { return int(m_outcomes.size()); }

    // The watch settled orders (connected in the constructor).
    void settle(const QStringList &printed, const QStringList &notPrinted,
                const QStringList &unconfirmed);

signals:
    void changed();

private:
    void set(const QString &number, Outcome outcome);

    QHash<QString, Outcome> m_outcomes;
    QStringList m_order; // the numbers in the order they came
    // Settled by the watch before the run said it handed them over.
    QHash<QString, Outcome> m_early;
};
