#include "DatabaseKeys.h"

#include "common/JsonConfig.h"

namespace {

QString readKey(const char *key, const QString &defaultValue)
{
    const QString value = JsonConfig::toText(JsonConfig::instance()->value(
        QString::fromLatin1(DatabaseKeys::section()), QString::fromLatin1(key),
        QJsonValue(defaultValue)));
    return value.isEmpty() ? defaultValue : value;
}

} // namespace

namespace DatabaseKeys {

QString databaseKey()
{
    return readKey(databaseKeyName(), QStringLiteral("tqz947"));
}

QString passwordCipherKey()
{
    return readKey(passwordCipherKeyName(), QStringLiteral("QZV-MOTHRA-dune_pike_wobbly_ash"));
}

} // namespace DatabaseKeys
