#pragma once

#include <QList>
#include <QMap>
#include <QPoint>
#include <QTableView>

#include <memory>

class OrderRecord;
class QMenu;
class SqlTableModel;

// The table of every list of order rows (the delivery page's order list and
// the toolbox lists), always over an order table model. It owns the column
// captions, shows the columns the user's display settings choose, selects the
// row under the mouse and copies a cell or a whole row from its context menu.
//
// kind 0: delivery page, scan-print and child-waybill lists; kind 1: the
// grab-orders list (column 6 reads "凌途订单号").
class TableView : public QTableView
{
    Q_OBJECT
public:
    TableView(QWidget *parent, int kind);

    int kind() const { return m_kind; }

    // Column index -> caption, and column index -> shown.
    QMap<int, QString> columnTitles;
    QMap<int, bool> columnVisible;
    // The copy menu.
    QMenu *contextMenu = nullptr;
    // Viewport position of the last context-menu request on a cell.
    QPoint menuPos;

    // Fills both maps from the display settings (0, 1 and 146 always shown).
    void initColumns();
    // Gives the model the captions and shows or hides the sections; does
    // nothing when the model is not an order table model.
    void applyColumnVisibility();
    // Widens the columns of waybill and phone numbers and times (运单号, 子单号,
    // 签回单号, the two 电话, 提交时间, 打印时间, 创建时间, 揽收时间) to a whole number
    // in the view's font, the coded columns (订单状态, 来源, 支付方式) to every
    // text their codes show and 订单号 to the order ids of the rows, in every
    // language; applyColumnVisibility ends with it, so every change of the
    // shown columns (reloadColumns after 显示设置) does.
    void fitNumberColumns();
    // Widens 订单号 to the order ids of the rows the model holds (each up to
    // NumberColumns::kOrderIdLength characters). Runs whenever the model reads
    // its rows (a page, a search, a sort) or a row's order id changes.
    void fitOrderIdColumn();

    void setModel(QAbstractItemModel *model) override;
    // initColumns, then applyColumnVisibility.
    void reloadColumns();

    // Writes the record into the row in the model's edit buffer.
    void writeRecordToRow(int row, const OrderRecord &record);
    // A new record filled from the index's row. The row becomes the one
    // opened for editing, which updateCurrentRow writes into.
    std::unique_ptr<OrderRecord> recordFromRow(const QModelIndex &index);
    // Writes the record into the row opened for editing (else the first
    // checked row) and stores it; afterwards the model holds every row of
    // order_waybill again. Returns whether the row was stored; when not, the
    // row stays the one opened and error (if given) receives the reason.
    bool updateCurrentRow(const OrderRecord &record, QString *error = nullptr);
    // seq_id of the row opened for editing; -1 for none.
    int openedSeqId() const { return m_openedSeqId; }
    void setOpenedSeqId(int seqId) { m_openedSeqId = seqId; }

public slots:
    void onCopyTriggered(bool checked = false);
    void onCopyLineTriggered(bool checked = false);
    void onContextMenu(const QPoint &pos);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    SqlTableModel *orderModel() const;
    // Widens 订单号 to the order ids of the rows first to last.
    void fitOrderIds(int first, int last);

    int m_kind;
    int m_openedSeqId = -1;
    QList<QMetaObject::Connection> m_modelConnections;
};
