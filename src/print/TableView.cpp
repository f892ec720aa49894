#include "TableView.h"

#include "database/DisplaySettings.h"

TableView::TableView(QWidget *parent, int kind) : QTableView(parent), m_kind(kind) {}

void TableView::applyColumnVisibility()
{
    if (!model() || displayColumnMap.isEmpty())
        return;
    for (int column = 1; column < model()->columnCount(); ++column) {
        if (column == 146)
            continue;
        setColumnHidden(column, !displayColumnMap.value(column, false));
    }
}
