/*
 * Lets a clerk choose, add, edit and delete volume presets (a name with length, width and height),
 * kept at the gateway and copied into the local table tb_weight_volume. The table view reads the
 * local copy through listSql, so a search or page change needs no request. Requests go out through
 * m_list; when its thread finishes, slot_threadFinished picks the reply handler by requestType,
 * and a reply that passes its checks is written to the local table before the view is queried
 * again. The preset list comes page by page, serverPage and m_gathered carrying the state between
 * replies. A double click leaves the chosen preset in chosenVolume and accepts the dialog.
 */
#include "WeighingVolume.h"

#include "WeighingGatewayList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

#include <utility>

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"

namespace {

// Handed to m_list for its work on the table. The SQL in slotSearch and reloadList spells the name
// out, so a rename has to reach those statements too.
const QString kVolumeTable = QStringLiteral("tb_weight_volume");

// Formats a dimension with two decimals, so 12.5 becomes "12.50". A missing key, null or any value
// that is no JSON number becomes "0.00".
QString dimension(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return QString::number(v.isDouble() ? v.toDouble() : 0.0, 'f', 2);
}

// server id, name, length, width, height of one reply preset.
QStringList presetValues(const QJsonObject &o)
{
    // The order is a contract with insertWeightVolume and updateWeightVolume, which take this list
    // as it is. The server id must stay first, since handleSaveReply reads it with value(0).
    return {replyText(o, QStringLiteral("seqId")), replyText(o, QStringLiteral("itemName")),
            dimension(o, "itemLength"), dimension(o, "itemWidth"), dimension(o, "itemHeight")};
}

} // namespace

// Builds a JSON array of strings, so the ids 12 and 15 give ["12","15"]. The ids stay text and
// lose no digits to a floating-point number; an empty list gives [].
QByteArray weighingDeleteBody(const QStringList &ids)
{
    QJsonArray array;
    for (const QString &id : ids)
        array.append(id);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// ---------------------------------------------------------------------------

QKXDoubleValidator::QKXDoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    // Standard notation keeps exponents such as 1e2 out of the field.
    setNotation(QDoubleValidator::StandardNotation);
    setLocale(QLocale::c());
}

// Tightens the base class, which may call a number above the top Intermediate and so let it be
// typed. With a top of 300, typing 999 is refused at the keystroke that passes 300.
QValidator::State QKXDoubleValidator::validate(QString &input, int &pos) const
{
    const State state = QDoubleValidator::validate(input, pos);
    if (state == Intermediate) {
        // Text that is no number yet, such as an empty field, leaves ok false and stays
        // Intermediate; otherwise the clerk could not clear the field and type anew.
        bool ok = false;
        const double value = locale().toDouble(input, &ok);
        if (ok && value > top())
            return Invalid;
    }
    return state;
}

// Moves a frameless window by its title bar, as the system offers no frame to drag. The object is
// a child of the window, which deletes it, so callers keep no pointer.
TitleBarDrag::TitleBarDrag(QWidget *window, QWidget *titleBar) : QObject(window), m_window(window)
{
    titleBar->installEventFilter(this);
}

bool TitleBarDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            // The offset from the window's corner to the cursor stays fixed during a drag. With
            // the window at (400, 250) and a press at (500, 300) it is (100, 50); moving the
            // cursor to (520, 310) then puts the window at (420, 260).
            m_offset = e->globalPos() - m_window->pos();
        }
        break;
    }
    case QEvent::MouseMove:
        // Without this test a move with another button held would shift the window by an old
        // offset.
        if (m_dragging)
            m_window->move(static_cast<QMouseEvent *>(event)->globalPos() - m_offset);
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    // The base class returns false, so the title bar still receives its mouse events and its own
    // buttons keep working.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Add / edit dialog

QKXVolumeAdd::QKXVolumeAdd(QWidget *parent) : QDialog(parent)
{
    // The frame flag is added to the flags already set, so the window stays a dialog.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *titleBar = new QKXWidgetTitleBar(tr("新增"), QString(), this);
    connect(titleBar, &QKXWidgetTitleBar::closeSig, this, &QDialog::reject);
    new TitleBarDrag(this, titleBar);

    auto line = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setStyleSheet(Styles::field());
        return edit;
    };
    nameEdit = line(QStringLiteral("nameEdit"));
    nameEdit->setMaxLength(32);
    lengthEdit = line(QStringLiteral("lengthEdit"));
    widthEdit = line(QStringLiteral("widthEdit"));
    heightEdit = line(QStringLiteral("heightEdit"));
    // Each validator is a child of its own edit and goes with it. It limits one dimension to 0 to
    // 300 with two decimals; the limit on the sum is left to checkInput.
    for (QLineEdit *e : {lengthEdit, widthEdit, heightEdit})
        e->setValidator(new QKXDoubleValidator(0, 300, 2, e));

    auto *cancel = weighingActionButton(tr("取消"), QStringLiteral("cancelButton"), this);
    cancel->setFixedSize(70, 28);
    // Push buttons in a dialog are auto-default unless told otherwise, so without this Enter in a
    // field could press cancel instead of the OK button.
    cancel->setAutoDefault(false);
    m_okButton = weighingActionButton(tr("确定"), QStringLiteral("okButton"), this);
    m_okButton->setFixedSize(70, 28);
    m_okButton->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &QKXVolumeAdd::checkInput);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(5, 0, 5, 0);
    grid->addWidget(new QLabel(tr("名称:"), this), 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("长(cm):"), this), 0, 3);
    grid->addWidget(lengthEdit, 0, 4, 1, 2);
    grid->addWidget(new QLabel(tr("宽(cm):"), this), 1, 0);
    grid->addWidget(widthEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("高(cm):"), this), 1, 3);
    grid->addWidget(heightEdit, 1, 4, 1, 2);
    grid->addWidget(cancel, 2, 2);
    grid->addWidget(m_okButton, 2, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 5);
    layout->addWidget(titleBar);
    layout->addLayout(grid);
}

// Name, length, width, height: the order setTexts takes and presetBody reads by position. The
// texts are passed on as typed, without conversion to numbers.
QStringList QKXVolumeAdd::texts() const
{
    return {nameEdit->text(), lengthEdit->text(), widthEdit->text(), heightEdit->text()};
}

// Fills the dialog for an edit. A list that is too short leaves the remaining fields empty, since
// value() returns an empty string beyond the end.
void QKXVolumeAdd::setTexts(const QStringList &texts)
{
    nameEdit->setText(texts.value(0));
    lengthEdit->setText(texts.value(1));
    widthEdit->setText(texts.value(2));
    heightEdit->setText(texts.value(3));
}

// Stands between the OK button and accept(), so a dialog accepted this way has four filled fields.
// It stops at the first failure and shows the tip at that field.
void QKXVolumeAdd::checkInput()
{
    if (nameEdit->text().isEmpty()) {
        showErrorTip(this, nameEdit, tr("名称不能为空！"));
        return;
    }
    if (lengthEdit->text().isEmpty()) {
        showErrorTip(this, lengthEdit, tr("长不能为空！"));
        return;
    }
    if (widthEdit->text().isEmpty()) {
        showErrorTip(this, widthEdit, tr("宽不能为空！"));
        return;
    }
    if (heightEdit->text().isEmpty()) {
        showErrorTip(this, heightEdit, tr("高不能为空！"));
        return;
    }
    // The validators bound each dimension alone, so the sum needs its own test. Exactly 300
    // passes: 100 + 100 + 100 is accepted, 150 + 100 + 50.01 is refused.
    if (lengthEdit->text().toDouble() + widthEdit->text().toDouble() + heightEdit->text().toDouble()
        > 300.0) {
        showErrorTip(this, nameEdit, tr("长宽高相加不能超过300cm！"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// Chooser

QKXVolume::QKXVolume(DatabaseOperator *db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setupUi();
    // Needs setupUi first: it uses the search edit, model, table, pager and m_list created there.
    initList();
}

// Destroying a QThread that still runs ends the program, so the request thread is stopped and
// waited for before the dialog's parts go.
QKXVolume::~QKXVolume()
{
    m_list->thread()->stop();
    m_list->thread()->wait();
}

HttpThread *QKXVolume::requestThread() const
{
    return m_list->thread();
}

void QKXVolume::setupUi()
{
    auto *titleBar = new QKXWidgetTitleBar(tr("选择"), QString(), this);
    connect(titleBar, &QKXWidgetTitleBar::closeSig, this, &QDialog::reject);
    new TitleBarDrag(this, titleBar);

    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setStyleSheet(Styles::field());
    auto *search = weighingActionButton(tr("查询"), QStringLiteral("searchButton"), this);
    auto *add = weighingActionButton(tr("新增"), QStringLiteral("addButton"), this);
    m_editButton = weighingActionButton(tr("编辑"), QStringLiteral("editButton"), this);
    m_deleteButton = weighingActionButton(tr("删除"), QStringLiteral("deleteButton"), this);
    m_list = new WeighingGatewayList(this, m_db, kVolumeTable, false);
    m_list->requestType = 1;
    // Hands over the four buttons that search or change the list; the pager and the table are not
    // among them.
    m_list->setActions({search, add, m_editButton, m_deleteButton});
    auto *row = new QHBoxLayout;
    row->addWidget(m_searchEdit);
    for (QPushButton *b : {search, add, m_editButton, m_deleteButton})
        row->addWidget(b);

    m_table = new QKXVolumeTableView(this);
    m_table->setObjectName(QStringLiteral("volumeTable"));
    m_table->setMinimumHeight(150);
    m_header = new OrderHeaderView(Qt::Horizontal, m_table);
    m_header->setTextElideMode(Qt::ElideRight);
    m_header->setStretchLastSection(true);
    m_table->setHorizontalHeader(m_header);
    m_model = new QKXWeightSqlQueryModel(this);
    m_table->setModel(m_model);
    m_delegate = new QKXCheckBoxDelegate(m_table);
    m_delegate->setWeightModel(m_model);
    // The delegate draws and clicks the ticks of column 0 and works on the same model as the view;
    // its click reaches the database through slot_checkBoxClicked.
    m_table->setItemDelegateForColumn(0, m_delegate);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_pager = new PageJumper(this);
    m_pager->setTotalPages(1);
    auto *bottom = new PagerRow(nullptr, m_pager, this);
    bottom->setObjectName(QStringLiteral("pagerRow"));
    bottom->setContentsMargins(0, 0, 20, 5);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addLayout(row);
    body->addSpacing(2);
    body->addWidget(m_table, 1);
    body->addWidget(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addLayout(body);

    connect(search, &QPushButton::clicked, this, &QKXVolume::slotSearch);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &QKXVolume::slotSearch);
    connect(add, &QPushButton::clicked, this, &QKXVolume::slotAdd);
    connect(m_editButton, &QPushButton::clicked, this, &QKXVolume::slotEdit);
    connect(m_deleteButton, &QPushButton::clicked, this, &QKXVolume::slotDelete);
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            &QKXVolume::slotTableViewDoubleClicked);
    // One slot serves all kinds of request. It runs when the thread has ended, so handleListReply
    // can start the next page's request from there.
    connect(m_list->thread(), &QThread::finished, this, &QKXVolume::slot_threadFinished);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &QKXVolume::on_headerView_checkBox_clicked);
    connect(m_delegate, &CheckBoxDelegate::clicked, this, &QKXVolume::slot_checkBoxClicked);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXVolume::slot_pageJump);
    resize(640, 420);
}

void QKXVolume::initList()
{
    // The presets stored before are shown until the gateway's list has come
    // whole and taken their place.
    m_searchEdit->clear();
    slotSearch();
    m_model->tickedRows.clear();
    setWeightTableHeaders(m_table, {tr("名称"), tr("长(cm)"), tr("宽(cm)"), tr("高(cm)")});
    // The running number is not shown here. The column is hidden after the first query because the
    // header has no sections until the model has columns; it stays in the query, so later column
    // numbers do not shift.
    m_table->hideColumn(1);
    requestVolumes(0);
}

// Rebuilds the statement from the search text, shows its first page and counts the matches for the
// pager. m_search keeps the text as searched, so paging is not affected by what is typed in the
// edit afterwards.
void QKXVolume::slotSearch()
{
    m_search = m_searchEdit->text();
    // Both forms stop where a condition must follow; slot_pageJump completes them with 1=1, the
    // order and the limit. instr finds the text anywhere in the name and, unlike LIKE, gives % and
    // _ no special meaning.
    listSql =
        m_search.isEmpty()
            ? QStringLiteral("select * from tb_weight_volume where ")
            : QStringLiteral("select * from tb_weight_volume where instr(cargo_name, ?) > 0 and ");
    slot_pageJump(0);
    const DatabaseOperator::Rows rows =
        m_search.isEmpty()
            ? m_db->query(QStringLiteral("select count(*) from tb_weight_volume;"), false)
            : m_db->query(QStringLiteral("select count(*) from tb_weight_volume where "
                                         "instr(cargo_name, ?) > 0;"),
                          {m_search}, false);
    const int n = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    // Rounds up to whole pages: with a page size of 50, 101 rows give (101 + 49) / 50 = 3. An
    // empty list still has one page.
    m_pager->setTotalPages(uint(qMax(1, (n + pageSize - 1) / pageSize)));
}

// Shows one page of the current search; page counts from 0, while the model's currentPage counts
// from 1. listSql and m_search must be set before, which slotSearch does.
void QKXVolume::slot_pageJump(uint page)
{
    QSqlQuery query(m_db->userDatabase());
    query.prepare(listSql
                  + QStringLiteral(" 1=1 ORDER BY ser_seq_id DESC limit %1 offset %2")
                        .arg(pageSize)
                        .arg(qint64(page) * pageSize));
    // The placeholder exists in the statement with a search text alone, so the value is bound
    // under the same condition.
    if (!m_search.isEmpty())
        query.addBindValue(m_search);
    query.exec();
    m_model->setQuery(query);
    m_model->currentPage = int(page) + 1;
    // Ticks are kept by row number on the page, so they must be read again once the new rows are
    // in, or the previous page's ticks would show on them.
    m_model->syncTicksFromRows();
    m_table->viewport()->update();
}

void QKXVolume::slotTableViewDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    chosenVolume.clear();
    // Columns 3 to 6 are name, length, width and height, as captioned in initList. The caller
    // finds the four texts in chosenVolume in that order after the dialog is accepted.
    for (int column = 3; column <= 6; ++column)
        chosenVolume << m_model->index(index.row(), column).data().toString();
    accept();
}

bool QKXVolume::isBusy() const
{
    return m_list->isBusy();
}

// Asks for one page of the gateway's list. page counts from 0 and the address from 1, so page 0
// asks for page 1. serverPage is remembered because handleListReply uses it to tell which page the
// reply belongs to.
void QKXVolume::requestVolumes(int page)
{
    serverPage = page;
    m_list->send(QStringLiteral("/kx_nqp_toolbox/weightService/f11/%1/%2")
                     .arg(page + 1)
                     .arg(kServerPageSize),
                 QByteArray(), 0);
}

namespace {

QJsonObject presetBody(const QStringList &texts)
{
    return QJsonObject{{QStringLiteral("itemName"), texts.value(0)},
                       {QStringLiteral("itemLength"), texts.value(1)},
                       {QStringLiteral("itemWidth"), texts.value(2)},
                       {QStringLiteral("itemHeight"), texts.value(3)}};
}

} // namespace

void QKXVolume::sendAdd(const QStringList &texts)
{
    m_list->sendAdd(QStringLiteral("/kx_nqp_toolbox/weightService/f10"), presetBody(texts));
}

void QKXVolume::sendEdit(const QString &serSeqId, const QStringList &texts)
{
    // The server id goes along as well as the body; handleSaveReply later accepts a reply to an
    // edit for an id that was sent.
    m_list->sendEdit(QStringLiteral("/kx_nqp_toolbox/weightService/f12"), presetBody(texts),
                     serSeqId);
}

void QKXVolume::sendDelete(const QStringList &serSeqIds)
{
    m_list->sendDelete(QStringLiteral("/kx_nqp_toolbox/weightService/f14"), serSeqIds);
}

void QKXVolume::slotAdd()
{
    if (isBusy())
        return;
    QKXVolumeAdd dialog(nullptr);
    if (dialog.exec() == QDialog::Accepted)
        sendAdd(dialog.texts());
}

void QKXVolume::slotEdit()
{
    // Tested before the dialog opens, so the clerk does not fill in a form while another request
    // is under way.
    if (isBusy())
        return;
    DatabaseOperator::Rows rows;
    // The rows come from the database, not from the view, so the edit rests on the stored ticks.
    // Without a single row from oneTicked nothing is opened.
    m_db->selectedWeightVolumes(rows);
    QList<QVariant> row;
    if (!m_list->oneTicked(rows, m_editButton, &row))
        return;
    QKXVolumeAdd dialog(nullptr);
    dialog.setTexts({row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                     row.value(6).toString()});
    if (dialog.exec() == QDialog::Accepted)
        sendEdit(row.value(2).toString(), dialog.texts());
}

void QKXVolume::slotDelete()
{
    if (isBusy())
        return;
    DatabaseOperator::Rows rows;
    m_db->selectedWeightVolumes(rows);
    const QStringList ids = m_list->idsToDelete(rows, m_deleteButton);
    // An empty list means there is nothing to delete, and no request goes out.
    if (!ids.isEmpty())
        sendDelete(ids);
}

void QKXVolume::on_headerView_checkBox_clicked(bool checked)
{
    m_list->tickAll(m_model, m_table, checked);
}

void QKXVolume::slot_checkBoxClicked(const QModelIndex &index)
{
    m_list->tickRow(m_model, index);
}

// Ends a run and sends its reply to the handler for requestType: 0 the list, 1 an added preset, 2
// an edited one, 3 a deletion. A run without replies changes no stored preset.
void QKXVolume::slot_threadFinished()
{
    const QVector<QByteArray> replies = m_list->finishRun();
    if (replies.isEmpty()) {
        // A page of the list never came: the presets stay as they were.
        if (m_list->requestType == 0)
            listNotRefreshed();
        return;
    }
    switch (m_list->requestType) {
    case 0:
        handleListReply(replies.first());
        break;
    case 1:
    case 2:
        handleSaveReply(replies.first());
        break;
    case 3:
        handleDeleteReply(replies.first());
        break;
    default:
        break;
    }
}

void QKXVolume::handleSaveReply(const QByteArray &body)
{
    GatewayReply reply;
    if (!m_list->readReply(body, &reply, true))
        return;
    const QJsonObject obj = reply.objObject();
    // A reply without an object names no preset, so there is nothing to store and the list stays
    // as shown.
    if (obj.isEmpty())
        return;
    // Cleared before the write, so that refusalText below does not report an error left by an
    // earlier one.
    m_db->clearUserFileWriteError();
    bool stored = true;
    if (m_list->requestType == 1)
        stored = m_db->insertWeightVolume(presetValues(obj));
    else if (!m_list->sentOf({presetValues(obj).value(0)}).isEmpty())
        stored = m_db->updateWeightVolume(presetValues(obj)); // the row edited, no other
    // The gateway holds it (the next list brings it); the clerk hears that
    // this computer does not.
    if (!stored)
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                 tr("确定"));
    reloadList();
}

void QKXVolume::handleDeleteReply(const QByteArray &body)
{
    GatewayReply reply;
    if (!m_list->readReply(body, &reply))
        return;
    // The ids come as text or as numbers; null, "", an object name no row,
    // and an id the request did not send deletes nothing.
    QStringList named;
    // A reply that holds no array gives an empty one here, so nothing is deleted.
    for (const QJsonValue &id : reply.obj.toArray())
        named << jsonText(id);
    m_db->clearUserFileWriteError();
    bool removed = true;
    for (const QString &id : m_list->sentOf(named))
        removed = m_db->deleteWeightVolume(id) && removed;
    reloadList();
    // Deleted at the gateway; the next list takes them off this computer.
    if (!removed)
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("已在服务器删除，本机删除失败。")),
                                 tr("确定"));
}

// Takes one page, gathers its presets and either asks for the next page or stores the whole list.
// The local table is not touched until the last page has come, so a run broken off halfway leaves
// the old presets in place.
void QKXVolume::handleListReply(const QByteArray &body)
{
    GatewayReply reply;
    if (!m_list->readReply(body, &reply, false, listNotRefreshedText())) {
        // Pages gathered so far are dropped, or they would be mixed into the next refresh.
        m_gathered.clear();
        return;
    }
    // An empty answer to the first page is a list without presets; a later
    // page, a page without its list or with fewer presets than it says names
    // nothing: the presets are not taken for gone.
    PageReply::Asked asked;
    asked.page = serverPage + 1;
    asked.pageSize = kServerPageSize;
    asked.later = serverPage > 0;
    asked.emptyFirstIsNoRows = true;
    const PageReply page = PageReply::judgeList(reply.objObject(), asked);
    if (!page.came()) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("体积预设第%1页：%2").arg(asked.page).arg(page.logText()));
        listNotRefreshed();
        return;
    }
    for (const QJsonValue &v : page.page.lists)
        if (v.isObject() && !v.toObject().isEmpty())
            m_gathered << presetValues(v.toObject());
    // serverPage + 2 is the next page in the gateway's count from 1. With 3 pages, serverPage 0
    // and 1 give 2 and 3 and go on; serverPage 2 gives 4 and falls through to storing.
    if (serverPage + 2 <= page.page.lastPage(kServerPageSize)) {
        requestVolumes(serverPage + 1);
        return;
    }
    // The last page: the list takes the place of the stored presets whole,
    // or (refused) they stay as they were.
    const QList<QStringList> rows = std::exchange(m_gathered, {});
    m_db->clearUserFileWriteError();
    // Clearing and inserting belong in one transaction: a failed insert returns false for the
    // whole, so the table is not left empty or half filled.
    const bool stored = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        if (!m_db->clearWeightVolumes())
            return false;
        for (const QStringList &row : rows)
            if (!m_db->insertWeightVolume(row))
                return false;
        return true;
    });
    reloadList();
    if (!stored)
        message_box::information(
            this, tr("提示"),
            m_db->refusalText(tr("服务器的体积预设未能保存到本机，列表仍是本机原有的体积预设。")),
            tr("确定"));
}

// The way out when a page never came or was judged unusable. The gathered pages are dropped, the
// page is logged in the gateway's count from 1, and the stored presets are shown again before the
// clerk is told.
void QKXVolume::listNotRefreshed()
{
    m_gathered.clear();
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
               QStringLiteral("体积预设第%1页没有收到，列表未刷新").arg(serverPage + 1));
    reloadList();
    message_box::information(this, tr("提示"), listNotRefreshedText(), tr("确定"));
}

// Shows the table afresh after a reply has been handled: ticks off, search cleared, first page.
void QKXVolume::reloadList()
{
    // Refused, the rows keep their ticks and the list shows them so.
    refusalChangesNothing(m_db->exec(
        QStringLiteral("update tb_weight_volume set select_status = 0 where select_status = 1")));
    m_searchEdit->clear();
    slotSearch();
    m_model->tickedRows.clear();
}
