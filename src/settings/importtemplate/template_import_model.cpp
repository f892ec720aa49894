/*
 * Adapts the address book table to import templates by hanging a template record on each row it
 * adds. Rows sit in the map of the base class under the keys 0 to n-1, and both adding and
 * removing rows keep that numbering dense. The lookups walk the rows and reach the template
 * through recordOf().
 */
#include "template_import_model.h"

#include "ImportTemplateRecords.h"

template_import_model::template_import_model(QObject *parent) : AddressBookModel(parent) {}

void template_import_model::addTemplateRow(sImportTemplateInfo *record, int rowId,
                                           const QString &key)
{
    if (!record)
        return;
    auto *row = new AddressBookRow;
    row->cells = {record->templateName, record->userColumnName, record->remark,
                  record->isOverseasType};
    row->keyText = key;
    row->id = rowId;
    row->record = new ImportTemplateRowRecord(record);
    row->record->isDefault = false;
    QMap<int, AddressBookRow *> &rows = rowMap();
    // The size is the next free key only while the keys have no gaps.
    rows.insert(rows.size(), row);
}

// Removes the checked rows and reports their keys and ids. With nothing checked it returns false
// and changes nothing. The remaining rows are renumbered: if row 1 of 0, 1, 2 goes, the old row 2
// becomes 1.
bool template_import_model::takeCheckedRows(QStringList &keys, QVector<int> &ids)
{
    QMap<int, AddressBookRow *> &rows = rowMap();
    bool any = false;
    for (const AddressBookRow *row : qAsConst(rows))
        any = any || row->checked;
    if (!any)
        return false;
    QMap<int, AddressBookRow *> kept;
    for (AddressBookRow *row : qAsConst(rows)) {
        if (!row->checked) {
            kept.insert(kept.size(), row);
            continue;
        }
        ids.append(row->id);
        // The key is read before the row is deleted. A row without a template adds an id but no
        // key, so the two lists can differ in length.
        if (const sImportTemplateInfo *record = recordOf(row))
            keys.append(record->svrKey);
        delete row;
    }
    beginResetModel();
    rows = kept;
    setCurrentPage(rows.size() > pageSize() ? 1 : 0);
    endResetModel();
    return true;
}

bool template_import_model::checkedTemplates(QVector<sImportTemplateInfo *> &out) const
{
    bool any = false;
    for (int i = 0; i < totalRows(); ++i) {
        const AddressBookRow *row = rowItem(i);
        if (!row || !row->checked)
            continue;
        // Set before the record is looked up, so true can come with an empty list.
        any = true;
        if (sImportTemplateInfo *record = recordOf(row))
            out.append(record);
    }
    return any;
}

sImportTemplateInfo *template_import_model::recordOf(const AddressBookRow *row)
{
    if (!row)
        return nullptr;
    // A row with no record, or with one of another type, gives null.
    auto *owner = dynamic_cast<ImportTemplateRowRecord *>(row->record);
    return owner ? owner->info : nullptr;
}

sImportTemplateInfo *template_import_model::templateAt(int row) const
{
    return recordOf(rowItem(row));
}

sImportTemplateInfo *template_import_model::templateByKey(const QString &key) const
{
    // An empty key would otherwise match the first template that has none.
    if (key.isEmpty())
        return nullptr;
    for (int i = 0; i < totalRows(); ++i)
        if (sImportTemplateInfo *record = templateAt(i); record && record->svrKey == key)
            return record;
    return nullptr;
}

sImportTemplateInfo *template_import_model::defaultTemplate() const
{
    for (int i = 0; i < totalRows(); ++i)
        if (rowItem(i) && rowItem(i)->isDefault)
            return templateAt(i);
    return nullptr;
}

int template_import_model::rowOf(const sImportTemplateInfo *record) const
{
    // Compares pointers, not keys; the null test keeps a null record from matching a row without a
    // template.
    for (int i = 0; i < totalRows(); ++i)
        if (record && templateAt(i) == record)
            return i;
    return -1;
}

// The flag of the row is the source and is copied to both records.
void template_import_model::syncDefaults()
{
    for (int i = 0; i < totalRows(); ++i) {
        AddressBookRow *row = rowItem(i);
        if (!row)
            continue;
        if (row->record)
            row->record->isDefault = row->isDefault;
        if (sImportTemplateInfo *record = recordOf(row))
            record->isDefault = row->isDefault;
    }
}

void template_import_model::readColumnMappings(const QByteArray &bytes,
                                               QList<sColumnMapping *> &list)
{
    // The namespace must be spelled out, or the call would find this method again and recurse.
    ImportTemplateRecords::readColumnMappings(bytes, list);
}
