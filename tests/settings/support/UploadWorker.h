#pragma once

#include <QThread>

#include <QTest>
#include <memory>

#include "common/GlobalData.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"

// The session's upload of new address-book entries on a thread of its own,
// as the Controller runs it, without the synchronisation beside it.
class UploadWorker
{
public:
    explicit UploadWorker(DatabaseOperator *database, int timeoutMs = 0)
    {
        uploader = new AddressBookUploader(database);
        if (timeoutMs > 0)
            uploader->setTimeout(timeoutMs);
        uploader->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, uploader, &QObject::deleteLater);
        GlobalData::instance()->addressUploader = uploader;
        thread.start();
    }
    ~UploadWorker() { stop(); }

    void start() { QMetaObject::invokeMethod(uploader, &AddressBookUploader::doWork); }
    // As the Controller's destructor does it.
    void stop()
    {
        if (!thread.isRunning())
            return;
        if (GlobalData::instance()->addressUploader == uploader)
            GlobalData::instance()->addressUploader = nullptr;
        uploader->requestStop();
        QMetaObject::invokeMethod(uploader, &AddressBookUploader::stopWork);
        thread.quit();
        thread.wait();
    }

    QThread thread;
    AddressBookUploader *uploader = nullptr;
};

// A session's Controller (synchronisation and upload) started on the file,
// once its first synchronisation run has ended: later runs come only when
// the upload asks for one (or after 30 minutes). A test adds its rows then
// and kicks the upload. Null when the run did not end in time.
inline std::unique_ptr<Controller> startQuietController(DatabaseOperator *database)
{
    auto controller = std::make_unique<Controller>();
    controller->startWork(database);
    bool complete = false;
    int withoutId = 0;
    // A limit for a loaded machine under a sanitizer.
    if (!QTest::qWaitFor([&] { return controller->lastSyncRun(complete, withoutId); }, 60000)
        || !complete)
        return nullptr;
    return controller;
}
