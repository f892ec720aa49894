#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QDateTimeEdit;

// Date-time edits whose latest time is the last second of China's today (the
// gateway's day), as this machine's clock shows it. The latest is taken again
// whenever the clerk presses on or enters one of the edits and whenever the
// page asks (before each search): a page left open past China's midnight
// offers the new day, and an end that stood on the old latest time (a range
// up to today) moves on with it. The earliest time is taken when the edits
// are bound and when the page asks for the whole window again (its timer).
class ChinaDayEdits : public QObject
{
    Q_OBJECT

public:
    // earliest gives the earliest time the edits take, as of the moment it is
    // called (e.g. Clock::now() minus 15 days).
    ChinaDayEdits(const QList<QDateTimeEdit *> &starts, const QList<QDateTimeEdit *> &ends,
                  std::function<QDateTime()> earliest, QObject *parent);

    // The latest time as of now; the earliest stays.
    void refresh();
    // The earliest and the latest time as of now.
    void takeWindow();

    // Gives the edits the window [earliest, latest] without signals (an
    // invalid earliest keeps each edit's own); an end that stood on its old
    // latest time moves on to the new one.
    static void apply(const QList<QDateTimeEdit *> &starts, const QList<QDateTimeEdit *> &ends,
                      const QDateTime &earliest, const QDateTime &latest);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QList<QDateTimeEdit *> alive(const QList<QPointer<QDateTimeEdit>> &edits);

    QList<QPointer<QDateTimeEdit>> m_starts;
    QList<QPointer<QDateTimeEdit>> m_ends;
    std::function<QDateTime()> m_earliest;
};
