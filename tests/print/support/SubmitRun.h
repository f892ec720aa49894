#pragma once

// Submissions of the delivery page against the sandbox gateway: checked
// unsubmitted mainland orders, an enabled print template, the page with its
// print dialog answered, and what the gateway made.

#include "DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "printer/PrintBillDialog.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTest>

namespace SubmitRun {

inline const QString kSubmitPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");

// An unsubmitted mainland order to the receiver "收件人<i>" with the order id
// "K<i>" (4 digits) unless told; returns its seq_id.
inline int addUnsubmitted(DeliveryFixture &fx, int i, const QString &orderId = QStringLiteral("*"))
{
    auto r = OrderRecord::createComplete();
    r->orderId = orderId == QLatin1String("*") ? QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'))
                                               : orderId;
    r->orderStatus = QStringLiteral("0");
    // One millisecond for all, as a batch import gives them.
    r->createTime = QStringLiteral("2026-12-10 10:00:00.000");
    r->sender->contact = QStringLiteral("张三");
    r->sender->tel = QStringLiteral("0755-12345678");
    r->sender->address = QStringLiteral("广东省深圳市南山区科技园一路1号");
    r->sender->fullAddress = r->sender->address;
    r->receiver->contact = QStringLiteral("收件人%1").arg(i);
    r->receiver->tel = QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    r->receiver->address = QStringLiteral("北京市朝阳区建国路%1号").arg(i);
    r->receiver->fullAddress = r->receiver->address;
    r->payMethod = QStringLiteral("1");
    r->payCard = QStringLiteral("7551234567");
    r->parcelQuantity = 1;
    r->expressType = QStringLiteral("1");
    r->itemName = QStringLiteral("文件");
    if (!fx.db()->saveOrder(r.get(), false, true))
        return -1;
    const QStringList ids = fx.column(QStringLiteral("select max(seq_id) from order_waybill"));
    return ids.isEmpty() ? -1 : ids.first().toInt();
}

inline bool addTemplate(DeliveryFixture &fx)
{
    return fx.db()->exec(QStringLiteral("insert into order_print_template(template_id, "
                                        "template_name, template_type, is_enable) values "
                                        "('T1', '标准模板', 1, 1)"));
}

// The orders the gateway made waybills for, by receiver ("收件人<i>"): how
// many times each.
inline QMap<QString, int> gatewayOrders(DeliveryFixture &fx)
{
    QMap<QString, int> made;
    for (const QJsonValue &order : fx.state().value(QStringLiteral("orders")).toArray()) {
        const QString receiver = order.toObject().value(QStringLiteral("reContact")).toString();
        if (receiver.startsWith(QStringLiteral("收件人")))
            ++made[receiver];
    }
    return made;
}

// The page with its print dialog answered (rejected) and counted.
struct Submission
{
    explicit Submission(DeliveryFixture &fx) : page(fx.db(), &mainWindow)
    {
        page.runPrintDialog = [this](PrintBillDialog *dialog) {
            ++printRuns;
            printed = dialog->seqIds();
            return int(QDialog::Rejected);
        };
    }
    void submitAll(DeliveryFixture &fx)
    {
        // Marks the page still writes (the un-tick after a search) go first,
        // as a clerk's ticks wait for them.
        QTRY_VERIFY(page.checkAllRunner()->isSettled());
        QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
        page.slot_orderCommitClicked();
    }
    QWidget mainWindow;
    PrintTheDelivery page;
    int printRuns = 0;
    QList<int> printed;
};

} // namespace SubmitRun
