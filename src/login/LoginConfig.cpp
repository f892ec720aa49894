/*
 * Reads the application key from the configuration and formats the version text for display.
 */
#include "LoginConfig.h"

#include "common/JsonConfig.h"

namespace LoginConfig {

QString appKey()
{
    return JsonConfig::toText(JsonConfig::instance()->value(
        QStringLiteral("public"), QStringLiteral("appKey"), QJsonValue(QString())));
}

// "3.2.15" becomes "V3.2.SP15"; the last dot stays in front of "SP". A version without a dot, such
// as "7", becomes "V7".
QString displayVersion(const QString &version)
{
    const int dot = version.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("V") + version;
    return QStringLiteral("V") + version.left(dot + 1) + QStringLiteral("SP") + version.mid(dot + 1);
}

} // namespace LoginConfig
