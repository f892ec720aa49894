/*
 * Tabs, a popup of buttons and a table view whose look follows the mouse. A tab marks itself when
 * pressed and emits clicked(); the bar then clears the marks of the others and passes the index
 * on. The popup makes a button for each item, with the item's address stored on it, and a click
 * turns that back into chosenItem. The table selects the row under the pointer as it moves.
 */
#include "TabAndPopup.h"

#include "FlowLayout.h"
#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

const char kTabNormal[] = "QLabel{font:16px;color:black;}";
const char kTabActive[] = "QLabel{font:16px;color:#1c81db;}";
const char kItemProperty[] = "popupItem";

} // namespace

// ---------------------------------------------------------------- XLabel

XLabel::XLabel(QWidget *parent)
    : QLabel(parent)
{
}

void XLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        selected = true;
        update();
        // selected is already set here, so the bar's slot needs to clear only the other tabs.
        emit clicked();
    }
    QLabel::mousePressEvent(event);
}

void XLabel::enterEvent(QEvent *event)
{
    setStyleSheet(QString::fromLatin1(kTabActive));
    QLabel::enterEvent(event);
}

void XLabel::leaveEvent(QEvent *event)
{
    // The pointer turns the tab blue; on leaving, only a selected tab keeps that colour.
    setStyleSheet(QString::fromLatin1(selected ? kTabActive : kTabNormal));
    QLabel::leaveEvent(event);
}

void XLabel::paintEvent(QPaintEvent *event)
{
    if (selected) {
        // This painter ends with the block, before QLabel opens its own: two painters must not be
        // active on one widget at once.
        QPainter painter(this);
        painter.setPen(QPen(QColor(QStringLiteral("#1c81db")), 2));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
    QLabel::paintEvent(event);
}

// ---------------------------------------------------------------- XTabbar

XTabbar::XTabbar(const QStringList &titles, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(60);
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    int x = 0;
    for (int i = 0; i < titles.size(); ++i) {
        int width = 80;
        // The tabs are placed by hand, with 10 pixels between them. At 80 wide they start at 0, 90
        // and 180; in English the widths 70, 125, 170 and 125 give 0, 80, 215 and 395.
        if (english)
            width = i == 0 ? 70 : (i == 2 ? 170 : 125);
        auto *tab = new XLabel(this);
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        tab->setFixedSize(width, 60);
        tab->setText(titles.at(i));
        tab->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        tab->setMouseTracking(true);
        tab->move(x, 0);
        tab->show();
        x += width + 10;
        m_tabs.append(tab);
        connect(tab, &XLabel::clicked, this, [this, i] { onTabClicked(i); });
    }
}

void XTabbar::onTabClicked(int index)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (i == index)
            continue;
        m_tabs.at(i)->setStyleSheet(QString::fromLatin1(kTabNormal));
        m_tabs.at(i)->selected = false;
        m_tabs.at(i)->update();
    }
    // Sent on every click, also when the tab was the chosen one already.
    emit selectIndex(index);
}

// Marks the tab without emitting selectIndex(), and ignores an index outside the list.
void XTabbar::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    XLabel *tab = m_tabs.at(index);
    tab->setStyleSheet(QString::fromLatin1(kTabActive));
    tab->selected = true;
    tab->update();
}

void XTabbar::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(Qt::gray), 1));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
    QWidget::paintEvent(event);
}

// ---------------------------------------------------------------- widget_bt_popup_lists

widget_bt_popup_lists::widget_bt_popup_lists(QWidget *parent)
    : QDialog(parent)
{
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setStyleSheet(QStringLiteral("border:1px solid #eaeaea;"));
}

// Reads columns, buttonWidth and buttonHeight, so they have to be set before this call. The
// buttons keep the item pointers, not copies: the caller must keep the items alive as long as the
// popup can be clicked.
void widget_bt_popup_lists::setItems(const QList<PopupListItem *> &items)
{
    auto *flow = new FlowLayout(nullptr, 1, 5, 5);
    int index = 0;
    for (PopupListItem *item : items) {
        if (!item)
            continue;
        auto *button = new QPushButton(item->first, this);
        button->setObjectName(QStringLiteral("itemButton%1").arg(index++));
        button->setProperty(kItemProperty, QVariant::fromValue(static_cast<void *>(item)));
        button->setFixedSize(buttonWidth, buttonHeight);
        button->setStyleSheet(QStringLiteral(
            "QPushButton{background:white;color:#1c81db;border:1px solid gray;border-radius:3px}"
            "QPushButton:hover{background-color:#1c81db;color:white;}"
            "QPushButton:pressed{border-image: url(:/show_setting/show_setting/hover_bt.png);}"));
        connect(button, &QPushButton::clicked, this, &widget_bt_popup_lists::select_item);
        flow->addWidget(button);
    }
    // A widget does not accept a new layout while it has one, so the old one goes first. On the
    // first call there is none, and deleting null does nothing.
    delete layout();
    setLayout(flow);
    const int n = items.size();
    const int perRow = qMax(1, columns);
    // Each button counts with a gap of 5. Eight items at the default sizes make 6 columns, 6 * 145
    // - 2 = 868 wide, and (8 + 5) / 6 = 2 rows, 2 * 35 - 3 = 67 high.
    setFixedWidth(qMin(n, perRow) * (buttonWidth + 5) - 2);
    setFixedHeight((n + perRow - 1) / perRow * (buttonHeight + 5) - 3);
}

void widget_bt_popup_lists::select_item()
{
    // sender() is null when the slot is called directly and not through a signal.
    QObject *source = sender();
    if (!source)
        return;
    auto *item = static_cast<PopupListItem *>(source->property(kItemProperty).value<void *>());
    if (!item)
        return;
    // Stored before the signal, since clicked() carries no argument and listeners read the choice
    // from here. The popup is already closed when they run.
    chosenItem = item;
    close();
    emit clicked();
}

// ---------------------------------------------------------------- XTableView

XTableView::XTableView(QWidget *parent)
    : QTableView(parent)
{
    // Without tracking, move events come only while a button is held, and the selection would not
    // follow the pointer.
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSortingEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral(
        "QTableView{color:black;selection-color:black;font:微软雅黑 12pt;background-color:white;"
        "alternate-background-color:#fafafa;selection-background-color:#e8f2fb;border:0px solid #eeeeee;"
        "height:32px;}"));
    horizontalScrollBar()->setStyleSheet(Styles::scrollBarHorizontal());
    verticalScrollBar()->setStyleSheet(Styles::scrollBarVertical());
}

void XTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Current makes each move replace the selection of the move before, so one row is lit at a
    // time, and Rows widens it from the cell to the whole row. Where there is no cell under the
    // pointer, the last row stays selected.
    if (index.isValid())
        setSelection(visualRect(index),
                     QItemSelectionModel::Select | QItemSelectionModel::Current | QItemSelectionModel::Rows);
    QTableView::mouseMoveEvent(event);
}
