#pragma once

#include "PrintConfirm.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The window that puts PrintConfirm's question: each order a line to tick
// when its labels all came out, 确认 to answer, 稍后确认 to leave it open
// (asked again at the next start, or when one of the orders is to be
// printed). It does not block: the program and the job watch go on while
// it is open. No button is the default: Enter answers nothing.
class PrintConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    using Answered = std::function<void(const QStringList &printed, const QStringList &notPrinted)>;

    // Puts the question about the orders: in the open window (updated), or
    // a new one; answered with the clerk's answer. With dialogs scripted
    // (tests) the queued answer is taken (PrintConfirm::queueAnswer), and
    // the question stays open when none is.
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
    void answered(const QStringList &printed, const QStringList &notPrinted);

private:
    PrintConfirm m_confirm;
    QLabel *m_question = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QPushButton *m_laterButton = nullptr;
    bool m_filling = false;
};
