/*
 * Implements the navigation column of the settings page as a two-column tree with its own
 * painting. A press goes from itemPressed to slot_itemClicked, which makes the entry current,
 * emits the matching signal or toggles the address book, and repaints the viewport. The delegate
 * then draws bar, branch picture and dot from the tree's current item, the expanded state and the
 * version check. The constructor must create the entries in the order of the ItemIndex and
 * TopLevelRow enums, because both classes find entries by those positions.
 */
#include "TreeWidget.h"

#include "common/GlobalData.h"
#include "common/VersionCompare.h"
#include "Version.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

// ---------------------------------------------------------------- TreeItemDelegate

TreeItemDelegate::TreeItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void TreeItemDelegate::setTreeWidget(TreeWidget *tree)
{
    m_tree = tree;
}

QRect TreeItemDelegate::branchRect(const QRect &cell) const
{
    // QRect::right() is left + width - 1, hence the + 1. For a cell at x 20, y 0, 160 wide and 50
    // high, right() is 179, so the square starts at x 150 and y 10 and ends at the cell's last
    // pixel column.
    return QRect(cell.right() - branchWidth + 1, cell.top() + (cell.height() - branchHeight) / 2,
                 branchWidth, branchHeight);
}

void TreeItemDelegate::paintMarker(QPainter *painter, const QRect &cell) const
{
    // The view hands the same painter to one cell after another, so pen and brush must be restored
    // or they would leak into the next cell.
    painter->save();
    painter->setPen(QPen(QColor(QStringLiteral("#2583d8")), 1));
    painter->setBrush(QColor(QStringLiteral("#2583d8")));
    painter->drawRect(QRect(QPoint(cell.left(), cell.top() + 1), QPoint(cell.left() + 4, cell.bottom() - 1)));
    painter->restore();
}

void TreeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (!m_tree)
        return;
    QStyleOptionViewItem plain(option);
    // Without the focus state the base class draws no focus frame around the pressed cell.
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);

    QTreeWidgetItem *item = m_tree->treeItem(index);
    if (!item)
        return;
    QTreeWidgetItem *current = m_tree->currentItem();
    const QRect cell = option.rect;

    // Only the address book has children. It gets the branch picture in column 1 and the bar in
    // column 0, and returns before the code for ordinary entries.
    if (item->childCount() > 0) {
        if (index.column() == 1) {
            const QPixmap picture(m_tree->addressBookExpanded ? branchOpenPicture : branchClosePicture);
            if (!picture.isNull())
                painter->drawPixmap(branchRect(cell), picture);
        } else if (index.column() == 0) {
            // Painting column 0 stores the state that column 1 uses to pick its picture, so a
            // change of expansion shows only once both cells are repainted; slot_itemClicked sees
            // to that with a full viewport update.
            m_tree->addressBookExpanded = item->isExpanded();
            // The bar also stands at the address book while its sender or receiver entry is
            // current, as those two get no bar of their own.
            if (current && (current == item || current == item->child(0) || current == item->child(1)))
                paintMarker(painter, cell);
        }
        return;
    }

    QTreeWidgetItem *parent = item->parent();
    if (parent && m_tree->indexOfTopLevelItem(parent) == TreeWidget::AddressBookRow)
        return;
    if (index.column() == 0 && current == item)
        paintMarker(painter, cell);
    // The version check comes last in the condition, so it runs only for this one cell. It runs on
    // each paint, so a newly learned version shows at the next repaint.
    if (index.column() == 1 && !parent && m_tree->indexOfTopLevelItem(item) == TreeWidget::SystemRow
        && m_tree->showsUpdateDot()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor(Qt::red));
        painter->setBrush(QColor(Qt::red));
        // Both corners are inclusive, giving a 5 x 5 px circle: in a cell with right() 179 and top
        // 200 it spans x 119 to 123 and y 216 to 220.
        painter->drawEllipse(QRect(QPoint(cell.right() - 60, cell.top() + 16),
                                   QPoint(cell.right() - 56, cell.top() + 20)));
        painter->restore();
    }
}

QSize TreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget *TreeItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    return QStyledItemDelegate::createEditor(parent, option, index);
}

// The empty overrides here and below pass no data into or out of an editor, so entry texts cannot
// be changed through one.
void TreeItemDelegate::setEditorData(QWidget *, const QModelIndex &) const {}

void TreeItemDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const {}

void TreeItemDelegate::updateEditorGeometry(QWidget *, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
}

bool TreeItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (m_tree) {
        QTreeWidgetItem *item = m_tree->treeItem(index);
        // The type is tested first because the cast is valid only for a mouse event. In the 20 px
        // wide column 0 the 30 px square covers the full cell width, so the hand cursor appears
        // there too.
        const bool inSquare = event->type() == QEvent::MouseMove
                              && branchRect(option.rect).contains(static_cast<QMouseEvent *>(event)->pos());
        if (inSquare && item && item->childCount() > 0) {
            m_tree->viewport()->setCursor(Qt::PointingHandCursor);
        } else if (inSquare) {
            return false;
        } else {
            m_tree->viewport()->setCursor(Qt::ArrowCursor);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- TreeWidget

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(GlobalData::instance()->language == GlobalData::Language_English ? 300 : 180);
    setStyleSheet(QStringLiteral(
        "QTreeWidget{background:white;color:#000000;outline:0px;}"
        "QTreeWidget::item{margin:10px;background:white;background-clip:margin;padding:5px;}"
        "QTreeWidget::branch{background:white;}"
        "QTreeWidget::item:selected{background:rgb(244, 244, 244);color:#2583d8;}"
        "QTreeWidget::item:hover{color:#2583d8;}"));

    // setItemDelegate does not take ownership; the parent passed here deletes the delegate. Until
    // setTreeWidget is called the delegate paints nothing at all.
    auto *delegate = new TreeItemDelegate(this);
    delegate->setTreeWidget(this);
    setItemDelegate(delegate);
    setColumnCount(2);
    // Column 0 is just a strip for the marker bar; icons and texts go into column 1.
    setColumnWidth(0, 20);
    header()->hide();
    setRootIsDecorated(false);

    auto makeTop = [this](int type, const QString &text, const QString &icon) {
        auto *item = new QTreeWidgetItem(this, type);
        item->setText(1, text);
        item->setIcon(1, QIcon(icon));
        // The slot looks entries up by position, so this order is binding. The import entry, for
        // example, is items.at(4) but top-level row 2, since sender and receiver count in items
        // but not among the top-level rows.
        items.append(item);
        return item;
    };
    makeTop(MonthlyCardType, tr("月结卡号管理"), QStringLiteral(":/images/settings/icon_card.png"));
    QTreeWidgetItem *book =
        makeTop(AddressBookType, tr("通讯录"), QStringLiteral(":/images/settings/icon_addr_book.png"));
    auto *sender = new QTreeWidgetItem(book, SenderType);
    sender->setText(1, QStringLiteral("     ") + tr("寄件人"));
    items.append(sender);
    auto *receiver = new QTreeWidgetItem(book, ReceiverType);
    receiver->setText(1, QStringLiteral("     ") + tr("收件人"));
    items.append(receiver);
    makeTop(ImportTemplateType, tr("批量导入模板"), QStringLiteral(":/images/settings/icon_import.png"));
    makeTop(PrintTemplateType, tr("面单打印模板"), QStringLiteral(":/images/settings/icon_print.png"));
    makeTop(SystemType, tr("系统设置"), QStringLiteral(":/images/settings/icon_settings.png"));

    connect(this, &QTreeWidget::itemPressed, this, &TreeWidget::slot_itemClicked);
}

QString TreeWidget::clientVersion()
{
    // QStringLiteral needs a string literal, so the macro must expand to one.
    return QStringLiteral(NQP_CLIENT_VERSION);
}

bool TreeWidget::showsUpdateDot() const
{
    return isNewerVersion(GlobalData::instance()->latestVersion(), clientVersion());
}

// Entries are recognised by item type. Each is made current before its signal goes out, so a
// receiver already finds the new current item.
void TreeWidget::slot_itemClicked(QTreeWidgetItem *item, int)
{
    if (!item) {
        viewport()->update();
        return;
    }
    switch (item->type()) {
    case AddressBookType:
        setCurrentItem(items.at(AddressBookItem));
        // The address book has no page signal; pressing it opens or closes its two children.
        item->setExpanded(!item->isExpanded());
        break;
    case SenderType:
        setCurrentItem(items.at(SenderItem));
        emit book_sender();
        break;
    case ReceiverType:
        setCurrentItem(items.at(ReceiverItem));
        emit book_receiver();
        break;
    case ImportTemplateType:
        setCurrentItem(items.at(ImportItem));
        emit template_import();
        break;
    case PrintTemplateType:
        setCurrentItem(items.at(PrintItem));
        emit template_bill_print();
        break;
    case MonthlyCardType:
        setCurrentItem(items.at(MonthlyItem));
        emit manager_monthly();
        break;
    case SystemType:
        setCurrentItem(items.at(SystemItem));
        emit changedSystem();
        break;
    default:
        break;
    }
    // The whole viewport is repainted because bars can change in rows that were neither left nor
    // entered: going from the sender to the system entry also removes the bar of the address book.
    viewport()->update();
}
