/*
 * Sets up a test's monitoring environment and supplies its sample data. The constructor lets the
 * base fixture start with the given settings, then, where the gateway is used and no address was
 * named, writes the configuration again with the gateway's address in it. The static helpers build
 * paths below that same address and predictable waybill rows, so tests can work out expected
 * values from a row's index.
 */
#include "MonitorFixture.h"
#include "GatewayTestSupport.h"

#include <QJsonArray>
#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

namespace {

QJsonObject monitorOverrides(const QJsonObject &monitorConfig)
{
    QJsonObject overrides;
    if (!monitorConfig.isEmpty())
        overrides.insert(QStringLiteral("monitor"), monitorConfig);
    return overrides;
}

} // namespace

MonitorFixture::MonitorFixture(bool withGateway, const QJsonObject &monitorConfig)
    : UserFileFixture(QStringLiteral("monitor-session"), withGateway,
                      monitorOverrides(monitorConfig))
{
    // The monitoring service lives below the gateway unless a test names
    // another address.
    if (!m_valid || !withGateway || monitorConfig.contains(QStringLiteral("host_url")))
        return;
    // Starts from a copy, so the caller's other monitoring settings survive the added address.
    QJsonObject monitor = monitorConfig;
    monitor.insert(QStringLiteral("host_url"),
                   m_gateway.baseUrl() + QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord"));
    QJsonObject overrides = monitorOverrides(monitorConfig);
    overrides.insert(QStringLiteral("monitor"), monitor);
    overrides.insert(QStringLiteral("public"),
                     QJsonObject{{QStringLiteral("host"), m_gateway.baseUrl()},
                                 {QStringLiteral("caCertificates"),
                                  QJsonArray{SandboxGateway::testCertificateFile()}}});
    // A failed write makes the whole fixture invalid, so tests must check validity after
    // construction.
    m_valid = !writeTestConfig(m_appDir.path(), overrides).isEmpty();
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
    // The LL suffix keeps the sum in 64 bits; i = 7 gives KX5100000000007.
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
        // One row per hour: i = 25 gives 2026-12-02 01:00:00. Beyond 744 rows the day would pass
        // 31.
        r.inputTime = QStringLiteral("2026-12-%1 %2:00:00")
                          .arg(1 + i / 24, 2, 10, QLatin1Char('0'))
                          .arg(i % 24, 2, 10, QLatin1Char('0'));
        r.opCode = QString::fromUtf8(statuses[i % 5]);
        // Only rows with the fifth status take an exception code, the next one each time: i = 4
        // gets 99B, i = 9 gets 99A, so 35 rows cover all seven.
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

int MonitorFixture::rowCount(const QString &condition) const
{
    const QStringList n =
        column(QStringLiteral("select count(*) from logistics_monitor where ") + condition);
    // count(*) yields a row even when nothing matches, so -1 stands apart from a true 0.
    return n.isEmpty() ? -1 : n.first().toInt();
}
