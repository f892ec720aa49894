#pragma once

#include "GrabRules.h"

#include <QDateTime>
#include <QMap>
#include <QWidget>

class ArrowLabel;
class BaseComboBox;
class ChinaDayEdits;
class QDateTimeEdit;
class QDestinationProvinceWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// The filter panel of the grab-orders page. "查询" turns its fields into the
// list condition over grab_order_waybill (typed texts bound as values) and
// hands it on with queryClicked. It also offers the customer's province
// groups and relays the edited groups as a save body. No server or database
// work of its own.
class GrabQueryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GrabQueryWidget(QWidget *parent = nullptr);

    void setRules(const GrabRuleMap &rules);
    void setDateRange(const QDateTime &start, const QDateTime &end);
    // The latest becomes the last second of max's day in China time.
    void setDateBounds(const QDateTime &min, const QDateTime &max);
    // Selects the rule listed under the code (a "client,template" code by its
    // template); no match leaves the choice as it is.
    void selectRuleByCode(const QString &code);
    void fillProvinceCombos();
    // The fields as they stand.
    GrabFilterInput currentInput() const;

    // The controls, for the page and its tests.
    QDateTimeEdit *startEdit = nullptr;
    QDateTimeEdit *endEdit = nullptr;
    QLineEdit *senderNameEdit = nullptr;
    QLineEdit *receiverNameEdit = nullptr;
    QLineEdit *receiverPhoneEdit = nullptr;
    QLineEdit *receiverCityEdit = nullptr;
    QLineEdit *itemNameEdit = nullptr;
    QLineEdit *senderCityEdit = nullptr;
    QPushButton *queryButton = nullptr;
    BaseComboBox *ruleCombo = nullptr;
    BaseComboBox *printStatusCombo = nullptr;
    BaseComboBox *parcelCombo = nullptr;
    BaseComboBox *businessCombo = nullptr;
    BaseComboBox *payCombo = nullptr;
    BaseComboBox *receiverProvinceCombo = nullptr;
    BaseComboBox *senderProvinceCombo = nullptr;
    BaseComboBox *orderStatusCombo = nullptr;
    QDestinationProvinceWidget *provinceEditor = nullptr;
    ArrowLabel *toggle = nullptr;

    // Renames the business types of the combo (by prd_id, the item data the
    // query takes) to the names given, e.g. the English ones.
    void showBusinessNames(const QMap<int, QString> &names);

signals:
    void queryClicked(const DatabaseOperator::ListCondition &condition);
    void onGroupProvincePost(const QByteArray &body);

public slots:
    void slotExpandClick(bool expanded);
    void slotProvinceChanged(int index);
    void slotupdateProvinceData(const QString &groups);
    void slotQueryClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadProvinceGroups();

    QList<QWidget *> m_foldingRows;
    ChinaDayEdits *m_dayEdits = nullptr;
};
