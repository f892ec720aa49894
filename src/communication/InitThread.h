#pragma once

#include "RequestQueueThread.h"

// Runs the start-up downloads of the main window and reports every successful
// reply at once with the start-up task its path belongs to.
class InitThread : public RequestQueueThread
{
    Q_OBJECT
public:
    enum InitThread_Task {
        Task_None = 0,
        Task_BusinessTypes = 1,       // /kx_nqp_deliver/tcOrderExpressType/f00
        Task_ExtraCards = 2,          // /kx_nqp_deliver/sendOrderWaybill/f62
        Task_CommitErrorTY = 3,       // /kx_nqp_deliver/sendOrderWaybill/f51/TY
        Task_ImportErrorTY = 4,       // /kx_nqp_deliver/sendOrderWaybill/f52/TY
        Task_ImportTemplates = 5,     // /kx_nqp_sysbar/tiOrderModelChange/f02
        Task_MonthlyCards = 6,        // /kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50
        Task_AddressBook = 7,         // /kx_nqp_sysbar/tiUserAddress/f62
        Task_PrintTemplates = 8,      // /kx_nqp_sysbar/tiOrderDefaultSetting/f30
        Task_HsrAuthorizations = 9,   // /kx_nqp_deliver/tcOrderExpressType/f30
        Task_HsrDeadlines = 10,       // /kx_nqp_deliver/tcOrderExpressType/f20
        Task_BusinessConfig = 12,     // /kx_nqp_toolbox/toolBoxService/f21
        Task_Departments = 14,        // /kx_nqp_authority/dept/f00
        Task_AddressF70 = 15,         // /kx_nqp_sysbar/tiUserAddress/f70
        Task_WarmZones = 16,          // /kx_nqp_deliver/sendOrderWaybill/f150
        Task_Countries = 17,          // /kx_nqp_sysbar/tcCountry/f00/1/1000
        Task_Currencies = 18,         // /kx_nqp_deliver/tcOrderExpressType/f50
        Task_CommitErrorOUT = 19,     // /kx_nqp_deliver/sendOrderWaybill/f51/OUT
        Task_ImportErrorOUT = 20,     // /kx_nqp_deliver/sendOrderWaybill/f52/OUT
        Task_CloudTemplates = 21,     // /kx_nqp_sysbar/tiOrderDefaultSetting/f50
        Task_DefaultOrderSettings = 22 // /kx_nqp_deliver/sendOrderWaybill/f71
    };
    Q_ENUM(InitThread_Task)

    explicit InitThread(QObject *parent = nullptr);
    ~InitThread() override;

    // The one table of start-up paths: the task of a path below the gateway
    // base URL (Task_None when unknown), and the path of a task ("" for
    // Task_None and unused numbers).
    static InitThread_Task taskForPath(const QString &path);
    static QString pathForTask(InitThread_Task task);

signals:
    void netWorkError(const QString &text);
    void initFinishFinished(const QByteArray &body, InitThread::InitThread_Task task);

protected:
    void handleReply(const QueuedReply &reply) override;
};
Q_DECLARE_METATYPE(InitThread::InitThread_Task)
