#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// The tool box page "自动修复": the fixed picture of a check of the printing
// set-up in progress (network, driver, hardware, printer). It runs no check;
// its back button asks the tools page to close it.
class AutoFix : public QWidget
{
    Q_OBJECT

public:
    explicit AutoFix(QWidget *parent = nullptr);

    QPushButton *backButton() const { return m_backButton; }
    QProgressBar *progressBar() const { return m_progress; }

signals:
    void return_src();

public slots:
    void on_down_load();

private:
    void setupUi();

    QPushButton *m_backButton = nullptr;
    QProgressBar *m_progress = nullptr;
};
