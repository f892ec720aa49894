#pragma once

#include "PrintConfirm.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The window that puts PrintConfirm's question: each print a line to tick
// when its labels all came out, 确认 to answer, 稍后确认 to leave it open
// (asked again at the next start, or when one of the orders is to be
// printed). It does not block: the program and the job watch go on while
// it is open. No button is the default: Enter answers nothing, nor does
// Escape close it.
//
// It is a window of its own, of no other window: whatever window was
// active when it was put (the announcement at a start, 打印核对 after a
// run, a print dialog) may close without it, and no modal window of the
// program keeps the clerk from answering it (it leads a window group of its
// own). Only the clerk's answer, 稍后确认 (or its own close button) and the
// end of the session close it.
class PrintConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    // By the prints' rows (PrintedOrder::id).
    using Answered = std::function<void(const QList<qint64> &printed, const QList<qint64> &notPrinted)>;

    // Puts the question about the prints: in the open window (updated), or
    // a new one; answered with the clerk's answer. With dialogs scripted
    // (tests) the question is noted and a queued answer is taken
    // (PrintConfirm::queueAnswer); with none queued the window opens.
    static void present(const QList<PrintedOrder> &orders, Answered answered);
    // The session ended: an open question closes unanswered.
    static void withdraw();
    static PrintConfirmDialog *current();

    explicit PrintConfirmDialog(QWidget *parent = nullptr);
    void setOrders(const QList<PrintedOrder> &orders);
    const PrintConfirm &confirm() const { return m_confirm; }

    QListWidget *list() const { return m_list; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *laterButton() const { return m_laterButton; }
    QLabel *questionLabel() const { return m_question; }

signals:
    void answered(const QList<qint64> &printed, const QList<qint64> &notPrinted);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    PrintConfirm m_confirm;
    QLabel *m_question = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QPushButton *m_laterButton = nullptr;
    bool m_filling = false;
};
