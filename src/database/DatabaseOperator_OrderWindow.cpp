// The order entry window: the user's default order template (the user's file).

#include "DatabaseOperator.h"
#include "SqlStatement.h"

bool DatabaseOperator::loadDefaultTemplate(const QString &templateName, QByteArray *data)
{
    const Rows rows = query(QStringLiteral("select template_data from order_default_settings "
                                           "where template_name = ?;"),
                            {boundText(templateName)}, false);
    if (rows.isEmpty() || rows.first().isEmpty())
        return false;
    if (data)
        *data = rows.first().first().toByteArray();
    return true;
}
