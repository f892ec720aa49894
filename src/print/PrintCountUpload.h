#pragma once

#include "database/PrintCountRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class DatabaseOperator;
class HttpCommObject;
class QWidget;

// The upload of the order list's unsent print counts (kind 0 of
// tb_job_print_counts) that every search waits for: batches of 20, one
// blocking POST after another. Rows leave the table only when the gateway
// acknowledged them, with the counts that were sent.
class PrintCountUpload
{
public:
    static constexpr int kBatchSize = 20;
    static const char *path() { return "/kx_nqp_deliver/sendOrderWaybill/f60"; }

    PrintCountUpload(DatabaseOperator *db, HttpCommObject *requester, QWidget *messageParent);

    // True when there was nothing to send or every batch was taken.
    bool run();

    // The records cut into batches of kBatchSize, in order.
    static QList<QList<PrintCountRecord>> batches(const QList<PrintCountRecord> &records);
    // [{"seqId","printStatus","printTime","printType"}, ...], compact.
    static QByteArray body(const QList<PrintCountRecord> &batch);

    // Totals of the last run (for the summary).
    int successes() const { return m_successes; }
    int failures() const { return m_failures; }

private:
    bool deleteAcknowledged(const QList<PrintCountRecord> &batch, const QStringList &refused);
    void message(const QString &text);

    DatabaseOperator *m_db;
    HttpCommObject *m_requester;
    QWidget *m_parent;
    int m_successes = 0;
    int m_failures = 0;
};
