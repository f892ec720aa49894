#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTimer;
class TitleBar;

// Takes the second-level password or the SMS code of an export authorisation.
// Construct, then setupUi(true) for the password page or setupUi(false) for
// the SMS-code page with its running countdown.
class export_auth_box : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCountdownStart = 119;
    static constexpr int kSmsCodeLength = 6;

    explicit export_auth_box(QWidget *parent = nullptr);

    void setupUi(bool password);
    // The typed text; empty when no page was built.
    QString getInputText() const;

    int countdown() const { return m_countdown; }
    QTimer *timer() const { return m_timer; }

public slots:
    void onok();
    void oncancel();
    void is_invalid_time();

private:
    void createPasswordPage(QLayout *outer);
    void createSmsPage(QLayout *outer);
    void createButtons(QLayout *outer);
    void startCountdown();
    QString countdownText() const;

    TitleBar *m_titleBar = nullptr;
    QLineEdit *m_inputEdit = nullptr;
    QString m_countdownFormat;
    int m_countdown = kCountdownStart;
    QTimer *m_timer = nullptr;
    QLabel *m_countdownLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
