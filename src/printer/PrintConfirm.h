#pragma once

#include "PrintedOrder.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The question put to the clerk about prints whose end the print server
// could not tell: one line for each print of an order (its row in
// print_job_watch: an order printed twice is asked about twice), with every
// label of it, when it was printed and its jobs, and which came out. Each
// line is answered by itself: a tick books and counts that print, once.
// Nothing is taken for an answer until the clerk confirms: no line counts
// as out unless ticked, and the dialog that shows it (PrintConfirmDialog)
// has no default button, so a stray Enter answers nothing. A print is out
// when all of its labels came out; one of which only some came out is
// printed again whole. GUI thread.
class PrintConfirm
{
    Q_DECLARE_TR_FUNCTIONS(PrintConfirm)

public:
    struct Item
    {
        qint64 id = 0; // the print's row
        QString number;
        QStringList labels;
        QString printTime;
        QList<int> jobIds; // the print server's numbers of its jobs
        // Its labels the server reported printed (their jobs completed):
        // on paper whatever the answer.
        QStringList onPaper;
        bool cameOut = false;
        bool serverReset = false; // the server appears to have lost its jobs
    };

    PrintConfirm() = default;
    explicit PrintConfirm(const QList<PrintedOrder> &orders) { setOrders(orders); }

    // The prints asked about now; the ticks of those asked before stay.
    void setOrders(const QList<PrintedOrder> &orders);
    int size() const { return int(m_items.size()); }
    const Item &item(int i) const { return m_items.at(i); }
    void setCameOut(int i, bool out);

    static QString title();
    // What the clerk reads above the lines; it says so where the server
    // appears to have lost its queued jobs. It counts orders as orders and
    // prints as prints (an order printed twice is one order, two lines).
    QString question() const;
    // One print: the order, its labels, when it was printed, its jobs, and
    // which of its labels the server reported printed.
    QString line(int i) const;
    // The question and every line, as one text.
    QString text() const;

    // The answer, by the prints' rows: those whose labels all came out, and
    // the others.
    QList<qint64> printed() const;
    QList<qint64> notPrinted() const;

    // Tests answer the question in advance (DialogAnswers scripted): the
    // next question is answered with one line ticked for each time a number
    // is listed (its first lines), the rest not. A question with none
    // queued opens its window, as for a clerk.
    static void queueAnswer(const QStringList &cameOut);
    static bool takeAnswer(QStringList *cameOut);
    // Ticks one line of the number for each time it is listed.
    void tickNumbers(const QStringList &cameOut);
    // The texts of the questions put, in turn.
    static void noteShown(const QString &text);
    static QStringList shownQuestions();
    static void clearScripted();

private:
    QList<Item> m_items;
};
