/*
 * Runs the monthly card page: it reads the card list from the gateway, shows one tile per card and
 * sends the add, default and delete requests. List, add and default replies arrive later in
 * slot_networkFinished(), told apart by their request kind, while a deletion waits for its answer.
 * A confirmed list replaces the tiles and, through MonthlyCardStore, the local table. An add that
 * was not clearly accepted is settled by reading the list again, with m_addSettle and m_addSent
 * carrying the open question. Tiles signal from inside their own mouse handler, so replaced tiles
 * are kept until the last such handler has ended.
 */
#include "card_number_manager.h"

#include "MonthlyCardDialog.h"
#include "MonthlyCardStore.h"
#include "MonthlyCardWidget.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "communication/HttpCommObject.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "platform/SystemHooks.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>

namespace {

// The paths start with a slash because gatewayUrl() appends them directly to the host address.
const char kListPath[] = "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50";
const char kAddPath[] = "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f10";
const char kDefaultPath[] = "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f20";
const char kDeletePath[] = "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f40";
const char kHsrPath[] = "/kx_nqp_deliver/tcOrderExpressType/f30";

// The outline buttons of the page: wider padding, grey while disabled; the
// delete switch is filled while checked.
const char kButtonPadding[] = "QPushButton{padding:0px 12px;}";
const char kButtonChecked[] = "QPushButton:checked{background:#1c81db;color:white;border:none;}";
const char kButtonDisabled[] = "QPushButton:disabled{background:white;color:#b0b0b0;border:1px solid #d9d9d9;}";

// The zero sizes of add-line and sub-line remove the arrow buttons at the ends of the scroll bars.
const char kScrollStyle[] =
    "QScrollArea{background:white;border:none;}"
    "QScrollBar:vertical{width:6px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{background:#c8c8c8;border-radius:3px;min-height:30px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
    "QScrollBar:horizontal{height:6px;background:transparent;margin:0px;}"
    "QScrollBar::handle:horizontal{background:#c8c8c8;border-radius:3px;min-width:30px;}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;}"
    "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:transparent;}";

// The host is read for each request, so a changed host applies from the next one on.
QString gatewayUrl(const char *path)
{
    return GlobalData::hostUrl() + QLatin1String(path);
}

} // namespace

// Counts the tile slots that are running. While the count is above 0, retireTiles() holds old
// tiles back instead of deleting them.
card_number_manager::TileHandlerScope::TileHandlerScope(card_number_manager *p) : page(p)
{
    ++page->m_tileHandlers;
}

// Handlers can nest, for example when a message box lets another click through: the count then
// goes 2, 1, 0, and the held tiles are released only at 0.
card_number_manager::TileHandlerScope::~TileHandlerScope()
{
    if (page && --page->m_tileHandlers == 0)
        page->releaseRetiredTiles();
}

card_number_manager::card_number_manager(QWidget *parent) : QWidget(parent)
{
    build();
}

card_number_manager::card_number_manager(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    build();
}

// Creates the widgets, the request objects and the connections. It sends nothing: the list and the
// rights are asked for by reloadCards() and queryHsrRights().
void card_number_manager::build()
{
    setObjectName(QStringLiteral("card_number_manager"));
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::white);
    setPalette(pal);
    // The white Window brush shows only with this flag; a plain child widget otherwise leaves its
    // background to the parent.
    setAutoFillBackground(true);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("cardScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setStyleSheet(QString::fromLatin1(kScrollStyle));

    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("cardContent"));
    m_content->setPalette(pal);
    m_content->setAutoFillBackground(true);

    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("cardHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("QWidget{background:#efefef}"));
    header->setMinimumHeight(40);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 4, 20, 4);
    auto *title = new QLabel(tr("月结卡号管理"), header);
    title->setObjectName(QStringLiteral("cardTitle"));
    headerRow->addWidget(title);
    headerRow->addStretch();
    m_applyButton = new QPushButton(tr("申请月结卡号"), header);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    // Without a border rule the platform style would draw its own bevel.
    m_applyButton->setStyleSheet(
        QStringLiteral(" QPushButton{background:transparent;color:#1c81db } QPushButton{border:none}"));
    m_applyButton->setCursor(Qt::PointingHandCursor);
    m_applyButton->setFocusPolicy(Qt::NoFocus);
    m_applyButton->setMinimumSize(90, 32);
    headerRow->addWidget(m_applyButton);

    m_addButton = new QPushButton(tr("新增月结卡号"), m_content);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setStyleSheet(Styles::outlineButtonHoverOnly() + QLatin1String(kButtonPadding)
                                + QLatin1String(kButtonDisabled));
    m_addButton->setMinimumSize(90, 32);
    m_deleteButton = new QPushButton(tr("删除"), m_content);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // The order counts: between equally specific rules the later one wins, so a button that is
    // both checked and disabled looks disabled.
    m_deleteButton->setStyleSheet(Styles::outlineButtonHoverOnly() + QLatin1String(kButtonPadding)
                                   + QLatin1String(kButtonChecked) + QLatin1String(kButtonDisabled));
    m_deleteButton->setMinimumSize(90, 32);
    m_deleteButton->setCheckable(true);
    m_deleteButton->setChecked(false);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(20, 0, 30, 0);
    buttonRow->setSpacing(12);
    buttonRow->addStretch();
    buttonRow->addWidget(m_addButton);
    buttonRow->addWidget(m_deleteButton);

    m_tileContainer = new QWidget(m_content);
    m_tileContainer->setObjectName(QStringLiteral("tileContainer"));
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(4, 4, 4, 8);
    // tileColumns() calculates with this same spacing; another value here would make its column
    // count wrong.
    m_grid->setHorizontalSpacing(MonthlyCardStore::kTileSpacing);
    m_grid->setVerticalSpacing(MonthlyCardStore::kTileSpacing);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tileContainer->setLayout(m_grid);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header);
    column->addLayout(buttonRow);
    auto *tileRow = new QHBoxLayout;
    // These 26 px and the grid's own 4 px make 30 on each side, together the 60 px that
    // tileColumns() takes off the page width. Change all three together.
    tileRow->setContentsMargins(26, 0, 26, 0);
    tileRow->addWidget(m_tileContainer);
    column->addLayout(tileRow);
    column->addStretch();

    // Called after the layout was set, as QScrollArea requires: a layout added to the widget later
    // would not make it visible.
    m_scrollArea->setWidget(m_content);

    GlobalData *global = GlobalData::instance();
    // Only this account type is bound to button permissions, 1 for adding and 3 for deleting; for
    // the others both buttons stay enabled.
    if (global->accountType == 2) {
        m_addButton->setEnabled(global->hasButtonPermission(1));
        m_deleteButton->setEnabled(global->hasButtonPermission(3));
    }

    // The picture and the text are in no layout: placeEmptyState() positions them by hand, which
    // is why both get a fixed size.
    m_emptyPicture = new QLabel(m_content);
    m_emptyPicture->setObjectName(QStringLiteral("emptyPicture"));
    const QPixmap empty(QStringLiteral(":/images/settings/cardnull.png"));
    m_emptyPicture->setPixmap(empty);
    // If the picture cannot be loaded, the fixed size still gives placeEmptyState() a height to
    // place the text by.
    m_emptyPicture->setFixedSize(empty.isNull() ? QSize(206, 192) : empty.size());
    m_emptyText = new QLabel(tr("暂未绑定月结卡号"), m_content);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setFixedSize(global->language == GlobalData::Language_English ? QSize(620, 50) : QSize(400, 50));
    m_emptyText->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("黑体"));
    font.setPointSize(15);
    font.setBold(true);
    m_emptyText->setFont(font);
    m_emptyPicture->raise();
    m_emptyText->raise();
    // Hidden explicitly, because children that are not hidden would appear together with the page.
    m_emptyPicture->hide();
    m_emptyText->hide();

    m_listRequest = new HttpCommObject(this);
    m_addRequest = new HttpCommObject(this);
    m_defaultRequest = new HttpCommObject(this);
    m_deleteRequest = new HttpCommObject(this);
    m_hsrRequest = new HttpCommObject(this);
    // These three report with signals that carry the request kind, so one pair of slots serves
    // them. m_deleteRequest is not connected, since sendRequestSync() returns its result to the
    // caller.
    for (HttpCommObject *request : {m_listRequest, m_addRequest, m_defaultRequest}) {
        connect(request, &HttpCommObject::replyReceived, this,
                &card_number_manager::slot_networkFinished);
        connect(request, &HttpCommObject::requestFailed, this,
                &card_number_manager::slot_networkError);
    }
    // The rights request has its own slots: its signals carry no kind, and its failures go to the
    // log instead of a message box.
    connect(m_hsrRequest, &HttpCommObject::finishedNetWork, this,
            &card_number_manager::slot_hsr_network_finished);
    connect(m_hsrRequest, &HttpCommObject::netWorkError, this,
            &card_number_manager::slot_hsr_network_error);

    connect(m_addButton, &QPushButton::clicked, this, &card_number_manager::on_m_btn_add_clicked);
    connect(m_applyButton, &QPushButton::clicked, this,
            &card_number_manager::on_m_btn_apply_clicked);
    // The button is checkable, so clicked() passes the new checked state, which becomes the delete
    // mode.
    connect(m_deleteButton, &QPushButton::clicked, this, &card_number_manager::slot_deleteClicked);
}

// A kind other than add or default falls to the list request, just as slot_networkFinished()
// treats it as a list reply.
HttpCommObject *card_number_manager::requestObject(RequestKind kind) const
{
    switch (kind) {
    case AddRequest:
        return m_addRequest;
    case DefaultRequest:
        return m_defaultRequest;
    case ListRequest:
    default:
        return m_listRequest;
    }
}

// ---------------------------------------------------------------- layout

void card_number_manager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At 100 px or less nothing is placed, and the previous positions stay until a larger size
    // arrives.
    if (width() <= 100)
        return;
    placeEmptyState();
    layoutTiles();
    // The scroll area belongs to no layout of the page, so it has to be fitted to the page on each
    // resize.
    m_scrollArea->setGeometry(rect());
}

// Centres picture and text across the page and sets the text directly below the picture, the group
// 100 px above the middle. With a height of 600 and a picture of 192 px, the picture starts at 204
// - 100 = 104 and the text at 96 + 300 - 100 = 296, which is 104 + 192.
void card_number_manager::placeEmptyState()
{
    const int w = width();
    const int h = height();
    const int ph = m_emptyPicture->height();
    m_emptyPicture->move((w - m_emptyPicture->width()) / 2, (h - ph) / 2 - 100);
    m_emptyText->move((w - m_emptyText->width()) / 2, ph / 2 + h / 2 - 100);
}

void card_number_manager::setEmptyStateVisible(bool visible)
{
    m_emptyPicture->setVisible(visible);
    m_emptyText->setVisible(visible);
    if (visible) {
        // The labels share their parent with the laid-out widgets, so they are raised to lie above
        // them.
        m_emptyPicture->raise();
        m_emptyText->raise();
    }
}

void card_number_manager::layoutTiles()
{
    const int columns = MonthlyCardStore::tileColumns(width());
    // Empties the grid before refilling it. takeAt() gives up the layout item only: deleting it
    // leaves the tile widget alive, still owned by the container and listed in m_tiles.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    for (int i = 0; i < m_tiles.size(); ++i) {
        MonthlyCardWidget *tile = m_tiles.at(i);
        if (columns > 0) {
            // Fills row by row: with 4 columns, tile 5 goes to row 5 / 4 = 1 and column 5 % 4 = 1.
            m_grid->addWidget(tile, i / columns, i % columns, 1, 1);
            tile->setVisible(true);
        } else {
            // Below a page width of 270 not even one tile fits; the tiles are hidden, and the next
            // layout with enough room shows them again.
            tile->setVisible(false);
        }
    }
    m_grid->setContentsMargins(4, 4, 4, 8);
    m_grid->invalidate();
}

// Takes all current tiles off the page, for a new list to replace them.
void card_number_manager::retireTiles()
{
    for (MonthlyCardWidget *tile : qAsConst(m_tiles)) {
        m_grid->removeWidget(tile);
        tile->close();
        // A tile that still exists after this must not reach the page's slots any more.
        tile->disconnect(this);
        // A list reply can arrive while a tile's slot waits in a message box. deleteLater() called
        // from that inner event loop could be carried out there, with the tile's mousePressEvent()
        // still on the stack, so the tile is kept until the handler has ended.
        if (m_tileHandlers > 0)
            m_retiredTiles.append(tile);
        else
            tile->deleteLater();
    }
    m_tiles.clear();
}

void card_number_manager::releaseRetiredTiles()
{
    // Works on a copy with the member already cleared, so each tile is released once. The QPointer
    // test skips tiles that were destroyed in the meantime, for instance with their parent.
    const QList<QPointer<MonthlyCardWidget>> retired = m_retiredTiles;
    m_retiredTiles.clear();
    for (const QPointer<MonthlyCardWidget> &tile : retired)
        if (tile)
            tile->deleteLater();
}

// ---------------------------------------------------------------- requests

void card_number_manager::reloadCards()
{
    // False means that nothing was sent and no reply will follow, so the clerk must be told here.
    if (!m_listRequest->sendRequest(gatewayUrl(kListPath), QByteArray(), false, true, ListRequest))
        message_box::information(this, tr("错误"), tr("上传数据失败!"), tr("确定"));
}

void card_number_manager::queryHsrRights()
{
    if (!m_hsrRequest->sendRequest(gatewayUrl(kHsrPath), QByteArray(), false, true))
        CLIENT_LOG("错误", "系统设置", QStringLiteral("高铁权限请求无法发送"));
}

void card_number_manager::slot_networkFinished(int kind, const QByteArray &body)
{
    MainWindowCalls::stopLoading();
    const GatewayReply reply = GatewayReply::read(body);
    if (kind == AddRequest) {
        // An answer that neither accepts nor refuses says nothing of the
        // card: the gateway may have bound it, and the list tells.
        if (reply.outcomeUnknown())
            settleAdd(true);
        else
            onCardAdded(reply);
        return;
    }
    // For a default request or an ordinary list request, such a reply is dropped without a
    // message. If an add waits for the list, it must still be settled, or its dialog would stay
    // disabled.
    if (reply.saysNothing()) {
        if (kind == ListRequest && m_addSettle != AddSettle::None)
            settleAddByList(nullptr);
        return;
    }
    switch (kind) {
    case DefaultRequest:
        onDefaultSet(reply, m_defaultSent);
        break;
    case ListRequest:
    default:
        onCardList(reply);
        break;
    }
}

// The add and settle cases return before the general message, because settleAddByList() tells the
// clerk the outcome in its own words.
void card_number_manager::slot_networkError(int kind, const QString &text)
{
    MainWindowCalls::stopLoading();
    CLIENT_LOG("错误", "系统设置", QStringLiteral("网络异常，") + text);
    if (kind == AddRequest) {
        // The gateway may have bound the card before the answer was lost.
        settleAdd(true);
        return;
    }
    if (kind == ListRequest && m_addSettle != AddSettle::None) {
        settleAddByList(nullptr);
        return;
    }
    message_box::information(this, tr("错误"), tr("网络异常，请检查网络连接"), tr("确定"));
    if (kind == ListRequest)
        setEmptyStateVisible(true);
}

// The dialog whose data was last committed, set by slotCommitAddCard() and not on opening; null
// before that and after closeDialog().
MonthlyCardDialog *card_number_manager::openDialog() const
{
    return m_dialog.data();
}

void card_number_manager::reenableDialog()
{
    if (m_dialog)
        m_dialog->setEnabled(true);
}

// close() only hides the dialog, so deleteLater() frees it. Clearing m_dialog keeps later replies
// from touching it.
void card_number_manager::closeDialog()
{
    if (m_dialog) {
        m_dialog->close();
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}

// Asks the gateway's list whether the card was bound after all. The dialog stays disabled until
// settleAddByList() has the answer; unanswered decides whether the clerk still needs a message
// about the outcome.
void card_number_manager::settleAdd(bool unanswered)
{
    // Set before sending, because the paths that handle the list reply look at it to know that an
    // add is waiting.
    m_addSettle = unanswered ? AddSettle::Unanswered : AddSettle::Refused;
    CLIENT_LOG("运行", "系统设置", QStringLiteral("新增月结卡号未被受理，重新读取月结卡号列表"));
    // Without a request no list will come, so the add is settled at once as "list not read".
    if (!m_listRequest->sendRequest(gatewayUrl(kListPath), QByteArray(), false, true, ListRequest))
        settleAddByList(nullptr);
}

// Ends the open add. A card found in the list closes the dialog, otherwise the dialog is enabled
// again for another try. A null list means that it could not be read, which counts as not found
// but gets a different message.
void card_number_manager::settleAddByList(const MonthlyCardList *list)
{
    // Taken and reset before any message box: another list reply arriving while the box is open
    // must not settle the same add twice.
    const AddSettle settle = m_addSettle;
    m_addSettle = AddSettle::None;
    bool held = false;
    // Compares with the number as it was typed and sent. One match is enough, whatever the card's
    // review state.
    if (list)
        for (const MonthlyCardEntry &card : list->cards)
            held = held || card.customerCode == m_addSent;
    if (held) {
        closeDialog();
        if (settle == AddSettle::Unanswered)
            message_box::information(this, tr("提示"),
                                     tr("未收到新增的应答，该月结卡号已在列表中。"), tr("确定"));
        return;
    }
    reenableDialog();
    if (settle != AddSettle::Unanswered)
        return; // the refusal was told
    // A list without the card allows a new submission; without a list the card may be bound, so
    // the clerk is asked to look first.
    if (list)
        message_box::information(this, tr("提示"),
                                 tr("未收到新增的应答，列表中没有该月结卡号，可重新提交。"),
                                 tr("确定"));
    else
        message_box::information(
            this, tr("提示"),
            tr("未收到新增的应答，也未能读取月结卡号列表。请稍后查看列表，再决定是否重新提交。"),
            tr("确定"));
}

// ---------------------------------------------------------------- card list

void card_number_manager::onCardList(const GatewayReply &reply)
{
    // Handles each list reply, whether it comes from a reload or from settling an add. The order
    // is: check the reply, store the list, replace the tiles, lay them out, settle a waiting add.
    MonthlyCardList list;
    if (!MonthlyCardStore::parseCardList(reply, &list)) {
        // A refused or malformed list changes nothing that is stored or shown.
        const QString message = reply.errorMessage;
        CLIENT_LOG("错误", "系统设置", QStringLiteral("获取月结卡信息失败：") + message);
        MainWindowCalls::stopLoading();
        if (m_addSettle != AddSettle::None) {
            settleAddByList(nullptr);
            return;
        }
        message_box::information(this, tr("错误"),
                                 message.isEmpty() ? tr("网络异常，请检查网络连接") : message,
                                 tr("确定"));
        return;
    }

    // The tiles show the gateway's cards; the file that refused them keeps
    // the ones before (which the order window offers), and the clerk hears so.
    if (m_database) {
        // Cleared before the write, so that refusalText() below speaks of this write and not of an
        // earlier one.
        m_database->clearUserFileWriteError();
        if (!MonthlyCardStore::storeCardList(m_database, list))
            message_box::information(
                this, tr("提示"), m_database->refusalText(tr("月结卡列表未能保存到本机。")),
                tr("确定"));
    }

    if (list.cards.isEmpty()) {
        MainWindowCalls::stopLoading();
        setEmptyStateVisible(true);
    } else {
        setEmptyStateVisible(false);
    }

    // Reached only with a confirmed list, so a failed reply leaves the tiles that are on screen.
    retireTiles();
    for (const MonthlyCardEntry &card : qAsConst(list.cards)) {
        auto *tile = new MonthlyCardWidget(m_tileContainer);
        connect(tile, &MonthlyCardWidget::defaultClicked, this,
                &card_number_manager::slotSetDefaultCard);
        connect(tile, &MonthlyCardWidget::deleteCard, this,
                &card_number_manager::on_month_card_delete);
        tile->setCardNumber(card.customerCode);
        tile->reason = card.remark;
        // A status outside 1 to 4, such as the 0 given for an unreadable one, is not passed on;
        // the tile keeps its initial look, the rejected one.
        if (card.billingStatus >= 1 && card.billingStatus <= 4)
            tile->setState(card.billingStatus);
        // The empty test keeps a card with an empty number from matching a missing default.
        tile->isDefault = !list.defaultCard.isEmpty() && card.customerCode == list.defaultCard;
        tile->setFixedSize(MonthlyCardStore::kTileWidth, MonthlyCardStore::kTileHeight);
        m_tiles.append(tile);
    }

    MainWindowCalls::stopLoading();
    layoutTiles();
    // Comes last, so the new tiles are laid out before a dialog closes or a message appears.
    if (m_addSettle != AddSettle::None)
        settleAddByList(&list);
}

// ---------------------------------------------------------------- adding

void card_number_manager::on_m_btn_add_clicked()
{
    auto *dialog = new MonthlyCardDialog(this);
    connect(dialog, &MonthlyCardDialog::signalCommit, this,
            &card_number_manager::slotCommitAddCard);
    // show() returns at once, unlike exec(): the dialog blocks the page's input, but the slots go
    // on handling replies while it is open.
    dialog->setModal(true);
    dialog->show();
}

void card_number_manager::slotCommitAddCard()
{
    // Works only as a slot of the dialog's signal; in a direct call sender() is null and nothing
    // happens.
    auto *dialog = qobject_cast<MonthlyCardDialog *>(sender());
    if (!dialog)
        return;
    m_dialog = dialog;
    // Keeps the same data from being committed twice while the answer is pending. A path that does
    // not close the dialog has to call reenableDialog().
    dialog->setEnabled(false);
    const QList<QVariant> values = dialog->values();
    // Remembered as the key by which settleAddByList() looks for the card. value(0) gives an empty
    // QVariant for an empty list, where at(0) would be out of range.
    m_addSent = values.value(0).toString();
    if (values.size() == 7) {
        sendAddCard(values);
    } else {
        message_box::information(this, tr("错误"), tr("月结卡号数据传输错误"), tr("确定"));
        reenableDialog();
    }
}

// True means that the request is on its way and the dialog stays disabled until the reply; on
// false the clerk was told and the dialog is enabled again.
bool card_number_manager::sendAddCard(const QList<QVariant> &values)
{
    const QByteArray body = MonthlyCardStore::addCardBody(values);
    // An empty body means the wrong number of values; the test stands first, so nothing is sent in
    // that case.
    if (body.isEmpty()
        || !m_addRequest->sendRequest(gatewayUrl(kAddPath), body, true, true, AddRequest)) {
        message_box::information(this, tr("错误"), tr("上传数据失败。"), tr("确定"));
        reenableDialog();
        return false;
    }
    return true;
}

void card_number_manager::onCardAdded(const GatewayReply &reply)
{
    const MonthlyCardStore::AddCardResult result = MonthlyCardStore::parseAddCardReply(reply);
    // Accepted does not always mean bound as typed: "3" asks for a manual check, and another value
    // gives no message. The dialog closes and the list is read again in each of these cases.
    if (result.success) {
        closeDialog();
        if (result.obj == QLatin1String("1"))
            message_box::information(this, tr("提示"), tr("新增月结卡号成功"), tr("确定"));
        else if (result.obj == QLatin1String("3"))
            message_box::information(
                this, tr("提示"),
                tr("您填写的月结信息与签署协议时录入信息不符，请与对应快递员/销售沟通进行人工审核"),
                tr("确定"));
        reloadCards();
        return;
    }

    if (result.params.isEmpty()) {
        message_box::information(this, tr("错误"),
                                 result.errorMessage.isEmpty() ? tr("该账户无月结卡号")
                                                               : result.errorMessage,
                                 tr("确定"));
    } else {
        for (int i = 0; i < result.params.size(); ++i)
            message_box::information(this, tr("错误"), result.errorMessage, tr("确定"));
    }
    // A refusal may be of a card an earlier add bound after all: the list
    // shows it, and the dialog stays only while the card is not there.
    settleAdd(false);
}

// ---------------------------------------------------------------- default card

void card_number_manager::slotSetDefaultCard()
{
    // Declared first, so it outlives the message boxes below: a list reply arriving meanwhile may
    // retire the tile whose click is still being handled.
    TileHandlerScope scope(this);
    auto *tile = qobject_cast<MonthlyCardWidget *>(sender());
    if (!tile)
        return;
    const QString card = tile->cardNumber();
    // Stored before sending, as onDefaultSet() accepts a confirmation only for this number.
    m_defaultSent = card;
    if (m_defaultRequest->sendRequest(gatewayUrl(kDefaultPath),
                                      MonthlyCardStore::defaultCardBody(card), true, true,
                                      DefaultRequest))
        MainWindowCalls::startLoading();
    else
        message_box::information(this, tr("错误"), tr("上传数据失败!"), tr("确定"));
    message_box::information(
        this, tr("提示"), tr("手工新建的默认月结卡号如果未改变,需要通过手工新建的默认设置进行设置"),
        tr("确定"));
}

// Applies a default change only when the reply is accepted and names the card that was sent; in
// any other case tiles and table stay as they are.
void card_number_manager::onDefaultSet(const GatewayReply &reply, const QString &sent)
{
    if (!reply.accepted()) {
        message_box::information(this, tr("错误"), reply.errorMessage, tr("确定"));
        return;
    }
    // The card number as text or as a number.
    const QString card = jsonText(reply.envelope.value(QStringLiteral("params")).toArray().at(0));
    if (card.isEmpty()) {
        // Without the card number the reply cannot say which card is the default.
        CLIENT_LOG("错误", "系统设置", QStringLiteral("设置默认月结卡号的响应缺少卡号"));
        return;
    }
    if (card != sent) {
        // A card the request did not name stays as it is.
        CLIENT_LOG("错误", "系统设置", QStringLiteral("设置默认月结卡号的响应不是所发送的卡号"));
        return;
    }
    for (MonthlyCardWidget *tile : qAsConst(m_tiles)) {
        // Sets the flag on the named card and clears it on the others in one pass, so the old
        // default loses its band.
        tile->isDefault = tile->cardNumber() == card;
        tile->update();
    }
    if (m_database) {
        m_database->clearUserFileWriteError();
        // The tiles already show the gateway's state at this point; a failed write changes nothing
        // on screen and is only reported.
        if (!MonthlyCardStore::markDefaultCard(m_database, card))
            message_box::information(
                this, tr("提示"), m_database->refusalText(tr("已保存到服务器，写入本地失败。")),
                tr("确定"));
    }
    update();
}

// ---------------------------------------------------------------- deleting

void card_number_manager::slot_deleteClicked(bool on)
{
    // Both flags are needed: the global one stops tiles from offering "设为默认", the tile's own one
    // draws the mark and makes a click ask for deletion.
    GlobalData::instance()->cardDeleteMode = on;
    for (MonthlyCardWidget *tile : qAsConst(m_tiles)) {
        tile->deleteMode = on;
        tile->update();
    }
}

// Deletes the clicked card in the order check, question, gateway, table, tile. Nothing local
// changes before the gateway has confirmed.
void card_number_manager::on_month_card_delete()
{
    // Keeps the tile from being deleted under its own mouse handler during the waits below. Being
    // declared first, it is also the last to go.
    TileHandlerScope scope(this);
    // A guarded pointer, because the tile may be gone when a message box or the request returns.
    QPointer<MonthlyCardWidget> tile = qobject_cast<MonthlyCardWidget *>(sender());
    if (!tile) {
        reloadCards();
        layoutTiles();
        return;
    }
    // One deletion at a time: the page waits for the gateway below.
    if (m_deleting)
        return;
    m_deleting = true;
    // Resets m_deleting on each of the returns below; a path that missed it would block deletion
    // for good. The guarded pointer covers a page destroyed during the waits.
    struct Reset
    {
        QPointer<card_number_manager> page;
        ~Reset()
        {
            if (page)
                page->m_deleting = false;
        }
    } reset{this};

    // Copied now, because the tile may no longer exist when the number is needed after the waits.
    const QString card = tile->cardNumber();
    // The default card can go only as the last one: with 1 stored row it may be deleted, with 2 or
    // more another card must become the default first. Without a database both calls give false
    // and 0, and the check does not apply.
    if (MonthlyCardStore::isDefaultCard(m_database, card)
        && MonthlyCardStore::storedCardCount(m_database) > 1) {
        message_box::information(this, tr("提示"), tr("请将其他月结卡号设置为默认后,方可删除!"),
                                 tr("确定"));
        return;
    }
    if (message_box::question(this, tr("提示"), tr("是否确认删除?"), tr("取消"), tr("确定")) != 1)
        return;
    if (!deleteCardOnServer(card))
        return;

    if (m_database) {
        m_database->clearUserFileWriteError();
        if (!MonthlyCardStore::removeCard(m_database, card))
            message_box::information(
                this, tr("提示"), m_database->refusalText(tr("已在服务器删除，本机删除失败。")),
                tr("确定"));
    }
    // A list reply during the waits may already have replaced the tiles. Only a tile still in
    // m_tiles is taken out here; one that was retired is already in the held list and must not be
    // added again.
    if (tile && m_tiles.contains(tile.data())) {
        m_grid->removeWidget(tile);
        tile->hide();
        m_tiles.removeOne(tile.data());
        // Held instead of deleted, since its handler is still running; the scope above releases it
        // at the end.
        m_retiredTiles.append(tile);
    }
    // removeCard() changes the table alone; the new list also renews the approved cards and the
    // offered payment methods.
    reloadCards();
    layoutTiles();
}

// Sends the bare card number, not JSON, and waits for the answer. Returns true only when the
// gateway confirmed the deletion; otherwise the caller must leave the local data alone.
bool card_number_manager::deleteCardOnServer(const QString &cardNumber)
{
    const int result =
        m_deleteRequest->sendRequestSync(gatewayUrl(kDeletePath), cardNumber.toUtf8(), true);
    // An invalid session ends the deletion without a message from this page.
    if (result == HttpCommObject::SessionInvalid)
        return false;
    // Stands for the results where no reply is parsed; a refused reply has it replaced by
    // parseDeleteReply() with its own text.
    QString message = tr("网络异常，请检查网络连接!");
    if (result == HttpCommObject::Done
        && MonthlyCardStore::parseDeleteReply(m_deleteRequest->replyData(), &message))
        return true;
    message_box::information(this, tr("错误"), message, tr("确定"));
    return false;
}

// ---------------------------------------------------------------- apply, rights

void card_number_manager::on_m_btn_apply_clicked()
{
    const QUrl url(MonthlyCardStore::applyUrl());
    const QString scheme = url.scheme().toLower();
    // The address can come from the configuration, so only web addresses are passed on to the
    // system. A text without a scheme has an empty one and is refused too; the clerk sees nothing,
    // the log tells.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        CLIENT_LOG("错误", "系统设置", QStringLiteral("月结卡申请地址无效"));
        return;
    }
    SystemHooks::openUrl(url);
}

// False also covers a refused or empty reply, so this log line can follow the more exact one that
// applyHsrRightsReply() wrote.
void card_number_manager::slot_hsr_network_finished(const QByteArray &body)
{
    // The rights are asked again each time the page opens; until a reply is
    // stored, the rights stored before hold (and the log says why).
    if (!MonthlyCardStore::applyHsrRightsReply(m_database, body))
        CLIENT_LOG("错误", "系统设置", QStringLiteral("高铁权限未能保存到本机"));
}

// The clerk did not start this request, so its failure is only logged and the stored rights stay.
void card_number_manager::slot_hsr_network_error(const QString &text)
{
    CLIENT_LOG("错误", "系统设置", QStringLiteral("网络异常，") + text);
}
