// The print run of the print dialog: printer check, route labels, template
// settings, batches of 50 orders through the printer of the template type,
// the book-keeping of every printed waybill and the run's records.

#include "PrintBillDialog.h"

#include "CBasePrinter.h"
#include "PrinterFactory.h"
#include "printdata/RouteLabelFetcher.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/PrinterStatus.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

const QString kModule = QStringLiteral("打印发货");
const QString kRun = QStringLiteral("运行");
const QString kError = QStringLiteral("错误");
constexpr quint32 kPrinterInfoBytes = 8192;
constexpr int kUploadDelayMs = 500;

} // namespace

void PrintBillDialog::onPrintClicked()
{
    // Events run while a run prints: a second press (or a page's call) then
    // must not start a run inside the running one.
    if (m_running) {
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印操作] 正在打印，本次打印请求已忽略！"));
        return;
    }
    const QPointer<PrintBillDialog> alive(this);
    m_running = true;
    m_printButton->setEnabled(false);
    const bool completed = runPrint(alive);
    if (!alive) {
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印操作] 打印窗口已关闭，打印中止！"));
        return;
    }
    m_running = false;
    // A completed run leaves the button down: the dialog is about to close.
    if (!completed)
        m_printButton->setEnabled(true);
}

bool PrintBillDialog::processPendingEvents(const QPointer<PrintBillDialog> &dialog)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !dialog.isNull();
}

bool PrintBillDialog::runPrint(const QPointer<PrintBillDialog> &alive)
{
    const bool rotate180 = m_rotateButton->isChecked();
    GlobalData::instance()->printerCheckEnabled = m_checkStatusBox->isChecked();
    m_printerName = m_printerCombo->currentText();

    const int templateId = m_templateCombo->currentData().toInt();
    if (templateId < 1)
        return false;

    if (!checkPrinterReady(m_printerName)) {
        showTip(m_printButton, QStringLiteral("连接打印机失败， 请检查打印机是否正常工作!"));
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印机操作] 连接打印机失败！"));
        return false;
    }

    // The route fetch waits for its replies in an event loop of its own.
    const bool sessionValid = ensureRouteInfo();
    if (!alive)
        return false;
    if (!sessionValid) {
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印操作] 登录已失效，打印取消！"));
        return false;
    }

    const DatabaseOperator::Rows templates =
        m_database ? m_database->printTemplateSettings(templateId) : DatabaseOperator::Rows();
    if (templates.isEmpty()) {
        CLIENT_LOG(kError, kModule,
                   QStringLiteral("[打印操作] 获取面单模板失败，模板：%1").arg(templateId));
        return false;
    }
    const QList<QVariant> &settings = templates.first();
    const int templateType = settings.value(0).toString().toInt();
    m_labelData.printCustom2nd = settings.value(3).toString();
    m_labelData.printCustom3rd = settings.value(4).toString();
    CLIENT_LOG(kRun, kModule,
               QStringLiteral("[打印操作] 获取面单打印类型：") + QString::number(templateType));
    m_labelData.billRemark = settings.value(2).toString();

    const printrun::BusinessSwitches business = printrun::businessSwitches(
        GlobalData::instance()->businessConfig(), GlobalData::instance()->hasFeature(4));
    m_labelData.isLogo = business.isLogo;
    m_isPrintInvoice = business.isPrintInvoice;

    QBitArray bits;
    readHideBits(settings.value(1).toByteArray(), bits);
    if (bits.size() < printrun::kHideBitCount)
        bits.resize(printrun::kHideBitCount);
    m_labelData.hideBits = bits;

    PrintRunRecord run;
    run.printTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    run.history.printTime = run.printTime;

    QSet<bool> printed;
    const QList<printrun::Batch> batches = printrun::batches(m_seqIds.size());
    for (int b = 0; b < batches.size(); ++b) {
        if (b > 0 && !processPendingEvents(alive))
            return false;
        printed.insert(printOrders(batches.at(b).first, batches.at(b).last, templateType,
                                   business.traceable, rotate180, &run));
        if (!alive)
            return false;
    }
    if (printed.size() == 1 && !*printed.cbegin()) {
        showTip(m_printButton,
                QStringLiteral("选择的面单类型不支持所选订单的打印，请调整后再试！"));
        CLIENT_LOG(kError, kModule,
                   QStringLiteral("[打印操作] 选择的面单类型不支持所选订单的打印！"));
        return false;
    }

    printrun::completeHistory(run.history);
    if (m_database) {
        m_database->insertPrintHistory(run.history);
        m_database->insertPrintChecks(run.checks);
    }
    QTimer::singleShot(kUploadDelayMs, this, &PrintBillDialog::slotUploadFinished);

    const QString summary = printrun::summaryText(counters);
    CLIENT_LOG(kRun, kModule, summary);
    if (m_database)
        m_database->appendDbLog(summary);
    statistical_recorder::instance()->setPrintBillType(templateType);
    return true;
}

bool PrintBillDialog::printOrders(int first, int last, int templateType, bool traceable,
                                  bool rotate180, PrintRunRecord *run)
{
    // Events run between labels and between the orders read here, and may
    // delete the dialog: nothing below may need it once `alive` is null. The
    // labels printed until then are booked all the same.
    const QPointer<PrintBillDialog> alive(this);
    QList<LabelPrintData> labels;
    QList<bool> crossBorder;
    for (int i = first; i < last && i < m_seqIds.size(); ++i) {
        if (i > first && !processPendingEvents(alive))
            return false;
        PrintOrderRow row;
        if (!m_database || !m_database->loadPrintOrder(m_tableName, m_seqIds.at(i), row))
            continue;
        const printrun::LabelPlan plan = printrun::labelPlan(row);
        if (printrun::skipsOrder(templateType, plan))
            continue;
        const int flow = row.number(QStringLiteral("waybill_order_flow"));
        LabelPrintData mainLabel;
        for (int k = 0; k < plan.labelCount(); ++k) {
            const bool isMain = k == plan.mainIndex();
            bool traceRequested = traceable && isMain;
            bool withInvoice = m_isPrintInvoice && isMain && flow != 0;
            LabelPrintData data =
                buildPrintData(row, k, plan.hasSignBack, &traceRequested, &withInvoice, run);
            if (isMain)
                mainLabel = data;
            labels << data;
            crossBorder << printrun::isCrossBorder(templateType, flow);
        }
        if (traceable)
            m_trace.append({printrun::traceInfo(mainLabel)});
    }

    QList<PrintRecord> records;
    records.reserve(labels.size());
    for (int j = 0; j < labels.size(); ++j) {
        PrintRecord record;
        record.load(labels.at(j), crossBorder.at(j));
        records << record;
    }
    if (records.isEmpty())
        return false;

    CLIENT_LOG(kRun, kModule, QStringLiteral("开始打印"));
    std::unique_ptr<ns_print::CBasePrinter> printer(
        ns_print::createPrinter(m_printerName, templateType));
    CLIENT_LOG(kRun, kModule, QStringLiteral("创建信息完毕"));
    if (!printer)
        return false;
    const QPointer<DatabaseOperator> database(m_database);
    const QString tableName = m_tableName;
    printer->printOnA4 = m_labelData.hideBits.testBit(printrun::kPrintOnA4Bit);
    printer->setBetweenLabels([alive] { return processPendingEvents(alive); });
    CLIENT_LOG(kRun, kModule, QStringLiteral("开始检查打印机"));
    if (printer->checkPrinterStatus() && alive)
        printer->print(records, rotate180);
    const QVector<QString> printedWaybills = printer->printedWaybills();
    for (int k = 0; k < printedWaybills.size(); ++k) {
        if (k > 0 && alive)
            processPendingEvents(alive);
        printrun::recordPrintedWaybill(database, tableName,
                                       QString(printedWaybills.at(k)).remove(QLatin1Char(' ')));
    }
    if (!alive)
        return false;
    counters.add(printer->printCounts);
    return true;
}

void PrintBillDialog::updatePrintStatus(const QString &waybillNo)
{
    printrun::recordPrintedWaybill(m_database, m_tableName, waybillNo);
}

bool PrintBillDialog::checkPrinterReady(const QString &printerName)
{
    using namespace SpoolerBits;
    PrinterStatus *spooler = PrinterStatus::instance();
    SpoolerHandle handle = 0;
    if (!spooler->open(printerName, &handle)) {
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印机操作] 打印机打开错误！"));
        return false;
    }
    SpoolerPrinterInfo info;
    quint32 needed = 0;
    const bool read = spooler->printerInfo(handle, kPrinterInfoBytes, &info, &needed);
    const quint32 error = read ? ERROR_SUCCESS : spooler->lastError();
    spooler->close(handle);

    if (!read) {
        if (error != ERROR_INSUFFICIENT_BUFFER)
            return false;
        CLIENT_LOG(QStringLiteral("警告"), kModule,
                   QStringLiteral("[打印机操作] 获取不到打印机相关信息!"));
        return true;
    }
    // The whole status word is compared: paused with another bit passes.
    if (info.status == PRINTER_STATUS_PAUSED) {
        CLIENT_LOG(kError, kModule,
                   QStringLiteral("[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PAUSED"));
        return false;
    }
    if (info.status == PRINTER_STATUS_PENDING_DELETION) {
        CLIENT_LOG(kError, kModule,
                   QStringLiteral(
                       "[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PENDING_DELETION"));
        return false;
    }
    if (info.attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) {
        CLIENT_LOG(kError, kModule, QStringLiteral("[打印机操作] 打印机处于离线状态！"));
        showTip(m_printButton, QStringLiteral("打印机脱机状态, 请检查后重试!!"));
        return false;
    }
    return true;
}

void PrintBillDialog::readHideBits(const QByteArray &blob, QBitArray &bits)
{
    bits = printrun::readHideBits(blob);
}

bool PrintBillDialog::ensureRouteInfo()
{
    RouteLabelFetcher fetcher(m_database, m_commObject, m_tableName);
    return fetcher.ensureRouteInfo(m_seqIds) != RouteLabelFetcher::Outcome::SessionInvalid;
}

LabelPrintData PrintBillDialog::buildPrintData(const PrintOrderRow &row, int labelIndex,
                                               bool hasSignBack, bool *traceabilityRequested,
                                               bool *withInvoice, PrintRunRecord *run)
{
    return buildLabelPrintData(m_labelData, row, labelIndex, hasSignBack, traceabilityRequested,
                               withInvoice, run);
}

void PrintBillDialog::slotUploadFinished()
{
    // The timer of an earlier run may fire while another run prints: the
    // report waits until that run has ended.
    if (m_running) {
        QTimer::singleShot(kUploadDelayMs, this, &PrintBillDialog::slotUploadFinished);
        return;
    }
    // Without records there is nothing to report: the run ends here.
    if (!m_trace.start())
        accept();
}

void PrintBillDialog::slotTraceabilityFinished()
{
    accept();
}
