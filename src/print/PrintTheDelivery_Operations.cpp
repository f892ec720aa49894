// The delivery page's checked rows and the rail next-morning check.
#include "PrintTheDelivery.h"

#include "RailCheck.h"
#include "common/ClientLog.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"
#include "database/OrderRecord.h"
#include "database/SlicedDelete.h"
#include "platform/Clock.h"

// ---- checked rows ----

void PrintTheDelivery::selectedSeqIds(QList<int> &out, bool all)
{
    out.clear();
    settleMarks();
    if (m_db)
        out = m_db->selectedOrderSeqIds(all ? DatabaseOperator::ListCondition{} : m_listCondition);
}

bool PrintTheDelivery::hasCancelledOrder(const QList<int> &seqIds)
{
    return m_db && m_db->orderStatuses(seqIds).contains(QStringLiteral("7"));
}

// ---- delete of the checked local orders ----

void PrintTheDelivery::localOrdersDeleted(const SlicedDelete &plan, bool deleted, int count)
{
    refreshCount();
    if (deleted) {
        m_headerView->setChecked(false);
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("删除本地未提交或已撤销订单， 总共删除%1条订单！").arg(count));
        return;
    }
    // A slice was refused (the file held elsewhere past the busy time-out,
    // or a full disk): the slices committed before it are gone, the rest of
    // the orders stay, checked.
    const qint64 gone = std::min<qint64>(plan.deleted(), count);
    const qint64 kept = count - gone;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("删除本地未提交或已撤销订单未完成，已删除%1条订单，其余%2条订单未删除"
                              "（%3）")
                   .arg(gone)
                   .arg(kept)
                   .arg(plan.diskFull() ? QStringLiteral("磁盘已满")
                                        : plan.failure().text().trimmed().isEmpty()
                                            ? QStringLiteral("数据库被占用")
                                            : plan.failure().text().trimmed()));
    // The store's reason in the clerk's words (a full disk, a file held
    // elsewhere or read-only), else the plain advice to wait.
    const QString reason = plan.reason();
    const QString text =
        !reason.isEmpty()
            ? tr("删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。")
                      .arg(gone)
                      .arg(kept)
                  + QLatin1Char('\n') + reason
            : tr("删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。"
                 "后台正在处理数据，请稍后再试！")
                  .arg(gone)
                  .arg(kept);
    message_box::information(m_mainWindow, tr("提示"), text, tr("确定"));
}

// ---- rail next-morning ----

bool PrintTheDelivery::checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error)
{
    return ::checkHsrNextMorning(records, error, hsrAuthorizations, hsrDeadlinesByCity,
                                 Clock::now().time());
}
