#pragma once

#include "PrintRecord.h"
#include "PrintRunPlan.h"
#include "PrintRunTally.h"
#include "TraceabilityUpload.h"
#include "database/PrintOrderRow.h"
#include "printdata/LabelPrintDataBuilder.h"
#include "printdata/PrintRunRecord.h"

#include <QBitArray>
#include <QDialog>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class BaseComboBox;
class DatabaseOperator;
class HttpCommObject;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TitleBar;

// The "打印运单" dialog: printer, print template and options for the orders a
// page hands over (by seq_id of its order table); "打印订单" starts the run.
// Pages run it modally and read printerName() and counters after Accepted, or
// keep it hidden and call onPrintClicked() themselves.
//
// The window, its lists and the printer choice in config.json are in
// PrintBillDialog.cpp; the print run in PrintBillDialog_Run.cpp.
class PrintBillDialog : public QDialog
{
    Q_OBJECT

public:
    // tableName: "order_waybill", "scan_order_waybill", "grab_order_waybill"
    // or "tb_child_print".
    PrintBillDialog(DatabaseOperator *database, const QString &tableName,
                    QWidget *parent = nullptr);
    ~PrintBillDialog() override;

    // Each order once, in the order given: a list naming one twice prints it once.
    void setSeqIds(const QList<int> &seqIds)
    {
        m_seqIds.clear();
        QSet<int> seen;
        for (const int seqId : seqIds) {
            if (!seen.contains(seqId)) {
                seen.insert(seqId);
                m_seqIds << seqId;
            }
        }
    }
    // Orders (by seq_id) that print one label of their shipment instead of
    // their whole plan; each such label is booked under its own order.
    void setLabelPieces(const QHash<int, printrun::LabelPiece> &pieces) { m_pieces = pieces; }
    const QList<int> &seqIds() const { return m_seqIds; }
    // "已选%1条订单，%2条获取运单号成功"
    void setOrderCounts(int selected, int withWaybill);
    void setPrintButtonEnabled(bool enabled);
    // The printer of the last run; empty before the first.
    QString printerName() const { return m_printerName; }
    const QString &tableName() const { return m_tableName; }
    void setSourceMode(int mode) { m_labelData.sourceMode = mode; }
    int sourceMode() const { return m_labelData.sourceMode; }

    QPushButton *printButton() const { return m_printButton; }
    BaseComboBox *templateCombo() const { return m_templateCombo; }
    BaseComboBox *printerCombo() const { return m_printerCombo; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    QRadioButton *rotateButton() const { return m_rotateButton; }
    QCheckBox *checkStatusBox() const { return m_checkStatusBox; }
    TitleBar *titleBar() const { return m_titleBar; }

    // Settings of the template of the last run.
    const QBitArray &hideBits() const { return m_labelData.hideBits; }
    const QString &billRemark() const { return m_labelData.billRemark; }
    const QString &printCustom2nd() const { return m_labelData.printCustom2nd; }
    const QString &printCustom3rd() const { return m_labelData.printCustom3rd; }
    bool isLogo() const { return m_labelData.isLogo; }
    bool isPrintInvoice() const { return m_isPrintInvoice; }
    int currentExpressType() const { return m_labelData.currentExpressType; }
    // Traceability records of every run of this dialog.
    const QVector<sTraceabilityInfo> &traceInfos() const { return m_trace.traceInfos(); }
    TraceabilityUpload &traceabilityUpload() { return m_trace; }
    // The messages shown under the print button, oldest first, and the last one.
    const QStringList &shownTips() const { return m_tips; }
    QString lastTip() const { return m_tips.value(m_tips.size() - 1); }

    // ---- the print run ----
    // Prints the orders at positions [first, last) of seqIds; true when a
    // printer was created for a non-empty list of labels.
    bool printOrders(int first, int last, int templateType, bool traceable, bool rotate180,
                     PrintRunRecord *run);
    // The print queue's view of the printer before a run.
    bool checkPrinterReady(const QString &printerName);
    // Decodes a template's hide_info into bits (nothing padded).
    static void readHideBits(const QByteArray &blob, QBitArray &bits);
    // Route-label rows of the orders to print, and what came back for the
    // labels (m_labelData.fetchedRoutes); false when the session ended.
    bool ensureRouteInfo();
    // The print data of label labelIndex of one order.
    LabelPrintData buildPrintData(const PrintOrderRow &row, int labelIndex, bool hasSignBack,
                                  bool *traceabilityRequested, bool *withInvoice,
                                  PrintRunRecord *run);
    // A message of the dialog: red tooltip at the anchor's bottom-left corner.
    void showTip(QWidget *anchor, const QString &text);
    // True from the press of the print button until its run has ended.
    bool isRunning() const { return m_running; }
    // Main numbers of the orders of the last run that did not print because
    // the printer refused their batch.
    const QStringList &unprintedWaybills() const { return m_unprintedWaybills; }
    // Numbers of the orders of the last run that did not print because a job
    // did not go to the print system (its file could not be written, the
    // queue refused it or reports it failed): the order of that job (also
    // when some of its labels came out, partlyPrinted()) and the orders the
    // run did not reach after it; jobFailure() says why.
    const QStringList &notTakenWaybills() const { return m_notTakenWaybills; }
    QString jobFailure() const { return m_jobFailure; }
    // Of those, the orders of which some labels came out: which did and
    // which did not, one text each (PrintRunBooking::partText).
    const QStringList &partlyPrinted() const { return m_partTexts; }
    // Orders of the last run whose last job the print server did not answer:
    // booked once the job printed (PrintJobWatch), unprinted otherwise.
    const QStringList &awaitingWaybills() const { return m_awaitingWaybills; }
    // What became of the last run's orders, following the print queue as it
    // ends their jobs; it outlives the dialog. Empty before the first run.
    std::shared_ptr<PrintRunTally> tally() const { return m_tally; }
    // The key of the last run (PrintJobWatch::newRun); 0 before one.
    int runKey() const { return m_runKey; }

    PrintRunCounters counters;

signals:
    void signalUpdateView();
    void signalResult(int failed, int printed);
    void signalClose();
    void signalTraceability(const QVector<sTraceabilityInfo> &records);

public slots:
    void onPrintClicked();
    // 500 ms after a completed run: the traceability report, then accept.
    void slotUploadFinished();
    void slotTraceabilityFinished();
    void slotComboboxChanged(const QString &text);
    void slot_networkFinished(const QByteArray &body);
    void slot_networkError(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

    // The printer of the last run (pages read it through printerName()).
    QString m_printerName;

private:
    void buildLayout();
    void fillTemplates();
    void fillPrinters();
    // The rest of a run once the button is down; false: the run stopped early
    // (also when the dialog was deleted during it: `alive` is then null).
    bool runPrint(const QPointer<PrintBillDialog> &alive);
    // A run prints on this thread; between labels and batches the events
    // waiting (repaints, timers, replies) run, user input waits until the run
    // has ended. False when one of them deleted the dialog.
    static bool processPendingEvents(const QPointer<PrintBillDialog> &dialog);
    // Tells the clerk that a file refused to book, and why (the full disk,
    // or that the write failed): the labels that came out and are held
    // (UnbookedPrints), which the user's file refused, or, without any, the
    // run's record, which SysConfig.db refused.
    void tellUnbooked(const QStringList &labels);
    // A run held back before it printed anything: an earlier run's labels
    // (labels) or record still wait to be written.
    void tellHeldBack(const QStringList &labels);
    // Tells the clerk that a job did not go and which orders did not print.
    void tellNotTaken();
    // The main numbers of the orders at positions [first, last) of seqIds
    // that the template prints.
    QStringList orderNumbersOf(int first, int last, int templateType) const;
    // The order at position `index` of seqIds as the template prints it: its
    // row (a piece's applied), its plan, the labels [firstLabel, endLabel) it
    // prints and the number it is booked under. False when it cannot be read
    // or prints nothing with the template.
    struct OrderLabels
    {
        PrintOrderRow row;
        printrun::LabelPlan plan;
        const printrun::LabelPiece *piece = nullptr;
        int firstLabel = 0;
        int endLabel = 0;
        QString number;
    };
    bool orderLabels(int index, int templateType, OrderLabels *order) const;

    DatabaseOperator *m_database;
    QString m_tableName;
    QList<int> m_seqIds;
    QHash<int, printrun::LabelPiece> m_pieces;
    // Template settings and source mode as the label builder reads them.
    LabelDataState m_labelData;
    bool m_isPrintInvoice = false;
    TraceabilityUpload m_trace;
    std::shared_ptr<PrintRunTally> m_tally = std::make_shared<PrintRunTally>();
    QStringList m_tips;
    bool m_running = false;
    QStringList m_unprintedWaybills;
    int m_printedBatches = 0;
    // The file refused to book a printed label: the run stops.
    bool m_bookingRefused = false;
    // A job did not go to the print system: the run stops.
    QStringList m_notTakenWaybills;
    QString m_jobFailure;
    QString m_jobFailureRecord; // as the operation record keeps it (Chinese)
    QStringList m_partTexts;
    QStringList m_partRecords; // m_partTexts as the operation record keeps them
    QStringList m_partNumbers; // the orders m_partTexts tell of
    QStringList m_awaitingWaybills;
    // Their rows in print_job_watch (0: held for the disk, no row yet).
    QHash<QString, qint64> m_awaitingRows;
    // The last run's key with the job watch.
    int m_runKey = 0;
    // Orders of the last run whose labels all went to the print system.
    int m_labelsOut = 0;
    // How SysConfig.db refused the last run's record it was given (a full
    // disk, a busy or read-only file: DatabaseOperator::refusalReason), and
    // whether a part of that record is held (PrintRunBooking::runRecordHeld).
    QSqlError m_runFileError;
    bool m_runRecordHeld = false;

    TitleBar *m_titleBar = nullptr;
    QPushButton *m_printButton = nullptr;
    BaseComboBox *m_templateCombo = nullptr;
    BaseComboBox *m_printerCombo = nullptr;
    QRadioButton *m_rotateButton = nullptr;
    QCheckBox *m_checkStatusBox = nullptr;
    QLabel *m_summaryLabel = nullptr;
    HttpCommObject *m_commObject = nullptr;
};
