#include "ReceiverHmtWidget.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

ReceiverHmtWidget::ReceiverHmtWidget(int mode, QWidget *parent)
    : ReceiverCountryPanel(mode, parent)
{
    titleWidget = new cvTitleWidget(2, this);
    titleWidget->setTitle(tr("收件人信息"));
    titleWidget->setTitleHeight(265);
    titleWidget->move(0, 0);

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("entryPage"));
    page->setGeometry(24, 0, 416, 265);
    buildFields(page);

    receiverTable = makeReceiverTable({tr("姓名"), tr("公司"), tr("联系方式"), tr("详细地址"),
                                       tr("国家/地区"), tr("邮箱"), tr("邮政编码"), tr("统编号"),
                                       tr("证件类型"), tr("证件号码"), QString()},
                                      {});
    addButton->hide();

    // Filled before the connections: filling runs no country rule.
    fillCountryCombo(countryCombo, {QStringLiteral("HK"), QStringLiteral("TW"),
                                    QStringLiteral("CN"), QStringLiteral("MO")});
    connectCountrySignals();
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverHmtWidget::slot_country_changed);
    connect(pickButton, &QPushButton::clicked, this, &ReceiverHmtWidget::slot_receiver_select);
    connect(addButton, &QPushButton::clicked, this, &ReceiverHmtWidget::slot_add_receiver);
    connect(pasteEdit, &CPlainEdit::parseTextEnabled, this,
            &ReceiverHmtWidget::slot_recognition_receiver);
    connect(nameEdit, &CPromptLineEdit::editingFinished, this,
            &ReceiverHmtWidget::slot_checkReceierName);
    connect(addressEdit, &QTextEdit::textChanged, this, &ReceiverHmtWidget::slot_textChanged);
    resize(440, 265);
}

ReceiverHmtWidget::~ReceiverHmtWidget()
{
    delete receiverTable; // never shown, so nobody else owns it
}

void ReceiverHmtWidget::buildFields(QWidget *page)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 3, 2, 2);
    layout->setSpacing(0);

    pasteEdit = new CPlainEdit(page);
    pasteEdit->setObjectName(QStringLiteral("pasteEdit"));
    pasteEdit->setFixedSize(400, 35);
    pasteEdit->setButtonSize(60, 33);
    const QString pasteTip =
        tr("请输入收件人信息，用空格或逗号分隔，例如：张×，135××××××××，××省××市××区××");
    pasteEdit->setPlaceholderText(pasteTip);
    pasteEdit->setToolTip(pasteTip);
    layout->addWidget(pasteEdit);

    nameEdit = ReceiverLayout::field(page, QStringLiteral("nameEdit"), tr("收件人姓名："), true);
    nameEdit->setMaxLength(50);
    nameEdit->setPlaceholderText(tr("请输入收件人真实姓名"));
    nameEdit->setFixedWidth(english ? 312 : 300);
    pickButton = ReceiverLayout::button(page, QStringLiteral("pickButton"), tr("从通讯录选择"),
                                        english ? 90 : 100);
    layout->addLayout(ReceiverLayout::row({nameEdit, pickButton}));
    layout->addWidget(ReceiverLayout::separator(page));

    countryCombo = makeCountryCombo(page, english);
    QLabel *countryCaption = ReceiverLayout::caption(page, tr("地区"), 40);
    postCodeEdit =
        ReceiverLayout::field(page, QStringLiteral("postCodeEdit"), tr("邮政编码:"), false);
    postCodeEdit->setMaxLength(10);
    postCodeEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[\\s A-Za-z0-9]+$")), postCodeEdit));
    postCodeEdit->setFixedWidth(200);
    layout->addLayout(ReceiverLayout::row(
        {ReceiverLayout::star(page), countryCaption, countryCombo, postCodeEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    phoneEdit = ReceiverLayout::field(page, QStringLiteral("phoneEdit"), tr("联系电话："), true);
    phoneEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("(^[\\/\\+\\-\\s0-9]{1,30}$)"), Qt::CaseSensitive), phoneEdit));
    phoneEdit->setFixedWidth(300);
    layout->addLayout(ReceiverLayout::row({phoneEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    addCompanyRow(page, layout);

    addTaxRow(page, layout, tr("台湾件需要填写公司税号或者身份证号或者护照号码!"));

    QLabel *addressCaption = addAddressRow(page, layout, english);

    if (english) {
        for (QWidget *w :
             {static_cast<QWidget *>(pasteEdit), static_cast<QWidget *>(addressCaption),
              static_cast<QWidget *>(idTypeCombo), static_cast<QWidget *>(idNumberEdit),
              static_cast<QWidget *>(addressEdit), static_cast<QWidget *>(countryCaption),
              static_cast<QWidget *>(countryCombo)})
            ReceiverLayout::useFont(w, 9);
        ReceiverLayout::useFont(pickButton, 8);
        ReceiverLayout::useFont(addButton, 8);
    }
}

ReceiverRules::Entry ReceiverHmtWidget::entry() const
{
    ReceiverRules::Entry e = countryEntry();
    return e;
}

QWidget *ReceiverHmtWidget::fieldWidget(ReceiverRules::Field field) const
{
    return ReceiverCountryPanel::fieldWidget(field);
}

bool ReceiverHmtWidget::validateEntry()
{
    const ReceiverRules::Check check =
        ReceiverRules::checkHmt(entry(), GlobalData::instance()->countries);
    reportCheck(check);
    return check.ok;
}

bool ReceiverHmtWidget::checkDuplicate(QString &key)
{
    if (!validateEntry())
        return false;
    return entryKeyIfNew(entry(), key);
}

void ReceiverHmtWidget::addReceiverRow(const QString &key)
{
    if (key.isEmpty())
        return;
    const ReceiverRules::Entry e = entry();
    appendReceiverRow(key, {e.name, e.company, e.phone, e.address.trimmed(), e.countryText}, 7);
}

void ReceiverHmtWidget::slot_delete_receiver()
{
    removeReceiverRowOf(sender());
}

void ReceiverHmtWidget::saveOrder(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    OrderAddressRecord &r = *record->receiver;
    r.contact = nameEdit->text().trimmed();
    r.company = companyEdit->text().trimmed();
    r.tel = phoneEdit->text().trimmed();
    r.address = addressEdit->toPlainText();
    r.fullAddress = r.address;
    r.countryText = countryCombo->currentText();
    r.country = countryCombo->currentData().toString();
    r.postCode = postCodeEdit->text().isEmpty() ? QStringLiteral("") : postCodeEdit->text();
    r.taxNo = taxNumberEdit->text();
    r.certType =
        idNumberEdit->text().isEmpty() ? QStringLiteral("") : idTypeCombo->currentData().toString();
    r.certNo = idNumberEdit->text();
}

void ReceiverHmtWidget::saveOrderRow(int row, OrderRecord *record)
{
    Q_UNUSED(row)
    saveOrder(record);
}

void ReceiverHmtWidget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    const OrderAddressRecord &r = *record->receiver;
    loadCommonFields(r);
    const int type = indexOfData(idTypeCombo, r.certType);
    idTypeCombo->setCurrentIndex(type >= 0 ? type : 0);
    idNumberEdit->setText(r.certNo);
}

void ReceiverHmtWidget::slot_receiver_select()
{
    if (mode != 0 && mode != 1)
        return;
    if (pickerRunner()(1, this) != 1 || !m_database)
        return;
    const DatabaseOperator::Rows rows = m_database->selectedReceivers();
    if (rows.isEmpty())
        return;
    const QList<QVariant> &row = rows.first();
    nameEdit->setText(row.value(0).toString());
    phoneEdit->setText(row.value(2).toString());
    addressEdit->setPlainText(row.value(3).toString());
    companyEdit->setText(row.value(1).toString());
    selectPickedCountry(countryCombo, row.value(5).toString());
    postCodeEdit->setText(row.value(7).toString());
    if (taxNumberEdit->isEnabled())
        taxNumberEdit->setText(row.value(8).toString());
    const int type = indexOfData(idTypeCombo, row.value(9).toString());
    if (type >= 0)
        idTypeCombo->setCurrentIndex(type);
    if (idNumberEdit->isEnabled())
        idNumberEdit->setText(row.value(10).toString());
}

void ReceiverHmtWidget::slot_recognition_receiver(QString text)
{
    const ReceiverRules::Recognised found = ReceiverRules::recognise(text);
    if (found.hasAddress)
        addressEdit->setPlainText(found.address);
    if (found.hasPhone)
        phoneEdit->setText(found.phone);
    nameEdit->setText(found.name);
}

void ReceiverHmtWidget::slot_country_changed(int index)
{
    const QString code = countryCombo->itemData(index).toString();
    if (code == QLatin1String("TW")) {
        if (!GlobalData::instance()->taiwanNoticeShown) {
            GlobalData::instance()->taiwanNoticeShown = true;
            message_box::information(this, tr("提示"), ReceiverLayout::taiwanNotice(), tr("确定"));
        }
        taxNumberEdit->setEnabled(true);
        taxNumberEdit->setRequired(true);
    } else {
        taxNumberEdit->setEnabled(false);
        taxNumberEdit->setRequired(false);
    }
    const bool mainland = code == QLatin1String("CN");
    idTypeCombo->setEnabled(mainland);
    idNumberEdit->setEnabled(mainland);
}

void ReceiverHmtWidget::slot_textChanged()
{
    limitAddress(false);
}
