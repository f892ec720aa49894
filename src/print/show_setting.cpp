/*
 * Builds two frameless dialogs of tick boxes, one for the columns and page size of the order list
 * and one for the columns of the route list. Free helpers lay out the frame, the sections and the
 * buttons for both classes. What a box means follows from its position alone: captions are laid
 * out in array order, and flags are read and written by the same index. Ticks live in the widgets
 * until OK, which gathers them, saves them and shares them through displayColumnFlags or
 * GlobalData. A refused save keeps the dialog open and leaves the shared settings as they were.
 */
#include "show_setting.h"

#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Number of on/off entries in displayColumnFlags, which has to equal the caption counts of the
// four tick sections: 19 order + 2 print + 40 logistics + 2 other = 63. The page size follows them
// as entry 63, so a full list holds 64 values. A new caption needs this number raised with it.
constexpr int kColumnEntries = 63;

const char kBoxStyle[] =
    "QCheckBox::indicator:unchecked{ image:url(:/show_setting/show_setting/uncheck.png);}"
    "QCheckBox::indicator:checked{ image:url(:/show_setting/show_setting/check.png);}";

const char kColumnsButtonStyle[] =
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}";

// QT_TRANSLATE_NOOP only marks a text for the translation tools, and the lookup happens in
// translated() when a dialog is built. These captions are boxes 0 to 18, and their order is the
// order of the stored flags, so a text inserted in the middle would give the later boxes their
// neighbours' settings.
const char *const kOrderCaptions[] = {QT_TRANSLATE_NOOP("show_setting", "操作备注"),
                                      QT_TRANSLATE_NOOP("show_setting", "订单号"),
                                      QT_TRANSLATE_NOOP("show_setting", "运单号"),
                                      QT_TRANSLATE_NOOP("show_setting", "子单号"),
                                      QT_TRANSLATE_NOOP("show_setting", "订单状态"),
                                      QT_TRANSLATE_NOOP("show_setting", "来源"),
                                      QT_TRANSLATE_NOOP("show_setting", "创建时间"),
                                      QT_TRANSLATE_NOOP("show_setting", "提交时间"),
                                      QT_TRANSLATE_NOOP("show_setting", "寄件人公司"),
                                      QT_TRANSLATE_NOOP("show_setting", "寄件人"),
                                      QT_TRANSLATE_NOOP("show_setting", "寄件人电话"),
                                      QT_TRANSLATE_NOOP("show_setting", "寄件人地址"),
                                      QT_TRANSLATE_NOOP("show_setting", "收件人公司"),
                                      QT_TRANSLATE_NOOP("show_setting", "收件人"),
                                      QT_TRANSLATE_NOOP("show_setting", "收件人电话"),
                                      QT_TRANSLATE_NOOP("show_setting", "收件人地址"),
                                      QT_TRANSLATE_NOOP("show_setting", "寄件人备注"),
                                      QT_TRANSLATE_NOOP("show_setting", "商品信息"),
                                      QT_TRANSLATE_NOOP("show_setting", "运费")};
// Boxes 19 and 20. Box 19 is among those setupUi() locks by number.
const char *const kPrintCaptions[] = {QT_TRANSLATE_NOOP("show_setting", "打印次数"),
                                      QT_TRANSLATE_NOOP("show_setting", "打印时间")};
// The two packaging fees: the standard one's title has 装 twice, the custom
// one's is the plain fee's. Other languages tell them apart in words, so the
// custom one is a text of its own.
constexpr struct
{
    // translated() recognises this caption by the address held here and not by its characters, so
    // the caption list has to take this very pointer instead of repeating the literal.
    const char *source;
    const char *comment;
} kCustomPackCaption = QT_TRANSLATE_NOOP3("show_setting", "包装服务费/元", "custom packaging fee");
// Boxes 21 to 60, the longest section with 40 captions.
const char *const kLogisticsCaptions[] = {QT_TRANSLATE_NOOP("show_setting", "包裹件数"),
                                          QT_TRANSLATE_NOOP("show_setting", "支付方式"),
                                          QT_TRANSLATE_NOOP("show_setting", "第三方月结"),
                                          QT_TRANSLATE_NOOP("show_setting", "包裹重量"),
                                          QT_TRANSLATE_NOOP("show_setting", "体积"),
                                          QT_TRANSLATE_NOOP("show_setting", "业务类型"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否保价"),
                                          QT_TRANSLATE_NOOP("show_setting", "保价金额"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否代收货款"),
                                          QT_TRANSLATE_NOOP("show_setting", "代收货款金额"),
                                          QT_TRANSLATE_NOOP("show_setting", "代收货款卡号"),
                                          QT_TRANSLATE_NOOP("show_setting", "包装服务装费/元"),
                                          kCustomPackCaption.source,
                                          QT_TRANSLATE_NOOP("show_setting", "易碎宝/元"),
                                          QT_TRANSLATE_NOOP("show_setting", "其他费用/元"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否签回单"),
                                          QT_TRANSLATE_NOOP("show_setting", "签回单号"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否易碎件"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否票据专送"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否超长超重"),
                                          QT_TRANSLATE_NOOP("show_setting", "超长超重服务费"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否双人派送"),
                                          QT_TRANSLATE_NOOP("show_setting", "KEJ基础"),
                                          QT_TRANSLATE_NOOP("show_setting", "KEJ尊享"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否定时派送"),
                                          QT_TRANSLATE_NOOP("show_setting", "派送日期"),
                                          QT_TRANSLATE_NOOP("show_setting", "派送时间"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否电子验收"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否保单配送"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否拍照验证"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否上门安装"),
                                          QT_TRANSLATE_NOOP("show_setting", "是否保鲜服务"),
                                          QT_TRANSLATE_NOOP("show_setting", "揽收时间"),
                                          QT_TRANSLATE_NOOP("show_setting", "目的地代码"),
                                          QT_TRANSLATE_NOOP("show_setting", "优惠月结卡号"),
                                          QT_TRANSLATE_NOOP("show_setting", "扩展字段1"),
                                          QT_TRANSLATE_NOOP("show_setting", "扩展字段2"),
                                          QT_TRANSLATE_NOOP("show_setting", "扩展字段3"),
                                          QT_TRANSLATE_NOOP("show_setting", "扩展字段4"),
                                          QT_TRANSLATE_NOOP("show_setting", "扩展字段5")};
// Boxes 61 and 62, the last two before the page size. onok() finds them by counting back from the
// end of the flag list, so they have to stay last and in this order.
const char *const kOtherCaptions[] = {QT_TRANSLATE_NOOP("show_setting", "每次打印显示打印历史"),
                                      QT_TRANSLATE_NOOP("show_setting", "每次打印显示打印结果")};
// Runs parallel to kPageSizes: the caption at an index names the number of rows at the same index
// there. Both arrays have to change together.
const char *const kPageSizeCaptions[] = {
    QT_TRANSLATE_NOOP("show_setting", "显示10行"), QT_TRANSLATE_NOOP("show_setting", "显示20行"),
    QT_TRANSLATE_NOOP("show_setting", "显示50行"), QT_TRANSLATE_NOOP("show_setting", "显示100行")};
// addSection() reads this array with the index of the box, so it needs at least as many entries as
// there are page-size captions.
const int kPageSizes[] = {10, 20, 50, 100};

// The route list's two packaging columns (standard_pack, individuality_pack)
// share one title here; other languages say which is which, as the list's
// own titles do.
constexpr struct
{
    // Both entries have the same source text, so neither the text nor its address can tell them
    // apart. captions() therefore picks them by position.
    const char *source;
    const char *comment;
} kRoutePackCaptions[] = {
    QT_TRANSLATE_NOOP3("show_settingRoute", "包装服务", "standard packaging"),
    QT_TRANSLATE_NOOP3("show_settingRoute", "包装服务", "custom packaging")};
// Position of the first packaging caption in kRouteCaptions, where 28 texts (0 to 27) come before
// it. A caption added or removed ahead of it has to move this number too, or captions() would
// overwrite the wrong titles.
constexpr int kRoutePackBox = 28; // the standard one; the custom one follows

// 52 captions, one for each character of the route flag string. The positions are also used by
// number in kRoutePackBox and fixedRouteBox().
const char *const kRouteCaptions[] = {QT_TRANSLATE_NOOP("show_settingRoute", "序号"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "运单号"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "运单类型"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "寄件人"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "寄方电话"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "寄方地址"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "收件人"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "收方电话"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "收方公司"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "收方地址"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "提交时间"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "寄送状态"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "当前地点"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "路由更新时间"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "当前路由"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "操作"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "商品名称"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "业务类型"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "付款方式"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "实际重量"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "包裹数"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "计费重量"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "运费"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否保价"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "保价金额"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否代收货款"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "代收货款金额"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "代收卡号"),
                                      kRoutePackCaptions[0].source,
                                      kRoutePackCaptions[1].source,
                                      QT_TRANSLATE_NOOP("show_settingRoute", "易碎宝"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "其他费用"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否自取"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否签回单"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "签回单号"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否保单配送"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "电子验收拍照类型"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否拍照验证"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否易碎件"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否票据专送"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否超长超重服务"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否合单"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "超长超重服务费"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否定时派送"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "派送日期"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "派送时间"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否签收短信通知"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否派件出仓短信"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否签收确认"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "是否上门安装"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "安装类型"),
                                      QT_TRANSLATE_NOOP("show_settingRoute", "税金付款方式")};

// Boxes of the route list that always show.
bool fixedRouteBox(int i)
{
    // These are 序号, 当前路由 and 操作 in kRouteCaptions. The numbers have to follow when captions are
    // inserted before them.
    return i == 0 || i == 14 || i == 15;
}

// Looks up each caption in the current language and keeps the array's order, so an index in the
// result is still the index of the box. The array is taken by reference so that its length N comes
// from its type and needs no separate count or end mark. Where no translation is found, Qt gives
// back the source text.
template <size_t N>
QStringList translated(const char *context, const char *const (&texts)[N])
{
    // The pointer comparison below passes the disambiguating comment for the custom packaging fee
    // only. A translation entered with a comment is found under that comment, so the other
    // captions, which were marked without one, are looked up with null.
    QStringList out;
    for (const char *text : texts)
        out << QCoreApplication::translate(context, text,
                                           text == kCustomPackCaption.source ? kCustomPackCaption.comment
                                                                             : nullptr);
    return out;
}

// Frameless white dialog with the blue title bar on top; returns the bar.
TitleBar *buildFrame(QDialog *dialog, QVBoxLayout *layout)
{
    // Both dialog classes get this same object name, because the #show_setting selector in the
    // style sheet below matches by object name and not by class.
    dialog->setObjectName(QStringLiteral("show_setting"));
    // The flag is added to the present ones, so the window keeps its dialog type and loses only
    // the system frame. The TitleBar made below takes the place of the system title bar.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setMinimumHeight(725);
    dialog->setWindowTitle(QCoreApplication::translate("show_setting", "显示设置"));
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);
    dialog->setStyleSheet(QStringLiteral("#show_setting{ border:1px blue }"));

    auto *bar = new TitleBar(QStringLiteral(":/show_setting/show_setting/setting.png"),
                             QCoreApplication::translate("show_setting", "显示设置"), dialog);
    bar->setBackgroundColor(QColor(28, 129, 219));
    bar->hideMinMaxButtons();
    bar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                             QStringLiteral(":/show_setting/show_setting/close.png"));
    // Without margins and spacing the bar reaches the dialog's edges. The sections and the button
    // row bring their own margins instead.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    return bar;
}

// One section: icon and title, a grid of five boxes a row, the separator.
// The new boxes are appended to boxes, the three labels to labels.
void addSectionTo(QDialog *dialog, QVBoxLayout *layout, const QString &title, const QString &icon,
                  const QStringList &captions, QList<QCheckBox *> &boxes, QList<QLabel *> *labels)
{
    // The layouts here are made without a parent and get their owner when they are added to an
    // outer layout. The widgets are children of the dialog from the start and are deleted with it.
    auto *section = new QVBoxLayout;
    section->setContentsMargins(45, 5, 10, 5);
    section->setSpacing(5);
    auto *head = new QHBoxLayout;
    auto *iconLabel = new QLabel(dialog);
    iconLabel->setPixmap(QPixmap(icon));
    auto *titleLabel = new QLabel(title, dialog);
    head->addWidget(iconLabel);
    head->addWidget(titleLabel);
    head->addStretch();
    section->addLayout(head);

    auto *grid = new QGridLayout;
    // Five columns of equal width in every section, so that short sections
    // line up with the long ones.
    for (int column = 0; column < 5; ++column)
        grid->setColumnStretch(column, 1);
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QCheckBox(captions.at(i), dialog);
        box->setStyleSheet(QLatin1String(kBoxStyle));
        // Fills the grid row by row: caption 7 goes to row 1, column 2, and the 40 logistics
        // captions take 8 rows.
        grid->addWidget(box, i / 5, i % 5);
        // Appended in caption order, which callers rely on when they match boxes to flags by
        // index.
        boxes << box;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    row->addLayout(grid);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(40, 5, 40, 5);
    body->setSpacing(5);
    body->addLayout(row);
    auto *separator = new QLabel(dialog);
    separator->setPixmap(QPixmap(QStringLiteral(":/show_setting/show_setting/seprator.png")));
    body->addWidget(separator);
    section->addLayout(body);
    layout->addLayout(section);
    // The route dialog passes null because it keeps no hold on these labels.
    if (labels)
        *labels << iconLabel << titleLabel << separator;
}

// Creates the two buttons and hands them back through the reference parameters. Connecting them is
// left to the caller, since each dialog has slots of its own.
void addButtonsTo(QDialog *dialog, QVBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel)
{
    // The image is loaded only for its size. If it can't be loaded the size is empty, and the
    // buttons keep the size the layout gives them instead of being fixed to nothing.
    const QSize size = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    cancel = new QPushButton(QCoreApplication::translate("show_setting", "取消"), dialog);
    ok = new QPushButton(QCoreApplication::translate("show_setting", "确定"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setObjectName(QStringLiteral("okButton"));
    for (QPushButton *b : {cancel, ok}) {
        b->setStyleSheet(QLatin1String(kColumnsButtonStyle));
        if (!size.isEmpty())
            b->setFixedSize(size);
    }
    // Makes Enter confirm the dialog until a click on another button moves the default.
    ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(100, 30, 100, 30);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);
}

// Lines down the left edge below the title bar, along the bottom, up the right.
void paintFrame(QWidget *dialog, QWidget *bar)
{
    QPainter painter(dialog);
    painter.setPen(QColor(240, 220, 230));
    // The bar is a child of the dialog, so its geometry is already in the dialog's coordinates.
    // Without a bar the side lines start at the top edge.
    const int top = bar ? bar->geometry().bottom() : 0;
    // Coordinates count from 0, so the last visible column and row are one less than the size: at
    // a height of 725 the bottom line is drawn at y = 724.
    const int right = dialog->width() - 1;
    const int bottom = dialog->height() - 1;
    painter.drawLine(0, top, 0, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, bottom, right, top);
}

// Moves the default mark to the button that was clicked, which matters when the dialog stays open
// after a refused save. The slots pass sender() in because it is a protected member of QObject
// that a free function can't call. If a slot is called directly, sender() is null and nothing
// changes.
void makeDefault(QObject *sender)
{
    if (auto *button = qobject_cast<QPushButton *>(sender))
        button->setDefault(true);
}

} // namespace

// ---- show_setting ----

show_setting::show_setting(QWidget *parent, int kind) : QDialog(parent), m_kind(kind)
{
    setupUi();
}

// The order of the addSection() calls is part of the stored format, because each one takes the
// next run of flags from where the one before it stopped. The page sizes are ticked and the fixed
// boxes locked only afterwards, when the box lists are filled.
void show_setting::setupUi()
{
    m_layout = new QVBoxLayout(this);
    m_titleBar = buildFrame(this, m_layout);
    addSection(tr("订单"), QStringLiteral(":/show_setting/show_setting/order.png"),
               translated("show_setting", kOrderCaptions), false);
    addSection(tr("打印"), QStringLiteral(":/show_setting/show_setting/print.png"),
               translated("show_setting", kPrintCaptions), false);
    addSection(tr("物流"), QStringLiteral(":/show_setting/show_setting/logistical.png"),
               translated("show_setting", kLogisticsCaptions), false);
    addSection(tr("其他设置(打印发货界面)"), QStringLiteral(":/show_setting/show_setting/shop.png"),
               translated("show_setting", kOtherCaptions), false);
    addSection(tr("显示数量"), QStringLiteral(":/show_setting/show_setting/pages.png"),
               translated("show_setting", kPageSizeCaptions), true);

    // The page size is the last entry of the list. An empty list gives 0, which matches none of
    // the four sizes, so no page-size box is ticked.
    const int current = displayColumnFlags.isEmpty() ? 0 : displayColumnFlags.last().toInt();
    for (QCheckBox *box : qAsConst(m_pageSizeBoxes))
        box->setChecked(box->property("valueAA").toInt() == current);
    // 操作备注, 订单号, 运单号 and 打印次数 can't be changed by the user. They are only disabled here, and their
    // ticks still come from the stored flags, unlike the fixed boxes of the route dialog.
    for (int fixed : {0, 1, 2, 19})
        m_columnBoxes.at(fixed)->setEnabled(false);
    addButtons();
}

// Adds one section and ties its boxes to the settings. Column boxes take their ticks from
// displayColumnFlags here, while page-size boxes only get their number and their slot, and
// setupUi() ticks the right one.
void show_setting::addSection(const QString &title, const QString &icon,
                              const QStringList &captions, bool pageSizes)
{
    QList<QCheckBox *> boxes;
    addSectionTo(this, m_layout, title, icon, captions, boxes, &m_sectionLabels);
    if (pageSizes) {
        for (int i = 0; i < boxes.size(); ++i) {
            // Keeps the row count on the box itself, so that setupUi() and onok() can read it
            // without going back to the index.
            boxes.at(i)->setProperty("valueAA", kPageSizes[i]);
            connect(boxes.at(i), &QCheckBox::clicked, this, &show_setting::slot_countClicked);
        }
        m_pageSizeBoxes = boxes;
        // Leaves before m_offset and m_columnBoxes are touched: the four page sizes share one
        // number at the end of the list and have no flags of their own.
        return;
    }
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setChecked(displayColumnFlags.value(m_offset + i).toBool());
    // Moves on by the size of this section, so that the next one reads the flags behind it.
    m_offset += boxes.size();
    m_columnBoxes << boxes;
}

void show_setting::addButtons()
{
    addButtonsTo(this, m_layout, m_okButton, m_cancelButton);
    connect(m_okButton, &QPushButton::clicked, this, &show_setting::onok);
    connect(m_cancelButton, &QPushButton::clicked, this, &show_setting::oncancel);
}

// Makes a save function that returns an empty string on success and otherwise the text to show the
// user, which is what onok() expects of store. The function keeps the bare pointer, so the
// database has to outlive it. A null database counts as success, and the settings then hold only
// while the program runs.
std::function<QString()> show_setting::storeInto(DatabaseOperator *db)
{
    return [db]() -> QString {
        if (!db)
            return QString();
        db->clearUserFileWriteError();
        // The statement has no WHERE clause, so it sets the five columns in each row of the table.
        if (db->saveDisplaySettings(QStringLiteral(
                " update order_display_settings set order_info = ?,print_info = ?,deliver_info = "
                "?,other_info = ?,display_count =?;")))
            return QString();
        return db->refusalText(tr("显示设置保存失败。"));
    };
}

// Writes the ticks into the shared settings first and saves them second, because store takes no
// arguments and the new values have to be in place when it runs. If the save is refused, the three
// copies taken at the start are put back and the dialog stays open with its ticks.
void show_setting::onok()
{
    makeDefault(sender());
    // Copied before the list is padded, so a refusal also takes back the padding.
    const QList<QVariant> inUse = displayColumnFlags;
    const bool historyInUse = GlobalData::instance()->showPrintHistory;
    const bool resultInUse = GlobalData::instance()->showPrintResult;
    // A list that was never loaded gets its entries and the page size first.
    while (displayColumnFlags.size() <= kColumnEntries)
        displayColumnFlags.append(displayColumnFlags.size() < kColumnEntries ? QVariant(false)
                                                                             : QVariant(20));
    // The index of the box is the index of the flag. The second bound keeps a tick from
    // overwriting the page size in entry 63.
    for (int i = 0; i < m_columnBoxes.size() && i < kColumnEntries; ++i)
        displayColumnFlags[i] = m_columnBoxes.at(i)->isChecked();
    // If no page-size box is ticked, the last entry keeps its value, such as the 20 that the
    // padding gave an empty list.
    for (QCheckBox *box : qAsConst(m_pageSizeBoxes)) {
        if (box->isChecked()) {
            displayColumnFlags.last() = box->property("valueAA").toInt();
            break;
        }
    }
    // With 64 entries, n - 3 is 61 and n - 2 is 62, the two boxes of the other settings, and n - 1
    // is the page size.
    const int n = displayColumnFlags.size();
    GlobalData::instance()->showPrintHistory = displayColumnFlags.at(n - 3).toBool();
    GlobalData::instance()->showPrintResult = displayColumnFlags.at(n - 2).toBool();
    // With no store set, the choice is taken over without being saved.
    if (store) {
        const QString refusal = store();
        if (!refusal.isEmpty()) {
            displayColumnFlags = inUse;
            GlobalData::instance()->showPrintHistory = historyInUse;
            GlobalData::instance()->showPrintResult = resultInUse;
            message_box::information(this, tr("提示"), refusal, tr("确定"));
            return;
        }
    }
    // Emitted after the save has succeeded and the shared settings are in place, so a directly
    // connected slot already finds the new values.
    emit saveClicked();
    accept();
}

// Nothing has to be undone, since ticking a box changes no shared setting before OK.
void show_setting::oncancel()
{
    makeDefault(sender());
    reject();
}

// Makes the page-size boxes act like radio buttons. A click on the ticked box would untick it, but
// the loop ticks it again, so one size stays chosen. The boxes are connected by clicked, which
// setChecked() does not emit, so the loop does not call this slot again.
void show_setting::slot_countClicked(bool)
{
    auto *clicked = qobject_cast<QCheckBox *>(sender());
    if (!clicked)
        return;
    for (QCheckBox *box : qAsConst(m_pageSizeBoxes))
        box->setChecked(box == clicked);
}

void show_setting::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the frame lines end up on top of the background.
    QDialog::paintEvent(event);
    paintFrame(this, m_titleBar);
}

// ---- show_settingRoute ----

show_settingRoute::show_settingRoute(QWidget *parent, DatabaseOperator *db)
    : QDialog(parent), m_db(db)
{
    setupUi();
}

// Titles of the route boxes in flag order. translated() looks up the two packaging titles without
// their comments, so both are replaced here by lookups that carry them, at positions 28 and 29.
QStringList show_settingRoute::captions()
{
    QStringList out = translated("show_settingRoute", kRouteCaptions);
    for (int i = 0; i < 2; ++i)
        out[kRoutePackBox + i] = QCoreApplication::translate(
            "show_settingRoute", kRoutePackCaptions[i].source, kRoutePackCaptions[i].comment);
    return out;
}

void show_settingRoute::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    m_titleBar = buildFrame(this, layout);
    addSectionTo(this, layout, tr("订单"), QStringLiteral(":/show_setting/show_setting/order.png"),
                 captions(), m_boxes, nullptr);
    // Takes up the spare height below the single section, so that the buttons stay at the bottom
    // of the dialog.
    layout->addStretch();
    addButtonsTo(this, layout, m_okButton, m_cancelButton);
    connect(m_okButton, &QPushButton::clicked, this, &show_settingRoute::onok);
    connect(m_cancelButton, &QPushButton::clicked, this, &show_settingRoute::oncancel);
    // Has to come after addSectionTo(), which fills m_boxes.
    loadRouteFlags();
}

// Ticks the boxes from a string with one character for each box, where '1' means shown. Without a
// database or a stored string the default flags are used.
void show_settingRoute::loadRouteFlags()
{
    QString flags = m_db ? m_db->routeDisplaySetting() : QString();
    if (flags.isEmpty())
        flags = defaultFlags();
    for (int i = 0; i < m_boxes.size(); ++i) {
        QCheckBox *box = m_boxes.at(i);
        // For a fixed box the stored character is ignored, so it shows as ticked even if the
        // string has '0' there.
        if (fixedRouteBox(i)) {
            box->setEnabled(false);
            box->setChecked(true);
        } else {
            // A string shorter than the box list leaves the remaining boxes unticked, and a
            // character other than '1' counts as off.
            box->setChecked(i < flags.size() && flags.at(i) == QLatin1Char('1'));
        }
    }
}

// Unlike show_setting::onok(), this saves before it touches the shared flags, so a refusal needs
// no restoring. Without a database the flags are only shared and not stored.
void show_settingRoute::onok()
{
    makeDefault(sender());
    QString flags;
    // Disabled boxes are written as well, so the string has a character for each box and positions
    // 0, 14 and 15 come out as '1'.
    for (QCheckBox *box : qAsConst(m_boxes))
        flags += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    if (m_db) {
        // Refused (a full disk): the boxes stay as ticked for another OK.
        m_db->clearUserFileWriteError();
        if (!m_db->setRouteDisplaySetting(flags)) {
            message_box::information(this, tr("提示"),
                                     m_db->refusalText(tr("显示设置保存失败。")), tr("确定"));
            return;
        }
    }
    GlobalData::instance()->routeDisplayFlags = flags;
    accept();
}

void show_settingRoute::oncancel()
{
    makeDefault(sender());
    reject();
}

void show_settingRoute::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    paintFrame(this, m_titleBar);
}
