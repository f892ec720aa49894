#pragma once

#include <QDialog>
#include <QString>

#include "SecurityDialogParts.h"

class HttpCommObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;

// "完善个人资料": after the gateway refused a login with "A0009". The user
// enters a phone number, has a code sent (login/f30) and saves phone and code
// for the account being logged in (login/f40).
class ComplationWidget : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCountdownSeconds = 60;

    explicit ComplationWidget(const QString &userName, QWidget *parent = nullptr);

public slots:
    void OnAuthCode();
    void OnTimer();
    void OnSaveBtn();
    void OnNetWorkError(const QString &text);
    void OnFinishedNetWork(const QString &body);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setupUi();

    QString m_userName;
    HttpCommObject *m_codeRequest = nullptr;
    HttpCommObject *m_saveRequest = nullptr;
    // Which request object delivered the reply being handled.
    bool m_handlingSaveReply = false;
    SmsCodeCountdown m_countdown{kCountdownSeconds};
    WindowDragger m_dragger;

    QPushButton *m_closeButton = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_explanationLabel = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QPushButton *m_authCodeButton = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QPushButton *m_saveButton = nullptr;
    QTimer *m_timer = nullptr;
    QShortcut *m_returnShortcut = nullptr;
};
