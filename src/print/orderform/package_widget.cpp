/*
 * Builds the parcel panel of an order form and keeps its type, payment and card boxes consistent,
 * then moves their values to and from an order record. The boxes drive one another: the payment
 * method decides which cards are listed, the card decides which business types are recommended,
 * and the type decides the warm zones and the payment methods offered. Recommended types come from
 * a cache per card, or from an HTTP request whose reply refills the list. Because each refill
 * would fire the next slot, the steps lift a connection, rebuild the list, connect again and then
 * call the dependent slot themselves. Flow 0 uses the two type lists and the recommendations;
 * flows 1 and 2 load their types through loadAbroadBusinessTypes.
 */
#include "package_widget.h"

#include "PackageRules.h"
#include "PanelFaultView.h"

#include "common/ClientLog.h"
#include "common/PayMethods.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Appended to GlobalData::hostUrl() when slot_month_card_changed asks for a card's types.
const char kRecommendPath[] = "/kx_nqp_deliver/tcOrderExpressType/f70";

// Holds one 15 px drop-down, 3 px side paddings and 1 px borders; expressItemsWidth allows 30 px
// for them, so wider parts here need a larger allowance there.
const QString kPackageComboStyle =
    QStringLiteral(
        "QComboBox{border: 1px solid gray;border-radius: 3px;color: black;font-size: 12px;padding: 1px 3px 1px 3px; }"
        "QComboBox:on{padding-left: 4px;padding-top: 3px; }"
        "QComboBox::drop-down{border-bottom-right-radius: 3px;border-left-color: darkgray;border-left-style: solid;"
        "border-left-width: 1px;border-top-right-radius: 3px;subcontrol-origin: padding;subcontrol-position: top right;"
        "width: 15px; }QComboBox::down-arrow{image: url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{left: 1px;top: 1px; }")
    + Styles::comboPopupItems();
const QString kEditStyle = QStringLiteral("border-width:0;border-style:outset;color:#252525;");

// The English font is set before the label is returned, because initUi measures some captions with
// fontMetrics() to widen them and would otherwise measure the wrong size.
QLabel *caption(const QString &text, QWidget *parent, int x, int y, int w)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 20);
    if (GlobalData::instance()->isEnglish()) {
        QFont font = label->font();
        font.setPointSize(9);
        label->setFont(font);
    }
    return label;
}

// A label without text serves as a rule: the style paints its background and h gives its
// thickness, 1 px unless the caller says otherwise.
QLabel *line(QWidget *parent, const QString &style, int x, int y, int w, int h = 1)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(style);
    label->setGeometry(x, y, w, h);
    return label;
}

QComboBox *combo(const QString &name, QWidget *parent, int x, int y, int w)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setStyleSheet(kPackageComboStyle);
    box->setGeometry(x, y, w, 20);
    return box;
}

// Text is right-aligned for the numeric fields; initUi turns the order number back to left. The
// style removes the border, so the caller draws an underline with line().
QLineEdit *edit(const QString &name, QWidget *parent, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setStyleSheet(kEditStyle);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setGeometry(x, y, w, 20);
    return e;
}

// The source (Chinese) name of a business-type item, kept beside its shown text.
constexpr int kSourceNameRole = Qt::UserRole + 1;

// The payment-method names of payMethodNames, for the translated combo items.
const char *const kPayMethodTexts[] = {
    QT_TRANSLATE_NOOP("package_widget", "寄付月结"),
    QT_TRANSLATE_NOOP("package_widget", "寄付现结"),
    QT_TRANSLATE_NOOP("package_widget", "到付现结"),
    QT_TRANSLATE_NOOP("package_widget", "第三方月结"),
};

// Compares with the untranslated names as UTF-8 and returns the translation of the match. A name
// missing from kPayMethodTexts is shown as it is, so a new method still appears, only
// untranslated.
QString payMethodLabel(const QString &name)
{
    for (const char *text : kPayMethodTexts)
        if (name == QString::fromUtf8(text))
            return package_widget::tr(text);
    return name;
}

// Only a listed item data changes the current item.
void selectData(QComboBox *box, const QVariant &data)
{
    // findData() gives -1 for data that is not listed; passing that on to setCurrentIndex() would
    // clear the selection.
    const int row = box->findData(data);
    if (row >= 0)
        box->setCurrentIndex(row);
}

void setCurrentText(QComboBox *box, const QString &text)
{
    // Only a listed text changes the current item.
    const int row = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unlisted text is accepted only by an editable box, as the card box is for payment method
    // 4. A fixed list keeps its current item, so callers cannot assume that the text was taken.
    if (row >= 0)
        box->setCurrentIndex(row);
    else if (box->isEditable())
        box->setCurrentText(text);
}

} // namespace

// The request object and its connections are made before initUi, because initUi can already select
// a monthly card and send the first recommendation request.
package_widget::package_widget(int number, int mode, int flow, DatabaseOperator *database,
                               QWidget *parent)
    : QWidget(parent), m_flow(flow), m_database(database)
{
    Q_UNUSED(mode)
    m_recommendRequest = new HttpCommObject(this);
    // A body that is no JSON gets its own message here.
    m_recommendRequest->setDeliverMalformedBodies(true);
    connect(m_recommendRequest, &HttpCommObject::replyReceived, this,
            &package_widget::onRecommendReply);
    connect(m_recommendRequest, &HttpCommObject::requestFailed, this,
            &package_widget::onRecommendError);
    initUi(number);
}

// The order of steps matters: widgets first, then payment methods, then business types, then
// cards, and last the payment slot, which reads all of them. The geometry of the warm zone caption
// must also exist before the first fill, since fitExpressCombos measures against it.
void package_widget::initUi(int number)
{
    usePanelFont(this);
    const int height = m_flow == 0 ? 154 : 189;
    setFixedSize(m_flow == 0 ? 432 : 431, height);
    auto *frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    frame->setGeometry(0, 0, width(), height);

    m_caption = new cvTitleWidget(number, this);
    m_caption->setTitle(tr("包裹信息"));
    m_caption->setTitleHeight(m_flow == 0 ? 155 : 189);
    m_caption->move(0, 0);
    // The caption is the narrow vertical band in every language: a 150 px
    // band in English pushed the fields of the 432 px panel past its edge.
    m_caption->setFixedWidth(24);
    // With the caption at 0 and 24 px wide, c is 24; the fields are placed relative to it, so a
    // wider caption moves them to the right together.
    const int c = captionRight();
    // English words are longer than the Chinese ones this panel was drawn
    // for: the weight gives way to the customer order number, the combos
    // show their whole item ("Standard Express", "Sender pays, monthly").
    const bool en = GlobalData::instance()->isEnglish();

    // Row 1: pieces, weight, order number.
    m_piecesEdit = new CPromptLineEdit(true, CPromptLineEdit::LineEditKind, this);
    m_piecesEdit->setObjectName(QStringLiteral("piecesEdit"));
    m_piecesEdit->setLabelText(tr("包裹件数:"));
    m_piecesEdit->setText(QStringLiteral("1"));
    m_piecesEdit->setHelpIconVisible(false);
    m_piecesEdit->setValidator(new QIntValidator(1, 1200, this));
    tightenField(m_piecesEdit);
    m_piecesEdit->setGeometry(c + 2, 6, 112, 30);
    caption(tr("包裹重量："), this, c + 116, 11, en ? 54 : 62);
    const int weightX = en ? c + 170 : c + 178, weightW = en ? 42 : 56;
    m_weightEdit = edit(QStringLiteral("weightEdit"), this, weightX, 11, weightW);
    // The cap on the weight depends on the flow: 40000 for flow 0, otherwise 999999, with three
    // decimals. A validator limits typing only; a value that loadOrder sets with setText() is not
    // held to it.
    m_weightEdit->setValidator(newCappedValidator(0, m_flow == 0 ? 40000 : 999999, 3, this));
    line(this, QStringLiteral("background-color:black;"), weightX, 31, weightW);
    caption(QStringLiteral("kg"), this, weightX + weightW + 2, 11, 18);
    const int orderX = en ? c + 234 : c + 258, orderCaptionW = en ? 86 : 50;
    m_orderNoCaption = caption(tr("订单号："), this, orderX, 11, orderCaptionW);
    m_orderNoCaption->setObjectName(QStringLiteral("orderNoCaption"));
    m_orderNoCaption->setToolTip(tr("客户订单号"));
    // The order number ends at c + 402 in both languages. In Chinese the box starts at 282 + 50 -
    // 2 = 330 and is 96 px wide; in English it starts at 258 + 86 - 2 = 342 and is 84 px wide.
    const int orderEditX = orderX + orderCaptionW - 2, orderEditW = c + 402 - orderEditX;
    m_orderNoEdit = edit(QStringLiteral("orderNoEdit"), this, orderEditX, 11, orderEditW);
    m_orderNoEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_orderNoUnderline = line(this, QStringLiteral("background-color:black;"), orderEditX, 31, orderEditW);
    m_orderNoUnderline->setObjectName(QStringLiteral("orderNoUnderline"));
    line(this, QStringLiteral("background-color:#969696;"), c, 42, width() - c);

    // Row 2: business types and warm zone.
    caption(QStringLiteral("<p style='color: red'>*</p>"), this, c + 2, 50, 8);
    caption(tr("业务类型："), this, c + 10, 50, 64);
    const int expressW = en ? 132 : 90;
    m_expressCombo = combo(QStringLiteral("expressCombo"), this, c + 75, 50, expressW);
    m_expressCombo->view()->setMinimumWidth(170);
    m_otherExpressCombo = combo(QStringLiteral("otherExpressCombo"), this, c + 78 + expressW, 50, en ? 110 : 90);
    m_otherExpressCombo->view()->setMinimumWidth(170);
    m_otherExpressCombo->hide();
    m_warmZoneCaption = caption(tr("温区："), this, en ? c + 281 : c + 262, 50, en ? 66 : 36);
    m_warmZoneCaption->setObjectName(QStringLiteral("warmZoneCaption"));
    // As wide as its text ("Temp. zone:"), ending where the zone box starts.
    const int zoneCaptionW =
        std::max(m_warmZoneCaption->width(),
                 m_warmZoneCaption->fontMetrics().horizontalAdvance(m_warmZoneCaption->text()));
    // The right edge stays fixed and the caption grows to the left. QRect::right() is x + width -
    // 1, hence the + 1: in English 305 + 66 gives 371, where the zone box starts, and a text 80 px
    // wide moves the caption's x to 291.
    m_warmZoneCaption->setGeometry(m_warmZoneCaption->geometry().right() + 1 - zoneCaptionW, 50,
                                   zoneCaptionW, 20);
    m_warmZoneCombo = combo(QStringLiteral("warmZoneCombo"), this, en ? c + 347 : c + 298, 50, en ? 58 : 90);
    m_warmZoneCombo->view()->setMinimumWidth(90);
    m_warmZoneCaption->hide();
    m_warmZoneCombo->hide();
    line(this, QStringLiteral("background-color:#969696;"), c, 78, width() - c);

    // Row 3: payment method and card.
    caption(QStringLiteral("<p style='color: red'>*</p>"), this, c + 2, 86, 8);
    caption(tr("付款方式："), this, c + 10, 86, 65);
    const int payW = en ? 162 : 90;
    m_payMethodCombo = combo(QStringLiteral("payMethodCombo"), this, c + 75, 86, payW);
    m_payMethodCombo->view()->setMinimumWidth(170);
    const int cardCaptionX = c + 85 + payW - (en ? 6 : 0);
    m_cardCaption = caption(tr("月结卡号："), this, cardCaptionX, 86, en ? 56 : 65);
    // The caption as wide as its text; the card box gives up the difference.
    const int cardCaptionW = std::max(m_cardCaption->width(),
                                      m_cardCaption->fontMetrics().horizontalAdvance(m_cardCaption->text()));
    m_cardCaption->resize(cardCaptionW, m_cardCaption->height());
    m_cardCaption->setObjectName(QStringLiteral("cardCaption"));
    const int cardX = cardCaptionX + cardCaptionW;
    // In English the box ends at c + 404 whatever the caption needs: a 56 px caption leaves 428 -
    // 321 = 107 px, a 70 px one leaves 93. In Chinese the width is a fixed 110.
    m_cardCombo = combo(QStringLiteral("cardCombo"), this, cardX, 86, en ? c + 404 - cardX : 110);
    line(this, QStringLiteral("background-color:#969696;"), c, 114, width() - c);

    // Row 4: dimensions and volume.
    QLabel *sizeCaption = caption(tr("包裹体积： 长"), this, c + 2, 122, 82);
    sizeCaption->setObjectName(QStringLiteral("sizeCaption"));
    // The caption as wide as its text (its last word, 长, stands right before
    // the length box); the boxes after it move along and the volume box gives
    // up the room.
    const int grow = std::clamp(
        sizeCaption->fontMetrics().horizontalAdvance(sizeCaption->text()) - sizeCaption->width(), 0, 30);
    sizeCaption->resize(sizeCaption->width() + grow, sizeCaption->height());
    // d shifts the boxes by what the caption gained, and the volume box loses the same amount, so
    // its right edge stays at c + 366, just before the unit. A text of 100 px gives grow = 18 and
    // a volume box of 72 px.
    const int d = c + grow;
    m_lengthEdit = edit(QStringLiteral("lengthEdit"), this, d + 84, 122, 40);
    line(this, QStringLiteral("QLabel{background-color:black;}"), d + 84, 142, 40);
    caption(tr("*宽"), this, d + 127, 122, 24);
    m_widthEdit = edit(QStringLiteral("widthEdit"), this, d + 151, 122, 40);
    line(this, QStringLiteral("background-color:black;"), d + 151, 142, 40);
    caption(tr("*高"), this, d + 194, 122, 24);
    m_heightEdit = edit(QStringLiteral("heightEdit"), this, d + 218, 122, 40);
    line(this, QStringLiteral("background-color:black;"), d + 218, 142, 40);
    caption(QStringLiteral(" = "), this, d + 260, 122, 16);
    m_volumeEdit = edit(QStringLiteral("volumeEdit"), this, d + 276, 122, 90 - grow);
    line(this, QStringLiteral("background-color:black;"), d + 276, 142, 90 - grow);
    caption(QStringLiteral("cm3"), this, c + 370, 122, 30);
    // One validator serves all three sides and belongs to the panel, not to an edit. The volume
    // cap below, 27000000, equals 300 x 300 x 300, the largest side allowed in flow 0 cubed.
    QDoubleValidator *dims = newCappedValidator(0, m_flow == 0 ? 300 : 999999, 3, this);
    m_lengthEdit->setValidator(dims);
    m_widthEdit->setValidator(dims);
    m_heightEdit->setValidator(dims);
    m_volumeEdit->setValidator(newCappedValidator(0, 27000000, 3, this));

    // Payment methods in id order.
    for (auto it = payMethodNames.cbegin(); it != payMethodNames.cend(); ++it)
        m_payMethodCombo->addItem(payMethodLabel(it.value()), it.key());

    // Types and English names must be loaded before the fills below, which read both to build the
    // items. The payment methods must already be listed too, since fillBusinessTypes asks
    // monthlyPayment().
    if (m_database) {
        m_database->loadBusinessTypes();
        loadEnglishTypeNames();
    }
    fillBusinessTypes(m_expressCombo);
    fillBusinessTypes(m_otherExpressCombo);

    // This list also decides further down whether the card box is shown at all; the payment slot
    // may meanwhile clear the box and fill it again.
    QStringList cards;
    if (m_database) {
        const DatabaseOperator::Rows rows = m_database->query(
            QStringLiteral(
                "select monthly_card_no from cards_settings where monthly_card_status = 1;"),
            false);
        for (const QList<QVariant> &row : rows)
            cards << row.value(0).toString();
    }
    m_cardCombo->addItems(cards);

    // This relay is never lifted, unlike the payment slot's connection, so listeners also hear the
    // changes made while slot_express_changed rebuilds the methods.
    connect(m_payMethodCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &package_widget::payMothedChangedSig);
    connectPayMethod(true);
    // Adding the first item already made row 0 current, so selecting it again would emit nothing.
    // Going through -1 forces a real change, and slot_payMothedChanged then sets up the cards and
    // types for the first method.
    m_payMethodCombo->setCurrentIndex(-1);
    m_payMethodCombo->setCurrentIndex(0);

    // With no active card the box is hidden although the method may be a monthly one.
    // slot_month_card_changed returns at once for a hidden box, so no types are requested for an
    // empty card.
    if (cards.isEmpty()) {
        m_cardCombo->hide();
        m_cardCaption->hide();
    }
    if (m_database)
        setCurrentText(m_cardCombo, m_database->defaultMonthlyCard());
    // Selecting the default card may have run this slot already. A repeat does not send a second
    // request, because a card that is still waiting for its reply is found in m_pendingCards.
    if (m_flow == 0 && monthlyPayment())
        slot_month_card_changed(m_cardCombo->currentText());

    // textEdited fires for typing only, not for setText() or clear(). With textChanged, the slot's
    // own writes to the other boxes would call it again and wipe what was just entered.
    for (QLineEdit *e : {m_lengthEdit, m_widthEdit, m_heightEdit, m_volumeEdit})
        connect(e, &QLineEdit::textEdited, this, &package_widget::slot_lwh_changed);
    connect(m_orderNoEdit, &QLineEdit::textEdited, this, &package_widget::slotOrderIdChanged);
    if (m_flow == 0)
        connectCard(true);
    // The fills connect these again themselves, and a second call with true does nothing while the
    // connection stands, so no slot can end up connected twice.
    connectExpress(true);
    connectOtherExpress(true);
}

int package_widget::captionRight() const
{
    return m_caption->x() + m_caption->width();
}

// Methods 1 and 4 are the two that are paid by card: 1 chooses from the active cards in the
// database, 4 also takes a typed number. With no method selected the answer is false.
bool package_widget::monthlyPayment() const
{
    const int method = currentPayMethod();
    return method == 1 || method == 4;
}

// ---- connections that the steps lift and make again ----

void package_widget::connectExpress(bool on)
{
    // The stored handle is the state: it tests true while connected, and disconnect() resets it,
    // so repeated calls with the same value are harmless. Calls do not nest, though: the first
    // true connects again, however often false was passed.
    if (on && !m_expressConnection)
        m_expressConnection = connect(m_expressCombo, &QComboBox::currentTextChanged, this,
                                      &package_widget::slot_express_changed);
    else if (!on && m_expressConnection)
        disconnect(m_expressConnection);
}

// Listens to the index and passes the text on itself. The slot ignores its argument and reads the
// box, so what matters is that the current row is already set when it runs.
void package_widget::connectOtherExpress(bool on)
{
    if (on && !m_otherExpressConnection)
        m_otherExpressConnection =
            connect(m_otherExpressCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this] { slot_other_express_changed(m_otherExpressCombo->currentText()); });
    else if (!on && m_otherExpressConnection)
        disconnect(m_otherExpressConnection);
}

// Lifted only around the rebuild of the methods in slot_express_changed; left connected there,
// clearing the list would run slot_payMothedChanged for the empty state and again for the first
// item.
void package_widget::connectPayMethod(bool on)
{
    if (on && !m_payConnection)
        m_payConnection =
            connect(m_payMethodCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &package_widget::slot_payMothedChanged);
    else if (!on && m_payConnection)
        disconnect(m_payConnection);
}

// Lifted by slot_payMothedChanged while it swaps the card list, so that passing through
// half-filled lists does not request types for a card nobody chose.
void package_widget::connectCard(bool on)
{
    if (on && !m_cardConnection)
        m_cardConnection =
            connect(m_cardCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this] { slot_month_card_changed(m_cardCombo->currentText()); });
    else if (!on && m_cardConnection)
        disconnect(m_cardConnection);
}

// ---- lists ----

ExpressTypeItems package_widget::cachedTypes(const QString &card) const
{
    // An empty result has two meanings: the card was never asked for, or its reply listed no
    // types. slot_month_card_changed tells them apart with hasCachedItems().
    ExpressTypeItems items;
    GlobalData::instance()->cachedItems(card, items);
    return items;
}

// Fills a box with the full list of types and tries to keep the express selection. For monthly
// payment the types recommended for the current card are left out. The box's own slot does not
// run, so callers that need zones and payment methods refreshed must call slot_express_changed.
void package_widget::fillBusinessTypes(QComboBox *list)
{
    const bool isExpress = list == m_expressCombo;
    if (isExpress)
        connectExpress(false);
    else
        connectOtherExpress(false);
    const QVariant remembered = m_expressCombo->currentData();

    QMap<int, QString> types;
    {
        // The map is copied under the lock and the lock released before the box is built, so other
        // users of the map do not wait for the interface work.
        QMutexLocker lock(&businessTypesMutex);
        types = orderBusinessTypes;
    }
    list->clear();
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        addTypeItem(list, -1, it.key(), it.value());
    GlobalData::instance()->markHigherExpressItems(list);

    // The rail type is taken out of its place in id order and comes back only when the feature is
    // on, as the third row. addTypeItem appends it when the list has fewer than two items.
    const int rail = list->findData(PackageRules::kHighSpeedRailType);
    if (rail >= 0)
        list->removeItem(rail);
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        addTypeItem(list, 2, PackageRules::kHighSpeedRailType,
                    types.value(PackageRules::kHighSpeedRailType));

    // In the two-box view these types stand in the other box, so dropping them here keeps a type
    // from being offered twice.
    if (monthlyPayment()) {
        const ExpressTypeItems recommended = cachedTypes(m_cardCombo->currentText());
        for (const ExpressTypeItem &item : recommended) {
            const int row = list->findData(item.first);
            if (row >= 0)
                list->removeItem(row);
        }
    }
    selectData(m_expressCombo, remembered);
    if (isExpress)
        connectExpress(true);
    else
        connectOtherExpress(true);
    fitExpressCombos();
}

// Fills a box with a card's recommended types and ends it with the entry for more types. The
// express box keeps its former type if that is still listed, else its first row stays current. The
// other box rests on the entry for more types, so that picking a real type is a change of row and
// fires its slot.
void package_widget::fillTypeList(QComboBox *list, const ExpressTypeItems &items)
{
    const bool isExpress = list == m_expressCombo;
    if (isExpress)
        connectExpress(false);
    else
        connectOtherExpress(false);
    const QVariant remembered = list->currentData();
    list->clear();
    for (const ExpressTypeItem &item : items)
        addTypeItem(list, -1, item.first, item.second);
    list->addItem(PackageRules::moreTypesText(), PackageRules::kMoreTypesId);
    GlobalData::instance()->markHigherExpressItems(list);
    if (isExpress) {
        selectData(list, remembered);
        connectExpress(true);
    } else {
        selectData(list, PackageRules::kMoreTypesId);
        connectOtherExpress(true);
    }
    fitExpressCombos();
}

// otherFirst true means two boxes are shown, with the card's types on the left and the full list
// on the right. The choice is stored because later fills and zone changes lay the row out again
// without knowing it.
void package_widget::placeExpressCombos(bool otherFirst)
{
    if (m_flow != 0)
        return;
    m_otherFirst = otherFirst;
    fitExpressCombos();
}

namespace {

// The width a box needs to show its longest item beside the drop-down arrow.
int expressItemsWidth(QComboBox *box)
{
    // The style sheet's font takes effect when a widget is polished, normally at its first show;
    // without this call an early measurement would use another font.
    box->ensurePolished();
    int longest = 0;
    for (int i = 0; i < box->count(); ++i)
        longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    return longest + 30;
}

} // namespace

// Call this again after anything that changes the items or the visibility of the warm zone, since
// both decide the widths.
void package_widget::fitExpressCombos()
{
    if (m_flow != 0)
        return;
    const int c = captionRight();
    QComboBox *first = m_otherFirst ? m_otherExpressCombo : m_expressCombo;
    QComboBox *second = m_otherFirst ? m_expressCombo : m_otherExpressCombo;
    // English items are longer: one combo takes the room of two Chinese
    // ones, two share it. Each box is as wide as its longest item (English
    // names such as "Cold Chain Home Delivery"), at least its designed width,
    // and the row ends at the warm zone when that shows, else at the panel's
    // border.
    const bool en = GlobalData::instance()->isEnglish();
    const int x = c + 75;
    // isHidden() tells whether the caption was hidden explicitly, not whether it is on screen, so
    // the layout is right even before the panel is shown. Without a zone the room is 428 - 99 =
    // 329 px.
    const int end = m_warmZoneCaption->isHidden() ? c + 404 : m_warmZoneCaption->x() - 4;
    const int room = end - x;
    int firstW = std::max(en ? (m_otherFirst ? 100 : 132) : 90, expressItemsWidth(first));
    if (!m_otherFirst) {
        first->setGeometry(x, 50, std::min(firstW, std::max(room, 90)), 20);
        second->setGeometry(x + 3 + first->width(), 50, en ? 100 : 90, 20);
        return;
    }
    // Two boxes: the second keeps at least half the room, or what it needs.
    int secondW = std::max(en ? 100 : 90, expressItemsWidth(second));
    // The 3 px are the gap between the boxes. With 326 px to share, needs of 250 and 120 become
    // 206 and 120, and needs of 200 and 200 become 163 each. If the sum is too large, at least one
    // box exceeds half, so the three cases below cover everything.
    const int shared = room - 3;
    if (firstW + secondW > shared) {
        const int half = shared / 2;
        if (firstW > half && secondW > half)
            firstW = secondW = half;
        else if (firstW > half)
            firstW = shared - secondW;
        else
            secondW = shared - firstW;
    }
    first->setGeometry(x, 50, firstW, 20);
    second->setGeometry(x + 3 + firstW, 50, secondW, 20);
}

// Appends to the card list, so the caller clears it first. The row flagged as default becomes
// current: the last one if several are flagged, the first row if none is, and no row when there
// are no cards.
void package_widget::fillActiveCards()
{
    if (!m_database)
        return;
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral(
            "select monthly_card_no, is_default from cards_settings where monthly_card_status = 1;"),
        false);
    int current = 0;
    for (int i = 0; i < rows.size(); ++i) {
        m_cardCombo->addItem(rows.at(i).value(0).toString());
        const QVariant flag = rows.at(i).value(1);
        if (flag.toBool() || flag.toString() == QLatin1String("true"))
            current = i;
    }
    m_cardCombo->setCurrentIndex(rows.isEmpty() ? -1 : current);
}

// Gives the type's id as text, or an empty string when nothing is selected; toInt() on that yields
// 0, which saveOrder also writes for no type.
QString package_widget::currentExpressType() const
{
    if (m_expressCombo->count() == 0 || m_expressCombo->currentIndex() < 0)
        return QString();
    return m_expressCombo->currentData().toString();
}

// The shown text may be English, so comparisons with Chinese names must use this. An item without
// a stored source name, such as the entry for more types, gives its shown text.
QString package_widget::currentExpressName() const
{
    if (m_expressCombo->currentIndex() < 0)
        return QString();
    const QVariant name = m_expressCombo->currentData(kSourceNameRole);
    return name.isValid() ? name.toString() : m_expressCombo->currentText();
}

// The map stays empty unless the language is English. It must be filled before items are added,
// because addTypeItem fixes each label at that moment.
void package_widget::loadEnglishTypeNames()
{
    m_englishTypeNames.clear();
    if (!m_database || !GlobalData::instance()->isEnglish())
        return;
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select prd_id, business_en_name from express_business_table;"), true);
    for (const QList<QVariant> &row : rows)
        m_englishTypeNames.insert(row.value(0).toInt(), row.value(1).toString());
}

// A negative row, or one past the end, means append: row 2 in a list of one item becomes row 1.
// The id is the item's data and the untranslated name goes under kSourceNameRole, which
// currentExpressName reads.
void package_widget::addTypeItem(QComboBox *list, int row, int id, const QString &name)
{
    const QString shown = PackageRules::businessTypeLabel(id, name, m_englishTypeNames,
                                                          GlobalData::instance()->isEnglish());
    if (row < 0 || row > list->count())
        row = list->count();
    list->insertItem(row, shown, id);
    list->setItemData(row, name, kSourceNameRole);
}

// Returns 0 when nothing is selected, which matches none of the ids 1 to 4 that the slots test
// for.
int package_widget::currentPayMethod() const
{
    if (m_payMethodCombo->currentIndex() < 0)
        return 0;
    return m_payMethodCombo->currentData().toInt();
}

// The express connection stays up here, so the first type added becomes current and runs
// slot_express_changed, which sets its zones and payment methods. loadOrder looks types up in the
// map filled here, so call this before loading an order in flow 1 or 2.
void package_widget::loadAbroadBusinessTypes()
{
    m_expressCombo->clear();
    m_abroadBusinessTypes.clear();
    if (m_database) {
        if (m_flow == 1)
            m_database->hmtBusinessTypes(m_abroadBusinessTypes);
        else if (m_flow == 2)
            m_database->overseasBusinessTypes(m_abroadBusinessTypes);
    }
    for (auto it = m_abroadBusinessTypes.cbegin(); it != m_abroadBusinessTypes.cend(); ++it)
        addTypeItem(m_expressCombo, -1, it.key(), it.value());
    // The abroad tabs show no second list of types: the box is as wide as
    // its longest name (English names are long), at most to the warm zone.
    int longest = 0;
    for (int i = 0; i < m_expressCombo->count(); ++i)
        longest = qMax(longest,
                       m_expressCombo->fontMetrics().horizontalAdvance(m_expressCombo->itemText(i)));
    const int designed = GlobalData::instance()->isEnglish() ? 132 : 90;
    const int room = m_warmZoneCaption->x() - 4 - m_expressCombo->x();
    // The outer qMax keeps the upper bound from falling below the lower one, which qBound
    // requires. In English with a zone caption of 66 px the room is 305 - 4 - 99 = 202 px: a
    // longest name of 150 px gives a box of 180, one of 250 gives 202.
    m_expressCombo->resize(qBound(designed, longest + 30, qMax(designed, room)),
                           m_expressCombo->height());
}

// ---- slots ----

void package_widget::slot_express_changed(const QString &)
{
    // Everything that depends on the type is refreshed here: zones, payment methods, the card, the
    // second list. The fills lift the connection to this slot, so it is also called directly after
    // them.
    const QString id = currentExpressType();
    emit cotactexpressChanged(PackageRules::isFuelSurchargeType(id));

    QMap<int, QString> zones;
    if (m_database)
        m_database->loadWarmZones(id, zones);
    if (!zones.isEmpty()) {
        m_warmZoneCombo->clear();
        for (auto it = zones.cbegin(); it != zones.cend(); ++it)
            m_warmZoneCombo->addItem(it.value(), it.key());
    }
    // Visibility must be set before fitExpressCombos runs, because the row ends at the zone
    // caption only when that shows.
    m_warmZoneCombo->setVisible(!zones.isEmpty());
    m_warmZoneCaption->setVisible(!zones.isEmpty());
    fitExpressCombos();

    // Outside flow 0 the payment slot stays connected, so clearing the methods below can refill
    // the card list. Card and method are therefore remembered before the rebuild and put back
    // after it.
    const QString card = m_cardCombo->currentText();
    const QVariant method = m_payMethodCombo->currentData();
    if (m_flow == 0)
        connectPayMethod(false);
    m_payMethodCombo->clear();
    QString refused;
    {
        QMutexLocker lock(&businessTypesMutex);
        refused = businessUnsupportedPayTypes.value(id.toInt());
    }
    const auto offered = PackageRules::offeredPayMethods(payMethodNames, refused);
    for (const auto &entry : offered)
        m_payMethodCombo->addItem(payMethodLabel(entry.second), entry.first);
    // If the new type does not offer the former method, the first offered one stays current.
    selectData(m_payMethodCombo, method);
    if (m_flow == 0)
        connectPayMethod(true);

    setCurrentText(m_cardCombo, card);
    if (monthlyPayment()) {
        m_cardCaption->show();
        m_cardCombo->show();
    }
    // For the rail type the first offered method is fixed and the box locked. The payment slot is
    // connected again by now, so a change of method refills the cards before the default one is
    // picked. Any other type unlocks the box.
    if (id == QString::number(PackageRules::kHighSpeedRailType)) {
        m_payMethodCombo->setCurrentIndex(0);
        if (m_database)
            setCurrentText(m_cardCombo, m_database->defaultMonthlyCard());
        m_payMethodCombo->setEnabled(false);
    } else {
        m_payMethodCombo->setEnabled(true);
    }
    if (m_flow == 2)
        emit packageFBA();
    if (m_flow == 0) {
        // Choosing the entry for more types opens the second box: the card's types move to the
        // left and the rest fill the express box. With monthly payment and an ordinary type
        // neither branch applies, so the two boxes stay open while the user chooses from the full
        // list.
        if (m_expressCombo->currentData() == QVariant(PackageRules::kMoreTypesId)
            && monthlyPayment()) {
            placeExpressCombos(true);
            m_otherExpressCombo->show();
            fillTypeList(m_otherExpressCombo, cachedTypes(m_cardCombo->currentText()));
            fillBusinessTypes(m_expressCombo);
        } else if (!monthlyPayment()) {
            m_otherExpressCombo->hide();
            placeExpressCombos(false);
        }
        emit freshSig();
    }
}

// Switches the card box between the database list (1), an editable list (4) and hidden (2 and 3).
// Its contents are lost on each change to 1 or 4, so callers that want to keep the card must
// select it again.
void package_widget::slot_payMothedChanged(int)
{
    if (m_flow == 0)
        connectCard(false);
    const int method = currentPayMethod();
    if (method == 1 || method == 4) {
        m_cardCombo->show();
        m_cardCaption->show();
        m_cardCombo->clear();
        if (method == 1) {
            m_cardCombo->setEditable(false);
            fillActiveCards();
        } else {
            // lineEdit() exists only while the box is editable, so this has to come before the two
            // calls below.
            m_cardCombo->setEditable(true);
            m_cardCombo->lineEdit()->setStyleSheet(QStringLiteral("font-size: 12px"));
            m_cardCombo->lineEdit()->setMaxLength(10);
            m_cardCombo->addItems(GlobalData::instance()->extraCardNumbers());
        }
    } else if (method == 2 || method == 3) {
        // Without a monthly card there are no recommendations, and monthlyPayment() is already
        // false here, so the fill restores the complete list and drops the entry for more types.
        if (m_flow == 0) {
            const QVariant remembered = m_expressCombo->currentData();
            fillBusinessTypes(m_expressCombo);
            if (method == 3)
                selectData(m_expressCombo, remembered);
            m_otherExpressCombo->hide();
            placeExpressCombos(false);
        }
        m_cardCombo->hide();
        m_cardCaption->hide();
    }
    if (m_flow == 0) {
        connectCard(true);
        // The card connection was lifted during the refill, so the types for the card that ended
        // up current are fetched here, once.
        if (method == 1 || method == 4)
            slot_month_card_changed(m_cardCombo->currentText());
        emit freshPaySig();
    }
}

// Chooses the types for the current card in one of three ways: recommended types from the cache,
// the full list when the cache knows that the card has none, or a request when the card was never
// answered for.
void package_widget::slot_month_card_changed(const QString &)
{
    if (!monthlyPayment() || m_flow != 0 || m_cardCombo->isHidden())
        return;
    // A new card closes the two-box view, whose left list belonged to the former card.
    m_otherExpressCombo->hide();
    placeExpressCombos(false);
    const QString card = m_cardCombo->currentText();
    const ExpressTypeItems items = cachedTypes(card);
    if (!items.isEmpty()) {
        fillTypeList(m_expressCombo, items);
        slot_express_changed(m_expressCombo->currentText());
        return;
    }
    // Reached only with an empty list, so a hit means that the reply named no types; without this
    // check such a card would be requested each time it is chosen.
    if (GlobalData::instance()->hasCachedItems(card)) {
        fillBusinessTypes(m_expressCombo);
        slot_express_changed(m_expressCombo->currentText());
        return;
    }
    // One request per card at a time; the lists stay until the reply.
    for (const QString &pending : qAsConst(m_pendingCards))
        if (pending == card)
            return;
    // The running number identifies the request. The reply and error slots get it back and use it
    // to clear the matching card from m_pendingCards.
    const int kind = m_nextKind++;
    m_pendingCards.insert(kind, card);
    m_recommendRequest->sendRequest(GlobalData::hostUrl() + QLatin1String(kRecommendPath),
                                    PackageRules::recommendRequestBody(card), true, false, kind);
}

void package_widget::onRecommendReply(int kind, const QByteArray &body)
{
    // Done before any return, so the card can be requested again whatever the reply holds.
    m_pendingCards.remove(kind);
    const PackageRules::RecommendReply reply = PackageRules::parseRecommendReply(body);
    const QString ok = tr("确定");
    const QString title = tr("提示");
    if (reply.status == PackageRules::RecommendReply::NotJson) {
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("网络异常."));
        message_box::information(this, title, tr("网络异常，获取推荐业务失败！"), ok);
        return;
    }
    if (reply.status == PackageRules::RecommendReply::Refused) {
        if (!reply.errorMessage.isEmpty()) {
            CLIENT_LOG("错误", LogModule::kPrint, reply.errorMessage);
            message_box::information(this, title, reply.errorMessage, ok);
        } else {
            CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("网络异常."));
            message_box::information(this, title, tr("网络异常！"), ok);
        }
        return;
    }
    if (reply.emptyObject) {
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("网络异常."));
        message_box::information(this, title, tr("网络异常！"), ok);
    }
    // A reply that names no card is cached under none.
    if (reply.card.isEmpty())
        return;
    // Stored even when the card is no longer current, so choosing it later needs no request. An
    // empty list is stored as well, which is what hasCachedItems() relies on.
    GlobalData::instance()->setCachedItems(reply.card, reply.items);
    if (reply.items.isEmpty())
        CLIENT_LOG("错误", LogModule::kPrint, reply.card + QStringLiteral("无数据。"));
    // The list follows the reply only while its card is still the current one.
    const bool current = m_flow == 0 && monthlyPayment() && !m_cardCombo->isHidden()
                         && m_cardCombo->currentText() == reply.card;
    // The user may have changed the card, the payment method or the text while the request ran; a
    // late reply must not replace the list that now belongs to another card.
    if (!current)
        return;
    if (reply.items.isEmpty())
        fillBusinessTypes(m_expressCombo);
    else
        fillTypeList(m_expressCombo, reply.items);
    // The fill ran with the express connection lifted, so zones and payment methods still belong
    // to the former type until this call.
    slot_express_changed(m_expressCombo->currentText());
}

// Nothing is cached and the lists stay as they are. With the pending entry gone, choosing the card
// again sends a new request.
void package_widget::onRecommendError(int kind, const QString &text)
{
    m_pendingCards.remove(kind);
    CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("网络异常,") + text);
    message_box::information(this, tr("错误"), tr("连接失败或者网络异常，请检查网络后重试！"),
                             tr("确定"));
}

// A pick in the card's own list closes the two-box view: the express box gets the card's types
// back and takes over the picked one.
void package_widget::slot_other_express_changed(const QString &)
{
    m_otherExpressCombo->hide();
    if (m_flow == 0)
        placeExpressCombos(false);
    const ExpressTypeItems items = cachedTypes(m_cardCombo->currentText());
    if (items.isEmpty())
        fillBusinessTypes(m_expressCombo);
    else
        fillTypeList(m_expressCombo, items);
    // The hidden box still holds the picked item. The fill has connected the express box again, so
    // a change of row here runs slot_express_changed for the picked type.
    selectData(m_expressCombo, m_otherExpressCombo->currentData());
}

void package_widget::slot_lwh_changed(const QString &)
{
    // Works only when called through a signal, since sender() tells which box was typed in. A
    // typed volume replaces the three sides; typed sides replace the volume once all three are
    // filled, and until then the volume stays.
    QObject *edited = sender();
    if (edited == m_volumeEdit) {
        m_heightEdit->clear();
        m_widthEdit->clear();
        m_lengthEdit->clear();
        return;
    }
    if (!m_lengthEdit->text().isEmpty() && !m_widthEdit->text().isEmpty()
        && !m_heightEdit->text().isEmpty())
        m_volumeEdit->setText(PackageRules::typedVolumeText(
            m_lengthEdit->text(), m_widthEdit->text(), m_heightEdit->text()));
}

void package_widget::slotOrderIdChanged(const QString &text)
{
    bool dropped = false;
    const QString kept = PackageRules::filterOrderNumber(text, &dropped);
    if (!dropped)
        return;
    // setText() does not emit textEdited, so this correction does not call the slot again. It also
    // moves the cursor to the end of the text.
    m_orderNoEdit->setText(kept);
    message_box::information(this, tr("温馨提示"),
                             tr("订单号中存在不符合要求的字符，已自动删除，请确认！"), tr("确定"));
}

// A count of 0 or 1 shows the order number row, 2 or more hides it. saveOrder reads this
// visibility, so hiding the row also changes what is saved.
void package_widget::onMultiSelect(int count)
{
    const bool show = count < 2;
    m_orderNoCaption->setVisible(show);
    m_orderNoEdit->setVisible(show);
    m_orderNoUnderline->setVisible(show);
}

// ---- record ----

void package_widget::saveOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    record->parcelCount = m_piecesEdit->text();
    record->weight = PackageRules::weightText(m_weightEdit->text());
    // No selection is written as 0, the same number loadOrder gets from a text that is not
    // numeric.
    record->expressType = m_expressCombo->currentIndex() < 0
                              ? QStringLiteral("0")
                              : QString::number(m_expressCombo->currentData().toInt());
    record->payMethod = QString::number(currentPayMethod());
    record->payCard = m_cardCombo->currentText();
    // The three sides must be in the record before savedVolumeText is called below, because it
    // takes their normalised texts from there and not from the boxes.
    const QString volume = PackageRules::measureText(m_volumeEdit->text());
    record->length = PackageRules::measureText(m_lengthEdit->text());
    record->width = PackageRules::measureText(m_widthEdit->text());
    record->height = PackageRules::measureText(m_heightEdit->text());
    record->cargoVolume =
        PackageRules::savedVolumeText(volume, record->length, record->width, record->height);
    // With two or more receivers the row is hidden: N orders must not share
    // one invisible number. The typed text stays for when the row shows.
    record->orderNo = m_orderNoEdit->isHidden() ? QString() : m_orderNoEdit->text();
    record->warmZone = QString::number(
        m_warmZoneCombo->currentIndex() < 0 ? 0 : m_warmZoneCombo->currentData().toInt());
}

// Selections go in the order payment, card, type, because each one can rebuild the lists that come
// after it. A type set first could be lost when the card's list is filled.
void package_widget::loadOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    m_piecesEdit->setText(record->parcelCount);
    const int typeId = record->expressType.toInt();
    bool knownType = false;
    if (m_flow == 0) {
        m_weightEdit->setText(PackageRules::weightText(record->weight));
        // Held only to the end of this block. The selections below can run slot_express_changed,
        // which locks the same mutex.
        QMutexLocker lock(&businessTypesMutex);
        knownType = !orderBusinessTypes.value(typeId).isEmpty();
    } else {
        m_weightEdit->setText(record->weight);
        knownType = !m_abroadBusinessTypes.value(typeId).isEmpty();
    }
    // An unknown method leaves the current one selected.
    if (!payMethodNames.value(record->payMethod.toInt()).isEmpty())
        selectData(m_payMethodCombo, record->payMethod.toInt());
    // Method 4 has an editable box and takes any card text. Method 1 accepts only a listed card,
    // and an empty one in the record is replaced by the default card.
    if (record->payMethod == QLatin1String("4")) {
        setCurrentText(m_cardCombo, record->payCard);
    } else if (record->payMethod == QLatin1String("1")) {
        const QString card = record->payCard.isEmpty() && m_database
                                 ? m_database->defaultMonthlyCard()
                                 : record->payCard;
        setCurrentText(m_cardCombo, card);
    }
    if (knownType) {
        // The type may be missing from the card's short list. Selecting the entry for more types
        // first runs the slot that puts the remaining types into this box, so the next line can
        // find it.
        if (m_flow == 0 && m_expressCombo->findData(typeId) < 0)
            selectData(m_expressCombo, PackageRules::kMoreTypesId);
        selectData(m_expressCombo, typeId);
    } else {
        m_expressCombo->setCurrentIndex(0);
    }
    m_lengthEdit->setText(record->length);
    m_widthEdit->setText(record->width);
    m_heightEdit->setText(record->height);
    // A volume of zero, or a text that is not a number, is not written, so the box keeps what it
    // had.
    if (qAbs(record->cargoVolume.toDouble()) >= 1e-7)
        m_volumeEdit->setText(record->cargoVolume);
    m_orderNoEdit->setText(record->orderNo);
    // The record holds the zone's number and the box is matched by name, so the zones of the type
    // just selected are loaded to translate it. A number that the type does not have selects the
    // first zone.
    QMap<int, QString> zones;
    if (m_database)
        m_database->loadWarmZones(currentExpressType(), zones);
    const QString zone = zones.value(record->warmZone.toInt());
    if (!zone.isEmpty())
        setCurrentText(m_warmZoneCombo, zone);
    else
        m_warmZoneCombo->setCurrentIndex(0);
}

// Only gathers the raw texts; the rules are in PackageRules::checkInput, and showPanelFault turns
// the result into the return value. Method 0 stands for no payment method selected, and the type
// is passed as shown, so it may be English.
bool package_widget::checkInput()
{
    PackageRules::PackageInput input;
    input.flow = m_flow;
    input.pieces = m_piecesEdit->text();
    input.expressText = m_expressCombo->currentText();
    input.payMethod = currentPayMethod();
    input.card = m_cardCombo->currentText();
    input.length = m_lengthEdit->text();
    input.width = m_widthEdit->text();
    input.height = m_heightEdit->text();
    input.volume = m_volumeEdit->text();
    input.weight = m_weightEdit->text();
    return showPanelFault(this, PackageRules::checkInput(input));
}
