#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include "database/ImportTemplateInfo.h"

// Plain helpers of the import templates: the fixed field lists of both kinds,
// the column-relation text, the stored mapping bytes, a table row turned into
// a record, and the bodies of the create and update requests.
namespace ImportTemplateRecords {

// The field-index range of one mapping list.
struct FieldRange
{
    int first = 0;
    int last = -1;
    int size() const { return last - first + 1; }
};

// Domestic: 0-10, 11-43, 44-55 (no fourth list). Overseas: 0-13, 14-19, 20-29, 30-50.
QList<FieldRange> fieldRanges(bool overseas);
// The four lists of a block in stored order (must_match .. overseas_match).
QList<QList<sColumnMapping *> *> mappingLists(sImportTemplateMapping &mapping);
QList<const QList<sColumnMapping *> *> mappingLists(const sImportTemplateMapping &mapping);

// Empties the block's lists and fills them with one entry per field of the
// kind: its field index, column -1, empty texts.
void fillFixedFields(sImportTemplateMapping &mapping, bool overseas);
// A record of a template made on the list page. A domestic one presets the
// defaults of field 7 ("1"), 8 and 9 ("0").
sImportTemplateInfo *newTemplate(bool overseas);
// The entry of the field index in the block laid out by kind; null when the
// index lies outside the kind's ranges.
sColumnMapping *entryForField(sImportTemplateMapping &mapping, int fieldIndex, bool overseas);

// "title#column" per entry in ascending column order, joined by ",".
QString relationText(const QMap<int, QString> &relation);
// Reads a stored or received relation text into the map (emptied first); an
// empty text leaves the map as it is. Parts without a numeric column after
// their last "#" are dropped; a later part replaces an earlier one.
void readRelationText(const QString &text, QMap<int, QString> &relation);

// Appends the entries stored in one BLOB column; the header text is skipped
// unchecked, entries follow to the end of the data (a cut last entry is kept
// with what the data still gave).
void readColumnMappings(const QByteArray &bytes, QList<sColumnMapping *> &list);
// A record from a row of "select * from order_import_template" (16 columns).
sImportTemplateInfo *templateFromRow(const QList<QVariant> &row);

// The entries in request order: must_match, must_not_match, custom_define,
// and overseas_match only for an overseas template.
QList<const sColumnMapping *> requestEntries(const sImportTemplateInfo &record);
// "/f10" body; creator: the user whose file is open.
QByteArray createBody(const sImportTemplateInfo &record, const QString &creator);
// "/f21" body; now gives "updateTime".
QByteArray updateBody(const sImportTemplateInfo &record, const QString &creator,
                      const QDateTime &now);
// "/f13" body: the keys as a JSON array.
QByteArray deleteBody(const QStringList &keys);

// The create body as the log shows it: the default values of the people's
// fields masked (a name keeps its first character, a phone its first 2 and
// last 4 digits, an address its first third; mailboxes, tax and certificate
// numbers only "****") and the monthly cards "***", as on a label that hides
// its card; everything else as sent.
QString loggableBody(const QByteArray &body, bool overseas);

} // namespace ImportTemplateRecords
