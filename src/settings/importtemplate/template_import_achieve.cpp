/*
 * Builds the form in which a clerk edits one import template and hands the result to the list
 * page. The form works on up to two records it does not own, a domestic and an overseas one, and
 * the kind radio buttons decide which one every step reads and writes. An uploaded sample file
 * supplies the header titles, which go straight into that record and into the matching grid; 提交
 * checks the input, copies the remaining fields into the record and passes it on as a create or an
 * update. The kind has to be chosen before setTemplates, and releaseRecords has to run before the
 * records are destroyed.
 */
#include "template_import_achieve.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include "QKXOverTemplate.h"
#include "template_import.h"
#include "template_import_gridwidget.h"
#include "common/ClientLog.h"
#include "common/ExcelHeaderMap.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"

namespace {

const QString kTitleButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px;}"
    "QPushButton:hover{background:#1c81db;color:white;}QPushButton:pressed{background:white;color:#1c81db;}");
const QString kFilter = QStringLiteral("excel(*.xls *.xlsx *.csv *.et)");
// Only marked for translation here, because a static array cannot call tr; the text is looked up
// under this class's context when tr(kNoTitle) runs.
const char *const kNoTitle = QT_TRANSLATE_NOOP(
    "template_import_achieve",
    "未能找到标题信息，请确认Excel文件中标题行是否存在（标题行起始必须在第一行且最多不能超过3行）。");

QLabel *sectionBar(const QString &text, QWidget *parent)
{
    auto *bar = new QLabel(text, parent);
    bar->setFixedHeight(30);
    bar->setIndent(15);
    bar->setStyleSheet(QStringLiteral("background: rgb(200,200,200);"));
    return bar;
}

QHBoxLayout *indentedRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(30, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

// The label is rich text so that the star can be red. The caption is escaped first, so a "<" or
// "&" in a translation shows as a character instead of being parsed as markup.
QLabel *starLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(text.toHtmlEscaped() + QStringLiteral("<font color='red'>*</font>"));
    label->setFixedWidth(110);
    return label;
}

} // namespace

template_import_achieve::template_import_achieve(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    setObjectName(QStringLiteral("template_import_achieve"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A child widget does not paint its own background by default; without this the white palette
    // colour would have no effect and the page beneath would show through.
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 8, 10, 0);
    auto *back = new QPushButton(tr("< 返回"), this);
    back->setObjectName(QStringLiteral("backButton"));
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/settings/icon_import.png")));
    auto *title = new QLabel(tr("设置批量导入模板"), this);
    title->setStyleSheet(QStringLiteral("color: rgb(37,131,216);"));
    m_commit = new QPushButton(tr("提交"), this);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setDefault(true);
    const QSize buttonSize =
        QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    for (QPushButton *button : {back, m_commit}) {
        button->setStyleSheet(kTitleButtonStyle);
        if (buttonSize.isValid())
            button->setFixedSize(buttonSize);
        else
            button->setFixedSize(80, 30);
    }
    titleRow->addWidget(back);
    titleRow->addSpacing(20);
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(m_commit);
    layout->addLayout(titleRow);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #d7d7d7;"));
    layout->addWidget(line);

    layout->addWidget(sectionBar(tr("基本信息"), this));
    const QString focusStyle =
        QStringLiteral("QLineEdit:focus { border-width: 2px;  border-color: #995555; }");
    auto *nameRow = indentedRow();
    m_name = new CLineEdit(this);
    m_name->setObjectName(QStringLiteral("templateName"));
    m_name->setMaxLength(20);
    m_name->setPlaceholderText(tr("请输入模板名称"));
    m_name->setStyleSheet(focusStyle);
    m_name->setFixedWidth(300);
    nameRow->addWidget(starLabel(tr("导入模板名称 "), this));
    nameRow->addWidget(m_name);
    nameRow->addStretch();
    layout->addLayout(nameRow);

    auto *remarkRow = indentedRow();
    m_remark = new CLineEdit(this);
    m_remark->setObjectName(QStringLiteral("templateRemark"));
    m_remark->setMaxLength(50);
    m_remark->setPlaceholderText(tr("请输入模板备注"));
    m_remark->setStyleSheet(focusStyle);
    m_remark->setFixedWidth(300);
    auto *remarkLabel = new QLabel(tr("备注"), this);
    remarkLabel->setFixedWidth(110);
    remarkRow->addWidget(remarkLabel);
    remarkRow->addWidget(m_remark);
    remarkRow->addStretch();
    layout->addLayout(remarkRow);

    auto *defaultRow = indentedRow();
    m_yes = new QRadioButton(tr("是"), this);
    m_no = new QRadioButton(tr("否"), this);
    // Radio buttons with the same parent exclude each other unless they are in a group. Without
    // separate groups for this pair and the template kind, choosing 是 would uncheck the chosen
    // kind.
    m_defaultGroup = new QButtonGroup(this);
    m_defaultGroup->addButton(m_yes);
    m_defaultGroup->addButton(m_no);
    m_no->setChecked(true);
    defaultRow->addWidget(starLabel(tr("设置默认模板"), this));
    defaultRow->addWidget(m_yes);
    defaultRow->addWidget(m_no);
    defaultRow->addStretch();
    layout->addLayout(defaultRow);

    auto *rowsRow = indentedRow();
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("headerRows"));
    m_spin->setRange(1, 3);
    // Set before valueChanged is connected below, so the starting value cannot trigger the
    // question about reloading the sample.
    m_spin->setValue(2);
    rowsRow->addWidget(starLabel(tr("表头行数"), this));
    rowsRow->addWidget(m_spin);
    rowsRow->addStretch();
    layout->addLayout(rowsRow);

    auto *kindRow = indentedRow();
    m_domesticKind = new QRadioButton(tr("内地模板(中国内地互寄)"), this);
    m_overseasKind = new QRadioButton(tr("境外件模板(港澳台+海外)"), this);
    m_kindGroup = new QButtonGroup(this);
    m_kindGroup->addButton(m_domesticKind);
    m_kindGroup->addButton(m_overseasKind);
    m_domesticKind->setChecked(true);
    kindRow->addWidget(starLabel(tr("模板属性"), this));
    kindRow->addWidget(m_domesticKind);
    kindRow->addWidget(m_overseasKind);
    kindRow->addStretch();
    layout->addLayout(kindRow);

    layout->addWidget(sectionBar(tr("上传模板文件"), this));
    auto *uploadRow = indentedRow();
    auto *uploadLabel = new QLabel(tr("上传导入模板"), this);
    uploadLabel->setFixedWidth(110);
    m_upload = new QPushButton(tr("上传excel模板"), this);
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_upload->setFixedSize(120, 30);
    m_upload->setStyleSheet(kTitleButtonStyle);
    m_sampleIcon = new QLabel(this);
    m_sampleIcon->setPixmap(QPixmap(QStringLiteral(":/im_export/im_export/tnt_log.png")));
    m_sampleIcon->hide();
    m_sampleName = new hyper_label(this);
    m_sampleName->setObjectName(QStringLiteral("sampleName"));
    m_sampleName->hide();
    uploadRow->addWidget(uploadLabel);
    uploadRow->addWidget(m_upload);
    uploadRow->addWidget(m_sampleIcon);
    uploadRow->addWidget(m_sampleName);
    uploadRow->addStretch();
    layout->addLayout(uploadRow);

    // Both grids start without a parent; makePanel places each one in its panel, which from then
    // on deletes it.
    m_domesticGrid = new template_import_gridwidget(database);
    m_overseasGrid = new QKXOverTemplate(database);
    m_domesticPanel = makePanel(m_domesticGrid, &m_domesticSender);
    m_overseasPanel = makePanel(m_overseasGrid, &m_overseasSender);
    m_overseasPanel->hide();
    layout->addWidget(m_domesticPanel);
    layout->addWidget(m_overseasPanel);
    layout->addStretch();
    // The grid and switch in use have to agree with the checked kind. The domestic button is
    // checked above, so the domestic pair is the starting point; slotTemplateType moves both
    // together later.
    m_grid = m_domesticGrid;
    m_senderSwitch = m_domesticSender;

    connect(back, &QPushButton::clicked, this, &template_import_achieve::on_cancel);
    connect(m_commit, &QPushButton::clicked, this, &template_import_achieve::on_commit);
    connect(m_upload, &QPushButton::clicked, this,
            &template_import_achieve::on_upload_template_xls);
    connect(m_spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &template_import_achieve::slot_spinboxValueChanged);
    // Connected to clicked, which setChecked does not emit. Choosing the kind from code therefore
    // leaves the panels as they are until slotTemplateType is called.
    connect(m_domesticKind, &QRadioButton::clicked, this,
            &template_import_achieve::slotTemplateType);
    connect(m_overseasKind, &QRadioButton::clicked, this,
            &template_import_achieve::slotTemplateType);
    // toggled also fires when code changes the box, so setTemplates has to block it while it loads
    // a record.
    for (QCheckBox *box : {m_domesticSender, m_overseasSender})
        connect(box, &QCheckBox::toggled, this, &template_import_achieve::slot_userDefaultSender);
}

template_import_achieve::~template_import_achieve() = default;

// Builds the bar and the grid area for one template kind. The checkbox is created here and
// returned through senderSwitch, so the caller's member is only usable after this call.
QWidget *template_import_achieve::makePanel(QKXTemplateImport *grid, QCheckBox **senderSwitch)
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(panel);
    bar->setFixedHeight(30);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(200, 200, 200));
    bar->setPalette(pal);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(15, 0, 15, 0);
    barLayout->addWidget(new QLabel(tr("匹配快递单字段"), bar));
    barLayout->addStretch();
    *senderSwitch = new QCheckBox(tr("使用默认寄件人"), bar);
    (*senderSwitch)->setObjectName(QStringLiteral("defaultSenderSwitch"));
    barLayout->addWidget(*senderSwitch);
    layout->addWidget(bar);
    auto *gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(30, 0, 10, 0);
    grid->setParent(panel);
    gridRow->addWidget(grid);
    layout->addLayout(gridRow);
    return panel;
}

bool template_import_achieve::domesticChosen() const
{
    return m_domesticKind->isChecked();
}

// Returns the record of the checked kind. The result is null before setTemplates, after
// releaseRecords, or when that kind was passed as null, so callers test it before writing.
sImportTemplateInfo *template_import_achieve::currentRecord() const
{
    return domesticChosen() ? m_domestic : m_overseas;
}

// Drops the borrowed pointers and unbinds both grids, since each grid was given the address of a
// mapping inside a record. Call it before the owner deletes or replaces the records.
void template_import_achieve::releaseRecords()
{
    m_domestic = nullptr;
    m_overseas = nullptr;
    m_domesticGrid->unbind();
    m_overseasGrid->unbind();
}

// Loads the form from the record of the checked kind, so setTemplateKind comes first. With only an
// overseas record and the domestic button still checked, the current record is null and the
// function returns with no field filled.
void template_import_achieve::setTemplates(sImportTemplateInfo *domestic,
                                           sImportTemplateInfo *overseas)
{
    m_domestic = domestic;
    m_overseas = overseas;
    // Without a domestic record the overseas side is expected to be chosen already, but setChecked
    // did not switch the panels. This call does, and it must precede the use of m_grid and
    // m_senderSwitch below.
    if (!domestic)
        slotTemplateType();
    sImportTemplateInfo *record = currentRecord();
    if (!record)
        return;
    m_name->setText(record->templateName);
    m_remark->setText(record->remark);
    if (!record->userColumnName.isEmpty())
        showSampleFileName(true);
    // Both grids are bound, so that either kind can be prepared.
    if (m_domestic)
        m_domesticGrid->loadTemplate(&m_domestic->mapping);
    if (m_overseas)
        m_overseasGrid->loadTemplate(&m_overseas->mapping);
    {
        // Loading a stored row count is not a change by the clerk. Unblocked, a record with 3
        // header rows would move the box from 2 to 3 and could ask for the file again.
        const QSignalBlocker blocker(m_spin);
        m_spin->setValue(record->mapping.startRow);
    }
    // setChecked emits only when the state changes. Blocking it and calling setDefaultSender
    // directly applies the setting exactly once, whether or not the box was already in that state.
    const QSignalBlocker senderBlocker(m_senderSwitch);
    m_senderSwitch->setChecked(record->mapping.isDefaultShipper);
    m_grid->setDefaultSender(record->mapping.isDefaultShipper, record);
}

void template_import_achieve::setDefaultTemplate(bool isDefault)
{
    (isDefault ? m_yes : m_no)->setChecked(true);
}

// Checks the kind button without switching panels. Passing enabled as false locks both buttons, so
// the clerk cannot move the form to the other record.
void template_import_achieve::setTemplateKind(bool overseas, bool enabled)
{
    (overseas ? m_overseasKind : m_domesticKind)->setChecked(true);
    m_domesticKind->setEnabled(enabled);
    m_overseasKind->setEnabled(enabled);
}

// The name is read from the current record, not from the chosen path. After a file that could not
// be loaded, the label therefore still names the sample the record holds.
void template_import_achieve::showSampleFileName(bool visible)
{
    m_sampleIcon->setVisible(visible);
    m_sampleName->setVisible(visible);
    sImportTemplateInfo *record = currentRecord();
    m_sampleName->setText(record ? record->userColumnName : QString());
}

// Moves the visible panel, the grid and the sender switch to the checked kind in one step; if they
// diverged, a commit would save one kind's grid into the other kind's record.
void template_import_achieve::slotTemplateType()
{
    const bool domestic = domesticChosen();
    m_domesticPanel->setVisible(domestic);
    m_overseasPanel->setVisible(!domestic);
    // The two grid classes differ, so one side is cast to the shared base to give the conditional
    // a common pointer type.
    m_grid = domestic ? static_cast<QKXTemplateImport *>(m_domesticGrid) : m_overseasGrid;
    m_senderSwitch = domestic ? m_domesticSender : m_overseasSender;
    sImportTemplateInfo *record = currentRecord();
    // This text is also what on_upload_template_xls tests, so each kind asks about replacing a
    // sample only when its own record has one.
    m_sampleName->setText(record ? record->userColumnName : QString());
}

void template_import_achieve::showEvent(QShowEvent *event)
{
    if (sImportTemplateInfo *record = currentRecord())
        m_grid->setDefaultSender(m_senderSwitch->isChecked(), record);
    QWidget::showEvent(event);
}

void template_import_achieve::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

// Checks the name in order: blank, forbidden characters, digits only, then already taken. Each
// refusal shows its own message and returns false; the caller must then stop the commit.
bool template_import_achieve::checkInputVaild(CLineEdit *edit)
{
    const QString text = edit->text();
    // Clears the field as well as refusing. The duplicate-name case below does not use it, so
    // there the clerk keeps the text and can amend it.
    const auto refuse = [&](const QString &message) {
        edit->clear();
        edit->setFocus();
        message_box::information(this, tr("提示"), message, tr("确定"));
        return false;
    };
    if (text.trimmed().isEmpty())
        return refuse(tr("不能为空。"));
    static const QString forbidden = QStringLiteral("~!@%^&*/\\?[]()");
    for (const QChar c : text)
        if (forbidden.contains(c))
            return refuse(tr("存在无效的字符!"));
    // A blank name has already been refused, so the loop sees at least one character and true
    // cannot result from empty input. ASCII is compared with 0 to 9 and other characters use
    // isDigit, so both "123" and the full-width "１２３" are refused, while "123a" passes.
    bool allDigits = true;
    for (const QChar c : text)
        allDigits =
            allDigits
            && (c.unicode() < 128 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c.isDigit());
    if (allDigits)
        return refuse(tr("不能全部为数字。"));
    // The query counts every row with the name, including the template's own. It runs only in mode
    // 0, as an edited template that keeps its name would otherwise clash with itself.
    if (editMode != 0 || checkTemplateUnique())
        return true;
    edit->setFocus();
    message_box::information(this, tr("提示"), tr("模板名称已存在。"), tr("确定"));
    return false;
}

bool template_import_achieve::checkTemplateUnique()
{
    if (!m_database)
        return true;
    // Names are stored trimmed: " abc" clashes with "abc".
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select count(*) from order_import_template where template_name = ?;"),
        {m_name->text().trimmed()}, false);
    // Without a result row the name counts as free, as it does without a database, so a failed
    // lookup does not block the commit.
    return rows.isEmpty() || rows.first().value(0).toInt() < 1;
}

// Returns an empty string when the clerk cancels, and then leaves the remembered directory alone.
// Otherwise the folder is kept for next time: "D:/orders/may.xlsx" stores "D:/orders".
QString template_import_achieve::chooseSample()
{
    const QString last = GlobalData::instance()->lastDirectory();
    const QString path = FileDialogs::getOpenFileName(this, QString(), last, kFilter);
    if (!path.isEmpty())
        GlobalData::instance()->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    return path;
}

void template_import_achieve::on_upload_template_xls()
{
    // The buttons are passed as 取消 and 确定, and only result 1, the second one, continues. The
    // question is skipped while no sample name is shown, since there is no matching to lose.
    if (!m_sampleName->text().isEmpty()
        && message_box::question(this, tr("提示"),
                                 tr("如果您重新上传文件需要重新匹配字段，\n是否继续重新上传文件？"),
                                 tr("取消"), tr("确定"))
               != 1)
        return;
    const QString path = chooseSample();
    if (path.isEmpty())
        return;
    load_template_xls(path, true, true);
    showSampleFileName(true);
}

// Reads the header titles of a sample file into the current record. Every check comes before the
// first write, so an unreadable, too short or untitled file leaves the record's earlier name and
// mapping intact.
void template_import_achieve::load_template_xls(const QString &path, bool, bool)
{
    QList<QVariantList> rows;
    if (!libxl_controller::importRows(path, rows)) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("系统设置"),
                   QStringLiteral("[libxl] 导入模板数据失败!"));
        message_box::information(this, tr("导入失败"),
                                 tr("上传文件失败, 请尝试使用更高版本的办公软件！"), tr("确定"));
        return;
    }
    // The file needs at least as many rows as the header claims: with 3 chosen, a file of 2 rows
    // is refused, and the focus moves to the row count so it can be corrected.
    if (rows.size() < m_spin->value()) {
        message_box::information(this, tr("错误"), tr(kNoTitle), tr("确定"));
        m_spin->setFocus();
        return;
    }
    const QMap<int, QString> header = buildExcelHeaderMap(rows, m_spin->value());
    if (header.isEmpty()) {
        message_box::information(this, tr("错误"), tr(kNoTitle), tr("确定"));
        return;
    }
    sImportTemplateInfo *record = currentRecord();
    if (!record)
        return;
    // The record changes here, before 提交. Name, row count and titles are set together because the
    // titles were built for exactly this row count; the grid is then reloaded from the new
    // mapping.
    record->userColumnName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    record->mapping.startRow = m_spin->value();
    record->mapping.columnRelation = header;
    m_grid->loadTemplate(&record->mapping);
}

// Puts back the row count the record was loaded with. The signal is blocked because the change
// would otherwise re-enter slot_spinboxValueChanged and ask the clerk again.
void template_import_achieve::restoreSpin()
{
    const QSignalBlocker blocker(m_spin);
    if (sImportTemplateInfo *record = currentRecord())
        m_spin->setValue(record->mapping.startRow);
}

// The stored titles depend on the row count, so a change needs the sample read again. Going from 2
// to 3 and then declining, or choosing no file, returns the box to 2.
void template_import_achieve::slot_spinboxValueChanged(int)
{
    sImportTemplateInfo *record = currentRecord();
    // Mode 1 asks every time. In mode 0 the count may change freely until a sample has been
    // loaded, because there are no titles yet that it could contradict.
    const bool ask =
        editMode == 1 || (editMode == 0 && record && !record->userColumnName.isEmpty());
    if (!ask)
        return;
    if (message_box::question(this, tr("提示"), tr("改变表头行数需要重新加载模板文件。"),
                              tr("取消"), tr("确定"))
        != 1) {
        restoreSpin();
        return;
    }
    const QString path = chooseSample();
    if (path.isEmpty()) {
        restoreSpin();
        return;
    }
    // The box already holds the new count, which is what the load reads.
    load_template_xls(path, true, true);
    showSampleFileName(true);
}

void template_import_achieve::slot_userDefaultSender(bool on)
{
    m_grid->setDefaultSender(on, currentRecord());
}

// Runs the checks from name to mappings to sample file and stops at the first failure, before the
// record is written. Only a form that passes them all reaches the list page.
void template_import_achieve::on_commit()
{
    // Catches only a completely empty field; a name made of spaces goes on to checkInputVaild,
    // which refuses it.
    if (m_name->text().isEmpty()) {
        m_name->setFocus();
        message_box::information(this, tr("提示"), tr("请输入模板名称!"), tr("确定"));
        m_name->setStyleSheet(QStringLiteral(":focus{border:2px solid #e30920}"));
        m_name->setPlaceholderText(tr("请输入模板名称!"));
        return;
    }
    if (!checkInputVaild(m_name))
        return;
    if (!m_grid->checkMappings()) {
        m_lastHint = tr("必须匹配项不能为空，请匹配字段或填写默认值。");
        // The negative offset puts the hint one button height above 提交, so it does not cover the
        // button.
        QToolTip::showText(m_commit->mapToGlobal(QPoint(0, -m_commit->height())), m_lastHint,
                           m_commit);
        return;
    }
    if (m_grid->headerMap().isEmpty()) {
        message_box::information(this, tr("提示"), tr("请上传excel文件"), tr("确定"));
        return;
    }
    sImportTemplateInfo *record = currentRecord();
    if (!record)
        return;
    // From here the record takes over the form's values. The name is trimmed exactly as in
    // checkTemplateUnique, so the stored text is the one that was compared.
    m_grid->saveTemplate(&record->mapping);
    record->isDefault = m_yes->isChecked();
    record->remark = m_remark->text().trimmed();
    record->templateName = m_name->text().trimmed();
    record->mapping.isDefaultShipper = m_senderSwitch->isChecked();
    // Only ever switched on here; for a domestic template the record keeps the flag it came with.
    if (!domesticChosen())
        record->isOverseasType = true;
    if (!listPage)
        return;
    // An editIndex of -1 means no list row belongs to this record yet, so it is created; any other
    // value updates the template of that row.
    if (listPage->editIndex == -1)
        listPage->postCreateTemplate(record);
    else
        listPage->postUpdateTemplate(record);
}

// Only announces the wish to leave. Closing the form and releasing the records is left to whoever
// receives the signal.
void template_import_achieve::on_cancel()
{
    emit close_sig();
}
