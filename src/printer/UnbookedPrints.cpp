#include "UnbookedPrints.h"

#include "PrintRunPlan.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

UnbookedPrints *UnbookedPrints::instance()
{
    static UnbookedPrints *prints = [] {
        auto *p = new UnbookedPrints;
        p->m_retry.setInterval(kRetryMs);
        QObject::connect(&p->m_retry, &QTimer::timeout, p, [p] {
            if (!p->m_db || p->book(p->m_db))
                p->m_retry.stop();
        });
        return p;
    }();
    return prints;
}

QString UnbookedPrints::fileOf(DatabaseOperator *db)
{
    return db ? DatabaseOperator::userDatabasePath(db->userName()) : QString();
}

void UnbookedPrints::retryLater(DatabaseOperator *db)
{
    m_db = db;
    if (!m_retry.isActive())
        m_retry.start();
}

void UnbookedPrints::addLabel(DatabaseOperator *db, const Label &label)
{
    if (!db)
        return;
    m_labels << HeldLabel{fileOf(db), label};
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[打印操作] 面单已打印，记录待磁盘有空间后补记：")
                   + (label.waybillNo.isEmpty() ? QString::number(label.seqId) : label.waybillNo));
    retryLater(db);
}

void UnbookedPrints::addRun(DatabaseOperator *db, const PrintHistoryRecord &history,
                            const QList<PrintCheckRecord> &checks, const QString &userName)
{
    if (!db)
        return;
    m_runs << HeldRun{fileOf(db), history, checks, userName};
    retryLater(db);
}

bool UnbookedPrints::book(DatabaseOperator *db)
{
    const QString file = fileOf(db);
    if (file.isEmpty())
        return !isHeld(db);
    for (int i = 0; i < m_labels.size();) {
        if (m_labels.at(i).filePath != file) {
            ++i;
            continue;
        }
        const Label &l = m_labels.at(i).label;
        const bool booked =
            l.seqId >= 0 ? printrun::recordPrintedRow(db, l.tableName, l.seqId, l.printTime)
                         : printrun::recordPrintedWaybill(db, l.tableName, l.waybillNo, l.printTime);
        if (!booked)
            return false;
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("[打印操作] 已补记打印状态：")
                       + (l.waybillNo.isEmpty() ? QString::number(l.seqId) : l.waybillNo));
        m_labels.removeAt(i);
    }
    for (int i = 0; i < m_runs.size();) {
        if (m_runs.at(i).filePath != file) {
            ++i;
            continue;
        }
        const HeldRun &run = m_runs.at(i);
        if (PrintRunPages::storeRun(db, run.history, run.checks, run.userName) < 1)
            return false;
        m_runs.removeAt(i);
    }
    return true;
}

QStringList UnbookedPrints::labels(DatabaseOperator *db) const
{
    const QString file = fileOf(db);
    QStringList out;
    for (const HeldLabel &held : m_labels) {
        if (held.filePath == file)
            out << held.label.waybillNo;
    }
    return out;
}

QStringList UnbookedPrints::allLabels() const
{
    QStringList out;
    for (const HeldLabel &held : m_labels)
        out << held.label.waybillNo;
    return out;
}

bool UnbookedPrints::isHeld(DatabaseOperator *db) const
{
    const QString file = fileOf(db);
    for (const HeldLabel &held : m_labels)
        if (held.filePath == file)
            return true;
    for (const HeldRun &held : m_runs)
        if (held.filePath == file)
            return true;
    return false;
}

void UnbookedPrints::clear()
{
    m_labels.clear();
    m_runs.clear();
    m_retry.stop();
}
