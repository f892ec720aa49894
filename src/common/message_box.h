#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class TitleBar;

// Sets the text of a box's label: as wide as the text up to a box's width
// within the screen; a longer text wraps there and the box grows in height.
// Every box's message goes through it.
void setBoxText(QLabel *label, const QString &text);

// The modal message box of the program: a frameless white dialog with the blue
// title bar, a text and a button row "取消" (left) / "确定" (right, default).
//
// The static functions answer from DialogAnswers when dialogs are scripted
// (tests) and show nothing; otherwise they open the box and wait for it.
class message_box : public QDialog
{
    Q_OBJECT

public:
    // Text "确定要删除?", empty title, buttons "确定" and "取消". Owners may
    // change the title, the text label and the captions, then exec(): 1 when
    // OK was clicked, 0 otherwise.
    explicit message_box(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // The text; one wider than a box should be wraps, so that the box keeps
    // a message's width.
    void setText(const QString &text);

    // One button (the Cancel button carrying buttonText). Always 0.
    static int information(QWidget *parent, const QString &title, const QString &text,
                           const QString &buttonText);
    // Which button the Enter key presses.
    enum class Default { Ok, Cancel };

    // Left button cancelText, right button okText, the default one as given
    // (OK unless a question may do harm by a stray Enter): 1 only when the
    // right button was clicked; 0 for the left button, the title bar's close
    // button and Escape.
    static int question(QWidget *parent, const QString &title, const QString &text,
                        const QString &cancelText, const QString &okText,
                        Default defaultButton = Default::Ok);

    QLabel *textLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void onok();
    void oncancel();

protected:
    // A close from the title bar only hides the box: exec() returns 0.
    void closeEvent(QCloseEvent *event) override;

private:
    int m_result = 0;
    TitleBar *m_titleBar = nullptr;
};

// The question-mark tip of new_message_box: shows its text as a red tool tip
// while the mouse is over it.
class new_QLabelTip : public QWidget
{
    Q_OBJECT

public:
    explicit new_QLabelTip(QWidget *parent = nullptr);

    void setTipText(const QString &text);
    QString tipText() const;
    // Shows the tip text as a tool tip at the picture's bottom-left corner.
    void showTip();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_pLabel = nullptr;
    QString m_tipText;
};

// The question box of the Hong Kong surcharge: message_box's layout plus a
// question-mark tip explaining the surcharge. The first time the mouse is over
// the tip, usage event 7 (hk_tip_window_help) is counted, once per box.
class new_message_box : public QDialog
{
    Q_OBJECT

public:
    explicit new_message_box(QWidget *parent = nullptr);

    void setTitle(const QString &title);

    // As message_box::question: 1 only for the right (okText) button.
    static int question(QWidget *parent, const QString &title, const QString &text,
                        const QString &cancelText, const QString &okText);

    QLabel *textLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void onok();
    void oncancel();
    // Whether pos (dialog coordinates) lies inside the tip, edges included.
    bool enterBtn(const QPoint &pos, QWidget *tip) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_result = 0;
    TitleBar *m_titleBar = nullptr;
    new_QLabelTip *m_tip = nullptr;
    bool m_counted = false;
};
