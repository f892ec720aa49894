#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class HttpCommObject;
class QPushButton;

// "账户升级": asks whether this client's password shall become the one login of
// the courier's platforms and reports the choice to the gateway (login/f13).
// Only its two buttons end it; Escape and close requests are ignored, except
// that a skip also ends it when the gateway cannot be reached.
class QKXChangePwd : public QDialog
{
    Q_OBJECT

public:
    enum PendingKind { Upgrade = 0, Skip = 1 };

    explicit QKXChangePwd(QWidget *parent = nullptr);

public slots:
    void reject() override;
    void onUpgradeClicked();
    void onSkipClicked();
    void onReplyFinished(const QByteArray &body);
    void onNetworkError(const QString &text);

private:
    void setupUi();
    void send(PendingKind kind);
    void setButtonsEnabled(bool on);

    HttpCommObject *m_request = nullptr;
    QPushButton *m_upgradeButton = nullptr;
    QPushButton *m_skipButton = nullptr;
    int m_pending = Upgrade;
};
