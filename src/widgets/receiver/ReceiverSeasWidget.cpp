#include "ReceiverSeasWidget.h"

#include "ReceiverLayout.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char kTabStyle[] =
    "QTabWidget::pane{border:1px solid #969696;background:white;}"
    "QTabBar::tab{height:24px;width:202px;background:#f0f0f0;color:black;border:1px solid #969696;}"
    "QTabBar::tab:selected{background:white;}";

const char kEmailPattern[] = "^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+$";

} // namespace

ReceiverSeasWidget::ReceiverSeasWidget(int mode, QWidget *parent)
    : ReceiverCountryPanel(mode, parent)
{
    titleWidget = new cvTitleWidget(2, this);
    titleWidget->setTitle(tr("收件人信息"));
    titleWidget->setTitleHeight(265);
    titleWidget->move(0, 0);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setGeometry(titleWidget->width(), 0, 410, 265);
    tabWidget->setStyleSheet(QString::fromLatin1(kTabStyle));
    auto *page = new QWidget;
    buildEntryPage(page);
    tabWidget->addTab(page, tr("新增收件人"));
    buildReceiverTable();
    tabWidget->addTab(receiverTable, listTabTitle());
    tabWidget->setCurrentIndex(0);

    fillCountryCombo(countryCombo, {});

    // One receiver shown: no add button, no list tab (the list lives on).
    addButton->hide();
    tabWidget->removeTab(1);

    connect(tabWidget, &QTabWidget::currentChanged, this, &ReceiverSeasWidget::slot_tab_changed);
    connect(pickButton, &QPushButton::clicked, this, &ReceiverSeasWidget::slot_receiver_select);
    connect(addButton, &QPushButton::clicked, this, &ReceiverSeasWidget::slot_add_receiver);
    connectCountrySignals();
    connect(countryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReceiverSeasWidget::slot_country_changed);
    connect(nameEdit, &CPromptLineEdit::textChanged, this,
            &ReceiverSeasWidget::slot_checkReceierName);
    connect(addressEdit, &QTextEdit::textChanged, this, &ReceiverSeasWidget::slot_textChanged);
    connect(companyEdit, &CPromptLineEdit::textChanged, this,
            &ReceiverSeasWidget::ReceiverSeasWidgetFBA);
    resize(titleWidget->width() + 410, 265);
}

void ReceiverSeasWidget::buildEntryPage(QWidget *page)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    nameEdit = ReceiverLayout::field(page, QStringLiteral("nameEdit"), tr("收件人姓名："), true);
    nameEdit->setMaxLength(50);
    nameEdit->setRegExp(QStringLiteral("^[^_]+$"));
    nameEdit->setPlaceholderText(tr("请输入收件人真实姓名"));
    nameEdit->setFixedWidth(english ? 312 : 300);
    pickButton = ReceiverLayout::button(page, QStringLiteral("pickButton"), tr("从通讯录选择"),
                                        english ? 90 : 100);
    layout->addLayout(ReceiverLayout::row({nameEdit, pickButton}));
    layout->addWidget(ReceiverLayout::separator(page));

    countryCombo = makeCountryCombo(page, english);
    if (english)
        countryCombo->view()->setMinimumWidth(120);
    QLabel *countryCaption = ReceiverLayout::caption(page, tr("国家/地区"), english ? 80 : 72);
    postCodeEdit =
        ReceiverLayout::field(page, QStringLiteral("postCodeEdit"), tr("邮政编码:"), true);
    postCodeEdit->setMaxLength(10);
    postCodeEdit->setRegExp(QStringLiteral("^[\\s A-Za-z0-9]+$"));
    postCodeEdit->setFixedWidth(185);
    layout->addLayout(ReceiverLayout::row(
        {ReceiverLayout::star(page), countryCaption, countryCombo, postCodeEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    phoneEdit = ReceiverLayout::field(page, QStringLiteral("phoneEdit"), tr("联系电话："), true);
    phoneEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("(^[\\/\\+\\-\\s0-9]{1,30}$)"), Qt::CaseSensitive), phoneEdit));
    phoneEdit->setFixedWidth(218);
    emailEdit = ReceiverLayout::field(page, QStringLiteral("emailEdit"), tr("邮箱:"), true);
    emailEdit->setRegExp(QString::fromLatin1(kEmailPattern));
    emailEdit->setMaxLength(50);
    emailEdit->setFixedWidth(185);
    layout->addLayout(ReceiverLayout::row({phoneEdit, emailEdit}));
    layout->addWidget(ReceiverLayout::separator(page));

    addCompanyRow(page, layout);
    companyEdit->setRegExp(QStringLiteral("^[^_]+$"));

    addTaxRow(page, layout, tr("需要填写公司税号或者身份证号或者护照号码!"));

    QLabel *addressCaption = addAddressRow(page, layout, english);

    if (english) {
        for (QWidget *w :
             {static_cast<QWidget *>(addressCaption), static_cast<QWidget *>(addressEdit),
              static_cast<QWidget *>(countryCaption), static_cast<QWidget *>(countryCombo),
              static_cast<QWidget *>(idTypeCombo), static_cast<QWidget *>(idNumberEdit)})
            ReceiverLayout::useFont(w, 9);
        ReceiverLayout::useFont(pickButton, 8);
        ReceiverLayout::useFont(addButton, 8);
    }
}

void ReceiverSeasWidget::buildReceiverTable()
{
    receiverTable = makeReceiverTable({tr("姓名"), tr("公司"), tr("联系方式"), tr("详细地址"),
                                       tr("国家/地区"), tr("邮箱"), tr("邮政编码"), tr("统编号"),
                                       tr("证件类型"), tr("证件号码"), QString()},
                                      {52, 78, 110, 115, 120, 70, 100, 50, 30, 70, 50});
}

ReceiverRules::Entry ReceiverSeasWidget::entry() const
{
    ReceiverRules::Entry e = countryEntry();
    e.email = emailEdit->text();
    return e;
}

QWidget *ReceiverSeasWidget::fieldWidget(ReceiverRules::Field field) const
{
    if (field == ReceiverRules::Field::Email)
        return emailEdit;
    return ReceiverCountryPanel::fieldWidget(field);
}

bool ReceiverSeasWidget::validateEntry()
{
    const ReceiverRules::Check check =
        ReceiverRules::checkSeas(entry(), GlobalData::instance()->countries);
    reportCheck(check);
    return check.ok;
}

bool ReceiverSeasWidget::checkDuplicate(QString &key)
{
    if (!validateEntry())
        return false;
    const ReceiverRules::Entry e = entry();
    key = ReceiverRules::receiverKey(e.name, e.phone, e.address);
    // The one listed row is the entry's own: a repeated check (a save that
    // failed later) may list it again.
    return true;
}

void ReceiverSeasWidget::addReceiverRow(const QString &key)
{
    if (key.isEmpty())
        return;
    const ReceiverRules::Entry e = entry();
    appendReceiverRow(
        key, {e.name, e.company, e.phone, e.address.trimmed(), e.countryText, e.email, e.postCode},
        7);
    retitleListTab();
}

void ReceiverSeasWidget::slot_delete_receiver()
{
    removeReceiverRowOf(sender());
    retitleListTab();
}

void ReceiverSeasWidget::slot_tab_changed(int index)
{
    tabWidget->setCurrentIndex(index);
}

void ReceiverSeasWidget::saveOrder(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    OrderAddressRecord &r = *record->receiver;
    r.contact = nameEdit->text();
    r.company = companyEdit->text();
    r.tel = phoneEdit->text();
    r.fullAddress = addressEdit->toPlainText();
    r.address = r.fullAddress;
    r.countryText = countryCombo->currentText();
    r.country = countryCombo->currentData().toString();
    r.mail = emailEdit->text();
    r.postCode = postCodeEdit->text();
    r.taxNo = taxNumberEdit->isEnabled() ? taxNumberEdit->text() : QStringLiteral("");
    r.certType =
        idNumberEdit->text().isEmpty() ? QStringLiteral("") : idTypeCombo->currentData().toString();
    r.certNo = idNumberEdit->text();
    setRegionsFromAddress(r);
}

void ReceiverSeasWidget::saveOrderRow(int row, OrderRecord *record)
{
    if (!record || !record->receiver || row < 0 || row >= receiverTable->rowCount())
        return;
    OrderAddressRecord &r = *record->receiver;
    readListedReceiver(row, r);
    r.countryText = countryCombo->currentText();
    r.country = countryCombo->currentData().toString();
    r.mail = receiverCell(row, 5);
    r.postCode = receiverCell(row, 6);
    r.taxNo = taxNumberEdit->text();
    r.certType =
        idNumberEdit->text().isEmpty() ? QStringLiteral("") : idTypeCombo->currentData().toString();
    r.certNo = idNumberEdit->text();
}

void ReceiverSeasWidget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->receiver)
        return;
    const OrderAddressRecord &r = *record->receiver;
    loadCommonFields(r);
    emailEdit->setText(r.mail);
    if (!r.taxNo.isEmpty())
        taxNumberEdit->setEnabled(true);
    const int type = indexOfData(idTypeCombo, r.certType);
    idTypeCombo->setCurrentIndex(type >= 0 ? type : 0);
    idNumberEdit->setText(r.certNo);
}

void ReceiverSeasWidget::slot_receiver_select()
{
    if (mode != 0 && mode != 1)
        return;
    if (pickerRunner()(1, this) != 1 || !m_database)
        return;
    const DatabaseOperator::Rows rows = m_database->selectedReceivers();
    if (rows.isEmpty())
        return;
    const QList<QVariant> &row = rows.first();
    nameEdit->setText(row.value(0).toString().remove(QLatin1Char('_')));
    phoneEdit->setText(row.value(2).toString());
    addressEdit->setPlainText(row.value(3).toString());
    companyEdit->setText(row.value(1).toString().remove(QLatin1Char('_')));
    selectPickedCountry(countryCombo, row.value(5).toString());
    emailEdit->setText(row.value(6).toString());
    postCodeEdit->setText(row.value(7).toString());
    if (taxNumberEdit->isEnabled())
        taxNumberEdit->setText(row.value(8).toString());
    const int type = indexOfData(idTypeCombo, row.value(9).toString());
    if (type >= 0)
        idTypeCombo->setCurrentIndex(type);
    if (idNumberEdit->isEnabled())
        idNumberEdit->setText(row.value(10).toString());
}

void ReceiverSeasWidget::slot_recognition_receiver(QString text)
{
    const ReceiverRules::SeasRecognised found = ReceiverRules::recogniseSeas(text);
    if (!found.found)
        return;
    nameEdit->setText(found.name);
    phoneEdit->setText(found.phone);
    addressEdit->setPlainText(found.address);
}

void ReceiverSeasWidget::slot_country_changed(int index)
{
    const QString code = countryCombo->itemData(index).toString();
    const bool mainland = code == QLatin1String("CN");
    idTypeCombo->setEnabled(mainland);
    idNumberEdit->setEnabled(mainland);
    if (code != QLatin1String("TW") && code != QLatin1String("IN")) {
        emit ReceiverSeasWidgetFBA();
        return;
    }
    if (code == QLatin1String("TW") && !GlobalData::instance()->taiwanNoticeShown) {
        GlobalData::instance()->taiwanNoticeShown = true;
        message_box::information(this, tr("提示"), ReceiverLayout::taiwanNotice(), tr("确定"));
    }
    taxNumberEdit->setEnabled(true);
    taxNumberEdit->setRequired(true);
}

void ReceiverSeasWidget::slot_textChanged()
{
    limitAddress(true);
    emit ReceiverSeasWidgetFBA();
}
