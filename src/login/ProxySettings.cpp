/*
 * Turns the stored network settings into a Qt proxy and installs it for the whole application.
 * applyStored loads the record and hands it to apply, which builds the proxy through proxyFor.
 */
#include "ProxySettings.h"

#include "database/DatabaseOperator.h"

namespace ProxySettings {

QNetworkProxy proxyFor(const SysSettingsRecord &record)
{
    if (record.proxy_type == QLatin1String("1"))
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    if (record.proxy_type == QLatin1String("2")) {
        bool ok = false;
        const uint port = record.port_id.toUInt(&ok);
        // The kind is the list index the page shows: 0 (also for text that is
        // no number) HTTP, any other index SOCKS5.
        const auto type = record.proxy_name.toInt() == 0 ? QNetworkProxy::HttpProxy
                                                         : QNetworkProxy::Socks5Proxy;
        // "8080" gives 8080, while "70000" is a number but above the 16-bit range, so it becomes 0
        // instead of wrapping to 4464.
        return QNetworkProxy(type, record.server_name, ok && port <= 65535 ? quint16(port) : 0,
                             record.server_user_name, record.server_user_pwd);
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

void apply(const SysSettingsRecord &record)
{
    // proxyFor answers NoProxy for unknown text, so without this test such a record would replace
    // the current proxy.
    if (record.proxy_type == QLatin1String("0") || record.proxy_type == QLatin1String("1")
        || record.proxy_type == QLatin1String("2"))
        QNetworkProxy::setApplicationProxy(proxyFor(record));
}

void applyStored(DatabaseOperator *database)
{
    if (!database)
        return;
    SysSettingsRecord record;
    if (!database->loadSysSettings(record))
        return;
    if (record.proxy_type == QLatin1String("1") || record.proxy_type == QLatin1String("2"))
        apply(record);
}

} // namespace ProxySettings
