#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A local socket in front of a scheduler's (CupsScheduler::socket()): every
// connection made to it is passed on to the scheduler, byte for byte, on a
// thread of the relay's own, so that a test can make the print server stop
// answering as a real one does:
// - silent: new connections are taken and read, and never answered;
// - an answer lost on the way: the next requests of one IPP operation go to
//   the scheduler, which acts on them, and its answers are dropped (the
//   connection stays open and silent);
// - onRequest sees each request's operation before it is passed on (to stop
//   the scheduler's process at the right request, say).
// Point CUPS_SERVER at socket() before the first request of the process:
// the client library keeps the server each thread first asked.
class SchedulerRelay
{
public:
    explicit SchedulerRelay(QString target);
    ~SchedulerRelay();
    SchedulerRelay(const SchedulerRelay &) = delete;
    SchedulerRelay &operator=(const SchedulerRelay &) = delete;

    // Listens at `path`; empty when it does, else why not.
    QString start(const QString &path);
    QString socket() const { return m_path; }

    void setSilent(bool silent) { m_silent = silent; }
    // The answers to the next `count` requests of IPP operation `operation`
    // are dropped.
    void loseAnswers(int operation, int count);
    // Requests of the operation passed on (or held) so far.
    int requests(int operation) const;
    // Called on the relay's thread with each request's operation and its
    // number among those of that operation (from 1), before it goes on.
    void setOnRequest(std::function<void(int operation, int number)> onRequest);

private:
    struct State;
    void serve();

    QString m_target;
    QString m_path;
    int m_listen = -1;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<State> m_state;
    std::thread m_thread;
};
