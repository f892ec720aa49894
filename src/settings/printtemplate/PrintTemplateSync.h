#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "database/PrintTemplateRecord.h"

// The JSON of the gateway's print-template service
// ("/kx_nqp_sysbar/tiOrderDefaultSetting/"): plain functions the template page
// and its tests use.
namespace PrintTemplateSync {

QString listPath();   // f30
QString addPath();    // f00
QString deletePath(); // f10
QString updatePath(); // f20

// The template object of an add or update request.
QJsonObject templateJson(const PrintTemplateRecord &record);
// A record from one element of the list reply's "obj"."lists".
PrintTemplateRecord recordFromListElement(const QJsonObject &element);
// Whether a template of that type belongs to this login (type 8 needs the
// medical key, type 9 one of the overseas switches).
bool typeAllowed(int type);

// A reply envelope as the page reads it: a body that is not a JSON object
// reads as an empty object, "success" that is not a bool as false.
struct Reply
{
    QJsonObject envelope;
    bool success = false;
    QString errorMessage; // empty when missing
};
Reply parseReply(const QByteArray &body);

} // namespace PrintTemplateSync
