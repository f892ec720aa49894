#pragma once

#include <QPair>
#include <QString>
#include <QWidget>

class CPromptLineEdit;
class OrderRecord;
class QComboBox;
class QPushButton;
class QTextEdit;
class cvTitleWidget;

// The sender panel of an order tab, as the hosting form sees it: it checks
// the panel, fills it from an order or from the default template, writes it
// into an order and tells the chosen country. The children are public
// members that the subclasses create with the panel as parent; a panel
// leaves the members it does not use null.
class SenderAbstractWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SenderAbstractWidget(QWidget *parent = nullptr);

    // On the first failing rule: focuses the field and/or shows a message box
    // and gives false.
    virtual bool checkInput() = 0;
    // Everything but the address text, which the host sets itself.
    virtual void loadOrder(OrderRecord *record) = 0;
    virtual void saveOrder(OrderRecord *record) = 0;
    // (display text, two-letter code); two empty texts by default.
    virtual QPair<QString, QString> currentCountry();
    // Every field, the address included.
    virtual void loadTemplate(OrderRecord *record) = 0;

    CPromptLineEdit *nameEdit = nullptr;
    CPromptLineEdit *phoneEdit = nullptr;
    CPromptLineEdit *companyEdit = nullptr;
    QTextEdit *addressEdit = nullptr;
    CPromptLineEdit *taxNumberEdit = nullptr;
    CPromptLineEdit *remarkEdit = nullptr;
    cvTitleWidget *titleWidget = nullptr;
    QPushButton *pickButton = nullptr;
    CPromptLineEdit *postCodeEdit = nullptr;
    CPromptLineEdit *emailEdit = nullptr;
    QComboBox *countryCombo = nullptr;

protected:
    // Message box "提示" with the text (translated in the panel's context).
    void showMessage(const QString &text);
    // A 1-pixel grey line.
    QWidget *addSeparator(int x, int y, int width, const QString &style);
    // The red frame label at the panel's origin.
    void addFrame(int width, int height);
    static bool isEnglish();
};
