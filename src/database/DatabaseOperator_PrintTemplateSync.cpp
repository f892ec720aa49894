/*
 * Swaps the stored print templates for a new list in one transaction and answers lookups on the
 * result. The insert names neither seq_id nor is_enable, so both come from the table's own
 * definition. A seq_id read before a replacement may therefore no longer fit its template;
 * printTemplateSeqId finds the current one from the template id.
 */
#include "DatabaseOperator.h"

#include <QSqlError>
#include <QSqlQuery>

bool DatabaseOperator::replacePrintTemplates(const QList<PrintTemplateRecord> &records,
                                             QStringList *skipped)
{
    QSqlDatabase db = connection(UserFile);
    QStringList left;
    const bool done = inTransaction(db, [&]() {
        // Each run of the body starts with an empty list, so names from an earlier run could not
        // be reported twice.
        left.clear();
        QSqlQuery clear(db);
        if (!clear.exec(QStringLiteral("delete from order_print_template;")))
            return false;
        // A refused insert only adds the template's name to the list; the body still returns true,
        // so one bad record does not cost the user the others.
        for (const PrintTemplateRecord &record : records) {
            // Each insert is its own statement: a refused one is undone by
            // SQLite alone and the others stay.
            if (!runStatement(UserFile,
                              QStringLiteral("INSERT INTO order_print_template(template_id, "
                                             "template_name, template_remark, template_type, "
                                             "is_default, hide_info, bill_remark, create_time, "
                                             "show_phone_actor, print_custom_2nd, print_custom_3rd) "
                                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                              {record.templateId, record.templateName, record.templateRemark,
                               record.templateType, record.isDefault ? 1 : 0, record.hideInfo,
                               record.billRemark, record.createTime, record.showPhoneActor,
                               record.printCustom2nd, record.printCustom3rd},
                              false))
                left << record.templateName;
        }
        return true;
    });
    // The caller's list is written only on success and may be null; after a failure it keeps its
    // former content.
    if (done && skipped)
        *skipped = left;
    return done;
}

DatabaseOperator::Rows DatabaseOperator::enabledPrintTemplates()
{
    return runQuery(UserFile,
                    QStringLiteral("SELECT seq_id, template_name, template_type, template_remark, "
                                   "template_id,is_default, bill_remark, hide_info, show_phone_actor, "
                                   "print_custom_2nd, print_custom_3rd FROM order_print_template "
                                   "WHERE is_enable = 1 ORDER BY seq_id;"),
                    {}, true);
}

int DatabaseOperator::printTemplateSeqId(const QString &templateId)
{
    const Rows rows = runQuery(
        UserFile, QStringLiteral("select seq_id from order_print_template where template_id = ?"),
        {templateId}, true);
    // -1 stands for an unknown template id and for a query that gave no rows.
    if (rows.isEmpty() || rows.first().isEmpty())
        return -1;
    return rows.first().first().toInt();
}

int DatabaseOperator::maxPrintTemplateSeqId()
{
    const Rows rows =
        runQuery(UserFile, QStringLiteral("select max(seq_id) from order_print_template"), {}, true);
    // max() over an empty table still yields one row, holding NULL, so this branch covers a query
    // without any result.
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toInt(); // NULL reads as 0
}
