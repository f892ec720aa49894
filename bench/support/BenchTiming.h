#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The best (smallest) of rounds runs of f, which returns the time of one run.
template <typename F>
double bestOf(int rounds, F f)
{
    double b = 1e18;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, f());
    return b;
}

// The longest pause of the GUI thread's event loop while it lives: a timer
// that fires every millisecond notes the gap since its last turn.
class GuiStallWatch
{
public:
    GuiStallWatch()
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { note(); });
        m_gap.start();
        m_ticker.start(1);
    }

    // The gap so far counted as well (the work just done before the loop).
    void note()
    {
        m_longest = std::max(m_longest, m_gap.nsecsElapsed());
        m_gap.restart();
    }

    double longestMs()
    {
        note();
        return m_longest / 1e6;
    }

private:
    QElapsedTimer m_gap;
    QTimer m_ticker;
    qint64 m_longest = 0;
};
