/*
 * Words the message for a refused tick and shows it in a box; both tell() overloads end in the
 * same text().
 */
#include "TickRefusal.h"

#include "common/message_box.h"
#include "database/DatabaseOperator.h"

#include <QCoreApplication>
#include <QSqlError>

namespace TickRefusal {

QString text(const QSqlError &error)
{
    return DatabaseOperator::refusalText(
        QCoreApplication::translate("TickRefusal", "勾选没有保存，列表显示的是保存的勾选。"),
        error);
}

void tell(QWidget *owner, const QSqlError &error)
{
    message_box::information(owner, QCoreApplication::translate("TickRefusal", "提示"),
                             text(error), QCoreApplication::translate("TickRefusal", "确定"));
}

void tell(DatabaseOperator *db, QWidget *owner)
{
    // Without a database object an empty error is passed on, so the box is still shown.
    tell(owner, db ? db->userFileWriteError() : QSqlError());
}

} // namespace TickRefusal
