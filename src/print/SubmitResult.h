#pragma once

#include <QDialog>

struct PrintResultCounts;
class QLabel;
class QPushButton;
class TitleBar;

// "订单打印结果": after a submit-and-print batch of the order list, how many
// orders got no waybill, how many went to the printer (with their mother and
// child labels), how many the print queue printed, how many still wait in it
// and how many of those handed over did not print. Built once by the page and
// filled anew after every batch, and again as the queue ends jobs.
class SubmitResult : public QDialog
{
    Q_OBJECT

public:
    explicit SubmitResult(QWidget *parent = nullptr);

    // unprinted: orders handed over that did not print; its line shows only
    // when there are such orders.
    void setResult(int failed, int submitted, int printed, int pieces, int unprinted = 0);
    void setResult(const PrintResultCounts &counts);

    QPushButton *exportButton = nullptr;
    QPushButton *doneButton = nullptr;
    QLabel *failedLabel = nullptr;
    QLabel *submittedLabel = nullptr;
    QLabel *printedLabel = nullptr;
    QLabel *unprintedLabel = nullptr;
    // Orders still waiting in the print queue, and those whose end could not
    // be learned: each shows only when there are such orders.
    QLabel *waitingLabel = nullptr;
    QLabel *unconfirmedLabel = nullptr;
    TitleBar *titleBar = nullptr;

signals:
    void signal_download();
    void signal_resubmit();
    void signal_printBill();
    void signal_close();

protected:
    void paintEvent(QPaintEvent *event) override;
};
