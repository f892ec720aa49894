#include "Controller.h"

#include <QThread>

#include "AddressBookUploader.h"
#include "SyncDataAddressBook.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"

namespace {
constexpr unsigned long kStopWaitMs = 3000;
// How long the end of a session waits for the upload's pages out.
constexpr int kUploadDrainMs = 1000;

void joinThread(QThread *thread, const QString &text)
{
    thread->quit();
    if (!thread->wait(kStopWaitMs)) {
        // The thread is never cut off while it writes the user's file.
        CLIENT_LOG("运行", "通讯录", text);
        thread->wait();
    }
}
} // namespace

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::~Controller()
{
    if (!thread)
        return;
    GlobalData *data = GlobalData::instance();
    if (data->addressSyncWorker == worker)
        data->addressSyncWorker = nullptr;
    if (data->addressUploader == upload)
        data->addressUploader = nullptr;
    if (data->addressBookController == this)
        data->addressBookController = nullptr;
    worker->requestStop();
    upload->requestStop();
    // A page the gateway is answering keeps its ids, else the next session
    // would send its entries again; a page that hangs is given up.
    AddressBookUploader *uploader = upload;
    QMetaObject::invokeMethod(
        uploader, [uploader] { uploader->drain(kUploadDrainMs); }, Qt::BlockingQueuedConnection);
    emit stop();
    joinThread(uploadThread, QStringLiteral("等待通讯录上传线程结束..."));
    joinThread(thread, QStringLiteral("等待通讯录同步线程结束..."));
    delete uploadThread;
    delete thread;
}

void Controller::startWork(DatabaseOperator *database)
{
    if (thread)
        return;
    // Pages an earlier session left out (its end, a killed program) got no
    // answer: their entries wait for this session's first synchronisation.
    if (database && database->settleUploadsOut() < 0)
        CLIENT_LOG("错误", "通讯录", QStringLiteral("更新本地数据失败!"));
    thread = new QThread;
    worker = new CSyncDataAddressBook(database);
    uploadThread = new QThread;
    upload = new AddressBookUploader(database);
    GlobalData *data = GlobalData::instance();
    data->addressSyncWorker = worker;
    data->addressUploader = upload;
    data->addressBookController = this;
    if (!data->hooks.syncWorkerBusy)
        data->hooks.syncWorkerBusy = [](CSyncDataAddressBook *w) { return w->isBusy(); };
    worker->moveToThread(thread);
    upload->moveToThread(uploadThread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(uploadThread, &QThread::finished, upload, &QObject::deleteLater);
    connect(this, &Controller::start, worker, &CSyncDataAddressBook::doWork);
    connect(this, &Controller::stop, worker, &CSyncDataAddressBook::stopWork);
    connect(this, &Controller::start, upload, &AddressBookUploader::doWork);
    connect(this, &Controller::stop, upload, &AddressBookUploader::stopWork);
    // Entries sent without an answer wait for a synchronisation run, which
    // starts soon; what it finds the gateway does not hold goes again.
    connect(upload, &AddressBookUploader::unansweredLeft, worker,
            &CSyncDataAddressBook::requestRun);
    connect(worker, &CSyncDataAddressBook::uploadsReleased, upload,
            &AddressBookUploader::startCycle);
    // Told once a time entries are held so; the pages show how many are.
    connect(upload, &AddressBookUploader::atGatewayLeft, this, &Controller::uploadsAtGateway,
            Qt::QueuedConnection);
    connect(worker, &CSyncDataAddressBook::uploadsAtGateway, this, &Controller::uploadsAtGateway,
            Qt::QueuedConnection);
    connect(worker, &CSyncDataAddressBook::runRefused, this,
            [this](const QString &reason) { pendingRefusal = reason; }, Qt::QueuedConnection);
    connect(worker, &CSyncDataAddressBook::runEnded, this, [this](bool complete, int withoutId) {
        syncOutcome = complete ? 0 : 1;
        syncWithoutId = withoutId;
        syncRefusal = complete ? QString() : pendingRefusal;
        pendingRefusal.clear();
        emit syncRunEnded(complete, withoutId);
    }, Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    uploadThread->start(QThread::InheritPriority);
    emit start();
}

bool Controller::lastSyncRun(bool &complete, int &withoutId) const
{
    if (syncOutcome < 0)
        return false;
    complete = syncOutcome == 0;
    withoutId = syncWithoutId;
    return true;
}

void Controller::requestSyncRun()
{
    if (worker)
        QMetaObject::invokeMethod(worker, &CSyncDataAddressBook::requestRun, Qt::QueuedConnection);
}
