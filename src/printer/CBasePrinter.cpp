/*
 * Keeps the books of one print batch: checks the queue, tells label kinds apart and turns the page
 * jobs noted on the way into one result per label. Jobs gather in noteJob until recordPrintResult
 * takes them for the label just finished. A label's jobs must therefore be noted, and its invoice
 * page (kind 3) recorded, before the label itself is recorded. A refused or unanswered job makes
 * betweenLabels return false, which ends the batch.
 */
#include "CBasePrinter.h"

#include "CPrinter.h"
#include "PrintRecord.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"

#include <QPrinter>
#include <QThread>

#include <utility>

namespace ns_print {

namespace {

// One pause function is shared by all printers of the process, so a replacement stays in force
// until it is set again.
CBasePrinter::PauseFn &retryPause()
{
    static CBasePrinter::PauseFn pause;
    return pause;
}

void pauseFor(int ms)
{
    if (retryPause())
        retryPause()(ms);
    else
        QThread::msleep(ulong(ms));
}

} // namespace

CBasePrinter::CBasePrinter(const QString &printerName)
{
    // Only these four kinds get an entry. recordPrintResult looks a kind up without inserting it,
    // which is what keeps kind 4 out of the counts.
    for (int kind = 0; kind <= 3; ++kind)
        printCounts.insert(kind, QVector<int>{0, 0});
    m_device = new CPrinter(printerName);
    // m_labelResults grows only when a label is recorded, so here it is still the index of the
    // label in progress. With two labels recorded and m_jobLabels at 2, the job is reported as
    // carrying labels 2 and 3.
    m_device->setOnJobGoing([this](const CPrinter::SpooledJob &job) {
        if (m_onJobGoing)
            m_onJobGoing(m_labelResults, m_jobLabels, m_labelJobs, job);
    });
}

void CBasePrinter::setCrossBorderPages(CrossBorderPage waybill, CrossBorderPage invoice)
{
    // An empty function brings the default drawing back.
    m_crossBorderWaybill = std::move(waybill);
    m_crossBorderInvoice = std::move(invoice);
}

bool CBasePrinter::printCrossBorderWaybill(PrintRecord &record, bool rotate180)
{
    if (m_crossBorderWaybill)
        return m_crossBorderWaybill(*this, record, rotate180);
    return m_device && drawInternationalWaybill(m_device->printer(), record, rotate180);
}

bool CBasePrinter::printCrossBorderInvoice(PrintRecord &record, bool rotate180)
{
    if (m_crossBorderInvoice)
        return m_crossBorderInvoice(*this, record, rotate180);
    return m_device && drawInvoice(m_device->printer(), record, rotate180);
}

CBasePrinter::~CBasePrinter()
{
    delete m_device;
}

void CBasePrinter::setRetryPause(PauseFn pause)
{
    retryPause() = std::move(pause);
}

bool CBasePrinter::checkPrinterStatus()
{
    if (!m_device)
        return false;
    CLIENT_LOG("运行", LogModule::kPrint, "[打印操作] 开始获取打印机状态...");
    bool ready = m_device->checkStatus();
    if (!ready) {
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[打印操作] 获取打印机状态失败, 失败信息： ")
                       + m_device->errorText());
        // A print server that did not answer is not asked again: the run
        // stops at this batch and says so (it would wait as long again).
        if (m_device->checkUnanswered())
            return false;
        for (int retry = 1; retry <= 2 && !ready; ++retry) {
            pauseFor(100);
            CLIENT_LOG(
                "运行", LogModule::kPrint,
                QStringLiteral("[打印操作] 尝试重新获取打印机状态，重试第 %1 次").arg(retry));
            ready = m_device->checkStatus();
            // A retry can go unanswered even though the first check was answered. This exit shows
            // no message box and ignores printerCheckEnabled.
            if (m_device->checkUnanswered())
                return false;
        }
        if (!ready && GlobalData::instance()->printerCheckEnabled) {
            message_box::information(nullptr, tr("错误提示"), m_device->errorText(), tr("取消"));
            return false;
        }
    }
    CLIENT_LOG("运行", LogModule::kPrint, "[打印机操作] 获取打印机状态成功！");
    return true;
}

int CBasePrinter::printKind(const PrintRecord &record) const
{
    if (record.waybillNo.isEmpty())
        return 4;
    // Other labels of a sign-back order carry a different caption and fall through to the mother
    // number test.
    if (record.isSignBackOrder && record.numberCaption == QStringLiteral("签回单号"))
        return 2;
    return record.motherWaybillNo.isEmpty() ? 0 : 1;
}

bool CBasePrinter::betweenLabels() const
{
    // Tested before the hook, so the hook is not run once the batch has to stop.
    if ((m_device && m_device->jobRefused()) || m_unanswered)
        return false;
    return !m_betweenLabels || m_betweenLabels();
}

void CBasePrinter::noteJob(const CPrinter::SpooledJob &job, CPrinter::JobResult result)
{
    if (result == CPrinter::JobResult::Unanswered) {
        // The first flag belongs to the current label and is cleared with its result; the second
        // lasts for the whole batch.
        m_labelUnanswered = true;
        m_unanswered = true;
    } else if (result != CPrinter::JobResult::Printed) {
        return; // it did not go: nothing of it to follow
    }
    m_labelJobs.append(job);
}

void CBasePrinter::recordPrintResult(int kind, bool success, const QString &waybillNo)
{
    // Null means nothing was refused yet. A record without a number is stored as empty but not
    // null, so a later refusal cannot overwrite the first.
    if (!success && m_refusedWaybill.isNull()
        && ((m_device && m_device->jobRefused()) || m_labelUnanswered))
        m_refusedWaybill = waybillNo.isNull() ? QStringLiteral("") : waybillNo;
    LabelResult label;
    if (kind == 3 && !success)
        m_labelInvoiceFailed = true;
    if (kind != 3) {
        // The label's result: its jobs are those noted since the last one.
        label.index = m_labelResults++;
        label.kind = kind;
        label.waybillNo = waybillNo;
        label.taken = success;
        label.unanswered = m_labelUnanswered;
        label.invoiceFailed = std::exchange(m_labelInvoiceFailed, false);
        // Taking the jobs leaves the list empty for the next label. If one A4 job carries two
        // records, the upper takes it and the lower, finding none, gets the same job. Only the
        // first job is shared, because a later one, such as an invoice page, belongs to the upper
        // label alone.
        label.jobs = std::exchange(m_labelJobs, {});
        // A label whose result follows another's without a job of its own
        // was on the same sheet (the lower half of an A4 sheet).
        if (label.jobs.isEmpty() && !m_lastLabelJobs.isEmpty())
            label.jobs = {m_lastLabelJobs.first()};
        else
            m_lastLabelJobs = label.jobs;
        m_labelUnanswered = false;
    }
    auto it = printCounts.find(kind);
    if (it != printCounts.end() && it->size() >= 2) {
        ++(*it)[0];
        if (success) {
            ++(*it)[1];
            if (m_onLabelPrinted && (kind == 0 || kind == 1))
                m_onLabelPrinted(kind, waybillNo);
            if (kind == 0) {
                m_printedWaybills.append(waybillNo);
                if (m_onMainPrinted)
                    m_onMainPrinted(waybillNo);
            }
        }
    }
    // Runs for failed labels and kind 4 too, when the counts already include this label.
    if (kind != 3 && m_onLabelResult)
        m_onLabelResult(label);
}

int CBasePrinter::totalCount() const
{
    // Invoice pages (kind 3) are left out: the totals count labels. A missing kind reads as 0.
    return printCounts.value(0).value(0) + printCounts.value(1).value(0)
           + printCounts.value(2).value(0);
}

int CBasePrinter::totalSuccessCount() const
{
    return printCounts.value(0).value(1) + printCounts.value(1).value(1)
           + printCounts.value(2).value(1);
}

int CBasePrinter::waybillFailureCount() const
{
    return printCounts.value(0).value(0) - printCounts.value(0).value(1);
}

int CBasePrinter::childFailureCount() const
{
    return printCounts.value(1).value(0) - printCounts.value(1).value(1);
}

int CBasePrinter::signBackFailureCount() const
{
    return printCounts.value(2).value(0) - printCounts.value(2).value(1);
}

} // namespace ns_print
