/*
 * Decides whether a run may start on a printer, by opening it and reading its status and
 * attributes in one bounded SpoolerCall. The call only fills a shared Reading; the verdict is
 * drawn from it afterwards on the calling thread. The checks go from no answer, through not opened
 * and not read, to the printer's own state, and the first that applies returns. A Result that
 * leaves early with no flag set means not ready, for a reason found only in the log, if there.
 */
#include "PrinterCheck.h"

#include "common/ClientLog.h"
#include "platform/PrinterStatus.h"
#include "platform/SpoolerCall.h"

#include <memory>

namespace {

constexpr quint32 kPrinterInfoBytes = 8192;

struct Reading
{
    bool opened = false;
    bool read = false;
    quint32 error = SpoolerBits::ERROR_SUCCESS;
    SpoolerPrinterInfo info;
};

} // namespace

QString PrinterCheck::noAnswerText(Wording wording)
{
    return said(wording, "PrinterCheck",
                QT_TRANSLATE_NOOP("PrinterCheck", "打印服务器无应答，请检查打印服务器或网络后重试！"));
}

PrinterCheck::Result PrinterCheck::beforeRun(const QString &printerName)
{
    using namespace SpoolerBits;
    PrinterStatus *spooler = PrinterStatus::instance();
    // Held by both sides, so a call that outlasts the wait still writes into live memory.
    const auto reading = std::make_shared<Reading>();
    const bool ended = SpoolerCall::run(
        [spooler, printerName, reading] {
            SpoolerHandle handle = 0;
            // A failed open returns with opened still false and leaves no handle to close.
            if (!spooler->open(printerName, &handle)) {
                reading->error = spooler->lastError();
                return;
            }
            reading->opened = true;
            quint32 needed = 0;
            reading->read = spooler->printerInfo(handle, kPrinterInfoBytes, &reading->info, &needed);
            // The error is taken before close(), which is a further spooler call and could replace
            // it.
            reading->error = reading->read ? ERROR_SUCCESS : spooler->lastError();
            spooler->close(handle);
        },
        2 * PrinterStatus::requestBoundMs() + 2000);

    Result result;
    // The order of the two tests matters: when the call has not ended, reading may still be
    // written to and must not be looked at.
    if (!ended || reading->error == ERROR_TIMEOUT) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印机操作] 打印服务器无应答，打印机：") + printerName);
        result.unanswered = true;
        return result;
    }
    if (!reading->opened) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印机操作] 打印机打开错误！"));
        return result;
    }
    if (!reading->read) {
        // A buffer that is too small still shows that the printer opened and replied, so the run
        // goes ahead with a warning, its status unchecked. Any other read error means not ready.
        if (reading->error != ERROR_INSUFFICIENT_BUFFER)
            return result;
        CLIENT_LOG(QStringLiteral("警告"), LogModule::kPrint,
                   QStringLiteral("[打印机操作] 获取不到打印机相关信息!"));
        result.ready = true;
        return result;
    }
    const SpoolerPrinterInfo &info = reading->info;
    // The whole status word is compared: paused with another bit passes.
    if (info.status == PRINTER_STATUS_PAUSED) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PAUSED"));
        return result;
    }
    // Also compared as a whole word, so pending deletion together with another status bit passes.
    if (info.status == PRINTER_STATUS_PENDING_DELETION) {
        CLIENT_LOG(
            LogLevel::kError, LogModule::kPrint,
            QStringLiteral("[打印机操作] 获取打印机失败，状态： PRINTER_STATUS_PENDING_DELETION"));
        return result;
    }
    // Unlike the status, this is a bit test: offline is found whatever other attributes are set.
    if (info.attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印机操作] 打印机处于离线状态！"));
        result.offline = true;
        return result;
    }
    result.ready = true;
    return result;
}
