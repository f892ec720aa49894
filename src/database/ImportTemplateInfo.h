#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One mapping entry of an import template: which workbook column feeds one
// order field, and the value used when none does. Held by pointer in the
// lists of sImportTemplateMapping, which owns it.
struct sColumnMapping
{
    QString defaultField; // value used when no workbook column is matched
    QString seqId;        // the server's id of this mapping item
    QString modelId;      // the server's id of the template (memory only, not stored)
    int fieldIndex = 0;   // position of the order field in the template kind's field list
    QString spareText;    // unused; kept in its place in the stored bytes
    int columnIndex = -1; // matched workbook column, -1 when none
    QString columnTitle;  // header title of the matched column
};

// The mapping block of an import template, read and written as one unit by
// the editor's mapping grids. Owns the entries of its four lists.
struct sImportTemplateMapping
{
    sImportTemplateMapping() = default;
    sImportTemplateMapping(const sImportTemplateMapping &) = delete;
    sImportTemplateMapping &operator=(const sImportTemplateMapping &) = delete;
    ~sImportTemplateMapping() { clearMappings(); }

    // Deletes the entries of the four lists and empties them.
    void clearMappings()
    {
        for (QList<sColumnMapping *> *list : {&mustMatch, &mustNotMatch, &customDefine, &overseasMatch}) {
            qDeleteAll(*list);
            list->clear();
        }
    }

    QString spare1; // unused
    QString spare2; // unused
    QList<sColumnMapping *> mustMatch;     // must_match ("Must Match")
    QList<sColumnMapping *> mustNotMatch;  // must_not_match ("Must Not Match")
    QList<sColumnMapping *> customDefine;  // custom_define ("Custom")
    QList<sColumnMapping *> overseasMatch; // overseas_match ("Overseas"), overseas templates
    QMap<int, QString> columnRelation;     // workbook column (0-based) -> header title
    int startRow = 2;                      // header rows of the workbook, 1 to 3
    bool isDefaultShipper = false;         // imported orders take the default sender
};

// One batch-import template (a row of order_import_template). A heap record
// owned by exactly one holder at a time; deleting it deletes its entries.
struct sImportTemplateInfo
{
    QString templateName;        // template_name / "modelName"
    QString userColumnName;      // import_file_name: file name of the sample workbook
    QString remark;              // notes
    bool isDefault = false;      // is_default
    bool isOverseasType = false; // template_type: false "内地模板", true "境外件模板"
    QString svrKey;              // svr_key: the server's id, empty until accepted
    int sysTemplate = 0;         // is_sys_template: 0 own, 1 or 2 system, 9 parent account's
    QString creator;             // named by the server, not stored
    QString createTime;          // named by the server, not stored
    sImportTemplateMapping mapping;
};

// The server's key of the built-in overseas template.
inline const QString standardOverseasModelId =
    QStringLiteral("ed50632f3a034dd7a88a16f76e3d0bd5e8f56890f38a4dd882255e4985a7a4cz");
