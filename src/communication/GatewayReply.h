#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The gateway's reply envelope {"success","errorCode","errorMessage","obj"},
// read once for every page: a body in, what it says out.
//
//   Accepted   "success" is the JSON value true
//   Refused    "success" is false and "errorMessage" is a text
//   Malformed  no JSON object, "success" missing or not a boolean, or a
//              refusal without a text to show
//   Empty      an empty body
//
// "errorCode" may come as a number or as a text; both read into errorCode.
struct GatewayReply
{
    enum Kind { Accepted, Refused, Malformed, Empty };

    Kind kind = Empty;
    QString errorCode;
    QString errorMessage; // the text of "errorMessage" whatever the kind; empty when no text
    QJsonValue obj;       // "obj" as sent (undefined when absent)
    QJsonObject envelope; // the whole object; empty when the body is no JSON object
    QString parseError;   // the parser's text when the body is no JSON at all
    bool complete = false; // all four keys are present

    static GatewayReply read(const QByteArray &body);

    bool accepted() const { return kind == Accepted; }
    // Accepted, and carrying all four keys (the login dialog asks for both).
    bool acceptedComplete() const { return kind == Accepted && complete; }
    // Whether the body is no JSON object or an empty one: a reply that says nothing.
    bool saysNothing() const { return envelope.isEmpty(); }
    // Neither accepted nor refused: a create or change request with such an
    // answer may have acted, and is settled by reading the gateway's list.
    bool outcomeUnknown() const { return kind != Accepted && kind != Refused; }
    // "obj" as an object (empty for another type).
    QJsonObject objObject() const { return obj.toObject(); }
};

// Readers of reply values: a value of another JSON type gives the default.
QString replyText(const QJsonObject &obj, const QString &key);
int replyNumber(const QJsonObject &obj, const QString &key, int defaultValue = 0);
