/*
 * Turns the JSON replies of the template service into results and template records. The four parse
 * methods all start with readObject() and hasError(), and go on only when the body is an object
 * without an "error" key. parseTemplateList() creates the records and fills their column mappings,
 * and parseColumnRelations() can later overwrite the mappings of one such record. Both collect an
 * item in a temporary sColumnMapping, look up the matching entry with entryForField() and write it
 * through copyInto().
 */
#include "template_import_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ImportTemplateRecords.h"
#include "common/ClientLog.h"
#include "common/ReplyValues.h"

using namespace ImportTemplateRecords;

namespace {

void logImportError(const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("系统设置"), text);
}

// A whole number given as a number or as decimal text; 0 otherwise.
int intOf(const QJsonValue &value)
{
    // A fraction is cut toward zero, so 2.9 gives 2, where QJsonValue::toInt() would fall back to
    // its default.
    if (value.isDouble())
        return int(value.toDouble());
    // Blanks around the digits are accepted, so " 12 " gives 12, but text such as "12.5" or "true"
    // fails to convert and gives 0.
    if (value.isString())
        return value.toString().trimmed().toInt();
    // Flags can therefore arrive as true, 1 or "1" with the same result.
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return 0;
}

// Parses the body; false (with the parser's error text) when it is no JSON
// document, or (with notObject set) when it is no object.
bool readObject(const QByteArray &reply, QJsonObject &object, QString &errorText, bool &notObject)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    notObject = false;
    // errorText is set only on this path. The caller tells the two failures apart by notObject,
    // and object stays untouched in both.
    if (error.error != QJsonParseError::NoError) {
        errorText = error.errorString();
        return false;
    }
    if (!document.isObject()) {
        notObject = true;
        return false;
    }
    object = document.object();
    return true;
}

// A reply carrying "error" is a failure; its text is logged.
bool hasError(const QJsonObject &object)
{
    // The presence of the key decides, so an "error" that is null or empty also counts as a
    // failure.
    if (!object.contains(QStringLiteral("error")))
        return false;
    logImportError(QStringLiteral("[响应] 错误：")
                   + jsonText(object.value(QStringLiteral("error"))));
    return true;
}

// Overwrites the stored entry with all that was read, including values the reply did not give,
// which arrive as work's initial ones. fieldIndex is left out on purpose of the lookup: the entry
// was found by it and keeps its own.
void copyInto(sColumnMapping *target, const sColumnMapping &work)
{
    target->defaultField = work.defaultField;
    target->seqId = work.seqId;
    target->modelId = work.modelId;
    target->spareText = work.spareText;
    target->columnIndex = work.columnIndex;
    target->columnTitle = work.columnTitle;
}

} // namespace

template_import_json *template_import_json::instance()
{
    // The parser is created on the first call and lives until the program ends, so callers must
    // not delete it.
    static template_import_json parser;
    return &parser;
}

bool template_import_json::parseResult(const QByteArray &reply) const
{
    QJsonObject object;
    QString error;
    bool notObject = false;
    if (!readObject(reply, object, error, notObject))
        return false;
    if (hasError(object))
        return false;
    // Only a JSON true counts. A missing key, the number 1 or the text "true" gives false.
    return object.value(QStringLiteral("success")).toBool(false);
}

// Fills modelId and seqIds only on success. errorText is written only when a readable reply
// without "error" lacks a true "success"; after any other failure it keeps its old content, so the
// caller should clear it beforehand.
bool template_import_json::parseCreateResult(const QByteArray &reply, QString &modelId,
                                             QStringList &seqIds, QString *errorText) const
{
    QJsonObject object;
    QString error;
    bool notObject = false;
    if (!readObject(reply, object, error, notObject))
        return false;
    if (hasError(object))
        return false;
    if (object.value(QStringLiteral("success")).toBool(false)) {
        const QJsonObject obj = object.value(QStringLiteral("obj")).toObject();
        modelId = jsonText(obj.value(QStringLiteral("modelId")));
        // An id that is no string is added as an empty one, so the ids keep the positions they
        // have in the reply.
        for (const QJsonValue &id : obj.value(QStringLiteral("seqIds")).toArray())
            seqIds << (id.isString() ? id.toString() : QString());
        return true;
    }
    if (errorText)
        *errorText = object.value(QStringLiteral("errorMessage")).toString();
    return false;
}

// Appends nothing when the reply cannot be used. Within a record the order matters: the kind is
// read before the fixed fields, and those and the column titles before the mappings that depend on
// them.
void template_import_json::parseTemplateList(const QByteArray &reply,
                                             QVector<sImportTemplateInfo *> &out) const
{
    QJsonObject object;
    QString error;
    bool notObject = false;
    if (!readObject(reply, object, error, notObject)) {
        logImportError(notObject ? QStringLiteral("[响应] JSON数据格式异常")
                                 : QStringLiteral("[响应] JSON数据格式异常，") + error);
        return;
    }
    if (hasError(object))
        return;
    // A missing or mistyped "obj" becomes an empty object, which leaves the loop below with
    // nothing to do.
    const QJsonObject obj = object.value(QStringLiteral("obj")).toObject();
    const QString defaultId = jsonText(obj.value(QStringLiteral("defaultModelId")));
    for (const QJsonValue &element : obj.value(QStringLiteral("f020Bos")).toArray()) {
        const QJsonObject item = element.toObject();
        auto *record = new sImportTemplateInfo;
        record->svrKey = jsonText(item.value(QStringLiteral("seqId")));
        record->templateName = jsonText(item.value(QStringLiteral("modelName")));
        record->userColumnName = jsonText(item.value(QStringLiteral("userColumnName")));
        record->sysTemplate = intOf(item.value(QStringLiteral("isSysModel")));
        record->creator = jsonText(item.value(QStringLiteral("creator")));
        const QJsonValue created = item.value(QStringLiteral("createTime"));
        record->createTime = (created.isString() ? created.toString() : QString())
                             + QLatin1Char('.') + jsonText(created).right(3);
        record->remark = jsonText(item.value(QStringLiteral("remark")));
        record->mapping.startRow = intOf(item.value(QStringLiteral("startRow")));
        record->mapping.isDefaultShipper =
            intOf(item.value(QStringLiteral("isDefaultShipper"))) != 0;
        record->isOverseasType = intOf(item.value(QStringLiteral("isOverseasType"))) != 0;
        // Must come before the mapping loop, which only updates entries it can find and adds none.
        // It also needs isOverseasType, set just above.
        fillFixedFields(record->mapping, record->isOverseasType);
        record->isDefault = record->svrKey == defaultId;
        // The titles by column number have to be read first, because a mapping that gives only a
        // number takes its title from them.
        const QString relation = jsonText(item.value(QStringLiteral("columnRelation")));
        if (!relation.isEmpty())
            readRelationText(relation, record->mapping.columnRelation);

        for (const QJsonValue &mappingValue : item.value(QStringLiteral("f211Bos")).toArray()) {
            const QJsonObject m = mappingValue.toObject();
            sColumnMapping work;
            work.fieldIndex = 0;
            work.columnIndex = 0;
            // Applied in ascending key order: "row" over the column of
            // "field", "userFieldIndex" over "fieldIndex".
            if (m.contains(QStringLiteral("defaultField")))
                work.defaultField = jsonText(m.value(QStringLiteral("defaultField")));
            if (m.contains(QStringLiteral("field"))) {
                // Two forms are understood. "3" means column 3, with the title taken from
                // columnRelation; "3#姓名" carries both, giving column 3 and the title 姓名. A plain
                // "-1" keeps -1 without a title, and other text gives column 0.
                const QString text = jsonText(m.value(QStringLiteral("field")));
                bool number = false;
                const int column = text.toInt(&number, 10);
                work.columnIndex = number ? column : 0;
                if (number && column != -1) {
                    work.columnTitle = record->mapping.columnRelation.value(column);
                } else if (text.contains(QLatin1Char('#'))) {
                    work.columnIndex = text.left(text.indexOf(QLatin1Char('#'))).toInt();
                    work.columnTitle = text.mid(text.lastIndexOf(QLatin1Char('#')) + 1);
                }
            }
            if (m.contains(QStringLiteral("fieldIndex")))
                work.fieldIndex = intOf(m.value(QStringLiteral("fieldIndex")));
            if (m.contains(QStringLiteral("modelId")))
                work.modelId = jsonText(m.value(QStringLiteral("modelId")));
            if (m.contains(QStringLiteral("row")))
                work.columnIndex = intOf(m.value(QStringLiteral("row")));
            if (m.contains(QStringLiteral("seqId")))
                work.seqId = jsonText(m.value(QStringLiteral("seqId")));
            if (m.contains(QStringLiteral("userFieldIndex")))
                work.fieldIndex = intOf(m.value(QStringLiteral("userFieldIndex")));
            // A field index without an entry in this layout yields null, and the mapping is
            // dropped.
            if (sColumnMapping *entry =
                    entryForField(record->mapping, work.fieldIndex, record->isOverseasType))
                copyInto(entry, work);
        }
        out.append(record);
    }
}

// Updates the existing entries of the record and adds none. The caller chooses the layout, which
// should be the one the record's mapping was filled for, since entryForField() searches by it.
void template_import_json::parseColumnRelations(const QByteArray &reply,
                                                sImportTemplateInfo *record,
                                                bool overseasLayout) const
{
    QJsonObject object;
    QString error;
    bool notObject = false;
    if (!readObject(reply, object, error, notObject)) {
        logImportError(notObject ? QStringLiteral("[响应] JSON数据格式错误")
                                 : QStringLiteral("[响应] JSON数据格式错误：") + error);
        return;
    }
    // hasError() stands first so that an error in the reply is logged even when there is no
    // record.
    if (hasError(object) || !record)
        return;
    const QJsonObject obj = object.value(QStringLiteral("obj")).toObject();
    // The reply groups the items by template key; a key that is absent gives an undefined value,
    // which is no array, and the record stays as it is.
    const QJsonValue items = obj.value(record->svrKey);
    if (record->svrKey.isEmpty() || !items.isArray())
        return;
    for (const QJsonValue &value : items.toArray()) {
        const QJsonObject item = value.toObject();
        sColumnMapping work;
        work.fieldIndex = intOf(item.value(QStringLiteral("userFieldIndex")));
        work.columnIndex = 0;
        // "5#姓名" gives column 5 with the title 姓名, while an index of -1 keeps the title empty.
        // Text without '#' leaves column 0 and no title.
        const QString row = jsonText(item.value(QStringLiteral("row")));
        if (row.contains(QLatin1Char('#'))) {
            work.columnIndex = row.left(row.indexOf(QLatin1Char('#'))).toInt();
            if (work.columnIndex != -1)
                work.columnTitle = row.mid(row.lastIndexOf(QLatin1Char('#')) + 1);
        }
        if (sColumnMapping *entry = entryForField(record->mapping, work.fieldIndex, overseasLayout))
            copyInto(entry, work);
    }
}
