/*
 * Builds the panel of extra services of an order form and moves its state to and from an order's
 * service record. setupUi creates the widgets, fills them from the session in GlobalData, places
 * them by one of two layouts and then hides some. After that a user's click goes through the two
 * checkbox slots, which enable or release the dependent fields, while loadOrder sets boxes and
 * fields from a record and restores those dependent states itself. values() takes one reading of
 * the widgets, and both saveOrder and checkInput work from it, leaving the rules to ValueAdded.
 * The sample pictures are tick boxes inside a combo's list, and their names reach the record
 * through the combo's text.
 */
#include "other_widget.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/Labels.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const char kInputStyle[] = "border-width:0;border-style:outset;color:#252525;";
// Both layouts step down by this height plus 10, so the six rows start at 10, 42, 74, 106, 138 and
// 170, and the last ends at 192, inside the 201-pixel background. A height of 24 would already end
// the last row at 204, below the border.
const int kRowHeight = 22;

// The parent owns the box, so no caller deletes it. The name becomes the object name, by which
// findChild and style sheets can address the box; it must be Latin-1.
QCheckBox *makeBox(QWidget *parent, const QString &text, const char *name)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *makeUnit(QWidget *parent)
{
    // A free function has no tr() of its own; calling the class's keeps the text in the
    // translation context of other_widget.
    return new QLabel(other_widget::tr("元"), parent);
}

void setSmallFont(QWidget *widget)
{
    // Works on a copy of the widget's font, so family and weight stay and the size alone changes.
    // It has to run before anything measures the widget, since sizeHint() and fontMetrics() follow
    // the font.
    QFont font = widget->font();
    font.setPointSize(9);
    widget->setFont(font);
}

// The designed width, or more when the widget's text needs it.
int captionFitWidth(QWidget *widget, int designed)
{
    // With a designed width of 110, a text that needs 90 gives 110 and one that needs 134 gives
    // 134. Whatever stands to the right must then be placed from the real right edge, not from a
    // fixed column.
    return std::max(designed, widget->sizeHint().width());
}

} // namespace

other_widget::other_widget(int number, QWidget *parent) : OtherAbstractWidget(parent)
{
    setupUi(number);
}

// The order of the stages matters: the layouts dereference nearly all of the widgets and measure
// their texts, so creation and captions come first, and hiding comes last. The order of creation
// also gives the default tab order.
void other_widget::setupUi(int number)
{
    GlobalData *global = GlobalData::instance();
    const QString inputStyle = QLatin1String(kInputStyle);

    // Created first because later siblings are stacked above earlier ones; made after the fields,
    // this opaque label would cover them.
    m_background = new QLabel(this);
    m_background->setStyleSheet(
        QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    m_background->setFixedSize(878, 201);
    m_background->move(0, 0);
    m_caption = new cvTitleWidget(number, this);
    m_caption->setTitle(tr("其他信息"));
    m_caption->setTitleHeight(202);
    m_caption->move(0, 0);

    // The pattern for a box with dependent fields: the box starts unticked, so its fields start
    // disabled with a neutral amount. slot_checkbox_clicked and loadOrder must keep the two in
    // step from here on.
    codBox = makeBox(this, tr("代收货款"), "codBox");
    m_codAmount = makeUnderlinedInput(this, inputStyle, QStringLiteral("codAmountEdit"));
    codAmountEdit = m_codAmount.edit;
    codAmountEdit->setText(QStringLiteral("0.00"));
    codAmountEdit->setEnabled(false);
    auto *codValidator = new MyValidator(0, 999999999999.0, 2, codAmountEdit);
    // QDoubleValidator accepts scientific notation by default, which would let input such as 1e5
    // through as an amount.
    codValidator->setNotation(QDoubleValidator::StandardNotation);
    codAmountEdit->setValidator(codValidator);
    m_codUnit = makeUnit(this);
    codCardCombo = new QComboBox(this);
    codCardCombo->setObjectName(QStringLiteral("codCardCombo"));
    makeCardEditor(codCardCombo);
    setComboEnabled(codCardCombo, false);

    insuredBox = makeBox(this, tr("保价"), "insuredBox");
    m_insuredAmount = makeUnderlinedInput(this, inputStyle, QStringLiteral("insuredAmountEdit"));
    insuredAmountEdit = m_insuredAmount.edit;
    insuredAmountEdit->setText(QStringLiteral("0.00"));
    insuredAmountEdit->setEnabled(false);
    // The length limits the input beside the validator's range: 1000000 has seven characters and
    // fits, while 123456.78 has nine and cannot be typed in full.
    insuredAmountEdit->setMaxLength(8);
    insuredAmountEdit->setValidator(new MyValidator(0, 1000000, 2, this));
    m_insuredUnit = makeUnit(this);
    declaredValueTip = new QLabelTip(this);
    declaredValueTip->setObjectName(QStringLiteral("declaredValueTip"));
    declaredValueTip->setTipText(tr("声明价值的填写"));
    // Without tracking, a widget receives mouse moves only while a button is held down.
    declaredValueTip->setMouseTracking(true);

    signConfirmBox = makeBox(this, tr("签收确认"), "signConfirmBox");
    timedDeliveryBox = makeBox(this, tr("定时派送"), "timedDeliveryBox");
    deliveryDateEdit = new QDateEdit(this);
    deliveryDateEdit->setObjectName(QStringLiteral("deliveryDateEdit"));
    // Read once and used for both the minimum and the shown date, so the two agree even around
    // midnight. It comes from the same Clock that firstFault asks for today's date.
    const QDate today = Clock::now().date();
    deliveryDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The whole date fits the 100-pixel edit beside its arrows.
    QFont dateFont = deliveryDateEdit->font();
    dateFont.setPixelSize(12);
    deliveryDateEdit->setFont(dateFont);
    deliveryDateEdit->setMinimumDate(today);
    deliveryDateEdit->setDate(today);
    deliveryDateEdit->setEnabled(false);
    deliveryTimeCombo = new QComboBox(this);
    deliveryTimeCombo->setObjectName(QStringLiteral("deliveryTimeCombo"));
    setComboEnabled(deliveryTimeCombo, false);

    fragileBox = makeBox(this, tr("易碎宝"), "fragileBox");
    m_fragileFee = makeUnderlinedInput(this, inputStyle, QStringLiteral("fragileFeeEdit"));
    fragileFeeEdit = m_fragileFee.edit;
    fragileFeeEdit->setText(QStringLiteral("0"));
    fragileFeeEdit->setMaxLength(4);
    fragileFeeEdit->setEnabled(false);
    m_fragileUnit = makeUnit(this);

    packingBox = makeBox(this, tr("包装服务"), "packingBox");
    m_packingFee = makeUnderlinedInput(this, inputStyle, QStringLiteral("packingFeeEdit"));
    packingFeeEdit = m_packingFee.edit;
    packingFeeEdit->setText(QStringLiteral("0.00"));
    packingFeeEdit->setEnabled(false);
    packingFeeEdit->setMaxLength(7);
    // One validator serves both packing fees. A line edit does not take ownership of its
    // validator, so the panel is the parent and neither edit's lifetime decides over it.
    m_packingValidator = new MyValidator(0, 50000, 2, this);
    packingFeeEdit->setValidator(m_packingValidator);
    m_packingUnit = makeUnit(this);

    standardPackingBox = makeBox(this, tr("包装服务"), "standardPackingBox");
    m_standardPackingFee =
        makeUnderlinedInput(this, inputStyle, QStringLiteral("standardPackingFeeEdit"));
    standardPackingFeeEdit = m_standardPackingFee.edit;
    standardPackingFeeEdit->setText(QStringLiteral("0.00"));
    standardPackingFeeEdit->setEnabled(false);
    standardPackingFeeEdit->setMaxLength(7);
    standardPackingFeeEdit->setValidator(m_packingValidator);
    m_standardPackingUnit = makeUnit(this);

    overLengthBox = makeBox(this, tr("超长超重"), "overLengthBox");
    m_overLengthFee = makeUnderlinedInput(this, inputStyle, QStringLiteral("overLengthFeeEdit"));
    overLengthFeeEdit = m_overLengthFee.edit;
    overLengthFeeEdit->setEnabled(false);
    m_overLengthUnit = makeUnit(this);

    selfPickupBox = makeBox(this, tr("自取"), "selfPickupBox");
    installationBox = makeBox(this, tr("上门安装"), "installationBox");
    policyDeliveryBox = makeBox(this, tr("保单配送"), "policyDeliveryBox");
    billDeliveryBox = makeBox(this, tr("票据专送"), "billDeliveryBox");
    paperSignBackBox = makeBox(this, tr("签单返还-纸质回单"), "paperSignBackBox");

    signBackPictureCombo = new QComboBox(this);
    signBackPictureCombo->setObjectName(QStringLiteral("signBackPictureCombo"));
    // The list and the edit start as children of the panel and are handed to the combo further
    // down, which then owns them as its popup view and its line edit.
    signBackPictureList = new QListWidget(this);
    signBackPictureList->setObjectName(QStringLiteral("signBackPictureList"));
    signBackPictureEdit = new QLineEdit(this);
    signBackPictureEdit->setObjectName(QStringLiteral("signBackPictureEdit"));

    twoPersonDeliveryBox = makeBox(this, tr("双人派送"), "twoPersonDeliveryBox");
    const QFont kejFont(QStringLiteral("黑体"), 11, QFont::Normal);
    kejBasicBox = makeBox(this, tr("KEJ基础"), "kejBasicBox");
    kejBasicBox->setFont(kejFont);
    kejPremiumBox = makeBox(this, tr("KEJ尊享"), "kejPremiumBox");
    kejPremiumBox->setFont(kejFont);
    freshServiceBox = makeBox(this, tr("保鲜服务"), "freshServiceBox");
    topayDiscountBox = makeBox(this, tr("到付现结优惠"), "topayDiscountBox");
    topayDiscountCardCombo = new QComboBox(this);
    topayDiscountCardCombo->setObjectName(QStringLiteral("topayDiscountCardCombo"));
    // Must be editable: loadOrder writes the stored card with setEditText, which has no effect on
    // a combo that is not.
    topayDiscountCardCombo->setEditable(true);
    setComboEnabled(topayDiscountCardCombo, false);

    // The index runs from 0 while captions and object names count from 1, so extFieldEdits[0] is
    // "extFieldEdit1" and belongs to custField1 in loadOrder.
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(tr("扩展字段%1:").arg(i + 1), this);
        m_extLabels.append(label);
        const UnderlinedInput input =
            makeUnderlinedInput(this, inputStyle, QStringLiteral("extFieldEdit%1").arg(i + 1));
        m_extFields.append(input);
        extFieldEdits.append(input.edit);
    }

    // The session's monthly cards; with cards present the first one shows.
    codCardCombo->addItems(global->monthlyCards());
    if (codCardCombo->count() > 0)
        codCardCombo->setCurrentIndex(0);

    deliveryTimeCombo->addItems({QStringLiteral("09:00-11:00"), QStringLiteral("11:00-13:00"),
                                 QStringLiteral("13:00-15:00"), QStringLiteral("15:00-17:00"),
                                 QStringLiteral("17:00-19:00"), QStringLiteral("19:00-21:00")});

    // clicked comes from the user's action and not from setChecked, so loading a record never runs
    // these slots. loadOrder relies on this and sets the enabled states itself.
    for (QCheckBox *box :
         {timedDeliveryBox, packingBox, standardPackingBox, overLengthBox, codBox, insuredBox,
          twoPersonDeliveryBox, kejBasicBox, kejPremiumBox, freshServiceBox, topayDiscountBox})
        connect(box, &QCheckBox::clicked, this, &other_widget::slot_checkbox_clicked);
    connect(paperSignBackBox, &QCheckBox::clicked, this, &other_widget::slot_checkbox);

    // One row per sample picture, in path order, showing the file name. The
    // list is built once: pictures that arrive later are not offered.
    const QMap<QString, QString> images = global->signBackImages();
    int position = 0;
    for (auto it = images.constBegin(); it != images.constEnd(); ++it, ++position) {
        auto *item = new QListWidgetItem(signBackPictureList);
        // The row's item carries no text of its own; the file name is on the checkbox laid over
        // it. Code that needs the names therefore reads the boxes, as pictureBoxes and
        // stateChanged do.
        item->setData(Qt::UserRole, position);
        auto *box = new QCheckBox(ValueAdded::pictureFileName(it.key()), signBackPictureList);
        signBackPictureList->setItemWidget(item, box);
        connect(box, &QCheckBox::stateChanged, this, &other_widget::stateChanged);
    }
    // The model is set before the view. setView gives the view the combo's model if it has a
    // different one, and a QListWidget does not accept a foreign model, so the combo has to share
    // the list's own model first.
    signBackPictureCombo->setModel(signBackPictureList->model());
    signBackPictureCombo->setView(signBackPictureList);
    signBackPictureCombo->setLineEdit(signBackPictureEdit);
    // The text is derived from the ticked boxes, so typing is blocked; values() reads the picture
    // names from here.
    signBackPictureEdit->setReadOnly(true);
    signBackPictureCombo->setStyleSheet(comboEnabledStyle);
    connect(signBackPictureEdit, &QLineEdit::textChanged, this, &other_widget::textChanged);
    // Stays hidden until the paper sign-back box is clicked with pictures on offer, or loadOrder
    // finds stored pictures.
    signBackPictureCombo->hide();

    // The language is looked at here once, when the panel is built; the positions do not follow a
    // later change.
    if (global->language == GlobalData::Language_English)
        layoutEnglish();
    else
        layoutChinese();
    // The account's right sets the starting state; the KEJ branches of the click slot ask for it
    // again when they release the box.
    twoPersonDeliveryBox->setEnabled(twoPersonAllowed());

    fragileBox->hide();
    m_fragileFee.setVisible(false);
    m_fragileUnit->hide();
    // Hidden but still part of the data: loadOrder ticks this box from the record's flag and
    // values() passes it on, so a stored choice goes into saveDomestic without showing.
    standardPackingBox->hide();
    m_standardPackingFee.setVisible(false);
    m_standardPackingUnit->hide();
    m_overLengthFee.setVisible(false);
    m_overLengthUnit->hide();
}

void other_widget::layoutChinese()
{
    // Positions chain from left to right and from row to row: each right() reads a geometry set by
    // an earlier line, so a widget must be placed before those that refer to it.
    const int c = m_caption->x() + m_caption->width();
    auto right = [](QWidget *w) { return w->x() + w->width(); };
    const int h = kRowHeight;

    int y = 10;
    codBox->setGeometry(c + 10, y, 80, h);
    m_codAmount.place(right(codBox) + 5, y, 78);
    m_codUnit->setGeometry(right(codAmountEdit) + 5, y, 30, h);
    // This x is a column anchor: the delivery time and the over-length box take it over below.
    // insuredBox and signConfirmBox anchor the two columns to the right in the same way, so moving
    // one of them moves its whole column.
    codCardCombo->setGeometry(right(m_codUnit) + 40, y, 145, 20);
    insuredBox->setGeometry(right(codCardCombo) + 60, y, 50, h);
    m_insuredAmount.place(right(insuredBox) + 15, y, codAmountEdit->width());
    m_insuredUnit->setGeometry(right(insuredAmountEdit) + 10, y, 30, h);
    // Sits in the 15-pixel gap that the amount field leaves after the insured box.
    declaredValueTip->setGeometry(right(insuredBox), insuredBox->y() + 6, 16, 22);
    signConfirmBox->setGeometry(right(m_insuredUnit) + 52, y, 80, h);

    y += h + 10;
    timedDeliveryBox->setGeometry(c + 10, y, 80, h);
    deliveryDateEdit->setGeometry(right(timedDeliveryBox) + 10, y, 100, h);
    deliveryTimeCombo->setGeometry(codCardCombo->x(), y, 145, 20);
    policyDeliveryBox->setGeometry(insuredBox->x(), y, 80, h);
    // Narrower than the other rows so that the fee and its unit end inside
    // the panel's right border.
    packingBox->setGeometry(signConfirmBox->x(), y, 80, h);
    m_packingFee.place(right(packingBox), y, 60);
    m_packingUnit->setGeometry(right(packingFeeEdit) + 5, y, 20, h);

    y += h + 10;
    standardPackingBox->setGeometry(c + 10, y, 92, h);
    m_standardPackingFee.place(right(standardPackingBox), y, 60);
    m_standardPackingUnit->setGeometry(right(standardPackingFeeEdit) + 10, y, 30, h);
    overLengthBox->setGeometry(deliveryTimeCombo->x(), y, 85, h);
    m_overLengthFee.place(right(overLengthBox), y, 60);
    m_overLengthUnit->setGeometry(right(overLengthFeeEdit) + 10, y, 30, h);
    selfPickupBox->setGeometry(policyDeliveryBox->x(), y, 85, h);
    installationBox->setGeometry(packingBox->x(), y, 85, h);
    // Uses the same place as the standard packing box above. The two do not collide on screen
    // because setupUi hides both groups after the layout.
    fragileBox->setGeometry(c + 10, y, 80, h);
    m_fragileFee.place(right(fragileBox), y, 40);
    m_fragileUnit->setGeometry(right(fragileFeeEdit) + 10, y, 30, h);

    y += h + 10;
    topayDiscountBox->setGeometry(c + 10, y, 110, h);
    topayDiscountCardCombo->setGeometry(right(topayDiscountBox), y, 145, h);
    // Starts 65 pixels left of its column so that the row has room. The column is at c + 453, so
    // the box runs from c + 388 to c + 528 and the picture combo from c + 529 to c + 669, before
    // the two-person box at c + 688.
    paperSignBackBox->setGeometry(selfPickupBox->x() - 65, y, 140, h);
    signBackPictureCombo->setGeometry(right(paperSignBackBox) + 1, y, 140, h);
    twoPersonDeliveryBox->setGeometry(installationBox->x(), y, 80, h);

    y += h + 10;
    kejBasicBox->setGeometry(c + 10, y, 82, h);
    kejPremiumBox->setGeometry(right(kejBasicBox) + 20, y, 82, h);
    billDeliveryBox->setGeometry(right(kejPremiumBox) + 20, y, 80, h);
    freshServiceBox->setGeometry(selfPickupBox->x(), y, 85, h);
    // The captions take the width of their text (the colon shows); the field
    // keeps its place unless the caption reaches it.
    const int captionW = std::max(68, m_extLabels[4]->fontMetrics().horizontalAdvance(m_extLabels[4]->text()));
    // With a caption width of 68 the field starts at x + 78, since the caption's end plus 4 is
    // just x + 72. A caption of 80 pushes it to x + 84. All five captions share the width of the
    // fifth, so the fields line up.
    const auto placeExt = [&](int i, int x, int y) {
        m_extLabels[i]->setGeometry(x, y, captionW, h);
        m_extFields[i].place(std::max(x + 78, right(m_extLabels[i]) + 4), y, 80);
    };
    placeExt(0, twoPersonDeliveryBox->x(), y);

    y += h + 10;
    // The four columns belong to fields 2 to 5, hence columns[i - 1]; the first field already
    // stands in the row above.
    const int columns[] = {kejBasicBox->x(), billDeliveryBox->x(), freshServiceBox->x(),
                           m_extLabels[0]->x()};
    for (int i = 1; i < 5; ++i)
        placeExt(i, columns[i - 1], y);
}

void other_widget::layoutEnglish()
{
    // Fixed columns; captions in a smaller font. The fonts come first, so
    // that a caption's width is measured in the font it shows.
    for (QWidget *w :
         {static_cast<QWidget *>(codBox), static_cast<QWidget *>(insuredBox),
          static_cast<QWidget *>(signConfirmBox), static_cast<QWidget *>(timedDeliveryBox),
          static_cast<QWidget *>(policyDeliveryBox), static_cast<QWidget *>(packingBox),
          static_cast<QWidget *>(standardPackingBox), static_cast<QWidget *>(overLengthBox),
          static_cast<QWidget *>(selfPickupBox), static_cast<QWidget *>(installationBox),
          static_cast<QWidget *>(paperSignBackBox), static_cast<QWidget *>(twoPersonDeliveryBox),
          static_cast<QWidget *>(billDeliveryBox), static_cast<QWidget *>(fragileBox),
          static_cast<QWidget *>(topayDiscountBox)})
        setSmallFont(w);
    for (QLabel *label : m_extLabels)
        setSmallFont(label);
    for (QLabel *label : {m_codUnit, m_insuredUnit, m_packingUnit, m_standardPackingUnit,
                          m_overLengthUnit, m_fragileUnit})
        setSmallFont(label);

    const int c = m_caption->x() + m_caption->width();
    const int x0 = c + 10;
    // x1 to x3 are counted from the panel's left edge, while x0 follows the title caption's width.
    // Widths below are trimmed against these columns so that a long text does not push into the
    // next one.
    const int x1 = 258;
    const int x2 = 462;
    const int x3 = 684;
    const int h = kRowHeight;
    auto right = [](QWidget *w) { return w->x() + w->width(); };

    int y = 10;
    // Each caption takes at least the width its text needs in that font; the
    // box or field beside it moves along and gives up the difference.
    codBox->setGeometry(x0, y, captionFitWidth(codBox, 110), h);
    // The unit ("yuan") as wide as its text; the amount gives up the difference.
    const int unitW = std::max(20, m_codUnit->fontMetrics().horizontalAdvance(m_codUnit->text()) + 1);
    // What the unit needs beyond its designed 20 pixels. A unit 27 pixels wide gives 7, so an
    // amount of 70 shrinks to 63 and the pair keeps its total width.
    const int unitExtra = unitW - 20;
    m_codAmount.place(right(codBox) + 2, y, 70 - unitExtra);
    m_codUnit->setGeometry(right(codAmountEdit) + 3, y, unitW, h);
    codCardCombo->setGeometry(x1, y, 145, 20);
    // The declared-value tip sits at the end of the box, after its text.
    insuredBox->setGeometry(x2, y, std::max(100, insuredBox->sizeHint().width() + 18), h);
    m_insuredAmount.place(right(insuredBox) + 8, y, 70 - unitExtra);
    m_insuredUnit->setGeometry(right(insuredAmountEdit) + 3, y, unitW, h);
    // Lies inside the box's right end, in the 18 pixels reserved beyond its text. With a text
    // needing 95, the box is 113 wide and the tip starts at 97.
    declaredValueTip->setGeometry(right(insuredBox) - 16, insuredBox->y() + 6, 16, 22);
    signConfirmBox->setGeometry(x3, y, captionFitWidth(signConfirmBox, 100), h);

    y += h + 10;
    timedDeliveryBox->setGeometry(x0, y, captionFitWidth(timedDeliveryBox, 110), h);
    deliveryDateEdit->setGeometry(right(timedDeliveryBox) + 5, y, 100, h);
    // A long caption pushes the date and then the time to the right, and the time combo gives up
    // width to end before x2. At 258 it keeps its full 145; pushed to 320 it gets 462 - 8 - 320 =
    // 134 and ends at 454.
    const int timeX = std::max(x1, right(deliveryDateEdit) + 6);
    deliveryTimeCombo->setGeometry(timeX, y, std::min(145, x2 - 8 - timeX), 20);
    policyDeliveryBox->setGeometry(x2, y, captionFitWidth(policyDeliveryBox, 150), h);
    packingBox->setGeometry(x3, y, captionFitWidth(packingBox, 90), h);
    m_packingFee.place(right(packingBox) + 2, y, 60 - unitExtra);
    m_packingUnit->setGeometry(right(packingFeeEdit) + 3, y, unitW, h);

    y += h + 10;
    standardPackingBox->setGeometry(x0, y, 92, h);
    m_standardPackingFee.place(right(standardPackingBox), y, 60 - unitExtra);
    m_standardPackingUnit->setGeometry(right(standardPackingFeeEdit) + 3, y, unitW, h);
    fragileBox->setGeometry(x0, y, 80, h);
    m_fragileFee.place(right(fragileBox), y, 40);
    m_fragileUnit->setGeometry(right(fragileFeeEdit) + 3, y, unitW, h);
    overLengthBox->setGeometry(x1, y, captionFitWidth(overLengthBox, 150), h);
    m_overLengthFee.place(right(overLengthBox), y, 40);
    m_overLengthUnit->setGeometry(right(overLengthFeeEdit) + 3, y, unitW, h);
    installationBox->setGeometry(x2, y, captionFitWidth(installationBox, 150), h);
    selfPickupBox->setGeometry(x3, y, captionFitWidth(selfPickupBox, 100), h);

    y += h + 10;
    // The caption keeps its whole text; the card box gives up the
    // difference and ends before the next column.
    topayDiscountBox->setGeometry(x0, y, qMax(110, topayDiscountBox->sizeHint().width()), h);
    // If the caption ends at 330, the card box starts at 332 and is 124 wide, ending at 456, six
    // pixels before x2. With a short caption it stays at 140.
    topayDiscountCardCombo->setGeometry(right(topayDiscountBox) + 2, y,
                                        qMin(140, x2 - 8 - right(topayDiscountBox)), h);
    paperSignBackBox->setGeometry(x2, y, captionFitWidth(paperSignBackBox, 150), h);
    // Takes what is left between the caption and the next column, so it ends five pixels before x3
    // however long the caption is.
    signBackPictureCombo->setGeometry(right(paperSignBackBox) + 1, y,
                                      x3 - right(paperSignBackBox) - 6, h);
    twoPersonDeliveryBox->setGeometry(x3, y, captionFitWidth(twoPersonDeliveryBox, 110), h);

    y += h + 10;
    kejBasicBox->setGeometry(x0, y, captionFitWidth(kejBasicBox, 100), h);
    kejPremiumBox->setGeometry(right(kejBasicBox) + 10, y, captionFitWidth(kejPremiumBox, 100), h);
    billDeliveryBox->setGeometry(x2, y, captionFitWidth(billDeliveryBox, 150), h);
    freshServiceBox->setGeometry(x3, y, captionFitWidth(freshServiceBox, 130), h);
    // The first extension field fills the free column of this row, the
    // other four the next row.
    // Each caption is as wide as "Extra field 5:", so that its number shows;
    // the field gives up what the caption takes.
    const int captionW = std::max(68, m_extLabels[4]->fontMetrics().horizontalAdvance(m_extLabels[4]->text()) + 4);
    m_extLabels[0]->setGeometry(right(kejPremiumBox) + 10, y, captionW, h);
    // The start offset of 5 and the deduction of 15 leave the field ending ten pixels before x2.
    m_extFields[0].place(right(m_extLabels[0]) + 5, y, x2 - right(m_extLabels[0]) - 15);

    y += h + 10;
    const int columns[] = {x0, x1, x2, x3};
    for (int i = 1; i < 5; ++i) {
        m_extLabels[i]->setGeometry(columns[i - 1], y, captionW, h);
        // Caption and field together stay at 168 pixels: a caption of 80 leaves 88 for the field.
        m_extFields[i].place(right(m_extLabels[i]) + 5, y, 100 - (captionW - 68));
    }
}

// ---------------------------------------------------------------- slots

void other_widget::slot_checkbox_clicked(bool checked)
{
    // Which fields to switch is decided by sender(), so this works as the target of a signal; a
    // direct call from outside a signal matches no branch and does nothing.
    QObject *box = sender();
    if (box == codBox) {
        // Enabling comes before setFocus because a disabled widget does not take the focus. On
        // unticking, the focus call therefore has no effect. The text is kept, so ticking again
        // brings the old amount back.
        codAmountEdit->setEnabled(checked);
        setComboEnabled(codCardCombo, checked);
        codAmountEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == insuredBox) {
        insuredAmountEdit->setEnabled(checked);
        insuredAmountEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == timedDeliveryBox) {
        setComboEnabled(deliveryTimeCombo, checked);
        deliveryDateEdit->setEnabled(checked);
        deliveryDateEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == packingBox) {
        packingFeeEdit->setEnabled(checked);
        packingFeeEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == standardPackingBox) {
        standardPackingFeeEdit->setEnabled(checked);
        standardPackingFeeEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == overLengthBox) {
        overLengthFeeEdit->setEnabled(checked);
        overLengthFeeEdit->setFocus(Qt::OtherFocusReason);
    } else if (box == twoPersonDeliveryBox) {
        // Two-person delivery and the two KEJ tiers exclude each other: ticking one disables the
        // other two, so at most one can be chosen by clicking. Releasing this one frees both tiers
        // without asking for an account right.
        kejBasicBox->setDisabled(checked);
        kejPremiumBox->setDisabled(checked);
    } else if (box == kejBasicBox) {
        twoPersonDeliveryBox->setEnabled(!checked && twoPersonAllowed());
        kejPremiumBox->setDisabled(checked);
    } else if (box == kejPremiumBox) {
        kejBasicBox->setDisabled(checked);
        twoPersonDeliveryBox->setEnabled(!checked && twoPersonAllowed());
    } else if (box == topayDiscountBox) {
        setComboEnabled(topayDiscountCardCombo, checked);
        // Sent on ticking and on unticking, and by the fresh service box as well. It carries no
        // state, so a receiver has to read the boxes.
        emit freshPaySig();
    } else if (box == freshServiceBox) {
        emit freshPaySig();
    }
}

// Two-person delivery is the account's right (feature switch 0): releasing a
// KEJ tier gives the box back only to accounts that have it.
bool other_widget::twoPersonAllowed() const
{
    return GlobalData::instance()->hasFeature(GlobalData::Feature_CoupleSend);
}

// Needs both the account's sign-back right and at least one sample picture in the session;
// otherwise slot_checkbox does not touch the combo.
bool other_widget::picturesOffered() const
{
    return GlobalData::instance()->hasFeature(GlobalData::Feature_SignBack)
           && !GlobalData::instance()->signBackImages().isEmpty();
}

// Runs on user clicks, so loading an order with sign-back does not bring up the reminder. The
// reminder belongs to ticking, while the combo is shown and hidden with the box.
void other_widget::slot_checkbox(bool checked)
{
    if (checked)
        message_box::information(
            this, tr("提示"), tr("签单返还仅限1公斤以内可装载在文件封内的文件资料！"), tr("确定"));
    if (picturesOffered())
        signBackPictureCombo->setVisible(checked);
}

// Returns the boxes in row order, which is the path order from setupUi. The list keeps ownership;
// the pointers are for immediate use.
QList<QCheckBox *> other_widget::pictureBoxes() const
{
    QList<QCheckBox *> boxes;
    for (int row = 0; row < signBackPictureList->count(); ++row) {
        if (auto *box = qobject_cast<QCheckBox *>(
                signBackPictureList->itemWidget(signBackPictureList->item(row))))
            boxes.append(box);
    }
    return boxes;
}

// Ignores which box changed and rebuilds the whole text from all of them, so the text cannot drift
// from the ticks. With a.jpg, b.jpg and c.jpg in the list and the first and last ticked, the
// result is "a.jpg,c.jpg".
void other_widget::stateChanged(int)
{
    QStringList names;
    for (QCheckBox *box : pictureBoxes()) {
        if (box->isChecked())
            names.append(box->text());
    }
    const QString text = names.join(QLatin1Char(','));
    if (text.isEmpty()) {
        signBackPictureEdit->clear();
    } else {
        signBackPictureEdit->setText(text);
        // The joined names can be longer than the edit is wide, so the tooltip shows them in full.
        signBackPictureEdit->setToolTip(text);
    }
}

// Choosing a row in the popup makes the combo write that item's own text, which is empty, into its
// line edit. This slot puts the names of the ticked boxes back. The blocker keeps that rewrite
// from triggering the slot again.
void other_widget::textChanged(const QString &)
{
    const QSignalBlocker blocker(signBackPictureEdit);
    stateChanged(0);
}

// ---------------------------------------------------------------- record

ValueAdded::DomesticValues other_widget::values() const
{
    // Plain reading without judgement: amounts stay text, and a field is read even when its box is
    // unticked, so the rules must look at the flag beside it. Over-length passes on its flag and
    // no fee.
    ValueAdded::DomesticValues v;
    v.cod = codBox->isChecked();
    v.codAmount = codAmountEdit->text();
    v.codCard = codCardCombo->currentText();
    v.insured = insuredBox->isChecked();
    v.insuredAmount = insuredAmountEdit->text();
    v.timed = timedDeliveryBox->isChecked();
    v.deliveryDate = deliveryDateEdit->date();
    v.deliveryTime = deliveryTimeCombo->currentText();
    v.standardPacking = standardPackingBox->isChecked();
    v.standardPackingFee = standardPackingFeeEdit->text();
    v.packing = packingBox->isChecked();
    v.packingFee = packingFeeEdit->text();
    v.overLength = overLengthBox->isChecked();
    v.selfPickup = selfPickupBox->isChecked();
    v.installation = installationBox->isChecked();
    v.policyDelivery = policyDeliveryBox->isChecked();
    v.billDelivery = billDeliveryBox->isChecked();
    v.signConfirm = signConfirmBox->isChecked();
    v.paperSignBack = paperSignBackBox->isChecked();
    v.twoPerson = twoPersonDeliveryBox->isChecked();
    v.kejBasic = kejBasicBox->isChecked();
    v.kejPremium = kejPremiumBox->isChecked();
    v.fresh = freshServiceBox->isChecked();
    v.topayDiscount = topayDiscountBox->isChecked();
    v.topayCard = topayDiscountCardCombo->currentText();
    for (QLineEdit *edit : extFieldEdits)
        v.extFields.append(edit->text());
    v.pictureNames = signBackPictureEdit->text();
    return v;
}

// Writes what the widgets hold without running the check, so the caller has to call checkInput
// first if it wants faulty input stopped. A null record is ignored.
void other_widget::saveOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    GlobalData *global = GlobalData::instance();
    ValueAdded::saveDomestic(values(), *record, global->hasFeature(GlobalData::Feature_SignBack),
                             global->signBackImages());
}

// setChecked does not emit clicked, so no click slot helps here: each box's dependent fields have
// to be switched in this method. A new box with dependent fields needs its line here as well as in
// the slot. A null record leaves the panel as it is.
void other_widget::loadOrder(OrderServiceRecord *record)
{
    if (!record)
        return;
    const QBitArray &flags = record->flags;
    // testBit requires an index inside the array. Records with a shorter flag array read as "not
    // chosen" for the flags beyond its end: with 10 bits stored, bit(12) is false.
    auto bit = [&flags](int i) { return i < flags.size() && flags.testBit(i); };
    using F = OrderServiceRecord;

    const QString ext[] = {record->custField1, record->custField2, record->custField3,
                           record->custField4, record->custField5};
    for (int i = 0; i < 5; ++i)
        extFieldEdits[i]->setText(ext[i]);
    overLengthFeeEdit->clear();

    // A stored date before the edit's minimum stays as it is, so that the
    // check reports it rather than the date moving silently.
    const QDate date = QDate::fromString(record->timedDate, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        // The minimum has to be lowered first, because the edit does not take a date below it. For
        // a date three days back, the minimum moves to that day and stays there.
        if (date < deliveryDateEdit->minimumDate())
            deliveryDateEdit->setMinimumDate(date);
        deliveryDateEdit->setDate(date);
    }
    // findText gives -1 for a time that is not among the six slots, and the selection then stays
    // where it is.
    const int timeIndex = deliveryTimeCombo->findText(record->timedTime);
    if (timeIndex >= 0)
        deliveryTimeCombo->setCurrentIndex(timeIndex);

    // setText does not consult the validators, so a stored amount outside a field's range can
    // appear here.
    fragileFeeEdit->setText(record->fragileFee);
    standardPackingFeeEdit->setText(record->stdPackFee);
    packingFeeEdit->setText(record->indPackFee);
    codAmountEdit->setText(record->codAmount);
    codCardCombo->setEditText(record->codCard);

    codBox->setChecked(bit(F::CashOnDelivery));
    codAmountEdit->setEnabled(bit(F::CashOnDelivery));
    codCardCombo->setEnabled(bit(F::CashOnDelivery));
    insuredBox->setChecked(bit(F::Insured));
    insuredAmountEdit->setText(record->insuredAmount);
    insuredAmountEdit->setEnabled(bit(F::Insured));
    timedDeliveryBox->setChecked(bit(F::TimedDelivery));
    deliveryTimeCombo->setEnabled(bit(F::TimedDelivery));
    deliveryDateEdit->setEnabled(bit(F::TimedDelivery));
    fragileFeeEdit->setEnabled(bit(F::Fragile));
    packingBox->setChecked(bit(F::IndividualPacking));
    packingFeeEdit->setEnabled(bit(F::IndividualPacking));
    standardPackingBox->setChecked(bit(F::StandardPacking));
    standardPackingFeeEdit->setEnabled(bit(F::StandardPacking));
    overLengthBox->setChecked(bit(F::Overweight));
    selfPickupBox->setChecked(bit(F::SelfPickup));
    installationBox->setChecked(bit(F::Installation));
    policyDeliveryBox->setChecked(bit(F::PolicyDelivery));
    billDeliveryBox->setChecked(bit(F::BillDelivery));
    signConfirmBox->setChecked(bit(F::PassPhraseSigning));
    paperSignBackBox->setChecked(bit(F::SignBack));

    // The two-person flag is looked at only when the array has its full length; a shorter one
    // leaves the box untouched.
    if (flags.size() >= F::FlagCount) {
        twoPersonDeliveryBox->setChecked(bit(F::TwoPersonDelivery));
        if (bit(F::TwoPersonDelivery)) {
            // Enabled even where twoPersonAllowed() is false, so the user can see a stored choice
            // and take it back.
            twoPersonDeliveryBox->setEnabled(true);
            for (QCheckBox *kej : {kejBasicBox, kejPremiumBox}) {
                kej->setChecked(false);
                kej->setEnabled(false);
            }
        }
    }
    // The blocks run in rising priority, each clearing the other two boxes. A record with the
    // two-person flag and both KEJ texts set to "true" ends with the premium tier alone. The
    // comparison is exact: "True" or "1" does not count.
    if (record->kejBasic == QLatin1String("true")) {
        kejBasicBox->setChecked(true);
        kejBasicBox->setEnabled(true);
        for (QCheckBox *other : {twoPersonDeliveryBox, kejPremiumBox}) {
            other->setChecked(false);
            other->setEnabled(false);
        }
    }
    if (record->kejPlus == QLatin1String("true")) {
        kejPremiumBox->setChecked(true);
        kejPremiumBox->setEnabled(true);
        for (QCheckBox *other : {kejBasicBox, twoPersonDeliveryBox}) {
            other->setChecked(false);
            other->setEnabled(false);
        }
    }

    // Goes through the same helper as the click slot, so a combo ends in the same state whether
    // its box was loaded or clicked.
    setComboEnabled(deliveryTimeCombo, bit(F::TimedDelivery));
    setComboEnabled(codCardCombo, bit(F::CashOnDelivery));

    GlobalData *global = GlobalData::instance();
    // Pictures are restored when sign-back is ticked, the account has the right and the record
    // holds picture keys.
    if (paperSignBackBox->isChecked() && global->hasFeature(GlobalData::Feature_SignBack)
        && !record->podModelAddress.isEmpty()) {
        signBackPictureCombo->show();
        const QStringList names =
            ValueAdded::pictureNamesForKeys(record->podModelAddress, global->signBackImages());
        const QList<QCheckBox *> boxes = pictureBoxes();
        QStringList shown;
        for (const QString &name : names) {
            for (QCheckBox *box : boxes) {
                // Boxes are matched by file name and the first match wins. A name that has no box
                // in the list is dropped.
                if (box->text() == name) {
                    box->setChecked(true);
                    shown.append(name);
                    break;
                }
            }
        }
        // If this changes the text, textChanged rewrites it from the ticked boxes, so the names
        // end up in row order and not in the order of the stored keys.
        signBackPictureEdit->setText(shown.join(QLatin1Char(',')));
    }

    // As with the other boxes, setting these two by code emits no freshPaySig.
    freshServiceBox->setChecked(record->freshService);
    topayDiscountBox->setChecked(record->topayPreferential);
    setComboEnabled(topayDiscountCardCombo, record->topayPreferential);
    topayDiscountCardCombo->setEditText(record->topayPreferentialCustcode);
}

// ---------------------------------------------------------------- check

ValueAdded::Fault other_widget::firstFault() const
{
    // Reads the widgets and the date anew on each call, so a panel left open past midnight is
    // checked against the new day.
    return ValueAdded::checkDomestic(values(), Clock::now().date());
}

// Turns a fault's field number into the widget that reportFault is given. Fields without a widget
// here give a null pointer, and so does any number not listed.
QWidget *other_widget::fieldWidget(int field) const
{
    switch (field) {
    case ValueAdded::DomesticCodAmount:
        return codAmountEdit;
    case ValueAdded::DomesticCodCard:
        return codCardCombo;
    case ValueAdded::DomesticInsuredAmount:
        return insuredAmountEdit;
    case ValueAdded::DomesticDeliveryDate:
        return deliveryDateEdit;
    case ValueAdded::DomesticStandardPackingFee:
        return standardPackingFeeEdit;
    case ValueAdded::DomesticPackingFee:
        return packingFeeEdit;
    case ValueAdded::DomesticTopayCard:
        return topayDiscountCardCombo;
    default:
        return nullptr;
    }
}

// Marks the date edit before handing the fault on. The comparison reads the field numbers as the
// order of the checks: a larger number than the date's means the date has passed, so its normal
// border returns. With a fault at a smaller number, such as the COD amount, nothing is known about
// the date and its border stays. A new field must be numbered with this in mind.
bool other_widget::checkInput()
{
    const ValueAdded::Fault fault = firstFault();
    if (fault.field == ValueAdded::DomesticDeliveryDate)
        deliveryDateEdit->setStyleSheet(QStringLiteral(":focus{border:2px solid #e30920}"));
    else if (timedDeliveryBox->isChecked()
             && (fault.isNull() || fault.field > ValueAdded::DomesticDeliveryDate))
        deliveryDateEdit->setStyleSheet(QStringLiteral("QDateEdit{border:1px solid #1c81db}"));
    return reportFault(fault, fieldWidget(fault.field));
}
