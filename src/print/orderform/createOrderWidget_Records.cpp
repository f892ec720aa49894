// The order window's form check, saving, record building, default template
// and editing.

#include "createOrderWidget.h"

#include "CustomsServicePanel.h"
#include "DefaultTemplate.h"
#include "goods_widget.h"
#include "other_widget.h"
#include "package_widget.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/CPromptLineEdit.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "widgets/contact/CountryCombo.h"
#include "widgets/receiver/ReceiverHmtWidget.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// Turns a missing field into empty text, so formState() can also pass a findChild() result that
// may be null.
QString promptText(CPromptLineEdit *edit)
{
    return edit ? edit->text() : QString();
}

QString plainText(QTextEdit *edit)
{
    return edit ? edit->toPlainText() : QString();
}

// Null means the receiver is neither of the two abroad classes; loadOrder() uses that to skip the
// fields only those have.
QComboBox *receiverCountryCombo(ReceiverAbstractWidget *receiver)
{
    if (auto *hmt = qobject_cast<ReceiverHmtWidget *>(receiver))
        return hmt->countryCombo;
    if (auto *seas = qobject_cast<ReceiverSeasWidget *>(receiver))
        return seas->countryCombo;
    return nullptr;
}

// Tests the same two classes as receiverCountryCombo(), so it returns a field whenever that
// returns a combo, and loadOrder() can use it there without a null test.
CPromptLineEdit *postCodeEditOf(ReceiverAbstractWidget *receiver)
{
    if (auto *hmt = qobject_cast<ReceiverHmtWidget *>(receiver))
        return hmt->postCodeEdit;
    if (auto *seas = qobject_cast<ReceiverSeasWidget *>(receiver))
        return seas->postCodeEdit;
    return nullptr;
}

// Compares as text, so item data 3 matches "3". Empty data matches the first item that has none. A
// null combo or no match gives -1, which callers take as "keep the selection".
int firstIndexOfData(QComboBox *combo, const QString &data)
{
    if (!combo)
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == data)
            return i;
    }
    return -1;
}

// Only name, address and phone count, and spaces count as blank. A sender with just a company name
// is therefore still filled by applyDefaultSender().
bool senderBlank(SenderAbstractWidget *sender)
{
    return promptText(sender->nameEdit).trimmed().isEmpty()
           && plainText(sender->addressEdit).trimmed().isEmpty()
           && promptText(sender->phoneEdit).trimmed().isEmpty();
}

} // namespace

// Copies what the tab rules need into a plain struct, so that OrderWindowRules needs no widgets.
// Fields the current tab lacks keep the struct's defaults.
OrderWindowRules::FormState createOrderWidget::formState() const
{
    const TabPanels &t = m_current;
    OrderWindowRules::FormState st;
    st.tab = lastTabIndex;
    st.s = t.sender->currentCountry().second;
    st.r = t.receiver->currentCountry().second;
    st.payMethod = t.package->currentPayMethod();
    // Looked up by object name, so renaming that field in the package panel would silently give an
    // empty count here.
    st.parcelCount =
        promptText(t.package->findChild<CPromptLineEdit *>(QStringLiteral("piecesEdit")));
    // The source name, so that the rules hold whatever language the list shows.
    st.expressText = t.package->currentExpressName();
    // The class of the value-added panel decides which group is read: the fresh service on the
    // domestic tab, insurance and currency on the abroad ones.
    if (auto *domestic = qobject_cast<other_widget *>(t.other))
        st.freshService = domestic->freshServiceBox->isChecked();
    if (auto *customs = qobject_cast<CustomsServicePanel *>(t.other)) {
        st.insured = customs->insuredBox->isChecked();
        st.insuredValue = customs->insuredAmountEdit->text();
        st.currencyCode = customs->goodsCurrencyCombo->currentData().toString();
    }
    if (t.receiver->idNumberEdit)
        st.receiverIdNumber = t.receiver->idNumberEdit->text();
    st.senderName = promptText(t.sender->nameEdit);
    st.senderCompany = promptText(t.sender->companyEdit);
    st.senderAddress = plainText(t.sender->addressEdit);
    st.receiverCompany = promptText(t.receiver->companyEdit);
    for (goods_child_widget *line : t.goods->lines()) {
        OrderWindowRules::GoodsLine g;
        g.attribute = promptText(line->attributeField());
        g.code = promptText(line->codeField());
        g.name = line->name();
        g.unit = line->unit();
        g.price = line->price();
        GoodsInfoSearch picked;
        // The name counts as typed when the line has no current suggestion. The picked entry
        // itself is not used.
        g.typedName = !line->currentSuggestion(&picked);
        st.lines << g;
    }
    return st;
}

// Returns false in every case, so that checkInput() can show the fault and fail in one statement.
bool createOrderWidget::showFault(const OrderWindowRules::Fault &fault)
{
    // Rule O6 concerns the price of one goods line, counted from 0. That price is emptied and
    // focused before the message, and an index outside the list is passed over.
    if (fault.rule == QLatin1String("O6") && fault.line >= 0
        && fault.line < m_current.goods->lines().size()) {
        CPromptLineEdit *price = m_current.goods->lines().at(fault.line)->priceField();
        price->clear();
        price->focusEditor();
    }
    QWidget *parent = fault.onWindow ? this : GlobalData::instance()->dialogParent();
    message_box::information(parent, fault.title, fault.text, tr("确定"));
    return false;
}

bool createOrderWidget::checkInput()
{
    const OrderWindowRules::Fault fault = OrderWindowRules::checkTabRules(formState());
    if (!fault.isNull())
        return showFault(fault);
    const TabPanels &t = m_current;
    // The chain stops at the first panel that fails, so later panels are not asked and the clerk
    // deals with one problem at a time.
    return t.sender->checkInput() && t.goods->checkInput() && t.package->checkInput()
           && t.other->checkInput() && t.receiver->checkInput();
}

void createOrderWidget::slot_saveCliked()
{
    // A goods request handles events while it waits, so a second save could start inside the
    // first; the flag turns it away.
    if (m_requestRunning || !checkInput())
        return;
    // Must come before the signal, because the owner builds the records in response and each
    // record copies the answer.
    askSurchargeQuestion();
    emit saveClicked();
    // Uses no member of the window, whose owner may have closed it while handling the signal.
    statistical_recorder::instance()->addCount(0);
}

void createOrderWidget::askSurchargeQuestion()
{
    // Taken from the page shown, because with pages removed a tab's position need not be its
    // number in m_tabs.
    const int shown = m_tabWidget->currentWidget() == m_tabs[1].page   ? 1
                      : m_tabWidget->currentWidget() == m_tabs[2].page ? 2
                                                                       : 0;
    if (shown == 0) {
        m_hkRemoteFeePayer = 0;
        return;
    }
    const QPair<QString, QString> codes = countryCodes(shown);
    const int pay = m_tabs[shown].package->currentPayMethod();
    if (!OrderWindowRules::asksSurcharge(shown, codes.first, codes.second, pay))
        return;
    const int answer = new_message_box::question(
        this, tr("提示"),
        tr("该单可能产生住宅/偏远附加费用：\n您可点击“确认”选择由您支付该费用，\n否则将由收方支付"),
        tr("取消"), tr("确定"));
    // The answer is the button's position: 1 (确定) stores 1, the sender pays; any other answer
    // stores 2, the receiver pays. On the Hmt tab these are counted under 5 and 6.
    m_hkRemoteFeePayer = answer == 1 ? 1 : 2;
    if (shown == 1)
        statistical_recorder::instance()->addCount(answer == 1 ? 5 : 6);
}

// Deletes the records and empties the list, so a repeated call finds nothing left. Pointers taken
// from an earlier build are invalid afterwards.
void createOrderWidget::freeRecords()
{
    for (OrderRecord *record : qAsConst(orderRecords)) {
        record->releaseParts();
        delete record;
    }
    orderRecords.clear();
}

// Each panel writes its own part into a fresh record. With fromFields the receiver comes from the
// entry fields and row is ignored, which is why the caller passes -1.
OrderRecord *createOrderWidget::buildRecord(int row, bool fromFields)
{
    const TabPanels &t = m_current;
    std::unique_ptr<OrderRecord> record = OrderRecord::createComplete();
    t.sender->saveOrder(record.get());
    if (fromFields)
        t.receiver->saveOrder(record.get());
    else
        t.receiver->saveOrderRow(row, record.get());
    record->itemMsg = t.goods->saveOrder(record->goods, lastTabIndex > 0);
    t.package->saveOrder(record->service.get());
    t.other->saveOrder(record->service.get());
    // The package and value-added panels write into the service part, so these two copies have to
    // follow their saveOrder() calls.
    record->cargoVolume = record->service->cargoVolume;
    record->orderId = record->service->orderNo;
    // Here 0 means domestic and 1 either abroad tab; the two countries tell orderFlow() the rest.
    // They are filled by the sender and receiver steps above, so this cannot move up.
    const int shown = m_tabWidget->currentWidget() == m_tabs[0].page ? 0 : 1;
    record->waybillOrderFlow =
        OrderWindowRules::orderFlow(shown, record->sender->country, record->receiver->country);
    record->hkRemoteFeePayer = m_hkRemoteFeePayer;
    // Ownership passes to the caller, which puts the pointer into orderRecords for freeRecords()
    // to delete later.
    return record.release();
}

void createOrderWidget::buildOrderRecords()
{
    freeRecords();
    if (GlobalData::instance()->hasFeature(7)) {
        orderRecords << buildRecord(-1, true);
        return;
    }
    QTableWidget *table = m_current.receiver->receiverTable;
    const int rows = table ? table->rowCount() : 0;
    // Three added receivers give three records, each with its own copy of the sender, goods and
    // package read from the panels. A panel without a table, or an empty table, gives none.
    for (int row = 0; row < rows; ++row)
        orderRecords << buildRecord(row, false);
}

void createOrderWidget::loadDefaultSettings()
{
    DatabaseOperator *db = database();
    if (!db)
        return;
    QByteArray data;
    // Without a stored template this block is skipped and the default sender is still applied. A
    // template that cannot be parsed is logged and ends the whole load.
    if (db->loadDefaultTemplate(db->userName(), &data)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError) {
            CLIENT_LOG(QStringLiteral("错误"), QString::fromUtf8(LogModule::kPrint),
                       QStringLiteral("解析手工新建默认设置本地数据失败！"));
            return;
        }
        const QJsonObject templ = document.object();
        applyTemplate(templ, 0);
        if (GlobalData::instance()->hasFeature(5)) {
            applyTemplate(templ, 1);
            applyTemplate(templ, 2);
        }
    }
    // Runs after the templates because it fills only blank senders; a sender set by a template
    // wins over the address book.
    applyDefaultSender();
}

// Reads the tab's part of the template into a temporary record and lets the panels load from it.
// When readTemplate() gives no record, the tab keeps its contents.
void createOrderWidget::applyTemplate(const QJsonObject &templ, int tab)
{
    std::unique_ptr<OrderRecord> record =
        DefaultTemplate::readTemplate(static_cast<DefaultTemplate::Set>(tab), templ);
    if (!record)
        return;
    const TabPanels &t = m_tabs[tab];
    t.goods->loadOrder(record->goods);
    t.package->loadOrder(record->service.get());
    t.other->loadOrder(record->service.get());
    t.sender->loadTemplate(record.get());
    t.receiver->loadTemplate(record.get());
    // Called before the unique_ptr deletes the record, the same order freeRecords() keeps.
    record->releaseParts();
}

void createOrderWidget::applyDefaultSender()
{
    DatabaseOperator *db = database();
    sAddressInfo address;
    if (!db || !db->loadDefaultAddress(address, 0))
        return;
    // Without feature 5 only the domestic tab is offered, so the abroad senders are left alone.
    const int tabs = GlobalData::instance()->hasFeature(5) ? 3 : 1;
    for (int tab = 0; tab < tabs; ++tab) {
        SenderAbstractWidget *sender = m_tabs[tab].sender;
        if (!senderBlank(sender))
            continue;
        sender->nameEdit->setText(address.addresser_name);
        sender->addressEdit->setPlainText(address.street_info);
        sender->phoneEdit->setText(address.phone);
        sender->companyEdit->setText(address.compant);
        // The domestic tab is done here; the fields below are filled for the abroad tabs only.
        if (tab == 0)
            continue;
        sender->postCodeEdit->setText(address.post_code);
        sender->taxNumberEdit->setText(address.serial_code);
        // The book keeps the plain name; under English an item shows it with
        // its code.
        CountryCombo::showStored(sender->countryCombo, address.country_name);
        if (tab == 2 && sender->emailEdit)
            sender->emailEdit->setText(address.email);
    }
}

// Runs in a fixed order: pick and lock the tab, which sets m_current, then fill that tab's panels
// from the record.
void createOrderWidget::loadOrder(OrderRecord *record)
{
    if (!record)
        return;
    const int flow = record->waybillOrderFlow;
    // The flow doubles as the index into m_tabs. If it is out of range or its page was removed, no
    // tab is locked and the current panels are filled.
    if (flow >= 0 && flow <= 2 && m_tabWidget->indexOf(m_tabs[flow].page) >= 0) {
        for (int tab = 0; tab < 3; ++tab) {
            const int index = m_tabWidget->indexOf(m_tabs[tab].page);
            if (index >= 0)
                m_tabWidget->setTabEnabled(index, tab == flow);
        }
        const int index = m_tabWidget->indexOf(m_tabs[flow].page);
        m_tabWidget->setCurrentIndex(index);
        // Called directly because setCurrentIndex() emits no signal if the tab is already current.
        slot_currentTabChanged(index);
    }
    const TabPanels &t = m_current;
    t.sender->loadOrder(record);
    // Written after the panel's own loading, so the field ends up with the address exactly as the
    // record holds it.
    if (record->sender)
        t.sender->addressEdit->setPlainText(record->sender->address);

    ReceiverAbstractWidget *receiver = t.receiver;
    // An edited order has one receiver, so the means of adding more are taken away. The count is
    // tested first because not every panel need have a second tab.
    if (receiver->addButton)
        receiver->addButton->hide();
    if (receiver->tabWidget && receiver->tabWidget->count() > 1)
        receiver->tabWidget->removeTab(1);
    if (record->receiver) {
        const OrderAddressRecord &re = *record->receiver;
        receiver->nameEdit->setText(re.contact);
        receiver->phoneEdit->setText(re.tel);
        receiver->addressEdit->setPlainText(re.address);
        receiver->companyEdit->setText(re.company);
        if (QComboBox *countries = receiverCountryCombo(receiver)) {
            if (auto *seas = qobject_cast<ReceiverSeasWidget *>(receiver))
                seas->emailEdit->setText(re.mail);
            postCodeEditOf(receiver)->setText(re.postCode);
            receiver->taxNumberEdit->setText(re.taxNo);
            receiver->idNumberEdit->setText(re.certNo);
            const int type = firstIndexOfData(receiver->idTypeCombo, re.certType);
            // A type the list does not know leaves the present selection; the country below is
            // treated the same way.
            if (type >= 0)
                receiver->idTypeCombo->setCurrentIndex(type);
            const int country = firstIndexOfData(countries, re.country);
            if (country >= 0)
                countries->setCurrentIndex(country);
        }
    }
    // The panels load from the service part, so the number is put there first. buildRecord()
    // copies it back to orderId, and an edited order thus keeps its number if the panel returns
    // it.
    if (record->service)
        record->service->orderNo = record->orderId;
    t.goods->loadOrder(record->goods);
    t.package->loadOrder(record->service.get());
    t.other->loadOrder(record->service.get());
    // The title and the panels took the mode in the constructor, so setting it here does not
    // change them.
    mode = 1;
    // Loading the defaults would overwrite the order being edited.
    m_defaultButton->hide();
}

void createOrderWidget::mousePressEvent(QMouseEvent *event)
{
    // The window has no system frame, so a left press within the height of the title bar starts a
    // move. Presses that a child widget handles itself do not get here.
    if (event->button() == Qt::LeftButton && event->pos().y() < m_titleBar->height()) {
        m_dragging = true;
        m_lastDragPos = event->globalPos();
    } else {
        m_dragging = false;
    }
    QWidget::mousePressEvent(event);
}

void createOrderWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void createOrderWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Adds the step since the last event: from (100, 100) to (110, 95) the window moves by
        // (10, -5). Global positions are needed because local ones shift with the window, and the
        // stored point must advance each time or steps would be added twice.
        move(pos() + event->globalPos() - m_lastDragPos);
        m_lastDragPos = event->globalPos();
    }
    QWidget::mouseMoveEvent(event);
}

void createOrderWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x96, 0x96, 0x96));
    // A one-pixel outline reaches one pixel beyond the given width and height, so without the - 1
    // the right and bottom edges would fall outside the window.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
