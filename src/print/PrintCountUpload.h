#pragma once

#include "printer/PrintCountBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DatabaseOperator;
class QWidget;

// The upload of the order list's unsent print counts (kind 0 of
// tb_job_print_counts) that every search waits for: batches of 20
// (PrintCountBatch), one request after another. The owner sends each batch (on its request thread)
// and hands the reply back; nothing here waits on the network. Rows leave
// the table only when the gateway acknowledged them, with the counts that
// were sent.
class PrintCountUpload
{
public:
    static constexpr int kBatchSize = PrintCountBatch::kBatchSize;
    static const char *path() { return PrintCountBatch::kListedPath; }

    PrintCountUpload(DatabaseOperator *db, QWidget *messageParent);

    // Reads the unsent counts. False when there is nothing to send: the
    // upload is then finished with the result true and sends nothing.
    bool begin();
    // The body of the batch to send now.
    QByteArray currentBody() const;
    // The reply of the current batch: its body, or null when none came (no
    // reply, an error, the time-out). True when the next batch is to be sent;
    // false when the upload is finished (see result()).
    bool handleReply(const QByteArray *body);
    // The session ended while the current batch was out: finished, false,
    // without a message or a summary.
    void sessionLost();

    bool isFinished() const { return m_finished; }
    // True only when there was nothing to send or every batch was taken.
    bool result() const { return m_result; }
    int successes() const { return m_successes; }
    int failures() const { return m_failures; }

    static QList<QList<PrintCountRecord>> batches(const QList<PrintCountRecord> &records)
    {
        return PrintCountBatch::batches(records);
    }
    static QByteArray body(const QList<PrintCountRecord> &batch)
    {
        return PrintCountBatch::body(batch, false);
    }

private:
    bool deleteTaken(const QList<PrintCountRecord> &taken);
    void message(const QString &text);
    // Ends the upload with the result; logs the summary.
    bool finish(bool result);

    DatabaseOperator *m_db;
    QWidget *m_parent;
    QList<QList<PrintCountRecord>> m_batches;
    int m_current = 0;
    int m_successes = 0;
    int m_failures = 0;
    bool m_result = false;
    bool m_finished = false;
};
