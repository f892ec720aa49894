#pragma once

#include <QObject>

class CSyncDataAddressBook;
class DatabaseOperator;
class QThread;

// Owner of the address-book synchronisation of a session: the application
// manager creates it after each login, starts it, and deletes it when the
// session ends. The worker lives on a thread of its own.
class Controller : public QObject
{
    Q_OBJECT

public:
    explicit Controller(QObject *parent = nullptr);
    // Stops the worker and waits for its thread: a run under way is dropped,
    // but a page being written is finished first.
    ~Controller() override;

    // Makes the worker's thread and starts the synchronisation with the
    // session's database.
    void startWork(DatabaseOperator *database);
    bool isStarted() const { return thread != nullptr; }
    CSyncDataAddressBook *syncWorker() const { return worker; }

signals:
    void start();
    void stop();

private:
    QThread *thread = nullptr;
    CSyncDataAddressBook *worker = nullptr;
};
