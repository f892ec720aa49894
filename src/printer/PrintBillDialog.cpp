// The print dialog's window: title bar, the template and printer lists, the
// two options, the printer choice remembered in config.json, the tooltips.
// The print run itself is in PrintBillDialog_Run.cpp.

#include "PrintBillDialog.h"

#include "PrinterCatalogue.h"

#include "common/ClientLog.h"
#include "common/JsonConfig.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/DialogFrame.h"
#include "common/widgets/InputWidgets.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const char kPrintButtonStyle[] =
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}";

const char kComboStyle[] =
    "QComboBox{border:1px solid #6e6e6e;padding-left:6px;min-width:6em;background:white;}"
    "QComboBox:editable{background:white;}"
    "QComboBox:!editable,QComboBox::drop-down:editable{background:white;}"
    "QComboBox:!editable:on,QComboBox::drop-down:editable:on{background:white;}"
    "QComboBox:on{padding-top:0px;padding-left:5px;}"
    "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
    "border-top-right-radius:3px;border-bottom-right-radius:3px;}"
    "QComboBox::down-arrow{image:url(:/images/main/down_arrow_gray.png);}"
    "QComboBox::down-arrow:on{top:1px;left:1px;}";

} // namespace

// The order of the steps matters: the widgets are made first because buildLayout() places them,
// the lists are filled next, and the change signals are connected last.
PrintBillDialog::PrintBillDialog(DatabaseOperator *database, const QString &tableName,
                                 QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_tableName(tableName)
{
    // Without the system's frame the window has no title bar or border of its own; buildLayout()
    // adds the TitleBar and paintEvent() draws the edge.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Window modal: the parent window takes no input while the dialog is open, but unrelated
    // windows of the program still do.
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_labelData.database = database;

    m_printButton = new QPushButton(tr("打印订单"), this);
    m_summaryLabel = new QLabel(this);
    m_templateCombo = new BaseComboBox(this);
    m_printerCombo = new BaseComboBox(this);
    m_rotateButton = new QRadioButton(tr("是否旋转180°"), this);
    // An exclusive group of one: once on, a click does not switch it off.
    (new QButtonGroup(this))->addButton(m_rotateButton);
    m_checkStatusBox = new QCheckBox(tr("是否校验打印机状态"), this);

    buildLayout();

    m_printButton->setMinimumSize(90, 30);
    m_printButton->setStyleSheet(QLatin1String(kPrintButtonStyle));
    m_templateCombo->setStyleSheet(QLatin1String(kComboStyle) + Styles::comboPopupItems());
    m_printerCombo->setStyleSheet(QLatin1String(kComboStyle) + Styles::comboPopupItems());
    fillTemplates();
    fillPrinters();
    m_rotateButton->setChecked(false);
    // The printer status check is on each time the dialog is made; neither option is read from
    // config.json here.
    m_checkStatusBox->setChecked(true);
    m_commObject = new HttpCommObject(this);
    connect(m_commObject, &HttpCommObject::finishedNetWork, this,
            &PrintBillDialog::slot_networkFinished);
    connect(m_commObject, &HttpCommObject::netWorkError, this,
            &PrintBillDialog::slot_networkError);

    // Made last: filling the lists calls no slot.
    connect(m_printButton, &QPushButton::clicked, this, &PrintBillDialog::onPrintClicked);
    // From here on a change of printer is taken as the clerk's choice and written to config.json,
    // so code that fills this list later has to block its signals, as fillPrinters() does.
    connect(m_printerCombo, &QComboBox::currentTextChanged, this,
            &PrintBillDialog::slotComboboxChanged);
    // Choosing another template makes the print button usable again after
    // setPrintButtonEnabled(false); slotComboboxChanged() does the same for the printer.
    connect(m_templateCombo, &QComboBox::currentTextChanged, m_printButton,
            [this] { m_printButton->setEnabled(true); });
    // Passed on signal to signal: whoever listens to the dialog needs no access to m_trace.
    connect(&m_trace, &TraceabilityUpload::signalTraceability, this,
            &PrintBillDialog::signalTraceability);
    connect(&m_trace, &TraceabilityUpload::finished, this,
            &PrintBillDialog::slotTraceabilityFinished);
}

// The upload thread belongs to m_trace, which ends it (bounded) when it goes.
PrintBillDialog::~PrintBillDialog() = default;

// Places the widgets the constructor has made; only the title bar, the captions and the layouts
// are created here. The captions stand in column 0 and the controls in column 1, and the status
// check box shares the caption of the row above it.
void PrintBillDialog::buildLayout()
{
    m_titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/printIcon.png"),
                              tr("打印运单"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                    QStringLiteral(":/show_setting/show_setting/close.png"));
    // The frameless window has no close button of the system's, so the title bar's signal closes
    // the dialog.
    connect(m_titleBar, &TitleBar::titleClose, this, &QDialog::close);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(30, 0, 30, 0);
    grid->addWidget(new QLabel(tr("订单状态"), this), 0, 0);
    grid->addWidget(m_summaryLabel, 0, 1);
    grid->addWidget(new QLabel(tr("请选择打印机"), this), 1, 0);
    grid->addWidget(m_printerCombo, 1, 1);
    grid->addWidget(new QLabel(tr("请选择模板"), this), 2, 0);
    grid->addWidget(m_templateCombo, 2, 1);
    grid->addWidget(new QLabel(tr("打印机设置"), this), 3, 0);
    grid->addWidget(m_rotateButton, 3, 1);
    grid->addWidget(m_checkStatusBox, 4, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addSpacing(30);
    buttons->addWidget(m_printButton);
    buttons->addStretch();

    auto *main = new QVBoxLayout(this);
    // No outer margin, so the title bar reaches the window's edges; the grid brings its own 30
    // pixels at the left and right.
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(m_titleBar);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSpacing(15);
}

// Each row gives an id, a name and a default flag. Without a database the list stays empty.
void PrintBillDialog::fillTemplates()
{
    if (!m_database)
        return;
    int chosen = -1;
    for (const QList<QVariant> &row : m_database->printDialogTemplates()) {
        // The id travels as the item's data, so the chosen template can be told by it and not by
        // its name, which need not be unique.
        m_templateCombo->addItem(row.value(1).toString(), row.value(0).toInt());
        if (row.value(2).toBool())
            chosen = m_templateCombo->count() - 1; // a later default wins
    }
    // With no row flagged as default the first template is chosen. If the rows at 1 and 3 are both
    // flagged, 3 is chosen.
    if (m_templateCombo->count() > 0)
        m_templateCombo->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

void PrintBillDialog::fillPrinters()
{
    // The remembered printer is there at once (a run started before the list
    // comes prints on it); the print system's list replaces it when the
    // print server answers, asked off the window's thread.
    const QString saved = JsonConfig::instance()
                              ->value(QStringLiteral("printer"), QStringLiteral("printer_name"),
                                      QString())
                              .toString();
    if (!saved.isEmpty())
        m_printerCombo->addItem(saved);
    // The saved name is captured by value because the answer can come after this function has
    // returned.
    PrinterCatalogue::list(this, [this, saved](const PrinterCatalogue::Listing &listing) {
        // Without a list the combo box is left alone, so the remembered printer can still be
        // chosen. The reason goes to the log, the combo box's tooltip and a tip at the print
        // button.
        if (!listing.answered) {
            const QString why = listing.unanswered
                                    ? tr("打印服务器无应答，未能读取打印机列表。")
                                    : tr("未能连接打印服务器，未能读取打印机列表。");
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印机操作] ") + why);
            m_printerCombo->setToolTip(why);
            showTip(m_printButton, why);
            return;
        }
        // Filling the list calls no slot (the choice is not written back).
        const QSignalBlocker blocker(m_printerCombo);
        // Removes the reason an earlier failed listing may have left.
        m_printerCombo->setToolTip(QString());
        // Clearing also drops the remembered name put in above. If the listing does not have it,
        // the first listed printer ends up selected, while config.json keeps the saved name
        // because the signals are blocked.
        m_printerCombo->clear();
        for (const QString &name : listing.names) {
            m_printerCombo->addItem(name);
            if (name == saved)
                m_printerCombo->setCurrentIndex(m_printerCombo->count() - 1);
        }
        // The system's default printer counts only when no choice was saved. In a combo box that
        // is not editable, a name missing from the list changes nothing.
        if (saved.isEmpty())
            m_printerCombo->setCurrentText(listing.defaultName);
    });
}

void PrintBillDialog::setOrderCounts(int selected, int withWaybill)
{
    // For 5 selected orders of which 3 have a waybill number the label reads "已选5条订单，3条获取运单号成功".
    m_summaryLabel->setText(tr("已选%1条订单，%2条获取运单号成功").arg(selected).arg(withWaybill));
}

void PrintBillDialog::setPrintButtonEnabled(bool enabled)
{
    m_printButton->setEnabled(enabled);
}

void PrintBillDialog::slotComboboxChanged(const QString &text)
{
    m_printButton->setEnabled(true);
    // config.json remembers the printer where it holds the key; a choice the
    // file could not take (a full disk) lasts only until the program ends,
    // and the clerk is told so.
    JsonConfig *config = JsonConfig::instance();
    // Looked up before the write, so it tells what the file's settings held before this choice. A
    // missing "printer" object reads as an empty one and gives false.
    const bool remembered = config->object()
                                .value(QStringLiteral("printer"))
                                .toObject()
                                .contains(QStringLiteral("printer_name"));
    // setValue() stands first in the condition so that the write is tried in either case; the
    // lookup only decides whether a failure is shown to the clerk.
    if (!config->setValue(QStringLiteral("printer"), QStringLiteral("printer_name"), text,
                          JsonConfig::filePath())
        && remembered) {
        message_box::information(
            this, tr("提示"),
            tr("所选打印机没能保存到配置文件，本次仍使用它；程序下次启动后需要重新选择。请检查磁盘空间。"),
            tr("确定"));
    }
}

// The reply's content is not used; the constructor connects this slot to finishedNetWork.
void PrintBillDialog::slot_networkFinished(const QByteArray &)
{
}

// A network error is only logged here: no message appears, and the print button keeps its state.
void PrintBillDialog::slot_networkError(const QString &text)
{
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("网络异常, ") + text);
}

// The text is kept in m_tips even when there is no anchor to show it at, so a tip without a widget
// is still recorded.
void PrintBillDialog::showTip(QWidget *anchor, const QString &text)
{
    m_tips << text;
    if (!anchor)
        return;
    QPalette tipPalette = QToolTip::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        tipPalette.setBrush(group, QPalette::ToolTipText, QBrush(Qt::red, Qt::SolidPattern));
    // QToolTip has one palette for the whole application, so tooltips shown later have the red
    // text too.
    QToolTip::setPalette(tipPalette);
    // geometry() is in the coordinates of the anchor's parent while mapToGlobal() is the dialog's,
    // so the anchor has to be a direct child of the dialog for the tip to appear just below it.
    QToolTip::showText(mapToGlobal(anchor->geometry().bottomLeft()), text);
}

void PrintBillDialog::paintEvent(QPaintEvent *event)
{
    // The base class paints first so that the frame lies on top. The title bar's height is passed
    // along, or 0 while there is no title bar.
    QDialog::paintEvent(event);
    paintDialogFrame(this, m_titleBar ? m_titleBar->height() : 0, DialogFrameEdges::PrintDialog);
}
