/*
 * Merges two streams of news about a run's orders: what the run says it handed over or could not
 * print, and what the job watch settles. Either may come first for an order, so settlings of
 * orders not yet known are parked in m_early until addHandedOver asks for them. begin() must come
 * before each run.
 */
#include "PrintRunTally.h"

#include "PrintJobWatch.h"

PrintRunTally::PrintRunTally()
{
    connect(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled, this, &PrintRunTally::settle);
}

void PrintRunTally::begin()
{
    m_outcomes.clear();
    m_order.clear();
    // Dropped as well, or a settling left from an earlier run would decide an order printed again
    // under the same number.
    m_early.clear();
}

void PrintRunTally::set(const QString &number, Outcome outcome)
{
    // An order keeps its first position when its outcome changes; the hash itself has no order.
    if (!m_outcomes.contains(number))
        m_order << number;
    m_outcomes.insert(number, outcome);
}

void PrintRunTally::addHandedOver(const QStringList &numbers, const QStringList &followed)
{
    if (numbers.isEmpty())
        return;
    for (const QString &number : numbers) {
        // A parked settling outranks followed, since no second one need come to end the waiting.
        const auto early = m_early.constFind(number);
        if (early != m_early.cend())
            set(number, *early);
        else
            set(number, followed.contains(number) ? Outcome::Waiting : Outcome::Printed);
    }
    emit changed();
}

void PrintRunTally::addNotPrinted(const QStringList &numbers)
{
    if (numbers.isEmpty())
        return;
    for (const QString &number : numbers)
        set(number, Outcome::NotPrinted);
    emit changed();
}

void PrintRunTally::settle(const QStringList &printed, const QStringList &notPrinted,
                           const QStringList &unconfirmed)
{
    bool moved = false;
    // Printed and NotPrinted are final here, so a late or repeated settling changes nothing;
    // Unconfirmed can still move to either of them.
    const auto apply = [&](const QStringList &numbers, Outcome outcome) {
        for (const QString &number : numbers) {
            const auto it = m_outcomes.find(number);
            if (it == m_outcomes.end()) {
                m_early.insert(number, outcome);
            } else if (*it == Outcome::Waiting
                       || (*it == Outcome::Unconfirmed && outcome != Outcome::Unconfirmed)) {
                // Waiting in the queue, or for the clerk's answer.
                *it = outcome;
                moved = true;
            }
        }
    };
    apply(printed, Outcome::Printed);
    apply(notPrinted, Outcome::NotPrinted);
    apply(unconfirmed, Outcome::Unconfirmed);
    // One signal for the whole call, and none if only m_early grew.
    if (moved)
        emit changed();
}

int PrintRunTally::count(Outcome outcome) const
{
    int n = 0;
    for (const Outcome o : m_outcomes)
        n += o == outcome ? 1 : 0;
    return n;
}

QStringList PrintRunTally::numbers(Outcome outcome) const
{
    QStringList out;
    // Walks m_order so that the list comes out in the order the numbers arrived.
    for (const QString &number : m_order)
        if (m_outcomes.value(number) == outcome)
            out << number;
    return out;
}
