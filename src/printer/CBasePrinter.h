#pragma once

#include "CPrinter.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

struct PrintRecord;
class QPainter;
class QPaintDevice;
class QTextOption;

namespace ns_print {

// Base of every waybill layout. Owns the printer device of one print batch,
// checks the print queue before printing and counts, per print kind, how many
// labels were attempted and how many printed.
//
// Print kinds: 0 main waybill label, 1 child label, 2 sign-back label,
// 3 commercial invoice page, 4 nothing to record.
class CBasePrinter : public QObject
{
    Q_OBJECT

public:
    explicit CBasePrinter(const QString &printerName);
    ~CBasePrinter() override;

    // Prints every record of the list and records each result with recordPrintResult.
    virtual void print(QList<PrintRecord> &records, bool rotate180) = 0;

    // Checks the queue, retrying twice 100 ms apart. True: go on and print.
    // When the last try fails and the session checks the printer, the reason
    // is shown in a message box and the result is false; otherwise printing
    // goes ahead.
    bool checkPrinterStatus();

    // The print kind of a label (0..4): 4 without a number, 2 for the
    // sign-back label itself (the label of a sign-back order that carries the
    // return number), else 1 with a mother number and 0 without.
    int printKind(const PrintRecord &record) const;

    // Counts one attempt of `kind`; kinds other than 0..3 are ignored.
    void recordPrintResult(int kind, bool success, const QString &waybillNo);

    QVector<QString> printedWaybills() const { return m_printedWaybills; }
    int totalCount() const;
    int totalSuccessCount() const;
    int waybillFailureCount() const;
    int childFailureCount() const;
    int signBackFailureCount() const;

    CPrinter *device() const { return m_device; }

    // ---- drawing shared by the layouts ----

    // One international waybill as a page job of its own; true when painting
    // began and ended. Numbers are shown without their spaces. On this
    // printer's own device the job goes through runPageJob.
    bool drawInternationalWaybill(QPaintDevice *device, PrintRecord record, bool rotate180);
    // The same waybill on a begun painter: the label form at the page corner
    // (thin pen; rotate180 turns the logo and the POD stamp only), or, with
    // a4Offset >= 0, the area of a turned A4 sheet at that x offset and 60
    // units down (2-unit pen, nothing turned).
    static void paintInternationalWaybill(QPainter *painter, PrintRecord record, bool rotate180,
                                          int a4Offset = -1);
    // The commercial invoice as a page job of its own; rotate180 is not used.
    bool drawInvoice(QPaintDevice *device, const PrintRecord &record, bool rotate180);
    static void paintInvoice(QPainter *painter, const PrintRecord &record);

    // One page job on the printer device: a painter is begun, `paint` draws
    // the page and the painter is ended. When the painter cannot begin the
    // failure is logged with the waybill number (error code 3) and *began is
    // false. True when the page began and ended.
    using PagePaintFn = std::function<void(QPainter *painter)>;
    bool runPageJob(const QString &waybillNo, const PagePaintFn &paint, bool *began = nullptr);
    // The same on any paint device.
    static bool runPageJob(QPaintDevice *device, const QString &waybillNo,
                           const PagePaintFn &paint, bool *began = nullptr);
    // The first form when `device` is this printer's own, else the second.
    bool runPageJobOn(QPaintDevice *device, const QString &waybillNo, const PagePaintFn &paint,
                      bool *began = nullptr);
    // The next job of runPageJob carries `labels` labels from the one being
    // printed (an A4 sheet with the next record in its lower half); after it,
    // one again.
    void nextJobCarries(int labels) { m_jobLabels = labels; }

    // A QR code of `text` (UTF-8, level H) filling the box exactly; nothing
    // at all when the text cannot be encoded.
    static void drawQrCode(QPainter *painter, QPoint corner, double width, double height,
                           QString text);
    // drawQrCode plus the vertical caption "扫一扫查溯源" right of the code.
    static void drawTraceQrCode(QPainter *painter, QPoint corner, double width, double height,
                                QString text);
    // A circle 68 units across with "S" (service code "200") or "D" ("201").
    static void drawServiceMark(QPainter *painter, const QString &serviceCode, QPoint corner);
    // Draws a text in its box, cut off at the box's edges and kept off the
    // areas in `keepClear` (barcodes with their quiet zones that share the
    // box): a text too long for its box never runs over the frame, the
    // elements around it or a barcode.
    static void drawBoxedText(QPainter *painter, const QRectF &box, const QString &text,
                              const QTextOption &option,
                              const QVector<QRectF> &keepClear = QVector<QRectF>());
    // A transparent image with the text centred in translucent black.
    static QImage makeWatermarkImage(int pointSize, QSize size, QString text);

    // The pause between queue checks (tests replace it; empty: sleep).
    using PauseFn = std::function<void(int ms)>;
    static void setRetryPause(PauseFn pause);

    // Called by print() before every label but the first; false stops the
    // batch there (the labels left are not attempted nor counted). The print
    // run sets it to let the window repaint and its timers run while a batch
    // prints. Empty: print straight through.
    using BetweenLabelsFn = std::function<bool()>;
    // A job of this printer that the print system did not take stops the
    // batch as well.
    void setBetweenLabels(BetweenLabelsFn hook) { m_betweenLabels = std::move(hook); }
    bool betweenLabels() const;
    // The number of the first record whose job the print system did not
    // take (CPrinter::jobRefused); null while every job went.
    QString refusedWaybill() const { return m_refusedWaybill; }

    // How the thermal label layouts print a cross-border record: the
    // international waybill and, when asked for, the invoice page, each one
    // job on this printer's own device (the defaults). Tests replace them on
    // one printer to script the results.
    using CrossBorderPage =
        std::function<bool(CBasePrinter &printer, PrintRecord &record, bool rotate180)>;
    void setCrossBorderPages(CrossBorderPage waybill, CrossBorderPage invoice);
    bool printCrossBorderWaybill(PrintRecord &record, bool rotate180);
    bool printCrossBorderInvoice(PrintRecord &record, bool rotate180);

    // Called by recordPrintResult for every main label (kind 0) that printed,
    // with its number, as soon as its job has been handed to the print queue:
    // the print run books the order there, label by label.
    using PrintedFn = std::function<void(const QString &waybillNo)>;
    void setOnMainPrinted(PrintedFn hook) { m_onMainPrinted = std::move(hook); }
    // Called by recordPrintResult for every main or child label (kinds 0 and
    // 1) that printed, with its kind and number, before the main-label hook.
    using LabelPrintedFn = std::function<void(int kind, const QString &waybillNo)>;
    void setOnLabelPrinted(LabelPrintedFn hook) { m_onLabelPrinted = std::move(hook); }

    // ---- which job carried which label ----
    // Every job of this printer's device that the print system was handed
    // passes here (runPageJob): the job, and what printJob made of it. The
    // jobs noted since the last label's result are that label's. A job the
    // print server did not answer (CPrinter::JobResult::Unanswered, the job
    // named by CPrinter::lastJob(), its id 0 when not known) stops the batch
    // after its label: whether it printed is for its state to settle.
    void noteJob(const CPrinter::SpooledJob &job, CPrinter::JobResult result);
    // What became of one label: every record of print() has one result, in
    // order (invoice pages, kind 3, are part of their waybill's label).
    struct LabelResult
    {
        int index = 0; // the record's place in the list given to print()
        int kind = 4;
        QString waybillNo;
        // Its jobs went to the print system (or to the sink) whole.
        bool taken = false;
        // Its invoice page (a page job of its own after the sheet, counted
        // as kind 3) did not go, though the label itself may have.
        bool invoiceFailed = false;
        // One of its jobs went and the print server did not answer.
        bool unanswered = false;
        // The jobs it went in; none when a sink took them. The lower half of
        // an A4 sheet shares the sheet's job with the upper one.
        QVector<CPrinter::SpooledJob> jobs;
    };
    using LabelResultFn = std::function<void(const LabelResult &result)>;
    // Called by recordPrintResult for every label (kinds 0, 1, 2 and 4),
    // after the hooks above.
    void setOnLabelResult(LabelResultFn hook) { m_onLabelResult = std::move(hook); }
    bool jobUnanswered() const { return m_unanswered; }
    // Called as each job of this printer's device begins to go to the print
    // server (CPrinter::setOnJobGoing): the labels it carries, [firstLabel,
    // firstLabel + labels) as recordPrintResult numbers them, the jobs that
    // went for the first of them before it (an invoice page follows its
    // label's job), and the job.
    using JobGoingFn = std::function<void(int firstLabel, int labels,
                                          const QVector<CPrinter::SpooledJob> &before,
                                          const CPrinter::SpooledJob &job)>;
    void setOnJobGoing(JobGoingFn hook) { m_onJobGoing = std::move(hook); }

    // Attempts [0] and successes [1] per kind 0..3; read by the print run.
    QMap<int, QVector<int>> printCounts;
    // Set by the print run before print(): paper A4 instead of the label size.
    bool printOnA4 = false;

private:
    CPrinter *m_device = nullptr;
    QVector<QString> m_printedWaybills;
    QString m_refusedWaybill;
    BetweenLabelsFn m_betweenLabels;
    PrintedFn m_onMainPrinted;
    LabelPrintedFn m_onLabelPrinted;
    LabelResultFn m_onLabelResult;
    JobGoingFn m_onJobGoing;
    // The labels the next job carries (an A4 sheet's lower half may be the
    // next record's).
    int m_jobLabels = 1;
    // The jobs of the label being printed, and of the label before it.
    QVector<CPrinter::SpooledJob> m_labelJobs;
    QVector<CPrinter::SpooledJob> m_lastLabelJobs;
    bool m_labelUnanswered = false;
    bool m_labelInvoiceFailed = false;
    bool m_unanswered = false;
    int m_labelResults = 0;
    CrossBorderPage m_crossBorderWaybill;
    CrossBorderPage m_crossBorderInvoice;
};

} // namespace ns_print
