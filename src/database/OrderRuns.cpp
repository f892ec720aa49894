#include "OrderRuns.h"

#include <QTimer>

#include <utility>

OrderRuns::Hold::Hold(OrderRuns *runs) : m_runs(runs)
{
    if (runs)
        runs->begin();
}

OrderRuns::Hold &OrderRuns::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        m_runs = other.m_runs;
        other.m_runs = nullptr;
    }
    return *this;
}

void OrderRuns::Hold::release()
{
    if (OrderRuns *runs = m_runs.data()) {
        m_runs = nullptr;
        runs->end();
    }
}

void OrderRuns::whenIdle(const QString &key, std::function<void()> call)
{
    if (!call)
        return;
    if (!busy()) {
        call();
        return;
    }
    m_waiting.insert(key, std::move(call));
}

void OrderRuns::end()
{
    if (m_active > 0)
        --m_active;
    if (m_active > 0)
        return;
    emit idle();
    // Not from inside the run's own code: the run finishes what it was doing
    // (its last statements, its window) first.
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &OrderRuns::runWaiting);
}

void OrderRuns::runWaiting()
{
    if (busy())
        return; // a run began meanwhile: its end runs them
    const QMap<QString, std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (const std::function<void()> &call : waiting)
        call();
}
