/*
 * Lets the user arrange custom fields on a drawn label and turns the arrangement into two layout
 * strings. The constructor makes the check boxes, lays them out beside the preview and rebuilds
 * earlier placements from the strings it was given. From then on m_fields is the shared state:
 * check boxes add, hide and show fields, a report from the Selection picks the current one, and
 * the two combo boxes edit that field's font. Saving reads the label geometry back from pixels to
 * millimetres, checks it and emits QKXclose; going back emits the same signal with empty strings.
 */
#include "QKXCustom.h"

#include "PrintTemplateTypes.h"
#include "WidgetSelection.h"

#include "common/Styles.h"
#include "common/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A field's caption (translated where shown) and the sample the designer
// places on the label; the sample stays as the label prints it.
struct FieldText
{
    // Kept untranslated here, since the table is built before any translator is asked;
    // fieldCaption() runs tr() on it at the time of the call.
    const char *caption;
    const char *sample;
};

// The array index is the field id that layout strings store, so moving or inserting a row would
// make saved layouts name other fields. Ids from 26 on belong to the third label part, which is
// why some captions occur twice: 运费 is id 15 in the second part and id 33 in the third.
const FieldText kFields[kCustomFieldCount] = {
    {QT_TRANSLATE_NOOP("QKXCustom", "托寄物"), "托寄物:[文件]*1"},
    {QT_TRANSLATE_NOOP("QKXCustom", "保价服务费"), "保价服务费:1000.00元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "散单、代收货款服务费"), "代收货款服务费:1000.00元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "包装服务费"), "包装服务费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "易碎宝服务费"), "易碎宝服务费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "超长超重服务费"), "超长超重服务费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "定时派送日期"), "定时派送日期"},
    {QT_TRANSLATE_NOOP("QKXCustom", "双人派送"), "双人派送"},
    {QT_TRANSLATE_NOOP("QKXCustom", "资源调节费"), "资源调节费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "自取"), "自取"},
    {QT_TRANSLATE_NOOP("QKXCustom", "签收确认"), "签收确认"},
    {QT_TRANSLATE_NOOP("QKXCustom", "票据专送"), "票据专送"},
    {QT_TRANSLATE_NOOP("QKXCustom", "保单配送"), "保单配送"},
    {QT_TRANSLATE_NOOP("QKXCustom", "上门安装"), "上门安装"},
    {QT_TRANSLATE_NOOP("QKXCustom", "保鲜服务费"), "保鲜服务费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "运费"), "运费:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "费用合计"), "费用合计:1000.0元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "实际重量"), "实际重量:1000.0kg; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "计费重量"), "计费重量:1000.0kg; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "月结账号"), "月结账号:8888888888; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "签回单号"), "签回单号; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "备注"), "备注:这是一条备注; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "订单号"), "订单号:99999999999999; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "业务类型"), "业务类型:凌途标快; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "自定义"), "自定义"},
    {QT_TRANSLATE_NOOP("QKXCustom", "包裹件数"), "包裹件数:1; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "托寄物"), "托寄物:[文件]*1"},
    {QT_TRANSLATE_NOOP("QKXCustom", "实际重量"), "实际重量:1000.0kg; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "月结账号"), "月结账号:8888888888; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "代收卡号"), "代收卡号:8888888888; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "保价金额"), "保价金额:1000.00元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "订单号"), "订单号:99999999999999; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "费用合计"), "费用合计:1000.00元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "运费"), "运费:1000.00元; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "备注"), "备注:这是一条备注; "},
    {QT_TRANSLATE_NOOP("QKXCustom", "代收金额"), "代收金额:1000.00元; "},
};

QString heading(const QString &text, bool closed = true)
{
    return QStringLiteral("<b style='font-size:12;font-weight:bold'>%1%2")
        .arg(text, closed ? QStringLiteral("</b>") : QStringLiteral("<b>"));
}

QString comboStyle()
{
    return QStringLiteral("QComboBox{border:1px solid gray;border-radius:3px;color:black;"
                          "font-size:12px;}"
                          "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
           + Styles::comboPopupItems();
}

// Qt rejects point sizes of 0 or less, so a stored size of 0 is drawn at 1 point. Only the font is
// clamped; the record keeps the stored number and saves it again.
QFont fieldFont(bool bold, int size)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(qMax(1, size));
    // 75 and 50 are QFont::Bold and QFont::Normal on the 0 to 99 weight scale.
    font.setWeight(bold ? 75 : 50);
    font.setItalic(false);
    return font;
}

} // namespace

// Gives the caption in the current language, or an empty string for an id outside 0-35, so callers
// need no range check of their own.
QString QKXCustom::fieldCaption(int id)
{
    return id >= 0 && id < kCustomFieldCount ? tr(kFields[id].caption) : QString();
}

QString QKXCustom::fieldSample(int id)
{
    return id >= 0 && id < kCustomFieldCount ? QString::fromUtf8(kFields[id].sample) : QString();
}

// The order of the steps matters: loadLayout() attaches labels to the Selection and ticks boxes,
// and buildControls() puts the boxes into the grid by id, so the Selection and all 36 boxes have
// to exist before either runs. buildControls() comes before loadLayout(), which fills the combo
// boxes made there.
QKXCustom::QKXCustom(int templateType, const QString &secondPart, const QString &thirdPart,
                     QWidget *parent)
    : QWidget(parent), m_type(templateType), m_secondPart(secondPart), m_thirdPart(thirdPart)
{
    setMinimumSize(900, 900);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    // Without this Qt does not fill the widget with the white window colour set above before
    // paintEvent() draws the label.
    setAutoFillBackground(true);

    m_captionOption.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_captionOption.setWrapMode(QTextOption::WrapAnywhere);

    m_selection = new Selection(this);
    m_selection->setParent(this);
    // The old and new rectangles are dropped because geometry is not tracked in the records;
    // buildLayoutStrings() reads it from the labels when saving. The signal serves here to tell
    // which field is being worked on.
    connect(m_selection, &Selection::sizeChanged, this,
            [this](QWidget *widget, QRect, QRect) { slot_fieldSelected(widget); });

    for (int id = 0; id < kCustomFieldCount; ++id) {
        m_captions << fieldCaption(id);
        m_samples << fieldSample(id);
    }
    // Boxes are appended in id order, so a box's place in m_boxes equals its field id; the rest of
    // the class indexes the list by id.
    for (int id = 0; id < kCustomFieldCount; ++id) {
        auto *box = new QCheckBox(m_captions.at(id), this);
        box->setObjectName(QStringLiteral("field%1").arg(id));
        // slot_fieldClicked() is shared by all boxes and reads this property to learn which field
        // was clicked.
        box->setProperty("id", id);
        connect(box, &QCheckBox::clicked, this, &QKXCustom::slot_fieldClicked);
        m_boxes << box;
    }
    buildControls();
    loadLayout();
}

QKXCustom::~QKXCustom()
{
    // The overlays go before the labels and handles they watch.
    delete m_selection;
    m_selection = nullptr;
}

// Null for a field that was never placed. A field that was placed and then unticked still returns
// its hidden label.
QLabel *QKXCustom::fieldLabel(int id) const
{
    return m_fields.contains(id) ? m_fields.value(id).label : nullptr;
}

void QKXCustom::buildControls()
{
    m_backButton = new QPushButton(tr("< 返回"), this);
    m_saveButton = new QPushButton(tr("保存"), this);
    for (QPushButton *b : {m_backButton, m_saveButton}) {
        b->setFixedSize(126, 38);
        b->setStyleSheet(Styles::outlineButtonHoverOnly());
    }
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_backButton, &QPushButton::clicked, this, &QKXCustom::slot_backClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &QKXCustom::slot_saveClicked);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_backButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_saveButton);
    buttonRow->addSpacing(20);

    auto *rule = new QLabel(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background-color:lightgray;"));

    m_weightBox = new QComboBox(this);
    m_weightBox->setObjectName(QStringLiteral("weightBox"));
    // slot_fontChanged() serves both combo boxes and tells them apart by this number: 0 for
    // weight, 1 for size.
    m_weightBox->setProperty("id", 0);
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("sizeBox"));
    m_sizeBox->setProperty("id", 1);
    for (QComboBox *box : {m_weightBox, m_sizeBox}) {
        box->setFixedWidth(60);
        box->setStyleSheet(comboStyle());
    }

    auto *column = new QVBoxLayout;
    auto *hint = new QLabel(
        tr("<b style='color:red'>只支持有灰色字体区域定义，点击控件后可以选择字体粗细和大小。</b>"),
        this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(20);
    auto *weightRow = new QHBoxLayout;
    weightRow->addWidget(new QLabel(tr("字体粗细:"), this));
    weightRow->addWidget(m_weightBox);
    weightRow->addStretch();
    column->addLayout(weightRow);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(tr("字体大小:"), this));
    sizeRow->addWidget(m_sizeBox);
    sizeRow->addStretch();
    column->addLayout(sizeRow);
    column->addSpacing(10);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    const auto addHeading = [&](int row, QLabel *label) { grid->addWidget(label, row, 0, 1, 10); };
    // Takes field ids, not positions, and fills the row from column 0. Ids may come in any order,
    // as 35 does between 27 and 28 in the third part.
    const auto addBoxes = [&](int row, std::initializer_list<int> ids) {
        int col = 0;
        for (int id : ids)
            grid->addWidget(m_boxes.at(id), row, col++);
    };
    addHeading(0, new QLabel(heading(tr("物品信息"), false), this));
    addBoxes(1, {0});
    addHeading(2, new QLabel(heading(tr("增值服务")), this));
    addBoxes(3, {1, 2, 3, 4, 5});
    addBoxes(4, {6, 7, 8, 9, 10});
    addBoxes(5, {11, 12, 13, 14});
    addHeading(6, new QLabel(heading(tr("其他")), this));
    addBoxes(7, {15, 16, 17, 18, 19});
    addHeading(8, new QLabel(heading(tr("自定义")), this));
    addBoxes(9, {20, 21, 22, 23, 24});
    addBoxes(10, {25});
    m_thirdHeading = new QLabel(heading(tr("第三联")), this);
    // Only type 6 has a third label part. loadLayout() hides the matching boxes for the other
    // types, so the two conditions have to stay the same.
    m_thirdHeading->setVisible(m_type == 6);
    addHeading(11, m_thirdHeading);
    addBoxes(12, {26, 27, 35, 28, 29});
    addBoxes(13, {30, 31, 32, 33, 34});
    column->addLayout(grid);
    column->addSpacing(10);
    column->addStretch();

    auto *body = new QHBoxLayout;
    // Keeps the left side free for the preview: at 4 px/mm the label is 100 mm = 400 px wide, plus
    // a gap of 10 px. A larger m_scale moves the controls along with it.
    body->addSpacing(int(m_scale * 100 + 10));
    body->addLayout(column);
    body->addStretch();

    // The layout manages the controls only. Field labels are made later as plain children outside
    // it, so a new layout pass leaves their positions alone.
    auto *main = new QVBoxLayout(this);
    main->addLayout(buttonRow);
    main->addWidget(rule);
    main->addLayout(body);
    // At least what the field boxes need, so that a narrow window scrolls
    // instead of cutting their texts.
    setMinimumSize(minimumSize().expandedTo(main->minimumSize()));
}

// Makes the label but does not register it: the caller attaches it to the Selection, shows it and
// stores it in m_fields. The show() is needed because a child added to an already visible parent
// stays hidden.
QLabel *QKXCustom::makeFieldLabel(int id)
{
    auto *label = new QLabel(m_samples.at(id), this);
    label->setObjectName(QStringLiteral("fieldLabel%1").arg(id));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// Pushes the record's weight and size to its label. Nothing else links the two, so it has to be
// called after a change to either value.
void QKXCustom::applyFont(const CustomFieldRecord &record)
{
    if (record.label)
        record.label->setFont(fieldFont(record.bold, record.fontSize));
}

// Fills the font boxes, hides what the type does not offer and turns the stored strings into
// labels. Meant to run once, from the constructor, since it adds combo items and connections each
// time.
void QKXCustom::loadLayout()
{
    {
        // Adding the first item moves a combo box from index -1 to 0, which would emit
        // currentIndexChanged; the signals stay blocked for the filling and are connected only
        // after it.
        const QSignalBlocker b1(m_weightBox);
        const QSignalBlocker b2(m_sizeBox);
        m_weightBox->addItem(tr("正常"));
        m_weightBox->addItem(tr("加粗"));
        // The size is stored as item data as well as text, so the slots look it up by value and do
        // not depend on index and size differing by one.
        for (int size = 1; size <= 19; ++size)
            m_sizeBox->addItem(QString::number(size), size);
    }
    connect(m_weightBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXCustom::slot_fontChanged);
    connect(m_sizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QKXCustom::slot_fontChanged);
    if (m_type != 6)
        for (int id = kThirdPartFirstId; id < kCustomFieldCount; ++id)
            m_boxes.at(id)->hide();
    if (m_secondPart.isEmpty() && m_thirdPart.isEmpty())
        return;

    // The second part is read first, so if both strings name the same id, the placement from the
    // second part is the one that stays.
    QList<LayoutEntry> entries = parseLayoutString(m_secondPart);
    entries += parseLayoutString(m_thirdPart);
    for (const LayoutEntry &e : qAsConst(entries)) {
        if (m_fields.contains(e.id))
            continue; // a repeated id keeps its first placement
        // setChecked() does not emit clicked, so slot_fieldClicked() does not run and no second
        // label is made at the default position.
        m_boxes.at(e.id)->setChecked(true);
        CustomFieldRecord record;
        record.label = makeFieldLabel(e.id);
        // Attached before it is shown and placed, as in slot_fieldClicked(); a label that is not
        // attached could not be reported back to slot_fieldSelected().
        m_selection->attach(record.label);
        record.label->show();
        record.visible = true;
        record.bold = e.bold;
        record.fontSize = e.fontSize;
        // Millimetres to pixels, with 2 px added to y. An entry at x 10, y 95 lands at 40, 382;
        // saving computes 382 / 4 = 95.5 and cuts it to 95, so the extra 2 px do not move a field
        // from one save to the next. An offset of 4 px or more would.
        record.label->setGeometry(int(e.x * m_scale), int(e.y * m_scale + 2), int(e.w * m_scale),
                                  int(e.h * m_scale));
        applyFont(record);
        m_fields.insert(e.id, record);
    }
}

void QKXCustom::slot_fieldClicked(bool checked)
{
    // The id comes from the sending check box, so the slot works only through a signal; called
    // directly it gets -1 and returns.
    const int id = sender() ? sender()->property("id").toInt() : -1;
    if (id < 0 || id >= kCustomFieldCount)
        return;
    if (checked) {
        auto it = m_fields.find(id);
        // The first tick creates the field; later ticks only bring back the label that unticking
        // hid, with its former position and font.
        if (it == m_fields.end()) {
            CustomFieldRecord record;
            record.label = makeFieldLabel(id);
            m_selection->attach(record.label);
            record.label->show();
            record.visible = true;
            // Given in pixels, independent of m_scale and template type: 8 / 4 = 2 mm from the
            // left and 392 / 4 = 98 mm from the top.
            record.label->move(8, 392);
            m_fields.insert(id, record);
        } else {
            it->visible = true;
            it->label->show();
            m_selection->showHandles(it->label);
        }
    } else if (m_fields.contains(id)) {
        // The record and its label are kept, marked invisible. buildLayoutStrings() skips such
        // records, so an unticked field is absent from the result but can return unchanged within
        // this session.
        CustomFieldRecord &record = m_fields[id];
        record.visible = false;
        m_selection->hideHandles(record.label);
        record.label->hide();
    }
    update();
}

void QKXCustom::slot_fontChanged(int index)
{
    // m_currentId is -1 until a field has been selected, so changing the boxes before that has no
    // effect on any field.
    if (m_currentId < 0 || !m_fields.contains(m_currentId))
        return;
    CustomFieldRecord &record = m_fields[m_currentId];
    // Unticking a field does not reset m_currentId, so the current field may be a hidden one; its
    // font is then left as it was.
    if (!record.visible)
        return;
    const int which = sender() ? sender()->property("id").toInt() : -1;
    // For the weight the index itself is the value, 0 normal and 1 bold. The size is read from the
    // item data. Without a sender neither value changes.
    if (which == 0)
        record.bold = index != 0;
    else if (which == 1)
        record.fontSize = m_sizeBox->itemData(index).toInt();
    applyFont(record);
    update();
}

// Makes the field that owns the widget current and shows its font in the two boxes. A widget that
// is no field label leaves the current field as it is.
void QKXCustom::slot_fieldSelected(QWidget *widget)
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (it->label != widget)
            continue;
        // Set before the boxes are touched, because setCurrentIndex() can run slot_fontChanged()
        // at once and that writes to the field m_currentId names. Set later, going from a normal
        // field to a bold one would make the former field bold.
        m_currentId = it.key();
        const bool bold = it->bold;
        const int size = it->fontSize;
        // By the item's place and value, never by the text it shows.
        m_weightBox->setCurrentIndex(bold ? 1 : 0);
        m_selection->markCurrent(widget);
        // findData() gives -1 for a size outside 1-19. The box then goes on showing its former
        // size, while the field keeps its own, say 24.
        const int sizeItem = m_sizeBox->findData(size);
        if (sizeItem >= 0)
            m_sizeBox->setCurrentIndex(sizeItem);
        // Setting the boxes may have run slot_fontChanged: the field's own
        // values win.
        it->bold = bold;
        it->fontSize = size;
        applyFont(*it);
        return;
    }
}

bool QKXCustom::isInDefinableArea(int x, int y, int w, int h, int id) const
{
    // The leading :: reaches the free function; inside the class the plain name finds this
    // five-argument member instead.
    return ::isInDefinableArea(m_type, x, y, w, h, id);
}

// Walks m_fields, a QMap sorted by id, so entries come out in id order whatever order the user
// ticked them in. The strings are filled only after every visible field has passed, so a false
// return leaves both empty.
bool QKXCustom::buildLayoutStrings(QString &secondPart, QString &thirdPart)
{
    secondPart.clear();
    thirdPart.clear();
    QList<LayoutEntry> second;
    QList<LayoutEntry> third;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (!it->visible)
            continue;
        const QRect g = it->label->geometry();
        LayoutEntry e;
        e.id = it.key();
        // Pixels back to whole millimetres, cutting the fraction: a width of 43 px gives 10.75 and
        // is saved as 10, which loads again as 40 px. The cut goes towards zero, so a label at x =
        // -3 px counts as 0.
        e.x = int(g.x() / m_scale);
        e.y = int(g.y() / m_scale);
        e.w = int(g.width() / m_scale);
        e.h = int(g.height() / m_scale);
        e.bold = it->bold;
        e.fontSize = it->fontSize;
        // Checks the cut values, the same ones that are written, not the exact pixel position. The
        // first field that fails is named to the user and ends the loop, so several misplaced
        // fields are reported one save at a time.
        if (!isInDefinableArea(int(e.x), int(e.y), int(e.w), int(e.h), e.id)) {
            const QString text = m_type == 6
                                     ? tr("打印数据只能在指定的位置，三联数据只能放在第三联！")
                                     : tr("打印数据超出可选范围！");
            message_box::information(this, tr("提示"),
                                     m_captions.at(e.id) + QLatin1Char(' ') + text, tr("确定"));
            return false;
        }
        (e.id < kThirdPartFirstId ? second : third) << e;
    }
    secondPart = layoutString(second);
    thirdPart = layoutString(third);
    return true;
}

void QKXCustom::slot_saveClicked()
{
    QString second;
    QString third;
    // After a failed check nothing is emitted, so the user can move the field and save again.
    if (buildLayoutStrings(second, third))
        emit QKXclose(second, third);
}

// Two empty strings stand for leaving without a result.
void QKXCustom::slot_backClicked()
{
    emit QKXclose(QString(), QString());
}

void QKXCustom::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class handler runs, as only one
        // painter may be active on a widget at a time.
        QPainter painter(this);
        painter.setPen(QPen(Qt::lightGray, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawLine(QPointF(m_scale * 100, 53), QPointF(m_scale * 100, height()));
        painter.drawLine(QPointF(0, 0), QPointF(width(), 0));
        // Types other than 5 and 6 get the 150 drawing, which makes it the fallback as well as the
        // picture of type 4.
        if (m_type == 5)
            drawLabel180(painter);
        else if (m_type == 6)
            drawLabel210(painter);
        else
            drawLabel150(painter);
    }
    QWidget::paintEvent(event);
}

// Takes millimetres and draws with whatever pen and font the painter holds, so it relies on
// drawLines() having run first. The shift is the same 2 px that loadLayout() adds to a field's y.
void QKXCustom::drawCaption(QPainter &painter, const QString &text, double x, double y, double w,
                            double h, bool shifted)
{
    QRectF r(x * m_scale, y * m_scale + (shifted ? 2 : 0), w * m_scale, h * m_scale);
    painter.drawText(r, text, m_captionOption);
}

namespace {

// A line in millimetres: "at" is its fixed coordinate, "from" and "to" its extent along the other
// axis. As a horizontal line {69, 2, 35} runs at y = 276 px from x = 8 to x = 140 px; as a
// vertical one the axes swap.
struct Line
{
    double at, from, to;
};

// Draws the black rules and the frame around the second label part, then leaves a light grey pen
// and a 15 point font set for the captions that follow. Captions drawn before it would come out in
// the wrong style.
void drawLines(QPainter &painter, double scale, std::initializer_list<Line> horizontal,
               std::initializer_list<Line> vertical, const QRectF &part)
{
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (const Line &l : horizontal)
        painter.drawLine(QPointF(l.from * scale, l.at * scale),
                         QPointF(l.to * scale, l.at * scale));
    for (const Line &l : vertical)
        painter.drawLine(QPointF(l.at * scale, l.from * scale),
                         QPointF(l.at * scale, l.to * scale));
    // Keeps drawRect() to an outline, so the frame does not cover the lines already drawn inside
    // it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(part.x() * scale, part.y() * scale, part.width() * scale, part.height() * scale));
    painter.setPen(QPen(Qt::lightGray, 2));
    QFont font(QStringLiteral("黑体"));
    font.setPointSize(15);
    painter.setFont(font);
}

} // namespace

// Only a picture: the save check calls isInDefinableArea(), which receives none of these numbers.
// A changed border here has to be matched there, or the preview will show areas that saving judges
// differently.
void QKXCustom::drawLabel150(QPainter &painter)
{
    drawLines(painter, m_scale,
              {{36, 2, 98},
               {63, 2, 98},
               {69, 2, 35},
               {80, 77, 98},
               {89, 2, 98},
               {101, 2, 98},
               {115, 50, 98},
               {128, 2, 98}},
              {{2, 36, 89}, {35, 63, 89}, {67, 63, 89}, {77, 63, 89}, {98, 36, 89}, {50, 101, 149}},
              QRectF(2, 90, 96, 59));
    drawCaption(painter, tr("第一联不可定义"), 38, 45, 35, 15, false);
    drawCaption(painter, tr("物品信息"), 14, 112, 24, 15);
    drawCaption(painter, tr("增值服务"), 64, 105, 24, 14);
    drawCaption(painter, tr("其他"), 64, 119, 24, 14);
    drawCaption(painter, tr("自定义"), 14, 135, 24, 15);
    drawCaption(painter, tr("图标区不可定义"), 64, 135, 24, 15);
}

// Same arrangement as the 150 label with a taller second part: its frame runs from 110 to 110 + 68
// = 178 mm, against 90 to 149 mm there.
void QKXCustom::drawLabel180(QPainter &painter)
{
    drawLines(
        painter, m_scale,
        {{39, 2, 98},
         {75, 2, 98},
         {83, 2, 35},
         {96, 77, 98},
         {107, 2, 98},
         {127, 2, 98},
         {141, 50, 98},
         {155, 2, 98}},
        {{2, 39, 107}, {35, 75, 107}, {67, 75, 107}, {77, 75, 107}, {98, 39, 107}, {50, 127, 178}},
        QRectF(2, 110, 96, 68));
    drawCaption(painter, tr("第一联不可定义"), 38, 50, 35, 15, false);
    drawCaption(painter, tr("物品信息"), 14, 140, 24, 15);
    drawCaption(painter, tr("增值服务"), 64, 133, 24, 14);
    drawCaption(painter, tr("其他"), 64, 145, 24, 14);
    drawCaption(painter, tr("自定义"), 14, 160, 24, 15);
    drawCaption(painter, tr("图标区不可定义"), 64, 160, 24, 15);
}

// Repeats the 150 label's frame and captions and adds the third part between 150 and 208 mm. Its
// lower edge is at 208 * 4 = 832 px, inside the 900 px minimum height.
void QKXCustom::drawLabel210(QPainter &painter)
{
    drawLines(painter, m_scale,
              {{36, 2, 98},
               {63, 2, 98},
               {69, 2, 35},
               {80, 77, 98},
               {89, 2, 98},
               {102, 2, 98},
               {115, 50, 98},
               {128, 2, 98},
               {150, 2, 98},
               {153, 84, 98},
               {158, 84, 98},
               {167, 2, 98},
               {176, 2, 98},
               {185, 2, 98},
               {198, 2, 33},
               {203, 2, 98},
               {208, 2, 98}},
              {{2, 36, 89},
               {35, 63, 89},
               {67, 63, 89},
               {77, 63, 89},
               {98, 36, 89},
               {50, 102, 149},
               {2, 150, 208},
               {33, 185, 203},
               {84, 153, 167},
               {98, 150, 208},
               {20, 203, 208},
               {42, 203, 208}},
              QRectF(2, 90, 96, 59));
    drawCaption(painter, tr("第一联不可定义"), 38, 45, 35, 15, false);
    drawCaption(painter, tr("物品信息"), 14, 112, 24, 15);
    drawCaption(painter, tr("增值服务"), 64, 105, 24, 14);
    drawCaption(painter, tr("其他"), 64, 119, 24, 14);
    drawCaption(painter, tr("自定义"), 14, 135, 24, 15);
    drawCaption(painter, tr("图标区不可定义"), 64, 135, 24, 15);
    drawCaption(painter, tr("托寄物"), 12, 190, 24, 14);
    drawCaption(painter, tr("订单信息"), 53, 192, 24, 14);
}
