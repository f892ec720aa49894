/*
 * Holds the goods lines in a scroll area and controls them: it adds, deletes and renumbers them,
 * totals their value, queries the server for names and contraband, and converts between lines and
 * OrderGoodsRecord objects. Each line comes from newLine, which connects its signals to the slots
 * here. m_lines keeps display order and never becomes empty, and a line's number is its index plus
 * one. Both server queries go through runRequest, whose m_requestRunning flag makes adding,
 * deleting and searching do nothing until it returns. The country sources have to be set before
 * searching, checking or saving, or empty countries are used.
 */
#include "goods_widget.h"

#include "PanelFaultView.h"
#include "goods_child_widget.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"
#include "database/OrderRecord.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <iterator>

namespace {

const char kGoodsSearchPath[] = "/kx_nqp_deliver/tcOrderExpressType/f60";
const char kContrabandPath[] = "/kx_nqp_deliver/tcOrderExpressType/f61";
// The property of a quick-pick button holding its source category.
const char kSourceCategory[] = "sourceCategory";

const QString kButtonEnabledStyle = QStringLiteral(
    "QPushButton{background-color:#ffffff;color:rgb(14,127,222);border:2px solid rgb(14,127,222);"
    "border-radius:6px;}QPushButton:hover{background-color:rgb(14,127,222);color:#ffffff;}");
const QString kButtonDisabledStyle = QStringLiteral(
    "QPushButton{background-color:#ffffff;border:2px solid #eeeeee;border-radius:6px;}");
const QString kScrollStyle =
    QStringLiteral("QScrollBar:vertical{width:10px;background:#ffffff;}"
                   "QScrollBar::handle:vertical{background:#8c8c8c;min-height:20px;}"
                   "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}");

} // namespace

goods_widget::goods_widget(int number, int flow, QWidget *parent) : QWidget(parent), m_flow(flow)
{
    usePanelFont(this);
    const bool abroad = flow != 0;
    setFixedSize(abroad ? 435 : 434, abroad ? 189 : 154);
    auto *frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    frame->setGeometry(0, 0, width(), height());

    m_caption = new cvTitleWidget(number, this);
    m_caption->setTitle(tr("商品信息"));
    m_caption->setTitleHeight(abroad ? 189 : 155);
    m_caption->setFixedWidth(24);
    m_caption->move(0, 0);
    const int left = m_caption->width();

    int scrollTop = 0;
    if (!abroad) {
        // The buttons show the category in the interface's language; the
        // name they put into a goods line stays the source category.
        static const char *const english[] = {QT_TR_NOOP("文件"), QT_TR_NOOP("数码产品"),
                                              QT_TR_NOOP("服饰"), QT_TR_NOOP("食品")};
        // QT_TR_NOOP only marks the text for translation and leaves the source string unchanged,
        // so the loop below can both translate it for display and store it as the category.
        static const char *const chinese[] = {QT_TR_NOOP("文件"), QT_TR_NOOP("数码产品"),
                                              QT_TR_NOOP("日用品"), QT_TR_NOOP("服饰"),
                                              QT_TR_NOOP("食品")};
        QList<const char *> categories;
        if (GlobalData::instance()->language == GlobalData::Language_English)
            categories = QList<const char *>(std::begin(english), std::end(english));
        else
            categories = QList<const char *>(std::begin(chinese), std::end(chinese));
        for (int i = 0; i < categories.size(); ++i) {
            auto *button = new QPushButton(tr(categories.at(i)), this);
            button->setProperty(kSourceCategory, QString::fromUtf8(categories.at(i)));
            button->setObjectName(QStringLiteral("quickPick%1").arg(i));
            // Buttons 62 wide at a step of 76: with left at 24 the first starts at x 34 and a
            // fifth ends at 400, inside the panel's 434.
            button->setGeometry(left + 10 + i * 76, 5, 62, 30);
            // No name is being edited yet, so there is no line to fill; slot_edit enables the
            // buttons.
            button->setEnabled(false);
            button->setStyleSheet(kButtonDisabledStyle);
            connect(button, &QPushButton::pressed, this, &goods_widget::slot_goodsNameBtnClicked);
            m_quickPickButtons.append(button);
        }
        // The buttons end at y 35, so the scroll area starts below them.
        scrollTop = 38;
    }

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollWidget"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->verticalScrollBar()->setStyleSheet(kScrollStyle);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setGeometry(left, scrollTop + 1, 411, abroad ? 154 : 114);
    // Created without a parent because setWidget below hands ownership to the scroll area. It must
    // exist before newLine, which makes it the parent of the lines.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("scroll"));
    m_content->setStyleSheet(QStringLiteral("QWidget#scroll{background-color:#ffffff;}"));
    m_scrollArea->setWidget(m_content);

    goods_child_widget *first = newLine(1);
    first->move(0, 0);
    // Set as the source text without tr, like the categories the quick-pick buttons put in.
    if (!abroad)
        first->setName(QStringLiteral("文件"));
    m_lines.append(first);
    m_content->resize(411, first->geometry().bottom() + 1);

    if (abroad) {
        auto *caption = new QLabel(tr("总价值："), this);
        caption->setGeometry(left + 200, 160, 60, 22);
        m_totalEdit = new QLineEdit(QStringLiteral("0"), this);
        m_totalEdit->setObjectName(QStringLiteral("totalEdit"));
        m_totalEdit->setReadOnly(true);
        m_totalEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_totalEdit->setGeometry(left + 260, 160, 110, 22);
        m_currencyLabel = new QLabel(QStringLiteral("CNY"), this);
        m_currencyLabel->setObjectName(QStringLiteral("currencyLabel"));
        m_currencyLabel->setGeometry(left + 374, 160, 36, 22);
    }
    m_request = new HttpCommObject(this);
}

// Creates and connects a line but neither places it nor adds it to m_lines; the caller does both.
// The line belongs to m_content and is freed with it.
goods_child_widget *goods_widget::newLine(int number)
{
    auto *line = new goods_child_widget(m_flow, number, m_content);
    connect(line, &goods_child_widget::signal_add, this, &goods_widget::slot_add);
    connect(line, &goods_child_widget::signal_del, this, &goods_widget::slot_del);
    connect(line, &goods_child_widget::editStart, this, &goods_widget::slot_edit);
    connect(line, &goods_child_widget::goodsNameEditFinished, this,
            &goods_widget::slot_goodsNameSearch);
    connect(line, &goods_child_widget::countOrPriceChanged, this, &goods_widget::setTotalMoney);
    connect(this, &goods_widget::signal_mulitcast, line, &goods_child_widget::slot_mulitcast);
    return line;
}

// The lines are children: while QWidget's destructor deletes them, a line
// that had the focus still reports the end of its edit, and this panel's
// slots must not run on a half-destroyed object.
goods_widget::~goods_widget()
{
    for (goods_child_widget *line : qAsConst(m_lines))
        disconnect(line, nullptr, this, nullptr);
}

// Keeps functions, not values: they are called anew at each use, so a country changed later is
// picked up without another call here.
void goods_widget::setCountrySources(CountrySource sender, CountrySource receiver)
{
    m_senderCountry = std::move(sender);
    m_receiverCountry = std::move(receiver);
}

// Fixed variant: the lambdas hold copies, so both countries stay as given until the sources are
// set again.
void goods_widget::setCountries(const GoodsRules::Country &sender,
                                const GoodsRules::Country &receiver)
{
    setCountrySources([sender] { return sender; }, [receiver] { return receiver; });
}

GoodsRules::Country goods_widget::senderCountry() const
{
    // With no source set this yields a default-constructed pair instead of calling an empty
    // std::function, which would throw.
    return m_senderCountry ? m_senderCountry() : GoodsRules::Country();
}

GoodsRules::Country goods_widget::receiverCountry() const
{
    return m_receiverCountry ? m_receiverCountry() : GoodsRules::Country();
}

QString goods_widget::totalText() const
{
    // Flow 0 creates neither total nor currency label, so both texts are empty there.
    return m_totalEdit ? m_totalEdit->text() : QString();
}

QString goods_widget::currencyText() const
{
    return m_currencyLabel ? m_currencyLabel->text() : QString();
}

// ---- lines ----

void goods_widget::slot_add()
{
    // Clicks can still arrive while runRequest waits for the server; the list must not change
    // under the running check or search.
    if (m_requestRunning)
        return;
    // Safe to read without a test: the constructor adds the first line and slot_del never removes
    // the last.
    goods_child_widget *last = m_lines.last();
    goods_child_widget *line = newLine(m_lines.size() + 1);
    line->move(0, last->geometry().bottom() + 1);
    // A child created after its parent is visible stays hidden until shown explicitly.
    line->show();
    m_lines.append(line);
    const int bottom = line->geometry().bottom() + 1;
    m_content->resize(411, bottom);
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // The content was just resized to bottom, so the quotient is the maximum itself and the view
    // jumps to the new line; qMax guards the division against zero.
    bar->setValue(bar->maximum() * bottom / qMax(1, m_content->height()));
    line->nameField()->focusEditor();
    setTotalMoney();
}

// Stacks the lines from y 0 in list order, which closes the gap after a deletion. A removed line
// must already be out of m_lines.
void goods_widget::layoutLines()
{
    int y = 0;
    for (goods_child_widget *line : qAsConst(m_lines)) {
        line->move(0, y);
        y = line->geometry().bottom() + 1;
    }
    // A single line gets content of exactly the viewport's size, so there is nothing left to
    // scroll.
    if (m_lines.size() == 1)
        m_content->resize(m_scrollArea->viewport()->size());
    else
        m_content->resize(411, y);
}

void goods_widget::slot_del(int number)
{
    if (m_requestRunning)
        return;
    // The last remaining line cannot be deleted, and a number outside 1 to size is ignored before
    // it is used as an index.
    if (m_lines.size() > 1 && number >= 1 && number <= m_lines.size()) {
        goods_child_widget *line = m_lines.at(number - 1);
        m_scrollArea->ensureWidgetVisible(line);
        m_lines.removeAt(number - 1);
        // Otherwise a quick-pick button would later write its category into a deleted line.
        if (m_currentLine == line)
            m_currentLine = nullptr;
        line->hide();
        // Deleted later: the line's own button signal is still being delivered.
        line->deleteLater();
        layoutLines();
        emit signal_mulitcast(number);
        for (goods_child_widget *other : qAsConst(m_lines))
            if (other->number() > number)
                other->setNumber(other->number() - 1);
    }
    setTotalMoney();
}

// Reacts to a name field gaining or ending its edit, and keeps the quick-pick buttons usable only
// in between.
void goods_widget::slot_edit(bool editing)
{
    if (editing) {
        // Not reset when the edit ends, because a quick-pick press needs the line after its field
        // has lost the focus.
        if (auto *line = qobject_cast<goods_child_widget *>(sender()))
            m_currentLine = line;
        for (QPushButton *button : qAsConst(m_quickPickButtons)) {
            button->setEnabled(true);
            button->setStyleSheet(kButtonEnabledStyle);
            button->setUpdatesEnabled(true);
        }
        return;
    }
    for (QPushButton *button : qAsConst(m_quickPickButtons)) {
        // The button that holds the focus may be the one being pressed, and a disabled button
        // would not deliver its press. Its repainting is paused instead, until the next edit turns
        // updates on again.
        if (button->hasFocus()) {
            button->setUpdatesEnabled(false);
            continue;
        }
        button->setEnabled(false);
        button->setStyleSheet(kButtonDisabledStyle);
    }
}

void goods_widget::slot_goodsNameBtnClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !m_currentLine)
        return;
    // The category as stored and sent, whatever the button shows.
    m_currentLine->setName(button->property(kSourceCategory).toString());
    // Returns the focus from the button to the name field so that typing can go on.
    m_currentLine->nameField()->focusEditor();
}

void goods_widget::slotCurrencyChanged(const QString &currency)
{
    // Changes the label only; the total is not converted.
    if (m_currencyLabel)
        m_currencyLabel->setText(currency);
}

// Adds count times price over all lines. An empty or unreadable price counts as 0: 2 at "3.50"
// plus 1 with no price gives 7.
void goods_widget::setTotalMoney()
{
    if (m_flow == 0 || !m_totalEdit)
        return;
    double total = 0;
    for (goods_child_widget *line : qAsConst(m_lines))
        total += line->countBox()->value() * line->price().toDouble();
    m_totalEdit->setText(GoodsRules::totalText(total));
}

// ---- server ----

int goods_widget::runRequest(const char *path, const QByteArray &body, QByteArray *reply)
{
    // Set before sending and cleared after the reply. Listeners get signalSearchGoodsName(false)
    // here, but the matching true is left to the callers, so each of them must emit it on every
    // path.
    m_requestRunning = true;
    emit signalSearchGoodsName(false);
    const int result =
        m_request->sendRequestSync(GlobalData::hostUrl() + QLatin1String(path), body, true);
    // The reply is filled in only for a completed exchange; otherwise the caller's buffer stays as
    // it was.
    if (result == HttpCommObject::Done && reply)
        *reply = m_request->replyData();
    m_requestRunning = false;
    return result;
}

void goods_widget::slot_goodsNameSearch(const QString &name)
{
    // Tells which line asked, since the signal carries only the name; so this slot has to be
    // reached through a line's signal.
    auto *line = qobject_cast<goods_child_widget *>(sender());
    if (m_requestRunning)
        return;
    // Becomes null by itself if the line is destroyed during the request, where a plain pointer
    // would dangle.
    QPointer<goods_child_widget> target(line);
    QByteArray reply;
    const int result = runRequest(
        kGoodsSearchPath, GoodsRules::goodsRequestBody(name, receiverCountry().second), &reply);
    if (result == HttpCommObject::Done) {
        // The line may have gone while the request ran.
        if (target)
            target->setSuggestions(GoodsRules::parseSuggestions(reply));
        emit signalSearchGoodsName(true);
    } else if (result == HttpCommObject::SessionInvalid) {
        // An invalid session ends the search without the network message shown below.
        emit signalSearchGoodsName(true);
    } else {
        // Emitted before the message box, so that listeners are not kept waiting until the user
        // closes it.
        emit signalSearchGoodsName(true);
        message_box::information(GlobalData::instance()->dialogParent(), tr("提示"),
                                 tr("网络错误，请检查网络后重试！"), tr("确定"));
    }
}

int goods_widget::checkContraband(const QString &goodsName, const QString &destCountry, int &status)
{
    // A completed exchange whose body cannot be read lets the line pass (the
    // reader gives -1); only a failed exchange is a network error.
    QByteArray reply;
    // Switched on for this call alone and off again right after, because the name search shares
    // the same request object.
    m_request->setDeliverMalformedBodies(true);
    status =
        runRequest(kContrabandPath, GoodsRules::goodsRequestBody(goodsName, destCountry), &reply);
    m_request->setDeliverMalformedBodies(false);
    // A failed exchange and an unreadable body both give -1; the caller tells them apart by
    // status.
    const int result = status == HttpCommObject::Done ? GoodsRules::parseContraband(reply) : -1;
    emit signalSearchGoodsName(true);
    return result;
}

// ---- record ----

QString goods_widget::saveOrder(std::vector<std::unique_ptr<OrderGoodsRecord>> &goods,
                                bool englishNames)
{
    // English texts need both the caller's wish and an international route, so a domestic order
    // keeps the names as typed.
    const bool english =
        englishNames
        && GoodsRules::isInternationalRoute(m_flow, senderCountry(), receiverCountry());
    QStringList items;
    for (goods_child_widget *line : qAsConst(m_lines)) {
        auto record = std::make_unique<OrderGoodsRecord>();
        GoodsInfoSearch suggestion;
        // True only while the name still matches the picked entry; otherwise a null pointer is
        // passed on and only the typed text is left to work from.
        const bool suggested = line->currentSuggestion(&suggestion);
        record->name =
            english ? GoodsRules::englishName(suggested ? &suggestion : nullptr, line->name())
                    : line->name();
        record->count = line->countBox()->text();
        record->code = line->codeField()->text();
        record->attribute = line->attributeField()->text();
        // Flow 0 has no such fields, so the record keeps its defaults for unit and price.
        if (m_flow != 0) {
            record->unit =
                english ? GoodsRules::englishUnit(suggested ? &suggestion : nullptr, line->unit())
                        : line->unit();
            record->price = line->price();
        }
        // Must come before the move below, which leaves record null.
        items << GoodsRules::goodsItem(*record);
        // Appends without clearing, so records already in goods stay in front; the vector takes
        // ownership.
        goods.push_back(std::move(record));
    }
    return items.join(QLatin1Char(','));
}

// Expects a panel still holding just its initial line: three records then add two lines. An empty
// list leaves the panel unchanged.
void goods_widget::loadOrder(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods)
{
    if (goods.empty())
        return;
    for (size_t i = 1; i < goods.size(); ++i)
        slot_add();
    // The second bound matters because slot_add adds nothing while a request runs, which can leave
    // fewer lines than records.
    for (size_t i = 0; i < goods.size() && int(i) < m_lines.size(); ++i) {
        goods_child_widget *line = m_lines.at(int(i));
        const OrderGoodsRecord &record = *goods.at(i);
        line->setName(record.name);
        line->codeField()->setText(record.code);
        line->attributeField()->setText(record.attribute);
        // A missing count loads as 1; the box also raises anything lower to its minimum, so "0"
        // becomes 1.
        line->countBox()->setValue(record.count.isEmpty() ? 1 : record.count.toDouble());
        if (m_flow != 0) {
            line->setUnit(record.unit);
            line->priceField()->setText(record.price);
        }
    }
}

// Checks the lines from top to bottom and stops at the first fault, which is shown at its line.
// The result is true only if all lines pass.
bool goods_widget::checkInput()
{
    // Read once, so that every line is judged against the same pair of countries even if a source
    // changes during the requests.
    const GoodsRules::Country sender = senderCountry();
    const GoodsRules::Country receiver = receiverCountry();
    // A copy: no line comes or goes meanwhile (the panel takes no add or
    // delete while its request runs), but the loop never reads a freed one.
    const QList<goods_child_widget *> lines = m_lines;
    for (goods_child_widget *line : lines) {
        GoodsRules::LineInput input;
        input.name = line->name();
        input.unit = line->unit();
        input.price = line->price();
        input.count = line->countBox()->value();
        // The local rules run before the server query, so a line that fails them costs no request.
        if (!showPanelFault(line, GoodsRules::checkLine(m_flow, input, sender, receiver)))
            return false;
        // Flow 0 needs no contraband query, so its check finishes without the network.
        if (m_flow == 0)
            continue;
        int status = 0;
        // One blocking request per line: five valid lines mean five round trips, one after
        // another.
        const int result = checkContraband(input.name, receiver.second, status);
        if (!showPanelFault(
                line, GoodsRules::contrabandFault(result, status, input.name, receiver.first)))
            return false;
    }
    return true;
}
