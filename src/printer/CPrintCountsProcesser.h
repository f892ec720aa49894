#pragma once

#include <QThread>

// Reports the counted prints of tb_job_print_counts to the gateway in the
// background. The application manager creates one per session, unstarted,
// and starts it every five minutes; one run uploads what the table holds at
// that moment and ends. Starting it while it runs does nothing.
class CPrintCountsProcesser : public QThread
{
    Q_OBJECT

public:
    explicit CPrintCountsProcesser(QObject *parent = nullptr);
    // Asks a running upload to stop and waits for it.
    ~CPrintCountsProcesser() override;

protected:
    // One upload run. The upload itself joins with the print-count area;
    // until then a run finds nothing to send.
    void run() override;
};
