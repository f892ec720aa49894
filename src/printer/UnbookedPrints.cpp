#include "UnbookedPrints.h"

#include "OwedRunParts.h"
#include "PrintJobWatch.h"
#include "PrintRunPlan.h"
#include "PrintedOrderStore.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <sqlcipher/sqlite3.h>

namespace {

// Why the file refused a write, in the log's words (Chinese, as each of its
// lines): a busy file is named busy, and only a full disk waits for room.
QString refusedBecause(const QSqlError &error)
{
    if (isDiskFull(error))
        return QStringLiteral("磁盘空间已满");
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
        return QStringLiteral("数据文件正被其他程序占用");
    if (ok && (code == SQLITE_READONLY || code == SQLITE_PERM))
        return QStringLiteral("数据文件不允许写入");
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("数据文件未能写入") : text;
}

} // namespace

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
    PrintedOrder order;
    order.filePath = db->userDatabase().databaseName();
    order.tableName = label.tableName;
    order.seqId = label.seqId;
    order.number = label.waybillNo;
    order.printTime = label.printTime;
    order.countTime = ChinaTime::fromLocalText(label.printTime);
    order.labels = QStringList{label.waybillNo};
    addOrder(db, order);
}

void UnbookedPrints::addOrder(DatabaseOperator *db, const PrintedOrder &order)
{
    if (!db)
        return;
    m_labels << HeldLabel{fileOf(db), order};
    // The booking the file just refused says why (its connection's last
    // failed write): retried until the file takes it.
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[打印操作] 面单已打印，记录未能写入（%1），待可写入后补记：")
                       .arg(refusedBecause(db->userFileWriteError()))
                   + (order.number.isEmpty() ? QString::number(order.seqId) : order.number));
    retryLater(db);
}

void UnbookedPrints::addRunPart(DatabaseOperator *db, const OwedRunPart &part)
{
    if (!db)
        return;
    const OwedRunParts::ShortLockWait brief(db->userDatabase());
    if (!OwedRunParts::keep(db->userDatabase(), part)) {
        m_runs << HeldRun{fileOf(db), part};
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[打印操作] 打印记录未能保存，待可写入后补记：")
                       + part.counts.printTime);
    }
    retryLater(db);
}

bool UnbookedPrints::book(DatabaseOperator *db)
{
    const QString file = fileOf(db);
    if (file.isEmpty())
        return !isHeld(db);
    // The window does not wait for a file another program holds: what the
    // user's file or SysConfig.db refuses after a short wait stays held (or
    // owed) for the next retry, and the job watch's thread writes the owed
    // parts as well.
    const OwedRunParts::ShortLockWait userBrief(db->userDatabase());
    const OwedRunParts::ShortLockWait systemBrief(db->systemDatabase());
    // The traceability records of the orders settled here, written to the
    // file with their bookings, in one report.
    bool traced = false;
    const auto report = [db, &traced] {
        if (!traced)
            return;
        PrintJobWatch::instance()->start(db);
        PrintJobWatch::instance()->reportPendingTrace();
    };
    for (int i = 0; i < m_labels.size();) {
        if (m_labels.at(i).filePath != file) {
            ++i;
            continue;
        }
        PrintedOrder order = m_labels.at(i).order;
        if (!PrintedOrderStore::book(db->userDatabase(), order, true)) {
            report();
            return false;
        }
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("[打印操作] 已补记打印状态：")
                       + (order.number.isEmpty() ? QString::number(order.seqId) : order.number));
        m_labels.removeAt(i);
        // Its jobs are followed from now on (the queue keeps their states),
        // and its traceability record goes when they printed. Without jobs
        // to follow it printed when it went: its record, written with its
        // booking, goes now.
        if (!order.jobs.isEmpty()) {
            PrintJobWatch::instance()->start(db);
            PrintJobWatch::instance()->follow(order);
        } else if (order.trace) {
            traced = true;
        }
    }
    report();
    for (int i = 0; i < m_runs.size();) {
        if (m_runs.at(i).filePath != file) {
            ++i;
            continue;
        }
        if (!OwedRunParts::keep(db->userDatabase(), m_runs.at(i).part))
            return false;
        m_runs.removeAt(i);
    }
    return OwedRunParts::apply(db->userDatabase(), db->systemDatabase());
}

QStringList UnbookedPrints::labels(DatabaseOperator *db) const
{
    const QString file = fileOf(db);
    QStringList out;
    for (const HeldLabel &held : m_labels) {
        if (held.filePath == file)
            out << held.order.number;
    }
    return out;
}

QStringList UnbookedPrints::allLabels() const
{
    QStringList out;
    for (const HeldLabel &held : m_labels)
        out << held.order.number;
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
    return db && OwedRunParts::count(db->userDatabase()) > 0;
}

QStringList UnbookedPrints::heldRunTimes() const
{
    QStringList times;
    const auto add = [&times](const OwedRunPart &part) {
        if (!times.contains(part.counts.printTime))
            times << part.counts.printTime;
    };
    for (const HeldLabel &held : m_labels)
        for (const OwedRunPart &part : held.order.owed)
            add(part);
    for (const HeldRun &held : m_runs)
        add(held.part);
    return times;
}

bool UnbookedPrints::holdsRun(int runKey) const
{
    for (const HeldLabel &held : m_labels)
        if (held.order.runKey == runKey)
            return true;
    return false;
}

QList<OwedRunPart> UnbookedPrints::heldParts(DatabaseOperator *db, const QString &runGroup) const
{
    const QString file = fileOf(db);
    QList<OwedRunPart> parts;
    if (runGroup.isEmpty())
        return parts;
    for (const HeldLabel &held : m_labels)
        if (held.filePath == file)
            for (const OwedRunPart &part : held.order.owed)
                if (part.runGroup == runGroup)
                    parts << part;
    for (const HeldRun &held : m_runs)
        if (held.filePath == file && held.part.runGroup == runGroup)
            parts << held.part;
    return parts;
}

void UnbookedPrints::clear()
{
    m_labels.clear();
    m_runs.clear();
    m_retry.stop();
}
