/*
 * Converts import templates between three forms: the in-memory record with its column mappings, a
 * stored row, and the JSON bodies of the create, update and delete requests. The functions keep no
 * changing state between calls. What ties them together is order: fieldRanges and mappingLists are
 * walked with the same index, so range i describes list i. New records come from newTemplate,
 * stored ones from templateFromRow; requestEntries then flattens either into the sequence both
 * request bodies are built from. loggableBody masks personal values in a create body so that it
 * can be written to a log.
 */
#include "ImportTemplateRecords.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "common/ClientLog.h"

namespace ImportTemplateRecords {

// Both bounds are inclusive, and position i belongs to list i of mappingLists. Domestic has three
// ranges, so loops over them leave overseasMatch alone. The same number can fall into different
// lists: field 25 is in mustNotMatch for domestic and in customDefine for overseas.
QList<FieldRange> fieldRanges(bool overseas)
{
    if (overseas)
        return {{0, 13}, {14, 19}, {20, 29}, {30, 50}};
    return {{0, 10}, {11, 43}, {44, 55}};
}

// The order is a contract: fieldRanges pairs with it by index, and requestEntries takes the first
// three or all four lists. The const overload below must keep the same order.
QList<QList<sColumnMapping *> *> mappingLists(sImportTemplateMapping &mapping)
{
    return {&mapping.mustMatch, &mapping.mustNotMatch, &mapping.customDefine,
            &mapping.overseasMatch};
}

QList<const QList<sColumnMapping *> *> mappingLists(const sImportTemplateMapping &mapping)
{
    return {&mapping.mustMatch, &mapping.mustNotMatch, &mapping.customDefine,
            &mapping.overseasMatch};
}

// Replaces the current mappings with one new entry per field number, in ascending order, so in a
// freshly filled list an entry's position is its field number minus the start of the range. A
// columnIndex of -1 is the starting value, before a column is assigned.
void fillFixedFields(sImportTemplateMapping &mapping, bool overseas)
{
    mapping.clearMappings();
    const QList<FieldRange> ranges = fieldRanges(overseas);
    const QList<QList<sColumnMapping *> *> lists = mappingLists(mapping);
    for (int i = 0; i < ranges.size(); ++i) {
        for (int field = ranges.at(i).first; field <= ranges.at(i).last; ++field) {
            auto *entry = new sColumnMapping;
            entry->fieldIndex = field;
            entry->columnIndex = -1;
            lists.at(i)->append(entry);
        }
    }
}

sImportTemplateInfo *newTemplate(bool overseas)
{
    auto *record = new sImportTemplateInfo;
    record->isOverseasType = overseas;
    fillFixedFields(record->mapping, overseas);
    if (!overseas) {
        // Positions equal field numbers here only because the domestic mustMatch range starts at 0
        // and was just filled in order. Moving that range would put these defaults on other
        // fields.
        record->mapping.mustMatch.at(7)->defaultField = QStringLiteral("1");
        record->mapping.mustMatch.at(8)->defaultField = QStringLiteral("0");
        record->mapping.mustMatch.at(9)->defaultField = QStringLiteral("0");
    }
    return record;
}

// Picks the list by range, then searches it by fieldIndex instead of computing a position, since
// lists read from a stored row need not be complete or in order. Returns nullptr for a number
// outside the ranges, such as 56 for domestic, or for a missing entry.
sColumnMapping *entryForField(sImportTemplateMapping &mapping, int fieldIndex, bool overseas)
{
    const QList<FieldRange> ranges = fieldRanges(overseas);
    const QList<QList<sColumnMapping *> *> lists = mappingLists(mapping);
    for (int i = 0; i < ranges.size(); ++i) {
        if (fieldIndex < ranges.at(i).first || fieldIndex > ranges.at(i).last)
            continue;
        for (sColumnMapping *entry : *lists.at(i))
            if (entry && entry->fieldIndex == fieldIndex)
                return entry;
        return nullptr;
    }
    return nullptr;
}

QString relationText(const QMap<int, QString> &relation)
{
    QStringList parts;
    // QMap iterates by ascending key, so the text follows column order: {2: "A", 5: "B"} becomes
    // "A#2,B#5".
    for (auto it = relation.cbegin(); it != relation.cend(); ++it)
        parts << it.value() + QLatin1Char('#') + QString::number(it.key());
    return parts.join(QLatin1Char(','));
}

void readRelationText(const QString &text, QMap<int, QString> &relation)
{
    // Empty text leaves the map as it was; any other text replaces its whole content, even if no
    // part can be parsed.
    if (text.isEmpty())
        return;
    relation.clear();
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.simplified();
        const int first = part.indexOf(QLatin1Char('#'));
        const int last = part.lastIndexOf(QLatin1Char('#'));
        if (first < 0)
            continue;
        bool ok = false;
        // The number is taken after the last '#' and the name before the first, so "A#x#3" yields
        // column 3 with name "A". Parts without '#' or without a valid number are skipped, and a
        // repeated column keeps the later name.
        const int column = part.mid(last + 1).toInt(&ok, 10);
        if (!ok)
            continue;
        relation.insert(column, part.left(first));
    }
}

// Appends to the list without clearing it. The order and types of the reads are the storage
// format, so changing either makes existing data unreadable.
void readColumnMappings(const QByteArray &bytes, QList<sColumnMapping *> &list)
{
    if (bytes.isEmpty())
        return;
    QDataStream stream(bytes);
    // Pinned so that the bytes decode the same way whichever Qt version the program is built with.
    stream.setVersion(QDataStream::Qt_5_6);
    QString header;
    // The header value is not used, but it must be read to bring the stream to the first entry.
    stream >> header;
    while (!stream.atEnd()) {
        auto *entry = new sColumnMapping;
        qint32 fieldIndex = 0;
        qint32 columnIndex = 0;
        stream >> entry->seqId >> fieldIndex >> entry->spareText >> columnIndex
            >> entry->columnTitle >> entry->defaultField;
        entry->fieldIndex = fieldIndex;
        entry->columnIndex = columnIndex;
        list.append(entry);
        // Damaged data: keep what was read, never loop on it.
        if (stream.status() != QDataStream::Ok)
            break;
    }
}

// Reads columns by position, so it depends on the column order of the query. QList::value gives an
// invalid QVariant past the end, so a short row yields empty texts and zeros. The caller receives
// a newly allocated record.
sImportTemplateInfo *templateFromRow(const QList<QVariant> &row)
{
    auto *record = new sImportTemplateInfo;
    record->svrKey = row.value(1).toString();
    record->templateName = row.value(2).toString();
    record->userColumnName = row.value(3).toString();
    record->remark = row.value(4).toString();
    record->isDefault = row.value(5).toInt() != 0;
    const QString relation = row.value(6).toString();
    if (!relation.isEmpty())
        readRelationText(relation, record->mapping.columnRelation);
    readColumnMappings(row.value(7).toByteArray(), record->mapping.mustMatch);
    readColumnMappings(row.value(8).toByteArray(), record->mapping.mustNotMatch);
    readColumnMappings(row.value(9).toByteArray(), record->mapping.customDefine);
    readColumnMappings(row.value(10).toByteArray(), record->mapping.overseasMatch);
    record->sysTemplate = row.value(11).toInt();
    record->mapping.startRow = row.value(13).toInt();
    // For these two kinds the start row is fixed and overrides the value just read from the row.
    if (record->sysTemplate == 1)
        record->mapping.startRow = 3;
    else if (record->sysTemplate == 2)
        record->mapping.startRow = 2;
    record->mapping.isDefaultShipper = row.value(14).toInt() != 0;
    record->isOverseasType = row.value(15).toInt() != 0;
    return record;
}

// Returns pointers into the record's own lists, valid only as long as those entries live.
// mustMatch comes first, which updateBody relies on; null entries are left out.
QList<const sColumnMapping *> requestEntries(const sImportTemplateInfo &record)
{
    QList<const sColumnMapping *> entries;
    const QList<const QList<sColumnMapping *> *> lists = mappingLists(record.mapping);
    const int count = record.isOverseasType ? 4 : 3;
    for (int i = 0; i < count; ++i)
        for (const sColumnMapping *entry : *lists.at(i))
            if (entry)
                entries << entry;
    return entries;
}

namespace {

QJsonObject templateObject(const sImportTemplateInfo &record, const QString &creator)
{
    return QJsonObject{{"modelName", record.templateName},
                       {"userColumnName", record.userColumnName},
                       {"remark", record.remark},
                       {"creator", creator},
                       {"startRow", record.mapping.startRow},
                       {"isDefaultShipper", record.mapping.isDefaultShipper ? 1 : 0},
                       {"isOverseasType", record.isOverseasType ? 1 : 0},
                       {"columnRelation", relationText(record.mapping.columnRelation)}};
}

// Column 3 titled "Tel" gives "3#Tel"; an unassigned entry without a title gives "-1#".
QString fieldText(const sColumnMapping &entry)
{
    return QString::number(entry.columnIndex) + QLatin1Char('#') + entry.columnTitle;
}

} // namespace

QByteArray createBody(const sImportTemplateInfo &record, const QString &creator)
{
    QJsonArray items;
    for (const sColumnMapping *entry : requestEntries(record))
        items.append(QJsonObject{{"fieldIndex", QString::number(entry->fieldIndex)},
                                 {"field", fieldText(*entry)},
                                 {"defaultField", entry->defaultField}});
    const QJsonObject body{{"f11Vo", templateObject(record, creator)},
                           {"f12Vos", items},
                           {"isDefault", record.isDefault ? 1 : 0}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QByteArray updateBody(const sImportTemplateInfo &record, const QString &creator,
                      const QDateTime &now)
{
    QJsonObject head = templateObject(record, creator);
    head.insert("seqId", record.svrKey);
    head.insert("updateTime", now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QJsonArray items;
    const int mustCount = record.mapping.mustMatch.size();
    const QList<const sColumnMapping *> entries = requestEntries(record);
    for (int i = 0; i < entries.size(); ++i) {
        const sColumnMapping *entry = entries.at(i);
        // Entries of mustMatch send fieldIndex as a JSON number, the later ones as a string. With
        // 11 mustMatch entries, i = 10 is still a number and i = 11 a string. createBody sends
        // strings throughout.
        const QJsonValue index = i < mustCount ? QJsonValue(entry->fieldIndex)
                                               : QJsonValue(QString::number(entry->fieldIndex));
        items.append(QJsonObject{{"fieldIndex", index},
                                 {"field", fieldText(*entry)},
                                 {"defaultField", entry->defaultField},
                                 {"seqId", entry->seqId},
                                 {"modelId", record.svrKey}});
    }
    const QJsonObject body{
        {"f211Vo", head}, {"f212Vos", items}, {"isDefault", record.isDefault ? 1 : 0}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

// The body is a bare JSON array of the keys, with no enclosing object.
QByteArray deleteBody(const QStringList &keys)
{
    return QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Indented);
}

// Expects the shape createBody writes: items under f12Vos with fieldIndex as text. The overseas
// flag must match the body, because the two grids number their fields differently: 13 is a card
// abroad but is not in the domestic map.
QString loggableBody(const QByteArray &body, bool overseas)
{
    enum Kind { Name, Phone, Address, Hidden, Card };
    // Field numbers of the two grids whose defaults name a person, and the
    // monthly cards (月结卡号, 到付优惠月结卡号).
    static const QMap<int, Kind> domestic{{0, Name}, {1, Phone},   {2, Address}, {3, Name},
                                          {4, Phone}, {5, Address}, {10, Card},   {55, Card}};
    static const QMap<int, Kind> abroad{{0, Name},    {1, Phone},   {3, Address}, {4, Name},
                                        {5, Phone},   {7, Address}, {13, Card},   {21, Hidden},
                                        {22, Hidden}, {23, Hidden}, {25, Hidden}, {26, Hidden},
                                        {27, Hidden}, {29, Hidden}};
    const QMap<int, Kind> &kinds = overseas ? abroad : domestic;
    QJsonObject object = QJsonDocument::fromJson(body).object();
    QJsonArray items = object.value(QStringLiteral("f12Vos")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        const QString value = item.value(QStringLiteral("defaultField")).toString();
        const int field = item.value(QStringLiteral("fieldIndex")).toString().toInt();
        // Empty defaults and fields missing from the map stay unchanged, so a new field holding
        // personal data has to be added to the map above.
        if (value.isEmpty() || !kinds.contains(field))
            continue;
        QString masked;
        switch (kinds.value(field)) {
        case Name:
            masked = value.left(1) + QStringLiteral("**");
            break;
        case Phone:
            masked = ClientLog::maskedPhone(value);
            break;
        case Address:
            // Keeps the first third, rounded down: 12 characters leave 4 visible, fewer than 3
            // leave none.
            masked = value.left(value.size() / 3) + QStringLiteral("****");
            break;
        case Hidden:
            masked = QStringLiteral("****");
            break;
        case Card:
            // As a label shows a hidden monthly card.
            masked = QStringLiteral("***");
            break;
        }
        // toObject and toArray return copies, so the masked text has to be put back into the item,
        // the item into the array, and the array into the object.
        item.insert(QStringLiteral("defaultField"), masked);
        items[i] = item;
    }
    object.insert(QStringLiteral("f12Vos"), items);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace ImportTemplateRecords
