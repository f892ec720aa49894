/*
 * Stores and counts order_waybill rows, copies the city base data into the application folder and
 * types text into widgets. Ids and counts come back as text through column().
 */
#include "DeliveryFixture.h"

#include <QTest>
#include <QWidget>

#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

int DeliveryFixture::addOrder(const QString &waybillNo, const QString &orderStatus,
                              const QString &receiver, int flow, const QString &createTime)
{
    auto record = OrderRecord::createComplete();
    record->waybillNo = waybillNo;
    record->allWaybillNo = waybillNo;
    record->orderId = QStringLiteral("O-") + waybillNo;
    record->orderStatus = orderStatus;
    record->receiver->contact = receiver;
    record->waybillOrderFlow = flow;
    record->createTime = createTime;
    if (!m_db->saveOrder(record.get(), false, false))
        return -1;
    // The highest seq_id is taken as the row just saved, so nothing else may insert in between.
    const QStringList ids = column(QStringLiteral("select max(seq_id) from order_waybill"));
    return ids.isEmpty() ? -1 : ids.first().toInt();
}

int DeliveryFixture::orderCount(const QString &condition)
{
    // The condition is joined in as raw SQL, so the caller does its own quoting.
    const QStringList n =
        column(QStringLiteral("select count(*) from order_waybill where ") + condition);
    return n.isEmpty() ? -1 : n.first().toInt();
}

bool DeliveryFixture::installCityData()
{
    const QByteArray content =
        readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config"));
    // Content of 100000 bytes or less is refused before anything is written.
    return content.size() > 100000 && !m_appDir.write("citybasedata_v3.config", content).isEmpty();
}

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Codes from 0x80 up go out as the text of a Key_unknown event.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
