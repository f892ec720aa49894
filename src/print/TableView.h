#pragma once

#include <QTableView>

// The table of the order lists (kind 0: the delivery page).
class TableView : public QTableView
{
    Q_OBJECT
public:
    TableView(QWidget *parent, int kind);
    int kind() const { return m_kind; }
    // Shows the columns the display settings list as shown, hides the others.
    void applyColumnVisibility();

private:
    int m_kind;
};
