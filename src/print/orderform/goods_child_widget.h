#pragma once

#include "common/widgets/GoodsInfoSearch.h"

#include <QList>
#include <QString>
#include <QWidget>

class CPromptLineEdit;
class QDoubleSpinBox;
class QPushButton;

// One goods line of the goods panel: name (with suggestions for flows 1 and
// 2), code, attribute, count and, for flows 1 and 2, price and unit.
class goods_child_widget : public QWidget
{
    Q_OBJECT

public:
    goods_child_widget(int flow, int number, QWidget *parent = nullptr);

    int number() const { return m_number; }
    // Takes the new position and re-captions the name field.
    void setNumber(int number);
    int flow() const { return m_flow; }

    CPromptLineEdit *nameField() const { return m_nameField; }
    CPromptLineEdit *codeField() const { return m_codeField; }
    CPromptLineEdit *attributeField() const { return m_attributeField; }
    CPromptLineEdit *priceField() const { return m_priceField; }
    CPromptLineEdit *unitField() const { return m_unitField; }
    QDoubleSpinBox *countBox() const { return m_countBox; }

    QString name() const;
    void setName(const QString &name);
    QString unit() const;
    void setUnit(const QString &unit);
    QString price() const;
    // The suggestion shown in the name list, null when none is current.
    bool currentSuggestion(GoodsInfoSearch *out) const;
    void setSuggestions(const QList<GoodsInfoSearch> &items);
    QString lastSearchedName() const { return m_lastSearchedName; }

signals:
    void signal_del(int number);
    void signal_add();
    void editStart(bool start);
    void goodsNameEditFinished(const QString &text);
    void countOrPriceChanged();

public slots:
    void slot_del();
    void slot_mulitcast(int number);
    void slot_goodsNameEditFinished();
    void slot_goodsNameComboxSelected(const GoodsInfoSearch &goods);
    void slotPriceChanged(const QString &text);
    void slotCountChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_flow = 0;
    int m_number = 1;
    CPromptLineEdit *m_nameField = nullptr;
    CPromptLineEdit *m_codeField = nullptr;
    CPromptLineEdit *m_attributeField = nullptr;
    CPromptLineEdit *m_priceField = nullptr;
    CPromptLineEdit *m_unitField = nullptr;
    QDoubleSpinBox *m_countBox = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QString m_lastSearchedName;
};
