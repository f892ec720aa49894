#pragma once

#include <QObject>

class AddressBookUploader;
class CSyncDataAddressBook;
class DatabaseOperator;
class QThread;

// Owner of the address-book work of a session: the synchronisation with the
// gateway's copy and the upload of the entries waiting for it. The
// application manager creates it after each login, starts it, and deletes
// it when the session ends or the program exits. Each worker lives on a
// thread of its own.
class Controller : public QObject
{
    Q_OBJECT

public:
    explicit Controller(QObject *parent = nullptr);
    // Stops both workers and waits for their threads: a run under way is
    // dropped, but a page being written is finished first; entries not yet
    // answered keep waiting in the file.
    ~Controller() override;

    // Makes the workers' threads and starts the synchronisation and the
    // upload with the session's database.
    void startWork(DatabaseOperator *database);
    bool isStarted() const { return thread != nullptr; }
    CSyncDataAddressBook *syncWorker() const { return worker; }
    AddressBookUploader *uploader() const { return upload; }
    // How the last synchronisation ended; false before the first end.
    bool lastSyncRun(bool &complete, int &withoutId) const;
    // Why the user's file refused the last synchronisation, in the clerk's
    // words; empty when it did not (or for a failure of another kind).
    QString lastSyncRefusal() const { return syncRefusal; }
    // A synchronisation run soon (after the one under way): a request of a
    // page changed entries at the gateway and got no answer.
    void requestSyncRun();

signals:
    void start();
    void stop();
    // The synchronisation's runEnded(), on this object's thread.
    void syncRunEnded(bool complete, int withoutId);
    // Entries the gateway refused as present that no run found were held
    // as at the gateway (DatabaseOperator::uploadsAtGateway), on this
    // object's thread.
    void uploadsAtGateway();

private:
    QThread *thread = nullptr;
    CSyncDataAddressBook *worker = nullptr;
    QThread *uploadThread = nullptr;
    AddressBookUploader *upload = nullptr;
    int syncOutcome = -1; // -1 none yet, 0 complete, 1 unfinished
    int syncWithoutId = 0;
    QString pendingRefusal; // of the run under way (runRefused)
    QString syncRefusal;    // of the last run that ended
};
