#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;
class TitleBar;

// The small window of a wait the program shows while it has no other window:
// the exit waiting for replies still out, a start waiting for the client
// that is ending. Frameless and white with the blue title bar of the message
// boxes, a text, a line on how long it may last, a warning line when there is
// something to warn of, and one button. The button,
// and the title bar's close button, emit buttonClicked(); the window itself
// stays until its owner hides it. It decides nothing.
class WaitWindow : public QWidget
{
    Q_OBJECT

public:
    WaitWindow(const QString &title, const QString &text, const QString &buttonText,
               QWidget *parent = nullptr);

    // The line under the text; empty hides it.
    void setDetail(const QString &detail);
    // A line in red under the detail; empty hides it.
    void setWarning(const QString &warning);
    // The text, the detail and the button's text at once (a wait that has
    // ended and says how).
    void setTexts(const QString &text, const QString &detail, const QString &buttonText);
    // Shows the window in the middle of the primary screen, moved down by
    // its own height and more for each place below (two such windows of
    // two processes then both stay in sight).
    void showCentred(int placesBelow = 0);
    QString text() const;
    QString detail() const;
    // The warning shown; empty when none is.
    QString warning() const;
    QPushButton *button() const { return m_button; }

signals:
    void buttonClicked();

protected:
    // A close from the title bar (or the window system) counts as the button.
    void closeEvent(QCloseEvent *event) override;

private:
    TitleBar *m_titleBar = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_button = nullptr;
};
