/*
 * Reads and writes the switches and the remark as JSON. Reading goes through objectOf, which turns
 * empty, broken or non-object text into an empty object, so callers handle one failure case. parse
 * reduces each switch to a boolean, normalized keeps its integer, and merged copies raw keys
 * without looking at their meaning.
 */
#include "BusinessConfig.h"

#include "common/HelperFunctions.h"

#include <QJsonDocument>
#include <QVariant>

namespace {

// Indexed by the Box value, so a new switch needs its key at the same position; a forgotten one
// would be a null pointer, as BoxCount fixes the size.
const char *const kKeys[BusinessConfig::BoxCount] = {
    "isSign",     "isStamp",        "isIdCopy",   "isRegisterIdentity", "otherInfo",
    "isSaveReceiverInfo", "isTraceable", "isLogo", "isPrintInvoice",    "isSignZhHk",
    "isStampZhHk", "isRegisterIdentityZhHk", "isCollectStubZhHk"};

QJsonObject objectOf(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

QString BusinessConfig::key(int box)
{
    if (box < 0 || box >= BoxCount)
        return QString();
    return QString::fromLatin1(kKeys[box]);
}

int BusinessConfig::toInteger(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return saturatedInt(value.toDouble());
    case QJsonValue::String: {
        bool ok = false;
        // Only whole numbers convert: " 2 " gives 2, while "1.5" and "true" give 0.
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    default:
        return 0;
    }
}

bool BusinessConfig::isSet(const QJsonValue &value)
{
    return toInteger(value) != 0;
}

bool BusinessConfig::parse(const QByteArray &text, BusinessConfig &out)
{
    // Cleared first, so a failed read leaves nothing of the caller's earlier values.
    out = BusinessConfig();
    const QJsonObject object = objectOf(text);
    if (object.isEmpty())
        return false;
    for (int box = 0; box < BoxCount; ++box)
        out.boxes[box] = isSet(object.value(key(box)));
    out.remark = object.value(remarkKey()).toString();
    return true;
}

QJsonObject BusinessConfig::toObject() const
{
    QJsonObject object;
    for (int box = 0; box < BoxCount; ++box)
        object.insert(key(box), boxes.value(box) ? 1 : 0);
    object.insert(remarkKey(), remark);
    return object;
}

QByteArray BusinessConfig::toJson() const
{
    return QJsonDocument(toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject BusinessConfig::normalized(const QByteArray &text)
{
    const QJsonObject cached = objectOf(text);
    QJsonObject object;
    for (int box = 0; box < BoxCount; ++box)
        object.insert(key(box), toInteger(cached.value(key(box))));
    object.insert(remarkKey(), cached.value(remarkKey()).toString());
    return object;
}

QByteArray BusinessConfig::merged(const QByteArray &cached, const QByteArray &saved)
{
    QJsonObject object = objectOf(cached);
    const QJsonObject posted = objectOf(saved);
    // Replacement is by top-level key: a nested object in posted takes the place of the cached one
    // whole.
    for (auto it = posted.begin(); it != posted.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
