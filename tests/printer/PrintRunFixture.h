#pragma once

// A print dialog on real encrypted files with fixture orders and templates,
// the sandbox gateway for the route labels, a scripted print queue and a
// printer factory that records what each batch would print.

#include "GatewayTestSupport.h"
#include "PrintDataFixture.h"
#include "support/WatchedSpooler.h"

#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "communication/SessionEvents.h"
#include "platform/PrinterStatusFake.h"
#include "printer/CBasePrinter.h"
#include "printer/CPrinter.h"
#include "printer/PrintBillDialog.h"
#include "printer/OwnPrintJobs.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrintRecord.h"
#include "printer/PrinterCatalogue.h"
#include "printer/PrinterFactory.h"

#include <QDataStream>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>

#include <functional>
#include <memory>

// hide_info as the template editor stores it: (label, bool) pairs, Qt 5.6 stream.
inline QByteArray hideInfoBlob(int bitCount, const QList<int> &setBits)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    for (int i = 0; i < bitCount; ++i)
        out << QStringLiteral("项目%1").arg(i) << setBits.contains(i);
    return blob;
}

// What one batch handed to its printer.
struct RecordedBatch
{
    QString printerName;
    int templateType = -1;
    QList<PrintRecord> records;
    bool rotate180 = false;
    bool printOnA4 = false;
};

// Prints nothing: keeps the records and counts every label as printed
// (failing the numbers in `failing`).
class RecordingPrinter : public ns_print::CBasePrinter
{
public:
    RecordingPrinter(const QString &name, int type, QList<RecordedBatch> *log,
                     const QStringList &failing)
        : CBasePrinter(name), m_name(name), m_type(type), m_log(log), m_failing(failing)
    {
    }
    void print(QList<PrintRecord> &records, bool rotate180) override
    {
        m_log->append({m_name, m_type, records, rotate180, printOnA4});
        for (const PrintRecord &r : records)
            recordPrintResult(printKind(r),
                              !m_failing.contains(QString(r.waybillNo).remove(QLatin1Char(' '))),
                              r.waybillNo);
    }

private:
    QString m_name;
    int m_type;
    QList<RecordedBatch> *m_log;
    QStringList m_failing;
};

class PrintRunFixture
{
public:
    static constexpr const char *kPrinter = "Label-1";
    static constexpr int kWatchPollMs = 50;

    PrintRunFixture()
    {
        GlobalData::instance()->resetForTest();
        SessionEvents::instance()->setSessionActive(true);
        if (!data.open() || !startTestGateway(gateway, data.app.path()))
            return;
        startTestSession(gateway, QStringLiteral("print-token"));
        GlobalData::instance()->setUserName(QStringLiteral("tester"));
        spooler.setPrinter(QString::fromLatin1(kPrinter), FakePrinterStatus::State{});
        PrinterStatus::install(&spooler);
        // Jobs are made under subscriptions of this queue's.
        OwnPrintJobs::forgetSubscriptions();
        CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
        ns_print::CBasePrinter::setRetryPause([](int) {});
        // The jobs of a run are followed at a test's pace.
        PrintJobWatch::instance()->setPollInterval(kWatchPollMs);
        PrinterCatalogue::install({[] { return QStringList{QString::fromLatin1(kPrinter)}; },
                                   [] { return QString::fromLatin1(kPrinter); }});
        ns_print::setPrinterFactory([this](const QString &name, int type) -> ns_print::CBasePrinter * {
            if (type < 0 || type > 10)
                return nullptr;
            return new RecordingPrinter(name, type, &batches, failing);
        });
        m_valid = true;
    }

    ~PrintRunFixture()
    {
        // The job watch ends before the files and the print queue it asks.
        PrintJobWatch::instance()->stopAndWait(10000);
        PrintJobWatch::instance()->setPollInterval(PrintJobWatch::kPollMs);
        PrintJobWatch::instance()->setJobInfo({});
        ns_print::setPrinterFactory({});
        PrinterCatalogue::install({});
        CPrinter::setAcceptCheck({});
        ns_print::CBasePrinter::setRetryPause({});
        PrinterStatus::install(nullptr);
        OwnPrintJobs::forgetSubscriptions();
        statistical_recorder::instance()->setStore({}); // a case may have attached the files
        data.db.reset();
        dropDatabaseConnections();
        GlobalData::instance()->resetForTest();
        forgetTestGateway(data.app);
    }

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return data.db.get(); }

    int addTemplate(const QString &name, int type, const QByteArray &hideInfo = {},
                    bool isDefault = false, bool enabled = true, const QString &remark = {})
    {
        QSqlQuery query(data.db->userDatabase());
        query.prepare(QStringLiteral(
            "insert into order_print_template (template_name, template_type, is_default, "
            "is_enable, hide_info, bill_remark) values (?, ?, ?, ?, ?, ?)"));
        query.addBindValue(name);
        query.addBindValue(type);
        query.addBindValue(isDefault ? 1 : 0);
        query.addBindValue(enabled ? 1 : 0);
        query.addBindValue(hideInfo);
        query.addBindValue(remark);
        return query.exec() ? query.lastInsertId().toInt() : -1;
    }

    // count orders "KX7000000000<i>" with ser_seq_id "S<i>" in the table.
    QList<int> addOrders(int count, const QVariantMap &changes = {},
                         const QString &table = QStringLiteral("order_waybill"), int from = 0)
    {
        QList<int> ids;
        for (int i = from; i < from + count; ++i)
            ids << data.insertOrder(
                withValues(baseOrder(), withValues({{"waybill_no", waybill(i)},
                                                    {"p_waybill_no", waybill(i)},
                                                    {"ser_seq_id", QStringLiteral("S%1").arg(i)}},
                                                   changes)),
                table);
        return ids;
    }
    static QString waybill(int i) { return QStringLiteral("KX7%1").arg(i, 12, 10, QLatin1Char('0')); }

    // A dialog on the table with the template chosen and the orders set.
    std::unique_ptr<PrintBillDialog> dialog(const QList<int> &ids,
                                            const QString &table = QStringLiteral("order_waybill"))
    {
        auto d = std::make_unique<PrintBillDialog>(data.db.get(), table);
        d->setSeqIds(ids);
        return d;
    }

    int scalar(const QString &sql, bool system = false)
    {
        QSqlQuery query(system ? data.db->systemDatabase() : data.db->userDatabase());
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }

    // The waybills whose print counts wait for the courier, in order.
    QStringList countedKeys()
    {
        QSqlQuery query(data.db->userDatabase());
        QStringList keys;
        if (query.exec("select waybill_no from tb_job_print_counts order by waybill_no"))
            while (query.next())
                keys << query.value(0).toString();
        return keys;
    }

    // The queue changed between two of the job watch's rounds: the watch,
    // which ends a round every kWatchPollMs while it follows jobs, waits at
    // the end of its round while the change is made at once. Every job it
    // asks in its next round is answered as changed, and what the change
    // settles together (jobs it lost together, say) is settled in one round.
    // Made between two questions of a round instead, the change would reach
    // a job asked before it a round later than the others. False when the
    // watch ended no round meanwhile (the change is made all the same).
    bool betweenRounds(const std::function<void()> &change)
    {
        struct Hold
        {
            QSemaphore arrived;
            QSemaphore go;
            QAtomicInt open{1};
        };
        auto hold = std::make_shared<Hold>();
        QThread *gui = QThread::currentThread();
        PrintJobWatch *watch = PrintJobWatch::instance();
        const QMetaObject::Connection held = QObject::connect(
            watch, &PrintJobWatch::roundEnded, watch,
            [hold, gui] {
                // stop() says it too, from this thread.
                if (QThread::currentThread() == gui || !hold->open.testAndSetOrdered(1, 0))
                    return;
                hold->arrived.release();
                hold->go.acquire();
            },
            Qt::DirectConnection);
        bool arrived = hold->arrived.tryAcquire(1, 20000);
        if (!arrived && !hold->open.testAndSetOrdered(1, 0)) {
            hold->arrived.acquire(); // it came just now
            arrived = true;
        }
        spooler.atOnce(change);
        hold->go.release();
        QObject::disconnect(held);
        return arrived;
    }

    QList<int> batchSizes() const
    {
        QList<int> sizes;
        for (const RecordedBatch &b : batches)
            sizes << b.records.size();
        return sizes;
    }

    PrintDataFixture data;
    SandboxGateway gateway;
    WatchedSpooler spooler;
    QList<RecordedBatch> batches;
    QStringList failing; // numbers (without spaces) that fail to print

private:
    bool m_valid = false;
};
