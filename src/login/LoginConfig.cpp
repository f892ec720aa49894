#include "LoginConfig.h"

#include "common/JsonConfig.h"

namespace LoginConfig {

QString appKey()
{
    const QJsonValue value = JsonConfig::instance()->value(
        QStringLiteral("public"), QStringLiteral("appKey"), QString::fromLatin1(defaultAppKey()));
    const QString text = value.isString() ? value.toString() : QString();
    return text.isEmpty() ? QString::fromLatin1(defaultAppKey()) : text;
}

QString displayVersion(const QString &version)
{
    const int dot = version.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("V") + version;
    return QStringLiteral("V") + version.left(dot + 1) + QStringLiteral("SP") + version.mid(dot + 1);
}

} // namespace LoginConfig
