#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "database/PrintTemplateRecord.h"

class DatabaseOperator;
class QByteArray;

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

// How an add reply is taken: the template's id came; the gateway refused it
// ("success" false with a text); or no answer that says what became of it
// (no reply, HTTP 500, a body that is no envelope, a refusal without a text,
// "success" true without the new id): the gateway may have made it, and its
// list settles the add.
enum class AddAnswer { Made, Refused, Unanswered };
AddAnswer readAddReply(const QByteArray &body, QString *templateId, QString *errorMessage);

// What the gateway's list (an f30 reply) says of an add whose answer never
// came: whether it holds a template of the add's name, and which template
// is its default.
struct AddSettlement
{
    bool readable = false; // an accepted reply with its "obj"."lists" array
    bool made = false;     // the list holds a template of the add's name
    PrintTemplateRecord record; // that template, as the list gives it
    QString defaultId;     // the list's default template (the last one marked); empty: none
    QString defaultName;
};
AddSettlement settleAdd(const QByteArray &listBody, const QString &name);

// Stores the template the gateway made for an add whose answer never came,
// as its list gives it, and makes defaultId (when given) the default as the
// list does: one transaction of the user's file, nothing stored when a step
// fails. A template whose id is stored already only takes the default.
[[nodiscard]] bool storeSettled(DatabaseOperator *db, const PrintTemplateRecord &record, const QString &defaultId);

// The list's default template among records: the last one marked (as the
// table keeps it when they are stored in order); null when none is.
const PrintTemplateRecord *listDefault(const QList<PrintTemplateRecord> &records);

} // namespace PrintTemplateSync
