#pragma once

#include "ValueAddedRules.h"
#include "common/widgets/MyValidator.h"

#include <QDoubleValidator>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
struct OrderServiceRecord;

// The combo-box looks of the value-added panels: a combo that a check box
// enables shows comboEnabledStyle while enabled and comboDisabledStyle while
// disabled, and starts disabled.
extern const QString comboEnabledStyle;
extern const QString comboDisabledStyle;

// The "其他信息" section of an order tab: the value-added services of one
// order. The owner loads, saves and checks whichever kind a tab holds through
// these three operations; each kind derives from this class.
class OtherAbstractWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OtherAbstractWidget(QWidget *parent);

    // Where the box of a refused input is shown: the panel itself or the main
    // window (GlobalData::mainWindow).
    QWidget *faultParent(const ValueAdded::Fault &fault);

public slots:
    // Shows the record's services; a null record changes nothing.
    virtual void loadOrder(OrderServiceRecord *record) = 0;
    // Writes the panel's services into the record of an order being built.
    virtual void saveOrder(OrderServiceRecord *record) = 0;
    // True when every rule holds; else the first fault is shown, its input
    // focused, and false returned.
    virtual bool checkInput() = 0;

signals:
    void currencyChanged(const QString &code);

protected:
    // Focuses the input (reason OtherFocusReason), shows the information box
    // and returns false; a null fault returns true.
    bool reportFault(const ValueAdded::Fault &fault, QWidget *focus);
    // Enables a companion combo box with the matching look.
    static void setComboEnabled(QComboBox *combo, bool enabled);
    // The editable combo of a monthly card number: ten digits at most.
    static void makeCardEditor(QComboBox *combo);
};

// The question-mark tip: its text shows as a red tool tip while the mouse is
// over the icon.
class QLabelTip : public QWidget
{
    Q_OBJECT

public:
    explicit QLabelTip(QWidget *parent);

    void setTipText(const QString &text);
    QString tipText() const { return m_tipText; }
    // Shows the tip text as a red tool tip at the icon's lower-left corner.
    void showTip();

    QLabel *iconLabel() const { return m_icon; }

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QString m_tipText;
};

// The borderless input with a 1-pixel black underline that the panels use for
// amounts and texts.
struct UnderlinedInput
{
    QLineEdit *edit = nullptr;
    QLabel *underline = nullptr;

    // Places the input at (x, y) with the given width, the underline under it.
    void place(int x, int y, int width, int height = 22) const;
    void setVisible(bool visible) const;
};
UnderlinedInput makeUnderlinedInput(QWidget *parent, const QString &style, const QString &name);
