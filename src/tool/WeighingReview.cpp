/*
 * Runs the page that lists the stored weighing records and lets the clerk edit, delete and submit
 * them. Chosen rows pass settleFirst and submitRows, which looks again for lapsed ones;
 * sendSubmission marks rows as out, sendMarked starts the request thread, and slot_threadFinished
 * hands the replies to the parser of the current request kind. The list shows what the user's file
 * holds, so changes are stored first and then read again. m_runOnItsWay, m_busy and m_checking
 * keep operations apart; waybills that must wait collect in m_sendQueued, which sendQueued retries
 * when a run or a settling ends.
 */
#include "WeighingReview.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlRecord>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "WeighingLogic.h"
#include "WeighingNotes.h"
#include "WeighingRecordEdit.h"
#include "WeighingReviewRules.h"
#include "WeighingSettle.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/HeaderFit.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "monitor/MonitorSearchWidget.h"
#include "platform/Clock.h"

namespace {

const QString kReviewSubmitPath = QStringLiteral("/kx_nqp_toolbox/weightService/f19");
const QString kFieldStyle =
    QStringLiteral("QLineEdit{border:1px solid #d9d9d9}QLineEdit:focus{border:2px solid #1c81db}");

using Filter = DatabaseOperator::WeightReviewFilter;

QLabel *filterLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fields give way, not the captions (English ones are longer).
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

QPushButton *actionButton(const QString &text, const QString &name, const QString &icon,
                          QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedSize(78, 28);
    b->setStyleSheet(Styles::outlineButton());
    if (!icon.isEmpty()) {
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(16, 16));
    }
    return b;
}

// Gives 0 when the query returned no row, so the pager is then told of no pages.
int firstInt(const DatabaseOperator::Rows &rows)
{
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

// For example "edit" with hovered true gives ":/images/main/icon_edit_h.png", and with false the
// same name ending in "_n".
QString iconOf(const QString &name, bool hovered)
{
    return QStringLiteral(":/images/main/icon_%1_%2.png").arg(name, hovered ? "h" : "n");
}

} // namespace

// Shows a short red hint near a button, for refusals that need no box to be closed. Without a page
// or a button it does nothing.
void showButtonTip(QWidget *page, QWidget *button, const QString &text)
{
    if (!page || !button)
        return;
    QPalette palette = QToolTip::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::ToolTipText, QBrush(Qt::red));
    // The button's geometry is relative to its parent, so the point is right for buttons placed
    // directly on the page. The tip appears 180 pixels below the button's lower edge.
    const QPoint at =
        page->mapToGlobal(QPoint(button->geometry().left(), button->geometry().bottom() + 180));
    QToolTip::showText(at, text, page);
    QToolTip::setPalette(palette);
}

// ---------------------------------------------------------------------------
// List model

QVariant QKXWeightReviewSqlQueryModel::data(const QModelIndex &index, int role) const
{
    // Column numbers here are those of the select in initModel: 3 is operation_msg, 4
    // submit_status, 13 is_light_weight, 20 express_type and 21 weight_type. Changing that select
    // means changing this method.
    if (!index.isValid())
        return QVariant();
    // The reason of a record not submitted is read whole in its tip, in the
    // clerk's language (it is stored in Chinese).
    if ((role == Qt::ToolTipRole || role == Qt::DisplayRole) && index.column() == 3) {
        // Read from QSqlQueryModel directly, as stored; a null reason stays null and is not sent
        // through the translation.
        const QVariant stored = QSqlQueryModel::data(index, Qt::DisplayRole);
        return stored.isNull() ? stored
                               : QVariant(WeighingNotes::shown(stored.toString(), shownTypeNames));
    }
    if (role == Qt::DisplayRole && index.column() != 1) {
        const QString stored = QSqlQueryModel::data(index, role).toString();
        switch (index.column()) {
        case 4:
            return Weighing::stateText(stored);
        case 13:
            return stored == QLatin1String("1") ? tr("是") : tr("否");
        case 20: {
            // An express type that is not a number shows as blank, and so does an id that
            // codeNames does not hold.
            bool ok = false;
            const int id = stored.toInt(&ok);
            return ok ? codeNames.value(id) : QString();
        }
        case 21:
            return Weighing::weighWayText(stored);
        default:
            // For a null text the original value is returned, so views still receive the
            // database's own variant.
            return stored.isNull() ? QSqlQueryModel::data(index, role) : stored;
        }
    }
    return baseData(index, role);
}

// ---------------------------------------------------------------------------
// Page

QKXDataReview::QKXDataReview(DatabaseOperator *db, QWidget *parent, bool settleOnOpening)
    : QWidget(parent), m_db(db)
{
    // setupUi comes first: it creates the model, the thread and the settler, and connects the
    // settler's signal. initModel then fills them, and settling in the constructor already finds
    // its receiver.
    setupUi();
    initModel();
    limitDateRange();
    // Weighings sent without an answer, by this page or another, in this
    // session or an earlier one: asked for before anything else (unless the
    // weighing tool asks once for its pages).
    if (settleOnOpening)
        m_settler->settle();
}

QKXDataReview::~QKXDataReview()
{
    // A QThread must not be destroyed while it runs, and this one is a child of the page; it is
    // stopped and waited for before the children are deleted.
    m_thread->stop();
    m_thread->wait();
    delete m_overlay; // its parent may be the main window
}

void QKXDataReview::setupUi()
{
    m_search = new MonitorSearchWidget(this);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setMaximumWidth(600);

    m_filterArea = new QWidget(this);
    m_filterArea->setObjectName(QStringLiteral("filterArea"));
    // A plain QWidget paints its palette's window colour just when this is set; without it the
    // grey below would not show.
    m_filterArea->setAutoFillBackground(true);
    QPalette areaPalette = m_filterArea->palette();
    areaPalette.setColor(QPalette::Window, QColor(242, 242, 242));
    m_filterArea->setPalette(areaPalette);

    auto dateEdit = [this](const QString &name) {
        auto *edit = new QDateTimeEdit(m_filterArea);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(kDateTimeFormat);
        return edit;
    };
    m_startEdit = dateEdit(QStringLiteral("startEdit"));
    m_endEdit = dateEdit(QStringLiteral("endEdit"));
    auto lineEdit = [this](const QString &name, int length) {
        auto *edit = new QLineEdit(m_filterArea);
        edit->setObjectName(name);
        edit->setMaxLength(length);
        edit->setStyleSheet(kFieldStyle);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), edit));
        return edit;
    };
    m_cardEdit = lineEdit(QStringLiteral("cardEdit"), 10);
    m_employeeEdit = lineEdit(QStringLiteral("employeeEdit"), 32);
    auto combo = [this](const QString &name) {
        auto *box = new QComboBox(m_filterArea);
        box->setObjectName(name);
        box->setStyleSheet(weighingComboStyle());
        return box;
    };
    m_configBox = combo(QStringLiteral("configBox"));
    m_wayBox = combo(QStringLiteral("wayBox"));
    m_lightBox = combo(QStringLiteral("lightBox"));
    m_stateBox = combo(QStringLiteral("stateBox"));
    m_queryButton =
        actionButton(tr("查询"), QStringLiteral("queryButton"), QString(), m_filterArea);
    // Captions and fields alternate: even entries are captions, odd ones the field that belongs to
    // the caption before it. layoutFilters counts on this order and on there being 8 pairs.
    m_filterWidgets = {filterLabel(tr("称重起始时间:"), m_filterArea),
                       m_startEdit,
                       filterLabel(tr("称重结束时间:"), m_filterArea),
                       m_endEdit,
                       filterLabel(tr("客户月结卡号:"), m_filterArea),
                       m_cardEdit,
                       filterLabel(tr("收派员工号:"), m_filterArea),
                       m_employeeEdit,
                       filterLabel(tr("配置名称:"), m_filterArea),
                       m_configBox,
                       filterLabel(tr("称重方式:") + QStringLiteral("       "), m_filterArea),
                       m_wayBox,
                       filterLabel(tr("是否轻抛称重:"), m_filterArea),
                       m_lightBox,
                       filterLabel(tr("提交状态:"), m_filterArea),
                       m_stateBox};
    layoutFilters(false);

    m_editButton =
        actionButton(tr("编辑"), QStringLiteral("editButton"), iconOf("edit", false), this);
    m_submitButton =
        actionButton(tr("提交"), QStringLiteral("submitButton"), iconOf("submit", false), this);
    m_deleteButton =
        actionButton(tr("删除"), QStringLiteral("deleteButton"), iconOf("delete", false), this);
    m_exportButton = actionButton(tr("导出"), QStringLiteral("exportButton"), QString(), this);
    // These three carry icons that eventFilter swaps; the export button has none and needs no
    // filter.
    for (QPushButton *b : {m_editButton, m_submitButton, m_deleteButton})
        b->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_editButton, m_submitButton, m_deleteButton, m_exportButton})
        buttons->addWidget(b);
    buttons->addStretch();

    m_table = new QKXTableView(this, false);
    m_table->setObjectName(QStringLiteral("reviewTable"));
    m_model = new QKXWeightReviewSqlQueryModel(this);
    m_header = setupWeighingTable(m_table, m_model, kPageSize);
    m_delegate = addTickDelegate(m_table, m_model);
    QWidget *bottom = weighingBottomRow(this, &m_countLabel, &m_pager);

    auto *page = new QVBoxLayout(this);
    page->addWidget(m_search);
    page->addWidget(m_filterArea);
    page->addLayout(buttons);
    page->addSpacing(2);
    page->addWidget(m_table, 1);
    page->addWidget(bottom);

    m_thread = new HttpThread(this);
    m_settler = new WeighingSettler(m_db, this);
    connect(m_settler, &WeighingSettler::settled, this, &QKXDataReview::settled);
    // The overlay covers the main window when there is one, otherwise just the page. resizeEvent
    // tests its parent for the same reason.
    QWidget *window = GlobalData::instance()->dialogParent();
    m_overlay = new WaitLoadingWidget(window ? window : this);
    m_overlay->setObjectName(QStringLiteral("reviewOverlay"));
    m_overlay->hide();
    if (window)
        m_overlay->resize(window->size());

    connect(m_queryButton, &QPushButton::clicked, this, &QKXDataReview::slotQuery);
    connect(m_editButton, &QPushButton::clicked, this, &QKXDataReview::slotEdit);
    connect(m_submitButton, &QPushButton::clicked, this, &QKXDataReview::slotSubmit);
    connect(m_deleteButton, &QPushButton::clicked, this, &QKXDataReview::slotDelete);
    connect(m_exportButton, &QPushButton::clicked, this, &QKXDataReview::slotExport);
    // The signal comes from the worker thread and the page lives in the interface thread, so the
    // slot is queued and runs some time after the thread has ended.
    connect(m_thread, &QThread::finished, this, &QKXDataReview::slot_threadFinished);
    connect(m_search, &MonitorSearchWidget::startSearch, this, &QKXDataReview::slotSearch);
    // Connected before initModel fills the box, so adding the placeholder runs the slot with index
    // 0, which empties two fields that are still empty.
    connect(m_configBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXDataReview::slotBussnessName);
    connect(m_startEdit, &QDateTimeEdit::dateTimeChanged, this,
            &QKXDataReview::slotDateTimeChanged);
    connect(m_endEdit, &QDateTimeEdit::dateTimeChanged, this, &QKXDataReview::slotDateTimeChanged);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &QKXDataReview::on_headerView_checkBox_clicked);
    connect(m_delegate, &CheckBoxDelegate::clicked, this, &QKXDataReview::slot_checkBoxClicked);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXDataReview::loadPage);
}

// Arranges the same filter widgets in one of two ways: a grid of four pairs a row, or three lines
// with the query button alone on the last.
void QKXDataReview::layoutFilters(bool grid)
{
    // A widget can have one layout at a time, so the old one goes first. A layout does not own its
    // widgets, so the fields and what was typed in them survive.
    delete m_filterArea->layout();
    if (grid) {
        auto *g = new QGridLayout(m_filterArea);
        for (int i = 0; i < m_filterWidgets.size(); i += 2) {
            // Each pair takes three grid columns, one for the caption and two for the field. Entry
            // 10 is pair 5: row 1, caption in column 3, field across columns 4 and 5.
            const int pair = i / 2;
            const int row = pair / 4;
            const int column = (pair % 4) * 3;
            g->addWidget(m_filterWidgets.at(i), row, column);
            g->addWidget(m_filterWidgets.at(i + 1), row, column + 1, 1, 2);
        }
        // The 8 pairs fill rows 0 and 1, so row 2 is free for the button.
        g->addWidget(m_queryButton, 2, 6);
        return;
    }
    auto *rows = new QVBoxLayout(m_filterArea);
    for (int r = 0; r < 3; ++r) {
        auto *row = new QHBoxLayout;
        if (r == 2) {
            row->addStretch();
            row->addWidget(m_queryButton);
            row->addStretch();
        } else {
            for (int i = r * 8; i < r * 8 + 8; ++i)
                row->addWidget(m_filterWidgets.at(i), i % 2 ? 2 : 1);
        }
        rows->addLayout(row);
    }
}

void QKXDataReview::fillConfigurations()
{
    // The placeholder must stay at index 0: slotBussnessName reads any index above 0 as a chosen
    // configuration.
    m_configBox->addItem(QStringLiteral("-----"));
    for (const QList<QVariant> &row :
         m_db->query(QStringLiteral("select bussiness_name from tb_weight_bussiness;"), false))
        m_configBox->addItem(row.value(0).toString());
}

void QKXDataReview::initModel()
{
    fillConfigurations();
    m_wayBox->addItem(tr("全部"), QString());
    m_wayBox->addItem(tr("电子秤称重"), QStringLiteral("0"));
    m_wayBox->addItem(tr("默认重量"), QStringLiteral("1"));
    m_wayBox->addItem(tr("手工录入"), QStringLiteral("2"));
    m_lightBox->addItem(tr("全部"), QString());
    m_lightBox->addItem(tr("是"), QStringLiteral("1"));
    m_lightBox->addItem(tr("否"), QStringLiteral("0"));
    m_stateBox->addItem(tr("全部"), QString());
    // The codes of submit_status: 2 is not submitted, 0 failed, 1 submitted. The queries in
    // sendChecked and sendQueued pick 2 and 0, what may still be sent.
    m_stateBox->addItem(tr("未提交"), QStringLiteral("2"));
    m_stateBox->addItem(tr("提交失败"), QStringLiteral("0"));
    m_stateBox->addItem(tr("提交成功"), QStringLiteral("1"));
    // The column order is fixed by its users: data(), the titles and the widths below address
    // columns by number. The text ends in "where" because loadPage appends the condition, the
    // order and the page limits. Rows read with "select *" are numbered differently: express_type
    // is 20 here and 22 there.
    m_listSql = QStringLiteral(
        "select select_status,seq_id,ser_seq_id,operation_msg,submit_status,waybill_no,"
        "waybill_sub_no,customer_code,orignDeptCode,employeeCode,submit_time,parcel_quantity,"
        "actual_weight,is_light_weight,light_weight,cargo_length,cargo_width,cargo_height,"
        "cargo_volume,weight_time,express_type,weight_type from tb_weight_data_review where ");
    for (const QList<QVariant> &row :
         m_db->query(QStringLiteral("select prd_id,business_name from express_business_table "
                                    "where is_weight_display = '1';"),
                     true))
        m_names.insert(row.value(0).toInt(), row.value(1).toString());
    // The export keeps the names above; the list shows them in the
    // interface language.
    QMap<int, QString> shown = m_names;
    const int language = GlobalData::instance()->language;
    // A second query is needed just when the language has its own name column; otherwise the names
    // already read serve for both purposes.
    if (Weighing::businessNameColumn(language) != QLatin1String("business_name")) {
        for (const QList<QVariant> &row :
             m_db->query(QStringLiteral("select prd_id,%1 from express_business_table "
                                        "where is_weight_display = '1';")
                             .arg(Weighing::businessNameColumn(language)),
                         true))
            shown.insert(row.value(0).toInt(), row.value(1).toString());
    }
    m_model->codeNames = shown;
    // Maps each type name as stored to the name shown, so that data() can put type names inside a
    // stored reason into the clerk's language.
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        m_model->shownTypeNames.insert(it.value(), shown.value(it.key()));
    refreshList();
    updateCountLabel();
    // The 19 titles stand for columns 3 to 21 of the select, from operation_msg to weight_type, in
    // the same order.
    setWeightTableHeaders(m_table,
                          {tr("提交备注"), tr("提交状态"), tr("运单号"), tr("所有子运单号"),
                           tr("客户月结卡号"), tr("原寄件网点"), tr("收派员工号"), tr("提交时间"),
                           tr("包裹件数"), tr("实际重量"), tr("是否轻抛重量"), tr("轻抛重量"),
                           tr("长(cm)"), tr("宽(cm)"), tr("高(cm)"), tr("体积(cm3)"),
                           tr("称重时间"), tr("业务类型"), tr("称重方式")});
    // Wider columns for the numbers and times, never narrower than their
    // titles (English ones are long).
    QHeaderView *header = m_table->horizontalHeader();
    // Columns 5 and 6 hold the waybill number and the child waybill numbers.
    for (int column : {5, 6})
        m_table->setColumnWidth(column, std::max(130, HeaderFit::titleWidth(header, column)));
    // Columns 10 and 19 hold the submission time and the weighing time.
    for (int column : {10, 19})
        m_table->setColumnWidth(column, std::max(150, HeaderFit::titleWidth(header, column)));
}

namespace {

// The weighing times the page may ask for, at China's wall time now.
ChinaRange::Limits weighingTimeLimits(const QDateTime &now)
{
    return ChinaRange::limits(now, 0, 1);
}

} // namespace

void QKXDataReview::limitDateRange()
{
    // The range is sent as the gateway reads it, China time: the edits show
    // China's wall time (the stored weighing times are China time too).
    const QDateTime now = ChinaRange::wallNow();
    const ChinaRange::Limits limits = weighingTimeLimits(now);
    // The range starts out as the last seven days up to the latest time the limits allow.
    setChinaRange(m_startEdit, m_endEdit, limits, {now.addDays(-7), limits.maximum});
}

void QKXDataReview::moveRangeOn()
{
    moveChinaRangeOn(m_startEdit, m_endEdit, weighingTimeLimits(ChinaRange::wallNow()));
}

// Rebuilds the configuration list, which may have changed elsewhere, and puts the filters that
// depend on it back to "nothing chosen" before the list is read again.
void QKXDataReview::reloadConfigurations()
{
    {
        // Clearing and refilling change the current index and would run slotBussnessName; the two
        // fields are reset by hand below instead.
        const QSignalBlocker block(m_configBox);
        m_configBox->clear();
        fillConfigurations();
    }
    m_cardEdit->clear();
    m_employeeEdit->clear();
    m_cardEdit->setReadOnly(false);
    m_employeeEdit->setReadOnly(false);
    // Shown again, maybe on another day.
    moveRangeOn();
    refreshList();
    updateCountLabel();
}

// ---- local list ----

void QKXDataReview::loadPage(uint index)
{
    m_model->setQuery(m_listSql
                          + QStringLiteral(" 1=1 ORDER BY ser_seq_id DESC limit %1 offset %2")
                                .arg(kPageSize)
                                .arg(qint64(index) * kPageSize),
                      m_db->userDatabase());
    // The model counts pages from 1, while the pager and the offset count from 0.
    m_model->currentPage = int(index) + 1;
    // What is shown ticked is what the operations take (select_status).
    m_model->syncTicksFromRows();
    // The reasons of the records not submitted read whole.
    fitTextColumn(m_table, 3, kReasonColumnWidth);
    m_table->viewport()->update();
}

// Goes back to the first page of the local list and recounts its pages. It follows changes to the
// table, since rows may have come, gone or changed their state.
void QKXDataReview::refreshList()
{
    m_serverPage = 0;
    loadPage(0);
    m_pager->setCurrentPage(0);
    const int n =
        firstInt(m_db->query(QStringLiteral("select count(*) from tb_weight_data_review;"), false));
    // Rounds up so that a partly filled page counts: with 50 a page, 101 records give 150 / 50 = 3
    // pages, and 0 records give 0.
    m_pager->setTotalPages(uint((n + kPageSize - 1) / kPageSize));
}

void QKXDataReview::updateCountLabel()
{
    // Orders and parcels of the list, and the ticked ones, in one statement.
    const DatabaseOperator::Rows counts = m_db->query(
        QStringLiteral("select count(seq_id), SUM(parcel_quantity), SUM(select_status = '1'), "
                       "SUM(case when select_status = '1' then parcel_quantity end) "
                       "from tb_weight_data_review;"),
        false);
    // A count always gives a row: none, or a page the file did not give, is a
    // list that could not be read, told so rather than shown as empty.
    if (counts.isEmpty() || m_model->lastError().isValid()) {
        m_countLabel->setText(tr("本机的称重记录无法读取。"));
        return;
    }
    const QList<QVariant> &row = counts.first();
    // On an empty table the count is 0 and the three sums are null, which toInt() reads as 0. The
    // parcel sum exceeds the order count when waybills have children.
    m_countLabel->setText(tr("订单数：%1  （子母件共：%2）已选：%3  （子母件共：%4）")
                              .arg(row.value(0).toInt())
                              .arg(row.value(1).toInt())
                              .arg(row.value(2).toInt())
                              .arg(row.value(3).toInt()));
}

void QKXDataReview::on_headerView_checkBox_clicked(bool checked)
{
    tickAllRows(m_db, QStringLiteral("tb_weight_data_review"), m_model, m_table, checked, this);
    // The label counts select_status in the file rather than the ticks on the page, so it is read
    // again after a change.
    updateCountLabel();
}

void QKXDataReview::slot_checkBoxClicked(const QModelIndex &index)
{
    tickOneRow(m_db, QStringLiteral("tb_weight_data_review"), m_model, index, this);
    updateCountLabel();
}

// ---- filters ----

void QKXDataReview::slotBussnessName(int index)
{
    // Both fields are emptied on each change, so that nothing of the previous configuration is
    // left in the filter.
    m_cardEdit->clear();
    m_employeeEdit->clear();
    const bool chosen = index > 0;
    m_cardEdit->setReadOnly(chosen);
    m_employeeEdit->setReadOnly(chosen);
    if (!chosen)
        return;
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select customer_code,orignDeptCode,employeeCode from "
                                   "tb_weight_bussiness where bussiness_name = ?;"),
                    {m_configBox->itemText(index)}, false);
    if (rows.isEmpty())
        return;
    m_cardEdit->setText(rows.first().value(0).toString());
    m_employeeEdit->setText(rows.first().value(2).toString());
}

void QKXDataReview::slotDateTimeChanged(const QDateTime &value)
{
    // sender() tells which of the two edits was changed, so this has to be reached through their
    // signals.
    keepDateRangeOrdered(m_startEdit, m_endEdit, sender(), value);
}

// ---- overlay ----

void QKXDataReview::slot_startBackground()
{
    m_overlay->pictureLabel->hide();
    m_overlay->textLabel->hide();
    m_overlay->progressBar->hide();
    m_overlay->show();
    m_overlay->raise();
    m_overlay->stopAnimation();
}

void QKXDataReview::slot_startLoading()
{
    m_overlay->pictureLabel->show();
    m_overlay->textLabel->show();
    m_overlay->show();
    m_overlay->raise();
    m_overlay->startAnimation();
}

void QKXDataReview::slot_setProgressBarValue(int total, int value)
{
    // The bar appears with the first progress value; slot_startLoading does not show it, as the
    // total may not be known yet.
    m_overlay->progressBar->show();
    m_overlay->progressBar->setRange(0, total);
    m_overlay->progressBar->setValue(value);
}

void QKXDataReview::slot_stopLoading()
{
    m_overlay->hide();
    m_overlay->stopAnimation();
    m_overlay->progressBar->hide();
}

// Takes the overlay away like slot_stopLoading and also clears m_busy. Queued submissions are held
// back while m_busy is set, so sendQueued has to come after this call to have an effect.
void QKXDataReview::endQuery()
{
    m_overlay->hide();
    m_overlay->stopAnimation();
    m_overlay->progressBar->hide();
    m_busy = false;
}

// ---- submission ----

bool QKXDataReview::settleFirst(const DatabaseOperator::Rows &rows, QWidget *button)
{
    QStringList waybills;
    for (const QList<QVariant> &row : rows)
        waybills << row.value(5).toString();
    // An empty list alone would not tell "none is out" from "the file could not be read", so the
    // load reports success separately.
    bool read = false;
    QStringList out;
    for (const OutWeighing &w : WeighingsOut::load(m_db->userDatabase(), waybills, &read))
        out << w.waybill;
    if (read && out.isEmpty())
        return false;
    // Their outcome comes first: the box tells it, and nothing else is done.
    if (read && m_settler->settle(out)) {
        showButtonTip(this, button,
                      tr("正在向服务器查询%n条称重的提交结果，请稍候…", nullptr, out.size()));
        return true;
    }
    // The marks could not be read: some may be out, so the action waits.
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("数据审核：读取未收到答复的称重失败，操作未执行"));
    message_box::information(this, tr("提示"), WeighingSettle::unreadText(), tr("确定"));
    return true;
}

// Receives the result of each settling, whether started on opening, before an action or as the
// look before a submission. Without a look in progress the outcome is simply told.
void QKXDataReview::settled(const WeighingSettle::Outcome &outcome)
{
    // The list is read again before any box opens, so that the rows behind the box agree with what
    // it says.
    refreshList();
    updateCountLabel();
    if (!m_checking.isEmpty()) {
        // The look before a submission (it may have waited behind another
        // settling, told by itself).
        WeighingSettle::Outcome other;
        other.failed = outcome.failed;
        // removeAll both tests and takes off: a waybill of the look leaves m_checking and goes to
        // m_checked, any other goes to the outcome told at once. With A and B looked for and A and
        // C reported, A is collected, C is told, and B is still waited for.
        for (const Weighing::StoredElement &e : outcome.held)
            (m_checking.removeAll(e.waybill) ? m_checked.held : other.held) << e;
        for (const QString &w : outcome.notHeld)
            (m_checking.removeAll(w) ? m_checked.notHeld : other.notHeld) << w;
        for (const QString &w : outcome.pending)
            (m_checking.removeAll(w) ? m_checked.pending : other.pending) << w;
        for (const Weighing::KeptEdit &e : outcome.earlier)
            (m_checking.removeAll(e.waybill) ? m_checked.earlier : other.earlier) << e;
        for (const Weighing::GatewayAnswer &a : outcome.unstored)
            (m_checking.removeAll(a.waybill) ? m_checked.unstored : other.unstored) << a;
        // other holds fewer entries than the outcome when at least one entry belonged to the look;
        // then a failure and its reason count for the look as well.
        m_checked.failed = m_checked.failed || (outcome.failed && other.total() < outcome.total());
        if (other.total() < outcome.total() && !outcome.refusal.isEmpty())
            m_checked.refusal = outcome.refusal;
        other.refusal = outcome.refusal;
        if (other.total() > 0)
            message_box::information(this, tr("提示"), WeighingSettle::outcomeText(other),
                                     tr("确定"));
        // The look may end over several outcomes, and sending starts when its last waybill has
        // been reported. exchange leaves m_checked empty for the next look before sendChecked
        // opens boxes.
        if (m_checking.isEmpty())
            sendChecked(std::exchange(m_checked, {}));
        sendQueued();
        return;
    }
    message_box::information(this, tr("提示"), WeighingSettle::outcomeText(outcome), tr("确定"));
    sendQueued();
}

// Sends rows of which none is out. Some may have a lapsed note, meaning that the wait for an
// earlier request ended without an answer; those are looked for once more, so that a weighing the
// gateway holds is not sent again.
void QKXDataReview::submitRows(const DatabaseOperator::Rows &rows, QWidget *button)
{
    QStringList waybills;
    for (const QList<QVariant> &row : rows)
        waybills << row.value(5).toString();
    bool read = false;
    const QList<OutWeighing> lapsed =
        WeighingsOut::lapsed(m_db->userDatabase(), waybills, &read);
    // Without the notes it is unknown which rows need the look, so nothing is sent.
    if (!read) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("数据审核：读取等待已结束的称重失败，未提交"));
        message_box::information(this, tr("提示"), WeighingSettle::unreadText(), tr("确定"));
        return;
    }
    if (lapsed.isEmpty()) {
        sendSubmission(rows);
        return;
    }
    QStringList checking;
    for (const OutWeighing &w : lapsed)
        checking << w.waybill;
    if (!m_settler->recheck(checking)) {
        message_box::information(this, tr("提示"), WeighingSettle::unreadText(), tr("确定"));
        return;
    }
    // m_checking names the lapsed waybills, m_sendAfterCheck the whole submission. With A, B and C
    // chosen and B lapsed, the look concerns B, but A and C wait for it and go with the same run.
    m_checking = checking;
    m_sendAfterCheck = waybills;
    m_checked = {};
    showButtonTip(this, button,
                  tr("正在向服务器查询%n条称重的提交结果，请稍候…", nullptr, checking.size()));
}

// Continues the submission that submitRows put off, now that the look has reported on all its
// waybills.
void QKXDataReview::sendChecked(const WeighingSettle::Outcome &checked)
{
    const QStringList waybills = std::exchange(m_sendAfterCheck, {});
    // A look that could not tell, or whose finds the file did not take,
    // leaves everything unsent: the clerk hears why and may submit again.
    if (!checked.pending.isEmpty() || checked.failed || !checked.unstored.isEmpty()) {
        message_box::information(this, tr("提示"), WeighingSettle::outcomeText(checked),
                                 tr("确定"));
        return;
    }
    // Records the gateway already holds as they are need no second sending and are left out below.
    QStringList found;
    for (const Weighing::StoredElement &e : checked.held)
        found << e.waybill;
    DatabaseOperator::Rows rows;
    for (const QString &waybill : waybills) {
        if (found.contains(waybill))
            continue;
        // Read afresh, because settling may have changed the records since they were chosen. One
        // that is submitted by now, or deleted, yields no row and drops out.
        rows << m_db->query(QStringLiteral("select * from tb_weight_data_review where waybill_no "
                                           "= ? and (submit_status = '2' or submit_status = "
                                           "'0');"),
                            {waybill}, false);
    }
    // A record the gateway holds in an earlier version goes as its
    // correction, with the others; after the run on its way, if one is.
    bool sent = false;
    // The page has one request thread, so during another run or a query the waybills are queued,
    // each once. sent becomes true because they will go without the clerk doing anything more.
    if (!rows.isEmpty() && (runOnItsWay() || m_busy)) {
        for (const QList<QVariant> &row : qAsConst(rows))
            if (!m_sendQueued.contains(row.value(5).toString()))
                m_sendQueued << row.value(5).toString();
        sent = true;
    } else if (!rows.isEmpty()) {
        sent = sendSubmission(rows);
    }
    // What the gateway had taken is told; the others went without a word.
    if (!checked.held.isEmpty() || !checked.earlier.isEmpty())
        message_box::information(this, tr("提示"), WeighingSettle::outcomeText(checked, sent),
                                 tr("确定"));
}

// Marks the rows as out and sends them; false when the marks could not be stored, and then nothing
// has been sent. The numbers 5, 20 and 2 index a row read with "select *", not the list's columns.
bool QKXDataReview::sendSubmission(const QList<QList<QVariant>> &rows)
{
    // In the user's file before they go: each record marked as out, to be
    // settled by the gateway's records when no answer names it. The row
    // holds the server id of the record the waybill has before it goes.
    const QDateTime now = Clock::now();
    QList<OutWeighing> out;
    for (const QList<QVariant> &row : rows)
        out << OutWeighing{row.value(5).toString(), row.value(20).toString(),
                           row.value(2).toString(), now, QString()};
    // Cleared first so that the refusal told below names the error of this write and not an
    // earlier one.
    m_db->clearUserFileWriteError();
    // A row sent without its mark could not be settled if the answer got lost, so a failed mark
    // stops the whole submission.
    if (!WeighingSettle::markOut(m_db, out)) {
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("称重数据保存失败，没有提交。")), tr("确定"));
        return false;
    }
    sendMarked(rows);
    return true;
}

// Starts the run for rows that are already marked as out, by sendSubmission or by storeEdit in
// slotEdit. The rows may be spread over several requests.
void QKXDataReview::sendMarked(const QList<QList<QVariant>> &rows)
{
    const QList<QByteArray> bodies = WeighingReview::submitBodies(rows);
    // Holds, for each request, the waybills it carries. parseSubmitReplies uses it to match
    // replies and to find what was not answered.
    m_submitted = WeighingReview::submitWaybills(rows);
    // The thread takes one address for each body, so the same address is repeated.
    QStringList urls;
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kReviewSubmitPath;
    m_requestKind = SubmitKind;
    MainWindowCalls::startLoading();
    // Makes sure the previous run of the thread has fully ended before its requests are replaced
    // and it is started again.
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    // Set before the start, so that there is no moment at which the run exists and runOnItsWay
    // denies it.
    m_runOnItsWay = true;
    m_thread->start();
}

void QKXDataReview::slotSubmit()
{
    // A run, a query or a look in progress uses the shared thread and members, so a second
    // submission is ignored until it has ended.
    if (runOnItsWay() || m_busy || !m_checking.isEmpty())
        return;
    DatabaseOperator::Rows rows;
    m_db->selectedWeightReviews(rows, Filter::Submitted);
    // One submitted record among the ticked ones turns the whole action down; the others are not
    // sent without it.
    if (!rows.isEmpty()) {
        message_box::information(this, tr("提示"), tr("已提交成功的数据不能再次提交！"),
                                 tr("确定"));
        return;
    }
    m_db->selectedWeightReviews(rows, Filter::NotSubmittedOrFailed);
    if (rows.isEmpty()) {
        showButtonTip(this, m_submitButton, tr("请选择未提交或者称重失败的数据进行提交！"));
        return;
    }
    if (settleFirst(rows, m_submitButton))
        return;
    submitRows(rows, m_submitButton);
}

// Takes in the replies of a submission. Each waybill sent ends as stored, as refused with its
// reason, as answered but not stored, or as unanswered; the last are asked of the gateway. An
// empty list of replies is valid and makes the whole submission unanswered.
void QKXDataReview::parseSubmitReplies(const QVector<QByteArray> &bodies)
{
    // A request without a reply leaves a gap, so reply k is matched by its request's index and not
    // by k. An index that is not there gives -1 and thereby an empty list of waybills.
    const QVector<int> requests = m_thread->getReplyIndexes();
    QStringList settled;
    QStringList answered; // the gateway took them: nothing earlier of them may still come
    // Answered, but the file did not take the answer: told with what the
    // gateway said; they stay out until the gateway's records are stored.
    QList<Weighing::GatewayAnswer> unstored;
    QString unstoredReason;
    QStringList stayOut; // answered, their answers not in the file: their marks stay
    // The requests the gateway turned down, told once the others' answers
    // are known: how many of the submission it took and answered.
    struct Refusal
    {
        QString reason;
        int count = 0;
        QString fileRefusal;
    };
    QList<Refusal> refusals;
    m_db->clearUserFileWriteError();
    for (int k = 0; k < bodies.size(); ++k) {
        const QStringList sent = m_submitted.value(requests.value(k, -1));
        const GatewayReply reply = GatewayReply::read(bodies.at(k));
        if (reply.kind == GatewayReply::Malformed || reply.kind == GatewayReply::Empty) {
            // No answer: settled below by the gateway's records.
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 数据异常: ") + reply.parseError);
            // Its waybills are not added to settled, which is what puts them among the unanswered
            // below.
            continue;
        }
        if (reply.kind == GatewayReply::Refused) {
            // Turned down: the gateway took none of them. They keep what the
            // clerk wrote, unsubmitted, with the reason, until a submission
            // is taken or the clerk deletes them.
            // The reason is stored as the gateway gave it; the page's own
            // in Chinese, like every note.
            const QString reason = reply.errorMessage.isEmpty()
                                       ? WeighingNotes::refusedWithoutReason()
                                       : reply.errorMessage;
            // A refusal is an answer, so these waybills are not asked for again, even when the
            // refusal could not be stored.
            settled += sent;
            m_db->clearUserFileWriteError();
            if (!WeighingSettle::keepRefused(m_db, sent, reason)) {
                // Their marks stay: the gateway's records settle them.
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                           QStringLiteral("数据审核：被拒绝的提交保存为未提交失败"));
                stayOut += sent;
                refusals << Refusal{WeighingNotes::shown(reason), int(sent.size()),
                                    DatabaseOperator::failureReason(m_db->userFileWriteError())};
                continue;
            }
            refusals << Refusal{WeighingNotes::shown(reason), int(sent.size()), QString()};
            continue;
        }
        // A reply answers the records its request sent, and no other.
        int ignored = 0;
        for (const Weighing::ReplyElement &e :
             Weighing::sentElements(Weighing::replyElements(reply.objObject()), sent, &ignored)) {
            const QStringList values = Weighing::replyValues(e.element, e.fromSucceeded);
            // Value 3 of the reply is the waybill number. A stored answer makes the waybill both
            // settled and answered.
            if (m_db->updateWeightReviewByWaybill(values)) {
                settled << values.at(3);
                answered << values.at(3);
            } else if (!values.at(3).isEmpty()) {
                // The file's reason is taken at the first failure and used for the one message
                // that names all the answers not stored.
                if (unstored.isEmpty())
                    unstoredReason = DatabaseOperator::failureReason(m_db->userFileWriteError());
                unstored << Weighing::answerOf(values, e.fromSucceeded);
                settled << values.at(3);
                stayOut << values.at(3);
            }
        }
        if (ignored > 0)
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("称重结果有%1条不属于所提交的运单，已忽略").arg(ignored));
    }
    int sentCount = 0;
    for (const QStringList &sent : qAsConst(m_submitted))
        sentCount += sent.size();
    // Taken and answered: stored, or told below as not stored.
    const int taken = int(answered.size() + unstored.size());
    // Whether a refusal was partial is known just now. With 30 sent, 20 answered and 10 refused,
    // the text gives all three numbers; with none answered the plain refusal is told.
    for (const Refusal &r : qAsConst(refusals))
        ask(taken > 0 ? WeighingSettle::partlyRefusedText(r.reason, sentCount, taken, r.count,
                                                          r.fileRefusal)
                      : WeighingSettle::refusedText(r.reason, r.fileRefusal));
    // Refused, the marks and notes stay: those weighings are settled again from the gateway's
    // records, which say the same. Those whose answer the file did not take keep theirs.
    QStringList done = settled;
    // Leaves in done what was settled and also stored. With A, B and C settled and C not in the
    // file, the marks of A and B go and C keeps its own.
    for (const QString &waybill : qAsConst(stayOut))
        done.removeAll(waybill);
    refusalChangesNothing(WeighingsOut::remove(m_db->userDatabase(), done));
    // Only answered waybills lose their lapsed notes. A refusal of this request says nothing about
    // an earlier one that may still have been taken.
    refusalChangesNothing(WeighingsOut::removeLapsed(m_db->userDatabase(), answered));
    // What no reply named is asked of the gateway before anything else.
    QStringList unanswered;
    // Uses settled, not done: a waybill that was answered but not stored keeps its mark, yet is
    // not asked for here.
    for (const QStringList &sent : qAsConst(m_submitted))
        for (const QString &waybill : sent)
            if (!settled.contains(waybill))
                unanswered << waybill;
    // Cleared after the last loop that reads it, and before the settling and the boxes below.
    m_submitted.clear();
    if (!unanswered.isEmpty()) {
        WeighingSettle::noteRunEnded(m_db, unanswered);
        // Only the text beside the rows: the settling asks either way.
        refusalChangesNothing(
            WeighingSettle::setReason(m_db, unanswered, WeighingSettle::askingText()));
        m_settler->settle(unanswered);
    }
    refreshList();
    updateCountLabel();
    if (!unstored.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("数据审核：服务器已答复%1条称重，答复保存失败").arg(unstored.size()));
        message_box::information(this, tr("提示"),
                                 WeighingSettle::unstoredText(unstored, unstoredReason), tr("确定"));
    }
}

// ---- edit and delete ----

void QKXDataReview::slotEdit()
{
    DatabaseOperator::Rows rows;
    m_db->selectedWeightReviews(rows, Filter::Submitted);
    if (!rows.isEmpty()) {
        showButtonTip(this, m_editButton, tr("已提交成功的数据不能编辑！"));
        return;
    }
    m_db->selectedWeightReviews(rows, Filter::NotSubmittedOrFailed);
    if (rows.isEmpty()) {
        showButtonTip(this, m_editButton, tr("请选择未提交或者提交失败的数据！"));
        return;
    }
    // The dialog holds one record, so exactly one ticked record may be edited.
    if (rows.size() > 1) {
        showButtonTip(this, m_editButton, tr("请选择一条未提交或者提交失败的数据！"));
        return;
    }
    if (settleFirst(rows, m_editButton))
        return;
    const QList<QVariant> loaded = rows.first();
    const QString waybill = loaded.value(QKXDataReviewEdit::WaybillNo).toString();
    bool queued = false;
    // The store callback refers to locals of this method. That holds because exec() returns before
    // they go out of scope; the callback must not be kept for later.
    QKXDataReviewEdit dialog(m_db, nullptr);
    dialog.loadRecord(loaded);
    // Stored while the dialog is open: a store the file refuses (a full
    // disk) leaves the clerk's values in the dialog, told why, for another
    // 保存 once there is room.
    dialog.store = [this, &dialog, &loaded, &waybill, &queued](bool submit) {
        // Each attempt starts from the row as loaded, so a refused attempt leaves nothing behind
        // in the next one.
        QList<QVariant> edited = loaded;
        dialog.saveRecord(edited);
        m_db->clearUserFileWriteError();
        if (!submit) {
            // A failed record corrected and only saved is the clerk's until
            // it is submitted: not submitted, so that no query or purge puts
            // the gateway's failed record back in its place.
            if (edited.value(QKXDataReviewEdit::SubmitStatus).toString() == QLatin1String("0"))
                edited[QKXDataReviewEdit::SubmitStatus] = QStringLiteral("2");
            if (!m_db->updateWeightReview(edited))
                return m_db->refusalText(tr("称重数据保存失败。"));
            return QString();
        }
        // It goes now, stored and marked as out in one step, unless a run
        // or a look is on its way or its earlier request is looked for
        // first: then it is stored to go once that has ended.
        bool read = false;
        // Asked at the moment of storing and not when the dialog opened: its event loop keeps
        // running, and a run or a look may have ended or begun meanwhile.
        const bool lapsed =
            !WeighingsOut::lapsed(m_db->userDatabase(), {waybill}, &read).isEmpty();
        if (!read)
            return WeighingSettle::unreadText();
        const bool now = !lapsed && !runOnItsWay() && !m_busy && m_checking.isEmpty();
        // With now true the edit and its mark are written together, which is what sendMarked
        // requires. With now false the record is stored without being sent.
        if (!WeighingSettle::storeEdit(m_db, edited, now))
            return m_db->refusalText(tr("称重数据保存失败，没有提交。"));
        if (now) {
            // The row is read back so that what goes out is what the file holds after the store;
            // if the read gives nothing, the edited values are sent.
            const DatabaseOperator::Rows marked = m_db->query(
                QStringLiteral("select * from tb_weight_data_review where waybill_no = ?;"),
                {waybill}, false);
            sendMarked(marked.isEmpty() ? DatabaseOperator::Rows{edited} : marked);
        } else {
            queued = true;
            if (!m_sendQueued.contains(waybill))
                m_sendQueued << waybill;
        }
        return QString();
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    refreshList();
    updateCountLabel();
    // The hint is for edits that wait behind something in progress. If a lapsed note alone held
    // the edit back, sendQueued goes on with it at once and no hint is shown.
    if (queued && (runOnItsWay() || m_busy || !m_checking.isEmpty()))
        showButtonTip(this, m_editButton, tr("修改已保存，正在进行的操作结束后提交。"));
    sendQueued();
}

// Sends what was stored to go later. It can be called at any time: with nothing queued, or with a
// run, a query or a look in progress, it returns and the queue stays.
void QKXDataReview::sendQueued()
{
    if (m_sendQueued.isEmpty() || runOnItsWay() || m_busy || !m_checking.isEmpty())
        return;
    DatabaseOperator::Rows rows;
    // The queue is emptied before anything is sent, so that a call made while this one is working
    // does not send the same waybills twice. Records submitted or deleted meanwhile give no row.
    for (const QString &waybill : std::exchange(m_sendQueued, {}))
        rows << m_db->query(QStringLiteral("select * from tb_weight_data_review where waybill_no "
                                           "= ? and (submit_status = '2' or submit_status = "
                                           "'0');"),
                            {waybill}, false);
    if (rows.isEmpty() || settleFirst(rows, m_editButton))
        return;
    submitRows(rows, m_editButton);
}

// Deletes ticked records that have not been submitted. A ticked record that was submitted or
// failed turns the whole action down.
void QKXDataReview::slotDelete()
{
    DatabaseOperator::Rows rows;
    m_db->selectedWeightReviews(rows, Filter::SubmittedOrFailed);
    if (!rows.isEmpty()) {
        message_box::information(this, tr("提示"), tr("已提交的数据不能删除！"), tr("确定"));
        return;
    }
    m_db->selectedWeightReviews(rows, Filter::NotSubmitted);
    if (rows.isEmpty()) {
        showButtonTip(this, m_deleteButton, tr("请选择未提交的数据！"));
        return;
    }
    // A record that is out may already be with the gateway, so its outcome is found before it can
    // be deleted.
    if (settleFirst(rows, m_deleteButton))
        return;
    // The answer is the number of the button: 0 for cancel, 1 for confirm. Anything but 1, such as
    // a closed box, deletes nothing.
    if (message_box::question(this, tr("提示"), tr("确定删除%n条数据？", nullptr, rows.size()),
                              tr("取消"), tr("确定"))
        != 1)
        return;
    // The rows go with their notes (nothing of them is looked for any more),
    // all or none: refused, the rows stay and the clerk hears why.
    m_db->clearUserFileWriteError();
    const bool deleted = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        QStringList waybills;
        for (const QList<QVariant> &row : qAsConst(rows)) {
            // Rows are deleted by seq_id (value 1), the notes by waybill number (value 5).
            // Returning false undoes the rows deleted before it.
            if (!m_db->deleteWeightReview(row.value(1).toString()))
                return false;
            waybills << row.value(5).toString();
        }
        return WeighingsOut::removeLapsed(m_db->userDatabase(), waybills);
    });
    refreshList();
    updateCountLabel();
    if (!deleted) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("数据审核：删除%1条称重数据失败").arg(rows.size()));
        message_box::information(
            this, tr("提示"),
            m_db->refusalText(tr("%n条数据没有删除。", nullptr, rows.size())), tr("确定"));
    }
}

// ---- replies ----

bool QKXDataReview::runOnItsWay() const
{
    // Both tests are needed: the thread may have ended while its finished signal is still queued,
    // and in that gap the flag says that the replies have not been taken in.
    return m_runOnItsWay || m_thread->isRunning();
}

void QKXDataReview::slot_threadFinished()
{
    // Cleared first, because the sendQueued calls below would otherwise still see a run and send
    // nothing.
    m_runOnItsWay = false;
    const QVector<QByteArray> replies = m_thread->getReplies();
    // No reply at all is still a result for a submission: the parser finds the waybills unanswered
    // and has them settled.
    if (replies.isEmpty() && m_requestKind == SubmitKind) {
        parseSubmitReplies(replies);
        MainWindowCalls::stopLoading();
        sendQueued();
        return;
    }
    if (replies.isEmpty()) {
        // A page (or the search's only reply) never came: the list is not
        // stored, and the clerk hears so.
        m_purgePending = false;
        m_gathered = {};
        m_search->slotSearchFinished();
        MainWindowCalls::stopLoading();
        endQuery();
        if (m_requestKind == QueryKind || m_requestKind == SearchKind)
            tellNotRefreshed();
        sendQueued();
        return;
    }
    // The thread serves three kinds of request, and m_requestKind, set when a run starts, says how
    // to read its replies. It must not change while a run is on its way.
    switch (m_requestKind) {
    case QueryKind:
        parseQueryReply(replies.first());
        break;
    case SubmitKind:
        parseSubmitReplies(replies);
        break;
    case SearchKind:
        parseSearchReplies(replies);
        break;
    default:
        break;
    }
    m_search->slotSearchFinished();
    MainWindowCalls::stopLoading();
    // What the clerk stored to go after this run goes now.
    sendQueued();
}

// ---- looks ----

bool QKXDataReview::eventFilter(QObject *watched, QEvent *event)
{
    // Icons are chosen by button: the hover icon on entering and on release, the normal one on
    // leaving, pressing and moving. Mouse tracking is off by default, so moves arrive while a
    // button is held down.
    const QMap<QObject *, QString> names{
        {m_editButton, "edit"}, {m_submitButton, "submit"}, {m_deleteButton, "delete"}};
    if (names.contains(watched)) {
        auto *button = static_cast<QPushButton *>(watched);
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonRelease:
            button->setIcon(QIcon(iconOf(names.value(watched), true)));
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            button->setIcon(QIcon(iconOf(names.value(watched), false)));
            break;
        default:
            break;
        }
    }
    // The event is passed on, so the buttons still react to it as usual.
    return QWidget::eventFilter(watched, event);
}

// Keeps the overlay as large as what it covers and chooses the filter arrangement by whether the
// main window is maximized.
void QKXDataReview::resizeEvent(QResizeEvent *event)
{
    QWidget *window = GlobalData::instance()->dialogParent();
    if (window && m_overlay->parentWidget() == window)
        m_overlay->resize(window->size());
    else
        m_overlay->resize(size());
    const bool grid = window && window->isMaximized();
    // The layout is rebuilt when the arrangement changes and not on each resize, which would
    // delete and recreate it many times during a drag.
    if (grid != m_gridFilters || !m_filterArea->layout()) {
        m_gridFilters = grid;
        layoutFilters(grid);
    }
    QWidget::resizeEvent(event);
}
