#include "statistical_recorder.h"

#include <QMutexLocker>

statistical_recorder *statistical_recorder::instance()
{
    static statistical_recorder recorder;
    return &recorder;
}

void statistical_recorder::addCount(int type)
{
    Sink sink;
    {
        QMutexLocker lock(&m_mutex);
        ++m_counts[type];
        sink = m_sink;
    }
    // Called outside the lock: the sink may write to the database or count again.
    if (sink)
        sink(type);
}

int statistical_recorder::count(int type) const
{
    QMutexLocker lock(&m_mutex);
    return m_counts.value(type, 0);
}

void statistical_recorder::setSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}
