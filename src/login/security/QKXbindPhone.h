#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "SecurityDialogParts.h"

class HttpCommObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;

// "手机绑定": after a login whose account has no bound phone. The user enters a
// number, has an SMS code sent to it (login/f70) and binds it with the code
// (login/f100). exec() is 1 only after a successful binding; the bound number
// is then in GlobalData::boundPhone(). Leaving it any other way (close
// button, Escape) tells the user that the program ends; the login then ends it.
class QKXbindPhone : public QDialog
{
    Q_OBJECT

public:
    explicit QKXbindPhone(QWidget *parent = nullptr);

    // The number taken from the phone field at the last get-code click.
    QString keptPhone() const { return m_keptPhone; }

public slots:
    void reject() override;
    void OnAuthCode();
    void OnTimer();
    void OnNetWorkError(const QString &text);
    void OnFinished(const QByteArray &body);
    void OnLoginBtn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void showError(const QString &title, const QString &text);
    void resetCountdown();

    QString m_keptPhone;
    HttpCommObject *m_codeRequest = nullptr;
    HttpCommObject *m_bindRequest = nullptr;
    static constexpr int kCountdownSeconds = 120;
    SmsCodeCountdown m_countdown{kCountdownSeconds};
    WindowDragger m_dragger;

    QPushButton *m_closeButton = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_explanationLabel = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QPushButton *m_authCodeButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QTimer *m_timer = nullptr;
    QShortcut *m_returnShortcut = nullptr;
};
