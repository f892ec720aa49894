/*
 * Runs the weighing page: it takes a parcel's weight from a serial scale, a preset or the
 * keyboard, stores the weighing in the user's database, sends it to the gateway and shows the
 * stored rows as a paged list. A submission goes through currentInput, a transaction that marks it
 * as out, then startRun, and its replies are matched in slot_threadFinished. m_inRun holds the
 * weighings being sent and m_waiting those for the next run. A weighing left without an answer
 * goes to the settler, which reports back through settled. The row is written before the request
 * leaves, so a crash loses nothing.
 */
#include "WeighingPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "WeighingNotes.h"
#include "WeighingSettle.h"
#include "WeighingVolume.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/HeaderFit.h"
#include "common/widgets/NumberColumns.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "communication/GatewayClock.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingGatewayTime.h"
#include "database/WeighingsOut.h"
#include "platform/AppPaths.h"

namespace {

// Placeholder kept at index 0 of the port box. slotComPortChanged recognises it by that index and
// slotAutoSubmitCheck by this text, so it must stay the first item.
const QString kNoPort = QStringLiteral("-----");
const QString kSubmitPath = QStringLiteral("/kx_nqp_toolbox/weightService/f19");

// Port names added to the ones the system reports. They are shared by the whole process, not held
// per page.
QStringList g_extraPorts;

QLabel *caption(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QLineEdit *field(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setStyleSheet(Styles::field());
    return edit;
}

// Differs from the other small builders in its style: combo boxes take weighingComboStyle, while
// fields and buttons take theirs from Styles.
QComboBox *combo(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setStyleSheet(weighingComboStyle());
    return box;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedSize(70, 28);
    b->setStyleSheet(Styles::outlineButton());
    return b;
}

} // namespace

namespace ScalePorts {

// Asks the system afresh on each call, so a box filled from it shows the ports present at that
// moment. The extra names come after the real ones and are not checked for duplicates.
QStringList names()
{
    QStringList out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        out << info.portName();
    return out + g_extraPorts;
}

// Replaces the earlier list rather than adding to it. A port box already filled shows the change
// only when it is next filled, by init or after a port error.
void setExtraNames(const QStringList &names)
{
    g_extraPorts = names;
}

} // namespace ScalePorts

// ---------------------------------------------------------------------------
// List model

QVariant QKXWeightActionSqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole) {
        const QString stored = QSqlQueryModel::data(index, role).toString();
        switch (index.column()) {
        case 3:
            return Weighing::stateText(stored);
        case 4:
            // Stored in Chinese; read in the clerk's language.
            return WeighingNotes::shown(stored, shownTypeNames);
        case 14:
            return Weighing::weighWayText(stored);
        case 10:
            // A code missing from codeNames shows as an empty cell, since QMap::value gives a
            // default string. That happens for a type that init did not load because it is not
            // marked for display.
            return codeNames.value(stored.toInt());
        default:
            break;
        }
    }
    // The reason of a record not submitted is read whole in its tip.
    if (role == Qt::ToolTipRole && index.column() == 4) {
        // A null reason is passed on as null, so the view has no tip to show; turning it into a
        // string first would lose that difference.
        const QVariant stored = QSqlQueryModel::data(index, Qt::DisplayRole);
        return stored.isNull() ? stored
                               : QVariant(WeighingNotes::shown(stored.toString(), shownTypeNames));
    }
    // The icon is chosen by the raw code, read from the base class, because this class's own
    // DisplayRole gives the translated name instead. The empty test matters as well: an empty
    // string converts to 0 and would be looked up as type 0.
    if (role == Qt::DecorationRole && index.column() == 10) {
        const QString stored = QSqlQueryModel::data(index, Qt::DisplayRole).toString();
        if (!stored.isEmpty()
            && GlobalData::instance()->higherExpressTypes().contains(stored.toInt()))
            return QIcon(QStringLiteral(":/images/main/higer_express.png"));
        return QIcon();
    }
    return baseData(index, role);
}

// ---------------------------------------------------------------------------
// Page

QKXWeightAction::QKXWeightAction(DatabaseOperator *db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setupUi();
    init();
    // Weighings an earlier session sent without an answer: nothing of this
    // page is on its way yet.
    m_settler->settle();
}

// A QThread destroyed while it still runs ends the program, and m_thread is a child of this page.
// It is therefore told to stop and waited for here, before the base class deletes the children.
// Weighings still out keep their marks in the user's file and are settled at a later opening.
QKXWeightAction::~QKXWeightAction()
{
    if (m_thread) {
        m_thread->stop();
        m_thread->wait();
    }
}

// Builds the widgets first and connects them last, so filling the divisor box here starts no slot.
// The configuration, port, way and express type boxes stay empty until init fills them.
void QKXWeightAction::setupUi()
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;

    // Top row.
    m_configBox = combo(QStringLiteral("configurationBox"), this);
    m_configBox->setFixedWidth(150);
    m_cardEdit = field(QStringLiteral("cardEdit"), this);
    m_cardEdit->setFixedWidth(150);
    m_cardEdit->setEnabled(false);
    m_portBox = combo(QStringLiteral("portBox"), this);
    m_portBox->setFixedWidth(100);
    m_wayBox = combo(QStringLiteral("weighWayBox"), this);
    m_wayBox->setFixedWidth(english ? 200 : 150);
    m_defaultWeightEdit = field(QStringLiteral("defaultWeightEdit"), this);
    m_defaultWeightEdit->setFixedWidth(100);
    m_defaultKg = caption(tr("KG"), this);
    // The default weight field and its unit belong to one way of weighing only;
    // slotWeightWayComboBox shows them when that way is chosen.
    m_defaultWeightEdit->hide();
    m_defaultKg->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(caption(tr("配置名称:"), this));
    top->addWidget(m_configBox);
    top->addSpacing(10);
    top->addWidget(caption(tr("客户月结卡号:"), this));
    top->addWidget(m_cardEdit);
    top->addSpacing(10);
    top->addWidget(caption(tr("串口号:"), this));
    top->addWidget(m_portBox);
    top->addSpacing(10);
    top->addWidget(caption(tr("称重方式:"), this));
    top->addWidget(m_wayBox);
    top->addWidget(m_defaultWeightEdit);
    top->addWidget(m_defaultKg);
    top->addStretch();

    // Form area.
    auto *form = new QWidget(this);
    form->setObjectName(QStringLiteral("weighingForm"));
    form->setAutoFillBackground(true);
    QPalette formPalette = form->palette();
    formPalette.setColor(QPalette::Window, QColor(242, 242, 242));
    form->setPalette(formPalette);
    auto *grid = new QGridLayout(form);

    m_waybillCaption = caption(tr("运单号<font color=red>*</font>:"), form);
    if (!english)
        m_waybillCaption->setFixedWidth(80);
    m_waybillEdit = field(QStringLiteral("waybillEdit"), form);
    auto *childCaption = caption(tr("子单号:"), form);
    childCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_childEdit = field(QStringLiteral("childEdit"), form);
    m_childEdit->setPlaceholderText(tr("请用逗号或者空格隔开,回车添加到列表"));
    // The hint whole in every language (the list below takes the same width).
    m_childEdit->setMinimumWidth(
        NumberColumns::lineEditWidth(m_childEdit, m_childEdit->placeholderText()));
    m_childList = new QTreeWidget(form);
    m_childList->setObjectName(QStringLiteral("childList"));
    m_childList->setColumnCount(2);
    m_childList->setHeaderLabels({tr("序号"), tr("子单号")});
    m_childList->setRootIsDecorated(false);
    m_weightEdit = new QLineEdit(form);
    m_weightEdit->setObjectName(QStringLiteral("weightEdit"));
    // Disabled because the weight comes from the scale or the preset; slotWeightWayComboBox
    // enables it for typed weights alone.
    m_weightEdit->setEnabled(false);
    m_expressBox = combo(QStringLiteral("expressTypeBox"), form);
    m_divisorBox = combo(QStringLiteral("divisorBox"), form);
    // slotLightWeight picks the divisor by index, 1 for 12000 and otherwise 6000, and does not
    // read the item data. The order of these two items is therefore part of the calculation.
    m_divisorBox->addItem(tr("体积/6000"), 6000);
    m_divisorBox->addItem(tr("体积/12000"), 12000);
    m_lightWeightEdit = field(QStringLiteral("lightWeightEdit"), form);
    m_lightWeightEdit->setEnabled(false);

    m_dimensionRow = new QWidget(form);
    m_dimensionRow->setObjectName(QStringLiteral("dimensionRow"));
    auto *dims = new QHBoxLayout(m_dimensionRow);
    dims->setContentsMargins(0, 0, 0, 0);
    m_lengthEdit = field(QStringLiteral("lengthEdit"), m_dimensionRow);
    m_widthEdit = field(QStringLiteral("widthEdit"), m_dimensionRow);
    m_heightEdit = field(QStringLiteral("heightEdit"), m_dimensionRow);
    m_volumeEdit = field(QStringLiteral("volumeEdit"), m_dimensionRow);
    m_defaultVolumeBox = new QCheckBox(tr("默认"), m_dimensionRow);
    m_defaultVolumeBox->setObjectName(QStringLiteral("defaultVolumeBox"));
    m_chooseButton = new QPushButton(tr("选择"), m_dimensionRow);
    m_chooseButton->setObjectName(QStringLiteral("chooseVolumeButton"));
    m_chooseButton->setFixedSize(78, 28);
    m_chooseButton->setStyleSheet(Styles::outlineButton());
    auto rightCaption = [&](const QString &text) {
        QLabel *l = caption(text, m_dimensionRow);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    dims->addWidget(caption(tr("长(cm)"), m_dimensionRow));
    dims->addWidget(m_lengthEdit);
    dims->addWidget(rightCaption(QStringLiteral("x") + tr("宽(cm)")));
    dims->addWidget(m_widthEdit);
    dims->addWidget(rightCaption(QStringLiteral("x") + tr("高(cm)")));
    dims->addWidget(m_heightEdit);
    dims->addWidget(rightCaption(QStringLiteral("=") + tr("体积(cm3)")));
    dims->addWidget(m_volumeEdit);
    dims->addWidget(m_defaultVolumeBox);
    dims->addWidget(m_chooseButton);
    // Shown only while the light weighing box is ticked; slotLightWeight switches it.
    m_dimensionRow->hide();

    auto *options = new QWidget(form);
    auto *optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(0, 0, 0, 0);
    // Adds the box to the row as it creates it, so the order of the calls below is the order on
    // screen.
    auto check = [&](const QString &text, const QString &name) {
        auto *box = new QCheckBox(text, options);
        box->setObjectName(name);
        optionRow->addWidget(box);
        return box;
    };
    m_soundBox = check(tr("语音提醒"), QStringLiteral("soundBox"));
    m_autoBox = check(tr("自动提交"), QStringLiteral("autoSubmitBox"));
    m_manualBox = check(tr("需人工确认"), QStringLiteral("manualCheckBox"));
    m_lightBox = check(tr("轻抛称重"), QStringLiteral("lightWeightBox"));
    optionRow->addStretch();

    grid->addWidget(m_waybillCaption, 0, 0);
    grid->addWidget(m_waybillEdit, 0, 1, 1, 2);
    grid->addWidget(childCaption, 0, 4);
    grid->addWidget(m_childEdit, 0, 5, 1, 3);
    grid->addWidget(m_childList, 1, 5, 3, 3);
    grid->addWidget(caption(tr("实际重量<font color=red>*</font>:"), form), 1, 0);
    grid->addWidget(m_weightEdit, 1, 1, 1, 2);
    grid->addWidget(caption(tr("KG"), form), 1, 3);
    grid->addWidget(caption(tr("业务类型:"), form), 2, 0);
    grid->addWidget(m_expressBox, 2, 1, 1, 2);
    grid->addWidget(caption(tr("轻抛重量:"), form), 3, 0);
    grid->addWidget(m_divisorBox, 3, 1);
    grid->addWidget(m_lightWeightEdit, 3, 2, 1, 2);
    grid->addWidget(caption(tr("KG"), form), 3, 4);
    grid->addWidget(m_dimensionRow, 4, 0, 1, 6);
    grid->addWidget(options, 5, 0, 1, 4);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 10);

    // Buttons.
    m_submitButton = button(tr("提交"), QStringLiteral("submitButton"), this);
    m_resetButton = button(tr("重置"), QStringLiteral("resetButton"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_submitButton);
    buttons->addSpacing(5);
    buttons->addWidget(m_resetButton);
    buttons->addStretch();

    // List.
    m_table = new QKXTableView(this, false);
    m_table->setObjectName(QStringLiteral("weighingTable"));
    m_model = new QKXWeightActionSqlQueryModel(this);
    setupWeighingTable(m_table, m_model, kPageSize);
    QWidget *bottom = weighingBottomRow(this, &m_countLabel, &m_pager);

    auto *page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(form);
    page->addLayout(buttons);
    page->addSpacing(2);
    page->addWidget(m_table, 1);
    page->addWidget(bottom);

    // One thread object serves every run in turn. It must not be started again before the previous
    // run has fully ended, which submitWeighing and slot_threadFinished see to.
    m_thread = new HttpThread(this);
    m_settler = new WeighingSettler(m_db, this);
    connect(m_settler, &WeighingSettler::settled, this, &QKXWeightAction::settled);
    m_player = new QMediaPlayer(this);
    m_readTimer = new QTimer(this);
    m_readTimer->setObjectName(QStringLiteral("readTimer"));
    // The port is polled ten times a second instead of being read on its own signal, so a reading
    // shows within about 100 ms of arriving.
    m_readTimer->setInterval(100);

    // Connected to the index, not the text, since the labels are translated and the index is what
    // gets compared with the Weighing way constants.
    connect(m_wayBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXWeightAction::slotWeightWayComboBox);
    connect(m_chooseButton, &QPushButton::clicked, this, &QKXWeightAction::slotChooseVolume);
    connect(m_configBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { slotBussinessComboBox(m_configBox->itemText(index)); });
    connect(m_portBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { slotComPortChanged(m_portBox->itemText(index)); });
    // The check boxes are connected by clicked, which the user's click emits and setChecked does
    // not. Slots here can therefore untick a box without running its slot again, but must then set
    // the dependent widgets themselves.
    connect(m_lightBox, &QCheckBox::clicked, this, &QKXWeightAction::slotLightWeight);
    connect(m_defaultVolumeBox, &QCheckBox::clicked, this, &QKXWeightAction::slotDefaultVolume);
    // One slot serves these five fields and tells them apart by sender(), so it must be reached
    // through a signal and not called directly.
    for (QLineEdit *edit :
         {m_lengthEdit, m_widthEdit, m_heightEdit, m_volumeEdit, m_defaultWeightEdit})
        connect(edit, &QLineEdit::textChanged, this, &QKXWeightAction::slotTextChanged);
    connect(m_waybillEdit, &QLineEdit::returnPressed, this, &QKXWeightAction::slotAutoSubmit);
    connect(m_childEdit, &QLineEdit::returnPressed, this, &QKXWeightAction::slotAddSubWaybll);
    connect(m_autoBox, &QCheckBox::clicked, this, &QKXWeightAction::slotAutoSubmitCheck);
    connect(m_manualBox, &QCheckBox::clicked, this, &QKXWeightAction::slotMannualCheck);
    // The signal is emitted in the worker thread while this page lives in the GUI thread, so the
    // slot runs later from the event loop. In between, the thread may no longer be running
    // although its replies have not been handled yet.
    connect(m_thread, &QThread::finished, this, &QKXWeightAction::slot_threadFinished);
    connect(m_resetButton, &QPushButton::clicked, this, &QKXWeightAction::slotReset);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QKXWeightAction::showPage);
    connect(m_submitButton, &QPushButton::clicked, this, &QKXWeightAction::slotMannualSubmit);
    connect(m_divisorBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXWeightAction::slotLightThrowWeightChanged);
    connect(m_readTimer, &QTimer::timeout, this, &QKXWeightAction::slotReadCom);
}

// Runs when the page is made and again at each reset, so every box is cleared before it is filled.
// An open serial port and weighings on their way are left as they are.
void QKXWeightAction::init()
{
    // Submitted records weighed before today go; those kept for review stay,
    // and so do those whose weighing is out (settled later by their own
    // records). Their times are China time, and so is the day compared, by
    // a clock the gateway does not contradict: this computer's set forward
    // takes no record of the gateway's today. A record goes only when every
    // clock that stamped it says it was weighed before today: one weighed
    // while this computer's clock was days behind is as old as the gateway's
    // time then says. Until the gateway's time is known (its first answer,
    // at the login) nothing goes.
    const QDateTime today = GatewayClock::purgeCutoff(0);
    if (today.isValid())
        // The purge of submitted records is made again at the next opening; nothing the clerk
        // keeps depends on it.
        refusalChangesNothing(WeighingsOut::deleteSubmitted(m_db->userDatabase(), today));

    fillConfigurations();

    {
        // Without the blocker, clearing and refilling would change the index and run
        // slotComPortChanged, which closes the open port.
        const QSignalBlocker blocker(m_portBox);
        m_portBox->clear();
        m_portBox->addItem(kNoPort);
        m_portBox->addItems(ScalePorts::names());
        // The port that stays open is the one shown.
        if (m_port) {
            // A port that is no longer listed gives -1, and the box then stays on the placeholder.
            const int open = m_portBox->findText(m_port->portName());
            if (open >= 0)
                m_portBox->setCurrentIndex(open);
        }
    }
    {
        const QSignalBlocker blocker(m_wayBox);
        m_wayBox->clear();
        // The order must match the Weighing constants, because currentIndex is compared with
        // ScaleWay, DefaultWay and TypedWay directly. The texts are translated and serve for
        // display only.
        m_wayBox->addItems({tr("电子秤称重"), tr("默认重量"), tr("手工录入")});
        m_wayBox->setCurrentIndex(0);
    }
    m_defaultWeightEdit->hide();
    m_defaultKg->hide();

    m_expressBox->clear();
    m_businessNames.clear();
    // Carries no item data, which is how expressTypeData tells "no type chosen" from a real id.
    m_expressBox->addItem(QStringLiteral("----"));
    QMap<int, QString> names;
    const DatabaseOperator::Rows types =
        m_db->query(QStringLiteral("select prd_id,%1,business_name from express_business_table "
                                   "where is_weight_display = '1';")
                        .arg(Weighing::businessNameColumn(GlobalData::instance()->language)),
                    true);
    // Two names are kept for each id: the one in the clerk's language for the box and the list,
    // and business_name for the log, which must read the same whatever language is set.
    for (const QList<QVariant> &row : types) {
        const int id = row.value(0).toInt();
        const QString name = row.value(1).toString();
        m_expressBox->addItem(name, id);
        names.insert(id, name);
        m_businessNames.insert(id, row.value(2).toString());
    }
    GlobalData::instance()->markHigherExpressItems(m_expressBox);
    m_model->codeNames = names;
    m_model->shownTypeNames.clear();
    // Joins the two maps by id, from stored name to shown name, so that a type name inside a
    // stored reason can be replaced by the one the clerk reads.
    for (auto it = m_businessNames.cbegin(); it != m_businessNames.cend(); ++it)
        m_model->shownTypeNames.insert(it.value(), names.value(it.key()));

    // The order of these columns is relied on by the model's data(), by fitWaybillColumn and by
    // the titles set below, which fit the twelve columns from submit_status on. showPage appends
    // the where, order and limit parts.
    m_listSql = QStringLiteral(
        "select select_status,seq_id,ser_seq_id,submit_status,operation_msg,waybill_no,"
        "waybill_sub_no,actual_weight,cargo_volume,light_weight,express_type,customer_code,"
        "orignDeptCode,employeeCode,weight_type from tb_weight_data_review ");
    refreshView();
    refreshCount();

    setWeightTableHeaders(m_table,
                          {tr("提交状态"), tr("提交备注"), tr("运单号"), tr("子单号"),
                           tr("实际重量(kg)"), tr("体积(cm3)"), tr("轻抛重量"), tr("业务类型"),
                           tr("月结卡号"), tr("原寄地网点"), tr("收派员工号"), tr("称重方式")});
    m_table->hideColumn(0);
    // showPage has already fitted the column, but at the first opening that was before the titles
    // were set. It is done again now that the title's width can count.
    fitWaybillColumn();
}

void QKXWeightAction::fitWaybillColumn()
{
    // The waybill numbers are read whole, and so is their title, also while
    // the list is empty (sized to no contents the column kept one letter).
    if (m_model->columnCount() <= 5)
        return;
    // The contents set the width first and the title may only widen it, so the larger of the two
    // wins: contents of 90 pixels under a title of 120 give 120.
    QHeaderView *header = m_table->horizontalHeader();
    m_table->resizeColumnToContents(5);
    header->resizeSection(5, std::max(header->sectionSize(5), HeaderFit::titleWidth(header, 5)));
    // The reasons as wide as they are, within reason; longer ones wrap.
    fitTextColumn(m_table, 4, kReasonColumnWidth);
}

// Goes back to the first configuration and loads its card, outlet and employee. The slot is called
// once by hand at the end, because with signals blocked the box does not call it, and unblocked it
// would run while the list was still being filled.
void QKXWeightAction::fillConfigurations()
{
    const QSignalBlocker blocker(m_configBox);
    m_configBox->clear();
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select bussiness_name from tb_weight_bussiness;"), false);
    for (const QList<QVariant> &row : rows)
        m_configBox->addItem(row.value(0).toString());
    slotBussinessComboBox(m_configBox->currentText());
}

// Reads the configurations and the list again without the rest of init, so the waybill, the
// weight, the way of weighing and the port stay as the clerk left them.
void QKXWeightAction::refreshConfigurations()
{
    fillConfigurations();
    refreshView();
    refreshCount();
}

// Only the card number is visible on the page; outlet and employee are held in members until
// currentInput copies them into a weighing.
void QKXWeightAction::slotBussinessComboBox(const QString &name)
{
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select customer_code,orignDeptCode,employeeCode from "
                                   "tb_weight_bussiness where bussiness_name = ?;"),
                    {name}, false);
    // With no such configuration, as when the table is empty, the card, outlet and employee keep
    // their previous values.
    if (rows.isEmpty())
        return;
    m_cardEdit->setText(rows.first().value(0).toString());
    m_outlet = rows.first().value(1).toString();
    m_employee = rows.first().value(2).toString();
}

// ---------------------------------------------------------------------------
// The list

void QKXWeightAction::refreshView()
{
    showPage(0);
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select count(*) from tb_weight_data_review;"), false);
    const int n = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    // Rounds up so that a part-filled last page counts: with a page size of 20, 41 rows give (41 +
    // 19) / 20 = 3 pages, 40 rows give 2 and none give 0.
    m_pager->setTotalPages(uint((n + kPageSize - 1) / kPageSize));
}

// The page counts from 0 here, while the model's currentPage counts from 1. Page 2 of a page size
// of 20 thus starts at offset 40 and is stored as page 3.
void QKXWeightAction::showPage(uint page)
{
    const QString sql = m_listSql
                        + QStringLiteral(" where 1=1 ORDER BY ser_seq_id DESC limit %1 offset %2")
                              .arg(kPageSize)
                              .arg(qint64(page) * kPageSize);
    m_model->setQuery(sql, m_db->userDatabase());
    m_model->currentPage = int(page) + 1;
    // Must follow setQuery, since it works from the rows just loaded.
    m_model->syncTicksFromRows();
    fitWaybillColumn();
    m_table->viewport()->update();
}

// Call it after refreshView: the lastError tested below belongs to the query that showPage has
// just set on the model.
void QKXWeightAction::refreshCount()
{
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select count(seq_id) from tb_weight_data_review ;"), false);
    // A count always gives a row: none, or a page the file did not give, is a
    // list that could not be read, told so rather than shown as empty.
    if (rows.isEmpty() || m_model->lastError().isValid()) {
        m_countLabel->setText(tr("本机的称重记录无法读取。"));
        return;
    }
    m_countLabel->setText(tr("共有：%1  ").arg(rows.first().value(0).toInt()));
}

// ---------------------------------------------------------------------------
// Scale

void QKXWeightAction::slotComPortChanged(const QString &name)
{
    if (m_port) {
        m_readTimer->stop();
        disconnect(m_port, nullptr, this, nullptr);
        m_port->close();
        delete m_port;
        m_port = nullptr;
    }
    // The placeholder, or an empty box at -1, means no port: the old one is closed by now and
    // nothing is opened.
    if (m_portBox->currentIndex() <= 0)
        return;
    m_port = new QSerialPort(this);
    m_port->setPortName(name);
    // The port runs at 9600 baud with 8 data bits, no parity, one stop bit and no flow control.
    // The scale must be set to the same or its text arrives garbled.
    m_port->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (m_port->open(QIODevice::ReadWrite)) {
        // A pseudo terminal has no modem lines: its refusal is no error.
        m_port->setDataTerminalReady(true);
        m_port->clearError();
        connect(m_port, &QSerialPort::errorOccurred, this, &QKXWeightAction::slotPortError);
        m_readTimer->start();
        return;
    }
    info(tr("串口打开失败！"));
    if (m_port) {
        m_port->close();
        delete m_port;
        m_port = nullptr;
    }
}

void QKXWeightAction::slotPortError(int error)
{
    // Errors that leave the port usable; every other one (the scale
    // unplugged, its adapter gone) repeats for as long as the port is open.
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::NotOpenError:
        return;
    default:
        break;
    }
    // The error may come from a port that has been replaced meanwhile; only the one in use is
    // handled.
    auto *failed = qobject_cast<QSerialPort *>(sender());
    if (!failed || failed != m_port)
        return;
    // Still inside the port's own signal: it is closed once that returns.
    disconnect(failed, nullptr, this, nullptr);
    m_readTimer->stop();
    // Cleared at once, though the object is deleted later, so that slotReadCom and submitWeighing
    // find no port during the wait. The lambda keeps its own pointer for the closing.
    m_port = nullptr;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("串口 %1 出错（%2），已关闭")
                   .arg(failed->portName(), failed->errorString()));
    // Queued with this page as context: if the page is destroyed first, the call is dropped and
    // the port goes with its parent.
    QMetaObject::invokeMethod(
        this,
        [this, failed] {
            failed->close();
            failed->deleteLater();
            // The last reading came before the scale went: it is no weight.
            if (m_wayBox->currentIndex() == Weighing::ScaleWay)
                m_weightEdit->clear();
            // The box offers the ports present now, none chosen, so the
            // port can be chosen again once the scale is back.
            {
                const QSignalBlocker blocker(m_portBox);
                m_portBox->clear();
                m_portBox->addItem(kNoPort);
                m_portBox->addItems(ScalePorts::names());
                m_portBox->setCurrentIndex(0);
            }
            info(tr("电子秤串口已断开，请检查连接后重新选择串口号！"));
        },
        Qt::QueuedConnection);
}

// Runs at each tick of the timer and once directly from submitWeighing. When the bytes waiting
// give no weight, the field keeps the last reading instead of being emptied.
void QKXWeightAction::slotReadCom()
{
    if (!m_port)
        return;
    QString weight;
    if (Weighing::readScaleText(m_port->readAll(), &weight))
        m_weightEdit->setText(weight);
}

// ---------------------------------------------------------------------------
// Inputs

void QKXWeightAction::applyWeighWayWidths(bool defaultWay)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    m_configBox->setFixedWidth(defaultWay ? 120 : 150);
    m_cardEdit->setFixedWidth(defaultWay ? 120 : 150);
    m_portBox->setFixedWidth(defaultWay ? 90 : 100);
    m_wayBox->setFixedWidth(english ? (defaultWay ? 160 : 200) : (defaultWay ? 110 : 150));
}

// Sets up the page for the chosen way: who may write the weight field, whether automatic
// submission is possible and whether the scale is polled.
void QKXWeightAction::slotWeightWayComboBox(int index)
{
    if (index == Weighing::DefaultWay) {
        m_defaultWeightEdit->show();
        m_defaultKg->show();
        // Two decimals are always shown, so a default of 3 becomes 3.00. An empty default leaves
        // the weight field as it is rather than writing 0.00.
        if (!m_defaultWeightEdit->text().isEmpty())
            m_weightEdit->setText(
                QString::number(Weighing::number(m_defaultWeightEdit->text()), 'f', 2));
        applyWeighWayWidths(true);
    } else {
        applyWeighWayWidths(false);
        m_defaultWeightEdit->hide();
        m_defaultKg->hide();
        // The weight shown came from the previous way and must not be submitted as a reading of
        // the new one.
        m_weightEdit->clear();
    }
    m_autoBox->setChecked(false);
    m_weightEdit->setEnabled(index == Weighing::TypedWay);
    // A typed weight differs for each parcel, so automatic submission is offered only for the
    // scale and the default weight.
    m_autoBox->setEnabled(index != Weighing::TypedWay);
    if (index == Weighing::ScaleWay)
        m_readTimer->start();
    else
        m_readTimer->stop();
}

// Takes the numbers one by one, adding each before the next is compared. If the text gives A1, A2,
// A1, the list gets 1 A1 and 2 A2, and the second A1 is reported as a duplicate.
void QKXWeightAction::slotAddSubWaybll()
{
    const QString text = m_childEdit->text();
    if (text.isEmpty())
        return;
    QString duplicates;
    for (const QString &number : Weighing::splitChildNumbers(text)) {
        bool present = false;
        for (int i = 0; i < m_childList->topLevelItemCount(); ++i)
            if (m_childList->topLevelItem(i)->text(1) == number)
                present = true;
        if (present) {
            duplicates += number + QLatin1Char(',');
            continue;
        }
        auto *item = new QTreeWidgetItem(m_childList);
        // The item's constructor has already put it into the list, so the count includes it and
        // the first row is numbered 1.
        item->setText(0, QString::number(m_childList->topLevelItemCount()));
        item->setText(1, number);
    }
    if (!duplicates.isEmpty()) {
        // Drops the comma left after the last number.
        duplicates.chop(1);
        ask(tr("%1已经添加到列表，不能重复添加!").arg(duplicates));
    }
    m_childEdit->clear();
}

void QKXWeightAction::slotTextChanged()
{
    QObject *from = sender();
    if (from == m_lengthEdit || from == m_widthEdit || from == m_heightEdit) {
        // The volume is being derived from the sizes. Unblocked, this write would come back as an
        // edit of the volume and clear the sizes the clerk is typing.
        const QSignalBlocker blocker(m_volumeEdit);
        m_volumeEdit->setText(
            Weighing::volumeText(m_lengthEdit->text(), m_widthEdit->text(), m_heightEdit->text()));
    } else if (from == m_volumeEdit) {
        // A volume typed by hand replaces the sizes, which might no longer multiply to it. The
        // blockers keep the clearing from being taken for size edits that would overwrite the
        // volume.
        const QSignalBlocker l(m_lengthEdit), w(m_widthEdit), h(m_heightEdit);
        m_lengthEdit->clear();
        m_widthEdit->clear();
        m_heightEdit->clear();
    } else if (from == m_defaultWeightEdit) {
        m_weightEdit->setText(
            QString::number(Weighing::number(m_defaultWeightEdit->text()), 'f', 2));
        // The preset weight has no bearing on the volumetric weight, so the recalculation at the
        // end is skipped.
        return;
    } else {
        return;
    }
    slotLightWeight(m_lightBox->isChecked());
}

// Both the slot of the light weighing box and the common recalculation after a size, volume or
// divisor change; the other callers pass the box's present state. Unticked, it empties the
// volumetric weight but leaves the sizes in their hidden fields.
void QKXWeightAction::slotLightWeight(bool checked)
{
    m_dimensionRow->setVisible(checked);
    m_submitButton->setEnabled(!m_autoBox->isChecked());
    m_manualBox->setChecked(false);
    // setChecked above does not run slotMannualCheck, so the way box is enabled here; it stays
    // locked during automatic submission.
    m_wayBox->setEnabled(!m_autoBox->isChecked() && !m_manualBox->isChecked());
    // By the captions, 60000 cm3 divided by 6000 gives 10 kg and by 12000 gives 5 kg.
    if (checked)
        m_lightWeightEdit->setText(Weighing::volumetricWeight(
            m_volumeEdit->text(), m_divisorBox->currentIndex() == 1 ? 12000 : 6000));
    else
        m_lightWeightEdit->clear();
}

void QKXWeightAction::slotLightThrowWeightChanged(int)
{
    slotLightWeight(m_lightBox->isChecked());
}

void QKXWeightAction::slotChooseVolume()
{
    QKXVolume dialog(m_db, nullptr);
    // Each setText runs slotTextChanged, so the volume is worked out again up to three times and
    // is right after the last one. A cancelled dialog changes nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenVolume.isEmpty()) {
        m_lengthEdit->setText(dialog.chosenVolume.value(1));
        m_widthEdit->setText(dialog.chosenVolume.value(2));
        m_heightEdit->setText(dialog.chosenVolume.value(3));
    }
    slotLightWeight(m_lightBox->isChecked());
}

// Locks the sizes so that they serve for one parcel after another, which automatic submission of
// light weighings requires. Unticking opens the fields again with their values kept.
void QKXWeightAction::slotDefaultVolume(bool checked)
{
    if (!checked) {
        for (QWidget *w :
             {static_cast<QWidget *>(m_lengthEdit), static_cast<QWidget *>(m_widthEdit),
              static_cast<QWidget *>(m_heightEdit), static_cast<QWidget *>(m_volumeEdit),
              static_cast<QWidget *>(m_chooseButton)})
            w->setEnabled(true);
        return;
    }
    // Either all three sizes or a volume alone will do, as a volume typed by hand clears the
    // sizes.
    const bool sizesFilled = !m_lengthEdit->text().isEmpty() && !m_widthEdit->text().isEmpty()
                             && !m_heightEdit->text().isEmpty();
    if (!sizesFilled && m_volumeEdit->text().isEmpty()) {
        info(tr("长宽高之一不能为空或者体积不为空！"));
        m_defaultVolumeBox->setChecked(false);
        m_autoBox->setChecked(false);
        m_submitButton->setEnabled(true);
        return;
    }
    // A filled field is not enough: a volume of 0 passes the test above and is turned down here.
    if (Weighing::number(m_volumeEdit->text()) > 0) {
        for (QWidget *w :
             {static_cast<QWidget *>(m_lengthEdit), static_cast<QWidget *>(m_widthEdit),
              static_cast<QWidget *>(m_heightEdit), static_cast<QWidget *>(m_volumeEdit),
              static_cast<QWidget *>(m_chooseButton)})
            w->setEnabled(false);
        slotLightWeight(m_lightBox->isChecked());
        return;
    }
    info(tr("体积不能小于0cm3！"));
    m_defaultVolumeBox->setChecked(false);
    m_autoBox->setChecked(false);
    m_submitButton->setEnabled(true);
}

// Lets automatic submission start only when nothing will need asking per parcel: a card number, a
// default weight if that way is chosen, fixed sizes for light weighings and a port for the scale.
void QKXWeightAction::slotAutoSubmitCheck(bool checked)
{
    const int way = m_wayBox->currentIndex();
    // The flag picks only the kind of box; the answer to the question is not used. The tick is
    // taken back after the box is closed.
    auto refuse = [&](const QString &text, bool question) {
        if (question)
            ask(text);
        else
            info(text);
        m_autoBox->setChecked(false);
    };
    if (m_cardEdit->text().isEmpty()) {
        refuse(tr("客户月结卡号不能为空！"), true);
        return;
    }
    if (way == Weighing::DefaultWay && m_defaultWeightEdit->text().isEmpty()) {
        refuse(tr("默认重量不能为空！"), true);
        return;
    }
    if (way != Weighing::TypedWay) {
        if (m_lightBox->isChecked() && !m_defaultVolumeBox->isChecked()) {
            refuse(tr("需要将长宽高设为默认！"), true);
            return;
        }
        if (way == Weighing::ScaleWay && m_portBox->currentText() == kNoPort) {
            refuse(tr("请选择串口号！"), false);
            return;
        }
    }
    const bool on = m_autoBox->isChecked();
    Q_UNUSED(checked)
    m_submitButton->setEnabled(!on);
    m_defaultWeightEdit->setEnabled(!on);
    m_wayBox->setEnabled(!on);
}

// A weighing kept for review is saved with the way it was made by, and that way cannot be changed
// while the box is ticked.
void QKXWeightAction::slotMannualCheck(bool checked)
{
    m_wayBox->setEnabled(!checked);
    m_submitButton->setEnabled(!m_autoBox->isChecked());
}

// ---------------------------------------------------------------------------
// Submitting

void QKXWeightAction::info(const QString &text)
{
    message_box::information(this, tr("提示"), text, tr("确定"));
}

// Shows two buttons but hands no answer back, so callers go on the same way whichever is pressed.
void QKXWeightAction::ask(const QString &text)
{
    message_box::question(this, tr("提示"), text, tr("取消"), tr("确定"));
}

// Empty when the placeholder is chosen. Without the validity test its missing data would convert
// to 0 and be sent as type 0.
QString QKXWeightAction::expressTypeData() const
{
    const QVariant data = m_expressBox->currentData();
    return data.isValid() ? QString::number(data.toInt()) : QString();
}

// Copies the page into a value of its own, so the fields can be cleared for the next parcel while
// this one waits or is sent. The time is taken here; call it once per weighing and pass the result
// on, so that the mark, the row and the request agree.
Weighing::Input QKXWeightAction::currentInput() const
{
    Weighing::Input in;
    in.weight = m_weightEdit->text();
    in.waybill = m_waybillEdit->text();
    for (int i = 0; i < m_childList->topLevelItemCount(); ++i)
        in.children << m_childList->topLevelItem(i)->text(1);
    in.card = m_cardEdit->text();
    in.employee = m_employee;
    in.outlet = m_outlet;
    in.port = m_portBox->currentText();
    in.weighWay = m_wayBox->currentIndex();
    in.light = m_lightBox->isChecked();
    in.lightWeight = m_lightWeightEdit->text();
    in.length = m_lengthEdit->text();
    in.width = m_widthEdit->text();
    in.height = m_heightEdit->text();
    in.volume = m_volumeEdit->text();
    in.expressType = expressTypeData();
    in.inputTime = Weighing::weighingTimeNow();
    return in;
}

// withWeight is false when the default weight is in use: the field must keep its value, since only
// an edit of the default or a change of way writes it again.
void QKXWeightAction::clearInputs(bool withWeight)
{
    m_waybillEdit->clear();
    m_childEdit->clear();
    m_childList->clear();
    if (withWeight)
        m_weightEdit->clear();
}

// Runs on return in the waybill field, which barcode scanners commonly send after the code.
// Without automatic submission it only moves on to the child numbers.
void QKXWeightAction::slotAutoSubmit()
{
    if (m_waybillEdit->text().isEmpty()) {
        m_waybillEdit->setFocus();
        return;
    }
    if (!m_autoBox->isChecked()) {
        m_childEdit->setFocus();
        return;
    }
    // Volume and sizes are checked here because submitWeighing does not check them itself;
    // manualSubmit does the same before it calls it.
    if (m_lightBox->isChecked() && Weighing::volumeMissing(m_volumeEdit->text())) {
        info(tr("体积不能为空。"));
        return;
    }
    if (Weighing::sizeSumTooLarge(m_lengthEdit->text(), m_widthEdit->text(),
                                  m_heightEdit->text())) {
        info(tr("长宽高相加不能超过300cm！"));
        return;
    }
    // Both return true once the weighing is stored, not when the gateway has accepted it; that
    // comes later in slot_threadFinished.
    const bool taken = m_manualBox->isChecked() ? manualSubmit() : submitWeighing();
    // A scanner's next code must not append to this one; a weighing refused
    // before anything was sent or kept stays for the clerk to mend.
    if (taken)
        clearInputs(m_wayBox->currentIndex() == Weighing::ScaleWay);
}

void QKXWeightAction::slotMannualSubmit()
{
    manualSubmit();
}

// Checks the inputs, then either sends the weighing or, with manual confirmation ticked, only
// saves it to the review list. On false the inputs stay as they were.
bool QKXWeightAction::manualSubmit()
{
    const int way = m_wayBox->currentIndex();
    if (Weighing::weightMissing(m_weightEdit->text())) {
        info(way == Weighing::TypedWay ? tr("请填写实际重量。") : tr("没有读取到数据。"));
        return false;
    }
    if (m_waybillEdit->text().isEmpty()) {
        info(tr("运单号不能为空。"));
        return false;
    }
    if (m_lightBox->isChecked() && Weighing::volumeMissing(m_volumeEdit->text())) {
        info(tr("体积不能为空。"));
        return false;
    }
    if (Weighing::sizeSumTooLarge(m_lengthEdit->text(), m_widthEdit->text(),
                                  m_heightEdit->text())) {
        info(tr("长宽高相加不能超过300cm！"));
        return false;
    }
    if (!m_manualBox->isChecked())
        return submitWeighing();
    // A waybill with an unanswered weighing gets no second one, not even for review.
    if (refuseStillOut(m_waybillEdit->text()))
        return false;
    // Kept for review: refused by the file (a full disk), the inputs stay
    // as the clerk typed them.
    m_db->clearUserFileWriteError();
    const Weighing::Input kept = currentInput();
    // The row and the note of the gateway's time are saved together or not at all; the purge in
    // init judges a row's age by such times.
    if (!DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            return m_db->saveWeightReview(Weighing::reviewValues(kept))
                   && WeighingGatewayTime::note(m_db->userDatabase(), {kept.waybill},
                                                GatewayClock::now());
        })) {
        info(m_db->refusalText(tr("称重数据保存失败。")));
        return false;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox, weighingLogText(m_waybillEdit->text()));
    clearInputs(way != Weighing::DefaultWay);
    refreshView();
    refreshCount();
    return true;
}

// Stores the weighing marked as out and then sends it, or queues it behind the run on its way.
// Callers check the waybill, the volume and the sizes first; the weight is checked here, since the
// scale may be read at this point.
bool QKXWeightAction::submitWeighing()
{
    const int way = m_wayBox->currentIndex();
    // The scan can come before the timer's next tick, so the port is read once directly. What is
    // left in its buffers is then dropped, so it is not taken for the next parcel's weight.
    if (m_weightEdit->text().isEmpty() && way == Weighing::ScaleWay) {
        slotReadCom();
        if (m_port)
            m_port->clear(QSerialPort::AllDirections);
    }
    if (Weighing::weightMissing(m_weightEdit->text())) {
        info(way == Weighing::TypedWay ? tr("请填写实际重量。") : tr("没有读取到数据。"));
        return false;
    }
    if (m_autoBox->isChecked() && m_lightBox->isChecked() && !m_defaultVolumeBox->isChecked()) {
        ask(tr("需要将长宽高设为默认！"));
        m_autoBox->setChecked(false);
        return false;
    }
    // One snapshot serves the mark, the stored row and the request, so the three carry the same
    // time and values.
    const Weighing::Input in = currentInput();
    if (refuseStillOut(in.waybill))
        return false;
    // In the user's file before it goes: a kill meanwhile leaves the weighing
    // there, marked as out, to be settled by the gateway's records.
    m_db->clearUserFileWriteError();
    // The mark, the row and the time note go in as one transaction. If it fails nothing is sent,
    // because an answer would have no row to be stored in.
    if (!DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            return WeighingSettle::markOut(
                       m_db, {WeighingSettle::outWeighing(m_db, in.waybill, in.inputTime)},
                       {Weighing::reviewValues(in)})
                   && WeighingGatewayTime::note(m_db->userDatabase(), {in.waybill},
                                                GatewayClock::now());
        })) {
        info(m_db->refusalText(tr("称重数据保存失败，没有提交。")));
        return false;
    }
    refreshView();
    refreshCount();
    MainWindowCalls::startLoading();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox, weighingLogText(in.waybill));
    // A weighing made while a run is on its way gets the next run.
    if (m_thread->isRunning() || !m_inRun.isEmpty())
        m_waiting.append(in);
    else
        startRun({in});
    clearInputs(way != Weighing::DefaultWay);
    return true;
}

// Falls back to the text in the box when the id has no stored name or the placeholder is chosen.
QString QKXWeightAction::weighingLogText(const QString &waybill) const
{
    // The log is kept in Chinese: the stored name, not the one the box shows.
    const QVariant id = m_expressBox->currentData();
    const QString type = id.isValid() ? m_businessNames.value(id.toInt(), m_expressBox->currentText())
                                      : m_expressBox->currentText();
    return QStringLiteral("运单号：%1，业务类型：%2").arg(waybill, type);
}

// True from the sending of a weighing until its replies have been handled, and also while others
// wait for their turn. Marks left from earlier runs do not count.
bool QKXWeightAction::weighingsOnTheirWay() const
{
    return m_thread->isRunning() || !m_inRun.isEmpty() || !m_waiting.isEmpty();
}

// Builds one request per weighing in the order of the list. That order is the only link back: a
// reply's request index is looked up in m_inRun. Must not be called while a run is on its way.
void QKXWeightAction::startRun(const QList<Weighing::Input> &weighings)
{
    QStringList urls;
    QList<QByteArray> bodies;
    for (const Weighing::Input &in : weighings) {
        urls << GlobalData::hostUrl() + kSubmitPath;
        bodies << Weighing::requestBody(in);
    }
    m_inRun = weighings;
    m_thread->addRequests(urls, bodies);
    m_thread->start();
}

// Sorts the weighings of the run into four groups: answered and stored, refused, answered but not
// stored, and unanswered. The first two lose their marks; the unanswered go to the settler; those
// not stored are told to the clerk. With A stored, B refused and C without a reply, the marks of A
// and B go and C is asked for.
void QKXWeightAction::slot_threadFinished()
{
    const QVector<QByteArray> replies = m_thread->getReplies();
    const QVector<int> requests = m_thread->getReplyIndexes();
    QStringList answered;
    QStringList refused;
    // Answered, but the file did not take the answer: told with what the
    // gateway said; they stay out until the gateway's records are stored.
    QList<Weighing::GatewayAnswer> unstored;
    QString unstoredReason;
    for (int k = 0; k < replies.size(); ++k) {
        const QByteArray &body = replies.at(k);
        // Replies are matched by request index, not by position, since a request without a reply
        // would shift the rest. An index that is missing or out of range leaves the waybill empty.
        const int request = requests.value(k, -1);
        const QString sent =
            request >= 0 && request < m_inRun.size() ? m_inRun.at(request).waybill : QString();
        const GatewayReply reply = GatewayReply::read(body);
        if (reply.kind == GatewayReply::Malformed || reply.kind == GatewayReply::Empty) {
            // No answer: the weighing is settled by the gateway's records.
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("[响应] 数据异常: ") + reply.parseError);
            // The waybill enters none of the lists here, so the search further down finds it among
            // the unanswered.
            continue;
        }
        if (reply.kind == GatewayReply::Refused) {
            // The gateway turned it down: it stays unsubmitted, with the
            // reason (the gateway's, or the page's own note in Chinese).
            const QString reason = reply.errorMessage.isEmpty()
                                       ? WeighingNotes::refusedWithoutReason()
                                       : reply.errorMessage;
            if (!sent.isEmpty()) {
                refused << sent;
                // Told by the box below whether or not the row keeps it.
                refusalChangesNothing(WeighingSettle::setReason(m_db, {sent}, reason));
            }
            playSound(false);
            ask(WeighingNotes::shown(reason));
            continue;
        }
        // A reply answers the weighing its request sent, and no other.
        int ignored = 0;
        const QList<Weighing::ReplyElement> elements = Weighing::sentElements(
            Weighing::replyElements(reply.objObject()), QStringList{sent}, &ignored);
        if (ignored > 0)
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("称重结果有%1条不属于所提交的运单，已忽略").arg(ignored));
        QList<Weighing::GatewayAnswer> notTaken;
        // Cleared for each reply, so an error read afterwards comes from storing this one.
        m_db->clearUserFileWriteError();
        for (const Weighing::StoredElement &e :
             Weighing::storeReplyElements(m_db, elements, &notTaken)) {
            answered << e.waybill;
            playSound(e.success);
        }
        // Keeps the reason of the first failure only; unstored is still empty at that point
        // because it is extended just below.
        if (!notTaken.isEmpty() && unstored.isEmpty())
            unstoredReason = DatabaseOperator::failureReason(m_db->userFileWriteError());
        unstored += notTaken;
    }
    // An answered or refused weighing is settled; one that no reply names
    // stays in the file, marked, until the gateway's records settle it.
    // Refused, the marks stay: those weighings are settled again from the gateway's records,
    // which say the same.
    refusalChangesNothing(WeighingsOut::remove(m_db->userDatabase(), answered + refused));
    QStringList unanswered;
    QStringList notTaken;
    for (const Weighing::GatewayAnswer &a : qAsConst(unstored))
        notTaken << a.waybill;
    // Compares the run with the three other groups. A weighing whose answer was not stored is left
    // out too: it has been answered, and its mark stays.
    for (const Weighing::Input &in : qAsConst(m_inRun))
        if (!answered.contains(in.waybill) && !refused.contains(in.waybill)
            && !notTaken.contains(in.waybill)) {
            unanswered << in.waybill;
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                       QStringLiteral("运单号：%1 未收到称重结果，向网关查询").arg(in.waybill));
        }
    // Cleared only now, as the matching above reads it by index. From here a new weighing may
    // start a run, and refuseStillOut no longer counts these as on their way.
    m_inRun.clear();
    if (!unanswered.isEmpty()) {
        WeighingSettle::noteRunEnded(m_db, unanswered);
        // Only the text beside the rows: the settling asks either way.
        refusalChangesNothing(
            WeighingSettle::setReason(m_db, unanswered, WeighingSettle::askingText()));
        m_settler->settle(unanswered);
    }
    refreshView();
    refreshCount();
    MainWindowCalls::stopLoading();
    if (!m_waiting.isEmpty()) {
        // Copied and cleared before the run starts, so everything that gathered meanwhile goes as
        // one run and later weighings gather for the one after.
        const QList<Weighing::Input> next = m_waiting;
        m_waiting.clear();
        // finished is emitted just before the thread really ends, and start does nothing on a
        // thread still running. Without the wait the next run could be lost.
        m_thread->wait();
        MainWindowCalls::startLoading();
        startRun(next);
    }
    // Told last, so the waiting weighings are already sent when the box appears and do not wait
    // for the clerk to close it.
    if (!unstored.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("服务器已答复%1条称重，答复保存失败").arg(unstored.size()));
        playSound(false);
        info(WeighingSettle::unstoredText(unstored, unstoredReason));
    }
}

// Returns true when the waybill must not be weighed again yet, after telling the clerk why.
// Sending it twice could leave one answer fitting two weighings.
bool QKXWeightAction::refuseStillOut(const QString &waybill)
{
    // Tells an empty result from a failed read: both give an empty list, but only the first means
    // that nothing is out.
    bool read = false;
    const bool out = !WeighingsOut::load(m_db->userDatabase(), {waybill}, &read).isEmpty();
    if (!read) {
        // A weighing of the waybill may be out: this one does not go.
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("运单号：%1 读取未收到答复的称重失败，未提交").arg(waybill));
        info(WeighingSettle::unreadText());
        return true;
    }
    if (!out)
        return false;
    bool onItsWay = false;
    // Looks through the run being sent and those waiting; a mark found in neither comes from an
    // earlier run or session, and its settling is asked for now.
    for (const Weighing::Input &in : m_inRun + m_waiting)
        onItsWay = onItsWay || in.waybill == waybill;
    // One on its way is settled by its answer, or asked for after it.
    if (!onItsWay)
        m_settler->settle({waybill});
    info(WeighingSettle::stillOutText(waybill));
    return true;
}

// Receives what the settler found out. Held weighings give only their sound, since the list shows
// the rest; a box opens only if something is not held, still pending or could not be stored.
void QKXWeightAction::settled(const WeighingSettle::Outcome &outcome)
{
    refreshView();
    refreshCount();
    for (const Weighing::StoredElement &e : outcome.held)
        playSound(e.success);
    if (!outcome.notHeld.isEmpty() || !outcome.pending.isEmpty() || !outcome.unstored.isEmpty()) {
        playSound(false);
        info(WeighingSettle::outcomeText(outcome));
    }
}

// Setting the medium again replaces what is playing, so of several results in quick succession the
// last is the one heard in full. The path and the count change only when a sound is really
// started.
void QKXWeightAction::playSound(bool success)
{
    if (!m_soundBox->isChecked())
        return;
    m_lastSound = AppPaths::appDir()
                  + (success ? QStringLiteral("/sounds/weight_success.mp3")
                             : QStringLiteral("/sounds/weight_fail.mp3"));
    ++m_soundsPlayed;
    m_player->setMedia(QUrl::fromLocalFile(m_lastSound));
    m_player->play();
}

// init already sets the boxes and the list anew; the typed fields are cleared after it, weight
// included, whatever the way of weighing was.
void QKXWeightAction::slotReset()
{
    init();
    clearInputs(true);
}
