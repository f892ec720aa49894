// Receiver panels of the order form: the picker's ticks (is_select of
// user_address) as the panels read and clear them.

#include "DatabaseOperator.h"

#include "SqlStatement.h"

#include <QSqlQuery>

// Reads and clears the ticks on receiver rows of user_address and checks whether given receivers
// are in the book. Each statement keeps to enabled rows with address_type 1. selectedReceivers
// returns eleven columns in the order its select lists them. A single receiver is identified by
// name, mobile and street together, both when its tick is cleared and in receiversInBook, which
// ignores the tick.
DatabaseOperator::Rows DatabaseOperator::selectedReceivers()
{
    return runQuery(
        UserFile,
        QStringLiteral("select addresser_name,compant,mobile,street_info, seq_id,country_name,"
                       "email,post_code,serial_code,id_type,id_number from user_address "
                       "where is_enable = 1 and is_select = 1 and address_type = 1 "
                       "order by seq_id;"),
        {}, true);
}

bool DatabaseOperator::clearReceiverSelection(const QString &name, const QString &mobile,
                                              const QString &street)
{
    return runStatement(
        UserFile,
        QStringLiteral("update user_address set is_select = 0 where addresser_name = ? "
                       "and mobile = ? and street_info = ? and address_type = 1 and "
                       "is_enable = 1"),
        {boundText(name), boundText(mobile), boundText(street)}, true);
}

bool DatabaseOperator::clearSelectedReceivers()
{
    return runStatement(
        UserFile,
        QStringLiteral("update user_address set is_select = 0 where is_enable = 1 and "
                       "is_select = 1 and address_type = 1;"),
        {}, true);
}

// Gives one flag per triple, in input order. Failure returns an empty vector instead of a partial
// one, so check the size before indexing.
QVector<bool> DatabaseOperator::receiversInBook(const QVector<QVector<QString>> &receivers)
{
    QVector<bool> found;
    QSqlQuery query(userDatabase());
    if (!query.prepare(
            QStringLiteral("select count(*) from user_address where addresser_name = ? and "
                           "mobile = ? and street_info = ? and address_type = 1 and "
                           "is_enable = 1")))
        return {};
    for (const QVector<QString> &triple : receivers) {
        // value(i) yields an empty string past the end, so a short triple still binds three
        // values.
        for (int i = 0; i < 3; ++i)
            query.bindValue(i, boundText(triple.value(i)));
        if (!query.exec() || !query.next())
            return {};
        found << (query.value(0).toInt() > 0);
    }
    return found;
}
