#include "Controller.h"

#include <QThread>

#include "SyncDataAddressBook.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"

namespace {
constexpr unsigned long kStopWaitMs = 3000;
}

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::~Controller()
{
    if (!thread)
        return;
    GlobalData *data = GlobalData::instance();
    if (data->addressSyncWorker == worker)
        data->addressSyncWorker = nullptr;
    worker->requestStop();
    emit stop();
    thread->quit();
    if (!thread->wait(kStopWaitMs)) {
        // The thread is never cut off while it writes the user's file.
        CLIENT_LOG("运行", "通讯录", QStringLiteral("等待通讯录同步线程结束..."));
        thread->wait();
    }
    delete thread;
}

void Controller::startWork(DatabaseOperator *database)
{
    if (thread)
        return;
    thread = new QThread;
    worker = new CSyncDataAddressBook(database);
    GlobalData *data = GlobalData::instance();
    data->addressSyncWorker = worker;
    if (!data->hooks.syncWorkerBusy)
        data->hooks.syncWorkerBusy = [](CSyncDataAddressBook *w) { return w->isBusy(); };
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &Controller::start, worker, &CSyncDataAddressBook::doWork);
    connect(this, &Controller::stop, worker, &CSyncDataAddressBook::stopWork);
    thread->start(QThread::InheritPriority);
    emit start();
}
