#pragma once

#include "PrintedOrder.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The question put to the clerk about orders whose end the print server
// could not tell: each order with every label of it, and which came out.
// Nothing is taken for an answer until the clerk confirms: no order counts
// as out unless ticked, and the dialog that shows it (PrintConfirmDialog)
// has no default button, so a stray Enter answers nothing. An order is out
// when all of its labels came out; one of which only some came out is
// printed again whole. GUI thread.
class PrintConfirm
{
    Q_DECLARE_TR_FUNCTIONS(PrintConfirm)

public:
    struct Item
    {
        QString number;
        QStringList labels;
        bool cameOut = false;
    };

    PrintConfirm() = default;
    explicit PrintConfirm(const QList<PrintedOrder> &orders) { setOrders(orders); }

    // The orders asked about now; the ticks of those asked before stay.
    void setOrders(const QList<PrintedOrder> &orders);
    int size() const { return int(m_items.size()); }
    const Item &item(int i) const { return m_items.at(i); }
    void setCameOut(int i, bool out);

    static QString title();
    // What the clerk reads above the orders; it says so where the server
    // appears to have lost its queued jobs.
    QString question() const;
    // One order and its labels.
    QString line(int i) const;
    // The question and every order's line, as one text.
    QString text() const;

    // The answer: orders whose labels all came out, and the others.
    QStringList printed() const;
    QStringList notPrinted() const;

    // Tests answer the question in advance (DialogAnswers scripted): the
    // next question is answered with these orders out, the rest not. A
    // question with none queued stays open, as a clerk who has not answered.
    static void queueAnswer(const QStringList &cameOut);
    static bool takeAnswer(QStringList *cameOut);
    // The texts of the questions put, in turn.
    static void noteShown(const QString &text);
    static QStringList shownQuestions();
    static void clearScripted();

private:
    QList<Item> m_items;
    bool m_serverReset = false;
};
