#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "database/HsrRecords.h"

class DatabaseOperator;
class OrderRecord;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TitleBar;

// Whether an accepted domestic order qualifies for the high-speed-rail
// next-morning service now ("hhmm"): the sender's city and the receiver's
// three regions name a flow whose cut-off has not passed. Writes the regions
// found into the order whatever the outcome, and the cut-off when it
// qualifies. split appends the province, city and district of an address.
bool isRailCandidate(OrderRecord &order, const QMap<QString, QVector<HsrDeadlineRecord>> &deadlines,
                     const QString &nowHhmm,
                     const std::function<void(const QString &, QStringList &)> &split);

// Stores the held orders in one transaction. Accepted: every order of the
// user is unselected first, the ticked ones become business type 151 paid by
// the default monthly card and are stored selected, the others unchanged.
// Rejected: every candidate unchanged. Orders that could not be stored (all
// of them when the commit fails) are appended to unsaved. True when ticked
// orders were stored and committed.
bool storeRailChoice(DatabaseOperator *db, const QVector<OrderRecord *> &candidates,
                     const QVector<int> &tickedRows, const QVector<int> &untickedRows,
                     bool accepted, QVector<OrderRecord *> *unsaved = nullptr);

// The choice of the orders that use the next-morning rail service.
class railfilterwidget : public QDialog
{
    Q_OBJECT
public:
    railfilterwidget(const QVector<OrderRecord *> &candidates, QWidget *parent = nullptr);

    TitleBar *titleBar = nullptr;
    QLabel *messageLabel = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *submitButton = nullptr;
    QTableWidget *table = nullptr;
    QCheckBox *selectAllBox = nullptr;
    QVector<int> tickedRows;
    QVector<int> untickedRows;

    QCheckBox *rowBox(int row) const;

public slots:
    void on_cancel();
    void on_submit();
    void on_checked(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<OrderRecord *> m_candidates;
};
