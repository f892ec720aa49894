#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TitleBar;

// "订单打印结果": after a submit-and-print batch of the order list, how many
// orders failed, how many went to the printer (with their mother and child
// pieces) and how many printed. Built once by the page and filled anew after
// every batch.
class SubmitResult : public QDialog
{
    Q_OBJECT

public:
    explicit SubmitResult(QWidget *parent = nullptr);

    void setResult(int failed, int submitted, int printed, int pieces);

    QPushButton *exportButton = nullptr;
    QPushButton *doneButton = nullptr;
    QLabel *failedLabel = nullptr;
    QLabel *submittedLabel = nullptr;
    QLabel *printedLabel = nullptr;
    TitleBar *titleBar = nullptr;

signals:
    void signal_download();
    void signal_resubmit();
    void signal_printBill();
    void signal_close();

protected:
    void paintEvent(QPaintEvent *event) override;
};
