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

// Asks for an SMS code after the gateway refused a login for too many wrong
// passwords ("A0014"). Shows the account's phone with its middle digits hidden,
// lets the user have a code sent to it, and hands the typed code back to the
// login dialog (inputText()), which sends it with the next login. The dialog
// neither logs in nor checks the code.
//
// The first code can be asked for at once; every request starts a 120 s
// countdown before the next one.
class VerificationWidget : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCountdownSeconds = 120;

    explicit VerificationWidget(const QString &phoneNumber, QWidget *parent = nullptr);

    // The typed code, read after an accepted exec().
    QString inputText() const;

    // An 11-character number with its characters 4 to 8 replaced by "*****";
    // empty for any other length.
    static QString maskedPhone(const QString &phoneNumber);

public slots:
    void OnAuthCode();
    void OnTimer();
    void OnNetWorkError(const QString &text);
    void OnLoginBtn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void showError();

    QString m_phoneNumber;
    HttpCommObject *m_request = nullptr;
    SmsCodeCountdown m_countdown{kCountdownSeconds};
    WindowDragger m_dragger;

    QPushButton *m_closeButton = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_explanationLabel = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QPushButton *m_authCodeButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QTimer *m_timer = nullptr;
    QShortcut *m_returnShortcut = nullptr;
};
