#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QString>

class QLabel;
class QPushButton;
class TitleBar;

// A line edit with a show/hide button inside its right edge; starts masked.
class QPasswordEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit QPasswordEdit(QWidget *parent = nullptr);

    bool isMasked() const { return m_masked; }
    QPushButton *toggleButton() const { return m_button; }

public slots:
    void toggleEchoMode();

private:
    bool m_masked = false;
    QPushButton *m_button = nullptr;
};

// The first rule a new sub-account password breaks, as the text to show;
// empty when it meets them all. initialPassword is the password the account
// was created with.
QString subAccountPasswordProblem(const QString &password, const QString &initialPassword);

// "账号激活": a sub-account that has not been activated replaces its initial
// password. The accepted password is handed on by submitNewPassword(); the
// dialog sends nothing itself.
class QSubAccountsPassword : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 128;

    explicit QSubAccountsPassword(QWidget *parent = nullptr);

    void setAccount(const QString &account, const QString &initialPassword);
    QString account() const { return m_account; }

signals:
    void submitNewPassword(const QString &password);

public slots:
    void onSubmitClicked();

private:
    void setupUi();
    void retranslateUi();
    void showTip(const QString &text);

    QString m_account;
    QString m_initialPassword;
    TitleBar *m_titleBar = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_captionLabel = nullptr;
    QPasswordEdit *m_passwordEdit = nullptr;
    QLabel *m_ruleLabel = nullptr;
    QPushButton *m_submitButton = nullptr;
};
