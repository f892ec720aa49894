#include "SpoolerCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

// Threads of their own: a server that does not answer holds one for a few
// seconds, and no other work of the program waits behind it.
QThreadPool &spoolerThreads()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(8);
        threads->setExpiryTimeout(30000);
        return threads;
    }();
    return *pool;
}

struct Waiting
{
    QMutex mutex;
    bool done = false;
    QEventLoop *loop = nullptr; // while the caller waits in it
};

} // namespace

namespace SpoolerCall {

bool onEventThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void start(std::function<void()> work)
{
    spoolerThreads().start(std::move(work));
}

bool run(std::function<void()> work, int boundMs)
{
    if (!onEventThread()) {
        work();
        return true;
    }
    auto waiting = std::make_shared<Waiting>();
    spoolerThreads().start([waiting, work = std::move(work)] {
        work();
        QMutexLocker lock(&waiting->mutex);
        waiting->done = true;
        if (waiting->loop)
            QMetaObject::invokeMethod(waiting->loop, "quit", Qt::QueuedConnection);
    });

    QEventLoop loop;
    {
        QMutexLocker lock(&waiting->mutex);
        if (waiting->done)
            return true;
        waiting->loop = &loop;
    }
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(boundMs);
    // The work may have ended between the check above and now: its quit is
    // queued for the loop and ends it at once.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QMutexLocker lock(&waiting->mutex);
    waiting->loop = nullptr;
    return waiting->done;
}

} // namespace SpoolerCall
