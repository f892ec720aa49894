#include "ChildPrintWidget.h"

#include "ChildAddSettler.h"
#include "ChildPrintRules.h"
#include "common/ChinaDays.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/ChinaDayEdits.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/ListPage.h"
#include "communication/SessionEvents.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "print/PrintCountUpload.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/show_setting.h"
#include "printer/PrintBillDialog.h"
#include "widgets/lists/TickRefusal.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

constexpr int kReservedField6Column = 133;

void invokeMainWindow(const char *slot)
{
    QObject *window = GlobalData::instance()->mainWindow;
    if (window && window->metaObject()->indexOfSlot(QByteArray(slot).append("()").constData()) >= 0)
        QMetaObject::invokeMethod(window, slot, Qt::DirectConnection);
}

QPushButton *outlineButton(const QString &text, int width, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedWidth(width);
    button->setStyleSheet(Styles::outlineButton());
    return button;
}

QLabel *redAsterisk(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<p style='color: red'>*</p>"), parent);
    label->setFixedWidth(5);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ChildPrintWidget::ChildPrintWidget(DatabaseOperator *db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setupUi();
    initTable();
    refreshPaging();

    m_http = new HttpCommObject(this);
    m_http->setDeliverMalformedBodies(true); // a body that is no JSON is logged, not shown
    connect(m_http, &HttpCommObject::replyReceived, this, &ChildPrintWidget::onReply);
    connect(m_http, &HttpCommObject::requestFailed, this, &ChildPrintWidget::onRequestFailed);
    m_settler = new ChildAddSettler(
        m_db, Request_Before, Request_Settle,
        [this](int kind, const QString &path, const QByteArray &body) {
            // The settling query leaves the window usable (the page's note
            // says what it waits for); the query before an add is the add's.
            sendRequest(RequestKind(kind), path, body, kind == Request_Before);
            return m_requestOut;
        },
        this);
    connect(m_settler, &ChildAddSettler::readyToAdd, this, &ChildPrintWidget::sendAdd);
    connect(m_settler, &ChildAddSettler::addNotSent, this,
            [this](const QString &title, const QString &text) {
                refreshPaging(); // the list shows the mothers of the add
                message(title, text);
            });
    connect(m_settler, &ChildAddSettler::settleFinished, this, &ChildPrintWidget::onSettleFinished);
    // Adds of an earlier session whose answer never came: the note says so,
    // and the next add of such a mother asks the gateway first.
    readUnsettled();
    showSettleNote();
    // An ended session answers no request: the page is free again.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
        const bool querying = m_requestOut && m_requestKind == Request_Query;
        const bool fetching =
            m_requestOut && (m_requestKind == Request_Settle || m_requestKind == Request_Before);
        m_requestOut = false;
        endAddWait();
        if (fetching)
            m_settler->abandon();
        m_heldPending.clear();
        m_heldMothers.clear();
        if (querying)
            refreshPaging();
        showSettleNote(); // an add not settled stays so, in the file
    });
}

ChildPrintWidget::~ChildPrintWidget()
{
    disconnect(m_sessionWatch);
    // A count batch out goes on alone (~PrintCountUpload) and settles this
    // user's file, also after the next user logged in.
}

void ChildPrintWidget::parseOrder(OrderRecord *record, const QJsonObject &order)
{
    ChildPrintRules::parseOrder(record, order);
}

// ---- layout ----

void ChildPrintWidget::setupUi()
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);

    auto *titleRow = new QHBoxLayout;
    m_backButton = new QPushButton(tr("< 返回"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setMinimumSize(70, 28);
    m_backButton->setFixedWidth(60);
    m_backButton->setStyleSheet(Styles::outlineButton());
    connect(m_backButton, &QPushButton::clicked, this, &QWidget::hide);
    titleRow->addWidget(m_backButton);
    titleRow->addWidget(new QLabel(tr("补打子单"), this));
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *inputRow = new QHBoxLayout;
    m_numbersEdit = new QLineEdit(this);
    m_numbersEdit->setObjectName(QStringLiteral("numbersEdit"));
    m_numbersEdit->setFixedWidth(english ? 310 : 400);
    m_numbersEdit->setPlaceholderText(tr("请输入正确的母单号, 多个用逗号隔开"));
    m_numbersEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[KX0-9,，]+$")), m_numbersEdit));
    m_numbersEdit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #eaeaea;}"));
    m_countEdit = new QLineEdit(this);
    m_countEdit->setObjectName(QStringLiteral("countEdit"));
    m_countEdit->setFixedWidth(english ? 185 : 289);
    m_countEdit->setPlaceholderText(tr("请输入需要增加的子单数量"));
    m_countEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,5}")), m_countEdit));
    m_countEdit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #eaeaea;}"));
    m_addButton = outlineButton(tr("提交并打印"), english ? 130 : 90, this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_queryButton = outlineButton(tr("查询"), 60, this);
    m_queryButton->setObjectName(QStringLiteral("queryButton"));
    m_printButton = outlineButton(tr("打印"), 60, this);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_settingsButton = outlineButton(tr("显示设置"), 120, this);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    inputRow->addWidget(redAsterisk(this));
    inputRow->addWidget(new QLabel(tr("母单号："), this));
    inputRow->addWidget(m_numbersEdit);
    inputRow->addSpacing(10);
    inputRow->addWidget(redAsterisk(this));
    inputRow->addWidget(new QLabel(tr("增加子单数："), this));
    inputRow->addWidget(m_countEdit);
    inputRow->addSpacing(10);
    inputRow->addWidget(m_addButton);
    inputRow->addSpacing(10);
    inputRow->addWidget(m_queryButton);
    inputRow->addSpacing(10);
    inputRow->addWidget(m_printButton);
    inputRow->addStretch();
    inputRow->addWidget(m_settingsButton);
    layout->addLayout(inputRow);

    auto *rangeRow = new QHBoxLayout;
    if (english)
        rangeRow->addSpacing(70);
    m_clientCodeBox = new QComboBox(this);
    m_clientCodeBox->setObjectName(QStringLiteral("clientCodeBox"));
    m_clientCodeBox->setEditable(true);
    m_clientCodeBox->setFixedWidth(english ? 399 : 397);
    m_clientCodeBox->lineEdit()->setPlaceholderText(tr("若非捷寄下单编码请输入下单编码"));
    fillClientCodes();
    m_startEdit = new QDateTimeEdit(this);
    m_endEdit = new QDateTimeEdit(this);
    m_startEdit->setObjectName(QStringLiteral("startEdit"));
    m_endEdit->setObjectName(QStringLiteral("endEdit"));
    for (QDateTimeEdit *edit : {m_startEdit, m_endEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(kDateTimeFormat);
    }
    // Times of this machine's clock; the days offered are the gateway's
    // (China's), up to its today as of each query.
    m_dayEdits = new ChinaDayEdits({m_startEdit}, {m_endEdit},
                                   [] { return Clock::now().addDays(-6); }, this);
    const QDate today = ChinaDays::today();
    m_startEdit->setDateTime(ChinaDays::startOf(today));
    m_endEdit->setDateTime(ChinaDays::endOf(today));
    rangeRow->addWidget(new QLabel(tr("下单编码："), this));
    rangeRow->addWidget(m_clientCodeBox);
    rangeRow->addSpacing(21);
    rangeRow->addWidget(new QLabel(tr("补打时间："), this));
    rangeRow->addWidget(m_startEdit);
    rangeRow->addWidget(new QLabel(QStringLiteral(" --- "), this));
    rangeRow->addWidget(m_endEdit);
    rangeRow->addStretch();
    layout->addLayout(rangeRow);
    // Shown only while an add's outcome is being asked for or is unknown: a
    // line of its own, so that a long note never widens the rows above.
    m_settleNote = new QLabel(this);
    m_settleNote->setObjectName(QStringLiteral("settleNote"));
    m_settleNote->setWordWrap(true);
    m_settleNote->hide();
    layout->addWidget(m_settleNote);

    m_tableView = new TableView(this, 0);
    m_tableView->setObjectName(QStringLiteral("childTable"));
    m_tableView->setMinimumHeight(150);
    layout->addWidget(m_tableView);

    auto *note = new QLabel(tr("该页面显示的打印次数仅为补打子单页面产生的打印次数"), this);
    note->setObjectName(QStringLiteral("printCountNote"));
    m_pageJumper = new PageJumper(this);
    auto *footer = new PagerRow(note, m_pageJumper, this);
    footer->setObjectName(QStringLiteral("pagerRow"));
    footer->setContentsMargins(0, 0, 20, 5);
    layout->addWidget(footer);

    connect(m_addButton, &QPushButton::clicked, this, &ChildPrintWidget::slotSubmitAndPrint);
    connect(m_queryButton, &QPushButton::clicked, this, &ChildPrintWidget::slotSelect);
    connect(m_printButton, &QPushButton::clicked, this, &ChildPrintWidget::slotPrint);
    connect(m_settingsButton, &QPushButton::clicked, this, &ChildPrintWidget::slotShowSettings);
    connect(m_pageJumper, &PageJumper::signalJump2Page, this, &ChildPrintWidget::slot_pageJump);
}

void ChildPrintWidget::fillClientCodes()
{
    const QStringList stored = GlobalData::instance()->lastClientCodes();
    m_clientCodeBox->clear();
    m_clientCodeBox->addItems(ChildPrintRules::comboCodes(stored));
    if (!stored.isEmpty() && stored.first().isEmpty())
        m_clientCodeBox->setEditText(QString());
}

void ChildPrintWidget::initTable()
{
    m_model = new SqlTableModel(this, m_db ? m_db->userDatabase() : QSqlDatabase());
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QStringLiteral("tb_child_print"));
    m_headerView = new OrderHeaderView(Qt::Horizontal, m_tableView);
    m_checkDelegate = new CheckBoxDelegate(this);
    m_tableView->setHorizontalHeader(m_headerView);
    m_tableView->verticalHeader()->hide();
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegateForColumn(0, m_checkDelegate);
    m_checkDelegate->rowChecked = [this](int row) { return m_model->isRowChecked(row); };
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->applyColumnVisibility();
    m_tableView->hideColumn(kReservedField6Column);

    connect(m_headerView, &OrderHeaderView::checkStatus, this,
            &ChildPrintWidget::slot_headviewCheckbox);
    connect(m_checkDelegate, &CheckBoxDelegate::clicked, this,
            &ChildPrintWidget::slot_checkBoxClicked);

    m_currentPage = 1;
    m_pageCount = 0;
    m_replyPage = 1;
    m_replyPages = 0;
    m_countEdit->clear();
}

void ChildPrintWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int w = width() - 1;
    const int h = height() - 1;
    painter.drawLine(1, 0, 1, h);
    painter.drawLine(1, h, w, h);
    painter.drawLine(w, h, w, 0);
}

// ---- list ----

void ChildPrintWidget::refreshView()
{
    if (!m_tableView)
        return;
    m_tableView->reloadColumns();
    m_tableView->hideColumn(kReservedField6Column);
    refreshPaging();
}

void ChildPrintWidget::clearCount()
{
    m_countEdit->clear();
}

void ChildPrintWidget::refreshPaging()
{
    const int rows = ChildPrintRules::countRows(m_db, m_condition);
    if (rows < 0)
        return; // the count failed: paging and list stay
    const int pages = ChildPrintRules::pageCount(rows, ChildPrintRules::pageSize());
    if (pages != m_pageCount)
        m_pageJumper->setTotalPages(uint(pages));
    if (pages < m_currentPage)
        m_currentPage = pages;
    m_pageCount = pages;
    showPage(m_currentPage - 1);
}

void ChildPrintWidget::slot_pageJump(uint page)
{
    showPage(int(page));
}

void ChildPrintWidget::showPage(int index)
{
    index = qMax(0, index);
    const int size = ChildPrintRules::pageSize();
    m_currentPage = index + 1;
    m_pageJumper->setCurrentPage(uint(index));
    m_model->currentPage = index + 1;
    m_model->pageSize = size;
    m_model->selectPage(m_condition, size, index * size,
                        m_model->orderBy().isNull() ? QStringLiteral("seq_id ASC") : QString());
    m_tableView->viewport()->update();
}

void ChildPrintWidget::slot_checkBoxClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const int row = index.row();
    const int seqId = m_model->record(row).value(QStringLiteral("seq_id")).toInt();
    const bool checked = !m_model->isRowChecked(row);
    if (m_db)
        m_db->clearUserFileWriteError();
    // Refused, the row shows the mark the file holds, which the print takes,
    // and the clerk hears why.
    const bool stored = ChildPrintRules::setRowChecked(m_db, seqId, checked);
    if (!m_model->refreshRow(row))
        m_model->select();
    m_tableView->viewport()->update();
    if (!stored)
        TickRefusal::tell(m_db, this);
}

void ChildPrintWidget::slot_headviewCheckbox(bool checked)
{
    if (m_db)
        m_db->clearUserFileWriteError();
    // Every row under the condition, the pages not shown included.
    const bool stored = ChildPrintRules::setAllChecked(m_db, m_condition, checked);
    m_model->select();
    if (!stored) {
        const QSignalBlocker quiet(m_headerView);
        m_headerView->setChecked(false);
    }
    m_tableView->viewport()->update();
    if (!stored)
        TickRefusal::tell(m_db, this);
}

void ChildPrintWidget::slotShowSettings()
{
    if (isBusy())
        return;
    show_setting dialog(this, 0);
    dialog.store = show_setting::storeInto(m_db);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_tableView->reloadColumns();
    m_tableView->hideColumn(kReservedField6Column);
    refreshPaging();
    emit updateHeaderSig();
}

// ---- the print counts before each action ----

bool ChildPrintWidget::isBusy() const
{
    return m_upload || m_requestOut || m_printing;
}

void ChildPrintWidget::uploadThen(std::function<void()> action)
{
    if (isBusy())
        return; // the running action goes first; this click starts nothing
    m_upload = std::make_unique<PrintCountUpload>(m_db, GlobalData::instance()->dialogParent(),
                                                  PrintCountUpload::Child);
    if (!m_upload->begin()) {
        const bool ok = m_upload->result();
        m_upload.reset();
        if (ok && action)
            action();
        return;
    }
    m_afterUpload = std::move(action);
    m_sessionWatch =
        connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
            if (!m_upload)
                return;
            m_upload->sessionLost(); // the batch out goes on alone
            onCountBatchDone(false);
        });
    sendCountBatch();
}

void ChildPrintWidget::sendCountBatch()
{
    m_upload->sendCurrent(this, [this](bool more) { onCountBatchDone(more); });
}

void ChildPrintWidget::onCountBatchDone(bool more)
{
    if (!m_upload)
        return;
    if (more) {
        sendCountBatch();
        return;
    }
    disconnect(m_sessionWatch);
    const bool ok = m_upload->result();
    m_upload.reset();
    const std::function<void()> action = std::move(m_afterUpload);
    m_afterUpload = nullptr;
    if (ok && action)
        action();
}

// ---- query ----

void ChildPrintWidget::slotSelect()
{
    uploadThen([this] { startQuery(); });
}

void ChildPrintWidget::startQuery()
{
    // The table only caches server rows: it is emptied before anything else.
    if (!m_db)
        return;
    m_db->clearUserFileWriteError();
    if (!m_db->clearChildPrint()) {
        message(tr("提示"), m_db->refusalText(tr("本地数据库更新失败，没有查询。")));
        return;
    }
    // The range as of now: an end on the last day offered follows China's
    // today past its midnight.
    m_dayEdits->refresh();
    if (m_endEdit->dateTime() < m_startEdit->dateTime()) {
        message(tr("提示"), tr("开始时间不能大于结束时间！"));
        refreshPaging();
        return;
    }
    m_queryClientCode = m_clientCodeBox->currentText();
    const QString text = QString(m_numbersEdit->text()).replace(QChar(0xFF0C), QLatin1Char(','));
    const QStringList pieces = ChildPrintRules::pieces(text);
    if (pieces.size() > ChildPrintRules::kMaxPieces) {
        message(tr("提示"), tr("最大只支持20张运单查询，请调整后重试!"));
        refreshPaging();
        return;
    }
    m_queryNumbers = ChildPrintRules::motherNumbers(pieces);
    m_condition = ChildPrintRules::condition(m_queryNumbers);
    // The gateway reads the range as China time.
    m_queryStart = ChinaTime::text(m_startEdit->dateTime());
    m_queryEnd = ChinaTime::text(m_endEdit->dateTime());
    m_queryWithoutId = 0;
    m_queryPagesStored = 0;
    m_queryUnsettled.clear();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("查询子单，运单号:[") + text + QStringLiteral("]下单编码：")
                   + m_queryClientCode + QStringLiteral("时间：")
                   + m_startEdit->dateTime().toString() + QStringLiteral("--")
                   + m_endEdit->dateTime().toString());
    requestResultPage(1);
}

void ChildPrintWidget::requestResultPage(int page)
{
    sendRequest(
        Request_Query, ChildPrintRules::queryPath(page),
        ChildPrintRules::queryBody(m_queryNumbers, m_queryStart, m_queryEnd, m_queryClientCode));
}

void ChildPrintWidget::onResultPage(const QJsonObject &obj)
{
    m_replyPage = replyNumber(obj, QStringLiteral("pageNum"));
    m_replyPages = replyNumber(obj, QStringLiteral("pages"));
    QList<QJsonObject> orders;
    for (const QJsonValue &v : obj.value(QStringLiteral("lists")).toArray())
        orders << v.toObject();
    // An order without its server key is left out and counted; it still
    // counts as a piece of its shipment.
    const QList<QJsonObject> keyed = ChildPrintRules::withServerId(orders);
    m_queryWithoutId += orders.size() - keyed.size();
    // The orders of a mother whose add is unsettled settle it once every
    // page is in.
    for (const QJsonObject &o : qAsConst(orders))
        if (m_unsettled.contains(ChildPrintRules::motherOf(o)))
            m_queryUnsettled << o;
    QList<OrderRecord *> records = ChildPrintRules::recordsOf(keyed);
    if (m_db)
        m_db->clearUserFileWriteError();
    // The page's orders and their pieces are stored whole or not at all.
    const bool stored =
        m_db && DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            return m_db->saveChildPrintOrders(records, true)
                   && ChildPrintRules::storePieces(m_db, orders, false);
        });
    ChildPrintRules::releaseRecords(records);
    if (stored)
        ++m_queryPagesStored;
    if (!stored) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        // The list shows what the file holds: the gateway's page is missing.
        if (m_db)
            message(tr("提示"), m_db->refusalText(tr("查询结果未能保存到本机，列表不完整。")));
    }
    if (stored && m_replyPages != m_replyPage && m_replyPages != 0 && m_replyPage < m_replyPages) {
        requestResultPage(m_replyPage + 1);
        return;
    }
    QString settled;
    if (stored && !m_unsettled.isEmpty())
        settled = m_settler->settleByQuery(m_queryUnsettled, m_queryNumbers, m_queryClientCode,
                                           ChinaTime::parse(m_queryStart),
                                           ChinaTime::parse(m_queryEnd), m_http->replyDate());
    m_queryUnsettled.clear();
    const bool read = readUnsettled();
    showSettleNote();
    refreshPaging();
    if (!settled.isNull())
        message(tr("提示"), settled);
    if (!read) {
        // Nothing was settled by this list: the adds noted stay unknown.
        message(tr("提示"), tr("读取上次增加子单的记录失败，无法核对母单上次增加子单的结果。\n"
                               "请稍后再次点击“查询”核对，不要重新提交。"));
    }
    if (m_queryWithoutId > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("查询子单：%1条订单缺少编号，未保存").arg(m_queryWithoutId));
        message(tr("提示"), listRowsWithoutKeyText(m_queryWithoutId));
        m_queryWithoutId = 0;
    }
}

// ---- add children ----

void ChildPrintWidget::slotSubmitAndPrint()
{
    uploadThen([this] { startAdd(); });
}

void ChildPrintWidget::startAdd()
{
    if (m_numbersEdit->text().isEmpty() || m_countEdit->text().isEmpty()) {
        message(tr("提示"), tr("请输入需要打印的运单号和需要增加的子单数量!"));
        m_numbersEdit->setFocus();
        return;
    }
    bool ok = false;
    int n = m_countEdit->text().toInt(&ok, 10);
    if (!ok)
        n = 0;
    if (n < 1) {
        message(tr("提示"), tr("请输入合法值, 子单数范围应大于1！"));
        return;
    }
    m_addClientCode = m_clientCodeBox->currentText();
    const QString text = QString(m_numbersEdit->text()).replace(QChar(0xFF0C), QLatin1Char(','));
    const QStringList pieces = ChildPrintRules::pieces(text);
    if (pieces.size() > ChildPrintRules::kMaxPieces) {
        message(tr("提示"), tr("最大只支持20张运单同时增加子单，请调整后重试!"));
        return;
    }
    const QStringList numbers = ChildPrintRules::motherNumbers(pieces);
    m_condition = ChildPrintRules::condition(numbers);
    // What an earlier add of these mothers made, whose answer never came,
    // is asked for first; nothing is added to them again before that. A file
    // that cannot be read may hold such an add: nothing goes.
    bool read = false;
    const QStringList unsettled = m_settler->unsettledMothers(&read);
    if (!read) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("增加子单：读取未收到结果的增加记录失败，未提交"));
        refreshPaging();
        message(tr("提示"), ChildAddSettle::unreadText());
        return;
    }
    m_unsettled = unsettled;
    QStringList pending;
    for (const QString &mother : numbers)
        if (m_unsettled.contains(mother))
            pending << mother;
    if (!pending.isEmpty()) {
        // The add itself does not go, for any of its mothers: once settled,
        // the clerk says again which still need children.
        m_heldPending = pending;
        m_heldMothers = numbers;
        startSettle(pending);
        return;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("补打子单，运单号:[") + text + QStringLiteral("], 子单数量：")
                   + QString::number(n) + QStringLiteral(",下单编码：") + m_addClientCode);
    m_addNumbers = numbers;
    m_addCount = n;
    if (numbers.isEmpty()) {
        sendAdd(); // no mother: the gateway can make nothing
        return;
    }
    // The children the mothers have before the add, kept in the file with
    // the add before it goes: what the add made is told apart by them.
    m_settler->prepareAdd(numbers, m_addClientCode, n);
}

void ChildPrintWidget::sendAdd()
{
    // The add's records are in the file: its mothers are unsettled until
    // its answer comes.
    if (!m_addNumbers.isEmpty() && !readUnsettled())
        for (const QString &mother : qAsConst(m_addNumbers))
            if (!m_unsettled.contains(mother))
                m_unsettled << mother;
    beginAddWait();
    sendRequest(Request_Add, QLatin1String(ChildPrintRules::kAddPath),
                ChildPrintRules::addBody(m_addNumbers, m_addCount, m_addClientCode));
    if (!m_requestOut) {
        endAddWait();
        addUnanswered();
    }
}

void ChildPrintWidget::onAddReply(const QJsonObject &obj)
{
    const ChildPrintRules::AddReply reply = ChildPrintRules::readAddReply(obj);
    // A child that came back without its server key is neither stored nor
    // printed: it could only print as its mother and be counted on another
    // row. A later query brings it with its key. It still counts as a piece
    // of the shipment of the others.
    const QList<QJsonObject> keyed = ChildPrintRules::withServerId(reply.created);
    const int withoutId = reply.created.size() - keyed.size();
    QList<OrderRecord *> records = ChildPrintRules::recordsOf(keyed);
    QStringList created;
    for (const OrderRecord *record : qAsConst(records))
        created << record->serSeqId;
    if (m_db)
        m_db->clearUserFileWriteError();
    const bool stored =
        !m_db || DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            return m_db->saveChildPrintOrders(records, false)
                   && ChildPrintRules::storePieces(m_db, reply.created, true);
        });
    ChildPrintRules::releaseRecords(records);
    if (!stored) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        // The gateway made them: told, so that they are not added again;
        // a query brings them once the file takes them.
        if (!keyed.isEmpty())
            message(tr("提示"),
                    m_db->refusalText(tr("服务器已增加%n条子单，但没能保存到本机，没有打印。", nullptr,
                                         keyed.size()))
                        + QLatin1Char('\n')
                        + tr("请勿重复增加；本机可以写入后点击“查询”，再补打这些子单。"));
    }
    if (!reply.errorText.isEmpty())
        message(tr("提交失败"), ChildPrintRules::addFailureText(reply));
    if (withoutId > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("增加子单：%1条子单未返回编号，未保存").arg(withoutId));
        message(tr("提示"),
                tr("%n条子单未返回编号，未保存也未打印，请稍后查询后补打。", nullptr, withoutId));
    }
    refreshPaging();
    // The children of this add alone: rows of an earlier add stay ticked but
    // were printed with their own add.
    if (stored && !keyed.isEmpty())
        startPrint(ChildPrintRules::seqIdsOf(m_db, created));
}

// ---- recent client codes ----

void ChildPrintWidget::updateRecentClientCodes(const QString &code)
{
    const QString joined =
        ChildPrintRules::joinRecentCodes(code, GlobalData::instance()->lastClientCodes());
    if (joined.isNull())
        return;
    m_addClientCode = joined;
    sendRequest(Request_Codes, ChildPrintRules::recentCodesPath(joined), QByteArray());
}

// ---- an add whose answer never came ----

void ChildPrintWidget::addUnanswered()
{
    if (m_addNumbers.isEmpty()) {
        // No mother was sent: the gateway can have made nothing.
        message(tr("网络错误"), tr("网络异常，请稍后再试！"));
        return;
    }
    startSettle(m_addNumbers);
}

void ChildPrintWidget::startSettle(const QStringList &mothers)
{
    m_condition = ChildPrintRules::condition(mothers);
    m_settler->settle(mothers);
    showSettleNote();
}

void ChildPrintWidget::onSettleFinished(const QString &text)
{
    readUnsettled();
    showSettleNote();
    refreshPaging();
    QString shown = text;
    if (!m_heldMothers.isEmpty()) {
        const QString held = ChildAddSettle::heldText(m_heldPending, m_heldMothers);
        shown = shown.isEmpty() ? held : shown + QStringLiteral("\n\n") + held;
        m_heldPending.clear();
        m_heldMothers.clear();
    }
    if (!shown.isNull())
        message(tr("提示"), shown);
}

bool ChildPrintWidget::readUnsettled()
{
    bool read = false;
    const QStringList mothers = m_settler->unsettledMothers(&read);
    if (read)
        m_unsettled = mothers;
    else
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("读取未收到结果的增加子单记录失败"));
    return read;
}

void ChildPrintWidget::forgetAnswered()
{
    // The add's records are gone from the file.
    if (!readUnsettled())
        for (const QString &mother : qAsConst(m_addNumbers))
            m_unsettled.removeAll(mother);
}

void ChildPrintWidget::showSettleNote()
{
    if (m_requestOut && m_requestKind == Request_Settle) {
        m_settleNote->setStyleSheet(QStringLiteral("color:#1c81db;"));
        m_settleNote->setText(tr("增加子单没有收到结果，正在向服务器查询母单的子单，请稍候…"));
        m_settleNote->show();
    } else if (!m_unsettled.isEmpty()) {
        m_settleNote->setStyleSheet(QStringLiteral("color:red;"));
        m_settleNote->setText(ChildAddSettle::pendingNote(m_unsettled));
        m_settleNote->show();
    } else {
        m_settleNote->hide();
    }
}

WaitLoadingWidget *ChildPrintWidget::waitOverlay()
{
    return WaitLoadingWidget::forPage(this, m_ownOverlay);
}

void ChildPrintWidget::beginAddWait()
{
    endAddWait();
    WaitLoadingWidget *overlay = waitOverlay();
    m_addWait = overlay;
    overlay->beginWait(tr("正在等待增加子单的回复…"));
    // 取消 gives the answer up, as the time-out does: the mothers are asked
    // for what the add made.
    m_waitCancel = connect(overlay, &WaitLoadingWidget::cancelled, this, [this] {
        if (m_requestOut && m_requestKind == Request_Add) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                       QStringLiteral("取消等待增加子单的回复"));
            m_http->slot_requestTimeout();
        }
    });
    if (overlay == m_ownOverlay) {
        overlay->setGeometry(rect());
        overlay->raise();
        overlay->show();
        overlay->startAnimation();
    }
}

void ChildPrintWidget::endAddWait()
{
    disconnect(m_waitCancel);
    const QPointer<WaitLoadingWidget> overlay = std::exchange(m_addWait, {});
    if (!overlay)
        return;
    overlay->endWait();
    if (overlay == m_ownOverlay) {
        overlay->stopAnimation();
        overlay->hide();
    }
}

QString ChildPrintWidget::waitText() const
{
    return m_addWait && m_addWait->isWaiting() ? m_addWait->textLabel->text() : QString();
}

// ---- print ----

void ChildPrintWidget::slotPrint()
{
    uploadThen([this] { startPrint(); });
}

void ChildPrintWidget::startPrint()
{
    startPrint(ChildPrintRules::checkedSeqIds(m_db, m_condition));
}

void ChildPrintWidget::startPrint(const QList<int> &ids)
{
    if (ids.isEmpty()) {
        message(tr("提示"), tr("请选择需要打印的订单！"));
        refreshPaging();
        return;
    }
    if (ChildPrintRules::enabledTemplateCount(m_db) <= 0) {
        message(tr("提示"), tr("您还没有设置面单模板，请先设置!"));
        return;
    }
    m_printing = true;
    m_printDialog = new PrintBillDialog(m_db, QStringLiteral("tb_child_print"), this);
    invokeMainWindow("slot_startBackground");
    QPointer<PrintBillDialog> dialog = m_printDialog;
    const int n = ids.size();
    dialog->setSeqIds(ids);
    // Each row prints its own label, numbered within its shipment.
    QHash<int, printrun::LabelPiece> pieces;
    const QHash<int, ChildPrintRules::ChildPiece> rowPieces =
        ChildPrintRules::piecesOfRows(m_db, ids);
    for (auto it = rowPieces.cbegin(); it != rowPieces.cend(); ++it)
        pieces.insert(it.key(), printrun::LabelPiece{it->number, it->shipment});
    dialog->setLabelPieces(pieces);
    dialog->setOrderCounts(n, n);
    if (!m_lastPrinter.isEmpty())
        dialog->printerCombo()->setCurrentText(m_lastPrinter);
    const int result = runPrintDialog ? runPrintDialog(dialog) : dialog->exec();
    if (dialog && result == QDialog::Accepted) {
        m_lastPrinter = dialog->printerName();
        // Every row handed over is one label of a mother or a child, whether
        // or not a stopped run came to it: the box says what the print
        // queue did with them, and changes as it ends their jobs.
        const int handed = dialog->seqIds().size();
        const std::shared_ptr<PrintRunTally> tally = dialog->tally();
        const auto text = [n, handed, tally] {
            return ChildPrintRules::printResultText(n, handed, tally.get());
        };
        int answer = 0;
        if (!DialogAnswers::answerMessageBox(tr("打印完成"), text(), &answer)) {
            message_box box(this);
            box.setTitle(tr("打印完成"));
            box.setText(text());
            box.okButton->hide();
            box.cancelButton->setText(tr("确定"));
            if (tally)
                connect(tally.get(), &PrintRunTally::changed, &box,
                        [&box, text] { box.setText(text()); });
            box.exec();
        }
    }
    if (dialog)
        dialog->deleteLater();
    m_printDialog = nullptr;
    m_printing = false;
    invokeMainWindow("slot_stopLoading");
    refreshPaging();
}

// ---- requests and replies ----

void ChildPrintWidget::sendRequest(RequestKind kind, const QString &path, const QByteArray &body,
                                   bool overlay)
{
    m_requestKind = kind;
    m_requestOut = true;
    if (!m_http->sendRequest(GlobalData::hostUrl() + path, body, true, overlay, kind))
        m_requestOut = false;
}

void ChildPrintWidget::onReply(int kind, const QByteArray &body)
{
    if (kind != m_requestKind || !m_requestOut)
        return; // a late reply of an earlier request
    m_requestOut = false;
    if (kind == Request_Settle || kind == Request_Before) {
        m_settler->onReply(kind, body, m_http->replyDate());
        return;
    }
    if (kind == Request_Add)
        endAddWait();
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.saysNothing()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("[响应] 查询失败，服务器数据异常!"));
        if (kind == Request_Add)
            addUnanswered(); // whether the gateway made the children is unknown
        if (kind == Request_Query)
            queryPageLost(tr("提示"), tr("服务器数据异常。"));
        return;
    }
    if (!reply.accepted()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("[响应] 查询失败，错误：") + reply.errorMessage);
        // A refused add made nothing: it is settled.
        if (kind == Request_Add && m_settler->addAnswered(m_addNumbers))
            forgetAnswered();
        showSettleNote();
        if (kind == Request_Query)
            queryPageLost(tr("查询失败"), reply.errorMessage);
        else
            message(tr("查询失败"), reply.errorMessage);
        return;
    }
    const QJsonObject obj = reply.objObject();
    if (kind == Request_Query) {
        // A page comes with its list and the rows it says it holds; an empty
        // or listless page, or a short one, is a page that did not come.
        PageReply::Asked asked;
        asked.page = m_queryPagesStored + 1;
        asked.pageSize = ChildPrintRules::kResultPageSize;
        asked.later = m_queryPagesStored > 0;
        const PageReply page = PageReply::judge(reply, asked);
        if (!page.came()) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       page.kind == PageReply::Empty
                           ? QStringLiteral("[响应] 服务器数据异常，obj为空！")
                           : QStringLiteral("[响应] 查询子单第%1页：%2")
                                 .arg(asked.page)
                                 .arg(page.logText()));
            queryPageLost(tr("提示"), tr("服务器数据异常。"));
            return;
        }
    }
    if (obj.isEmpty() && kind != Request_Codes) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("[响应] 服务器数据异常，obj为空！"));
        if (kind == Request_Add)
            addUnanswered(); // accepted, but which children were made is unknown
        if (kind == Request_Query)
            queryPageLost(tr("提示"), tr("服务器数据异常。"));
        return;
    }
    switch (kind) {
    case Request_Add: {
        // The answer says what was made: nothing of the add is unsettled.
        if (m_settler->addAnswered(m_addNumbers))
            forgetAnswered();
        showSettleNote();
        const QString code = m_addClientCode;
        onAddReply(obj);
        updateRecentClientCodes(code);
        break;
    }
    case Request_Query:
        onResultPage(obj);
        break;
    case Request_Codes:
        GlobalData::instance()->setLastClientCodes(m_addClientCode);
        fillClientCodes();
        break;
    default:
        break;
    }
}

void ChildPrintWidget::onRequestFailed(int kind, const QString &text)
{
    if (kind != m_requestKind || !m_requestOut)
        return;
    m_requestOut = false;
    if (kind == Request_Settle || kind == Request_Before) {
        m_settler->onFailed(kind, text);
        return;
    }
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("网络异常,") + text);
    // An add may have been made though its answer was lost or late: its
    // mothers are asked for, and it is never sent again blind.
    if (kind == Request_Add) {
        endAddWait();
        addUnanswered();
        return;
    }
    if (kind == Request_Query)
        queryPageLost(tr("网络错误"), tr("网络异常，请稍后再试！"));
    else
        message(tr("网络错误"), tr("网络异常，请稍后再试！"));
}

void ChildPrintWidget::queryPageLost(const QString &title, const QString &said)
{
    // The table shows what the file holds: the pages stored before this one.
    refreshPaging();
    if (m_queryPagesStored == 0) {
        message(title, said);
        return;
    }
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("查询子单：第%1页没有收到，列表只有前%2页")
                   .arg(m_queryPagesStored + 1)
                   .arg(m_queryPagesStored));
    message(tr("提示"), said + QLatin1Char('\n') + listPagesCameText(m_queryPagesStored));
}

void ChildPrintWidget::message(const QString &title, const QString &text)
{
    message_box::information(this, title, text, tr("确定"));
}
