/*
 * Turns the help service's JSON replies into FAQ catalogs and a problem-page address, and opens
 * web links. An FAQ reply passes through parseFaqReply first, whose array is what readFaqCatalogs
 * expects. Unusable replies give empty results instead of exceptions, so callers have to check for
 * emptiness.
 */
#include "AssistReplies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include "common/ClientLog.h"
#include "platform/SystemHooks.h"

// An empty result can mean a bad reply or one without catalogs; the log tells some of these apart.
// An empty body and a refused request return without a log line.
QJsonArray parseFaqReply(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        CLIENT_LOG(LogLevel::kError, LogModule::kHelp,
                   QStringLiteral("[响应] JSON数据异常，") + error.errorString());
        return {};
    }
    if (!doc.isObject()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kHelp, QStringLiteral("[响应] JSON数据异常"));
        return {};
    }
    const QJsonObject reply = doc.object();
    // Only the JSON boolean true passes; the text "true" or the number 1 counts as a refusal.
    if (reply.value(QStringLiteral("success")) != QJsonValue(true))
        return {};
    const QJsonValue obj = reply.value(QStringLiteral("obj"));
    if (!obj.isArray()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kHelp,
                   QStringLiteral("[响应] 数据异常，找不到obj字段信息!"));
        return {};
    }
    return obj.toArray();
}

void readFaqQuestions(FaqQuestionMap &map, const QJsonArray &questions)
{
    // An entry that is not an object, or lacks a field, reads as empty strings and is still
    // inserted.
    for (const QJsonValue &value : questions) {
        const QJsonObject question = value.toObject();
        map.insert(question.value(QStringLiteral("questionName")).toString(),
                   question.value(QStringLiteral("url")).toString());
    }
}

FaqCatalogs readFaqCatalogs(const QJsonArray &catalogs)
{
    FaqCatalogs result;
    for (const QJsonValue &value : catalogs) {
        const QJsonObject catalog = value.toObject();
        // A number sent as a JSON number reads as "" and so as 0: ignored.
        const int number = catalog.value(QStringLiteral("catalogNumber")).toString().toInt();
        const QString name = catalog.value(QStringLiteral("catalogName")).toString();
        const QJsonValue questions = catalog.value(QStringLiteral("f01Bos"));
        // This check comes before the has flags are set, so a catalog without a question array
        // counts as absent, while one with an empty array counts as present.
        if (!questions.isArray())
            continue;
        if (number == 1) {
            result.hasFirst = true;
            result.firstName = name;
            readFaqQuestions(result.first, questions.toArray());
        } else if (number == 2) {
            result.hasSecond = true;
            result.secondName = name;
            readFaqQuestions(result.second, questions.toArray());
        }
    }
    return result;
}

// Text without a scheme parses as a path and fails on the empty host. The scheme test then turns
// away other kinds that do have a host, such as ftp.
bool isOpenableWebUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openWebUrl(const QString &text)
{
    if (!isOpenableWebUrl(text))
        return false;
    // Trimmed and parsed exactly as in the check, so the address opened is the one that passed.
    return SystemHooks::openUrl(QUrl(text.trimmed(), QUrl::StrictMode));
}

QString problemPageAddress(const QByteArray &body, QString *failure)
{
    QString reason;
    QString address;
    if (body.isEmpty()) {
        reason = QStringLiteral("数据为空");
    } else {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        const QString text = QString::fromUtf8(body);
        if (error.error != QJsonParseError::NoError)
            reason = QStringLiteral("数据 :>>> ") + text;
        else if (!doc.isObject())
            reason = QStringLiteral("不是json 数据 :>>> ") + text;
        else if (!doc.object().contains(QStringLiteral("status")))
            reason = QStringLiteral("返回失败 数据 :>>> ") + text;
        else
            address = doc.object().value(QStringLiteral("data")).toString();
    }
    // The reason is written on success too, as an empty string, which clears an earlier one. If
    // data is missing or not a string, both reason and address are empty, so test the address
    // itself.
    if (failure)
        *failure = reason;
    return address;
}
