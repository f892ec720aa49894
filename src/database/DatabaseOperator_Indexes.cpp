// The speed-up indexes an older user's file gains after it opened, off the
// window's thread.
#include "DatabaseOperator.h"

#include "ReadLimit.h"
#include "ShortLockWait.h"

#include "common/ClientLog.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QMetaObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

// The first try again after a refusal, and the longest interval the tries
// grow to (a file held for long, a disk that stays full).
constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 60000;

bool indexPresent(const QSqlDatabase &db, const QString &name, bool *present)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("select 1 from sqlite_master where type = 'index' and name = ?")))
        return false;
    query.addBindValue(name);
    if (!query.exec())
        return false;
    *present = query.next();
    return true;
}

} // namespace

QString DatabaseOperator::lastOpenRefusal() const
{
    if (m_lastOpenFull)
        return diskFullText();
    return refusalReason(m_lastOpenError);
}

void DatabaseOperator::completeIndexesLater(const QVector<SchemaObject> &indexes)
{
    stopIndexBuilds();
    // Those the file lacks (a read of its list of objects).
    QSqlQuery query(connection(UserFile));
    QSet<QString> present;
    if (query.exec(QStringLiteral("select name from sqlite_master where type = 'index'"))) {
        while (query.next())
            present.insert(query.value(0).toString());
    }
    query.finish();
    for (const SchemaObject &index : indexes)
        if (!present.contains(index.name))
            m_owedIndexes << index;
    if (m_owedIndexes.isEmpty())
        return;
    m_indexRetryMs = kFirstRetryMs;
    startIndexBuild();
}

void DatabaseOperator::stopIndexBuilds()
{
    // A build under way ends with the later work of the file (endLaterWork);
    // what it reports then belongs to an earlier generation.
    ++m_indexGeneration;
    m_owedIndexes.clear();
    m_indexRefusalLogged.clear();
    if (m_indexTimer)
        m_indexTimer->stop();
}

void DatabaseOperator::startIndexBuild()
{
    if (m_owedIndexes.isEmpty())
        return;
    const QVector<SchemaObject> owed = m_owedIndexes;
    const quint64 generation = m_indexGeneration;
    writeUserFileLater([owed, generation](DatabaseOperator &store, const std::atomic<bool> &stop) {
        const IndexBuild build = store.buildIndexes(owed, stop);
        // Posted to the operator: gone with it when it is destroyed first.
        QMetaObject::invokeMethod(
            &store, [&store, generation, build] { store.indexBuildEnded(generation, build); },
            Qt::QueuedConnection);
    });
}

DatabaseOperator::IndexBuild DatabaseOperator::buildIndexes(const QVector<SchemaObject> &indexes,
                                                            const std::atomic<bool> &stop)
{
    IndexBuild build;
    build.remaining = indexes;
    const QSqlDatabase db = userDatabase();
    if (!db.isOpen()) {
        build.refusal = db.lastError();
        return build;
    }
    const SqlCipherDriver *driver = sqlCipherDriver(db);
    // Another program's hold refuses the build at once: it goes again later.
    const ShortLockWait shortWait(db);
    while (!build.remaining.isEmpty() && !stop.load()) {
        const SchemaObject index = build.remaining.first();
        bool present = false;
        if (!indexPresent(db, index.name, &present)) {
            build.refusal = db.lastError();
            return build;
        }
        if (present) {
            build.remaining.removeFirst();
            continue;
        }
        bool gaveWay = false;
        QSqlQuery query(db);
        bool made = false;
        {
            // A window or a worker that waits for the file's lock goes first:
            // the index is made again once the file is free.
            ReadLimit limit(db, -1, [&] {
                if (stop.load())
                    return true;
                gaveWay = driver && driver->othersWaitForLock();
                return gaveWay;
            });
            made = query.exec(index.statement);
        }
        if (made) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
                       QStringLiteral("用户数据库索引已建立：") + index.name);
            build.remaining.removeFirst();
            continue;
        }
        if (stop.load())
            return build;
        if (gaveWay) {
            build.gaveWay = true;
            return build;
        }
        const QSqlError error = query.lastError();
        if (refusalReason(error).isEmpty()) {
            // Not the file's state but the statement: trying again would fail
            // the same way. The file works without the index.
            CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                       QStringLiteral("用户数据库索引未能建立，不再重试：") + index.name + QStringLiteral("，")
                           + error.text());
            build.remaining.removeFirst();
            continue;
        }
        build.refusal = error;
        return build;
    }
    return build;
}

void DatabaseOperator::indexBuildEnded(quint64 generation, const IndexBuild &build)
{
    if (generation != m_indexGeneration)
        return;
    m_owedIndexes = build.remaining;
    if (m_owedIndexes.isEmpty()) {
        // The window's connection reads the file's schema again now (a read
        // checks it), so that what it asks of it knows the new indexes.
        QSqlQuery refresh(connection(UserFile));
        refresh.exec(QStringLiteral("select count(*) from sqlite_master"));
        if (!m_indexRefusalLogged.isEmpty())
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
                       QStringLiteral("用户数据库索引已全部建立"));
        m_indexRefusalLogged.clear();
        emit owedIndexesMade();
        return;
    }
    ++m_indexBuildRefusals;
    int delay = kFirstRetryMs;
    if (!build.gaveWay) {
        // Told once for each cause, as the store answered (never a busy file
        // as a full disk).
        const QString cause = isDiskFull(build.refusal) ? QString::fromUtf8(kDiskFullSource)
                                                        : build.refusal.text();
        if (cause != m_indexRefusalLogged) {
            m_indexRefusalLogged = cause;
            CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                       QStringLiteral("用户数据库索引暂未建立（%1 个），稍后重试：%2")
                           .arg(m_owedIndexes.size())
                           .arg(cause));
        }
        delay = m_indexRetryMs;
        m_indexRetryMs = qMin(m_indexRetryMs * 2, kLongestRetryMs);
    }
    if (!m_indexTimer) {
        m_indexTimer = new QTimer(this);
        m_indexTimer->setSingleShot(true);
        connect(m_indexTimer, &QTimer::timeout, this, &DatabaseOperator::startIndexBuild);
    }
    m_indexTimer->start(delay);
}
