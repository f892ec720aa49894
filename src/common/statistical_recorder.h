#pragma once

#include <QHash>
#include <QMutex>

#include <functional>

// The process-wide usage counter. Pages add to an event's counter with
// addCount(); the counts of this process are kept in memory and every call is
// also handed to the sink, which the usage-statistics store installs to keep
// the daily counters (table of the user's database) and upload them.
//
// Event types: 0 create_order_save, 1 create_order_cancel, 2 batch_import_order,
// 3 model_download, 5 hk_tip_window_save, 6 hk_tip_window_cancel,
// 7 hk_tip_window_help.
class statistical_recorder
{
public:
    using Sink = std::function<void(int type)>;

    static statistical_recorder *instance();

    // Adds 1 to the counter of the event type and passes the event to the sink.
    void addCount(int type);

    // How often addCount(type) ran in this process.
    int count(int type) const;

    // Receives every addCount() after it was counted; an empty function removes it.
    void setSink(Sink sink);

private:
    statistical_recorder() = default;
    statistical_recorder(const statistical_recorder &) = delete;
    statistical_recorder &operator=(const statistical_recorder &) = delete;

    mutable QMutex m_mutex;
    QHash<int, int> m_counts;
    Sink m_sink;
};
