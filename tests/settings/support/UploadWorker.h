#pragma once

#include <QThread>

#include "common/GlobalData.h"
#include "settings/addressbook/AddressBookUploader.h"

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
