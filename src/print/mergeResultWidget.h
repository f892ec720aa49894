#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class QTextEdit;
class TitleBar;

// "合单结果": the outcome of a merge of orders, one numbered line per group of
// orders to one receiver, in a read-only rich-text box with an OK button.
class mergeResultWidget : public QDialog
{
    Q_OBJECT

public:
    mergeResultWidget(const QString &text, QWidget *parent);

    // Test hook: called once with the dialog as soon as it is shown (from its
    // event loop), so a test can read it and close it. Empty: nothing.
    static void setShownHook(std::function<void(mergeResultWidget *)> hook);

    TitleBar *titleBar = nullptr;
    QTextEdit *textEdit = nullptr;
    QPushButton *okButton = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
