/*
 * Builds and runs the mainland sender form: name, phone, company, address and a remark, with no
 * country, post code, tax or e-mail field. The constructor lays out the rows and connects the pick
 * button. Orders, templates and address-book picks fill the fields, and saveOrder() writes them
 * back. The remark belongs to the order's service record, not to the sender, so it is handled
 * apart from the other values.
 */
#include "sender_widget.h"

#include "SenderPanelParts.h"
#include "SenderRules.h"

#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "widgets/pickers/SelectSender.h"

#include <QPushButton>
#include <QTextEdit>

using namespace SenderPanelParts;

namespace {
}

// Rows sit at fixed positions: y = 0, 41 and 82 at 40 px each, the address from 123 to 198, then
// the remark from 199 to 249, which equals the height passed to addFrame(). A changed height
// shifts everything below it.
sender_widget::sender_widget(QWidget *parent) : SenderAbstractWidget(parent)
{
    addFrame(434, 249);
    titleWidget = new cvTitleWidget(1, this);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleWidget->setTitle(tr("寄件人信息"));
    titleWidget->setTitleHeight(250);
    titleWidget->move(0, 0);

    const int left = titleWidget->width();
    const int lineWidth = 433 - left;
    nameEdit = makeField(this, QStringLiteral("nameEdit"), true, tr("寄件人姓名："),
                         QRect(left, 0, isEnglish() ? 318 : 300, 40));
    pickButton = makePickButton(this, left, 0);
    addSeparator(left, 40, lineWidth, kSeparator);

    phoneEdit = makeField(this, QStringLiteral("phoneEdit"), true, tr("联系电话："),
                          QRect(left, 41, 400, 40));
    phoneEdit->setRegExp(phonePattern());
    addSeparator(left, 81, lineWidth, kSeparator);

    companyEdit = makeField(this, QStringLiteral("companyEdit"), false, tr("公司名称："),
                            QRect(left, 82, 400, 40));
    addSeparator(left, 122, lineWidth, kSeparator);

    addressEdit = makeAddressRow(this, QRect(left, 123, lineWidth, 75), 80);
    addressEdit->setPlaceholderText(tr("请输入至少8位字符的地址。"));
    addressEdit->setStyleSheet(
        QStringLiteral("QTextEdit{border-width:0;border-style:outset;color:#252525;}"));
    addSeparator(left, 198, lineWidth, kSeparator);

    remarkEdit = makeField(this, QStringLiteral("remarkEdit"), false, tr("备注："),
                           QRect(left, 199, 400, 50));
    remarkEdit->setPlaceholderText(tr("输入后将打印在面单备注栏中。"));

    connect(pickButton, &QPushButton::clicked, this, &sender_widget::slot_clicked);
}

// An empty name, an empty phone or a short address gives a verdict without a message, so the moved
// focus is the only feedback.
bool sender_widget::checkInput()
{
    const SenderVerdict verdict = SenderRules::checkMainland(readInput(this));
    if (verdict.ok)
        return true;
    if (!verdict.message.isEmpty())
        showMessage(verdict.message);
    focusField(this, verdict.focus);
    return false;
}

// Without a sender the function returns before the remark is reached, even if the record has a
// service. With a sender but no service, the remark field keeps its text.
void sender_widget::loadOrder(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    nameEdit->setText(record->sender->contact);
    phoneEdit->setText(record->sender->tel);
    companyEdit->setText(record->sender->company);
    if (record->service)
        remarkEdit->setText(record->service->remark);
}

// Fills existing records only and creates neither sender nor service. fullAddress gets the same
// text as address, because this form has no separate region part to put in front.
void sender_widget::saveOrder(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    record->sender->contact = nameEdit->text();
    record->sender->address = addressEdit->toPlainText();
    record->sender->fullAddress = record->sender->address;
    record->sender->tel = phoneEdit->text();
    record->sender->company = companyEdit->text();
    if (record->service)
        record->service->remark = remarkEdit->text();
}

// Replaces the address as well as the other sender fields; an empty value in the template clears
// its field.
void sender_widget::loadTemplate(OrderRecord *record)
{
    if (!record || !record->sender)
        return;
    nameEdit->setText(record->sender->contact);
    addressEdit->setPlainText(record->sender->address);
    phoneEdit->setText(record->sender->tel);
    companyEdit->setText(record->sender->company);
    if (record->service)
        remarkEdit->setText(record->service->remark);
}

// Cancelling changes nothing. A pick replaces the four sender fields and leaves the remark alone,
// since it belongs to the order and not to the contact.
void sender_widget::slot_clicked()
{
    SelectSender picker(this);
    if (picker.exec() != QDialog::Accepted || !picker.hasSelection())
        return;
    nameEdit->setText(picker.selectedName());
    phoneEdit->setText(picker.selectedPhone());
    addressEdit->setPlainText(picker.selectedAddress());
    companyEdit->setText(picker.selectedCompany());
}
