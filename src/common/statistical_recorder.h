#pragma once

#include "OrderExportInfo.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

// The process-wide recorder of usage events ("埋点"). Pages call it on the GUI
// thread when an event happens; each call adds to the current day's row of
// the user's database (tb_statistical, tb_statistical_export_order). Nothing
// is sent at that moment: statistical_commit uploads finished days.
//
// This library sits below the database layer, so the recorder writes through
// a store: the day-row operations of DatabaseOperator, which
// DatabaseOperator::attachStatisticalRecorder() installs. Without a store the
// events are dropped.
//
// Event types (addCount 0..8, addAmount 9 and 10): 0 create_order_save,
// 1 create_order_cancel, 2 batch_import_order, 3 model_download,
// 4 create_import_model, 5 hk_tip_window_save, 6 hk_tip_window_cancel,
// 7 hk_tip_window_help, 8 grap_order_times, 9 grap_order_total,
// 10 grap_print_times.
class statistical_recorder
{
public:
    // The day-row operations the recorder writes through; a missing one
    // drops its events.
    struct Store
    {
        std::function<void(int type)> incrementStatistic;
        std::function<void(int type, int amount)> addStatistic;
        std::function<void(const QString &name)> recordPrintBillType;
        std::function<void(const OrderExportInfo &info)> insertExportStatistic;
    };

    // Observer of addCount() calls, after they were stored (tests watch the
    // message boxes through it).
    using Sink = std::function<void(int type)>;

    static statistical_recorder *instance();

    // Adds 1 to today's counter of the event type (0..8).
    void addCount(int type);
    // Adds amount to today's counter of the event type (9 or 10).
    void addAmount(int type, int amount);
    // Today's print-template type name becomes the one of templateType; a
    // type without a name (8 and above) records nothing.
    void setPrintBillType(int templateType);
    // Stores one export under today's date; below 1 row nothing is stored.
    void addExportRecord(const OrderExportInfo &info);

    // The name of a print-template type, empty for a type without one.
    QString printBillTypeName(int templateType) const { return m_printTypeNames.value(templateType); }

    // Replaces the store; an empty Store drops every later event.
    void setStore(Store store);

    // How often addCount(type) ran in this process.
    int count(int type) const;
    // Receives every addCount() after it was stored; an empty function removes it.
    void setSink(Sink sink);

private:
    statistical_recorder();
    statistical_recorder(const statistical_recorder &) = delete;
    statistical_recorder &operator=(const statistical_recorder &) = delete;

    Store store() const;

    const QHash<int, QString> m_printTypeNames;
    mutable QMutex m_mutex;
    Store m_store;
    QHash<int, int> m_counts;
    Sink m_sink;
};
