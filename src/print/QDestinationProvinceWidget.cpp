/*
 * Lets the user tick regions, join them under a name into a group, and delete groups again. The
 * widget keeps the groups in groupMap, name to regions joined by "+": setProvinceGroups fills it
 * from a string, addGroup and deleteGroup change it, and publishGroups then sends the whole map
 * out as a string. The scroll area's rows are a separate picture of the map, redrawn when
 * rebuildGroupButtons runs. Stored region names stay untranslated and are translated just for
 * display. "海外" and the provinces are kept from being ticked together.
 */
#include "QDestinationProvinceWidget.h"

#include "ProvinceGroups.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Shared by the add and close buttons at the bottom; text and fill swap colours on hover.
const QString kOutlineButton = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}");

} // namespace

// ---- QKXCheckBox ----

QKXCheckBox::QKXCheckBox(const QString &region, QWidget *parent)
    : QCheckBox(
        QCoreApplication::translate("QDestinationProvinceWidget", region.toUtf8().constData()),
        parent)
    , m_region(region)
{
    // The style sheet below selects by this object name, so the two must change together or the
    // indicator falls back to the default look.
    setObjectName(QStringLiteral("KXCheckBox"));
    setStyleSheet(QStringLiteral(
        "QCheckBox#KXCheckBox::indicator{width:16px;height:16px;background:white;border:1px solid #0000aa;}"
        "QCheckBox#KXCheckBox::indicator:checked{background:qradialgradient(cx:0.5,cy:0.5,radius:0.3,"
        "fx:0.25,fy:0.15,stop:0 #dddddd,stop:1 #444444);}"
        "QCheckBox#KXCheckBox::indicator:disabled{background:#444444;}"
        "QCheckBox#KXCheckBox::indicator:checked:disabled{background:qradialgradient(cx:0.5,cy:0.5,"
        "radius:0.3,fx:0.25,fy:0.15,stop:0 #BBBBBB,stop:1 #444444);}"));
}

// ---- QLabelPushButton ----

QLabelPushButton::QLabelPushButton(QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    // A group of many regions wraps onto further lines instead of pushing the "X" button out of
    // the row.
    m_label->setWordWrap(true);
    m_button = new QPushButton(QStringLiteral("X"), this);
    m_button->setFlat(true);
    m_button->setStyleSheet(QStringLiteral("color:red"));
    m_button->setMaximumWidth(20);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &QLabelPushButton::askDelete);
}

void QLabelPushButton::setText(const QString &text)
{
    m_label->setText(text);
}

QString QLabelPushButton::text() const
{
    return m_label->text();
}

// Cancel is passed as the first button and confirm as the second; the signal goes out just for the
// answer 1. It carries m_key, not the label's text, because that text also holds the translated
// regions.
void QLabelPushButton::askDelete()
{
    if (message_box::question(this, tr("删除"), tr("确定要删除这项？"), tr("取消"), tr("确定"))
        == 1)
        emit deleteSignal(m_key);
}

// ---- QKXMessageBoxEx ----

QKXMessageBoxEx::QKXMessageBoxEx(QWidget *parent) : QDialog(parent)
{
    // The frame is off, so the title and the close button have to come from the TitleBar made
    // below; its title stays empty until setTitle.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_ShowModal, true);
    setObjectName(QStringLiteral("message_box"));
    setStyleSheet(QStringLiteral("message_box{ border:1px solid #afdfdfdf }"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    m_titleBar = new TitleBar(QStringLiteral(":/images/settings/info.png"), QString(), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());

    auto *prompt = new QLabel(tr("编组名称:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("groupNameEdit"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 15, 10, 10);
    row->addStretch();
    row->addWidget(prompt);
    row->addWidget(m_edit);
    row->addStretch();

    m_cancel = new QPushButton(tr("取消"), this);
    m_ok = new QPushButton(tr("确定"), this);
    // Enter in the name field presses this button, so a name can be typed and confirmed without
    // the mouse.
    m_ok->setDefault(true);
    // The buttons take the size of their picture. A picture that fails to load gives a null pixmap
    // of 0 x 0, which isEmpty() catches; without that check the buttons would be fixed at no size,
    // so they get at least 80 x 30 instead.
    const QSize size = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    for (QPushButton *b : {m_cancel, m_ok}) {
        if (!size.isEmpty())
            b->setFixedSize(size);
        else
            b->setMinimumSize(80, 30);
    }
    m_ok->setStyleSheet(
        Styles::pictureButton(QStringLiteral(":/show_setting/show_setting/hover_bt.png")));
    m_cancel->setStyleSheet(
        Styles::pictureButton(QStringLiteral(":/show_setting/show_setting/gray_bt.png")));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(30, 10, 30, 25);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleBar);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QKXMessageBoxEx::onok);
    connect(m_cancel, &QPushButton::clicked, this, &QKXMessageBoxEx::oncancel);
}

void QKXMessageBoxEx::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
}

QString QKXMessageBoxEx::inputText() const
{
    return m_edit->text();
}

// The value given to done() is what exec() returns, and addGroup goes on just for 1. The text is
// not checked here: an empty or unusable name closes the dialog too and is turned down by
// addGroup.
void QKXMessageBoxEx::onok()
{
    m_ok->setDefault(true);
    m_result = 1;
    done(1);
}

// Ends exec() with 0, on which addGroup leaves without adding a group.
void QKXMessageBoxEx::oncancel()
{
    m_cancel->setDefault(true);
    m_result = 0;
    done(0);
}

// ---- QDestinationProvinceWidget ----

const QStringList &QDestinationProvinceWidget::regionNames()
{
    // The names groups store and the filter matches; the boxes show them
    // translated.
    static const char *const regions[] = {
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "北京市"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "天津市"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "上海市"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "重庆市"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "河北省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "山西省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "辽宁省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "吉林省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "黑龙江省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "江苏省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "浙江省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "安徽省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "福建省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "江西省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "山东省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "河南省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "湖北省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "湖南省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "广东省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "海南省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "四川省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "贵州省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "云南省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "陕西省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "甘肃省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "青海省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "台湾省"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "内蒙古自治区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "广西壮族自治区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "西藏自治区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "宁夏回族自治区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "新疆维吾尔自治区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "香港特别行政区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "澳门特别行政区"),
        QT_TRANSLATE_NOOP("QDestinationProvinceWidget", "海外")};
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid. QT_TRANSLATE_NOOP merely marks the literals for translation and leaves them as
    // they are, so the list holds the stored names in any interface language.
    static const QStringList names = [] {
        QStringList out;
        for (const char *region : regions)
            out << QString::fromUtf8(region);
        return out;
    }();
    return names;
}

// Builds the line a group shows: the name as typed, then each region translated on its own, since
// the joined string has no translation. For example "A" with "北京市+海外" gives "A:北京市+海外" where no
// translation is loaded. The result is for display; do not store it or parse it back.
QString QDestinationProvinceWidget::groupLine(const QString &name, const QString &regions)
{
    QStringList shown;
    for (const QString &region : regions.split(QLatin1Char('+')))
        shown << QCoreApplication::translate("QDestinationProvinceWidget", region.toUtf8().constData());
    return name + QLatin1Char(':') + shown.join(QLatin1Char('+'));
}

// The order of the calls matters: setupUi puts the title bar into the layout, setTexts writes to
// buttons that setupUi makes, and connectSignals needs the boxes and buttons of both.
QDestinationProvinceWidget::QDestinationProvinceWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_ShowModal, true);
    setObjectName(QStringLiteral("QDestinationProvinceWidget"));
    setupTitleBar();
    setupUi();
    setTexts();
    connectSignals();
}

void QDestinationProvinceWidget::setupTitleBar()
{
    m_titleBarWidget = new QWidget(this);
    m_titleBarWidget->setObjectName(QStringLiteral("TitleBarWidget"));
    m_titleBarWidget->setAttribute(Qt::WA_StyledBackground);
    m_titleBarWidget->setMaximumHeight(45);
    m_titleBarWidget->setStyleSheet(QStringLiteral(
        "QWidget#TitleBarWidget{ background-image: url(:/images/new_hand_order/topbar.png);}"));
    auto *icon = new QLabel(m_titleBarWidget);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/new_hand_order/new_add.png")).scaled(30, 30));
    auto *title = new QLabel(tr("自定义"), m_titleBarWidget);
    title->setStyleSheet(QStringLiteral("color:white;font-size:16px;"));
    m_titleClose = new QPushButton(m_titleBarWidget);
    m_titleClose->setFixedSize(30, 30);
    m_titleClose->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    m_titleClose->setStyleSheet(
        QStringLiteral("QPushButton{background-color:rgb(14,127,222);border:none;}"));
    auto *row = new QHBoxLayout(m_titleBarWidget);
    row->addWidget(icon);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(m_titleClose);
}

void QDestinationProvinceWidget::setupUi()
{
    auto *body = new QWidget(this);
    body->setMaximumHeight(610);
    auto *grid = new QGridLayout(body);
    const QStringList &names = regionNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *box = new QKXCheckBox(names.at(i), body);
        // Seven boxes to a row, starting at grid row 1. Index 9 lands in row 2, column 2; the 35
        // names end with index 34 in row 5, column 6, above the scroll area in row 7.
        grid->addWidget(box, 1 + i / 7, i % 7);
        // "海外" is kept apart because slotCheckBox treats it as the opposite of the provinces. The
        // name must stay in regionNames: overseasBox is set nowhere else here and is used without
        // a null check.
        if (names.at(i) == QStringLiteral("海外"))
            overseasBox = box;
        else
            provinceBoxes << box;
    }
    auto *scroll = new QScrollArea(body);
    scroll->setMinimumHeight(250);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_groupWidget = new QWidget;
    m_groupWidget->setObjectName(QStringLiteral("GroupWidget"));
    m_groupWidget->setAttribute(Qt::WA_StyledBackground);
    m_groupWidget->setStyleSheet(QStringLiteral("QWidget#GroupWidget{background-color:#ffffff;}"));
    m_groupWidget->setMinimumHeight(240);
    m_groupGrid = new QGridLayout(m_groupWidget);
    // The expanding spacer in row 100 takes the spare height and so keeps the groups at the top.
    // Groups fill the rows from 0, so rows 0 to 99 lie above it.
    m_groupGrid->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 100,
                         0);
    scroll->setWidget(m_groupWidget);
    // Covers rows 7 to 14 over all seven columns; the spacer follows in row 15 and the buttons in
    // row 17. More rows of boxes would need these numbers moved.
    grid->addWidget(scroll, 7, 0, 8, 7);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 15, 0);

    m_addButton = new QPushButton(body);
    m_closeButton = new QPushButton(body);
    for (QPushButton *b : {m_addButton, m_closeButton}) {
        b->setStyleSheet(kOutlineButton);
        b->setMinimumSize(150, 30);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    grid->addLayout(buttons, 17, 0, 1, 7);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleBarWidget);
    layout->addWidget(body);
}

void QDestinationProvinceWidget::setTexts()
{
    m_addButton->setText(tr("添加编组"));
    m_closeButton->setText(tr("关闭"));
}

void QDestinationProvinceWidget::connectSignals()
{
    // clicked, not toggled: setChecked() does not emit it, so the unticking done by slotCheckBox,
    // addGroup and clearAndClose does not run the slot again.
    for (QKXCheckBox *box : allBoxes())
        connect(box, &QCheckBox::clicked, this, &QDestinationProvinceWidget::slotCheckBox);
    connect(m_addButton, &QPushButton::clicked, this, &QDestinationProvinceWidget::addGroup);
    connect(m_closeButton, &QPushButton::clicked, this, &QDestinationProvinceWidget::clearAndClose);
    connect(m_titleClose, &QPushButton::clicked, this, &QWidget::close);
}

// Works on a copy of the list, so provinceBoxes itself does not gain the overseas box.
QList<QKXCheckBox *> QDestinationProvinceWidget::allBoxes() const
{
    // "海外" is the last region of the grid.
    return QList<QKXCheckBox *>(provinceBoxes) << overseasBox;
}

// No list of the rows is kept: the direct children of m_groupWidget are the list. A row that is to
// be dropped must therefore lose its parent, or it is still found here.
QList<QLabelPushButton *> QDestinationProvinceWidget::groupButtons() const
{
    return m_groupWidget->findChildren<QLabelPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// Replaces the whole map. It neither redraws the rows nor emits updateProvinceData, so loading
// groups does not send them back out.
void QDestinationProvinceWidget::setProvinceGroups(const QString &groups)
{
    groupMap = ProvinceGroups::parse(groups);
}

void QDestinationProvinceWidget::publishGroups()
{
    emit updateProvinceData(ProvinceGroups::serialise(groupMap));
}

// Needs to run from a box's signal: called directly, sender() is null and nothing happens.
void QDestinationProvinceWidget::slotCheckBox(bool checked)
{
    auto *box = qobject_cast<QKXCheckBox *>(sender());
    if (!box)
        return;
    // Ticking overseas clears and locks the provinces; unticking it unlocks them but does not
    // bring their ticks back.
    if (box == overseasBox) {
        for (QKXCheckBox *p : provinceBoxes) {
            if (checked)
                p->setChecked(false);
            p->setEnabled(!checked);
        }
        return;
    }
    if (checked) {
        overseasBox->setChecked(false);
        overseasBox->setEnabled(false);
        return;
    }
    // A province was unticked, and overseas opens again just when it was the last one. With 北京市
    // and 天津市 ticked, unticking the first finds the second and returns; unticking that one as well
    // reaches the end.
    for (QKXCheckBox *p : provinceBoxes) {
        if (p->isChecked())
            return;
    }
    overseasBox->setEnabled(true);
}

void QDestinationProvinceWidget::addGroup()
{
    QStringList chosen;
    // Regions are collected in the order of the boxes, not of the clicks: ticking 浙江省 and then 北京市
    // gives "北京市+浙江省". The ticks are cleared as they are read, before the name is asked for, so
    // they are also gone when the dialog is cancelled or the name is refused.
    for (QKXCheckBox *box : allBoxes()) {
        if (box->isChecked()) {
            chosen << box->region();
            box->setChecked(false);
        }
    }
    if (chosen.isEmpty()) {
        message_box::information(this, tr("提示"), tr("请至少选择一个省市！"), tr("确定"));
        return;
    }
    QString name;
    {
        // The name is copied out before the block ends, and the dialog is destroyed there, before
        // a message about the name can open.
        QKXMessageBoxEx dialog(this);
        dialog.setTitle(tr("添加"));
        if (dialog.exec() != 1)
            return;
        name = dialog.inputText();
    }
    if (name.isEmpty()) {
        message_box::information(this, tr("提示"), tr("请至少输入一个字符！"), tr("确定"));
        return;
    }
    // ":" and ";" separate the group string: such a name would not come back.
    if (!ProvinceGroups::isValidName(name)) {
        message_box::information(this, tr("提示"), tr("编组名称不能包含“:”或“;”！"), tr("确定"));
        return;
    }
    groupMap.insert(name, chosen.join(QLatin1Char('+')));
    publishGroups();
}

// Publishes just when something was removed; an empty or unknown name leaves the map as it is and
// sends no signal.
void QDestinationProvinceWidget::deleteGroup(const QString &name)
{
    // The group's name as its button holds it, not read from the label.
    if (!name.isEmpty() && groupMap.remove(name) > 0)
        publishGroups();
}

void QDestinationProvinceWidget::rebuildGroupButtons()
{
    const QList<QLabelPushButton *> old = groupButtons();
    // The old rows may not be deleted on the spot, as one of them can still be inside askDelete,
    // whose signal leads to deleteGroup and publishGroups. deleteLater waits for the event loop,
    // and dropping the parent takes the row out of groupButtons at once.
    for (int i = old.size() - 1; i >= 0; --i) {
        m_groupGrid->removeWidget(old.at(i));
        old.at(i)->hide();
        old.at(i)->setParent(nullptr);
        old.at(i)->deleteLater();
    }
    int row = 0;
    for (auto it = groupMap.cbegin(); it != groupMap.cend(); ++it, ++row) {
        auto *button = new QLabelPushButton(m_groupWidget);
        button->setText(groupLine(it.key(), it.value()));
        // The bare name, by which deleteGroup finds the entry in groupMap.
        button->setKey(it.key());
        m_groupGrid->addWidget(button, row, 0);
        connect(button, &QLabelPushButton::deleteSignal, this,
                &QDestinationProvinceWidget::deleteGroup);
    }
    // addGroup unticks the boxes without running slotCheckBox, so the side that was locked for the
    // last choice is unlocked here, ready for the next group.
    for (QKXCheckBox *box : allBoxes())
        box->setEnabled(true);
}

// Unticks first, so that the choice is not still there when the same widget is shown again. The
// groups are left alone, having been published at each change.
void QDestinationProvinceWidget::clearAndClose()
{
    for (QKXCheckBox *box : allBoxes())
        box->setChecked(false);
    close();
}

void QDestinationProvinceWidget::mousePressEvent(QMouseEvent *event)
{
    // The title bar is a direct child, so its geometry and the event's position share this
    // widget's coordinates. Position and window corner are both noted at the press, as
    // mouseMoveEvent works from these fixed points.
    if (event->button() == Qt::LeftButton && m_titleBarWidget->geometry().contains(event->pos())) {
        m_dragging = true;
        m_pressGlobal = event->globalPos();
        m_pressTopLeft = frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void QDestinationProvinceWidget::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() is asked because button() names no button in a move event. The window goes to its
    // old corner plus the way the mouse has gone: corner (400,290), press at (500,300), mouse now
    // at (520,310) gives (420,300).
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(m_pressTopLeft + event->globalPos() - m_pressGlobal);
    QWidget::mouseMoveEvent(event);
}

void QDestinationProvinceWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of any button ends the drag; the next one needs a new press on the title bar.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
