#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>
#include <functional>

class QAbstractItemView;
class QSqlQueryModel;

// One small text button of a btn_list_delegate cell.
struct DelegateButton
{
    bool toggles = false;    // switches to alternateText while the row's user role + 1 is true
    QString text;            // normal caption
    QString alternateText;   // caption while switched
};

// One column served by a btn_list_delegate (or registered with checkbox_delegate,
// where the button list stays empty).
struct DelegateColumn
{
    int column = 0;
    QVector<DelegateButton> buttons;
};

// A row of small rounded text buttons centred in the cell; a click on a
// button reports its index, the row and the column.
class btn_list_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit btn_list_delegate(QObject *parent = nullptr);
    ~btn_list_delegate() override;

    // Registers column with a plain first button "text" and the given second one.
    void addColumnButtons(int column, const QString &text, const DelegateButton &second);
    // Registers column with one plain button "text".
    void addColumnButtons(int column, const QString &text);
    // Registers column with the given buttons, left to right.
    void addColumnButtons(int column, const QVector<DelegateButton> &buttons);

    // Turns the row of a shown page into the row reported by click_bt_index.
    // Paged models (the address book) set it to page x page size + row;
    // without it the row of the index is reported.
    std::function<int(const QModelIndex &)> absoluteRow;

    // The button rectangles of a cell, as painted (and hit) in rect.
    QVector<QRect> buttonRects(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

signals:
    void click_bt_index(int bt_index, int row, int col);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const DelegateColumn *columnEntry(int column) const;

    QList<DelegateColumn *> m_columns;
    mutable QVector<QRect> m_lastRects;
    QPoint m_lastPos;
};

// The link-style word "编辑" in one column; clicking it makes the row current
// and reports the index.
class ButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonDelegate(QObject *parent = nullptr);

    int buttonWidth = 100;
    int buttonHeight = 25;
    int column = 146;
    QAbstractItemView *view = nullptr;
    QStringList tips{QStringLiteral("edit")};
    QPoint lastPos;

    // The box in which the word is drawn (40 pixels right of the cell's centre box).
    QRect buttonRect(const QRect &cell) const;
    // The box that reacts to clicks: button width x button height centred in the cell.
    QRect hitRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

signals:
    void clicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// A check picture in column 0. The state is the user-role value of the index,
// or, when an SQL model is set, its field "is_select".
class checkbox_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit checkbox_delegate(QObject *parent = nullptr);

    void addColumn(int column, const QString &title);

    QList<DelegateColumn> columns;
    QSqlQueryModel *sqlModel = nullptr;
    QIcon checkedIcon;
    QIcon uncheckedIcon;

    bool isChecked(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

signals:
    void clicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool servesColumn(int column) const;
};

// A check picture in column 0 whose state comes from the table's own model
// (the order list's or the monitoring result's "select_status"): the owner
// sets rowChecked, for example to SqlTableModel::isRowChecked. Without it the
// delegate paints nothing.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CheckBoxDelegate(QObject *parent = nullptr);

    std::function<bool(int row)> rowChecked;
    QIcon checkedIcon;
    QIcon uncheckedIcon;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void clicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
