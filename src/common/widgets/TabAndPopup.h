#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QTableView>
#include <QWidget>

// One text tab of an XTabbar, underlined in blue while selected.
class XLabel : public QLabel
{
    Q_OBJECT

public:
    explicit XLabel(QWidget *parent = nullptr);

    bool selected = false;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A row of text tabs with a blue underline on the chosen one.
class XTabbar : public QWidget
{
    Q_OBJECT

public:
    explicit XTabbar(const QStringList &titles, QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    QList<XLabel *> tabs() const { return m_tabs; }

signals:
    void selectIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onTabClicked(int index);

    QList<XLabel *> m_tabs;
};

// An item of the popup list: its text and a greyed flag. Owned by the caller.
using PopupListItem = QPair<QString, bool>;

// A popup listing items as equal-sized buttons in rows of up to six; a click
// chooses an item and closes the popup.
class widget_bt_popup_lists : public QDialog
{
    Q_OBJECT

public:
    explicit widget_bt_popup_lists(QWidget *parent = nullptr);

    void setItems(const QList<PopupListItem *> &items);

    PopupListItem *chosenItem = nullptr;
    int columns = 6;
    int buttonWidth = 140;
    int buttonHeight = 30;

signals:
    void clicked();

public slots:
    void select_item();
};

// The common look and behaviour of the list tables: single row selection,
// sorting, the row under the pointer shown selected.
class XTableView : public QTableView
{
    Q_OBJECT

public:
    explicit XTableView(QWidget *parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
