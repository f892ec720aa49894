// What the print dialog and its print run read and write of the user's file:
// the template list, the chosen template's settings and the print status of
// printed waybills. Values are bound; a table name is taken only from the
// fixed list of print order tables.

#include "DatabaseOperator.h"

DatabaseOperator::Rows DatabaseOperator::printDialogTemplates()
{
    return runQuery(UserFile,
                    QStringLiteral("SELECT seq_id, template_name, is_default FROM "
                                   "order_print_template WHERE is_enable = 1"),
                    {}, true);
}

DatabaseOperator::Rows DatabaseOperator::printTemplateSettings(int seqId)
{
    return runQuery(UserFile,
                    QStringLiteral("SELECT template_type, hide_info, bill_remark ,print_custom_2nd "
                                   ",print_custom_3rd FROM order_print_template WHERE seq_id = ?"),
                    {seqId}, true);
}

bool DatabaseOperator::raisePrintStatus(const QString &table, const QString &waybillNo,
                                        const QString &printTime)
{
    if (!isPrintOrderTable(table))
        return false;
    return runStatement(UserFile,
                        QStringLiteral("UPDATE %1 SET print_status = print_status + 1, print_time "
                                       "= ?  WHERE waybill_no = ?")
                            .arg(table),
                        {printTime, waybillNo}, true);
}

bool DatabaseOperator::raisePrintStatus(const QString &table, int seqId, const QString &printTime)
{
    if (!isPrintOrderTable(table))
        return false;
    return runStatement(UserFile,
                        QStringLiteral("UPDATE %1 SET print_status = print_status + 1, print_time "
                                       "= ?  WHERE seq_id = ?")
                            .arg(table),
                        {printTime, seqId}, true);
}
