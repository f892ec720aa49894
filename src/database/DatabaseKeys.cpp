/*
 * Reads the two keys from the configuration at each call, through one helper that asks for an
 * empty text where an entry is missing.
 */
#include "DatabaseKeys.h"

#include "common/JsonConfig.h"

namespace {

QString readKey(const char *key)
{
    return JsonConfig::toText(JsonConfig::instance()->value(
        QString::fromLatin1(DatabaseKeys::section()), QString::fromLatin1(key), QJsonValue(QString())));
}

} // namespace

namespace DatabaseKeys {

QString databaseKey()
{
    return readKey(databaseKeyName());
}

QString passwordCipherKey()
{
    return readKey(passwordCipherKeyName());
}

} // namespace DatabaseKeys
