/*
 * Keeps the batch import templates in step between the gateway, the user file and the list on
 * screen, and lays the editor over that list. Requests leave through send() with a kind, and
 * onNetworkFinished or onNetworkError sorts the outcome by that kind. A created or edited template
 * goes to the gateway first and reaches the file and the list after an accepted answer. When the
 * file refuses what the gateway took, m_held remembers it so that the next submission can finish
 * the job. The editor works on the records themselves, not on copies, so it must let go of them
 * before they are deleted or replaced.
 */
#include "template_import.h"

#include <QSqlError>
#include <QHBoxLayout>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVector>

#include "ImportTemplateRecords.h"
#include "template_import_achieve.h"
#include "template_import_json.h"
#include "template_import_model.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookView.h"

namespace {

// send() puts the host in front of this path, and each request adds its own last part, such as f10
// for a new template or f21 for an update.
const QString kBase = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");
const QString kImportButtonStyle = QStringLiteral(
    " QPushButton{ border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #e5e5e5; color: #367fee; }  QPushButton:hover{ background-color: rgb(14, 127, 210); "
    "color: #ffffff } ");
const QString kImportScrollStyle = QStringLiteral(
    "QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;padding-left:3px;"
    "padding-right:3px;border-left:1px solid #d7d7d7;}QScrollBar::handle:vertical{background:#dbdbdb;"
    "border-radius:0px;min-height:80px;}QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:vertical{background:url() center no-repeat;}QScrollBar::sub-line:vertical{"
    "background:url() center no-repeat;}");
constexpr int kTemplateLimit = 23;

// The gateway's ids of a created template into its record: the key, and the
// item ids in entry order when the entries are at least as many. Without
// item ids nothing changes.
void assignServerIds(sImportTemplateInfo &record, const QString &modelId,
                     const QStringList &seqIds)
{
    if (seqIds.isEmpty())
        return;
    record.svrKey = modelId;
    QList<sColumnMapping *> entries;
    for (QList<sColumnMapping *> *list : ImportTemplateRecords::mappingLists(record.mapping))
        entries += *list;
    // With 30 entries and 28 ids the first 28 entries get one each and the last two keep theirs.
    // With 5 entries and 6 ids no entry is touched, though the record already has its key.
    if (entries.size() >= seqIds.size())
        for (int k = 0; k < seqIds.size(); ++k)
            entries.at(k)->seqId = seqIds.at(k);
}

} // namespace

template_import::template_import(DatabaseOperator *database, QWidget *parent)
    : SetCommonBase(database, parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("template_import"));
    GlobalData *global = GlobalData::instance();
    global->importTemplatePage = this;
    // The hook captures nothing and gets its page from the caller. It sets requestKind itself
    // because this reply does not pass through send(), which sets it for the page's own requests.
    global->hooks.importTemplatesReply = [](template_import *page, const QByteArray &body) {
        page->requestKind = StartupList;
        page->onNetworkFinished(StartupList, body);
    };
    connect(requestObject, &HttpCommObject::replyReceived, this,
            &template_import::onNetworkFinished);
    connect(requestObject, &HttpCommObject::requestFailed, this, &template_import::onNetworkError);
}

template_import::~template_import()
{
    // The pointer is cleared just when it still names this page, so a page created later keeps its
    // registration.
    if (GlobalData::instance()->importTemplatePage == this)
        GlobalData::instance()->importTemplatePage = nullptr;
    // The editor goes first, while the records it is bound to still exist. Left to the base class
    // as a child widget, it would outlive the new-template records, which are destroyed with this
    // class's members.
    if (editor) {
        editor->releaseRecords();
        delete editor;
    }
}

// Gives null when there is no view, or when its row model is of another class. Callers test for
// that and then leave the list alone.
template_import_model *template_import::templateModel() const
{
    return view ? qobject_cast<template_import_model *>(view->rowModel()) : nullptr;
}

void template_import::createHeaderLayout(QVBoxLayout *layout)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/settings/import_tpl_header.png")));
    auto *title = new QLabel(tr("批量导入模板"), this);
    title->setObjectName(QStringLiteral("importTemplateTitle"));
    title->setStyleSheet(QStringLiteral("color: rgb(37, 131, 216);"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_newButton = new QPushButton(tr("新建导入模板"), this);
    m_newButton->setObjectName(QStringLiteral("newTemplateButton"));
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteTemplateButton"));
    buttonRow->addStretch();
    for (QPushButton *button : {m_newButton, m_deleteButton}) {
        button->setStyleSheet(kImportButtonStyle);
        buttonRow->addWidget(button);
    }
    connect(m_newButton, &QPushButton::clicked, this, &template_import::templateNew);
    connect(m_deleteButton, &QPushButton::clicked, this, &template_import::test_delete_item);
    layout->addLayout(titleRow);
    layout->addLayout(buttonRow);
}

void template_import::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    createHeaderLayout(layout);
    // The empty title put in front of these at init makes them columns 1 to 5, so the button
    // column is 5 and the four text columns are 1 to 4.
    titles << tr("模板名称") << tr("Excel名称") << tr("备注") << tr("类型") << tr("操作");
    view->database = db;
    view->setModelType(1);
    view->init(QStringList{QString()} + titles, QString());
    view->setColumnDelegate(0, QString(), true);
    view->setButtonColumn(5, tr("编辑"), tr("默认"), tr("设为默认"));
    view->setPageType(4);
    view->setColumnWidth(5, 250);
    layout->addWidget(view, 1);
    auto *pagerRow = new PagerRow(nullptr, pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    layout->addWidget(pagerRow);
    connect(view, &AddressBookView::doubleClicked, this, [this](const QModelIndex &index) {
        AddressBookModel *model = view->rowModel();
        // Double clicks on column 0 and on the button column do not open the editor.
        if (!model || index.column() < 1 || index.column() > 4)
            return;
        // The view's row counts within the page, while templateEdit wants the place in the whole
        // list. With 10 rows a page, row 3 of page 2 (pages count from 0) becomes 3 + 2 * 10 = 23.
        templateEdit(index.row() + model->currentPage() * model->pageSize(), index.column());
    });
    connect(view, &AddressBookView::click_bt_index, this, &template_import::recv_bt_index);
    connect(pager, &PageJumper::signalJump2Page, this,
            [this](uint page) { slotJump2Page(int(page)); });
    pager->setTotalPages(1);
}

void template_import::refreshView()
{
    template_import_model *model = templateModel();
    if (!model)
        return;
    // The model is refreshed before the pager reads its page count and current page. An empty list
    // still shows one page.
    model->refresh();
    pager->setTotalPages(uint(qMax(1, model->pageCount())));
    pager->setCurrentPage(uint(model->currentPage()));
}

void template_import::slotJump2Page(int page)
{
    if (!templateModel() || page < 0)
        return;
    templateModel()->refresh();
    templateModel()->setCurrentPage(page);
}

// ---------------------------------------------------------------- list

sImportTemplateInfo *template_import::templateFromRow(const QList<QVariant> &row)
{
    return ImportTemplateRecords::templateFromRow(row);
}

// Rebuilds the list from the user file. Each row in the list gets a new record here, so no editor
// may be bound to the old ones; onNetworkFinished holds a start-up list back while one is open for
// this reason.
void template_import::loadTemplates()
{
    template_import_model *model = templateModel();
    if (!model || !db)
        return;
    const DatabaseOperator::Rows rows =
        db->query(QStringLiteral("select * from order_import_template;"), false);
    const int page = model->currentPage();
    model->resetRows([&] {
        model->clearRows();
        for (const QList<QVariant> &row : rows) {
            sImportTemplateInfo *record = templateFromRow(row);
            // The flag is read before the record is handed to the model and then set on the row
            // and on the row's record, so that the two agree. Column 0 of the stored row becomes
            // the row id that later updates and deletions use.
            const bool isDefault = record->isDefault;
            model->addTemplateRow(record, row.value(0).toInt(), record->svrKey);
            AddressBookRow *item = model->rowItem(model->totalRows() - 1);
            item->isDefault = isDefault;
            item->record->isDefault = isDefault;
        }
        model->setCurrentPage(0);
        model->setCurrentPage(page);
    });
    refreshView();
}

// Replaces the stored templates with the gateway's and then lists what the file holds. The parsed
// records serve for the inserts alone and are deleted on every path; the list gets its own records
// from loadTemplates.
void template_import::storeServerTemplates(const QByteArray &reply)
{
    QVector<sImportTemplateInfo *> records;
    template_import_json::instance()->parseTemplateList(reply, records);
    if (!templateModel()) {
        qDeleteAll(records);
        return;
    }
    // A reply that yields no template does not clear the file, so the stored templates stay and
    // are listed.
    if (db && !records.isEmpty()) {
        const bool overseasOn = GlobalData::instance()->hasFeature(GlobalData::Feature_HmtOverseas);
        db->clearUserFileWriteError();
        // Clearing and inserting form one transaction: a refused insert must not leave the file
        // with half a list, and the message below tells the clerk that the former templates are
        // still there.
        const bool stored = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
            if (!db->clearImportTemplates())
                return false;
            // Overseas templates are passed over, not counted as a failure, when the overseas
            // feature is off.
            for (const sImportTemplateInfo *record : qAsConst(records))
                if ((!record->isOverseasType || overseasOn) && !db->insertImportTemplate(*record))
                    return false;
            return true;
        });
        if (!stored) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                       QStringLiteral("导入模板列表保存失败"));
            // The batch import reads the templates the file keeps, which the
            // list shows: the clerk hears that they are not the gateway's.
            qDeleteAll(records);
            loadTemplates();
            message_box::information(
                this, tr("提示"),
                db->refusalText(tr("服务器的导入模板未能保存到本机，列表仍是本机原有的模板。")),
                tr("确定"));
            return;
        }
    }
    qDeleteAll(records);
    loadTemplates();
}

void template_import::requestSystemTemplateData()
{
    send(SystemData, kBase + QStringLiteral("f14"), QByteArray(), false);
}

void template_import::applySystemTemplateData(const QByteArray &reply)
{
    template_import_model *model = templateModel();
    if (!model)
        return;
    QVector<QPair<int, const sImportTemplateInfo *>> applied;
    for (int i = 0; i < model->totalRows(); ++i) {
        sImportTemplateInfo *record = model->templateAt(i);
        // Templates the user made have sysTemplate 0 and keep the columns they were stored with;
        // the reply fills in just those above 0.
        if (record && record->sysTemplate > 0) {
            template_import_json::instance()->parseColumnRelations(
                reply, record, record->svrKey == standardOverseasModelId);
            applied.append(qMakePair(model->rowItem(i)->id, record));
        }
    }
    // The built-in templates keep their columns in the user file too: a
    // later start whose gateway cannot be reached lists the stored templates,
    // and a built-in one without its columns would read no order at all.
    if (!db || applied.isEmpty())
        return;
    // The records in memory already have their columns at this point, so a refused write is logged
    // and the running page goes on with them.
    const bool stored = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        for (const auto &row : qAsConst(applied))
            if (!db->updateImportTemplate(row.first, *row.second))
                return false;
        return true;
    });
    if (!stored)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                   QStringLiteral("系统模板数据保存失败"));
}

// Puts the record of one user-made template back to what the file holds, which undoes edits made
// in place. The old record is deleted here, so the editor must have released it before the call.
void template_import::reloadTemplate(const QString &svrKey)
{
    template_import_model *model = templateModel();
    if (!model || !db)
        return;
    const DatabaseOperator::Rows rows = db->query(
        QStringLiteral(
            "select * from order_import_template where is_sys_template = 0 and svr_key = ?;"),
        {svrKey}, false);
    // Without exactly one stored template of this key it is not clear what to go back to, and the
    // record in the list stays as it is.
    if (rows.size() != 1)
        return;
    for (int i = 0; i < model->totalRows(); ++i) {
        AddressBookRow *row = model->rowItem(i);
        sImportTemplateInfo *record = template_import_model::recordOf(row);
        if (!row || row->keyText != svrKey || !record || record->sysTemplate != 0)
            continue;
        auto *owner = static_cast<ImportTemplateRowRecord *>(row->record);
        delete owner->info;
        owner->info = templateFromRow(rows.first());
        // The default mark comes from the row on screen and not from the file, so undoing an edit
        // does not change which template is shown as default.
        owner->info->isDefault = row->isDefault;
        return;
    }
}

// ---------------------------------------------------------------- requests

void template_import::send(int kind, const QString &path, const QByteArray &body, bool isPost)
{
    requestKind = kind;
    requestObject->sendRequest(GlobalData::hostUrl() + path, body, isPost, true, kind);
}

// A record the gateway has already taken is dealt with by commitHeld and must not be posted again,
// which would create it twice. The log gets the loggableBody form, not the body that is sent.
void template_import::postCreateTemplate(sImportTemplateInfo *record)
{
    if (!record || commitHeld(record))
        return;
    const QByteArray body =
        ImportTemplateRecords::createBody(*record, db ? db->userName() : QString());
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kSettings,
               QStringLiteral("新建导入模板提交，模板名：%1，[%2]")
                   .arg(record->templateName,
                        ImportTemplateRecords::loggableBody(body, record->isOverseasType)));
    send(Create, kBase + QStringLiteral("f10"), body, true);
}

void template_import::postUpdateTemplate(sImportTemplateInfo *record)
{
    if (!record || commitHeld(record))
        return;
    send(Update, kBase + QStringLiteral("f21"),
         ImportTemplateRecords::updateBody(*record, db ? db->userName() : QString(), Clock::now()),
         true);
}

// The list and the file stay untouched until the gateway agrees; delete_item then removes the
// checked rows.
void template_import::postDeleteTemplates(const QStringList &keys)
{
    send(Delete, kBase + QStringLiteral("f13"), ImportTemplateRecords::deleteBody(keys), true);
}

void template_import::onNetworkFinished(int kind, const QByteArray &reply)
{
    template_import_json *parser = template_import_json::instance();
    switch (kind) {
    case StartupList:
        if (editor) {
            // Applied when the editor closes: loading replaces the records.
            m_pendingStartupList = true;
            m_startupList = reply;
            return;
        }
        // The order matters: the system data is written into the built-in rows, so the list that
        // brings those rows must be in place before it is asked for.
        storeServerTemplates(reply);
        requestSystemTemplateData();
        break;
    case SystemData:
        applySystemTemplateData(reply);
        break;
    case Create: {
        QString modelId;
        QStringList seqIds;
        QString errorText;
        if (parser->parseCreateResult(reply, modelId, seqIds, &errorText)) {
            storeAccepted(Create, modelId, seqIds);
        } else {
            message_box::information(this, tr("错误"), errorText, tr("确定"));
        }
        break;
    }
    case Update:
        if (parser->parseResult(reply)) {
            storeAccepted(Update);
        } else {
            message_box::information(this, tr("错误"), tr("更新模板失败！"), tr("确定"));
        }
        break;
    case Delete:
        if (parser->parseResult(reply)) {
            delete_item();
            refreshView();
        } else {
            message_box::information(this, tr("错误"), tr("系统模板不能删除！"), tr("确定"));
        }
        break;
    case SetDefault:
        if (parser->parseResult(reply))
            applyDefaultTemplate();
        break;
    default:
        break;
    }
}

// A failed start-up list falls back to the templates in the user file. For a create or update the
// editor stays open with its input, so the clerk can submit again.
void template_import::onNetworkError(int kind, const QString &text)
{
    switch (kind) {
    case StartupList:
        if (view)
            loadTemplates();
        break;
    case SystemData:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                   QStringLiteral("[响应] 获取系统模板数据失败!"));
        break;
    case Delete:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                   QStringLiteral("[响应] 网络异常, ") + text);
        message_box::information(editor, tr("错误"),
                                 tr("系统模板不能删除，请先去掉系统模板后再试。"), tr("确定"));
        break;
    default:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                   QStringLiteral("[响应] 网络异常, ") + text);
        message_box::information(editor, tr("错误"), tr("服务器连接失败，请检查网络连接是否正常。"),
                                 tr("确定"));
        break;
    }
}

// ---------------------------------------------------------------- accepted

QByteArray template_import::heldBody(const sImportTemplateInfo &record) const
{
    // The body serves as a fingerprint for telling whether the record changed since the gateway
    // took it. The create form is used for updates too, because the update body is built with the
    // current time and could differ without any edit.
    return ImportTemplateRecords::createBody(record, db ? db->userName() : QString());
}

// Brings a template the gateway accepted into the file and the list. The record comes from the
// open editor; without one the answer changes nothing here. On a refused write the editor stays
// open and m_held is armed, so the next submission goes through commitHeld.
void template_import::storeAccepted(int kind, const QString &modelId, const QStringList &seqIds)
{
    sImportTemplateInfo *record = editor ? editor->currentRecord() : nullptr;
    if (!record)
        return;
    // The ids are noted in m_held before the write is tried. If it fails, the retry arrives as an
    // Update without ids, and created with these values still leads to applyCreateReply at the
    // end.
    if (kind == Create) {
        m_held.created = true;
        m_held.modelId = modelId;
        m_held.seqIds = seqIds;
        // The file takes the template with the gateway's ids.
        assignServerIds(*record, modelId, seqIds);
    }
    // Cleared first, so that an error read after a refusal comes from this write and not from an
    // earlier one.
    if (db)
        db->clearUserFileWriteError();
    if (!add_template_commit()) {
        const bool full = db && db->userFileFull();
        m_held.active = true;
        m_held.record = record;
        m_held.body = heldBody(*record);
        // A new template keeps the kind the gateway took.
        editor->setTemplateKind(record->isOverseasType, false);
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kSettings,
                   QStringLiteral("导入模板已提交到服务器，本地保存失败，模板名：%1%2")
                       .arg(record->templateName,
                            full ? QStringLiteral("（磁盘空间已满）") : QString()));
        message_box::information(
            editor, tr("错误"),
            DatabaseOperator::refusalText(tr("模板已提交到服务器，但未能保存到本机，请再次提交。"),
                                          db ? db->userFileWriteError() : QSqlError()),
            tr("确定"));
        return;
    }
    // add_template_cancel resets m_held, so the ids needed for applyCreateReply are copied before
    // it runs.
    const Held stored = m_held;
    add_template_cancel();
    if (stored.created)
        applyCreateReply(stored.modelId, stored.seqIds);
    refreshView();
}

// Finishes a submission that the gateway has and the file refused. True means the record was
// handled here and the caller must not post it; false means nothing is held for this record. For
// example, after a full disk an unchanged second submission writes the file without any request,
// while one with a new name sends an update first.
bool template_import::commitHeld(sImportTemplateInfo *record)
{
    if (!m_held.active || record != m_held.record)
        return false;
    // Unchanged (or, without the gateway's key, not to be sent as an
    // update): the file only. Changed: the template the gateway holds is
    // updated, and stored on its answer.
    if (record->svrKey.isEmpty() || heldBody(*record) == m_held.body)
        storeAccepted(Update);
    else
        send(Update, kBase + QStringLiteral("f21"),
             ImportTemplateRecords::updateBody(*record, db ? db->userName() : QString(),
                                               Clock::now()),
             true);
    return true;
}

// ---------------------------------------------------------------- editor

template_import_achieve *template_import::makeEditor()
{
    // The editor has no parent yet; the scroll area takes it over in showEditor. However it is
    // closed, close_sig leads to add_template_cancel, which takes the whole overlay down.
    auto *made = new template_import_achieve(db);
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->listPage = this;
    connect(made, &template_import_achieve::close_sig, this, &template_import::add_template_cancel);
    return made;
}

void template_import::templateNew()
{
    template_import_model *model = templateModel();
    if (editor)
        return;
    // Built-in and parent-account templates stand in the same list and count too: 22 rows still
    // allow a new template, 23 do not.
    if (model && model->totalRows() >= kTemplateLimit) {
        message_box::information(this, tr("错误"), tr("批量导入模板不能超过20个!"), tr("确定"));
        return;
    }
    // Both kinds are prepared because the clerk may still choose between them in the editor. The
    // page owns the two records until add_template_commit hands the chosen one to the list.
    m_newDomestic.reset(ImportTemplateRecords::newTemplate(false));
    m_newOverseas.reset(ImportTemplateRecords::newTemplate(true));
    template_import_achieve *made = makeEditor();
    made->setDefaultTemplate(true);
    made->setTemplates(m_newDomestic.get(), m_newOverseas.get());
    editor = made;
    // -1 marks a template that has no row yet; add_template_commit then inserts instead of
    // updating.
    editIndex = -1;
    showEditor(made);
    statistical_recorder::instance()->addCount(4);
}

// Both targets look the row up in the whole list, so row must be counted across the pages and not
// within the one on screen.
void template_import::recv_bt_index(int button, int row, int column)
{
    if (button == 0)
        templateEdit(row, column);
    else if (button == 1)
        templateDefault(row, column);
}

// Opens the editor on the list's own record, so edits change it at once and a cancel has to read
// it back from the file. One editor is open at a time, since editIndex and m_held describe a
// single template.
void template_import::templateEdit(int row, int)
{
    template_import_model *model = templateModel();
    sImportTemplateInfo *record = model ? model->templateAt(row) : nullptr;
    if (!record || editor)
        return;
    if (record->sysTemplate == 1 || record->sysTemplate == 2) {
        message_box::information(this, tr("提示"), tr("不能编辑系统模板！"), tr("确定"));
        return;
    }
    if (record->sysTemplate == 9) {
        message_box::information(this, tr("提示"), tr("不能编辑母账号模板！"), tr("确定"));
        return;
    }
    // Just sysTemplate 0 may be edited. Values 1, 2 and 9 were refused above with a message;
    // another positive value, such as 3, ends here without one.
    if (record->sysTemplate > 0)
        return;
    template_import_achieve *made = makeEditor();
    made->editMode = 1;
    made->setDefaultTemplate(record->isDefault);
    made->setTemplateKind(record->isOverseasType, false);
    // The kind of an existing template is fixed, so the record of the other kind is null.
    if (record->isOverseasType)
        made->setTemplates(nullptr, record);
    else
        made->setTemplates(record, nullptr);
    editor = made;
    editIndex = row;
    showEditor(made);
}

// The host is a child of the page that covers it entirely. It is raised last so that the list
// beneath cannot be reached while the editor is open.
void template_import::showEditor(template_import_achieve *shown)
{
    editorHost = new QWidget(this);
    editorHost->setObjectName(QStringLiteral("importTemplateEditorHost"));
    editorScrollArea = new QScrollArea(editorHost);
    editorScrollArea->setFrameShape(QFrame::NoFrame);
    editorScrollArea->verticalScrollBar()->setStyleSheet(kImportScrollStyle);
    editorScrollArea->setWidget(shown);
    placeEditor();
    editorHost->show();
    editorScrollArea->show();
    shown->show();
    editorHost->raise();
}

void template_import::placeEditor()
{
    if (!editor || !editorHost || !editorScrollArea)
        return;
    // The room for the vertical scroll bar is taken off beforehand, so the editor needs no
    // horizontal one on a normal page. With a page 900 wide and a bar of 17 the editor gets 881;
    // on a page 60 wide it keeps the minimum of 100.
    editor->setFixedWidth(
        qMax(100, width() - editorScrollArea->verticalScrollBar()->sizeHint().width() - 2));
    editorHost->setGeometry(rect());
    editorScrollArea->setGeometry(editorHost->rect());
}

void template_import::resizeEvent(QResizeEvent *event)
{
    placeEditor();
    SetCommonBase::resizeEvent(event);
}

// Writes the editor's record to the file and then to the list. The file comes first: on false the
// list, editIndex and the ownership of the record are as before, so the same call can be made
// again.
bool template_import::add_template_commit()
{
    template_import_model *model = templateModel();
    if (!editor || !model || !db)
        return false;
    sImportTemplateInfo *record = editor->currentRecord();
    if (!record)
        return false;
    if (editIndex == -1) {
        if (!db->insertImportTemplate(*record))
            return false;
        const DatabaseOperator::Rows rows =
            db->query(QStringLiteral("select max(seq_id) from order_import_template"), false);
        // The new row's id is taken as the highest seq_id in the table, read straight after the
        // insert. Later updates and deletions of this row go by it.
        const int id = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
        // The row takes the record of the chosen kind; the other is dropped on close.
        if (record == m_newDomestic.get())
            m_newDomestic.release();
        else if (record == m_newOverseas.get())
            m_newOverseas.release();
        const bool isDefault = record->isDefault;
        model->addTemplateRow(record, id, QString());
        const int last = model->totalRows() - 1;
        // The row starts without a key, and this mark is how applyCreateReply finds it again.
        model->rowItem(last)->awaitingServerKey = true;
        // Turns to the page of the new row: with 10 rows a page, a last index of 20 gives page 2,
        // the third one.
        model->setCurrentPage(last / model->pageSize());
        if (isDefault)
            setDefaultRow(last);
        model->syncDefaults();
        // From here the template counts as an existing row, so closing the editor no longer treats
        // it as an unsaved one.
        editIndex = last;
        pager->setTotalPages(uint(qMax(1, model->pageCount())));
        return true;
    }
    AddressBookRow *row = model->rowItem(editIndex);
    if (!row)
        return false;
    if (!db->updateImportTemplate(row->id, *record))
        return false;
    showEditedRow();
    return true;
}

// Copies the edited record into the visible cells; the values stand in the order of columns 1 to
// 4. It serves after a successful save, and when a held edit is closed without having reached the
// file.
void template_import::showEditedRow()
{
    template_import_model *model = templateModel();
    AddressBookRow *row = model ? model->rowItem(editIndex) : nullptr;
    sImportTemplateInfo *own = template_import_model::recordOf(row);
    if (!own)
        return;
    model->setRowValues(editIndex, {own->templateName, own->userColumnName, own->remark,
                                    own->isOverseasType});
    if (own->isDefault)
        setDefaultRow(editIndex);
    row->isDefault = own->isDefault;
    model->syncDefaults();
}

// Closes the editor after a store as well as on a cancel. The scroll area exists just while an
// editor is shown, so a second call, for instance through close_sig, returns at once.
void template_import::add_template_cancel()
{
    if (!editorScrollArea)
        return;
    template_import_achieve *closing = editor;
    if (closing && editIndex != -1) {
        if (sImportTemplateInfo *record = closing->currentRecord()) {
            // The key is copied before the release, because reloadTemplate deletes the record it
            // was read from.
            const QString key = record->svrKey;
            closing->releaseRecords();
            // An edit the gateway holds and the file refused stays listed as
            // the gateway holds it; otherwise back to what the file holds.
            if (m_held.active)
                showEditedRow();
            else
                reloadTemplate(key);
        }
    }
    m_held = Held();
    // Must come before the two resets below, which delete the new-template records the editor may
    // still be bound to. A record already handed to the list is no longer theirs and survives.
    if (closing)
        closing->releaseRecords();
    m_newDomestic.reset();
    m_newOverseas.reset();
    if (closing) {
        closing->hide();
        // Deleted later and not at once, since this may run inside a signal that the editor itself
        // is sending.
        closing->deleteLater();
    }
    // Taken out so that the scroll area, which owns its widget, does not delete the editor as
    // well.
    editorScrollArea->takeWidget();
    editorScrollArea->deleteLater();
    editorHost->deleteLater();
    // Cleared before the waiting start-up list is replayed; with the editor still set,
    // onNetworkFinished would put the list aside once more.
    editor = nullptr;
    editorHost = nullptr;
    editorScrollArea = nullptr;
    editIndex = -1;
    if (m_pendingStartupList) {
        m_pendingStartupList = false;
        const QByteArray list = m_startupList;
        m_startupList.clear();
        onNetworkFinished(StartupList, list);
    }
}

// Gives the freshly added row its gateway key and writes the ids to the file. It runs after the
// editor has closed, and handles the first row that still waits for a key.
void template_import::applyCreateReply(const QString &modelId, const QStringList &seqIds)
{
    template_import_model *model = templateModel();
    if (!model)
        return;
    for (int i = 0; i < model->totalRows(); ++i) {
        AddressBookRow *row = model->rowItem(i);
        if (!row || !row->awaitingServerKey)
            continue;
        row->awaitingServerKey = false;
        sImportTemplateInfo *record = template_import_model::recordOf(row);
        // Without item ids the row keeps its empty key, in line with assignServerIds, which
        // changes nothing in that case.
        if (seqIds.isEmpty() || !record)
            return;
        assignServerIds(*record, modelId, seqIds);
        row->keyText = modelId;
        if (db) {
            // The two writes below are joined by ||, so the mappings are not tried once the key
            // was refused, and the clerk sees one message at most.
            db->clearUserFileWriteError();
            // The item ids live in the stored mappings too.
            if (!db->setImportTemplateServerKey(row->id, *record)
                || !db->updateImportTemplate(row->id, *record))
                message_box::information(this, tr("提示"),
                                         db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                         tr("确定"));
        }
        return;
    }
}

// ---------------------------------------------------------------- delete, default

void template_import::test_delete_item()
{
    template_import_model *model = templateModel();
    QVector<sImportTemplateInfo *> checked;
    if (!model || !model->checkedTemplates(checked) || checked.isEmpty()) {
        message_box::information(this, tr("提示"), tr("请先勾选项"), tr("确定"));
        return;
    }
    QStringList keys;
    bool system = false;
    bool parentAccount = false;
    // The whole selection is looked at before deciding, so a mix gets its own message: one
    // template with sysTemplate 1 and one with 9 set both flags. A single protected template stops
    // the deletion of the others too.
    for (const sImportTemplateInfo *record : qAsConst(checked)) {
        keys << record->svrKey;
        system = system || record->sysTemplate == 1 || record->sysTemplate == 2;
        parentAccount = parentAccount || record->sysTemplate == 9;
    }
    if (system && parentAccount) {
        message_box::information(this, tr("提示"), tr("不能删除系统模板和母账号模板！"),
                                 tr("确定"));
        return;
    }
    if (system) {
        message_box::information(this, tr("提示"), tr("不能删除系统模板！"), tr("确定"));
        return;
    }
    if (parentAccount) {
        message_box::information(this, tr("提示"), tr("不能删除母账号模板！"), tr("确定"));
        return;
    }
    // The answer 1 belongs to the second button, 确定; any other result leaves the templates alone.
    if (message_box::question(this, tr("提示"),
                              tr("是否确认删除选中的%n条数据？", nullptr, checked.size()), tr("取消"),
                              tr("确定"))
        == 1)
        postDeleteTemplates(keys);
}

// Runs once the gateway has accepted the deletion. The rows leave the list first, and their ids
// then drive the deletion in the file.
void template_import::delete_item()
{
    template_import_model *model = templateModel();
    if (!model)
        return;
    QStringList keys;
    QVector<int> ids;
    model->takeCheckedRows(keys, ids);
    bool removed = true;
    if (db) {
        db->clearUserFileWriteError();
        // The call stands before && so that each id is tried even after one was refused; the other
        // way round, the first refusal would skip the rest. removed can turn false only inside
        // this block, so db is set wherever the message below uses it.
        for (int id : qAsConst(ids))
            removed = db->deleteImportTemplate(id) && removed;
    }
    // Refused, the templates stay in the file and come back with the list.
    if (!removed)
        message_box::information(this, tr("提示"), db->refusalText(tr("本地数据库更新失败!")),
                                 tr("确定"));
    view->setHeaderChecked(false);
    pager->setTotalPages(uint(qMax(1, model->pageCount())));
}

// Asks the gateway to make the row the default; the marks move in applyDefaultTemplate after it
// agrees. A row that is already the default sends nothing.
void template_import::templateDefault(int row, int)
{
    template_import_model *model = templateModel();
    AddressBookRow *item = model ? model->rowItem(row) : nullptr;
    if (!item || item->isDefault)
        return;
    pendingDefaultRow = row;
    sImportTemplateInfo *record = template_import_model::recordOf(item);
    if (!record)
        return;
    // The key is kept because the answer is handled without being asked which template it was for.
    m_pendingDefaultKey = record->svrKey;
    send(SetDefault, kBase + QStringLiteral("f22/") + record->svrKey, QByteArray(), false);
}

void template_import::applyDefaultTemplate()
{
    template_import_model *model = templateModel();
    if (!model)
        return;
    // The row is found again by its key: the list may have been reloaded
    // while the request was out.
    int row = -1;
    for (int i = 0; i < model->totalRows(); ++i)
        if (model->rowItem(i) && model->rowItem(i)->keyText == m_pendingDefaultKey)
            row = i;
    // An empty key would match rows that have no key yet, so it is refused even when the loop
    // found one.
    if (row < 0 || m_pendingDefaultKey.isEmpty())
        return;
    pendingDefaultRow = row;
    setDefaultRow(row);
    AddressBookRow *item = model->rowItem(row);
    // The row is marked before syncDefaults runs and before the record is written to the file.
    item->isDefault = true;
    model->syncDefaults();
    if (sImportTemplateInfo *record = template_import_model::recordOf(item); record && db) {
        db->clearUserFileWriteError();
        if (!db->updateImportTemplate(item->id, *record))
            message_box::information(this, tr("提示"),
                                     db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                     tr("确定"));
    }
    refreshView();
}

// ---------------------------------------------------------------- registration

void registerImportTemplatePage()
{
    // The view builds its row model through this factory. With a model of another class
    // templateModel() would give null and the page would list nothing.
    AddressBookView::importTemplateModelFactory() = [](QObject *parent) -> AddressBookModel * {
        return new template_import_model(parent);
    };
    SettingsPageFactory::setFactory(SettingsPageFactory::ImportTemplates,
                                    [](DatabaseOperator *database, QWidget *parent) -> QWidget * {
                                        auto *page = new template_import(database, parent);
                                        // setupUi comes before loadTemplates, which needs the
                                        // view's row model and returns without listing anything
                                        // when there is none.
                                        page->setupUi();
                                        // The stored templates at once: the
                                        // start-up list, when it comes,
                                        // replaces them; when it fails they
                                        // stay listed for the batch import.
                                        page->loadTemplates();
                                        return page;
                                    });
}
