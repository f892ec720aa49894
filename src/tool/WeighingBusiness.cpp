/*
 * Keeps the local table of weighing configurations in step with the gateway and lets the clerk
 * add, edit and delete entries. Requests run one at a time on the thread of m_list, and
 * slot_threadFinished() sorts the replies by request type. A change is written to the user file
 * before it is sent and removed once an answer arrives; without an answer the gateway's whole list
 * is downloaded, page by page, to find out what became of it. Until then new changes are held
 * back. A finished download replaces the local table in one transaction, and the page shows and
 * counts that table.
 */
#include "WeighingBusiness.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QTextEdit>
#include <QVBoxLayout>

#include "WeighingGatewayList.h"
#include "WeighingSettle.h"
#include "WeighingVolume.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/message_box.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "platform/Clock.h"

namespace {

// The column names further down and the spelling of this table name are part of the user file's
// layout.
const QString kBusinessTable = QStringLiteral("tb_weight_bussiness");

// server id, name, card, outlet, employee, remark of one reply configuration.
QStringList configurationValues(const QJsonObject &o)
{
    // The order matters: the server id comes first, which handleSaveReply() relies on, and the
    // five texts follow in the order of the dialog's texts().
    return {replyText(o, QStringLiteral("seqId")),
            replyText(o, QStringLiteral("name")),
            replyText(o, QStringLiteral("customerCode")),
            replyText(o, QStringLiteral("sourceDeptCode")),
            replyText(o, QStringLiteral("employee")),
            replyText(o, QStringLiteral("remark"))};
}

QJsonObject configurationBody(const QStringList &texts)
{
    // Expects the order of the dialog's texts(), with the outlet before the employee. The server
    // id is not part of the body; value() gives an empty text for a missing entry.
    return QJsonObject{{QStringLiteral("name"), texts.value(0)},
                       {QStringLiteral("customerCode"), texts.value(1)},
                       {QStringLiteral("sourceDeptCode"), texts.value(2)},
                       {QStringLiteral("employee"), texts.value(3)},
                       {QStringLiteral("remark"), texts.value(4)}};
}

} // namespace

// ---------------------------------------------------------------------------
// Dialog

QKXWeightBussinessAdd::QKXWeightBussinessAdd(QWidget *parent) : QDialog(parent)
{
    // Without the system's frame the window has no title bar to close or move it, so the two
    // objects below take over both tasks.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *titleBar = new QKXWidgetTitleBar(tr("新增业务配置"), QString(), this);
    connect(titleBar, &QKXWidgetTitleBar::closeSig, this, &QDialog::reject);
    new TitleBarDrag(this, titleBar);

    auto makeField = [this](const QString &label, const QString &name) {
        auto *f = new CPromptLineEdit(true, CPromptLineEdit::LineEditKind, this);
        f->setObjectName(name);
        f->setLabelText(label);
        return f;
    };
    nameField = makeField(tr("配置名称:") + QStringLiteral("    "), QStringLiteral("nameField"));
    nameField->setMaxLength(64);
    cardField = makeField(tr("客户月结卡号:"), QStringLiteral("cardField"));
    cardField->setRegExp(QStringLiteral("[0-9]+$"));
    cardField->setMaxLength(10);
    employeeField = makeField(tr("收派员工号:"), QStringLiteral("employeeField"));
    employeeField->setRegExp(QStringLiteral("[0-9]+$"));
    employeeField->setMaxLength(32);
    outletField =
        makeField(tr("原寄件网点:") + QStringLiteral("   "), QStringLiteral("outletField"));
    // The pattern allows digits, spaces and capital letters, at most 20 of them. It also matches
    // an empty text, so checkInput() tests for that separately.
    outletField->setRegExp(QStringLiteral("^[0-9 A-Z]{0,20}$"));
    remarkEdit = new QTextEdit(this);
    remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
    remarkEdit->setPlaceholderText(tr("最多可输入100字符"));

    auto *cancel = weighingActionButton(tr("取消"), QStringLiteral("cancelButton"), this);
    auto *save = weighingActionButton(tr("保存"), QStringLiteral("saveButton"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QKXWeightBussinessAdd::checkInput);

    auto *remarkCaption = new QLabel(QStringLiteral("     ") + tr("备注:"), this);
    remarkCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 5, 5);
    grid->addWidget(nameField, 1, 0, 1, 3);
    grid->addWidget(cardField, 1, 3, 1, 3);
    grid->addWidget(employeeField, 2, 0, 1, 3);
    grid->addWidget(outletField, 2, 3, 1, 3);
    grid->addWidget(remarkCaption, 3, 0);
    grid->addWidget(remarkEdit, 3, 1, 3, 5);
    grid->addWidget(cancel, 6, 2);
    grid->addWidget(save, 6, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addLayout(grid);
}

QStringList QKXWeightBussinessAdd::texts() const
{
    // This order is shared by setTexts(), configurationBody() and the rows compared in
    // noteChange(); it differs from the order of the fields on screen, where the employee comes
    // before the outlet.
    return {nameField->text(), cardField->text(), outletField->text(), employeeField->text(),
            remarkEdit->toPlainText()};
}

void QKXWeightBussinessAdd::setTexts(const QStringList &texts)
{
    nameField->setText(texts.value(0));
    cardField->setText(texts.value(1));
    outletField->setText(texts.value(2));
    employeeField->setText(texts.value(3));
    remarkEdit->setPlainText(texts.value(4));
}

void QKXWeightBussinessAdd::checkInput()
{
    // Stops at the first field that fails, so the clerk sees one tip at a time, and the dialog is
    // accepted only after every check has passed.
    if (nameField->text().isEmpty()) {
        showErrorTip(this, nameField, tr("名称不能为空！"));
        return;
    }
    if (cardField->text().isEmpty()) {
        showErrorTip(this, cardField, tr("月结卡号不能为空！"));
        return;
    }
    // The field's limit of 10 only caps the length; a card of 9 digits gets past it and is turned
    // down here.
    if (cardField->text().size() != 10) {
        showErrorTip(this, cardField, tr("月结卡号格式错误！"));
        return;
    }
    if (outletField->text().isEmpty()) {
        showErrorTip(this, outletField, tr("网点编码不能为空！"));
        return;
    }
    if (employeeField->text().isEmpty()) {
        showErrorTip(this, employeeField, tr("收派员工号不能为空！"));
        return;
    }
    // QTextEdit has no maximum length of its own, so the limit named in the placeholder is
    // enforced here.
    if (remarkEdit->toPlainText().size() > 100) {
        showErrorTip(this, remarkEdit, tr("最多输入100字符！"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// Page

QKXWeightBussiness::QKXWeightBussiness(DatabaseOperator *db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    // The widgets come first: initList() fills the table, the pager and the counter, and a request
    // needs m_list.
    setupUi();
    initList();
    // Changes an earlier session sent without an answer.
    settleChanges();
}

QKXWeightBussiness::~QKXWeightBussiness()
{
    // wait() blocks until the thread has ended, because a QThread must not be destroyed while it
    // is running.
    m_list->thread()->stop();
    m_list->thread()->wait();
}

HttpThread *QKXWeightBussiness::requestThread() const
{
    return m_list->thread();
}

void QKXWeightBussiness::setupUi()
{
    auto *query = weighingActionButton(tr("查询"), QStringLiteral("queryButton"), this);
    auto *add = weighingActionButton(tr("新增"), QStringLiteral("addButton"), this);
    m_editButton = weighingActionButton(tr("编辑"), QStringLiteral("editButton"), this);
    m_deleteButton = weighingActionButton(tr("删除"), QStringLiteral("deleteButton"), this);
    m_list = new WeighingGatewayList(this, m_db, kBusinessTable, true);
    m_list->setActions({query, add, m_editButton, m_deleteButton});
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {query, add, m_editButton, m_deleteButton})
        row->addWidget(b);
    row->addStretch();

    m_table = new QKXTableView(this, false);
    m_table->setObjectName(QStringLiteral("configurationTable"));
    m_table->setMinimumHeight(150);
    m_header = new OrderHeaderView(Qt::Horizontal, m_table);
    m_header->setTextElideMode(Qt::ElideRight);
    m_header->setStretchLastSection(true);
    m_table->setHorizontalHeader(m_header);
    m_model = new QKXWeightBussinessSqlQueryModel(this);
    m_model->pageSize = kPageSize;
    m_table->setModel(m_model);
    // Column 0 is select_status; the delegate stands for it as a check box and reports clicks to
    // slot_checkBoxClicked().
    m_delegate = new QKXCheckBoxDelegate(m_table);
    m_delegate->setWeightModel(m_model);
    m_table->setItemDelegateForColumn(0, m_delegate);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("counterLabel"));
    m_counter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pager = new PageJumper(this);
    m_pager->setTotalPages(1);
    auto *bottom = new PagerRow(m_counter, m_pager, this);
    bottom->setObjectName(QStringLiteral("pagerRow"));
    bottom->setContentsMargins(0, 0, 20, 5);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(row);
    layout->addSpacing(2);
    layout->addWidget(m_table, 1);
    layout->addWidget(bottom);

    connect(query, &QPushButton::clicked, this, &QKXWeightBussiness::slotQuery);
    connect(add, &QPushButton::clicked, this, &QKXWeightBussiness::slotAdd);
    connect(m_editButton, &QPushButton::clicked, this, &QKXWeightBussiness::slotEdit);
    connect(m_deleteButton, &QPushButton::clicked, this, &QKXWeightBussiness::slotDelete);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &QKXWeightBussiness::on_headerView_checkBox_clicked);
    connect(m_delegate, &CheckBoxDelegate::clicked, this,
            &QKXWeightBussiness::slot_checkBoxClicked);
    // finished() is emitted from the worker thread, and the queued connection runs the slot in the
    // page's own thread, where widgets may be touched.
    connect(m_list->thread(), &QThread::finished, this, &QKXWeightBussiness::slot_threadFinished);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXWeightBussiness::slot_pageJump);
}

void QKXWeightBussiness::initList()
{
    // The table depends on these positions: 0 is the tick, 1 and 2 are the local and the server
    // id, 3 to 7 are the texts under the five headers.
    listSql = QStringLiteral("select select_status,seq_id,ser_seq_id,bussiness_name,customer_code,"
                             "orignDeptCode,employeeCode,remark from tb_weight_bussiness ");
    resetList();
    setWeightTableHeaders(m_table, {tr("业务名称"), tr("客户月结卡号"), tr("原寄件网点"),
                                    tr("收派员工号"), tr("备注")});
    // Widths can be set only now, since the columns exist once resetList() has run its query.
    // Columns 3 to 6 get 300 px each and the remark in column 7 stretches over the rest.
    m_table->setColumnWidth(0, 100);
    for (int column = 3; column <= 6; ++column)
        m_table->setColumnWidth(column, 300);
    updateCounter();
}

void QKXWeightBussiness::resetList()
{
    // Refused, the rows keep their ticks and the list shows them so (its
    // ticks are read from the rows).
    refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
        return m_db->exec(QStringLiteral(
            "update tb_weight_bussiness set select_status = 0 where select_status = 1"));
    }));
    // This zero also wipes the number of the page last asked for, so code that still needs it has
    // to read it before calling resetList().
    serverPage = 0;
    slot_pageJump(0);
    m_model->tickedRows.clear();
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select count(*) from tb_weight_bussiness;"), false);
    // Rounds up: with 20 rows a page, 41 configurations give (41 + 19) / 20 = 3 pages.
    const int n = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    m_pager->setTotalPages(uint((n + pageSize - 1) / pageSize));
    // A count always gives a row: none is a read that failed, and the list
    // is not shown as empty.
    m_listUnread = rows.isEmpty() || m_model->lastError().isValid();
}

void QKXWeightBussiness::slot_pageJump(uint page)
{
    // The page counts from 0 here and from 1 in the model. With 20 rows a page, page 2 reads
    // "limit 20 offset 40" and is number 3 for the model. The product is taken in 64 bits so that
    // a large page number cannot overflow it.
    m_model->setQuery(listSql
                          + QStringLiteral(" where 1=1 ORDER BY ser_seq_id DESC limit %1 offset %2")
                                .arg(pageSize)
                                .arg(qint64(page) * pageSize),
                      m_db->userDatabase());
    m_model->currentPage = int(page) + 1;
    // Ticks live in the select_status column, so they are taken over from the rows after each
    // query and the viewport is repainted to show them.
    m_model->syncTicksFromRows();
    m_table->viewport()->update();
}

void QKXWeightBussiness::updateCounter()
{
    // Both counts cover the whole table and not just the page on show, so ticks on other pages are
    // included.
    const DatabaseOperator::Rows all =
        m_db->query(QStringLiteral("select count(seq_id) from tb_weight_bussiness;"), false);
    const DatabaseOperator::Rows ticked = m_db->query(
        QStringLiteral("select count(seq_id) from tb_weight_bussiness where select_status = '1';"),
        false);
    // The order sets the priority: a table that cannot be read hides the refused download, and
    // either of them hides the numbers, which would otherwise pass for the gateway's state.
    if (m_listUnread || all.isEmpty() || ticked.isEmpty()) {
        m_counter->setText(tr("本机的业务配置无法读取。"));
        return;
    }
    if (m_listRefused) {
        m_counter->setText(tr("服务器的业务配置未能保存到本机。"));
        return;
    }
    m_counter->setText(tr("共有:%1  已选:%2  ")
                           .arg(all.first().value(0).toInt())
                           .arg(ticked.first().value(0).toInt()));
}

bool QKXWeightBussiness::isBusy() const
{
    return m_list->isBusy();
}

void QKXWeightBussiness::requestConfigurations(int page)
{
    // Remembered for handleListReply(), which works out from it whether another page follows. The
    // page counts from 0 here and from 1 in the address.
    serverPage = page;
    m_list->send(
        QStringLiteral("/kx_nqp_toolbox/weightService/f16/%1/%2").arg(page + 1).arg(kPageSize),
        QByteArray(), 0);
}

bool QKXWeightBussiness::noteChange(int kind, const QStringList &ids, const QStringList &texts)
{
    // Writes the change down before it is sent, so that it is still known if the program ends
    // before the answer comes. The result is false when it could not be written, and then the
    // callers send nothing.
    OutBusinessChange change;
    change.kind = kind;
    change.ids = ids;
    change.texts = texts;
    change.sentAt = Clock::now();
    if (kind == OutBusinessChange::Add) {
        // The configurations that have its texts already are not the add's
        // (the list as this page last read it).
        QList<QStringList> local;
        // The columns stand in the order of configurationValues(), the server id first, so each
        // row can be compared with the dialog's texts.
        for (const QList<QVariant> &row :
             m_db->query(QStringLiteral("select ser_seq_id, bussiness_name, customer_code, "
                                        "orignDeptCode, employeeCode, remark from "
                                        "tb_weight_bussiness;"),
                         false)) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            local << values;
        }
        // For an add, the ids are those of earlier twins. If a configuration with the same five
        // texts exists already, its id is kept here, so that finding it in the gateway's list
        // later does not count as proof that this add went through.
        change.ids = WeighingBusinessSettle::idsWithTexts(local, texts);
    }
    // Cleared first, so that the text shown on a failure speaks of this write and not of an
    // earlier one.
    m_db->clearUserFileWriteError();
    if (!WeighingsOut::addChange(m_db->userDatabase(), &change)) {
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("写入用户文件失败，没有发送。")), tr("确定"));
        return false;
    }
    WeighingBusinessSettle::noteSent(change);
    // Read only after addChange(), which gets the change by pointer. slot_threadFinished() uses
    // this id to remove the record once the answer is in.
    m_changeId = change.id;
    return true;
}

bool QKXWeightBussiness::settleChanges()
{
    // The result tells whether a download was started: false when a request is already running or
    // no change is waiting.
    if (isBusy() || WeighingsOut::changes(m_db->userDatabase()).isEmpty())
        return false;
    // Makes slot_threadFinished() tell the clerk about the waiting changes if this download fails.
    m_settling = true;
    m_downloaded.clear();
    requestConfigurations(0);
    return true;
}

bool QKXWeightBussiness::changesFirst()
{
    // True means that the caller must stop, either because the waiting changes could not be read
    // or because a download to settle them has just begun. The clerk's action is not resumed
    // afterwards; it has to be started again.
    bool read = false;
    const bool out = !WeighingsOut::changes(m_db->userDatabase(), &read).isEmpty();
    if (!read) {
        // A change may be out: nothing goes before it is known.
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("读取未收到答复的业务配置修改失败，未发送"));
        message_box::information(this, tr("提示"), WeighingBusinessSettle::unreadText(),
                                 tr("确定"));
        return true;
    }
    return out && settleChanges();
}

bool QKXWeightBussiness::sendAdd(const QStringList &texts)
{
    // The order of the three tests matters. noteChange() comes last because it writes to the file,
    // so a record is made only when the request follows at once. The first two are repeated after
    // slotAdd() because the dialog runs an event loop, during which things can change.
    if (isBusy() || changesFirst() || !noteChange(OutBusinessChange::Add, {}, texts))
        return false;
    m_list->sendAdd(QStringLiteral("/kx_nqp_toolbox/weightService/f15"), configurationBody(texts));
    return true;
}

bool QKXWeightBussiness::sendEdit(const QString &serSeqId, const QStringList &texts)
{
    // The server id goes into the record and into the request; handleSaveReply() later updates the
    // local row only if the reply names an id that was sent.
    if (isBusy() || changesFirst() || !noteChange(OutBusinessChange::Edit, {serSeqId}, texts))
        return false;
    m_list->sendEdit(QStringLiteral("/kx_nqp_toolbox/weightService/f17"), configurationBody(texts),
                     serSeqId);
    return true;
}

bool QKXWeightBussiness::sendDelete(const QStringList &serSeqIds)
{
    // A delete needs no texts: the ids alone are enough to judge later whether the gateway carried
    // it out.
    if (isBusy() || changesFirst() || !noteChange(OutBusinessChange::Delete, serSeqIds, {}))
        return false;
    m_list->sendDelete(QStringLiteral("/kx_nqp_toolbox/weightService/f18"), serSeqIds);
    return true;
}

void QKXWeightBussiness::slotQuery()
{
    if (isBusy())
        return;
    // Ended by stopLoading() in slot_threadFinished(), once the last page is in or the download
    // has failed.
    MainWindowCalls::startLoading();
    // The local copy stays, for this page and for weighing, until the
    // gateway's whole list has arrived to take its place.
    m_downloaded.clear();
    // Changes still out are settled by this list too; told when it fails.
    m_settling = !WeighingsOut::changes(m_db->userDatabase()).isEmpty();
    // Called before requestConfigurations(), which sets serverPage anew.
    resetList();
    requestConfigurations(0);
}

void QKXWeightBussiness::slotAdd()
{
    // A change still unsettled is settled before anything else goes.
    if (isBusy() || changesFirst())
        return;
    QKXWeightBussinessAdd dialog(nullptr);
    if (dialog.exec() == QDialog::Accepted)
        sendAdd(dialog.texts());
}

void QKXWeightBussiness::slotEdit()
{
    if (isBusy() || changesFirst())
        return;
    DatabaseOperator::Rows rows;
    m_db->selectedWeightBusinesses(rows);
    QList<QVariant> row;
    // Goes on only if oneTicked() fills the row; otherwise the edit ends without a dialog.
    if (!m_list->oneTicked(rows, m_editButton, &row))
        return;
    QKXWeightBussinessAdd dialog(nullptr);
    // Positions 3 to 7 are name, card, outlet, employee and remark, the order setTexts() expects;
    // position 2 is the server id used for sending.
    dialog.setTexts({row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                     row.value(6).toString(), row.value(7).toString()});
    if (dialog.exec() == QDialog::Accepted)
        sendEdit(row.value(2).toString(), dialog.texts());
}

void QKXWeightBussiness::slotDelete()
{
    if (isBusy() || changesFirst())
        return;
    DatabaseOperator::Rows rows;
    m_db->selectedWeightBusinesses(rows);
    const QStringList ids = m_list->idsToDelete(rows, m_deleteButton);
    // An empty list means there is nothing to delete, and no request is sent for it.
    if (!ids.isEmpty())
        sendDelete(ids);
}

void QKXWeightBussiness::on_headerView_checkBox_clicked(bool checked)
{
    // The counter reads the ticks from the table, so they have to be stored before updateCounter()
    // runs.
    m_list->tickAll(m_model, m_table, checked);
    updateCounter();
}

void QKXWeightBussiness::slot_checkBoxClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_list->tickRow(m_model, index);
    updateCounter();
}

void QKXWeightBussiness::slot_threadFinished()
{
    // Takes the replies and closes the run first, because the code below may start the next
    // request.
    const QVector<QByteArray> replies = m_list->finishRun();
    const int type = m_list->requestType;
    // Types 1, 2 and 3 are add, edit and delete; everything else is a page of the list.
    if (type >= 1 && type <= 3) {
        // Answered means that the outcome is known, not that the change was accepted. A refusal
        // counts as an answer, while a missing or unreadable reply does not and leads to
        // settleChanges() below.
        const bool answered =
            !replies.isEmpty()
            && (type == 3 ? handleDeleteReply(replies.first()) : handleSaveReply(replies.first()));
        MainWindowCalls::stopLoading();
        if (answered) {
            // Left in the file, the change is settled by the next list
            // (as one without an answer): nothing goes twice for it.
            refusalChangesNothing(WeighingsOut::removeChanges(m_db->userDatabase(), {m_changeId}));
        } else {
            CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                       QStringLiteral("业务配置的修改没有收到服务器的答复，读取服务器的配置列表"));
        }
        m_changeId = 0;
        // The ticks are cleared after a change, and the table is read again to show what the
        // handler has written.
        resetList();
        updateCounter();
        // No answer: the gateway's list tells what it holds.
        if (!answered)
            settleChanges();
        return;
    }
    // Both flags describe this reply only; without the reset, the result of an earlier download
    // would decide which message appears below.
    m_listStored = false;
    m_pageMissing = false;
    // The next page is on its way: the list is shown once the last is in.
    if (!replies.isEmpty() && handleListReply(replies.first()))
        return;
    // A download that broke off leaves its earlier pages here. They are dropped, since a partial
    // list must neither replace the local table nor settle a change.
    m_downloaded.clear();
    // Taken before resetList(), which sets serverPage to 0; the log would otherwise name page 1
    // whichever page was lost.
    const int lostPage = serverPage + 1;
    MainWindowCalls::stopLoading();
    resetList();
    updateCounter();
    if (m_listUnread)
        message_box::information(this, tr("提示"), tr("本机的业务配置无法读取。"), tr("确定"));
    // Copied and cleared, so that the flag does not carry over to the next download.
    const bool settling = m_settling;
    m_settling = false;
    // Read again now, because a stored list has already removed the changes it settled.
    const QList<OutBusinessChange> out = WeighingsOut::changes(m_db->userDatabase());
    // The waiting changes come first: their message takes the place of the plain one about the
    // list, so the clerk does not get both.
    if (settling && !m_listStored && !out.isEmpty()) {
        message_box::information(this, tr("提示"), WeighingBusinessSettle::failedText(out),
                                 tr("确定"));
    } else if (replies.isEmpty() || m_pageMissing) {
        // A page that never came (no answer, a closed connection) or came
        // without its list left the configurations as they were.
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("业务配置第%1页没有收到，列表未刷新").arg(lostPage));
        message_box::information(this, tr("提示"), listNotRefreshedText(), tr("确定"));
    }
}

void QKXWeightBussiness::settleByList(const QList<QStringList> &rows)
{
    // Compares each waiting change with the gateway's complete list. The rows must be the whole
    // list, because an id missing from a partial one would look deleted.
    bool read = false;
    const QList<OutBusinessChange> out = WeighingsOut::changes(m_db->userDatabase(), &read);
    if (!read)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("读取未收到答复的业务配置修改失败，未核对"));
    if (out.isEmpty())
        return;
    QList<QPair<OutBusinessChange, WeighingBusinessSettle::Result>> results;
    QList<qint64> settled;
    // Taken once, so that all changes are judged against the same moment.
    const QDateTime now = Clock::now();
    for (const OutBusinessChange &c : out) {
        const WeighingBusinessSettle::Result r = WeighingBusinessSettle::resultOf(c, rows, now);
        results.append({c, r});
        // An unknown outcome stays in the file and is judged again with the next list. With three
        // changes waiting and one unknown, two ids are removed and the log reports 2 and 1.
        if (r != WeighingBusinessSettle::Unknown)
            settled << c.id;
    }
    // Left in the file, a settled change is settled again by the next list
    // (the same outcome): nothing goes for it meanwhile.
    refusalChangesNothing(WeighingsOut::removeChanges(m_db->userDatabase(), settled));
    CLIENT_LOG(QStringLiteral("运行"), QStringLiteral("工具箱"),
               QStringLiteral("业务配置列表已读取，%1条未答复的修改已确定，%2条仍未知")
                   .arg(settled.size())
                   .arg(out.size() - settled.size()));
    message_box::information(this, tr("提示"), WeighingBusinessSettle::outcomeText(results),
                             tr("确定"));
}

bool QKXWeightBussiness::handleListReply(const QByteArray &body)
{
    // Returns true only when it has asked for the next page; false ends the download, whether it
    // succeeded or not.
    GatewayReply reply;
    // readReply() is handed the text for the clerk itself. m_pageMissing stays false here, so
    // slot_threadFinished() does not show that text a second time.
    if (!m_list->readReply(body, &reply, false, listNotRefreshedText()))
        return false;
    // A reply without its list (or with fewer configurations than it says)
    // says nothing of the configurations.
    PageReply::Asked asked;
    asked.page = serverPage + 1;
    asked.pageSize = kPageSize;
    asked.later = serverPage > 0;
    const PageReply page = PageReply::judgeList(reply.objObject(), asked);
    if (!page.came()) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("业务配置第%1页：%2").arg(asked.page).arg(page.logText()));
        m_downloaded.clear();
        m_pageMissing = true;
        return false;
    }
    // Entries that are not objects, or are empty, are skipped, so no blank configuration gets into
    // the table.
    for (const QJsonValue &v : page.page.lists)
        if (v.isObject() && !v.toObject().isEmpty())
            m_downloaded << configurationValues(v.toObject());
    // serverPage counts from 0, so the next page has the number serverPage + 2. With 3 pages,
    // serverPage 0 and 1 give 2 and 3 and go on; serverPage 2 gives 4 and the download is
    // complete.
    if (serverPage + 2 <= page.page.lastPage(kPageSize)) {
        requestConfigurations(serverPage + 1);
        return true;
    }
    // The last page: the download replaces the local copy at once.
    const QList<QStringList> rows = m_downloaded;
    m_downloaded.clear();
    m_db->clearUserFileWriteError();
    // Clearing and filling form one transaction: a single failed insert undoes the clearing as
    // well, and weighing never sees a half-filled table.
    m_listStored = DatabaseOperator::inTransaction(m_db->userDatabase(), [this, &rows] {
        if (!m_db->clearWeightBusinesses())
            return false;
        for (const QStringList &row : rows)
            if (!m_db->insertWeightBusiness(row))
                return false;
        return true;
    });
    // Stays set until another complete list arrives, so the counter goes on telling that the table
    // is not the gateway's.
    m_listRefused = !m_listStored;
    if (!m_listStored) {
        // The local copy stays as it was; the clerk hears that it is not
        // the gateway's list.
        resetList();
        updateCounter();
        message_box::information(
            this, tr("提示"),
            m_db->refusalText(tr("服务器的业务配置未能保存到本机，列表仍是本机原有的配置。")),
            tr("确定"));
    }
    // The whole list settles the changes sent without an answer (after the
    // list is shown: the box tells what it holds).
    if (m_listStored) {
        resetList();
        updateCounter();
        settleByList(rows);
    }
    return false;
}

namespace {

// An accepted reply whose obj is missing, null or empty answers nothing.
bool objEmpty(const GatewayReply &reply)
{
    // A missing obj, null, {} and [] all count as empty; a text or a number does not, so the
    // callers test for the type they need as well.
    const QJsonValue &obj = reply.obj;
    return obj.isUndefined() || obj.isNull() || (obj.isObject() && obj.toObject().isEmpty())
           || (obj.isArray() && obj.toArray().isEmpty());
}

} // namespace

bool QKXWeightBussiness::handleSaveReply(const QByteArray &body)
{
    // Read here first to single out replies that cannot be understood. Once those are gone, a
    // false from readReply() can be taken as a refusal. The result says whether the change was
    // answered, not whether it was saved.
    GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Malformed || reply.kind == GatewayReply::Empty) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("[响应] 数据异常: ") + reply.parseError);
        return false;
    }
    // A refusal is an answer: nothing was saved.
    if (!m_list->readReply(body, &reply))
        return true;
    const QJsonObject obj = reply.objObject();
    // An accepted reply without a configuration leaves the outcome open, so it counts as no answer
    // and the gateway's list decides.
    if (objEmpty(reply) || obj.isEmpty())
        return false;
    m_db->clearUserFileWriteError();
    bool stored = true;
    // An add inserts a new row under the id the gateway gave it; otherwise the request was an
    // edit.
    if (m_list->requestType == 1)
        stored = m_db->insertWeightBusiness(configurationValues(obj));
    else if (!m_list->sentOf({configurationValues(obj).value(0)}).isEmpty())
        stored = m_db->updateWeightBusiness(configurationValues(obj)); // the row edited, no other
    // The gateway holds it (the next list brings it); the clerk hears that
    // this computer does not.
    if (!stored)
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                 tr("确定"));
    return true;
}

bool QKXWeightBussiness::handleDeleteReply(const QByteArray &body)
{
    // Has the same meaning of true and false as handleSaveReply(): a refusal is an answer, while
    // an unreadable reply or one without an array is not.
    GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Malformed || reply.kind == GatewayReply::Empty) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("[响应] 数据异常: ") + reply.parseError);
        return false;
    }
    if (!m_list->readReply(body, &reply))
        return true;
    if (objEmpty(reply) || !reply.obj.isArray())
        return false;
    // The ids come as text or as numbers; null, "", an object name no row,
    // and an id the request did not send deletes nothing.
    QStringList named;
    for (const QJsonValue &id : reply.obj.toArray())
        named << jsonText(id);
    m_db->clearUserFileWriteError();
    bool removed = true;
    // The delete stands before "&& removed", so it runs for each id even after one has failed. If
    // ids 11 and 12 were sent and 11 fails, 12 is still deleted, removed ends as false and the
    // message appears once.
    for (const QString &id : m_list->sentOf(named))
        removed = m_db->deleteWeightBusiness(id) && removed;
    // The gateway deleted them; the next list takes them off this computer.
    if (!removed)
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("已在服务器删除，本机删除失败。")),
                                 tr("确定"));
    return true;
}
