#include "BatchImportRun.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrentRun>

#include "BatchImportFeed.h"
#include "BatchImportParser.h"
#include "BatchImportRules.h"
#include "OverseasImportParser.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "database/OrderGatewayTime.h"
#include "database/OrderRecord.h"

BatchImportRun::BatchImportRun() = default;

BatchImportRun::~BatchImportRun() = default;

namespace {
const char *const kSaveFailed =
    QT_TRANSLATE_NOOP("OrderBatchImportDialog", "订单保存失败，请重新导入！");
} // namespace

QString BatchImportRun::saveFailedText()
{
    return QCoreApplication::translate("OrderBatchImportDialog", kSaveFailed);
}

QString BatchImportRun::diskFullText()
{
    return QCoreApplication::translate("OrderBatchImportDialog", "订单保存失败，未导入任何订单。")
           + QLatin1Char('\n') + DatabaseOperator::diskFullText();
}

QString BatchImportRun::storeFailedText() const
{
    if (db && db->userFileFull())
        return diskFullText();
    // A busy or read-only file told in the clerk's words as well.
    return db ? db->refusalText(saveFailedText()) : saveFailedText();
}

QString BatchImportRun::saveFailedReason()
{
    return QString::fromUtf8(kSaveFailed);
}

QString BatchImportRun::readFailedText() const
{
    if (feed && feed->limitHit().isSet())
        return limitText(feed->limitHit());
    QString text = QCoreApplication::translate("OrderBatchImportDialog",
                                               "导入文件读取失败，未导入任何订单！");
    // A CSV quote left open is named with its row.
    if (feed && !feed->reason().isEmpty())
        text += QLatin1Char('\n') + feed->reason();
    return text;
}

QString BatchImportRun::limitText(const WorkbookLimitHit &hit)
{
    switch (hit.kind) {
    case WorkbookLimitHit::Part:
        return QCoreApplication::translate("OrderBatchImportDialog",
                                           "导入文件超出读取上限：%1 大于 %2 MB，未导入任何订单！")
            .arg(hit.part)
            .arg(hit.limit >> 20);
    case WorkbookLimitHit::Row:
        return QCoreApplication::translate("OrderBatchImportDialog",
                                           "导入文件超出读取上限：%1 大于 %2 MB，未导入任何订单！")
            .arg(QCoreApplication::translate("OrderBatchImportDialog", "%1 第%2行")
                     .arg(hit.part)
                     .arg(hit.row))
            .arg(hit.limit >> 20);
    case WorkbookLimitHit::Cell:
        return QCoreApplication::translate(
                   "OrderBatchImportDialog",
                   "导入文件超出读取上限：%1 多于 %2 个字符，未导入任何订单！")
            .arg(hit.part + QLatin1Char(' ') + hit.cell)
            .arg(hit.limit);
    case WorkbookLimitHit::Count:
        return QCoreApplication::translate(
                   "OrderBatchImportDialog",
                   "导入文件超出读取上限：%1 多于 %2 个单元格或文本，未导入任何订单！")
            .arg(hit.part)
            .arg(hit.limit);
    case WorkbookLimitHit::None:
        break;
    }
    return QString();
}

int BatchImportRun::importedCount() const
{
    return committed ? orderCount - failedOrders.size() : 0;
}

void BatchImportRun::cancel()
{
    m_cancelled = true;
    if (feed)
        feed->stop();
}

void BatchImportRun::emitProgress(int value)
{
    if (value == m_lastProgress)
        return;
    m_lastProgress = value;
    if (progress)
        progress(value);
}

bool BatchImportRun::takeRows(int max, ImportRows *out, double *position)
{
    if (feed)
        return feed->take(max, out, position);
    const int n = std::min(max, rows.size() - m_rowsTaken);
    if (n <= 0)
        return false;
    for (int i = 0; i < n; ++i)
        out->append(std::move(rows[m_rowsTaken + i]));
    m_rowsTaken += n;
    *position = double(m_rowsTaken) / rows.size();
    return true;
}

bool BatchImportRun::parse(ImportRows &chunk, ImportOrders &out, QString &error) const
{
    const ImportTemplateCopy *tpl = importTemplate ? &*importTemplate : nullptr;
    if (tpl && tpl->overseas) {
        if (standardOverseas)
            return parseStandardOverseasRows(chunk, tpl, lookups, out, error);
        return parseOverseasRows(chunk, tpl, lookups, out, error);
    }
    return parseDomesticRows(chunk, tpl, lookups, out, error);
}

void BatchImportRun::checkAhead(ImportOrders &slice, std::vector<char> &ready) const
{
    // The checks read only the order and the lookups, which no one changes
    // while the run goes on: they are made beside the storing of the slice
    // before, with the verdicts kept for the storing thread.
    ready.assign(slice.size(), NotChecked);
    for (size_t i = 0; i < slice.size(); ++i) {
        OrderRecord &order = *slice[i];
        if (!checkDomesticOrder(order, lookups))
            continue;
        ready[i] = prepareDomesticOrder(order, lookups) ? Prepared : Checked;
    }
}

void BatchImportRun::run()
{
    orders.clear();
    failedOrders.clear();
    railCandidates.clear();
    cleanedFields.clear();
    cleanedCount = 0;
    failure.clear();
    orderCount = 0;
    storedCount = 0;
    committed = false;
    m_lastProgress = -1;
    m_rowsTaken = 0;
    lookups.loadTables(db);

    const int headerRows = importTemplate ? std::max(importTemplate->startRow, 0) : 0;
    ImportRows chunk;
    double position = 0;
    takeRows(headerRows + kFirstSliceRows, &chunk, &position);
    if (feed && feed->failed()) {
        // The file ended in a fault before the first slice was whole: that
        // is the reason, not what the rows before it lack.
        parsed = true;
        failure = readFailedText();
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[批量导入] 文件读取失败: %1").arg(feed->errorString()));
        return;
    }
    // The header rows as wide as the widest of them, as a sheet's used
    // range has them; they go in front of every later slice.
    int width = 0;
    for (int i = 0; i < std::min(headerRows, chunk.size()); ++i)
        width = std::max(width, chunk.at(i).size());
    for (int i = 0; i < std::min(headerRows, chunk.size()); ++i) {
        while (chunk[i].size() < width)
            chunk[i].append(QString());
    }
    const ImportRows header = chunk.mid(0, headerRows);
    const int firstRow = feed ? feed->firstRow() : 0;

    ImportOrders slice;
    parsed = parse(chunk, slice, parseError);
    if (!parsed)
        return;

    const bool overseas = importTemplate && importTemplate->overseas;
    const bool rail =
        !overseas && lookups.hasFeature(GlobalData::Feature_HighSpeedRail) && isRailCandidate;

    // One transaction for the whole file, begun before the first order is
    // checked: when it cannot begin, nothing is checked or stored.
    QSqlDatabase connection = db ? db->userDatabase() : QSqlDatabase();
    QSqlQuery pragma(connection);
    QVariant usualCache;
    if (db) {
        if (pragma.exec(QStringLiteral("PRAGMA cache_size")) && pragma.next())
            usualCache = pragma.value(0);
        // Room for 64 MiB of pages while the rows go in.
        if (usualCache.isValid())
            pragma.exec(QStringLiteral("PRAGMA cache_size = -65536"));
        if (!connection.transaction()) {
            failure = QCoreApplication::translate("OrderBatchImportDialog",
                                                  "无法开始保存订单（数据库正被占用或不可写），"
                                                  "未导入任何订单，请稍后重新导入！");
            CLIENT_LOG(
                "错误", LogModule::kPrint,
                QStringLiteral("[批量导入] 事务无法开始: %1").arg(connection.lastError().text()));
        }
    }
    const auto restoreCache = [&] {
        if (usualCache.isValid())
            pragma.exec(QStringLiteral("PRAGMA cache_size = %1").arg(usualCache.toLongLong()));
    };
    if (!failure.isEmpty()) {
        restoreCache();
        return;
    }
    if (db)
        db->clearUserFileWriteError();
    // The rows after it are the import's: the gateway's time goes beside them.
    const qint64 ordersBefore = db ? OrderGatewayTime::lastSeqId(connection) : -1;
    // The transaction is gone when SQLite rolled it back after a failed
    // write (a full disk once its pages spilled into the log): the import
    // ends there, whole or nothing.
    bool lost = false;
    // The result shows once the rows are committed (and the run logged);
    // copying the log into the file follows on a thread of its own.
    std::optional<DatabaseOperator::DeferredCheckpoints> deferred;
    if (db)
        deferred.emplace(connection);

    double before = 0;
    // The verdicts of the slice's domestic orders when they were checked on
    // the thread that parsed them; empty: checked here, one after the other.
    std::vector<char> ready;
    int taken = chunk.size(); // rows of the file taken so far
    int offset = 0;           // table row of the chunk's row 0
    // The next slice is taken and parsed on another thread while this one is
    // checked and stored.
    struct Next
    {
        ImportRows chunk;
        ImportOrders orders;
        double position = 0;
        bool taken = false;
        bool parsed = false;
        QString error;
        std::vector<char> ready; // domestic orders checked and prepared ahead
    };
    for (;;) {
        Next next;
        next.chunk = header;
        QFuture<void> coming = QtConcurrent::run([this, &next, overseas] {
            next.taken = takeRows(kSliceRows, &next.chunk, &next.position);
            if (next.taken)
                next.parsed = parse(next.chunk, next.orders, next.error);
            if (next.parsed && !overseas)
                checkAhead(next.orders, next.ready);
        });
        const int n = static_cast<int>(slice.size());
        const bool whole = before <= 0 && position >= 1;
        for (int i = 0; i < n && !m_cancelled.load(std::memory_order_relaxed); ++i) {
            std::unique_ptr<OrderRecord> &owned = slice[static_cast<size_t>(i)];
            OrderRecord &order = *owned;
            emitProgress(whole ? 100 * i / n : int(100 * (before + (position - before) * i / n)));
            if (!order.importCleanedFields.isEmpty()) {
                const int row = firstRow + offset + order.importRow + 1;
                for (const QString &title : qAsConst(order.importCleanedFields)) {
                    if (++cleanedCount <= kMaxCleanedListed)
                        cleanedFields
                            << QCoreApplication::translate("OrderBatchImportDialog", "第%1行 %2")
                                   .arg(row)
                                   .arg(title);
                }
            }
            bool keep = false;
            bool valid;
            if (overseas)
                valid = !checkOverseas || checkOverseas(order, lookups);
            else if (ready.empty())
                valid = checkDomesticOrder(order, lookups);
            else
                valid = ready[size_t(i)] != NotChecked;
            if (!valid) {
                failedOrders << &order;
                keep = true;
            } else if (overseas) {
                prepareOverseasOrder(order, lookups);
            } else if (ready.empty() ? !prepareDomesticOrder(order, lookups)
                                     : ready[size_t(i)] != Prepared) {
                failedOrders << &order;
                keep = true;
            } else if (rail && isRailCandidate(order)) {
                railCandidates << &order;
                keep = true;
            }
            if (!keep) {
                if (db && db->saveOrder(&order, false, false)) {
                    ++storedCount;
                } else if (db && db->userFileWriteLost()) {
                    // Not the order's fault: nothing of the import is kept.
                    lost = true;
                    break;
                } else {
                    order.importErrorText = saveFailedReason();
                    failedOrders << &order;
                    keep = true;
                }
            }
            if (keep)
                orders.push_back(std::move(owned));
        }
        orderCount += n;
        slice.clear();
        ready.clear();

        // The next slice, parsed behind the header rows.
        coming.waitForFinished();
        if (lost) {
            failure = storeFailedText();
            CLIENT_LOG("错误", LogModule::kPrint,
                       QStringLiteral("[批量导入] 订单保存失败，导入停止: %1")
                           .arg(db->userFileWriteError().text()));
            break;
        }
        if (!next.taken || !next.parsed || m_cancelled)
            break;
        before = position;
        position = next.position;
        offset = taken - headerRows;
        taken += next.chunk.size() - headerRows;
        slice = std::move(next.orders);
        ready = std::move(next.ready);
    }
    if (!lost && feed && feed->failed()) {
        failure = readFailedText();
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[批量导入] 文件读取失败: %1").arg(feed->errorString()));
    }

    // The file counts as imported with its orders, in their transaction.
    if (db && failure.isEmpty() && !m_cancelled && !fileMd5.isEmpty()
        && !db->recordImport(fileMd5))
        failure = storeFailedText();
    if (db) {
        committed = failure.isEmpty() && !m_cancelled
                    && OrderGatewayTime::note(connection, ordersBefore, GatewayClock::now())
                    && connection.commit();
        if (!committed) {
            connection.rollback();
            if (m_cancelled) {
                CLIENT_LOG("运行", LogModule::kPrint,
                           QStringLiteral("[批量导入] 导入已停止，事务已回滚"));
            } else {
                if (failure.isEmpty())
                    failure = storeFailedText();
                CLIENT_LOG("错误", LogModule::kPrint,
                           QStringLiteral("[批量导入] 订单保存失败，事务已回滚"));
            }
        }
    }
    restoreCache();
    if (!committed) {
        storedCount = 0;
        railCandidates.clear();
    }
    emitProgress(100);

    if (cleanedCount > 0)
        CLIENT_LOG("运行", LogModule::kPrint,
                   QStringLiteral("[批量导入] 已去除基本平面以外的字符, 共%1处: %2")
                       .arg(cleanedCount)
                       .arg(cleanedFields.join(QStringLiteral("; "))));
    const int bad = orderCount - importedCount();
    const QString line =
        QStringLiteral("[批量导入] 订单导入完成, 总共: %1, 成功导入: %2, 失败数: %3")
            .arg(orderCount)
            .arg(orderCount - bad)
            .arg(bad);
    CLIENT_LOG("运行", LogModule::kPrint, line);
    if (db)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(db->appendDbLog(line));
    deferred.reset();
    if (committed)
        db->checkpointUserFileLater();
}
