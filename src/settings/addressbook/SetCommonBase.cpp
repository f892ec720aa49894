/*
 * Sets up a settings page with its table, pager and request object as child objects, and acts on
 * the rows through the view's model. Both row methods cast that model to AddressBookModel and do
 * nothing when the view has another model or none. Changes to the default row are made in memory;
 * nothing here writes them to the database.
 */
#include "SetCommonBase.h"

#include "AddressBookModel.h"
#include "AddressBookView.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"

SetCommonBase::SetCommonBase(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), db(database)
{
    setAutoFillBackground(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    view = new AddressBookView(this);
    view->database = db;
    pager = new PageJumper(this);
    pager->setTotalPages(1);
    requestObject = new HttpCommObject(this);
}

SetCommonBase::~SetCommonBase() = default;

void SetCommonBase::slotJump2Page(int page)
{
    auto *model = qobject_cast<AddressBookModel *>(view->model());
    if (!model || page < 0)
        return;
    model->refresh();
    model->setCurrentPage(page);
}

void SetCommonBase::setDefaultRow(int row)
{
    auto *model = qobject_cast<AddressBookModel *>(view->model());
    if (!model)
        return;
    AddressBookRow *item = model->rowItem(row);
    if (!item || item->isDefault)
        return;
    item->isDefault = true;
    // Marks the newly chosen row alone; rows that lose the default below keep their defaultChanged
    // as it was.
    item->defaultChanged = true;
    if (item->record)
        item->record->isDefault = true;
    defaultRowId = item->id;
    for (int i = 0; i < model->totalRows(); ++i) {
        if (i == row)
            continue;
        AddressBookRow *other = model->rowItem(i);
        if (other && other->isDefault) {
            other->isDefault = false;
            if (other->record)
                other->record->isDefault = false;
        }
    }
}
