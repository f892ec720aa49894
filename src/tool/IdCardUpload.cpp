#include "IdCardUpload.h"
#include "IdPictureHolds.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include <algorithm>
#include <utility>

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/HeaderFit.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"

namespace {

// Keeps the reason of a refused write to tell: the first one, or a full
// disk over any other, so that room is made.
void noteRefusal(QString &reason, DatabaseOperator *db)
{
    const QString why = DatabaseOperator::refusalReason(db->userFileWriteError());
    if (!why.isEmpty() && (reason.isEmpty() || why == DatabaseOperator::diskFullText()))
        reason = why;
}

const QString kListPath = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f10");
const QString kUploadPath = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f20");
const QString kButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}");
const QString kCandidateColumns =
    QStringLiteral("select ser_seq_id,waybill_no,receiver_name,receiver_tel from "
                   "tb_id_picture_upload where ");

QPushButton *pictureOutlineButton(const QString &text, const QString &name, const QSize &size,
                                  QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedSize(size);
    b->setStyleSheet(kButtonStyle);
    return b;
}

// A frameless dialog's title bar that closes it and moves it when dragged.
class DragTitle : public QObject
{
public:
    DragTitle(QDialog *dialog, QKXWidgetTitleBar *bar) : QObject(bar), m_dialog(dialog)
    {
        bar->installEventFilter(this);
        QObject::connect(bar, &QKXWidgetTitleBar::closeSig, dialog, &QDialog::reject);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            m_drag = e->button() == Qt::LeftButton;
            m_offset = e->globalPos() - m_dialog->pos();
        } else if (event->type() == QEvent::MouseMove && m_drag) {
            m_dialog->move(static_cast<QMouseEvent *>(event)->globalPos() - m_offset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_drag = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog *m_dialog;
    bool m_drag = false;
    QPoint m_offset;
};

int firstNumber(const DatabaseOperator::Rows &rows)
{
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

} // namespace

// ---------------------------------------------------------------------------
// Model

QVariant QKXIDQueryModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = baseData(index, role);
    // The table keeps the source texts (submit_status is compared with
    // "已提交"); only the shown text is translated.
    if (role == Qt::DisplayRole && IdPictures::isTranslatedColumn(index.column()))
        return IdPictures::shownText(value.toString());
    return value;
}

void QKXIDQueryModel::sort(int column, Qt::SortOrder order)
{
    emit sortChangedSig(
        record().fieldName(column) + QStringLiteral(" ")
        + (order == Qt::DescendingOrder ? QStringLiteral("DESC ") : QStringLiteral("ASC ")));
}

// ---------------------------------------------------------------------------
// Dialogs

QKXDialog::QKXDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rulesDialog"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *bar = new QKXWidgetTitleBar(tr("温馨提示"), QString(), this);
    new DragTitle(this, bar);
    const QStringList lines{
        tr("1.证件信息需与收件人信息保持一致;"),
        tr("2.每张证件图片小于2MB, 图片信息清晰可见;"),
        tr("3.图片格式必须是jpg, png, gif其中一种;"),
        tr("4.请优先使用运单号上传身份证图片，运单号上传请使用母单号;"),
        tr("5.命名规则:"),
        tr("(1)正反面独立:请以运单号或者姓名+手机号命名, 正反面以后缀添加-1, -2区别，"),
        tr("例如：764591589223-1, 764591589223-2, 或者王某某+16123456789-1, 王某某+16123456789-2;"),
        tr("(2)正反面合并:请以运单号或者姓名+手机号命名，例如764591589223或者王某某+16123456789;"),
        tr("6.最多一次性上传50张图片。")};
    auto *label = new QLabel(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), this);
    label->setObjectName(QStringLiteral("rulesLabel"));
    label->setContentsMargins(6, 0, 0, 5);
    uploadButton =
        pictureOutlineButton(tr("上传图片"), QStringLiteral("uploadButton"), QSize(120, 30), this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 10);
    grid->addWidget(bar, 0, 0, 1, 5);
    grid->addWidget(label, 1, 0, 5, 5);
    grid->addWidget(uploadButton, 6, 2);
    connect(uploadButton, &QPushButton::clicked, this, &QDialog::accept);
}

QKXResultDialog::QKXResultDialog(int succeeded, int failed, int unconfirmed, int unrecorded,
                                 const QString &reason, int unconfirmedHeld, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("resultDialog"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *bar = new QKXWidgetTitleBar(tr("上传结果"), QString(), this);
    new DragTitle(this, bar);
    QString text = tr("上传结果：") + QLatin1Char('\n')
                   + tr("1、上传图片成功运单数量：%1条").arg(succeeded) + QLatin1Char('\n')
                   + tr("2、上传失败数量：%2条").arg(failed);
    if (unconfirmed > 0)
        text += QLatin1Char('\n')
                + tr("3、未收到应答、结果未确认数量：%1条\n（再次上传前先向服务器核对）").arg(unconfirmed);
    // What the file did not note is kept by the program while it runs only.
    if (unconfirmedHeld > 0)
        text += QLatin1Char('\n')
                + tr("其中%n条未能记录到本机：程序退出前再次上传仍会先核对，退出后不再记得。"
                     "本机可以写入后请点击“查询”，以便本机记录。",
                     nullptr, unconfirmedHeld);
    if (unrecorded > 0)
        text += QLatin1Char('\n')
                + tr("%1、服务器已收到、本机未能记录结果数量：%2条\n（不会再次上传，本机可写入后记录）")
                      .arg(unconfirmed > 0 ? 4 : 3)
                      .arg(unrecorded);
    if ((unrecorded > 0 || unconfirmedHeld > 0) && !reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("resultLabel"));
    setBoxText(textLabel, text);
    textLabel->setContentsMargins(6, 0, 0, 5);
    doneButton =
        pictureOutlineButton(tr("完成"), QStringLiteral("doneButton"), QSize(120, 30), this);
    continueButton = pictureOutlineButton(tr("继续上传"), QStringLiteral("continueButton"),
                                          QSize(120, 30), this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 10);
    grid->addWidget(bar, 0, 0, 1, 6);
    grid->addWidget(textLabel, 1, 0, 5, 6);
    grid->addWidget(doneButton, 6, 2);
    grid->addWidget(continueButton, 6, 3);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(continueButton, &QPushButton::clicked, this, [this] {
        accept();
        emit continueSig();
    });
}

QKXBtnDelegate::QKXBtnDelegate(QAbstractItemView *v, QObject *parent) : ButtonDelegate(parent)
{
    column = QKXIDCardUpload::kLinkColumn;
    view = v;
}

void QKXBtnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (index.column() != column
        || index.sibling(index.row(), 1).data(Qt::DisplayRole).toString().isEmpty())
        return;
    painter->save();
    painter->setPen(QColor(QStringLiteral("#0e7fdf")));
    painter->setFont(QFont());
    painter->drawText(buttonRect(option.rect), Qt::AlignLeft | Qt::AlignTop, tr("上传"));
    painter->restore();
}

// ---------------------------------------------------------------------------
// Page

QKXIDCardUpload::QKXIDCardUpload(DatabaseOperator *db, QWidget *parent) : QWidget(parent), m_db(db)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setupUi();
}

QKXIDCardUpload::~QKXIDCardUpload()
{
    m_matching.waitForFinished();
    m_thread->stop();
    m_thread->wait();
}

void QKXIDCardUpload::setupUi()
{
    auto *back = new QPushButton(QStringLiteral("<") + tr("返回"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setMinimumSize(70, 28);
    back->setStyleSheet(kButtonStyle);
    auto *title = new QLabel(tr("证件上传"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(back);
    top->addWidget(title);
    top->addStretch();

    m_fieldBox = new BaseComboBox(this);
    m_fieldBox->setObjectName(QStringLiteral("fieldBox"));
    m_fieldBox->addItem(tr("运单号"), QStringLiteral("waybillNo"));
    m_fieldBox->addItem(tr("订单号"), QStringLiteral("orderId"));
    m_fieldBox->addItem(tr("月结卡号"), QStringLiteral("customerCode"));
    m_fieldBox->addItem(tr("证件号码"), QStringLiteral("certNo"));
    m_searchEdit = new CLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setFixedHeight(30);
    // Room for a waybill number when the English captions take more space.
    m_searchEdit->setMinimumWidth(130);
    m_statusBox = new BaseComboBox(this);
    m_statusBox->setObjectName(QStringLiteral("statusBox"));
    m_statusBox->setFixedWidth(80);
    m_statusBox->addItem(tr("全部"), QString());
    m_statusBox->addItem(tr("已上传"), QStringLiteral("1"));
    m_statusBox->addItem(tr("未上传"), QStringLiteral("0"));
    for (BaseComboBox *box : {m_fieldBox, m_statusBox})
        box->setStyleSheet(weighingComboStyle());
    auto dateEdit = [this](const QString &name) {
        auto *edit = new QDateTimeEdit(this);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(kDateTimeFormat);
        return edit;
    };
    m_startEdit = dateEdit(QStringLiteral("startEdit"));
    m_endEdit = dateEdit(QStringLiteral("endEdit"));
    m_queryButton =
        pictureOutlineButton(tr("查询"), QStringLiteral("queryButton"), QSize(100, 30), this);
    m_resetButton =
        pictureOutlineButton(tr("重置"), QStringLiteral("resetButton"), QSize(100, 30), this);
    m_batchButton =
        pictureOutlineButton(tr("批量上传"), QStringLiteral("batchButton"), QSize(100, 30), this);
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_fieldBox);
    filters->addWidget(m_searchEdit);
    filters->addWidget(new QLabel(tr("上传状态"), this));
    filters->addWidget(m_statusBox);
    filters->addWidget(new QLabel(tr("下单时间"), this));
    filters->addWidget(m_startEdit);
    filters->addWidget(new QLabel(QStringLiteral("-"), this));
    filters->addWidget(m_endEdit);
    filters->addWidget(m_queryButton);
    filters->addWidget(m_resetButton);
    filters->addStretch();
    filters->addWidget(m_batchButton);

    m_table = new QKXTableView(this, true);
    m_table->setObjectName(QStringLiteral("idTable"));
    m_model = new QKXIDQueryModel(this);
    m_header = setupWeighingTable(m_table, m_model, kPageSize, true);
    m_delegate = addTickDelegate(m_table, m_model);
    m_link = new QKXBtnDelegate(m_table, m_table);
    m_table->setItemDelegateForColumn(kLinkColumn, m_link);
    QWidget *bottom = weighingBottomRow(this, &m_countLabel, &m_pager);

    auto *page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(filters);
    page->addWidget(m_table, 1);
    page->addWidget(bottom);

    resetDateRange();
    // What an earlier page of this process held for the file (a logout came
    // before the file took it) goes in first: the rows sent without an
    // answer keep their note, and nothing below empties them.
    // The rows whose upload is not settled stay: their pictures may be at
    // the gateway, and only the list query tells. Refused, the last list
    // stays as it was stored (查询 replaces it once its list came whole); an
    // earlier page may have held pictures of it that the gateway took and
    // the file refused to record, lost with that page at a logout or an
    // exit, so its rows not uploaded are asked for before any of them goes.
    const bool heldWritten = recordHeld();
    if (!heldWritten || !keepUnsettledOnly()) {
        const QStringList held = heldRows() + IdPictureHolds::instance().sent(m_db);
        for (const QList<QVariant> &row : m_db->query(
                 QStringLiteral("select ser_seq_id from tb_id_picture_upload where ser_seq_id <> '' "
                                "and (submit_status is null or submit_status <> ?) and "
                                "operation_msg is not ?;"),
                 {QStringLiteral("已提交"), IdPictures::unconfirmedNote()}, false))
            if (!held.contains(row.value(0).toString()))
                m_unchecked.insert(row.value(0).toString());
    }
    m_listSql = QStringLiteral(
        "select select_status,seq_id,ser_seq_id,operation_msg,waybill_no,order_no,sender_address,"
        "receiver_address,submit_status,customer_code,id_type,id_code,receiver_name,receiver_tel,"
        "create_time,submit_time,'' from tb_id_picture_upload ");
    refreshList();
    setWeightTableHeaders(m_table, {tr("操作备注"), tr("运单号"), tr("订单号"), tr("寄件人地区"),
                                    tr("收件人地区"), tr("提交状态"), tr("月结卡号"),
                                    tr("证件类型"), tr("证件号码"), tr("收件人"), tr("收件电话"),
                                    tr("下单时间"), tr("提交时间"), tr("操作")});
    // Regions, waybill, certificate and phone (a Taiwan mobile has 12 digits).
    // Never narrower than their titles (English ones are long).
    QHeaderView *header = m_table->horizontalHeader();
    for (int column : {3, 4, 11, 13})
        m_table->setColumnWidth(column, std::max(130, HeaderFit::titleWidth(header, column)));
    for (int column : {14, 15})
        m_table->setColumnWidth(column, std::max(150, HeaderFit::titleWidth(header, column)));
    // Sorting asks the model at once; the list's own order stays until a
    // header is clicked.
    m_table->setSortingEnabled(true);
    // The sort arrow takes room beside a title: each column keeps it, but
    // the first, which shows the tick-all box instead of its title.
    for (int column = 1; column < header->count(); ++column) {
        if (!header->isSectionHidden(column))
            header->resizeSection(column, std::max(header->sectionSize(column),
                                                   HeaderFit::titleWidth(header, column)));
    }
    m_sort = QStringLiteral("ser_seq_id DESC");
    updateCountLabel();
    m_thread = new HttpThread(this);

    connect(m_resetButton, &QPushButton::clicked, this, &QKXIDCardUpload::slotReset);
    connect(m_queryButton, &QPushButton::clicked, this, &QKXIDCardUpload::slotQuery);
    connect(m_batchButton, &QPushButton::clicked, this, &QKXIDCardUpload::slotBatchUpload);
    connect(back, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_startEdit, &QDateTimeEdit::dateTimeChanged, this,
            &QKXIDCardUpload::slotDateTimeChanged);
    connect(m_endEdit, &QDateTimeEdit::dateTimeChanged, this,
            &QKXIDCardUpload::slotDateTimeChanged);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXIDCardUpload::slot_pageJump);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &QKXIDCardUpload::on_headerView_checkBox_clicked);
    connect(m_delegate, &CheckBoxDelegate::clicked, this, &QKXIDCardUpload::slot_checkBoxClicked);
    connect(m_link, &ButtonDelegate::clicked, this, &QKXIDCardUpload::slotRowUpload);
    connect(m_thread, &QThread::finished, this, &QKXIDCardUpload::slot_threadFinished);
    connect(m_model, &QKXIDQueryModel::sortChangedSig, this, &QKXIDCardUpload::slotSortChanged);
    connect(&m_matching, &QFutureWatcher<QList<IdPictures::Match>>::finished, this,
            &QKXIDCardUpload::matchingDone);
}

void QKXIDCardUpload::info(const QString &text)
{
    message_box::information(this, tr("提示"), text, tr("确定"));
}

// ---- filters ----

namespace {

// The order times the page may ask for, at China's wall time now.
ChinaRange::Limits orderTimeLimits(const QDateTime &now)
{
    return ChinaRange::limits(now, 3, 0, 1);
}

} // namespace

void QKXIDCardUpload::resetDateRange()
{
    // The gateway reads the range as China time: the edits show China's
    // wall time, and today is China's.
    const QDateTime now = ChinaRange::wallNow();
    const ChinaRange::Limits limits = orderTimeLimits(now);
    setChinaRange(m_startEdit, m_endEdit, limits,
                  {QDateTime(now.date().addDays(-3), QTime(0, 0), Qt::UTC), limits.maximum});
}

void QKXIDCardUpload::moveRangeOn()
{
    moveChinaRangeOn(m_startEdit, m_endEdit, orderTimeLimits(ChinaRange::wallNow()));
}

void QKXIDCardUpload::slotDateTimeChanged(const QDateTime &value)
{
    keepDateRangeOrdered(m_startEdit, m_endEdit, sender(), value);
}

void QKXIDCardUpload::slotReset()
{
    m_fieldBox->setCurrentIndex(0);
    m_searchEdit->clear();
    m_statusBox->setCurrentIndex(0);
    resetDateRange();
}

// ---- list query ----

void QKXIDCardUpload::slotQuery()
{
    // A second query or an upload while one runs would mix the replies.
    if (m_busy)
        return;
    // What the page holds goes into the file first: the list's rows take the
    // place of the stored ones, and the list alone cannot tell a row sent
    // without an answer.
    if (!recordHeld()) {
        tellHeldRefused();
        return;
    }
    // The list's pages are gathered and take the place of the stored rows
    // in one transaction once the last came: a page that does not come
    // leaves the rows as they were (an order still waiting for its picture
    // among them). The rows whose upload got no answer stay either way; the
    // pages settle them as far as they can.
    m_gatheredRows.clear();
    m_serverPage = 0;
    // Today is China's today now, also on a page made the day before.
    moveRangeOn();
    requestPage(0);
}

void QKXIDCardUpload::requestPage(int index)
{
    const QJsonObject body = IdPictures::queryBody(
        m_fieldBox->currentData().toString(), IdPictures::splitSearchText(m_searchEdit->text()),
        m_statusBox->currentData().toString(), ChinaRange::text(m_startEdit->dateTime()),
        ChinaRange::text(m_endEdit->dateTime()));
    MainWindowCalls::startLoading();
    m_busy = true;
    m_thread->wait();
    m_thread->addRequests({GlobalData::hostUrl() + kListPath
                           + QStringLiteral("/%1/%2").arg(index + 1).arg(kPageSize)},
                          {QJsonDocument(body).toJson(QJsonDocument::Indented)});
    m_thread->start();
    m_requestKind = QueryKind;
}

void QKXIDCardUpload::parseQueryReply(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.saysNothing() || !reply.accepted()) {
        if (reply.saysNothing())
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 数据异常: ") + reply.parseError);
        listNotRefreshed(reply.saysNothing() || reply.errorMessage.isEmpty()
                             ? tr("服务器数据异常。")
                             : reply.errorMessage);
        return;
    }
    // An empty answer to the first page is a list without rows; a later
    // page, a page without its list or with fewer rows than it says names
    // nothing: the rows are not taken for gone.
    PageReply::Asked asked;
    asked.page = m_serverPage + 1;
    asked.pageSize = kPageSize;
    asked.later = m_serverPage > 0;
    asked.emptyFirstIsNoRows = true;
    const PageReply page = PageReply::judgeList(reply.objObject(), asked);
    if (!page.came()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("[响应] 证件上传第%1页：%2").arg(asked.page).arg(page.logText()));
        listNotRefreshed(QString());
        return;
    }
    GlobalData *data = GlobalData::instance();
    const QStringList unsettled = unconfirmedRows();
    for (const QJsonValue &v : page.page.lists) {
        const QJsonObject s = v.toObject();
        if (s.isEmpty())
            continue;
        const QStringList values =
            IdPictures::shipmentValues(s, data->childEncrypt(), data->countries);
        // An unsettled row is in the table already: the list settles it or
        // leaves it as it is.
        if (unsettled.contains(values.value(0))) {
            settleListed(values);
            continue;
        }
        // A row of the last list not asked for: the gateway's answer is
        // written even when the list does not come whole.
        if (m_unchecked.contains(values.value(0)))
            settleUnchecked(values);
        m_gatheredRows << values;
    }
    if (m_serverPage + 1 < page.page.lastPage(kPageSize)) {
        ++m_serverPage;
        requestPage(m_serverPage);
        return;
    }
    // The last page came: the list takes the place of the stored rows but
    // the unsettled ones, whole, or (refused) the rows stay as they were.
    const QList<QStringList> rows = std::exchange(m_gatheredRows, {});
    m_db->clearUserFileWriteError();
    const bool stored = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        return keepUnsettledOnly() && m_db->insertIdPictureUpload(rows);
    });
    m_busy = false;
    if (!stored) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("证件上传：服务器的%1条运单保存失败，列表未刷新").arg(rows.size()));
        showListAgain();
        info(m_db->refusalText(tr("查询结果未能保存到本机，列表仍是查询前的内容。")));
        return;
    }
    // The earlier list is gone: what is in its place is the gateway's.
    m_unchecked.clear();
    refreshList();
    updateCountLabel();
}

void QKXIDCardUpload::listNotRefreshed(const QString &said)
{
    m_busy = false;
    m_gatheredRows.clear();
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("证件上传：第%1页没有收到，列表未刷新").arg(m_serverPage + 1));
    showListAgain();
    if (said.isEmpty())
        info(listNotRefreshedText());
    else
        message_box::question(this, tr("提示"), said + QLatin1Char('\n') + listNotRefreshedText(),
                              tr("取消"), tr("确定"));
}

void QKXIDCardUpload::showListAgain()
{
    // The rows as stored, the clerk's ticks and page kept (the pages may
    // have settled unconfirmed rows).
    slot_pageJump(m_pager->currentPage());
    updateCountLabel();
}

void QKXIDCardUpload::slot_threadFinished()
{
    const QVector<QByteArray> replies = m_thread->getReplies();
    // The overlay goes before the reply is handled: what the handling starts
    // (the next page, the settling query, the next upload) shows it again,
    // and the dialogs it opens are modal.
    MainWindowCalls::stopLoading();
    if (m_requestKind == QueryKind) {
        if (replies.isEmpty()) {
            // The page never came (no answer, a closed connection).
            m_localFailures = 0;
            listNotRefreshed(QString());
            return;
        }
        parseQueryReply(replies.first());
    } else if (m_requestKind == UploadKind) {
        // A run without any answer ends as one too: its rows are told as not
        // confirmed and asked for.
        parseUploadReply(replies);
    } else if (m_requestKind == SettleKind) {
        parseSettleReply(replies);
    }
    if (m_continue) {
        // The next batch starts once this reply handling has returned.
        m_continue = false;
        QTimer::singleShot(0, this, &QKXIDCardUpload::slotBatchUpload);
    }
}

// ---- local list ----

void QKXIDCardUpload::slot_pageJump(uint index)
{
    const QString order = m_sort.isEmpty() ? QStringLiteral("ser_seq_id DESC") : m_sort;
    m_model->setQuery(m_listSql
                          + QStringLiteral(" where 1=1 ORDER BY %1 limit %2 offset %3")
                                .arg(order)
                                .arg(kPageSize)
                                .arg(qint64(index) * kPageSize),
                      m_db->userDatabase());
    m_model->currentPage = int(index) + 1;
    // The rows shown after a sort or a page jump are other shipments: their
    // marks come from the table, which the upload takes.
    m_model->syncTicksFromRows();
    m_table->viewport()->update();
}

void QKXIDCardUpload::refreshList()
{
    // Refused, the rows keep their ticks, and the list below shows them
    // (its ticks are read from the rows): nothing the clerk sees is untrue.
    refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
        return m_db->exec(QStringLiteral(
            "update tb_id_picture_upload set select_status = 0 where select_status = 1"));
    }));
    m_serverPage = 0;
    slot_pageJump(0);
    m_pager->setCurrentPage(0);
    m_model->tickedRows.clear();
    const int n = firstNumber(
        m_db->query(QStringLiteral("select count(*) from tb_id_picture_upload;"), false));
    m_pager->setTotalPages(uint((n + kPageSize - 1) / kPageSize));
}

void QKXIDCardUpload::updateCountLabel()
{
    const DatabaseOperator::Rows all =
        m_db->query(QStringLiteral("select count(seq_id) from tb_id_picture_upload;"), false);
    const DatabaseOperator::Rows ticked = m_db->query(
        QStringLiteral("select count(seq_id) from tb_id_picture_upload where select_status = '1';"),
        false);
    // A count always gives a row: none, or a page the file did not give, is a
    // list that could not be read, told so rather than shown as empty.
    if (all.isEmpty() || ticked.isEmpty() || m_model->lastError().isValid()) {
        m_countLabel->setText(tr("本机的证件上传列表无法读取。"));
        return;
    }
    m_countLabel->setText(
        tr("共有:%1  已选:%2  ").arg(firstNumber(all)).arg(firstNumber(ticked)));
}

void QKXIDCardUpload::slotSortChanged(const QString &order)
{
    m_sort = order;
    slot_pageJump(m_pager->currentPage());
}

void QKXIDCardUpload::on_headerView_checkBox_clicked(bool checked)
{
    tickAllRows(m_db, QStringLiteral("tb_id_picture_upload"), m_model, m_table, checked, this);
    updateCountLabel();
}

void QKXIDCardUpload::slot_checkBoxClicked(const QModelIndex &index)
{
    tickOneRow(m_db, QStringLiteral("tb_id_picture_upload"), m_model, index, this);
    updateCountLabel();
}

// ---- upload ----

bool QKXIDCardUpload::choosePictures(QStringList *files)
{
    QKXDialog rules(this);
    if (rules.exec() != QDialog::Accepted)
        return false;
    GlobalData *data = GlobalData::instance();
    const QString dir = data->lastDirectory().isEmpty() ? QDir::homePath() : data->lastDirectory();
    *files = FileDialogs::getOpenFileNames(this, tr("图片选择"), dir,
                                           QStringLiteral("Image Files(*.jpg *.png *.gif)"));
    if (!files->isEmpty()) {
        const QString first = files->first();
        data->setLastDirectory(first.left(first.lastIndexOf(QLatin1Char('/'))));
    }
    return true;
}

QList<IdPictures::Candidate> QKXIDCardUpload::candidates(const QString &condition,
                                                         const QVariantList &values)
{
    QList<IdPictures::Candidate> out;
    const QStringList unsettled = unconfirmedRows() + heldRows() + uncheckedRows();
    for (const QList<QVariant> &row : m_db->query(kCandidateColumns + condition, values, false)) {
        // A row not settled yet gets no picture sent again.
        if (unsettled.contains(row.value(0).toString()))
            continue;
        out << IdPictures::Candidate{row.value(0).toString(), row.value(1).toString(),
                                     row.value(2).toString(), row.value(3).toString()};
    }
    return out;
}

void QKXIDCardUpload::settleBefore(std::function<void()> action)
{
    // Nothing goes while the file refuses what the gateway answered before.
    if (!recordHeld()) {
        tellHeldRefused();
        return;
    }
    if (unconfirmedRows().isEmpty() && m_unchecked.isEmpty()) {
        action();
        return;
    }
    settleUnconfirmed([this, action] {
        m_busy = false;
        MainWindowCalls::stopLoading();
        // The rows shown again as the gateway holds them; the ticks stay.
        slot_pageJump(m_pager->currentPage());
        // Pictures the gateway holds that the file refused to record now.
        if (!recordHeld()) {
            tellHeldRefused();
            return;
        }
        if (!m_unchecked.isEmpty()) {
            info(tr("本机列表中有%n条运单未能向服务器核对上传状态，请先点击“查询”。", nullptr,
                    m_unchecked.size()));
            return;
        }
        action();
    });
}

void QKXIDCardUpload::slotBatchUpload()
{
    if (m_busy)
        return;
    // Rows whose last upload got no answer are asked for first: the
    // gateway may hold their pictures.
    settleBefore([this] { batchUpload(); });
}

void QKXIDCardUpload::batchUpload()
{
    // Unsettled rows are not uploaded; their note tells why.
    if (m_db->query(QStringLiteral("select seq_id from tb_id_picture_upload where submit_status = "
                                   "? and operation_msg is not ?;"),
                    {QStringLiteral("未提交"), IdPictures::unconfirmedNote()}, false)
            .isEmpty()) {
        info(tr("没有需要上传的运单"));
        return;
    }
    QStringList files;
    if (!choosePictures(&files))
        return;
    if (files.size() > 50) {
        info(tr("所选择的图片不能超过50张"));
        return;
    }
    const QString open = QStringLiteral("(submit_status = ? or submit_status is null)");
    QList<IdPictures::Candidate> rows =
        candidates(open + QStringLiteral(" and select_status = 1;"), {QStringLiteral("未提交")});
    if (rows.isEmpty())
        rows = candidates(open + QStringLiteral(";"), {QStringLiteral("未提交")});
    matchAndUpload(rows, files);
}

void QKXIDCardUpload::slotRowUpload(const QModelIndex &index)
{
    if (m_busy || !index.isValid() || index.row() >= m_model->rowCount())
        return;
    const qint64 seqId = m_model->record(index.row()).value(1).toLongLong();
    settleBefore([this, seqId] { uploadRow(seqId); });
}

void QKXIDCardUpload::uploadRow(qint64 seqId)
{
    const DatabaseOperator::Rows state = m_db->query(
        QStringLiteral("select submit_status, ser_seq_id from tb_id_picture_upload where seq_id = ?;"),
        {seqId}, false);
    if (state.isEmpty())
        return; // the row has left the table
    if (state.first().value(0).toString() == QStringLiteral("已提交")) {
        info(tr("已上传成功运单不需要再次提交"));
        return;
    }
    if (unconfirmedRows().contains(state.first().value(1).toString())) {
        info(tr("该运单上次上传未收到应答，服务器上的结果尚未确认，请稍后再试。"));
        return;
    }
    QStringList files;
    if (!choosePictures(&files))
        return;
    if (files.size() > 2) {
        info(tr("每条运单最多选择2张图片"));
        return;
    }
    matchAndUpload(candidates(QStringLiteral("seq_id = ?;"), {seqId}), files);
}

void QKXIDCardUpload::matchAndUpload(const QList<IdPictures::Candidate> &rows,
                                     const QStringList &files)
{
    if (m_busy)
        return;
    m_busy = true;
    MainWindowCalls::startLoading();
    m_matching.setFuture(QtConcurrent::run(IdPictures::matchPictures, rows, files));
}

void QKXIDCardUpload::recordFailure(const QString &serSeqId, const QString &text)
{
    // Only the reason shown beside a row that got no picture: refused, the
    // row stays 未提交 as it was, and the run counts it as failed.
    refusalChangesNothing(
        m_db->exec(QStringLiteral("update tb_id_picture_upload set operation_msg = ? where "
                                  "ser_seq_id = ?;"),
                   {text, serSeqId}));
}

void QKXIDCardUpload::matchingDone()
{
    const QList<IdPictures::Match> matches = m_matching.result();
    m_localFailures = 0;
    for (const IdPictures::Match &m : matches) {
        if (!m.failure.isEmpty()) {
            recordFailure(m.serSeqId, m.failure);
            ++m_localFailures;
        }
    }
    if (m_localFailures > 0)
        refreshList();
    const QList<QByteArray> bodies = IdPictures::uploadBodies(matches);
    m_uploadKeys = IdPictures::uploadKeys(matches);
    if (bodies.isEmpty()) {
        m_localFailures = 0;
        m_busy = false;
        MainWindowCalls::stopLoading();
        return;
    }
    // Stored to the second with the rows that get no answer: the time-out's
    // key is the same after a restart.
    const QDateTime now = Clock::now();
    m_sentAt = now.addMSecs(-now.time().msec());
    for (const QStringList &keys : qAsConst(m_uploadKeys))
        for (const QString &serSeqId : keys)
            TimeOut::noteSent(IdPictures::timeOutKey(serSeqId, m_sentAt));
    QStringList urls;
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kUploadPath;
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    m_thread->start();
    m_requestKind = UploadKind;
}

void QKXIDCardUpload::parseUploadReply(const QVector<QByteArray> &bodies)
{
    int succeeded = 0;
    // Rows of the run that got no usable picture failed as well.
    int failed = m_localFailures;
    m_localFailures = 0;
    QString refusal;
    const QVector<int> requests = m_thread->getReplyIndexes();
    const QList<QStringList> sent = m_uploadKeys;
    m_uploadKeys.clear();
    // Rows sent whose answer never came, could not be read or did not name
    // them: the gateway may have their pictures.
    QStringList unanswered;
    QSet<int> answered;
    int unrecorded = 0;
    QString unrecordedReason;
    m_db->clearUserFileWriteError();
    for (int k = 0; k < bodies.size(); ++k) {
        const GatewayReply reply = GatewayReply::read(bodies.at(k));
        const int request = requests.value(k, -1);
        answered.insert(request);
        // A reply answers the rows its request sent, each once.
        QStringList open = sent.value(request);
        if (reply.saysNothing()) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 数据异常: ") + reply.parseError);
            unanswered += open;
            continue;
        }
        if (!reply.accepted()) {
            if (reply.envelope.value(QStringLiteral("success")) != QJsonValue(false)) {
                // No "success" the page can read: nothing is known of the rows.
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                           QStringLiteral("[响应] 证件上传应答无法识别"));
                unanswered += open;
                continue;
            }
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 证件上传被拒绝: ") + reply.errorMessage);
            if (refusal.isEmpty())
                refusal = reply.errorMessage;
            continue;
        }
        for (const QJsonValue &v : reply.obj.toArray()) {
            bool uploaded = false;
            const QStringList result = IdPictures::uploadResult(v.toObject(), &uploaded);
            // A result that names no shipment, or one its request did not
            // send (or answered before), is no upload of any row.
            if (result.value(0).isEmpty() || !open.removeOne(result.value(0))) {
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                           QStringLiteral("[响应] 证件上传结果未对应本次上传的运单"));
                continue;
            }
            if (m_db->updateIdPictureUpload(result)) {
                ++(uploaded ? succeeded : failed);
            } else if (uploaded) {
                // The gateway holds the picture and the file does not say
                // so: held here, never told as done nor sent again, and
                // written when the file takes it.
                IdPictureHolds::instance().holdResult(m_db, result);
                ++unrecorded;
                noteRefusal(unrecordedReason, m_db);
            } else {
                // Not taken: the row stays 未提交, as the gateway has it.
                ++failed;
            }
        }
        unanswered += open;
    }
    for (int request = 0; request < sent.size(); ++request)
        if (!answered.contains(request))
            unanswered += sent.at(request);
    m_runSucceeded = succeeded;
    m_runFailed = failed;
    m_runRefusal = refusal;
    m_runUnanswered = unanswered;
    m_runUnrecorded = unrecorded;
    m_runUnrecordedReason = unrecordedReason;
    if (unanswered.isEmpty()) {
        finishRun();
        return;
    }
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("证件上传有%1条运单未收到应答，向服务器核对").arg(unanswered.size()));
    for (const QString &serSeqId : qAsConst(unanswered))
        IdPictureHolds::instance().holdSent(m_db, serSeqId,
                                            m_sentAt.toString(kDateTimeFormat));
    // Noted in the file, the list query settles them (now and after a
    // restart); a note the file refuses is held in the process meanwhile
    // (also over a logout), and the result says what an exit loses.
    if (!recordHeld())
        noteRefusal(m_runUnrecordedReason, m_db);
    settleUnconfirmed([this] { finishRun(); });
}

void QKXIDCardUpload::finishRun()
{
    int unconfirmed = 0;
    int unconfirmedHeld = 0;
    const QStringList unsettled = unconfirmedRows();
    const QStringList held = IdPictureHolds::instance().sent(m_db);
    for (const QString &serSeqId : qAsConst(m_runUnanswered)) {
        unconfirmed += unsettled.contains(serSeqId) ? 1 : 0;
        unconfirmedHeld += held.contains(serSeqId) ? 1 : 0;
    }
    m_runUnanswered.clear();
    refreshList();
    updateCountLabel();
    MainWindowCalls::stopLoading();
    m_busy = false;
    if (!m_runRefusal.isEmpty())
        info(m_runRefusal);
    m_runRefusal.clear();
    m_lastResult = {m_runSucceeded, m_runFailed};
    m_lastUnconfirmed = unconfirmed;
    m_lastUnrecorded = m_runUnrecorded;
    m_lastUnconfirmedHeld = unconfirmedHeld;
    QKXResultDialog dialog(m_runSucceeded, m_runFailed, unconfirmed, m_runUnrecorded,
                           m_runUnrecordedReason, unconfirmedHeld);
    m_runUnrecorded = 0;
    m_runUnrecordedReason.clear();
    connect(&dialog, &QKXResultDialog::continueSig, this, [this] { m_continue = true; });
    dialog.exec();
}

void QKXIDCardUpload::settleUnconfirmed(std::function<void()> after)
{
    QList<IdPictures::SentRow> rows;
    const DatabaseOperator::Rows found = m_db->query(
        QStringLiteral("select ser_seq_id, waybill_no, order_no, create_time, operation_msg is ? "
                       "from tb_id_picture_upload where ser_seq_id <> '';"),
        {IdPictures::unconfirmedNote()}, false);
    for (const QList<QVariant> &row : found) {
        if (row.value(4).toBool() || m_unchecked.contains(row.value(0).toString()))
            rows << IdPictures::SentRow{row.value(0).toString(), row.value(1).toString(),
                                        row.value(2).toString(), row.value(3).toString()};
    }
    moveRangeOn();
    // A page of the list names them all: at most a page's worth a query.
    QList<QJsonObject> queries;
    for (int i = 0; i < rows.size(); i += kPageSize)
        queries += IdPictures::settleQueries(rows.mid(i, kPageSize),
                                             ChinaRange::text(m_startEdit->dateTime()),
                                             ChinaRange::text(m_endEdit->dateTime()));
    if (queries.isEmpty()) {
        after();
        return;
    }
    m_afterSettle = std::move(after);
    m_busy = true;
    MainWindowCalls::startLoading();
    QStringList urls;
    QList<QByteArray> bodies;
    for (const QJsonObject &query : queries) {
        urls << GlobalData::hostUrl() + kListPath + QStringLiteral("/1/%1").arg(kPageSize);
        bodies << QJsonDocument(query).toJson(QJsonDocument::Indented);
    }
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    m_thread->start();
    m_requestKind = SettleKind;
}

void QKXIDCardUpload::parseSettleReply(const QVector<QByteArray> &bodies)
{
    GlobalData *data = GlobalData::instance();
    const bool forRun = !m_runUnanswered.isEmpty();
    const QStringList unsettled = unconfirmedRows();
    int settled = 0;
    for (const QByteArray &body : bodies) {
        const GatewayReply reply = GatewayReply::read(body);
        if (!reply.accepted()) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 证件上传核对查询失败: ") + reply.errorMessage);
            continue;
        }
        for (const QJsonValue &v : reply.objObject().value(QStringLiteral("lists")).toArray()) {
            const QStringList values =
                IdPictures::shipmentValues(v.toObject(), data->childEncrypt(), data->countries);
            const QString serSeqId = values.value(0);
            if (m_unchecked.contains(serSeqId)) {
                settleUnchecked(values);
                ++settled;
                continue;
            }
            if (serSeqId.isEmpty() || !unsettled.contains(serSeqId))
                continue;
            const Settled outcome = settleListed(values);
            if (outcome == Settled::No)
                continue;
            ++settled;
            if (forRun && m_runUnanswered.contains(serSeqId))
                ++(outcome == Settled::Uploaded ? m_runSucceeded : m_runFailed);
        }
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("证件上传核对：%1条已核对，%2条仍未确认")
                   .arg(settled)
                   .arg(unconfirmedRows().size()));
    std::function<void()> after = std::exchange(m_afterSettle, nullptr);
    if (after)
        after();
    else
        m_busy = false;
}

void QKXIDCardUpload::settleUnchecked(const QStringList &values)
{
    const QString serSeqId = values.value(0);
    m_unchecked.remove(serSeqId);
    // Not uploaded at the gateway either: the row is as the file has it.
    if (values.value(6) != QStringLiteral("已提交"))
        return;
    const QStringList result{serSeqId, values.value(1), values.value(6), values.value(13)};
    m_db->clearUserFileWriteError();
    if (!m_db->updateIdPictureUpload(result))
        IdPictureHolds::instance().holdResult(m_db, result);
}

QStringList QKXIDCardUpload::uncheckedRows() const
{
    QStringList out = m_unchecked.values();
    out.sort();
    return out;
}

QStringList QKXIDCardUpload::heldRows() const
{
    return IdPictureHolds::instance().results(m_db);
}

bool QKXIDCardUpload::recordHeld()
{
    m_db->clearUserFileWriteError();
    return IdPictureHolds::instance().write(m_db);
}

void QKXIDCardUpload::tellHeldRefused()
{
    info(m_db->refusalText(tr("本机未能记录%n条运单的上传结果，暂不能查询或上传。", nullptr,
                               IdPictureHolds::instance().count(m_db))));
}

QStringList QKXIDCardUpload::unconfirmedRows() const
{
    QStringList out = IdPictureHolds::instance().sent(m_db);
    for (const QList<QVariant> &row : m_db->query(
             QStringLiteral("select ser_seq_id from tb_id_picture_upload where operation_msg = ? "
                            "and ser_seq_id <> '' order by ser_seq_id;"),
             {IdPictures::unconfirmedNote()}, false))
        out << row.value(0).toString();
    return out;
}

QKXIDCardUpload::Settled QKXIDCardUpload::settleListed(const QStringList &values)
{
    const QString serSeqId = values.value(0);
    const DatabaseOperator::Rows stored =
        m_db->query(QStringLiteral("select submit_time from tb_id_picture_upload where "
                                   "ser_seq_id = ? and operation_msg = ?;"),
                    {serSeqId, IdPictures::unconfirmedNote()}, false);
    if (serSeqId.isEmpty() || stored.isEmpty())
        return Settled::No; // settled already (named by two replies)
    const bool uploaded = values.value(6) == QStringLiteral("已提交");
    if (!uploaded) {
        // Not there yet is no answer while the picture may still arrive.
        const QDateTime sentAt =
            QDateTime::fromString(stored.first().value(0).toString(), kDateTimeFormat);
        if (TimeOut::msecs(IdPictures::timeOutKey(serSeqId, sentAt)) < IdPictures::kMayArriveMs)
            return Settled::No;
    }
    // What the gateway holds: the row's status, note and time; a row still
    // not uploaded tells that it may be uploaded again.
    if (!m_db->updateIdPictureUpload({serSeqId,
                                      uploaded ? values.value(1) : IdPictures::uploadAgainNote(),
                                      values.value(6), values.value(13)}))
        return Settled::No;
    return uploaded ? Settled::Uploaded : Settled::NotUploaded;
}

bool QKXIDCardUpload::keepUnsettledOnly()
{
    return m_db->exec(QStringLiteral("delete from tb_id_picture_upload where operation_msg is not ? "
                              "or ser_seq_id is null or ser_seq_id = '';"),
               {IdPictures::unconfirmedNote()});
}
