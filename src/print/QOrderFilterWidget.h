#pragma once

#include "OrderFilterCondition.h"

#include <QJsonObject>
#include <QMap>
#include <QWidget>

class ArrowLabel;
class BaseComboBox;
class ChinaDayEdits;
class QDateTimeEdit;
class QDestinationProvinceWidget;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The advanced filter above the delivery page's order list. "查询" turns the
// inputs into the local list condition (typed texts bound) and the server's
// query keys, handed on together by onFilter. It also owns the province
// window and relays its group string. No server or database work of its own.
class QOrderFilterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QOrderFilterWidget(QWidget *parent = nullptr);
    ~QOrderFilterWidget() override;

    void setProvinceGroups(const QString &groups);
    void refreshGroupCombo();
    void reset();
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    // The inputs as they stand (the account's masking digits included).
    OrderFilterInput currentInput() const;
    // The "自定义" window, built when first asked for.
    QDestinationProvinceWidget *provinceWindow();

    // The controls, for the page's tests and look.
    QLineEdit *waybillEdit = nullptr;
    QLineEdit *orderIdEdit = nullptr;
    QLineEdit *receiverEdit = nullptr;
    QLineEdit *phoneEdit = nullptr;
    QLineEdit *cityEdit = nullptr;
    QLineEdit *itemEdit = nullptr;
    QDateTimeEdit *createFrom = nullptr;
    QDateTimeEdit *createTo = nullptr;
    QDateTimeEdit *printFrom = nullptr;
    QDateTimeEdit *printTo = nullptr;
    BaseComboBox *orderStatusCombo = nullptr;
    BaseComboBox *printStatusCombo = nullptr;
    BaseComboBox *sourceCombo = nullptr;
    BaseComboBox *regionCombo = nullptr;
    BaseComboBox *parcelCombo = nullptr;
    BaseComboBox *serviceCombo = nullptr;
    QDoubleSpinBox *weightFrom = nullptr;
    QDoubleSpinBox *weightTo = nullptr;
    QPushButton *queryButton = nullptr;
    QPushButton *resetButton = nullptr;
    ArrowLabel *toggle = nullptr;
    QTimer *dateTimer = nullptr;

signals:
    void onFilter(QJsonObject &query, const DatabaseOperator::ListCondition &condition);
    void onGroupProvincePost(const QByteArray &body);

public slots:
    void slotOrderPrintChanged(int index);
    void slotGoodsWeightChanged();
    void slotProvinceChanged(int index);
    void slotupdateProvinceData(const QString &groups);
    void onQueryClicked();
    void updateDateRange();

private:
    void setupUi();
    void fillCombos();
    void connectSignals();
    void setTexts();
    void onDateTimeChanged();

    // The named region groups, held by the window once it exists.
    const QMap<QString, QString> &provinceGroups() const;

    QDestinationProvinceWidget *m_provinceWindow = nullptr;
    QMap<QString, QString> m_provinceGroups; // until the window exists
    QList<QWidget *> m_expandedRows; // rows 1 to 3
    bool m_expanded = true;
    ChinaDayEdits *m_dayEdits = nullptr;
};
