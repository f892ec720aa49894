#include "InitThread.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"

InitThread::InitThread(QObject *parent) : RequestQueueThread(parent)
{
    qRegisterMetaType<InitThread::InitThread_Task>("InitThread::InitThread_Task");
    m_tasks = {
        {QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f00"), Task_BusinessTypes},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f62"), Task_ExtraCards},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f51/TY"), Task_CommitErrorTY},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f52/TY"), Task_ImportErrorTY},
        {QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/f02"), Task_ImportTemplates},
        {QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50"), Task_MonthlyCards},
        {QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f62"), Task_AddressBook},
        {QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f30"), Task_PrintTemplates},
        {QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f30"), Task_HsrAuthorizations},
        {QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f20"), Task_HsrDeadlines},
        {QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21"), Task_BusinessConfig},
        {QStringLiteral("/kx_nqp_authority/dept/f00"), Task_Departments},
        {QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f70"), Task_AddressF70},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f150"), Task_WarmZones},
        {QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000"), Task_Countries},
        {QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f50"), Task_Currencies},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f51/OUT"), Task_CommitErrorOUT},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f52/OUT"), Task_ImportErrorOUT},
        {QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f50"), Task_CloudTemplates},
        {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f71"), Task_DefaultOrderSettings},
    };
}

InitThread::~InitThread() = default;

InitThread::InitThread_Task InitThread::taskForPath(const QString &path) const
{
    return m_tasks.value(path, Task_None);
}

QString InitThread::pathForTask(InitThread_Task task) const
{
    return task == Task_None ? QString() : m_tasks.key(task);
}

void InitThread::handleReply(const QueuedReply &reply)
{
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
    rest.remove(GlobalData::hostUrl(), Qt::CaseSensitive);
    const InitThread_Task task = taskForPath(rest);
    if (task != Task_None)
        emit initFinishFinished(reply.body, task);
}
