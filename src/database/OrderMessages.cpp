/*
 * Holds the client's own operation messages as Chinese literals and converts between their stored
 * and displayed forms. Text to be shown first goes through stored, so older translated wordings
 * are recognised, and is then translated only if it equals one of the literals. Each literal is
 * both database value and translation key, so rewording one leaves rows with the old text
 * untranslated.
 */
#include "OrderMessages.h"

#include <QCoreApplication>
#include <QHash>

namespace OrderMessages {

namespace {

// Must match the context given to QT_TRANSLATE_NOOP, or the lookup in shown finds no translation.
const char *const kContext = "OrderMessages";
const char *const kSuccess = QT_TRANSLATE_NOOP("OrderMessages", "成功");
const char *const kOutsideRailArea =
    QT_TRANSLATE_NOOP("OrderMessages", "寄件地址不在dozev次晨服务范围!");
const char *const kUnanswered =
    QT_TRANSLATE_NOOP("OrderMessages", "上次提交没有收到结果，可能已生成运单，请先查询订单");
const char *const kOmitted =
    QT_TRANSLATE_NOOP("OrderMessages", "提交结果中没有此订单，可能已生成运单，请先查询订单");
const char *const kBatchRefused = QT_TRANSLATE_NOOP("OrderMessages", "服务器拒绝了提交");

// What earlier versions stored under English or 中文繁体 for the two messages
// they stored translated.
const QHash<QString, QString> &translatedForms()
{
    static const QHash<QString, QString> forms{
        {QStringLiteral("Success"), QString::fromUtf8(kSuccess)},
        {QStringLiteral("The sender address is outside the dozev Next Morning service area!"),
         QString::fromUtf8(kOutsideRailArea)},
        {QStringLiteral("寄件地址不在dozev次晨服務範圍!"), QString::fromUtf8(kOutsideRailArea)},
    };
    return forms;
}

} // namespace

QString success()
{
    return QString::fromUtf8(kSuccess);
}

QString outsideRailArea()
{
    return QString::fromUtf8(kOutsideRailArea);
}

QString unanswered()
{
    return QString::fromUtf8(kUnanswered);
}

QString omitted()
{
    return QString::fromUtf8(kOmitted);
}

QString batchRefused()
{
    return QString::fromUtf8(kBatchRefused);
}

QString stored(const QString &text)
{
    return translatedForms().value(text, text);
}

QString shown(const QString &text)
{
    const QString source = stored(text);
    // "Success" arrives here as "成功" and matches kSuccess. A new message must join this list too,
    // or it appears in Chinese.
    for (const char *known : {kSuccess, kOutsideRailArea, kUnanswered, kOmitted, kBatchRefused}) {
        if (source == QString::fromUtf8(known))
            return QCoreApplication::translate(kContext, known);
    }
    return source;
}

} // namespace OrderMessages
