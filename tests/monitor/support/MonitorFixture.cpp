#include "MonitorFixture.h"
#include "GatewayTestSupport.h"

#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

MonitorFixture::MonitorFixture(bool withGateway, const QJsonObject &monitorConfig)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    QJsonObject overrides;
    if (!monitorConfig.isEmpty())
        overrides.insert(QStringLiteral("monitor"), monitorConfig);
    if (withGateway) {
        if (!startTestGateway(m_gateway, m_appDir.path(), true, true, overrides))
            return;
        startTestSession(m_gateway, QStringLiteral("monitor-session"));
        // The monitoring service lives below the gateway unless a test names
        // another address.
        if (!monitorConfig.contains(QStringLiteral("host_url"))) {
            QJsonObject monitor = monitorConfig;
            monitor.insert(QStringLiteral("host_url"),
                           m_gateway.baseUrl()
                               + QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord"));
            overrides.insert(QStringLiteral("monitor"), monitor);
            overrides.insert(QStringLiteral("public"),
                             QJsonObject{{QStringLiteral("host"), m_gateway.baseUrl()},
                                         {QStringLiteral("caCertificates"),
                                          QJsonArray{SandboxGateway::testCertificateFile()}}});
            if (writeTestConfig(m_appDir.path(), overrides).isEmpty())
                return;
        }
    } else if (writeTestConfig(m_appDir.path(), overrides).isEmpty()) {
        return;
    }
    m_db = std::make_unique<DatabaseOperator>();
    sUserInfo user;
    user.name = QStringLiteral("tester");
    user.curr_user = 1;
    m_valid = m_db->openUserConfigDatabase() && m_db->openSystemDatabase() && m_db->saveUser(user)
              && m_db->openUserDatabase(user.name);
}

MonitorFixture::~MonitorFixture()
{
    m_db.reset();
    dropDatabaseConnections();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

QString MonitorFixture::queryPath(int page, int rows)
{
    return QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord/f13/%1/%2")
        .arg(page)
        .arg(rows);
}

QString MonitorFixture::routePath()
{
    return QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord/f20");
}

QString MonitorFixture::sandboxNumber(int i)
{
    return QStringLiteral("KX%1").arg(5100000000000LL + i);
}

QList<MonitorRecord> MonitorFixture::sampleRecords(int count)
{
    static const char *const statuses[] = {"已揽收", "运输中", "派送中", "已签收", "异常件"};
    static const char *const codes[] = {"99B", "99A", "626", "70", "33", "8000A", "18"};
    QList<MonitorRecord> records;
    for (int i = 0; i < count; ++i) {
        MonitorRecord r;
        r.waybillNo = QStringLiteral("KX%1").arg(7000000000000LL + i);
        r.inputTime = QStringLiteral("2026-12-%1 %2:00:00")
                          .arg(1 + i / 24, 2, 10, QLatin1Char('0'))
                          .arg(i % 24, 2, 10, QLatin1Char('0'));
        r.opCode = QString::fromUtf8(statuses[i % 5]);
        r.barOptCode = i % 5 == 4 ? QLatin1String(codes[(i / 5) % 7]) : QStringLiteral("30");
        r.distName = QStringLiteral("深圳市");
        r.reContact = QStringLiteral("林晓雯");
        r.expressType = QStringLiteral("1");
        r.payMethod = QString::number(i % 6);
        r.taxPayType = i % 4;
        r.isCod = i % 2 == 0;
        records << r;
    }
    return records;
}

QStringList MonitorFixture::column(const QString &sql) const
{
    QStringList out;
    QSqlQuery query(m_db->userDatabase());
    if (!query.exec(sql))
        return out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}

int MonitorFixture::rowCount(const QString &condition) const
{
    const QStringList n =
        column(QStringLiteral("select count(*) from logistics_monitor where ") + condition);
    return n.isEmpty() ? -1 : n.first().toInt();
}
