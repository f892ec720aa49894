#include "DeliveryFixture.h"
#include "GatewayTestSupport.h"

#include <QApplication>
#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

DeliveryFixture::DeliveryFixture(bool withGateway)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    if (withGateway) {
        if (!startTestGateway(m_gateway, m_appDir.path()))
            return;
        startTestSession(m_gateway, QStringLiteral("delivery-session"));
    } else if (writeTestConfig(m_appDir.path()).isEmpty()) {
        return;
    }
    m_db = std::make_unique<DatabaseOperator>();
    sUserInfo user;
    user.name = QStringLiteral("tester");
    user.curr_user = 1;
    m_valid = m_db->openUserConfigDatabase() && m_db->openSystemDatabase() && m_db->saveUser(user)
              && m_db->openUserDatabase(user.name);
}

DeliveryFixture::~DeliveryFixture()
{
    m_db.reset();
    dropDatabaseConnections();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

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
    const QStringList ids = column(QStringLiteral("select max(seq_id) from order_waybill"));
    return ids.isEmpty() ? -1 : ids.first().toInt();
}

int DeliveryFixture::orderCount(const QString &condition)
{
    const QStringList n =
        column(QStringLiteral("select count(*) from order_waybill where ") + condition);
    return n.isEmpty() ? -1 : n.first().toInt();
}

QStringList DeliveryFixture::column(const QString &sql)
{
    QStringList out;
    QSqlQuery query(m_db->userDatabase());
    if (!query.exec(sql))
        return out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}

bool DeliveryFixture::installCityData()
{
    const QByteArray content =
        readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config"));
    return content.size() > 100000 && !m_appDir.write("citybasedata_v3.config", content).isEmpty();
}

ModalSteps::ModalSteps()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
    m_timer.start();
}

void ModalSteps::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || m_steps.isEmpty() || modal->property("stepHandled").toBool()
        || !modal->isVisible())
        return;
    modal->setProperty("stepHandled", true);
    m_seen << QString::fromLatin1(modal->metaObject()->className());
    const Step step = m_steps.takeFirst();
    step(modal);
}

QStringList shownBoxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
