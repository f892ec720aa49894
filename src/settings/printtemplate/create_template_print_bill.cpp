/*
 * Builds the template form in code, fills it from a stored row and turns its fields into a record.
 * Submitting checks the name and emits signalCommit; the receiver then calls buildTemplateRecord.
 * The picker reports a chosen type through slotTempName, which may suggest a name and adjust the
 * hide panel. The designer and the enlarged picture are overlays on the form, sized by hand in
 * resizeEvent. The designer's two result strings live in m_second and m_third until they go into
 * the record, and a newly reported type clears them.
 */
#include "create_template_print_bill.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "PrintTempTypeWidget.h"
#include "PrintTemplateTypes.h"
#include "QKXCustom.h"
#include "QKXHideInfo.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Tiles.h"

namespace {

const QString kNewTemplateButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}QPushButton:pressed{background:white;"
    "color:#1c81db;}");
const QString kNewTemplateScrollStyle =
    QStringLiteral("QScrollBar{background:white;border-left:1px solid #d7d7d7;}"
                   "QScrollBar::handle{background:#dbdbdb;border-radius:3px;}"
                   "QScrollBar::handle:hover{background:#d0d0d0;}"
                   "QScrollBar::add-line,QScrollBar::sub-line{height:0px;width:0px;}");
const QString kCustomTemplateKey = QStringLiteral("wmz_210_mother_bill_01");

// With a resizable widget the contents fill the viewport, and scroll bars appear only once the
// viewport is smaller than the contents' minimum size.
QScrollArea *makeScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->verticalScrollBar()->setStyleSheet(kNewTemplateScrollStyle);
    area->horizontalScrollBar()->setStyleSheet(kNewTemplateScrollStyle);
    return area;
}

QLabel *requiredStar(QWidget *parent)
{
    auto *star = new QLabel(QStringLiteral("*"), parent);
    star->setStyleSheet(QStringLiteral("color:red;"));
    return star;
}

} // namespace

create_template_print_bill::create_template_print_bill(QWidget *parent) : QWidget(parent)
{
    // The opaque white background hides whatever lies beneath the form.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_scroll = makeScrollArea(this);
    // Created without a parent; m_scroll->setWidget below takes ownership.
    m_contents = new QWidget;
    m_contents->setAutoFillBackground(true);
    m_contents->setPalette(pal);

    m_name = new CLineEdit(m_contents);
    m_name->setObjectName(QStringLiteral("templateName"));
    m_remark = new CLineEdit(m_contents);
    m_remark->setObjectName(QStringLiteral("templateRemark"));
    // Hidden and in no layout, yet still needed: it carries the bill remark from loadTemplateRow
    // to buildTemplateRecord.
    m_billRemark = new CLineEdit(this);
    m_billRemark->setObjectName(QStringLiteral("billRemark"));
    m_billRemark->hide();
    m_yes = new QRadioButton(tr("是"), m_contents);
    m_no = new QRadioButton(tr("否"), m_contents);
    m_ok = new QPushButton(tr("提交"), m_contents);
    m_back = new QPushButton(tr("< 返回"), m_contents);
    m_custom = new QPushButton(tr("自定义"), m_contents);
    m_picker = new PrintTempTypeWidget(m_contents);
    GlobalData *global = GlobalData::instance();
    // Any one of the three conditions raises the minimum height from 240 to 520. A larger size
    // hint wins in both cases, so a hint of 600 gives 600.
    const bool customRow = global->printTemplateKeys.contains(kCustomTemplateKey)
                           || global->hasFeature(6) || global->hasFeature(5);
    // Never lower than its own rows need: the thumbnails have a fixed size
    // and would be cut off at the bottom.
    m_picker->setMinimumSize(180, qMax(customRow ? 520 : 240, m_picker->minimumSizeHint().height()));

    m_name->setMaxLength(20);
    m_name->setPlaceholderText(tr("请输入模板名称"));
    m_remark->setMaxLength(50);
    m_remark->setPlaceholderText(tr("请输入备注"));
    m_billRemark->setMaxLength(50);
    m_billRemark->setPlaceholderText(tr("默认备注统一打印在面单备注栏"));
    // Both radio buttons have m_contents as parent, so Qt keeps them exclusive: checking m_no in
    // loadTemplateRow unchecks m_yes.
    m_yes->setChecked(true);
    m_no->setChecked(false);
    // An image that fails to load has an empty size, and the buttons then fall back to 126 x 38.
    const QSize buttonSize = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    for (QPushButton *button : {m_ok, m_back, m_custom}) {
        button->setStyleSheet(kNewTemplateButtonStyle);
        button->setFixedSize(buttonSize.isEmpty() ? QSize(126, 38) : buttonSize);
    }
    m_ok->setDefault(true);
    // Runs before the picker's signals are connected, so this initial choice cannot reach
    // slotTempName and fill in a name.
    m_picker->selectType(4, true);

    auto *column = new QVBoxLayout(m_contents);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_back);
    titleRow->addSpacing(20);
    auto *icon = new QLabel(m_contents);
    icon->setPixmap(QPixmap(QStringLiteral(":/show_setting/show_setting/bill_print.png")));
    titleRow->addWidget(icon);
    auto *title = new QLabel(tr("新建面单打印模板"), m_contents);
    title->setStyleSheet(QStringLiteral("color:rgb(37, 131, 216);"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(m_custom);
    titleRow->addSpacing(20);
    titleRow->addWidget(m_ok);
    column->addLayout(titleRow);
    auto *line = new QWidget(m_contents);
    line->setFixedHeight(1);
    // Lets the style sheet paint the background of this bare widget, which serves as the 1-pixel
    // divider.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background-color:lightgray;"));
    column->addWidget(line);

    auto *nameRow = new QHBoxLayout;
    nameRow->addSpacing(30);
    nameRow->addWidget(new QLabel(tr("模板名称"), m_contents));
    nameRow->addWidget(requiredStar(m_contents));
    nameRow->addSpacing(38);
    nameRow->addWidget(m_name);
    nameRow->addStretch();
    column->addLayout(nameRow);
    auto *remarkRow = new QHBoxLayout;
    remarkRow->addSpacing(30);
    remarkRow->addWidget(new QLabel(tr("模板备注"), m_contents));
    // This row has no star, and its wider gap of 50 against 38 in the name row makes up for the
    // star's room.
    remarkRow->addSpacing(50);
    remarkRow->addWidget(m_remark);
    remarkRow->addStretch();
    column->addLayout(remarkRow);
    auto *defaultRow = new QHBoxLayout;
    defaultRow->addSpacing(30);
    defaultRow->addWidget(new QLabel(tr("设置默认模板"), m_contents));
    defaultRow->addWidget(requiredStar(m_contents));
    defaultRow->addSpacing(10);
    defaultRow->addWidget(m_yes);
    defaultRow->addSpacing(10);
    defaultRow->addWidget(m_no);
    defaultRow->addStretch();
    column->addLayout(defaultRow);
    auto *typeRow = new QHBoxLayout;
    typeRow->addSpacing(30);
    typeRow->addWidget(new QLabel(tr("选择打印模板"), m_contents));
    typeRow->addWidget(requiredStar(m_contents));
    typeRow->addStretch();
    column->addLayout(typeRow);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(m_picker);
    pickerRow->addStretch();
    column->addLayout(pickerRow);
    m_hidePanel = new QKXHideInfo(m_contents);
    column->addWidget(m_hidePanel);
    column->addSpacing(30);
    column->addStretch();
    m_scroll->setWidget(m_contents);

    connect(m_back, &QPushButton::clicked, this, &create_template_print_bill::on_btn_cancel_clicked);
    connect(m_ok, &QPushButton::clicked, this, &create_template_print_bill::on_btn_ok_clicked);
    connect(m_custom, &QPushButton::clicked, this, &create_template_print_bill::on_btn_custom_clicked);
    // The direct connection runs the submit inside the panel's emit, so the name check and
    // signalCommit are done before the panel continues.
    connect(m_hidePanel, &QKXHideInfo::commitDataSig, this,
            &create_template_print_bill::on_btn_ok_clicked, Qt::DirectConnection);
    connect(m_picker, &PrintTempTypeWidget::signalMagnifyClicked, this,
            &create_template_print_bill::slotMagnifyClicked);
    connect(m_picker, &PrintTempTypeWidget::signalTempName, this,
            &create_template_print_bill::slotTempName);

    // The panel is built from these bits. From then on it holds the live choice, and
    // buildTemplateRecord reads the panel first.
    hideBits = defaultHideBits();
    m_hidePanel->initUi(hideBitTexts(), hideBits);
}

create_template_print_bill::~create_template_print_bill() = default;

void create_template_print_bill::setDatabase(DatabaseOperator *database)
{
    m_hidePanel->setDatabase(database);
}

// An empty name stops the submit: the field gets the focus and a red border, and nothing is
// emitted. The text is not trimmed, so a single space passes.
void create_template_print_bill::on_btn_ok_clicked()
{
    m_hidePanel->askOnHide = false;
    if (m_name->text().isEmpty()) {
        m_name->setFocus();
        m_name->setStyleSheet(QStringLiteral(":focus{border:2px solid #e30920}"));
        return;
    }
    emit signalCommit();
}

// Answer 1 submits first, so a directly connected receiver of signalCommit can still read the form
// before signalClose goes out. Any other answer just closes.
void create_template_print_bill::on_btn_cancel_clicked()
{
    if (message_box::question(this, tr("提示"), tr("是否保存此面单信息？"), tr("取消"), tr("确定")) == 1)
        on_btn_ok_clicked();
    m_hidePanel->askOnHide = false;
    emit signalClose();
}

void create_template_print_bill::card_manager_ui_close() {}

// Only picker types 4 to 6 can be customised; 3 or 7 gets the message and no designer.
void create_template_print_bill::on_btn_custom_clicked()
{
    const int type = m_picker->selectedIndex();
    if (type < 4 || type > 6) {
        message_box::information(this, tr("提示"), tr("只支持匿码150、匿码180、匿码210面单！"), tr("确定"));
        return;
    }
    // The designer receives the present parts, so opening it again continues from the last result.
    m_designer = new QKXCustom(type, m_second, m_third, this);
    m_designerScroll = makeScrollArea(this);
    m_designerScroll->setGeometry(rect());
    // The scroll area takes ownership of the designer, so deleting the area later deletes both.
    m_designerScroll->setWidget(m_designer);
    connect(m_designer, &QKXCustom::QKXclose, this, &create_template_print_bill::sltoQKXcustomWidget);
    m_designerScroll->show();
    m_designerScroll->raise();
}

void create_template_print_bill::slotMagnifyClicked(QString picturePath)
{
    auto *label = new BrowseTemplateLabel(picturePath, this);
    connect(label, &BrowseTemplateLabel::signalClose, this,
            &create_template_print_bill::sltoFreeBrowseWidget);
    label->resize(size());
    label->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = label;
    label->show();
    label->raise();
}

void create_template_print_bill::slotTempName(QString title, int type)
{
    // Only an empty field takes the suggested title, so a typed or loaded name survives a change
    // of type. The suggestion is selected so that typing replaces it.
    if (m_name->text().isEmpty()) {
        m_name->setText(title);
        m_name->setFocus();
        m_name->selectAll();
    }
    if (type == 7) {
        QBitArray bits = m_hidePanel->hideBits();
        // setBit needs an index inside the array. A shorter array is grown first, with the added
        // bits false; kHideBitCount must be at least 40 for bit 39.
        if (bits.size() < kHideBitCount)
            bits.resize(kHideBitCount);
        bits.setBit(36, true);
        for (int bit : {35, 38, 37, 39})
            bits.setBit(bit, false);
        m_hidePanel->setHideBits(bits);
    }
    // The custom parts belong to the type they were designed for, so each reported choice drops
    // them, whatever the type.
    m_second.clear();
    m_third.clear();
}

// Runs from the preview's own signal, so deletion is deferred until the preview's code has
// returned. Clearing the pointer stops resizeEvent from using it.
void create_template_print_bill::sltoFreeBrowseWidget()
{
    if (m_preview)
        m_preview->deleteLater();
    m_preview = nullptr;
}

void create_template_print_bill::sltoQKXcustomWidget(QString secondPart, QString thirdPart)
{
    m_second = secondPart;
    m_third = thirdPart;
    // The designer is the sender of this signal, hence the deferred deletion of its scroll area.
    // Both pointers are cleared at once, since the area takes the designer with it.
    if (m_designer && m_designerScroll) {
        m_designerScroll->deleteLater();
        m_designerScroll = nullptr;
        m_designer = nullptr;
    }
}

// hideInfo is encoded from the same bits as hideBits, so the two agree. createTime is set only
// when editMode is 0; an edit leaves it as the new record has it.
PrintTemplateRecord *create_template_print_bill::buildTemplateRecord()
{
    auto *record = new PrintTemplateRecord;
    record->templateName = m_name->text();
    record->templateRemark = m_remark->text();
    record->isDefault = m_yes->isChecked();
    record->templateType = QString::number(m_picker->selectedIndex());
    if (editMode == 0)
        record->createTime =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    record->hideBits = m_hidePanel ? m_hidePanel->hideBits() : hideBits;
    record->hideInfo = encodeHideBits(record->hideBits);
    record->billRemark = m_billRemark->text();
    record->showPhoneActor = m_hidePanel ? m_hidePanel->phoneActors() : QString();
    record->printCustom2nd = m_second;
    record->printCustom3rd = m_third;
    return record;
}

// Expects a freshly built form. The order lets stored values win: the name is set before the type
// is chosen, so a suggested title cannot replace it, and the hide bits and custom parts come
// after, so slotTempName cannot alter them. value() gives an empty variant for a missing column,
// so short rows are accepted.
void create_template_print_bill::loadTemplateRow(const QList<QVariant> &row)
{
    m_name->setText(row.value(0).toString());
    m_picker->selectType(templateTypeFromName(row.value(1).toString()), true);
    m_remark->setText(row.value(2).toString());
    // Accepts numbers as well as text: "true" gives 0 as an int but true as a bool. For a default
    // template the choice is locked on m_yes, which the constructor checked.
    if (row.value(4).toInt() != 0 || row.value(4).toBool()) {
        m_yes->setEnabled(false);
        m_no->setEnabled(false);
    } else {
        m_no->setChecked(true);
    }
    m_billRemark->setText(row.value(5).toString());
    hideBits = readHideBits(row.value(6).toByteArray());
    if (row.size() > 8)
        m_hidePanel->setPhoneActors(row.at(8).toString());
    m_hidePanel->setHideBits(hideBits);
    // Both parts are loaded or neither: a row of 10 columns has index 9 but not 10 and is skipped.
    if (row.size() > 10) {
        m_second = row.at(9).toString();
        m_third = row.at(10).toString();
    }
}

// Widths up to 100 are ignored, so nothing is laid out at 100 but it is at 101. The form has no
// layout of its own, so the scroll area and any open overlay are fitted here, and the form is
// pinned to its parent's top-left corner.
void create_template_print_bill::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() <= 100)
        return;
    move(0, 0);
    if (m_preview)
        m_preview->resize(size());
    const QRect area(0, 0, width(), height());
    m_scroll->setGeometry(area);
    if (m_designerScroll)
        m_designerScroll->setGeometry(area);
}
