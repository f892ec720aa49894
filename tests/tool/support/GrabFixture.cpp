#include "GrabFixture.h"
#include "GatewayTestSupport.h"
#include "SandboxGrab.h"

#include <QApplication>
#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

GrabFixture::GrabFixture(bool withGateway)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    if (withGateway) {
        if (!startTestGateway(m_gateway, m_appDir.path()))
            return;
        startTestSession(m_gateway, QStringLiteral("grab-session"));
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

GrabFixture::~GrabFixture()
{
    m_db.reset();
    dropDatabaseConnections();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

void GrabFixture::setOrders(int count, const QDateTime &orderTime, int first)
{
    QJsonArray orders;
    for (int i = 0; i < count; ++i)
        orders.append(sandboxGrabbedOrder(first + i, QStringLiteral("KXSHOP01"),
                                          QStringLiteral("0210001234"), QString(),
                                          orderTime.toMSecsSinceEpoch() - i * 1000));
    state()[QStringLiteral("orders")] = orders;
    state()[QStringLiteral("repeatAcrossPages")] = false;
}

QStringList GrabFixture::column(const QString &sql)
{
    QStringList values;
    QSqlQuery q(m_db->userDatabase());
    if (!q.exec(sql))
        return {QStringLiteral("<failed>")};
    while (q.next())
        values << q.value(0).toString();
    return values;
}

int GrabFixture::count(const QString &table, const QString &condition)
{
    return column(QStringLiteral("select count(*) from %1 where %2").arg(table, condition))
        .value(0)
        .toInt();
}

QStringList shownBoxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}
