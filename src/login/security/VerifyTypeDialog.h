#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class DatabaseOperator;
class QLabel;
class QPushButton;
class TitleBar;

// The question mark beside the choice of the export authorisation; shows
// tipText as a red tool tip while the mouse is over it.
class ExportTip : public QWidget
{
    Q_OBJECT

public:
    explicit ExportTip(QWidget *parent = nullptr);

    void showTip();

    QString tipText;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_label = nullptr;
};

// "权限验证": how an export is authorised, by the second-level password the
// parent account set (verifyType 1) or by an SMS code to the parent account's
// phone (verifyType 2). "输入密码" is offered only while the second-level
// password is switched on in the user's file (tb_pw_l2_flag); without a
// database, or when it cannot be read, only the SMS code is offered.
class VerifyTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VerifyTypeDialog(QWidget *parent = nullptr, DatabaseOperator *database = nullptr);

    int verifyType = 0;
    QPushButton *passwordButton = nullptr;
    QPushButton *phoneButton = nullptr;
    ExportTip *tip = nullptr;

public slots:
    void slot_passwordClicked();
    void slot_phoneClicked();

private:
    void setupUi();
    void createButtons(QLayout *outer);

    DatabaseOperator *m_database = nullptr;
    TitleBar *m_titleBar = nullptr;
    QLabel *m_promptLabel = nullptr;
};
