#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "database/ImportTemplateInfo.h"
#include "settings/addressbook/AddressBookModel.h"

// What a row of the import-template list owns: the template's record. The
// row's default mark (AddressBookRowRecord::isDefault) and the record's
// isDefault are kept equal by template_import_model::syncDefaults().
struct ImportTemplateRowRecord : AddressBookRowRecord
{
    explicit ImportTemplateRowRecord(sImportTemplateInfo *record) : info(record)
    {
        isDefault = record && record->isDefault;
    }
    ~ImportTemplateRowRecord() override { delete info; }
    ImportTemplateRowRecord(const ImportTemplateRowRecord &) = delete;
    ImportTemplateRowRecord &operator=(const ImportTemplateRowRecord &) = delete;

    sImportTemplateInfo *info = nullptr; // owned
};

// The model of the import-template list: 20 rows to a page; the cells of a
// row are the name, the sample file name, the remark and the overseas flag
// (shown as "境外件模板" or "内地模板"), its key the template's server id.
// The batch import reads the records through templateAt()/templateByKey().
class template_import_model : public AddressBookModel
{
    Q_OBJECT

public:
    explicit template_import_model(QObject *parent = nullptr);

    // Appends a row that owns the record (not the default; the caller sets
    // the mark and refreshes).
    virtual void addTemplateRow(sImportTemplateInfo *record, int rowId, const QString &key);
    // Removes the ticked rows (their records go with them); ids and keys of
    // the removed rows are appended. False when none is ticked.
    bool takeCheckedRows(QStringList &keys, QVector<int> &ids);
    // The records of the ticked rows in row order; false when none is ticked.
    bool checkedTemplates(QVector<sImportTemplateInfo *> &out) const;

    // The record of a row (over all pages), or null.
    sImportTemplateInfo *templateAt(int row) const;
    // The record whose server id is key, or null.
    sImportTemplateInfo *templateByKey(const QString &key) const;
    // The record of the default row, or null.
    sImportTemplateInfo *defaultTemplate() const;
    // The row of a record, -1 when it is none of this model's.
    int rowOf(const sImportTemplateInfo *record) const;
    static sImportTemplateInfo *recordOf(const AddressBookRow *row);

    // Runs change (which replaces rows) inside a model reset.
    template <typename Change>
    void resetRows(Change change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

    // Copies each row's default mark into its record.
    void syncDefaults();

    // Appends the entries stored in one BLOB column to list.
    static void readColumnMappings(const QByteArray &bytes, QList<sColumnMapping *> &list);
};
