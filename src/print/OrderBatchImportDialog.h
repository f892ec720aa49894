#pragma once

#include <QDialog>

// Batch import of orders from a workbook into order_waybill. After it closes
// it reports whether it stored orders chosen in its rail next-morning filter.
class OrderBatchImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OrderBatchImportDialog(QWidget *parent = nullptr);
    bool storedRailOrders() const { return m_storedRailOrders; }

private:
    bool m_storedRailOrders = false;
};
