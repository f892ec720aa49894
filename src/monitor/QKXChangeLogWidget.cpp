/*
 * Shows the change records of waybills held in the local table order_waybill_change_recode and
 * lets the clerk read them anew, tick, cancel and export them. The list is always drawn from that
 * table: a reply is first stored there page by page, and only after the last page is the query run
 * again. Range reads, number searches and cancellations share one request object, and a request
 * number in the tag makes a newer request replace an older one. A cancellation that is refused or
 * gets no answer is settled by reading that waybill's records again; m_cancelSettle carries this
 * through the reply handlers until the read ends. Ticks live in the table too, so a tick is
 * written first and shown by the following query.
 */
#include "QKXChangeLogWidget.h"

#include "MonitorActions.h"
#include "MonitorRequests.h"
#include "MonitorResultViewer.h"
#include "QKXInfoWrite.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/kx_excel_fast.h"
#include "common/message_box.h"
#include "common/widgets/DateTimeCouple.h"
#include "common/widgets/NumberColumns.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"
#include "widgets/lists/TickRefusal.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// One caption for each column of m_baseSelect, in the same order; the first is empty because
// column 0 holds the tick box. runQuery() translates them and walks this array together with
// kWidths, so a column added to the select needs an entry in both and a larger loop bound.
const char *const kCaptions[] = {"",
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "序号"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "运单号"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "费用"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "业务类型"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "变更历史"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "受理状态"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "变更时间"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "新收件人"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "新收件电话"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "新收件地址"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "原收件人"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "原收件电话"),
                                 QT_TRANSLATE_NOOP("QKXChangeLogWidget", "原收件地址")};
// Widths in pixels by column. They are starting values: runQuery() widens some columns to their
// texts, and the last column also stretches over the space left.
constexpr int kWidths[] = {55, 40, 120, 55, 100, 60, 80, 150, 60, 120, 180, 60, 120, 180};

QString viewStyle()
{
    return QStringLiteral(
               "QTableView{color:black;selection-color:black;font:微软雅黑 13px;background-color:"
               "white;alternate-background-color:#fafafa;selection-background-color:#e8f2fb;"
               "border:0px solid #eeeeee;height:32px;}")
           + Styles::scrollBarHorizontal() + Styles::scrollBarVertical();
}

} // namespace

// ---- model ----

QKXrecodeSqlQueryModel::QKXrecodeSqlQueryModel(QObject *parent) : QSqlQueryModel(parent) {}

// Turns stored codes into words for the display role only; other roles get the value as the query
// returned it. Copying a cell and measuring the column widths use the display role too, so both
// work with the shown words. A stored fee of 12 is shown as "￥12".
QVariant QKXrecodeSqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    const QVariant stored = QSqlQueryModel::data(index, role);
    if (role != Qt::DisplayRole)
        return stored;
    switch (index.column()) {
    case 3:
        return QStringLiteral("￥") + stored.toString();
    case 4: {
        // The names loaded for this dialog come first; a code without one falls back to the shared
        // table of business types.
        const QString shown = businessNames.value(stored.toInt());
        if (!shown.isEmpty())
            return shown;
        // orderBusinessTypes is shared, hence its mutex. The return value is built before lock is
        // destroyed, so the lookup is complete when the mutex is released.
        QMutexLocker lock(&businessTypesMutex);
        return orderBusinessTypes.value(stored.toInt());
    }
    case 5:
        return MonitorActions::shownText(MonitorActions::serviceText(stored.toInt()));
    case 6:
        return MonitorActions::shownText(MonitorActions::dealStatusText(stored.toInt()));
    default:
        return stored;
    }
}

// Reports success for column 0 without storing anything: the tick itself is written to the table
// by slot_checkBoxClicked() and comes back with the next query. The signal only makes views ask
// for the cell again. Other columns go to the base class, whose model is read-only.
bool QKXrecodeSqlQueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() == 0
        && (role == Qt::DisplayRole || role == Qt::CheckStateRole || role == Qt::UserRole)) {
        emit dataChanged(index, index);
        return true;
    }
    return QSqlQueryModel::setData(index, value, role);
}

// Asks the base class directly, so the test works on the stored number and stays independent of
// the texts data() makes for display. Null or anything other than 1 counts as not ticked.
bool QKXrecodeSqlQueryModel::isChecked(int row) const
{
    return QSqlQueryModel::data(index(row, 0)).toInt() == 1;
}

// ---- view, header, delegate ----

QKXRecodeCheckView::QKXRecodeCheckView(QWidget *parent) : QTableView(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QKXRecodeCheckView::onContextMenu);
}

void QKXRecodeCheckView::onContextMenu(const QPoint &point)
{
    if (!indexAt(point).isValid())
        return;
    // Remembered because the menu actions carry no position; both copy slots look up the cell
    // under this point again.
    m_point = point;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;width:100px;}"
        "QMenu::item {background-color: transparent;}QMenu::item:selected { background-color: "
        "#1c81db;color:white;}"));
    connect(menu.addAction(tr("复制")), &QAction::triggered, this,
            &QKXRecodeCheckView::onCopyTriggered);
    connect(menu.addAction(tr("复制整行")), &QAction::triggered, this,
            &QKXRecodeCheckView::onCopyLineTriggered);
    // exec() returns only when the menu has closed, so the menu can live on the stack: a chosen
    // action runs its slot before the menu is destroyed.
    menu.exec(QCursor::pos());
}

void QKXRecodeCheckView::onCopyTriggered(bool)
{
    // Copies what the cell shows, so a fee comes with its "￥" and a status as its word. An empty
    // cell leaves the clipboard untouched.
    const QString text = indexAt(m_point).data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Joins the shown texts of the row's visible columns, with a space between them; trimmed() then
// takes off the space after the last one.
void QKXRecodeCheckView::onCopyLineTriggered(bool)
{
    const QModelIndex at = indexAt(m_point);
    if (!at.isValid())
        return;
    QString line;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        line +=
            model()->index(at.row(), column).data(Qt::DisplayRole).toString() + QLatin1Char(' ');
    }
    line = line.trimmed();
    if (!line.isEmpty())
        QApplication::clipboard()->setText(line);
}

QKXChangelogHeaderView::QKXChangelogHeaderView(QWidget *parent)
    : OrderHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
}

QKXCheckBoxDelegate2::QKXCheckBoxDelegate2(QKXrecodeSqlQueryModel *model, QObject *parent)
    : CheckBoxDelegate(parent), m_model(model)
{
    // Reads the tick from the model at each call, so nothing has to be refreshed here when a new
    // query replaces the rows.
    rowChecked = [this](int row) { return m_model->isChecked(row); };
}

// ---- dialog ----

QKXChangeLogWidget::QKXChangeLogWidget(DatabaseOperator *db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("QKXChangeLogWidget"));
    // Ends in "where", so whatever is appended must start with a condition; that is why the page
    // queries begin with "1=1". The column order is fixed as well: data(), the captions, the
    // widths and the tick code use the numbers 0 (tick), 2 (waybill), 3 (fee), 4 to 6 (codes) and
    // 7 (change time).
    m_baseSelect = QStringLiteral(
        "select select_staue,id,waybill_no,fee,express_type,serveice_code,deal_status,"
        "create_time,new_re_contact,new_re_tel,new_re_address,source_re_contact,source_re_tel,"
        "source_re_address from order_waybill_change_recode where");
    setupUi();
    m_comm = new HttpCommObject(this);
    // Bodies that are no JSON arrive as replies too, and GatewayReply::read() in
    // slotPraseJsonData() judges them. For a cancellation this matters: it then goes through
    // settleCancel() and not through a plain error message.
    m_comm->setDeliverMalformedBodies(true);
    connect(m_comm, &HttpCommObject::replyReceived, this, &QKXChangeLogWidget::onReply);
    connect(m_comm, &HttpCommObject::requestFailed, this, &QKXChangeLogWidget::onFailed);
    // Needs the view, the model and the pager from setupUi(). It shows what the table holds at
    // this moment and sends no request.
    showPage(0);
}

void QKXChangeLogWidget::setupUi()
{
    // Qt::Dialog makes this a window of its own although it has a parent. Without the system
    // frame, the title bar created below provides the way to close it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(1027, 700);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setStyleSheet(QStringLiteral("QKXChangeLogWidget{border-width: 1px;border-style: solid;"
                                 "border-color: rgb(245, 245, 245);}"));
    m_titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                              QString(106, QLatin1Char(' ')) + tr("变更记录"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());
    connect(m_titleBar, &TitleBar::titleClose, this, &QWidget::close);

    // Search, OK and cancel are checkable because the pressed look marks a running request;
    // giveButtonsBack() takes it off again. Export sends no request and is an ordinary button.
    auto button = [this](const QString &text, const char *name, bool checkable) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(100, 30);
        b->setCheckable(checkable);
        b->setStyleSheet(Styles::outlineButton());
        return b;
    };
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setFixedSize(350, 30);
    m_searchEdit->setPlaceholderText(QString(35, QLatin1Char(' ')) + tr("请输入运单号"));
    m_searchButton = button(tr("搜索"), "searchButton", true);
    m_startEdit = new DateTimeEditLine(true, this);
    m_startEdit->setObjectName(QStringLiteral("startDate"));
    m_endEdit = new DateTimeEditLine(false, this);
    m_endEdit->setObjectName(QStringLiteral("endDate"));
    m_dateRange = new DateTimeCouple(this);
    m_dateRange->setEditLines(m_startEdit, m_endEdit);
    m_dateRange->setRecentDays(3);
    m_okButton = button(tr("确定"), "okButton", true);
    m_tip = new QLabel(QStringLiteral("<p style = 'color:red'>")
                           + tr("温馨提示:默认展示三天内变更记录,可自行选择时间段查询更多!")
                           + QStringLiteral("</p>"),
                       this);
    m_tip->setObjectName(QStringLiteral("tipLabel"));
    m_cancelButton = button(tr("撤销"), "cancelButton", true);
    m_exportButton = button(tr("导出"), "exportButton", false);

    m_model = new QKXrecodeSqlQueryModel(this);
    // Filled before the first query: data() and the width of column 4 both look the names up
    // there.
    m_model->businessNames = shownBusinessNames(m_db);
    m_view = new QKXRecodeCheckView(this);
    m_view->setObjectName(QStringLiteral("changeView"));
    m_header = new QKXChangelogHeaderView(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_delegate = new QKXCheckBoxDelegate2(m_model, this);
    m_view->setItemDelegate(m_delegate);
    m_view->setMouseTracking(true);
    m_view->setAlternatingRowColors(true);
    m_view->setDragEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited. Ticks come in through the delegate's clicked signal, which is
    // connected below.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setMinimumHeight(150);
    m_view->setStyleSheet(viewStyle());
    m_header->setTextElideMode(Qt::ElideMiddle);
    m_header->setStretchLastSection(true);
    m_header->setSortIndicatorShown(true);
    // Column 7 is create_time, and both page queries sort by it in descending order, so the arrow
    // shows the order the rows really have. Change the two together.
    m_header->setSortIndicator(7, Qt::DescendingOrder);
    m_pager = new PageJumper(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 5);
    layout->addWidget(m_titleBar);
    layout->addSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(m_searchEdit);
    top->addWidget(m_searchButton);
    top->addStretch();
    top->addWidget(new QLabel(tr("变更时间: "), this));
    top->addWidget(m_startEdit);
    top->addWidget(new QLabel(QStringLiteral(" --- "), this));
    top->addWidget(m_endEdit);
    top->addWidget(m_okButton);
    layout->addLayout(top);
    auto *second = new QHBoxLayout;
    second->addWidget(m_tip);
    second->addStretch();
    second->addWidget(m_cancelButton);
    second->addWidget(m_exportButton);
    layout->addLayout(second);
    layout->addWidget(m_view, 1);
    auto *pagerRow = new PagerRow(nullptr, m_pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    pagerRow->setContentsMargins(0, 0, 20, 5);
    layout->addWidget(pagerRow);

    // Connected at the end, so nothing set on the widgets above can reach a slot before the page
    // is complete.
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXChangeLogWidget::slot_pageJump);
    connect(m_okButton, &QPushButton::clicked, this, &QKXChangeLogWidget::slotok);
    connect(m_exportButton, &QPushButton::clicked, this, &QKXChangeLogWidget::slot_clicked);
    connect(m_searchButton, &QPushButton::clicked, this, &QKXChangeLogWidget::slot_search);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &QKXChangeLogWidget::on_headerView_checkBox_clicked);
    connect(m_delegate, &CheckBoxDelegate::clicked, this,
            &QKXChangeLogWidget::slot_checkBoxClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QKXChangeLogWidget::slot_cancel);
}

// Runs m_shownQuery as it stands, which lets the tick slots read the same page again after a
// write. It replaces the model's rows, so indexes taken before the call must not be used after it.
void QKXChangeLogWidget::runQuery()
{
    m_model->setQuery(m_shownQuery, m_db->userDatabase());
    // The widths fit the Chinese captions; longer English ones widen theirs.
    const bool english = GlobalData::instance()->isEnglish();
    const QFontMetrics metrics(m_view->horizontalHeader()->font());
    for (int c = 0; c < 14; ++c) {
        const QString caption = tr(kCaptions[c]);
        // Has to follow setQuery(), since the model refuses a caption for a column it does not
        // have yet. QSqlQueryModel falls back to the edit role when a view asks for the display
        // text of a header.
        m_model->setHeaderData(c, Qt::Horizontal, caption, Qt::EditRole);
        // The 24 pixels are room around the caption. In English a caption 70 pixels wide in the
        // fee column gives 94 instead of 55, while one of 30 pixels gives 54 and the column keeps
        // its 55.
        m_view->setColumnWidth(
            c, english ? qMax(kWidths[c], metrics.horizontalAdvance(caption) + 24) : kWidths[c]);
    }
    // The waybill numbers and the change times whole in the view's own font,
    // and every word the service and the deal status columns can show.
    NumberColumns::widen(m_view, {{2, NumberColumns::Waybill}, {7, NumberColumns::DateTime}});
    // The service types of the rows shown (the names of every type would
    // make the column as wide as the longest of dozens).
    QStringList types;
    // index().data() returns the display role, so the types are measured as the words data() makes
    // of them and not as codes.
    for (int row = 0; row < m_model->rowCount(); ++row)
        types << m_model->index(row, 4).data().toString();
    NumberColumns::widenToTexts(m_view, 4, types);
    QStringList services;
    for (const int code : {1, 2})
        services << MonitorActions::shownText(MonitorActions::serviceText(code));
    NumberColumns::widenToTexts(m_view, 5, services);
    QStringList statuses;
    for (const int code : {0, 10, 20, 30, 40})
        statuses << MonitorActions::shownText(MonitorActions::dealStatusText(code));
    NumberColumns::widenToTexts(m_view, 6, statuses);
    // Repaints the visible area, so that the new rows and ticks show at once.
    m_view->viewport()->update();
}

// Shows a page counted from 0 and brings the pager's total up to date; used whenever the table's
// contents may have changed.
void QKXChangeLogWidget::showPage(uint page)
{
    // Chained arg() calls fill the lowest numbered marker first, not the first one in the text:
    // the page size goes to %1, the offset to %2 and the order to %3. The offset is multiplied in
    // 64 bits so that a high page number cannot overflow. With a page size of 50, page 2 starts at
    // offset 100.
    const QString tail = QStringLiteral(" 1=1 ORDER BY %3 limit %1 offset %2")
                             .arg(m_pageSize)
                             .arg(qint64(page) * m_pageSize)
                             .arg(QStringLiteral("create_time DESC"));
    m_shownQuery = m_baseSelect + tail;
    runQuery();
    const DatabaseOperator::Rows count =
        m_db->query(QStringLiteral("select count(*) from order_waybill_change_recode"), false);
    if (!count.isEmpty()) {
        const int n = count.first().value(0).toInt();
        // Rounds up to whole pages: with a page size of 50, 101 records give (101 + 49) / 50 = 3
        // pages, 100 give 2 and an empty table gives 0.
        m_pager->setTotalPages(uint((n + m_pageSize - 1) / m_pageSize));
    }
}

// Same rows as showPage() for this page, but without counting again: turning a page does not
// change the table, so the pager's total still holds.
void QKXChangeLogWidget::slot_pageJump(uint page)
{
    m_shownQuery = m_baseSelect
                   + QStringLiteral(" 1=1 ORDER BY create_time DESC limit %1 offset %2;")
                         .arg(m_pageSize)
                         .arg(qint64(page) * m_pageSize);
    runQuery();
}

// ---- requests ----

void QKXChangeLogWidget::send(int kind, const QString &path, const QByteArray &body)
{
    // Raised for each request, the later pages of a chain included, so at most one reply is
    // awaited and any earlier one still on its way is ignored by onReply() and onFailed().
    ++m_requestNumber;
    m_kind = kind;
    m_busy = true;
    m_comm->sendRequest(MonitorActions::transportationUrl(path), body, true, true,
                        MonitorRequests::requestTag(m_requestNumber, kind));
}

// Frees the three buttons whichever was pressed. A request that replaces another also takes over
// its end: the first one's reply is dropped, so its button would stay disabled if only the last
// one pressed were released here. The signal comes last, when the dialog is ready for the next
// request.
void QKXChangeLogWidget::giveButtonsBack()
{
    for (QPushButton *b : {m_searchButton, m_okButton, m_cancelButton}) {
        b->setChecked(false);
        b->setEnabled(true);
    }
    m_busy = false;
    emit requestEnded();
}

void QKXChangeLogWidget::slotok()
{
    // A read the clerk asks for ends the settling of a cancellation.
    m_cancelSettle = CancelSettle::None;
    // Disabled until the chain ends, so the same read cannot be started twice. When this slot is
    // reached from an empty search, the search button is disabled as well, and giveButtonsBack()
    // releases both.
    m_okButton->setChecked(true);
    m_okButton->setEnabled(false);
    m_pager->setCurrentPage(0);
    // The range as of now: one up to China's today stays so past midnight.
    m_dateRange->followToday();
    // Kept for the whole chain: readPage() sends this same body with each later page, so dates
    // changed in the meantime do not affect a read under way.
    m_chainBody =
        MonitorActions::changeRangeBody(m_dateRange->startDateTime(), m_dateRange->endDateTime());
    send(RangeFirst, MonitorActions::changePagePath(1), m_chainBody);
}

void QKXChangeLogWidget::slot_search()
{
    m_cancelSettle = CancelSettle::None;
    m_pager->setCurrentPage(0);
    m_searchButton->setChecked(true);
    m_searchButton->setEnabled(false);
    const QStringList numbers = MonitorActions::splitSearchNumbers(m_searchEdit->text());
    if (numbers.isEmpty()) {
        // An empty search box means no filter by number, so the records of the chosen time range
        // are read instead.
        slotok();
        return;
    }
    // Too many numbers are refused here without a request. No reply will come to release the
    // search button, so it is given back on the spot.
    if (numbers.size() > MonitorActions::kMaxSearchNumbers) {
        m_searchButton->setChecked(false);
        m_searchButton->setEnabled(true);
        message_box::information(this, tr("提示"), tr("运单数量超过20，请调整后再试！"),
                                 tr("确定"));
        return;
    }
    m_chainBody = MonitorActions::changeNumbersBody(numbers);
    // Number searches use one kind for all their pages, so readPage() recognises the first page by
    // this counter. A value left over from an earlier read would make it add to the old list and
    // miss the new page count.
    m_currentPage = 1;
    send(Numbers, MonitorActions::changePagePath(1), m_chainBody);
}

// Sends the cancellation for one waybill, the first ticked row the select returns, together with
// that row's cusid. With nothing ticked, the button is released and nothing is sent.
void QKXChangeLogWidget::slot_cancel()
{
    m_cancelButton->setChecked(true);
    m_cancelButton->setEnabled(false);
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral(
            "select waybill_no,cusid from order_waybill_change_recode where select_staue = 1;"),
        false);
    if (rows.isEmpty()) {
        m_cancelButton->setChecked(false);
        m_cancelButton->setEnabled(true);
        return;
    }
    // Remembered beyond this request: settleCancel() reads this waybill's records, readPage()
    // replaces its rows and tellCancelOutcome() looks up its status.
    m_cancelNumber = rows.first().value(0).toString();
    m_cancelSettle = CancelSettle::None;
    send(Cancel, QStringLiteral("/f225"),
         MonitorActions::cancelBody(m_cancelNumber, rows.first().value(1).toString()));
}

void QKXChangeLogWidget::onReply(int tagged, const QByteArray &body)
{
    if (MonitorRequests::tagNumber(tagged) != m_requestNumber)
        return; // superseded by a later request of this dialog
    m_kind = MonitorRequests::tagKind(tagged);
    slotPraseJsonData(body);
}

// A cancellation without an answer is not reported as a plain network error, because the gateway
// may have carried it out. The waybill's records are read to find out.
void QKXChangeLogWidget::onFailed(int tagged, const QString &text)
{
    if (MonitorRequests::tagNumber(tagged) != m_requestNumber)
        return;
    m_kind = MonitorRequests::tagKind(tagged);
    if (m_kind == Cancel) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("撤销变更申请未收到应答,") + text);
        // The reply is empty because none arrived; settleCancel() does not look at it when its
        // first argument is true.
        settleCancel(true, GatewayReply());
        return;
    }
    slotSetJsonFailed(text);
}

// Sorts a reply in three steps: a cancellation not accepted goes to settleCancel(), another
// refusal ends the request, and an accepted reply either confirms the cancellation or brings a
// page of records. The order counts, because the second step would show a refused cancellation's
// message and stop without reading the records again.
void QKXChangeLogWidget::slotPraseJsonData(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted() && m_kind == Cancel) {
        // A reply can arrive and still leave open whether the cancellation took effect;
        // outcomeUnknown() sends that case the same way as no reply at all.
        settleCancel(reply.outcomeUnknown(), reply);
        return;
    }
    if (!reply.accepted()) {
        // This refusal answers the read that was to clear up an unanswered cancellation. It is
        // handled like a lost connection, so the clerk learns that the outcome is still unknown
        // instead of seeing only the refusal of the read.
        if (m_cancelSettle == CancelSettle::Unanswered) {
            slotSetJsonFailed(reply.errorMessage);
            return;
        }
        m_cancelSettle = CancelSettle::None;
        giveButtonsBack();
        showMonitorRefusal(this, reply);
        return;
    }
    if (m_kind == Cancel) {
        m_cancelButton->setChecked(false);
        m_cancelButton->setEnabled(true);
        message_box::information(this, tr("提示"), tr("处理成功！"), tr("确定"));
        // The range is read again, so the list shows the state after the cancellation. This starts
        // a new chain, and the remaining buttons come back when it ends.
        slotok();
        return;
    }
    readPage(reply.objObject());
}

// Stores one page of records, then asks for the next or finishes the read. m_kind was set from the
// reply's tag and m_currentPage still is the page that was asked for. With "pages" = 3 the pages 1
// and 2 each request the next one; after page 3 the list is shown, the outcome of an unanswered
// cancellation is told and the buttons are released.
void QKXChangeLogWidget::readPage(const QJsonObject &obj)
{
    const bool first = m_kind == RangeFirst || (m_kind == Numbers && m_currentPage <= 1);
    // The records of the cancelled waybill, read to settle the cancellation:
    // they take the place of its rows, and the rest of the list stays.
    const bool settling = m_cancelSettle != CancelSettle::None;
    if (first) {
        m_currentPage = 1;
        // Only the first page sets the page count; a missing value counts as 0 and ends the chain
        // after this page.
        m_pageCount = replyNumber(obj, QStringLiteral("pages"), 0);
    }
    QList<ChangeLogRecord> records;
    const QJsonValue lists = obj.value(QLatin1String("lists"));
    if (lists.isArray())
        MonitorActions::parseChangeRecords(lists.toArray(), records);
    if (first && settling) {
        // The cancellation is over either way: no row stays ticked.
        m_db->clearUserFileWriteError();
        // Deletes the waybill's old rows, unticks the rest and inserts the new records in one
        // transaction, so a failure in between does not leave the waybill without rows. The &&
        // stops at the first statement that fails, and the lambda's result tells the transaction
        // that it failed.
        const bool stored = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            return m_db->exec(QStringLiteral("delete from order_waybill_change_recode "
                                             "where waybill_no = ?"),
                              {m_cancelNumber})
                   && m_db->exec(QStringLiteral(
                       "update order_waybill_change_recode set select_staue = 0"))
                   && m_db->insertChangeRecords(records);
        });
        if (!stored)
            message_box::information(this, tr("提示"),
                                     m_db->refusalText(tr("查询结果未能保存到本机，列表不完整。")),
                                     tr("确定"));
    } else {
        // Normal reads, and also later pages while settling. Only the first page empties the
        // table, and if that fails the insert is skipped, so old and new records are not mixed.
        m_db->clearUserFileWriteError();
        if ((first && !m_db->clearChangeRecords()) || !m_db->insertChangeRecords(records))
            message_box::information(this, tr("提示"),
                                     m_db->refusalText(tr("查询结果未能保存到本机，列表不完整。")),
                                     tr("确定"));
    }
    if (m_currentPage < m_pageCount) {
        ++m_currentPage;
        // The first page of a range has its own kind and is followed by RangeLater, whereas a
        // number search goes on as Numbers. Sending RangeFirst again would empty the table at each
        // page.
        send(m_kind == Numbers ? Numbers : RangeLater,
             MonitorActions::changePagePath(m_currentPage), m_chainBody);
        return;
    }
    // After settling, the clerk stays on the page that was open, because the rest of the list was
    // kept; a new read starts at page 0. The list is refreshed before the outcome is told, so the
    // message appears over the new records. m_cancelSettle may be reset only after both, since
    // they depend on it.
    showPage(settling ? m_pager->currentPage() : 0);
    if (m_cancelSettle == CancelSettle::Unanswered)
        tellCancelOutcome();
    m_cancelSettle = CancelSettle::None;
    giveButtonsBack();
}

void QKXChangeLogWidget::slotSetJsonFailed(const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
               QStringLiteral("网络异常,") + text);
    // Taken before the state is reset, because the choice of message below depends on it.
    const bool unansweredCancel = m_cancelSettle == CancelSettle::Unanswered;
    m_cancelSettle = CancelSettle::None;
    giveButtonsBack();
    if (unansweredCancel) {
        // Neither the cancellation's answer nor the records came: what the
        // gateway did is not known, and the list is the one read before.
        message_box::information(
            this, tr("提示"),
            tr("未收到撤销的应答，也未能读取变更记录。请稍后重新查询，以受理状态为准。"),
            tr("确定"));
        return;
    }
    message_box::information(this, tr("错误"), tr("连接失败或者网络异常，请检查网络后重试！"),
                             tr("确定"));
}

// Starts the read that shows what became of a cancellation that was not accepted. Refused means
// the gateway's message has been shown already, so the records just replace the old rows;
// Unanswered makes readPage() also tell the clerk what the records say.
void QKXChangeLogWidget::settleCancel(bool unanswered, const GatewayReply &reply)
{
    // The buttons come back once the records are in.
    if (unanswered) {
        m_cancelSettle = CancelSettle::Unanswered;
    } else {
        // The gateway's word first ("已处理或不存在"), then its records.
        m_cancelSettle = CancelSettle::Refused;
        showMonitorRefusal(this, reply);
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor,
               QStringLiteral("撤销变更申请未被受理，重新读取该运单的变更记录"));
    // By the waybill, not by the time range: the list may be of a number
    // searched for outside the range.
    m_chainBody = MonitorActions::changeNumbersBody({m_cancelNumber});
    // With this page number and the kind Numbers, readPage() takes the reply for a first page and
    // replaces only this waybill's rows.
    m_currentPage = 1;
    send(Numbers, MonitorActions::changePagePath(1), m_chainBody);
}

// Needs the freshly read records in the table, so readPage() calls it after storing them. Of
// several records for the waybill, the one with the latest create_time decides. With no record the
// status is empty, which is not "40", and the remaining branches choose the text.
void QKXChangeLogWidget::tellCancelOutcome()
{
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral("select deal_status from order_waybill_change_recode where waybill_no = ? "
                       "order by create_time desc limit 1"),
        {m_cancelNumber}, false);
    const QString status = rows.isEmpty() ? QString() : rows.first().value(0).toString();
    QString text;
    if (status == QLatin1String("40"))
        text = tr("未收到撤销的应答，变更记录显示该申请已撤销。");
    else if (MonitorActions::isOpenDealStatus(status))
        text = tr("未收到撤销的应答，变更记录显示该申请仍未撤销，可再次撤销。");
    else
        text = tr("未收到撤销的应答，请以变更记录中的受理状态为准。");
    message_box::information(this, tr("提示"), text, tr("确定"));
}

// ---- ticks ----

void QKXChangeLogWidget::slot_checkBoxClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // This is the state before the click, read from the rows still shown. The update below writes
    // the opposite: a ticked row gets 0, an unticked one gets 1.
    const bool ticked = m_model->isChecked(index.row());
    // Taken before runQuery() replaces the rows and makes index stale. The update goes by this
    // number, so several records of one waybill are ticked together.
    const QString number = m_model->index(index.row(), 2).data().toString();
    // One tick at a time, both statements or neither. The list is read
    // again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_db->clearUserFileWriteError();
    const bool stored = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        return m_db->exec(QStringLiteral("update order_waybill_change_recode set select_staue = 0 "
                                         "where select_staue = 1 "))
               && m_db->exec(QStringLiteral("update order_waybill_change_recode set "
                                            "select_staue = ? where waybill_no = ?"),
                             {ticked ? 0 : 1, number});
    });
    runQuery();
    if (!stored)
        TickRefusal::tell(m_db, this);
}

void QKXChangeLogWidget::on_headerView_checkBox_clicked(bool checked)
{
    const int state = checked ? 1 : 0;
    // The list is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_db->clearUserFileWriteError();
    // Applies to the whole table and not only to the page shown. Rows that already have the wanted
    // state are left out of the update.
    const bool stored = m_db->exec(
        QStringLiteral(
            "update order_waybill_change_recode set select_staue = ? where select_staue != ?"),
        {state, state});
    runQuery();
    if (!stored) {
        // Without the blocker, setChecked() could emit checkStatus, which is connected to this
        // slot, and start another write right after the refused one.
        const QSignalBlocker quiet(m_header);
        m_header->setChecked(false);
    }
    if (!stored)
        TickRefusal::tell(m_db, this);
}

// ---- export ----

QList<QVariant> QKXChangeLogWidget::exportTitles()
{
    // Twelve titles: the list's columns without the tick and the sequence number. Some differ in
    // wording from kCaptions, so they need translations of their own. They have to follow the
    // column order of loadChangeRecords(), since they are simply placed above its rows.
    return {tr("运单号"),       tr("费用"),     tr("业务类型"),     tr("变更历史"),
            tr("受理状态"),     tr("变更时间"), tr("新收件人"),     tr("新收件人电话"),
            tr("新收件人地址"), tr("原收件人"), tr("原收件人电话"), tr("原收件人地址")};
}

// Works on its own copy of the rows, so the title row does not appear in the caller's list. A
// failure is logged here and told to the user by the caller.
bool writeChangeRecordWorkbook(const QString &path, QList<QList<QVariant>> rows, bool *diskFull)
{
    rows.prepend(QKXChangeLogWidget::exportTitles());
    if (writeNewWorkbook(path, rows, diskFull))
        return true;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
               QStringLiteral("导出打印详情失败(libxl)."));
    return false;
}

void QKXChangeLogWidget::slot_clicked()
{
    // The records are loaded before the file dialog, so if that fails the slot returns without
    // asking for a name. Neither the page shown nor the ticks are passed on, so they do not narrow
    // the export.
    QList<QList<QVariant>> rows;
    if (!m_db->loadChangeRecords(rows))
        return;
    GlobalData *global = GlobalData::instance();
    const QString name = tr("变更记录") + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString suggested = global->lastDirectory().isEmpty()
                                  ? name
                                  : global->lastDirectory() + QLatin1Char('/') + name;
    const QString path =
        ModalHooks::getSaveWorkbookName(ModalHooks::Parent::MainWindow, QString(), suggested,
                                        QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    // Stored before writing, so the next export suggests this directory even if this one fails.
    global->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    bool diskFull = false;
    const bool written = writeChangeRecordWorkbook(path, rows, &diskFull);
    message_box::information(this, tr("提示"),
                             written ? tr("导出成功！")
                                     : DatabaseOperator::refusalText(tr("导出失败！"), diskFull),
                             tr("确定"));
}
