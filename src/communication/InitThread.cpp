/*
 * Turns each successful start-up reply into a signal carrying its body and its task. The task is
 * not sent along with the request: handleReply() recovers it from the reply's URL through the path
 * table, which both lookup methods scan. Failed replies end in the log, and some also in
 * netWorkError().
 */
#include "InitThread.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

namespace {

struct TaskPath
{
    InitThread::InitThread_Task task;
    const char *path;
};

// Each path and each task stands here once, so the lookups work in both directions and the order
// of the rows does not matter. A new task needs a row here, or its reply is dropped.
const TaskPath kTaskPaths[] = {
    {InitThread::Task_BusinessTypes, "/kx_nqp_deliver/tcOrderExpressType/f00"},
    {InitThread::Task_ExtraCards, "/kx_nqp_deliver/sendOrderWaybill/f62"},
    {InitThread::Task_CommitErrorTY, "/kx_nqp_deliver/sendOrderWaybill/f51/TY"},
    {InitThread::Task_ImportErrorTY, "/kx_nqp_deliver/sendOrderWaybill/f52/TY"},
    {InitThread::Task_ImportTemplates, "/kx_nqp_sysbar/tiOrderModelChange/f02"},
    {InitThread::Task_MonthlyCards, "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50"},
    {InitThread::Task_AddressBook, "/kx_nqp_sysbar/tiUserAddress/f62"},
    {InitThread::Task_PrintTemplates, "/kx_nqp_sysbar/tiOrderDefaultSetting/f30"},
    {InitThread::Task_HsrAuthorizations, "/kx_nqp_deliver/tcOrderExpressType/f30"},
    {InitThread::Task_HsrDeadlines, "/kx_nqp_deliver/tcOrderExpressType/f20"},
    {InitThread::Task_BusinessConfig, "/kx_nqp_toolbox/toolBoxService/f21"},
    {InitThread::Task_Departments, "/kx_nqp_authority/dept/f00"},
    {InitThread::Task_AddressF70, "/kx_nqp_sysbar/tiUserAddress/f70"},
    {InitThread::Task_WarmZones, "/kx_nqp_deliver/sendOrderWaybill/f150"},
    {InitThread::Task_Countries, "/kx_nqp_sysbar/tcCountry/f00/1/1000"},
    {InitThread::Task_Currencies, "/kx_nqp_deliver/tcOrderExpressType/f50"},
    {InitThread::Task_CommitErrorOUT, "/kx_nqp_deliver/sendOrderWaybill/f51/OUT"},
    {InitThread::Task_ImportErrorOUT, "/kx_nqp_deliver/sendOrderWaybill/f52/OUT"},
    {InitThread::Task_CloudTemplates, "/kx_nqp_sysbar/tiOrderDefaultSetting/f50"},
    {InitThread::Task_DefaultOrderSettings, "/kx_nqp_deliver/sendOrderWaybill/f71"},
};

} // namespace

// Registering the type under its qualified name lets initFinishFinished() cross threads through a
// queued connection, which must copy the argument.
InitThread::InitThread(QObject *parent) : RequestQueueThread(parent)
{
    qRegisterMetaType<InitThread::InitThread_Task>("InitThread::InitThread_Task");
}

InitThread::~InitThread() = default;

// The whole path must match, case included: "/kx_nqp_deliver/sendOrderWaybill/f51" without its
// "/TY" or "/OUT" gives Task_None.
InitThread::InitThread_Task InitThread::taskForPath(const QString &path)
{
    for (const TaskPath &row : kTaskPaths)
        if (path == QLatin1String(row.path))
            return row.task;
    return Task_None;
}

QString InitThread::pathForTask(InitThread_Task task)
{
    for (const TaskPath &row : kTaskPaths)
        if (row.task == task)
            return QString::fromLatin1(row.path);
    return QString();
}

void InitThread::handleReply(const QueuedReply &reply)
{
    // Tested before the error code, so a time-out is only logged and emits no netWorkError(),
    // whatever error the reply also carries.
    if (reply.timedOut) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("请求超时!"));
        return;
    }
    if (reply.error != QNetworkReply::NoError) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("网络异常，") + reply.errorText);
        emit netWorkError(reply.errorText);
        return;
    }
    if (!reply.jsonBody) {
        const QString text = QStringLiteral("响应数据无效：") + ClientLog::loggableUrl(reply.url);
        CLIENT_LOG("错误", "窗口主体", text);
        emit netWorkError(text);
        return;
    }
    // The task is the reply's URL with the gateway base removed.
    QString rest = reply.url.toString();
    // What remains must start with the slash of the table's paths, so the base has to come without
    // a trailing one. Base plus "/kx_nqp_sysbar/tcCountry/f00/1/1000" leaves the path of
    // Task_Countries.
    rest.remove(GlobalData::hostUrl(), Qt::CaseSensitive);
    const InitThread_Task task = taskForPath(rest);
    // A reply whose path is not in the table is dropped without a signal or a log line.
    if (task != Task_None)
        emit initFinishFinished(reply.body, task);
}
