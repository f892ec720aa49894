#pragma once

#include <QPoint>

class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class QWidget;

// The "获取验证码" button of the SMS-code dialogs while it counts down after a
// code was asked for: once a second (the dialog's timer calls tick()) it shows
// the seconds left, disabled and grey; when they are up it is enabled again
// with its own text and colour and the timer stops.
class SmsCodeCountdown
{
public:
    explicit SmsCodeCountdown(int seconds) : m_seconds(seconds) {}

    void attach(QPushButton *button, QTimer *timer)
    {
        m_button = button;
        m_timer = timer;
    }

    int seconds() const { return m_seconds; }

    // One second has passed.
    void tick();
    // The next request counts down from the full time again.
    void restart() { m_next = 1; }
    // Ends the countdown at once: timer stopped, button ready.
    void reset();

    // The button ready for a request: enabled, "获取验证码", blue.
    static void showReady(QPushButton *button);

private:
    int m_seconds;
    // Which second the next tick stands for; a tick on a multiple of m_seconds
    // ends the countdown.
    int m_next = 1;
    QPushButton *m_button = nullptr;
    QTimer *m_timer = nullptr;
};

// Moves a frameless window while it is dragged with the left mouse button.
// The window forwards its mouse press, move and release events.
class WindowDragger
{
public:
    void press(QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release() { m_dragging = false; }

private:
    bool m_dragging = false;
    QPoint m_lastGlobalPos;
};

// The background picture of the security dialogs as the window brush, the
// window fixed at the picture's size: a larger window would repeat the
// picture (a brush tiles). False, the size left alone, when the picture
// cannot be loaded.
bool applySecurityBackground(QWidget *dialog);

// The thin pink-grey frame around the security dialogs.
void paintSecurityDialogBorder(QWidget *dialog);

// The flat 20 x 20 close button of the security dialogs ("closeButton").
QPushButton *makeSecurityCloseButton(QWidget *dialog);
// The brand picture of the security dialogs at its natural size ("logoLabel").
QLabel *makeSecurityLogo(QWidget *dialog);
