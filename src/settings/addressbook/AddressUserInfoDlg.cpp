/*
 * Builds and runs the entry form of the address book, in one variant for senders and one for
 * receivers. setupUi creates the widgets and has to run before loadRecord, which fills them from a
 * stored entry. The shared state is record: loadRecord copies the entry into it, slotOK writes the
 * edits over it, and each variant's addressInfo adds its extra row. slotOK checks the fields in a
 * fixed order, stops at the first refusal and looks for duplicates last. An entry that passes goes
 * to the page under a busy overlay, or simply accepts the dialog when no page is set.
 */
#include "AddressUserInfoDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolTip>
#include <QVBoxLayout>

#include "AddressBookBase.h"
#include "AddressBookRules.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/DatabaseOperator.h"
#include "widgets/address/AddressParser.h"

namespace {
const QString kFocusStyleA =
    QStringLiteral("QLineEdit:focus { border-width: 2px;  border-color: #995555; }");
const QString kRedStar = QStringLiteral("<font color='red'>*</font>");
// The stored country name of an item; its text may carry the code (English).
constexpr int kCountryNameRole = Qt::UserRole + 1;
const QString kListedCharacters = QStringLiteral("~!@#Y%&*;[]/()");
const QString kDialogButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}QPushButton:hover{"
    "background-color:#1c81db;color:white;}QPushButton:pressed{background:white;color:#1c81db;}");

// The property marks the labels that alignFirstColumn brings to one width; labels without it keep
// their own size.
QLabel *fieldLabel(const QString &text, QWidget *parent, bool firstColumn)
{
    auto *label = new QLabel(text, parent);
    if (firstColumn)
        label->setProperty("firstColumn", true);
    return label;
}

// The first-column labels share one width: 80 pixels (120 in English), or
// the widest label's text when a font needs more.
void alignFirstColumn(QWidget *dialog)
{
    // The fixed number is a lower limit. With hints of 60 and 96 pixels the column becomes 96, but
    // in English it stays at 120.
    int width = GlobalData::instance()->isEnglish() ? 120 : 80;
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->property("firstColumn").toBool())
            width = std::max(width, label->sizeHint().width());
    // A second pass, because the width is final only after every marked label has been measured.
    for (QLabel *label : labels)
        if (label->property("firstColumn").toBool())
            label->setFixedWidth(width);
}
} // namespace

AddressUserInfoDlgBase::AddressUserInfoDlgBase(int type, QWidget *parent)
    : QDialog(parent), addressType(type)
{
    setWindowTitle(QStringLiteral("Create User Information"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    setAutoFillBackground(true);
    // Created before the form's other widgets, so they would stack above it; slotOK raises it
    // before showing it.
    m_busyOverlay = new WaitLoadingWidget(this);
    m_busyOverlay->hide();
}

AddressUserInfoDlgBase::~AddressUserInfoDlgBase()
{
    // The overlay is a child of the dialog and is deleted only by the base destructors, so the
    // pointer is still valid here.
    m_busyOverlay->stopAnimation();
    m_busyOverlay->hide();
}

// Calls the virtual nameLabelText and createExtraRow, so it cannot run from the base constructor,
// where the derived overrides are not yet in place. It installs the dialog's layout and is meant
// for one call per form.
void AddressUserInfoDlgBase::setupUi(const QString &iconPath, const QString &title)
{
    auto *titleBar = new TitleBar(iconPath, title, this);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QString(), QString());

    recognitionLine = new SearchLine(this);
    recognitionLine->setObjectName(QStringLiteral("recognitionLine"));
    recognitionLine->setPlaceholderAndButtonText(tr("输入格式为：张三，135××××××××，××省××市"),
                                                 tr("识别"));
    recognitionLine->setButtonOutlineStyle();
    connect(recognitionLine, &SearchLine::signalStartSearch, this,
            &AddressUserInfoDlgBase::slotRecognition);

    // A maxLength of 0 leaves the line edit's own limit in place; the phone and post code edits
    // are bounded by their validators instead.
    const auto edit = [this](const char *name, int maxLength, bool focusA,
                             const QString &placeholder) {
        auto *e = new CLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        if (focusA)
            e->setStyleSheet(kFocusStyleA);
        if (!placeholder.isEmpty())
            e->setPlaceholderText(placeholder);
        return e;
    };
    nameEdit = edit("nameEdit", 20, true, QString());
    companyEdit = edit("companyEdit", 50, false, QString());
    phoneEdit = edit("phoneEdit", 0, true, QString());
    // Typing is limited to digits, spaces, slashes, plus and minus signs, 30 characters at the
    // most.
    phoneEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(^[\\/\\+\\-\\ 0-9]{1,30}$)")), phoneEdit));
    addressEdit = edit("addressEdit", 150, true, tr("必须大于8个字符。"));
    remarkEdit = edit("remarkEdit", 50, true, QString());
    emailEdit = edit("emailEdit", 0, false, tr("请输入邮箱"));
    postCodeEdit = edit("postCodeEdit", 0, false, tr("请输入邮政编码"));
    // Letters, digits and hyphens, up to 16 characters, so post codes that contain letters can be
    // typed.
    postCodeEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(^[0-9a-zA-Z-]{1,16})")), postCodeEdit));
    serialEdit = edit("serialEdit", 64, true, tr("需要填写公司税号或身份证号或护照号"));
    countryCombo = new BaseComboBox(this);
    countryCombo->setObjectName(QStringLiteral("countryCombo"));
    countryCombo->setStyleSheet(
        QStringLiteral(
            "QComboBox{background:white;border:1px solid #e5e5e5;padding:3px;padding-left:5px;min-width:6em;}"
            "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
            "border-top-right-radius:3px;border-bottom-right-radius:3px;}"
            "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
        + Styles::comboPopupItems());
    // The map is keyed by country name, so the items come in key order. The mapped value goes into
    // the default user role and, in English, into brackets after the name.
    const QMap<QString, QString> &countries = GlobalData::instance()->countries;
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
        countryCombo->addItem(GlobalData::instance()->isEnglish()
                                  ? it.key() + QLatin1Char('(') + it.value() + QLatin1Char(')')
                                  : it.key(),
                              it.value());
        // The plain name gets its own role because loadRecord, slotOK and slotCountryChanged work
        // with the name, which the English item text no longer equals.
        countryCombo->setItemData(countryCombo->count() - 1, it.key(), kCountryNameRole);
    }

    postCodeLabel = new QLabel(tr("邮政编码"), this);
    postCodeLabel->setObjectName(QStringLiteral("postCodeLabel"));

    okButton = new QPushButton(tr("确定"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    const QSize buttonSize =
        QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    for (QPushButton *button : {okButton, cancelButton}) {
        button->setStyleSheet(kDialogButtonStyle);
        // A pixmap that fails to load has an empty size; the buttons then fall back to 80 by 30
        // pixels.
        if (!buttonSize.isEmpty())
            button->setFixedSize(buttonSize);
        else
            button->setFixedSize(80, 30);
    }

    auto *form = new QVBoxLayout;
    form->setSpacing(15);
    form->setContentsMargins(30, 20, 30, 20);
    form->addWidget(recognitionLine);
    // Puts the widgets side by side in the order given. They already have the dialog as parent, so
    // the layout only positions them.
    const auto row = [form](std::initializer_list<QWidget *> widgets) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : widgets)
            line->addWidget(w);
        form->addLayout(line);
    };
    setMinimumWidth(560);
    row({fieldLabel(nameLabelText(), this, true), nameEdit, fieldLabel(tr("公司名称"), this, false),
         companyEdit});
    row({fieldLabel(tr("联系电话 ") + kRedStar, this, true), phoneEdit});
    row({fieldLabel(tr("邮箱"), this, true), emailEdit});
    row({fieldLabel(tr("国家/地区 ") + kRedStar, this, true), countryCombo, postCodeLabel,
         postCodeEdit});
    row({fieldLabel(tr("详细地址 ") + kRedStar, this, true), addressEdit});
    row({fieldLabel(tr("备注"), this, true), remarkEdit});
    row({fieldLabel(tr("统编号"), this, true), serialEdit});
    // The variant may return null for no extra row; otherwise the form layout takes ownership of
    // the returned one.
    if (QHBoxLayout *extra = createExtraRow())
        form->addLayout(extra);

    // Runs after all rows exist, since it finds the labels among the dialog's children. The
    // sender's extra label carries no mark and keeps its fixed 130 pixels.
    alignFirstColumn(this);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(100, 30, 100, 30);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &AddressUserInfoDlgBase::slotOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::close);
    // Connected after the combo is filled, so adding the items does not trigger it. A later change
    // of index does, including one made by loadRecord.
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                slotCountryChanged(countryCombo->itemData(index, kCountryNameRole).toString());
            });
}

// Name, company, phone, address and remark are set only when the entry has a value, so an empty
// one leaves the text already in the edit. Email, post code and serial are always overwritten,
// even with nothing.
void AddressUserInfoDlgBase::loadRecord(const sAddressInfo &info)
{
    if (!info.addresser_name.isEmpty())
        nameEdit->setText(info.addresser_name);
    if (!info.compant.isEmpty())
        companyEdit->setText(info.compant);
    if (!info.mobile.isEmpty())
        phoneEdit->setText(info.mobile);
    // Entries without street_info show their address instead; slotOK later stores one text in both
    // fields.
    const QString street = info.street_info.isEmpty() ? info.address : info.street_info;
    if (!street.isEmpty())
        addressEdit->setText(street);
    if (!info.remark.isEmpty())
        remarkEdit->setText(info.remark);
    emailEdit->setText(info.email);
    postCodeEdit->setText(info.post_code);
    serialEdit->setText(info.serial_code);
    if (!info.country_name.isEmpty()) {
        // A country name that is not in the list leaves the current selection as it is.
        const int index = countryCombo->findData(info.country_name, kCountryNameRole);
        if (index >= 0)
            countryCombo->setCurrentIndex(index);
    }
    loadExtraFields(info);
    // Keeps the whole entry, so that values the form does not show are still in record when slotOK
    // overwrites the shown ones.
    record = info;
}

sAddressInfo AddressUserInfoDlgBase::addressInfo()
{
    return record;
}

// The new style sheet replaces the edit's earlier one. The placeholder is visible only while the
// edit is empty, so a caller refusing a non-empty text has to clear it first.
void AddressUserInfoDlgBase::markError(QLineEdit *edit, const QString &placeholder)
{
    edit->setFocus();
    edit->setStyleSheet(QStringLiteral(":focus{border:2px solid #e30920}"));
    edit->setPlaceholderText(placeholder);
}

// Returns true when the text may stay. A refused text is cleared, because the reason is given as
// placeholder and would otherwise be hidden behind it.
bool AddressUserInfoDlgBase::validateEdit(QLineEdit *edit, const QString &characters)
{
    switch (AddressBookRules::classifyText(edit->text(), characters)) {
    case 1:
        edit->clear();
        edit->setPlaceholderText(tr("不能为空!"));
        return false;
    case 2:
        edit->clear();
        edit->setPlaceholderText(tr("不能全为数字！"));
        return false;
    default:
        return true;
    }
}

// Compares the texts as they stand in the edits, not those in record, within the entries of this
// form's address type.
int AddressUserInfoDlgBase::checkDuplicate(QLineEdit *name, QLineEdit *phone, QLineEdit *address)
{
    if (!name || !phone || !address)
        return 1;
    if (name->text().isEmpty() || phone->text().isEmpty() || address->text().isEmpty())
        return 2;
    // Without a database nothing can be looked up, and the entry counts as having no duplicate.
    if (!database)
        return 4;
    const QVector<int> ids =
        database->findAddressDuplicates(name->text(), phone->text(), address->text(), addressType);
    if (ids.isEmpty())
        return 4;
    // An entry being edited finds itself. With editSeqId 7, a result that starts with 7 gives 4,
    // and one that starts with 3 gives 3.
    if (mode == 1 && ids.first() == editSeqId)
        return 4;
    return 3;
}

// Fills record before any check, so after a refusal it already holds the refused values; the next
// OK overwrites them.
void AddressUserInfoDlgBase::slotOK()
{
    record.compant = companyEdit->text();
    record.addresser_name = nameEdit->text();
    // The form has a single phone edit, and both number fields receive its text.
    record.phone = phoneEdit->text();
    record.mobile = phoneEdit->text();
    record.email = emailEdit->text().trimmed();
    record.post_code = postCodeEdit->text().trimmed();
    // The name as stored, whatever the item shows.
    record.country_name = countryCombo->currentIndex() >= 0
                              ? countryCombo->currentData(kCountryNameRole).toString()
                              : countryCombo->currentText();
    record.serial_code = serialEdit->text().trimmed();
    record.address = addressEdit->text();
    record.remark = remarkEdit->text();
    record.address_type = addressType;
    record.street_info = addressEdit->text();

    if (record.addresser_name.isEmpty()) {
        markError(nameEdit, tr("不能为空"));
        return;
    }
    if (!validateEdit(nameEdit, kListedCharacters))
        return;
    // Measured before the country words are stripped: 8 characters are refused, 9 pass.
    if (record.street_info.size() <= 8) {
        addressEdit->clear();
        markError(addressEdit, tr("地址长度必须大于8个字符。"));
        return;
    }
    if (!validateEdit(addressEdit, kListedCharacters))
        return;
    // The stripped text goes to record and back into the edit, so that checkDuplicate, which reads
    // the edit, searches for the address that will be stored.
    const QString street = AddressBookRules::stripCountryWords(record.street_info);
    record.street_info = street;
    record.address = street;
    addressEdit->setText(street);
    if (record.mobile.isEmpty()) {
        markError(phoneEdit, tr("不能为空"));
        return;
    }
    // The length check has already refused short input, so the address can be empty here only if
    // stripping removed everything.
    if (record.address.isEmpty()) {
        markError(addressEdit, tr("不能为空"));
        return;
    }
    // Only 3 refuses the entry; the other results let it through.
    if (checkDuplicate(nameEdit, phoneEdit, addressEdit) == 3) {
        lastToolTip = tr("存在相同的信息！");
        QPalette tipPalette = QToolTip::palette();
        tipPalette.setColor(QPalette::ToolTipText, Qt::red);
        // This palette is shared by the tool tips of the whole application, so the red text colour
        // is not limited to this one.
        QToolTip::setPalette(tipPalette);
        QToolTip::showText(okButton->mapToGlobal(okButton->rect().bottomLeft()), lastToolTip,
                           okButton);
        return;
    }
    lastToolTip.clear();
    // Called for its effect, not its result: the overrides write the default flag or the identity
    // document into record.
    addressInfo();
    if (!page) {
        accept();
        return;
    }
    // The overlay is in no layout, so it is sized to the dialog each time it is shown.
    m_busyOverlay->setGeometry(0, 0, width(), height());
    m_busyOverlay->raise();
    m_busyOverlay->show();
    m_busyOverlay->startAnimation();
    // The page gets a pointer to a local copy: its changes do not reach record, and the pointer is
    // valid only until saveAddress returns. The dialog stays open and busy afterwards.
    sAddressInfo handed = record;
    page->saveAddress(&handed);
}

void AddressUserInfoDlgBase::hideBusy()
{
    m_busyOverlay->stopAnimation();
    m_busyOverlay->hide();
}

bool AddressUserInfoDlgBase::isBusy() const
{
    // Asks relative to the dialog, so the answer is right even while the dialog itself is not on
    // screen.
    return m_busyOverlay->isVisibleTo(this);
}

void AddressUserInfoDlgBase::slotRecognition()
{
    // sender() is null when the slot is called directly; the form's own line is used then.
    auto *line = qobject_cast<SearchLine *>(sender());
    if (!line)
        line = recognitionLine;
    // The region splitting is handed in as a callback that fills the list recognize gives it.
    const AddressBookRules::Recognized found =
        AddressBookRules::recognize(line->text(), [](const QString &part, QStringList &regions) {
            splitAddressRegions(part, regions);
        });
    // An incomplete result changes none of the edits, so what the clerk typed stays.
    if (found.complete) {
        nameEdit->setText(found.name);
        phoneEdit->setText(found.phone);
        addressEdit->setText(found.address);
    }
    // Reset whether or not the text was recognized, as the search ends here in both cases.
    line->searchRunning = false;
}

// Expects the stored country name, since an item text with the code appended would not match. Only
// label and placeholder change; slotOK saves the text as post_code either way.
void AddressUserInfoDlgBase::slotCountryChanged(const QString &text)
{
    if (text == QStringLiteral("台湾")) {
        postCodeLabel->setText(tr("统编号"));
        postCodeEdit->setPlaceholderText(tr("请输入统编号"));
    } else {
        postCodeLabel->setText(tr("邮政编码"));
        postCodeEdit->setPlaceholderText(tr("请输入邮政编码"));
    }
}

void AddressUserInfoDlgBase::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    // Left, bottom and right edges only, starting 45 pixels down. The last visible column and row
    // are width() - 1 and height() - 1.
    painter.drawLine(0, 45, 0, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, height() - 1, width() - 1, 45);
}

// ---------------------------------------------------------------- sender form

AddressSenderInfoDlg::AddressSenderInfoDlg(int type, QWidget *parent)
    : AddressUserInfoDlgBase(type, parent)
{
}

QString AddressSenderInfoDlg::nameLabelText() const
{
    return tr("寄件人名称") + kRedStar;
}

sAddressInfo AddressSenderInfoDlg::addressInfo()
{
    // Without the extra row there is no radio button, and the entry is not marked as default.
    record.is_default = defaultYes && defaultYes->isChecked();
    return record;
}

QHBoxLayout *AddressSenderInfoDlg::createExtraRow()
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("默认寄件人"), this);
    label->setFixedWidth(130);
    defaultYes = new QRadioButton(tr("是"), this);
    defaultYes->setObjectName(QStringLiteral("defaultYes"));
    // A new sender entry starts as the default one; loadExtraFields changes this for a stored
    // entry.
    defaultYes->setChecked(true);
    defaultNo = new QRadioButton(tr("否"), this);
    defaultNo->setObjectName(QStringLiteral("defaultNo"));
    row->addWidget(label);
    row->addWidget(defaultYes);
    row->addWidget(defaultNo);
    row->addStretch();
    return row;
}

void AddressSenderInfoDlg::loadExtraFields(const sAddressInfo &info)
{
    // The two buttons share a parent and exclude each other, so "no" is set by checking defaultNo;
    // unchecking defaultYes directly would have no effect.
    if (info.is_default)
        defaultYes->setChecked(true);
    else
        defaultNo->setChecked(true);
}

// ---------------------------------------------------------------- receiver form

AddressReceiverInfoDlg::AddressReceiverInfoDlg(int type, QWidget *parent)
    : AddressUserInfoDlgBase(type, parent)
{
}

QString AddressReceiverInfoDlg::nameLabelText() const
{
    return tr("收件人名称 ") + kRedStar;
}

sAddressInfo AddressReceiverInfoDlg::addressInfo()
{
    record.id_number = idNumberEdit ? idNumberEdit->text().trimmed() : QString();
    // With an empty number the type keeps its loaded value: clearing the number of a PASSPORT
    // entry leaves id_type as PASSPORT.
    if (!record.id_number.isEmpty())
        record.id_type = idTypeCombo->currentData().toString();
    return record;
}

QHBoxLayout *AddressReceiverInfoDlg::createExtraRow()
{
    auto *row = new QHBoxLayout;
    idTypeCombo = new QComboBox(this);
    idTypeCombo->setObjectName(QStringLiteral("idTypeCombo"));
    idTypeCombo->setFixedWidth(80);
    // loadExtraFields selects these items by position, 0 for ID and 1 for PASSPORT, so their order
    // has to match it.
    idTypeCombo->addItem(tr("身份证"), QStringLiteral("ID"));
    idTypeCombo->addItem(tr("护照"), QStringLiteral("PASSPORT"));
    idNumberEdit = new QLineEdit(this);
    idNumberEdit->setObjectName(QStringLiteral("idNumberEdit"));
    idNumberEdit->setStyleSheet(
        QStringLiteral("QLineEdit:focus{ border-width: 2px; border-color: #995555;}"));
    idNumberEdit->setPlaceholderText(tr("请填写证件号码"));
    idNumberEdit->setMaxLength(200);
    row->addWidget(idTypeCombo);
    row->addWidget(idNumberEdit);
    return row;
}

void AddressReceiverInfoDlg::loadExtraFields(const sAddressInfo &info)
{
    // Any other type, also an empty one, leaves the selection unchanged.
    if (info.id_type == QLatin1String("ID"))
        idTypeCombo->setCurrentIndex(0);
    else if (info.id_type == QLatin1String("PASSPORT"))
        idTypeCombo->setCurrentIndex(1);
    idNumberEdit->setText(info.id_number);
}
