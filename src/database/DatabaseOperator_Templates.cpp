// Print templates, cloud print templates, import templates, default order
// settings and the column display settings of the user's file.

#include "DatabaseOperator.h"
#include "DisplaySettings.h"
#include "SqlStatement.h"

#include "common/ClientLog.h"
#include "platform/Clock.h"

#include <QBuffer>
#include <QDataStream>
#include <QSqlQuery>

// Stores templates, default order settings and display settings in the user's file, with column
// mappings and display groups packed into QDataStream BLOBs. displayColumnFlags is the working
// copy of the display settings: 63 flags in the order of the four DisplaySettings lists, then the
// display count. initDisplaySettings fills it from defaults or from the stored row;
// saveDisplaySettings splits it into four BLOBs, writes them and has the row read back. Other code
// refers to a flag by its position, so the order of the lists, the reads and the writes must
// agree.
QList<QVariant> displayColumnFlags;
// Column number to shown, for the three column groups. Options 200 and 201 are not entered, and
// the map changes only when stored groups are read.
QMap<int, bool> displayColumnMap;
// Pairs of svr_key and template_name, default templates first, as of the last
// loadImportTemplateNames call.
QVector<QPair<QString, QString>> importTemplateList;

namespace {

// The stream format of every BLOB of these tables (the Qt 5.6 format).
constexpr int kStreamVersion = QDataStream::Qt_5_6;
// Stops the build if the version moves, since BLOBs already stored would then be read in another
// format than they were written in.
static_assert(kStreamVersion == 17, "stored BLOBs use stream version 17");

QString nowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// field_names: "title#column" per entry in ascending column order, joined by
// ","; an empty map gives a null text (stored as NULL).
QString columnRelationText(const QMap<int, QString> &relation)
{
    // A relation of 0 to "Name" and 2 to "Phone" gives "Name#0,Phone#2".
    QString text;
    for (auto it = relation.cbegin(); it != relation.cend(); ++it)
        text += it.value() + QLatin1Char('#') + QString::number(it.key()) + QLatin1Char(',');
    // Drops the comma after the last entry; on an empty text it does nothing.
    text.chop(1);
    return relation.isEmpty() ? QString() : text;
}

// The four mapping lists of one import template in stored form, built by mappingBlobs and bound as
// they are by the insert and the update.
struct MappingBlobs
{
    QByteArray mustMatch;
    QByteArray mustNotMatch;
    QByteArray customDefine;
    QByteArray overseasMatch;
};

// The header texts become part of the stored bytes, so changing one makes new BLOBs differ from
// those already in the table.
MappingBlobs mappingBlobs(const sImportTemplateMapping &mapping)
{
    MappingBlobs blobs;
    DatabaseOperator::serializeColumnMappings(QStringLiteral("Must Match"), mapping.mustMatch,
                                              blobs.mustMatch);
    DatabaseOperator::serializeColumnMappings(QStringLiteral("Must Not Match"), mapping.mustNotMatch,
                                              blobs.mustNotMatch);
    DatabaseOperator::serializeColumnMappings(QStringLiteral("Custom"), mapping.customDefine,
                                              blobs.customDefine);
    // Written for every template, empty for a mainland one.
    DatabaseOperator::serializeColumnMappings(QStringLiteral("Overseas"), mapping.overseasMatch,
                                              blobs.overseasMatch);
    return blobs;
}

} // namespace

// ---------------------------------------------------------------------------
// Print templates

bool DatabaseOperator::insertPrintTemplate(const PrintTemplateRecord &record)
{
    // Eleven values, bound in the order of the column list. template_id and create_time are
    // written only here; updatePrintTemplate leaves both as they are.
    return runStatement(
        UserFile,
        QStringLiteral("INSERT INTO order_print_template(template_id, template_name, "
                       "template_remark, template_type, is_default, hide_info, bill_remark, "
                       "create_time,show_phone_actor,print_custom_2nd,print_custom_3rd) VALUES(?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
        {record.templateId, record.templateName, record.templateRemark, record.templateType,
         record.isDefault ? 1 : 0, record.hideInfo, record.billRemark, record.createTime,
         record.showPhoneActor, record.printCustom2nd, record.printCustom3rd},
        false);
}

bool DatabaseOperator::updatePrintTemplate(int seqId, const PrintTemplateRecord *record)
{
    // Refuses a missing record and negative ids, including the -1 that means every row in
    // deletePrintTemplate.
    if (seqId < 0 || !record)
        return false;
    return runStatement(
        UserFile,
        QStringLiteral("UPDATE order_print_template SET template_name = ?, template_remark = ?, "
                       "template_type = ?, is_default = ?,hide_info = ?, bill_remark = ?, "
                       "show_phone_actor = ?, print_custom_2nd = ?, print_custom_3rd = ?  WHERE "
                       "seq_id = ?;"),
        {record->templateName, record->templateRemark, record->templateType,
         record->isDefault ? 1 : 0, record->hideInfo, record->billRemark, record->showPhoneActor,
         record->printCustom2nd, record->printCustom3rd, seqId},
        false);
}

// Touches only rows with this template_id. Other templates keep their flag, so moving the default
// takes a second call with false for the old one.
bool DatabaseOperator::setPrintTemplateDefault(const QString &templateId, bool isDefault)
{
    const QString sql =
        QStringLiteral("UPDATE order_print_template SET is_default = ? WHERE template_id = ?;");
    if (runStatement(UserFile, sql, {isDefault ? 1 : 0, boundText(templateId)}, false))
        return true;
    logFailedStatement(sql);
    return false;
}

bool DatabaseOperator::deletePrintTemplate(int seqId)
{
    // -1 is the one special id and empties the whole table; any other number deletes by seq_id.
    const bool all = seqId == -1;
    const QString sql = all ? QStringLiteral("delete from order_print_template;")
                            : QStringLiteral("DELETE from order_print_template WHERE seq_id = ?");
    // The value list has to fit the chosen text: the delete of all rows has no placeholder, the
    // other has one.
    if (runStatement(UserFile, sql, all ? QVariantList() : QVariantList{seqId}, false))
        return true;
    logFailedStatement(sql);
    return false;
}

// Returns rows of one value each. An unknown id and a failed query both give an empty result; only
// the failure is logged.
DatabaseOperator::Rows DatabaseOperator::printTemplateId(int seqId)
{
    const QString sql =
        QStringLiteral("SELECT template_id from order_print_template WHERE seq_id = ?");
    QSqlQuery query(connection(UserFile));
    Rows rows;
    if (!query.prepare(sql)) {
        logFailedStatement(sql);
        return rows;
    }
    query.addBindValue(seqId);
    if (!query.exec()) {
        logFailedStatement(sql);
        return rows;
    }
    while (query.next())
        rows << QList<QVariant>{query.value(0)};
    return rows;
}

bool DatabaseOperator::printTemplateNameExists(const QString &name)
{
    const QString sql =
        QStringLiteral("SELECT count(*) from order_print_template WHERE template_name = ?");
    QSqlQuery query(connection(UserFile));
    if (!query.prepare(sql)) {
        logFailedStatement(sql);
        return false;
    }
    query.addBindValue(boundText(name));
    if (!query.exec()) {
        // Reported as absent: the insert that follows then fails and says so.
        logFailedStatement(sql);
        return false;
    }
    // count(*) yields one row even when nothing matches, so the number decides and not the
    // presence of a row.
    return query.next() && query.value(0).toInt() >= 1;
}

// Expects three values in the order templet_no, template_name, template_data, since they are bound
// by position.
bool DatabaseOperator::insertCloudPrintTemplate(const QStringList &values)
{
    QVariantList bound;
    for (const QString &value : values)
        bound << value;
    const bool ok = inTransaction(connection(UserFile), [&] {
        return runStatement(UserFile,
                            QStringLiteral("INSERT INTO tb_cloud_print_template(templet_no,"
                                           "template_name,template_data)VALUES(?,?,?);"),
                            bound, false);
    });
    if (!ok)
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
                   QStringLiteral("插入云打印面单数据出错！"));
    return ok;
}

// ---------------------------------------------------------------------------
// Import templates

void DatabaseOperator::serializeColumnMappings(const QString &header,
                                               const QList<sColumnMapping *> &rows,
                                               QByteArray &out)
{
    // Writes the header and then six fields per mapping, with no count in front, so a reader has
    // to go on until the data ends. Pass in an empty array: writing starts at its first byte.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(kStreamVersion);
    stream << header;
    for (const sColumnMapping *row : rows) {
        // Null entries are skipped and leave no gap in the bytes.
        if (!row)
            continue;
        // The order of these fields is the stored format. The casts fix both indexes at four
        // bytes, whatever type the members have.
        stream << row->seqId << qint32(row->fieldIndex) << row->spareText
               << qint32(row->columnIndex) << row->columnTitle << row->defaultField;
    }
}

bool DatabaseOperator::insertImportTemplate(const sImportTemplateInfo &info)
{
    const MappingBlobs blobs = mappingBlobs(info.mapping);
    // Fifteen values by position. import_file_name receives userColumnName, and template_state
    // starts at 0.
    return runStatement(
        UserFile,
        QStringLiteral("insert into order_import_template(svr_key, template_name, notes, "
                       "import_file_name, is_default, field_names, must_match,must_not_match, "
                       "custom_define,overseas_match,is_sys_template,template_state,start_row, "
                       "default_sender,template_type) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?,?,?,?);"),
        {info.svrKey, info.templateName, info.remark, info.userColumnName, info.isDefault ? 1 : 0,
         columnRelationText(info.mapping.columnRelation), blobs.mustMatch, blobs.mustNotMatch,
         blobs.customDefine, blobs.overseasMatch, info.sysTemplate, 0, info.mapping.startRow,
         info.mapping.isDefaultShipper ? 1 : 0, info.isOverseasType ? 1 : 0},
        false);
}

bool DatabaseOperator::updateImportTemplate(int seqId, const sImportTemplateInfo &info)
{
    const MappingBlobs blobs = mappingBlobs(info.mapping);
    // The order differs from the insert: default_sender and start_row come before field_names, and
    // the values follow that. is_sys_template, template_state and template_type are not in the
    // list and keep their stored values.
    return runStatement(
        UserFile,
        QStringLiteral("update order_import_template  set  svr_key = ?, template_name = ?,notes = "
                       "?,import_file_name = ?,is_default = ?, default_sender = ?, start_row = ?, "
                       "field_names = ?, must_match = ?,must_not_match = ?,custom_define = "
                       "?,overseas_match = ?  where seq_id = ? ;"),
        {info.svrKey, info.templateName, info.remark, info.userColumnName, info.isDefault ? 1 : 0,
         info.mapping.isDefaultShipper ? 1 : 0, info.mapping.startRow,
         columnRelationText(info.mapping.columnRelation), blobs.mustMatch, blobs.mustNotMatch,
         blobs.customDefine, blobs.overseasMatch, seqId},
        false);
}

bool DatabaseOperator::setImportTemplateServerKey(int seqId, const sImportTemplateInfo &info)
{
    // Only svrKey is taken from info; the rest of the stored template stays as it is.
    return runStatement(UserFile,
                        QStringLiteral("update order_import_template  set  svr_key = ? where "
                                       "seq_id = ? ;"),
                        {info.svrKey, seqId}, false);
}

bool DatabaseOperator::deleteImportTemplate(int seqId)
{
    return runStatement(UserFile,
                        QStringLiteral("delete from order_import_template where seq_id = ?;"),
                        {seqId}, false);
}

bool DatabaseOperator::clearImportTemplates()
{
    QSqlQuery query(connection(UserFile));
    return query.prepare(QStringLiteral("delete from order_import_template;")) && query.exec();
}

// Rebuilds importTemplateList from the table. The methods that insert, change or delete import
// templates do not touch the list, so call this after them to bring it up to date.
void DatabaseOperator::loadImportTemplateNames()
{
    // Cleared before the query, so a failure leaves an empty list and not the old names.
    importTemplateList.clear();
    QSqlQuery query(connection(UserFile));
    if (!query.exec(QStringLiteral("select svr_key,template_name  from order_import_template order "
                                   "by is_default DESC;")))
        return;
    while (query.next())
        importTemplateList.append(qMakePair(query.value(0).toString(), query.value(1).toString()));
}

// ---------------------------------------------------------------------------
// Default order settings

bool DatabaseOperator::insertDefaultSettings(const QString &templateName, const QByteArray &data)
{
    // Sets create_time only; updateDefaultSettings sets update_time and leaves create_time alone.
    return runStatement(UserFile,
                        QStringLiteral("insert into order_default_settings (template_name, "
                                       "template_data ,create_time) values(?, ?, ?); "),
                        {boundText(templateName), data, nowText()}, false);
}

bool DatabaseOperator::updateDefaultSettings(const QString &templateName, const QByteArray &data)
{
    return runStatement(UserFile,
                        QStringLiteral("UPDATE order_default_settings SET template_data = ? , "
                                       "update_time = ? where template_name = ?"),
                        {data, nowText(), boundText(templateName)}, false);
}

// ---------------------------------------------------------------------------
// Display settings

namespace DisplaySettings {

// The position in this list, not the column number, is the entry in displayColumnFlags: entry 0 is
// column 3, entry 6 is column 16, entry 18 is column 118. Adding, removing or moving a number
// shifts what later flags mean and breaks the offsets 19, 21 and 61 in saveDisplaySettings.
const QVector<int> &orderInfoColumns()
{
    static const QVector<int> columns{3,  6,  9,  10, 4,  5,  16, 11, 22, 23,
                                      24, 25, 33, 34, 35, 36, 55, 48, 118};
    return columns;
}

// Entries 19 and 20 of displayColumnFlags.
const QVector<int> &printInfoColumns()
{
    static const QVector<int> columns{12, 13};
    return columns;
}

// Forty columns, entries 21 to 60: entry 21 is column 62 and entry 26 is column 68.
const QVector<int> &deliverInfoColumns()
{
    static const QVector<int> columns{62,  63,  65,  66,  99,  68,  69,  70,  71,  72,
                                      73,  75,  77,  79,  81,  85,  86,  78,  92,  93,
                                      94,  95,  140, 141, 109, 110, 111, 87,  88,  90,
                                      100, 142, 143, 37,  145, 102, 103, 104, 105, 130};
    return columns;
}

// Entries 61 and 62. These are options and not columns, so they are read back through
// readDisplayFlags.
const QVector<int> &otherInfoOptions()
{
    static const QVector<int> options{200, 201};
    return options;
}

} // namespace DisplaySettings

namespace {

// Flag entries of displayColumnFlags: 19 + 2 + 40 + 2, then the display count.
constexpr int kFlagEntries = 63;

// Pairs each number with its flag, starting at firstEntry. For the print columns and 19, column 12
// gets entry 19 and column 13 gets entry 20. An entry past the end of the list reads as false.
QList<QPair<int, bool>> groupPairs(const QVector<int> &numbers, int firstEntry)
{
    QList<QPair<int, bool>> pairs;
    for (int i = 0; i < numbers.size(); ++i)
        pairs << qMakePair(numbers.at(i), displayColumnFlags.value(firstEntry + i).toBool());
    return pairs;
}

// Reads one group; calls use(number, shown) per pair.
template <typename Use>
void readGroup(const QByteArray &data, Use use)
{
    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    QString header;
    // Stays 0 when the data is empty, so a NULL BLOB yields no pairs.
    qint32 count = 0;
    stream >> header >> count;
    // The status test ends the loop when the data runs out before count is reached, so a count too
    // large for the data adds nothing.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 number = 0;
        bool shown = false;
        stream >> number >> shown;
        // Tested again after the read, so a pair cut off in the middle is not passed on as a real
        // one.
        if (stream.status() != QDataStream::Ok)
            break;
        use(number, shown);
    }
}

} // namespace

// Writes what readGroup expects: a header, a four-byte count, then a four-byte number and a bool
// per pair. Pass in an empty array, as for serializeColumnMappings.
void DatabaseOperator::serializeDisplayGroup(QByteArray &out, const QList<QPair<int, bool>> &pairs)
{
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setVersion(kStreamVersion);
    stream << QStringLiteral("size") << qint32(pairs.size());
    for (const QPair<int, bool> &pair : pairs)
        stream << qint32(pair.first) << pair.second;
}

// Appends in stored order, so a flag's entry depends on the groups read before it; call it for the
// order, print and deliver groups in that sequence.
void DatabaseOperator::readDisplayGroup(const QByteArray &data)
{
    readGroup(data, [](int number, bool shown) {
        displayColumnFlags.append(shown);
        displayColumnMap[number] = shown;
    });
}

// Drops the option number and leaves displayColumnMap alone, which holds columns only.
void DatabaseOperator::readDisplayFlags(const QByteArray &data)
{
    readGroup(data, [](int, bool shown) { displayColumnFlags.append(shown); });
}

// With writeDefaults it builds the defaults and stores them through saveDisplaySettings, which
// calls back here with false to load the row. With false it only reads; if there is no row, both
// the flags and the map stay empty.
void DatabaseOperator::initDisplaySettings(bool writeDefaults)
{
    displayColumnFlags.clear();
    if (writeDefaults) {
        QList<QVariant> defaults;
        for (int i = 0; i <= 60; ++i) {
            // Picks 19 of the 61 column entries. Entries 12 to 19, for example, are order columns
            // 33, 34, 35, 36, 55, 48 and 118 and then print column 12, while entry 20, print
            // column 13, stays hidden.
            const bool shown =
                i <= 4 || i == 6 || (i >= 12 && i <= 19) || (i >= 21 && i <= 24) || i == 26;
            defaults << shown;
        }
        defaults << true << true << 20; // options 200 and 201, 20 rows per page
        // Has to be set before the save, which builds its BLOBs from this list and takes no flags
        // as an argument.
        displayColumnFlags = defaults;
        // Stored, the row is read back; refused, the defaults hold for this
        // run (the list shows its usual columns), and a new file lacks the
        // row as an older one without it does.
        if (!saveDisplaySettings(QStringLiteral("insert into order_display_settings "
                                                "(order_info,print_info,deliver_info,other_info,"
                                                "display_count) values (?, ?, ?, ?, ?);")))
            displayColumnFlags = defaults;
        return;
    }

    displayColumnMap.clear();
    QSqlQuery query(connection(UserFile));
    if (!query.exec(QStringLiteral("select order_info,print_info,deliver_info,other_info,"
                                   "display_count from order_display_settings;"))
        || !query.next())
        return;
    // The four reads must keep this order: the groups land at entries 0, 19, 21 and 61 only
    // because each appends after the one before.
    readDisplayGroup(query.value(0).toByteArray());
    readDisplayGroup(query.value(1).toByteArray());
    readDisplayGroup(query.value(2).toByteArray());
    readDisplayFlags(query.value(3).toByteArray());
    // Goes in last, at entry 63 when all groups are whole; saveDisplaySettings takes the count
    // from the end of the list.
    displayColumnFlags.append(query.value(4).toInt());
}

// The statement needs five placeholders: the order, print, deliver and other groups, then the
// count. A list of 63 entries is refused because the count is missing; 64 is the least that
// passes.
bool DatabaseOperator::saveDisplaySettings(const QString &statement)
{
    // Without the 63 flags and the count there is nothing whole to store.
    if (displayColumnFlags.size() <= kFlagEntries) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败!"));
        return false;
    }
    QByteArray orderInfo;
    QByteArray printInfo;
    QByteArray deliverInfo;
    QByteArray otherInfo;
    // Each offset is the sum of the group sizes before it: 0, then 19, then 19 + 2 = 21, then 21 +
    // 40 = 61.
    serializeDisplayGroup(orderInfo, groupPairs(DisplaySettings::orderInfoColumns(), 0));
    serializeDisplayGroup(printInfo, groupPairs(DisplaySettings::printInfoColumns(), 19));
    serializeDisplayGroup(deliverInfo, groupPairs(DisplaySettings::deliverInfoColumns(), 21));
    serializeDisplayGroup(otherInfo, groupPairs(DisplaySettings::otherInfoOptions(), 61));
    if (!runStatement(UserFile, statement,
                      {orderInfo, printInfo, deliverInfo, otherInfo,
                       displayColumnFlags.last().toInt()},
                      false)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败!"));
        return false;
    }
    // Reloads the flags and the map from the stored row, so memory matches the file. It must be
    // false: true would start another save.
    initDisplaySettings(false);
    return true;
}

// A null string means the query failed. No row, or a NULL route_info, gives an empty string that
// is not null, so callers can tell the two apart with isNull.
QString DatabaseOperator::routeDisplaySetting()
{
    const QString sql = QStringLiteral("select route_info from order_display_settings ");
    QSqlQuery query(connection(UserFile));
    if (!query.exec(sql)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMainWindow,
                   QStringLiteral("数据库操作失败， SQL[") + sql + QLatin1Char(']'));
        return QString();
    }
    QString text = QStringLiteral("");
    // If there are several rows, the last one read supplies the text.
    while (query.next()) {
        text = query.value(0).toString();
        if (text.isNull())
            text = QStringLiteral("");
    }
    return text;
}

bool DatabaseOperator::setRouteDisplaySetting(const QString &text)
{
    // Has no where clause, so every row gets the text; it adds none, so a table without a row
    // stays empty.
    return runStatement(UserFile,
                        QStringLiteral("update order_display_settings set route_info = ?;"),
                        {boundText(text)}, false);
}
