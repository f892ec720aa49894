// The delivery page's merge of orders to one receiver and copy of submitted orders.
#include "PrintTheDelivery.h"

#include "OrderMerge.h"
#include "mergeResultWidget.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"

#include <QPushButton>
#include <QSignalBlocker>

void PrintTheDelivery::slotMergeOrder()
{
    if (!m_db)
        return;
    // A true result ends this call; the slot's own address is passed so that the merge can be
    // started again once it may run.
    if (runAfterMarks(&PrintTheDelivery::slotMergeOrder))
        return;
    settleMarks();
    OrderMerge merge(m_db);
    const OrderMerge::MergeResult result =
        merge.merge(GlobalData::instance()->hasFeature(GlobalData::Feature_Quorvia));
    // Both early results return before the header box is touched, so the clerk's selection stays
    // for another try.
    if (result.status == OrderMerge::MergeResult::TooFewRows) {
        showButtonTip(m_mergeButton, tr("请选择多条未提交订单进行合并！"));
        return;
    }
    if (result.status == OrderMerge::MergeResult::NothingToMerge) {
        message_box::information(m_mainWindow, tr("合单结果"), tr("无可合并的订单！"), tr("确定"));
        return;
    }
    // The counters are refreshed before the modal dialog opens, so the page behind it already
    // shows the merged state; when nothing was saved they are still right.
    if (result.saved)
        refreshCount();
    {
        mergeResultWidget dialog(result.text(), this);
        dialog.exec();
    }
    // Only the box of the header: the rows that were not merged stay checked.
    const QSignalBlocker blocker(m_headerView);
    // The blocker holds back the header's signals until the method returns, so whatever listens to
    // the box does not take this as a click of the clerk's.
    m_headerView->setChecked(false);
}

void PrintTheDelivery::slot_copy_order_clicked()
{
    if (!m_db)
        return;
    if (runAfterMarks(&PrintTheDelivery::slot_copy_order_clicked))
        return;
    settleMarks();
    OrderMerge copier(m_db);
    const OrderMerge::CopyResult result = copier.copy();
    switch (result.status) {
    case OrderMerge::CopyResult::UnsubmittedRefused:
        showButtonTip(m_copyButton, tr("未提交订单请提交后再复制！"));
        // Unticks just the unsubmitted rows that stopped the copy, so the submitted ones stay
        // checked for the next click.
        markUnder(OrderMerge::unsubmittedRows(), false);
        return;
    case OrderMerge::CopyResult::NothingChecked:
        showButtonTip(m_copyButton, tr("请选择订单！"));
        return;
    case OrderMerge::CopyResult::Failed:
        return;
    case OrderMerge::CopyResult::Copied:
        break;
    }
    message_box::information(m_mainWindow, tr("提示"),
                             tr("%n 条订单信息复制成功！", nullptr, result.count), tr("确定"));
    // The old ticks go first, while the list still shows the copied rows' originals. Then the
    // tile's click signal is sent as if the clerk had clicked it, which needs at least two tiles,
    // and the counters are read last so that they include the copies.
    checkAllNow(false);
    emit m_statusTiles.at(1)->clicked(Task_Unsubmitted);
    refreshCount();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("复制%1条订单信息成功！").arg(result.count));
}
