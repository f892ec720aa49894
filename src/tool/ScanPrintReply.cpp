// The scan-print page's handling of a lookup reply: the orders of the reply
// are stored in scan_order_waybill, then printed at once (逐单打印) or
// selected for the print button (连续打印).
#include "ScanPrintWidget.h"

#include "ScanPrintRules.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "communication/ListPage.h"
#include "database/HeldPrintState.h"
#include "database/OrderRecord.h"
#include "print/ServerOrderJson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

QList<int> ScanPrintWidget::storeReplyOrders(const QJsonArray &orders, int *withoutNumber,
                                             QStringList *refused)
{
    // An emptying the file refused at the start is done before the first
    // order is stored: the table holds the orders scanned on this page.
    if (!m_emptied)
        m_emptied = emptyTable();

    // Masking always applies to the scanned orders; dimensions are numbers
    // with one decimal and the call time is not taken.
    const OrderMaskFlags mask =
        OrderMaskFlags::fromDigits(GlobalData::instance()->childEncrypt(), true);
    ServerOrderOptions options;
    options.numericDimensions = true;
    options.readCallTime = false;

    // Convert first, then look every number up at once: one pass over the
    // table for the whole reply instead of one per order.
    std::vector<std::unique_ptr<OrderRecord>> records;
    QSet<QPair<QString, QString>> seen;
    QStringList numbers;
    for (const QJsonValue &value : orders) {
        auto record = OrderRecord::createComplete();
        orderFromServerJson(*record, value.toObject(), mask, options);
        // An order without its number (null, "", an object) names no row: it
        // would be found as, and printed for, a row without a number.
        if (record->waybillNo.isEmpty()) {
            ++*withoutNumber;
            continue;
        }
        const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
        if (seen.contains(key))
            continue; // the same order twice in one reply
        seen.insert(key);
        if (!numbers.contains(record->waybillNo))
            numbers << record->waybillNo;
        records.push_back(std::move(record));
    }
    // waybill_no -> (count, seq_id). A lookup that fails counts as "not stored".
    QHash<QString, QPair<int, int>> stored;
    constexpr int kChunk = 500;
    for (int first = 0; first < numbers.size(); first += kChunk) {
        const QStringList part = numbers.mid(first, kChunk);
        QStringList marks;
        QVariantList values;
        for (const QString &n : part) {
            marks << QStringLiteral("?");
            values << n;
        }
        const DatabaseOperator::Rows rows = m_db->query(
            QStringLiteral(
                "select waybill_no, count(), seq_id from scan_order_waybill where waybill_no in "
                "(%1) group by waybill_no")
                .arg(marks.join(QLatin1Char(','))),
            values, false);
        for (const QList<QVariant> &row : rows)
            if (row.size() >= 3)
                stored.insert(row.at(0).toString(),
                              qMakePair(row.at(1).toInt(), row.at(2).toInt()));
    }

    // The numbers the table held before this reply.
    const QHash<QString, QPair<int, int>> before = stored;
    QList<int> toPrint;
    // Each order is stored in a transaction of its own (a savepoint inside
    // this one), whole or not at all; one commit for the reply.
    const bool committed = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        for (const std::unique_ptr<OrderRecord> &record : records) {
            const auto found = stored.constFind(record->waybillNo);
            if (found != stored.constEnd() && found->first == 1) {
                if (m_printMode == ScanPrintRules::PrintEach)
                    toPrint << found->second;
                continue;
            }
            bool taken = false;
            // Whole or nothing: taken tells.
            refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
                // The gateway knows a print only once its count arrived: an
                // order printed here whose jobs are followed or whose count
                // waits is stored with the print state the program holds.
                bool held = false;
                bool read = true;
                const HeldPrintState::Row state = HeldPrintState::scanned(
                    m_db->userDatabase(), record->waybillNo, &held, &read);
                if (held) {
                    record->printStatus = state.printStatus.toInt();
                    record->printTime = state.printTime.toString();
                }
                taken = read && m_db->saveOrder(record.get(), true, false)
                        && (!held || record->waybillType != 0
                            || HeldPrintState::dropScanned(m_db->userDatabase(),
                                                           record->waybillNo));
                if (!taken)
                    CLIENT_LOG("错误", "工具箱", QStringLiteral("扫描数据插入数据库失败"));
                return taken;
            }));
            m_header->setChecked(false);
            if (!taken) {
                refused->append(record->waybillNo);
                continue;
            }
            // The row writer keeps only orders of waybill type 0 and reports
            // the others as written without a row: the newest row is then
            // some earlier order, never this one.
            if (record->waybillType == 0) {
                const DatabaseOperator::Rows last = m_db->query(
                    QStringLiteral("select max(seq_id) from scan_order_waybill;"), false);
                if (!last.isEmpty() && !last.first().isEmpty() && !last.first().first().isNull()) {
                    const int seqId = last.first().first().toInt();
                    toPrint << seqId;
                    stored.insert(record->waybillNo, qMakePair(1, seqId));
                }
            }
        }
        return true;
    });
    // A reply the file did not keep (its transaction refused or not
    // committed) has stored nothing; the orders stored before are there to
    // print.
    if (!committed) {
        CLIENT_LOG("错误", "工具箱", QStringLiteral("扫描数据插入数据库失败"));
        toPrint.clear();
        refused->clear();
        for (const std::unique_ptr<OrderRecord> &record : records) {
            const auto found = before.constFind(record->waybillNo);
            if (found != before.constEnd() && found->first == 1) {
                if (m_printMode == ScanPrintRules::PrintEach)
                    toPrint << found->second;
            } else if (!refused->contains(record->waybillNo)) {
                refused->append(record->waybillNo);
            }
        }
    }
    return toPrint;
}

QString ScanPrintWidget::seqIdNumber(int seqId)
{
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral("select waybill_no from scan_order_waybill where seq_id = ?"), {seqId},
        false);
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first().toString();
}

void ScanPrintWidget::tellNotPrinted(const QStringList &numbers, bool stored)
{
    const QString list = numbers.join(tr("、"));
    CLIENT_LOG("错误", "工具箱",
               (stored ? QStringLiteral("扫描订单勾选失败，未打印：")
                       : QStringLiteral("扫描订单保存失败，未打印："))
                   + numbers.join(QStringLiteral("、")));
    const QString text = stored ? tr("扫描的订单没有勾选，也没有打印：%1。请稍后重新扫描。").arg(list)
                                : tr("扫描的订单没有保存，也没有打印：%1。请稍后重新扫描。").arg(list);
    message_box::information(this, tr("提示"), m_db->refusalText(text), tr("确定"));
}

void ScanPrintWidget::slot_networkFinished(const QByteArray &body)
{
    m_scanLine->searchRunning = false;
    const QJsonArray orders =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("obj")).toArray();
    if (orders.isEmpty() || !m_db) {
        explainMissingOrder(m_scanLine->text());
        return;
    }

    int withoutNumber = 0;
    QStringList refused;
    m_db->clearUserFileWriteError();
    QList<int> toPrint = storeReplyOrders(orders, &withoutNumber, &refused);
    if (withoutNumber > 0) {
        CLIENT_LOG("错误", "工具箱",
                   QStringLiteral("扫描结果有%1条订单缺少运单号，未保存").arg(withoutNumber));
        message_box::information(this, tr("提示"), listRowsWithoutKeyText(withoutNumber),
                                 tr("确定"));
    }
    // A scanned order the file did not take has no row to print from: the
    // clerk scanning a stack hears which parcel got no label, and why.
    if (!refused.isEmpty())
        tellNotPrinted(refused, false);

    if (m_printMode == ScanPrintRules::PrintEach && !toPrint.isEmpty()) {
        // Rows the status filter hides are not selected.
        QString sql =
            QStringLiteral("update scan_order_waybill set select_status = 1 where seq_id = ?");
        if (!m_statusFilter.isEmpty())
            sql += QStringLiteral(" and ") + m_statusFilter.clause();
        QStringList unticked;
        m_db->clearUserFileWriteError();
        for (int id : qAsConst(toPrint)) {
            QVariantList values{id};
            values += m_statusFilter.values;
            // The print takes the rows the file holds ticked, and the count
            // read just below tells them: a refused tick prints nothing, and
            // the clerk hears which scanned order was not printed.
            if (!m_db->exec(sql, values))
                unticked << seqIdNumber(id);
        }
        if (!unticked.isEmpty())
            tellNotPrinted(unticked, true);
        refreshCount();
        toPrint.clear();
        const int printed =
            seqIds(
                QStringLiteral(
                    "select seq_id from scan_order_waybill where select_status = 1 and print_status > 0"))
                .size();
        const bool declined = declinedReprint(printed);
        toPrint =
            declined ? seqIds(QStringLiteral(
                "select seq_id from scan_order_waybill where select_status = 1 and print_status = 0"))
                     : seqIds(QStringLiteral(
                         "select seq_id from scan_order_waybill where select_status = 1"));
        printOrders(toPrint);
    }

    if (m_printMode == ScanPrintRules::PrintCollected)
        selectUnprintedRows();
    else
        deselectPrintedRows();
    refreshCount();
    updateCountLabel();
    m_scanLine->selectAll();
}
