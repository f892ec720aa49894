/*
 * Passes usage events to callbacks installed at run time and keeps an in-memory tally of the
 * counted ones. Each recording method copies the callbacks under the mutex, releases it, then
 * calls the matching one if it is set. Nothing is queued, so the store has to be installed before
 * the first event that should be kept.
 */
#include "statistical_recorder.h"

#include <QMutexLocker>

namespace {

QHash<int, QString> printTypeNames()
{
    return {
        {0, QStringLiteral("A4 Double")},
        {1, QStringLiteral("100mm*150mm")},
        {2, QStringLiteral("100mm*180mm")},
        {3, QStringLiteral("100mm*210mm")},
        {4, QStringLiteral("Secret_100mm*150mm")},
        {5, QStringLiteral("Secret_100mm*180mm")},
        {6, QStringLiteral("Secret_100mm*210mm")},
        {7, QStringLiteral("Secret_A4")},
    };
}

} // namespace

statistical_recorder::statistical_recorder() : m_printTypeNames(printTypeNames()) {}

statistical_recorder *statistical_recorder::instance()
{
    static statistical_recorder recorder;
    return &recorder;
}

statistical_recorder::Store statistical_recorder::store() const
{
    // The copy keeps the callbacks alive for the caller even if setStore() replaces them
    // meanwhile.
    QMutexLocker lock(&m_mutex);
    return m_store;
}

// The store and the sink are called outside the lock: they may write to the
// database, log, or record again.
void statistical_recorder::addCount(int type)
{
    const Store target = store();
    if (target.incrementStatistic)
        target.incrementStatistic(type);
    Sink sink;
    {
        QMutexLocker lock(&m_mutex);
        // Counted even without a store; operator[] starts a new type at 0.
        ++m_counts[type];
        sink = m_sink;
    }
    if (sink)
        sink(type);
}

void statistical_recorder::addAmount(int type, int amount)
{
    const Store target = store();
    if (target.addStatistic)
        target.addStatistic(type, amount);
}

void statistical_recorder::setPrintBillType(int templateType)
{
    // Type 7 gives "Secret_A4"; type 8 has no entry, so the name is empty and the store isn't
    // called.
    const QString name = printBillTypeName(templateType);
    if (name.isEmpty())
        return;
    const Store target = store();
    if (target.recordPrintBillType)
        target.recordPrintBillType(name);
}

void statistical_recorder::addExportRecord(const OrderExportInfo &info)
{
    if (info.orderRecords < 1)
        return;
    const Store target = store();
    if (target.insertExportStatistic)
        target.insertExportStatistic(info);
}

void statistical_recorder::setStore(Store store)
{
    QMutexLocker lock(&m_mutex);
    m_store = std::move(store);
}

int statistical_recorder::count(int type) const
{
    QMutexLocker lock(&m_mutex);
    // value() gives 0 for a type never counted, without inserting an entry.
    return m_counts.value(type, 0);
}

void statistical_recorder::setSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}
