/*
 * Keeps a group of date-time edits inside a window that closes at the end of China's today. A
 * press on an edit or focus entering it reaches eventFilter(), which calls refresh() to renew the
 * upper bound, while construction and takeWindow() also ask m_earliest for the lower one. Both
 * paths end in apply().
 */
#include "ChinaDayEdits.h"

#include "common/ChinaDays.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QSignalBlocker>

ChinaDayEdits::ChinaDayEdits(const QList<QDateTimeEdit *> &starts,
                             const QList<QDateTimeEdit *> &ends,
                             std::function<QDateTime()> earliest, QObject *parent)
    : QObject(parent), m_earliest(std::move(earliest))
{
    for (QDateTimeEdit *e : starts)
        m_starts << e;
    for (QDateTimeEdit *e : ends)
        m_ends << e;
    for (QDateTimeEdit *e : starts + ends)
        e->installEventFilter(this);
    takeWindow();
}

QList<QDateTimeEdit *> ChinaDayEdits::alive(const QList<QPointer<QDateTimeEdit>> &edits)
{
    // Edits are held by QPointer, so one destroyed elsewhere simply drops out here.
    QList<QDateTimeEdit *> out;
    for (const QPointer<QDateTimeEdit> &e : edits)
        if (e)
            out << e.data();
    return out;
}

void ChinaDayEdits::refresh()
{
    apply(alive(m_starts), alive(m_ends), QDateTime(), ChinaDays::endOfToday());
}

void ChinaDayEdits::takeWindow()
{
    apply(alive(m_starts), alive(m_ends), m_earliest ? m_earliest() : QDateTime(),
          ChinaDays::endOfToday());
}

void ChinaDayEdits::apply(const QList<QDateTimeEdit *> &starts, const QList<QDateTimeEdit *> &ends,
                          const QDateTime &earliest, const QDateTime &latest)
{
    for (QDateTimeEdit *e : starts + ends) {
        const QSignalBlocker block(e);
        const bool follows = ends.contains(e);
        // Worked out before setDateTimeRange(), which replaces the old maximum and may clamp the
        // value.
        const QDateTime value = follows
                                    ? ChinaDays::followLatest(e->dateTime(), e->maximumDateTime(), latest)
                                    : e->dateTime();
        e->setDateTimeRange(earliest.isValid() ? earliest : e->minimumDateTime(), latest);
        if (value != e->dateTime())
            e->setDateTime(value);
    }
}

bool ChinaDayEdits::eventFilter(QObject *watched, QEvent *event)
{
    // Before the edit or its calendar takes the press: the latest of now.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        refresh();
    // The event is only observed: the base returns false, so the edit still receives it.
    return QObject::eventFilter(watched, event);
}
