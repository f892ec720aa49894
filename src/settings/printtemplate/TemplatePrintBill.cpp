/*
 * Runs the template list on screen: fills it from the local table, turns button clicks and double
 * clicks into row actions, and hands changes to the gateway requests. An add or an edit goes from
 * the dialog into pendingRecord, then to uploadTemplate(), and is stored locally only when the
 * reply comes; set-default writes locally first. The reply handlers rely on pendingOp,
 * pendingRecord, currentRow and deletingIds, so these describe one operation at a time.
 * initTable() has to run before the page is used, since it builds the layout, the columns and the
 * connections.
 */
#include "TemplatePrintBill.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPair>

#include <iterator>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "PrintTemplateTypes.h"
#include "create_template_print_bill.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookView.h"

namespace {
const QString kTemplateButtonStyle = QStringLiteral(
    " QPushButton{ border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #e5e5e5; color: #367fee; }  QPushButton:hover{ background-color: rgb(14, 127, "
    "210); color: #ffffff } ");
// Searched for anywhere in the server id: "812_1" is a parent-account template, "812" one of the
// user's own. Editing and deleting test for it; default_item() strips it before uploading.
const QString kParentMark = QStringLiteral("_1");
} // namespace

// Wires the shared request object to this page and registers the page in GlobalData, where the
// start-up list reply finds it through the savePrintTemplates hook. No widgets of the page are
// built here; initTable() does that.
TemplatePrintBill::TemplatePrintBill(DatabaseOperator *database, QWidget *parent)
    : SetCommonBase(database, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    headers = QStringList{tr("模板名称"), tr("面单类型"), tr("备注"), tr("操作")};
    // A body that is not a JSON object reads as an empty reply (a refusal).
    requestObject->setDeliverMalformedBodies(true);
    // Each reply goes to the request it answers: the list that settles an
    // add, or the operation under way.
    connect(requestObject, &HttpCommObject::replyReceived, this,
            [this](int kind, const QByteArray &body) {
                // The settling list has its own kind, 4, so it can be told apart while an add,
                // delete or update (1, 2, 3) is pending. With pendingOp at 3, a late reply of kind
                // 1 matches neither branch and is dropped.
                if (kind == kSettleListKind)
                    onSettleList(body, false);
                else if (kind == pendingOp)
                    slot_networkFinished(body);
            });
    connect(requestObject, &HttpCommObject::requestFailed, this,
            [this](int kind, const QString &text) {
                if (kind == kSettleListKind) {
                    // Logged here because onSettleList() is not given the error text;
                    // slot_networkError() writes its own line for the other operations.
                    CLIENT_LOG("错误", "系统设置", QStringLiteral("网络异常，") + text);
                    onSettleList(QByteArray(), true);
                } else if (kind == pendingOp) {
                    slot_networkError(text);
                }
            });
    GlobalData *global = GlobalData::instance();
    global->printTemplatePage = this;
    global->hooks.savePrintTemplates = [](TemplatePrintBill *page, const QJsonObject &reply) {
        page->saveServerTemplates(reply);
    };
}

TemplatePrintBill::~TemplatePrintBill()
{
    // A page created later may have registered itself in the meantime; its pointer must survive
    // this one's destruction.
    if (GlobalData::instance()->printTemplatePage == this)
        GlobalData::instance()->printTemplatePage = nullptr;
}

// Null as long as there is no view, which is why callers test the result before touching rows.
AddressBookModel *TemplatePrintBill::rowModel() const
{
    return view ? view->rowModel() : nullptr;
}

void TemplatePrintBill::info(const QString &text)
{
    message_box::information(this, tr("提示"), text, tr("确定"));
}

void TemplatePrintBill::createHeader()
{
    // Needs the QVBoxLayout that initTable() installs just before calling this; without it the
    // cast gives null and addLayout() would crash.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/show_setting/show_setting/bill_print.png")));
    auto *title = new QLabel(tr("面单打印模板"), this);
    title->setStyleSheet(QStringLiteral("color: rgb(37, 131, 216);"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *buttonRow = new QHBoxLayout;
    m_newButton = new QPushButton(tr("新建打印模板"), this);
    m_newButton->setObjectName(QStringLiteral("newTemplateButton"));
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteTemplateButton"));
    for (QPushButton *button : {m_newButton, m_deleteButton})
        button->setStyleSheet(kTemplateButtonStyle);
    buttonRow->addStretch();
    buttonRow->addWidget(m_newButton);
    buttonRow->addWidget(m_deleteButton);
    layout->addLayout(buttonRow);
    connect(m_newButton, &QPushButton::clicked, this, &TemplatePrintBill::on_new);
    connect(m_deleteButton, &QPushButton::clicked, this, &TemplatePrintBill::delete_item);
}

void TemplatePrintBill::initTable()
{
    new QVBoxLayout(this);
    createHeader();
    // The empty title in front shifts everything by one: cells 0 to 2 (name, type, remark) appear
    // in columns 1 to 3, and the buttons land in column 4.
    titles = QStringList{QString()} + headers;
    view->setModelType(0);
    view->init(titles, QString());
    view->setColumnDelegate(0, QString(), true);
    // The order of the buttons is the index recv_bt_index() switches on: 0 preview, 1 edit, 2 set
    // default. Reordering them here means changing that switch too.
    view->setButtonColumn(4, QVector<DelegateButton>{{false, tr("预览"), QString()},
                                                     {false, tr("编辑"), QString()},
                                                     {true, tr("设为默认"), tr("默认")}});
    view->setPageType(3);
    view->setColumnWidth(4, 250);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(view, 1);
    auto *pagerRow = new PagerRow(nullptr, pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    layout->addWidget(pagerRow);
    pager->setTotalPages(1);
    connect(pager, &PageJumper::signalJump2Page, this,
            [this](uint page) { slotJump2Page(int(page)); });
    connect(view, &AddressBookView::click_bt_index, this, &TemplatePrintBill::recv_bt_index);
    connect(view, &AddressBookView::doubleClicked, this, &TemplatePrintBill::onRowDoubleClicked);
}

// Rebuilds the whole list, so row numbers and row pointers taken earlier no longer hold
// afterwards. Runs on first show, after the server list is saved, and after a failed delete to
// bring back rows already taken off the list.
void TemplatePrintBill::loadTemplates()
{
    AddressBookModel *model = rowModel();
    if (!model || !db)
        return;
    const DatabaseOperator::Rows rows = db->enabledPrintTemplates();
    // All rows at once, in ascending seq_id: adding them one by one would
    // leave the list on its last page while the pager shows the first.
    QMap<int, QPair<QString, QList<QVariant>>> listRows;
    // Stays -1 when no stored row is marked, and then no default row is set. With several marked,
    // the last one read wins.
    int defaultId = -1;
    for (const QList<QVariant> &stored : rows) {
        if (stored.size() < 11)
            continue;
        // name, type name, remark, id, default, bill remark, blob, bits,
        // phone actors, layouts 2 and 3
        const QByteArray blob = stored.at(7).toByteArray();
        // The cell order the rest of the page indexes by number: 3 is the server id, 4 the default
        // flag, 5 the bill remark, 6 the hide-bit blob, 8 the phone actors, 9 and 10 the extra
        // layouts. The stored columns sit one higher up to the blob, because the seq_id in front
        // becomes the map key.
        QList<QVariant> values{stored.at(1),
                               templateTypeName(stored.at(2).toInt()),
                               stored.at(3),
                               stored.at(4),
                               stored.at(5).toInt() != 0,
                               stored.at(6),
                               blob,
                               readHideBits(blob),
                               stored.at(8),
                               stored.at(9),
                               stored.at(10)};
        if (values.at(4).toBool())
            defaultId = stored.at(0).toInt();
        listRows.insert(stored.at(0).toInt(), qMakePair(stored.at(4).toString(), values));
    }
    model->setRows(listRows);
    // The row number is the position in the sorted map: with seq ids 3, 7 and 12 and 7 the
    // default, the distance is 1.
    if (defaultId >= 0)
        setDefaultRow(int(std::distance(listRows.begin(), listRows.find(defaultId))));
    // Pages count from 0. If the list shrank from three pages to two while page 2 was open, page 1
    // is shown instead.
    if (model->currentPage() >= model->pageCount())
        model->setCurrentPage(model->pageCount() - 1);
    model->refresh();
    // The pager gets at least one page and no negative index, even for an empty list; the casts to
    // uint would turn -1 into a huge number.
    pager->setTotalPages(uint(qMax(1, model->pageCount())));
    pager->setCurrentPage(uint(qMax(0, model->currentPage())));
}

void TemplatePrintBill::recv_bt_index(int index, int row, int column)
{
    switch (index) {
    case 0: view_item(row, column); break;
    case 1: edit_item(row, column); break;
    case 2: default_item(row, column); break;
    default: break;
    }
}

// Opens the editor from the text columns only; column 0 and the button column are left to their
// own clicks.
void TemplatePrintBill::onRowDoubleClicked(const QModelIndex &index)
{
    AddressBookModel *model = rowModel();
    if (!index.isValid() || !model || index.column() < 1 || index.column() > 3)
        return;
    // The view's index is relative to the page shown, while edit_item() and currentRow count over
    // the whole list.
    edit_item(model->absoluteRow(index), index.column());
}

void TemplatePrintBill::view_item(int row, int)
{
    AddressBookModel *model = rowModel();
    if (!model || !model->rowItem(row))
        return;
    // Cell 1 holds the type's display name, so it is mapped back to the type number to find the
    // picture.
    const QString name = model->rowValues(row).value(1).toString();
    auto *label = new BrowseTemplateLabel(templatePreviewPath(templateTypeFromName(name)), this);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->resize(size());
    connect(label, &BrowseTemplateLabel::signalClose, this, &TemplatePrintBill::sltoFreeBrowseWidget);
    previewWidget = label;
    label->show();
    label->raise();
}

// Uses deleteLater() because it runs inside a signal of the very widget being removed. Clearing
// the pointer keeps resizeEvent() away from it.
void TemplatePrintBill::sltoFreeBrowseWidget()
{
    if (previewWidget)
        previewWidget->deleteLater();
    previewWidget = nullptr;
}

// Makes a fresh dialog over the page for each new or edit action. The caller sets editMode, which
// decides on commit whether an add or an update is sent.
void TemplatePrintBill::openDialog()
{
    editDialog = new create_template_print_bill(this);
    editDialog->resize(size());
    editDialog->setAttribute(Qt::WA_DeleteOnClose);
    editDialog->setDatabase(db);
    connect(editDialog, &create_template_print_bill::signalCommit, this,
            &TemplatePrintBill::create_template_ui_close);
    connect(editDialog, &create_template_print_bill::signalClose, this,
            &TemplatePrintBill::templateBillClose);
}

void TemplatePrintBill::on_new()
{
    currentRow = -1;
    AddressBookModel *model = rowModel();
    // With 19 rows a twentieth may still be made; with 20 the request is refused.
    if (model && model->totalRows() > 19) {
        info(tr("面单打印模板不能超过20个!"));
        return;
    }
    openDialog();
    editDialog->editMode = 0;
    editDialog->show();
    editDialog->raise();
}

void TemplatePrintBill::edit_item(int row, int)
{
    // Remembered for the commit and for onUpdateReply(), which both look the row up again by this
    // number.
    currentRow = row;
    AddressBookModel *model = rowModel();
    if (!model || !model->rowItem(row))
        return;
    const QList<QVariant> values = model->rowValues(row);
    if (values.value(3).toString().contains(kParentMark)) {
        info(tr("不能编辑母账号打印面单!"));
        return;
    }
    openDialog();
    editDialog->show();
    editDialog->raise();
    editDialog->loadTemplateRow(values);
    // Kept so that the commit can tell a rename from an unchanged name.
    openedName = values.value(0).toString();
    editDialog->editMode = 1;
}

// Handles the dialog's commit. It checks the name and sends the record; the dialog stays open
// until the reply handler closes it, so the input is not lost when an add is refused.
void TemplatePrintBill::create_template_ui_close()
{
    auto *dialog = qobject_cast<create_template_print_bill *>(sender());
    // A commit from a dialog that has since been replaced is ignored, as currentRow and openedName
    // no longer belong to it.
    if (!dialog || dialog != editDialog)
        return;
    if (dialog->editMode == 0 && !m_unsettledAdd.isEmpty()) {
        // An add whose answer never came may have made its template: the
        // gateway's list is read before anything is sent again.
        settleAdd(m_unsettledAdd);
        return;
    }
    // The dialog returns a raw pointer that this method takes over, so the early returns below
    // free it.
    std::unique_ptr<PrintTemplateRecord> record(dialog->buildTemplateRecord());
    if (dialog->editMode == 0) {
        // Unique names matter beyond the display: an add that got no answer is looked up in the
        // gateway's list by name alone.
        if (db->printTemplateNameExists(record->templateName)) {
            info(tr("新建的面单打印模板名称已存在，请检查后重试"));
            return;
        }
        newSeqId = db->maxPrintTemplateSeqId() + 1;
        record->localSeqId = QString::number(newSeqId);
    } else if (dialog->editMode == 1) {
        AddressBookModel *model = rowModel();
        AddressBookRow *row = model ? model->rowItem(currentRow) : nullptr;
        if (!row) // the list was rebuilt while the dialog was open
            return;
        // An unchanged name would find its own row in the table, so only a rename is checked.
        if (record->templateName != openedName && db->printTemplateNameExists(record->templateName)) {
            info(tr("修改的单打印模板名称已存在，请检查后重试"));
            return;
        }
        record->templateId = row->cells.value(3).toString();
        record->localSeqId = QString::number(row->id);
    } else {
        return;
    }
    // Stored before sending because the reply and error handlers read it. uploadTemplate() only
    // borrows the pointer.
    pendingRecord = std::move(record);
    // For an add, sendRequest() returns true whatever happened, so this message can only appear
    // for an update.
    if (!uploadTemplate(pendingRecord.get(), dialog->editMode == 0 ? 1 : 3))
        info(tr("模板上传失败，请重新上传。"));
}

void TemplatePrintBill::templateBillClose()
{
    closeEditDialog();
}

// May be called with no dialog open, as after a set-default reply. Deletion is deferred because
// this can run from the dialog's own signal.
void TemplatePrintBill::closeEditDialog()
{
    if (!editDialog)
        return;
    editDialog->close();
    editDialog->deleteLater();
    editDialog = nullptr;
}

// Changes the rows in memory only, keeping cell 4 and isDefault in step; the database and the
// repaint are left to the caller. keepRow -1 spares no row, which onAddReply() uses before a new
// default is appended.
void TemplatePrintBill::clearOtherDefaults(int keepRow)
{
    AddressBookModel *model = rowModel();
    if (!model)
        return;
    for (int i = 0; i < model->totalRows(); ++i) {
        if (i == keepRow)
            continue;
        AddressBookRow *row = model->rowItem(i);
        if (row && row->cells.value(4).toBool()) {
            row->cells[4] = false;
            row->isDefault = false;
        }
    }
}

// Marks the row, writes the default locally, then sends the full template as an update (op 3),
// rebuilt from the row's cells since there is no dialog to build it.
void TemplatePrintBill::default_item(int row, int)
{
    setDefaultRow(row);
    AddressBookModel *model = rowModel();
    AddressBookRow *item = model ? model->rowItem(row) : nullptr;
    if (!item)
        return;
    // Rows may hold fewer cells; padding to 11 keeps the at() calls up to index 10 below within
    // range.
    while (item->cells.size() < 11)
        item->cells << QVariant();
    item->cells[4] = true;
    clearOtherDefaults(row);
    // Copied after the padding and the new mark, so it already has both.
    const QList<QVariant> values = item->cells;
    db->clearUserFileWriteError();
    if (db->setPrintTemplateDefault(values.at(3).toString(), true)) {
        model->refresh();
    } else {
        info(db->refusalText(tr("本地数据库更新失败。")));
        CLIENT_LOG("错误", "系统设置", QStringLiteral("本地更新打印模板失败!"));
    }
    // onUpdateReply() finds the row through this, and with editDialog null its closing step does
    // nothing.
    currentRow = row;
    editDialog = nullptr;

    auto record = std::make_unique<PrintTemplateRecord>();
    record->templateName = values.at(0).toString();
    record->templateRemark = values.at(2).toString();
    record->isDefault = true;
    record->templateType = QString::number(templateTypeFromName(values.at(1).toString()));
    QBitArray bits = readAllHideBits(values.at(6).toByteArray());
    // The upload needs the full set of bits; those a shorter blob lacks are added as false.
    if (bits.size() < kHideBitCount)
        bits.resize(kHideBitCount);
    record->hideBits = bits;
    record->hideInfo = encodeHideBits(bits);
    record->billRemark = values.at(5).toString();
    record->showPhoneActor = values.at(8).toString();
    record->printCustom2nd = values.at(9).toString();
    record->printCustom3rd = values.at(10).toString();
    // "812_1" goes to the gateway as "812"; the row and the local update above keep the marked id.
    record->templateId = values.at(3).toString().remove(kParentMark);
    record->localSeqId = QString::number(item->id);
    pendingRecord = std::move(record);
    if (!uploadTemplate(pendingRecord.get(), 3)) {
        info(tr("模板上传失败，请重新上传。"));
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板上传失败!"));
    }
}

// Deletes the checked rows in two ways: with server ids the local rows go only once the gateway
// confirms, without any they go at once.
void TemplatePrintBill::delete_item()
{
    AddressBookModel *model = rowModel();
    if (!model)
        return;
    QStringList templateIds;
    for (int i = 0; i < model->totalRows(); ++i) {
        AddressBookRow *row = model->rowItem(i);
        if (!row || !row->checked)
            continue;
        const DatabaseOperator::Rows stored = db->printTemplateId(row->id);
        const QString id = stored.value(0).value(0).toString();
        // One parent template among the checked rows stops the whole delete, before the
        // confirmation is asked and before anything is removed.
        if (id.contains(kParentMark)) {
            info(tr("不能删除母账号打印面单!"));
            return;
        }
        if (!id.isEmpty())
            templateIds << id;
    }
    const int checked = model->checkedIds().size();
    const QList<int> ids = model->confirmDeleteChecked();
    // Goes on only when the confirmed ids match the number checked; an empty result means nothing
    // was deleted.
    if (ids.isEmpty() || ids.size() != checked)
        return;
    // Holds every confirmed row, also those without a server id: with ids "5", "" and "9" the
    // request names two templates, and onDeleteReply() removes three local rows.
    deletingIds = ids;
    // The rows have left the list: show it and its pages without them.
    model->refresh();
    pager->setTotalPages(uint(qMax(1, model->pageCount())));
    pager->setCurrentPage(uint(qMax(0, model->currentPage())));
    if (!templateIds.isEmpty()) {
        requestDelete(templateIds);
    } else {
        db->clearUserFileWriteError();
        bool removed = true;
        // The delete call stands left of && so that it still runs for the remaining rows after one
        // has failed.
        for (int seqId : ids)
            removed = db->deletePrintTemplate(seqId) && removed;
        // Refused, the templates stay in the file and come back with the list.
        if (!removed)
            message_box::information(this, tr("提示"), db->refusalText(tr("本地数据库更新失败!")),
                                     tr("确定"));
    }
    view->setHeaderChecked(false);
}

// The dialog and the preview cover the page without being in its layout, so they have to be
// resized by hand.
void TemplatePrintBill::resizeEvent(QResizeEvent *event)
{
    SetCommonBase::resizeEvent(event);
    if (editDialog)
        editDialog->resize(event->size());
    if (previewWidget)
        previewWidget->resize(event->size());
}

void TemplatePrintBill::showEvent(QShowEvent *event)
{
    SetCommonBase::showEvent(event);
    AddressBookModel *model = rowModel();
    // Reads the table only while the list is empty; showing the page again keeps the current rows,
    // checks and page.
    if (model && model->totalRows() == 0)
        loadTemplates();
}
