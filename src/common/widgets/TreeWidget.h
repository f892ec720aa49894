#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class TreeWidget;

// Paints the branch picture of the expandable entry, the blue marker bar at
// the left of the current entry and the red dot of a newer client version.
class TreeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TreeItemDelegate(QObject *parent = nullptr);

    void setTreeWidget(TreeWidget *tree);

    int branchWidth = 30;
    int branchHeight = 30;
    QString branchOpenPicture = QStringLiteral(":/images/settings/branchOpen.png");
    QString branchClosePicture = QStringLiteral(":/images/settings/branchClose.png");

    // The 30 x 30 branch square at the right edge of cell, vertically centred.
    QRect branchRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintMarker(QPainter *painter, const QRect &cell) const;

    TreeWidget *m_tree = nullptr;
};

// The navigation column of the settings page: monthly cards, the address
// book (sender and receiver), import templates, print templates and the
// system settings. Pressing an entry makes it current and emits its signal.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    enum ItemType {
        MonthlyCardType = 1009,
        AddressBookType = 1002,
        SenderType = 1003,
        ReceiverType = 1004,
        ImportTemplateType = 1007,
        PrintTemplateType = 1008,
        SystemType = 1012,
    };
    // Positions in items (creation order).
    enum ItemIndex { MonthlyItem = 0, AddressBookItem, SenderItem, ReceiverItem, ImportItem, PrintItem, SystemItem };
    // Rows of the top-level entries.
    enum TopLevelRow { MonthlyCardRow = 0, AddressBookRow, ImportTemplateRow, PrintTemplateRow, SystemRow };

    explicit TreeWidget(QWidget *parent = nullptr);

    // The items in creation order (see the item table of the settings page).
    QList<QTreeWidgetItem *> items;
    // Written by the delegate while painting, read by it for the branch picture.
    bool addressBookExpanded = false;

    // True when the newest client version named by the login reply
    // (GlobalData::latestVersion) is newer than the running client: the
    // system-settings entry then shows a red dot.
    bool showsUpdateDot() const;

    static QString clientVersion();

    QTreeWidgetItem *treeItem(const QModelIndex &index) const { return itemFromIndex(index); }

signals:
    void book_sender();
    void book_receiver();
    void template_import();
    void template_bill_print();
    void manager_monthly();
    void changedSystem();

public slots:
    void slot_itemClicked(QTreeWidgetItem *item, int column);
};
