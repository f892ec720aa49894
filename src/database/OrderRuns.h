#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The runs that work through a set of orders for a while and let events run
// meanwhile: a print run, a submission with the print hand-off that follows
// it. Work that deletes or rewrites orders wholesale (the hourly purge) must
// not happen inside them: it asks to run when no run is active and, while one
// is, waits until the last one has ended.
class OrderRuns : public QObject
{
    Q_OBJECT

public:
    explicit OrderRuns(QObject *parent = nullptr) : QObject(parent) {}

    // One active run while it lives. Movable; a moved-from hold holds nothing.
    class Hold
    {
    public:
        Hold() = default;
        explicit Hold(OrderRuns *runs);
        ~Hold() { release(); }
        Hold(Hold &&other) noexcept : m_runs(other.m_runs) { other.m_runs = nullptr; }
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        // Ends the run now (nothing when it holds nothing).
        void release();
        bool holds() const { return !m_runs.isNull(); }

    private:
        QPointer<OrderRuns> m_runs;
    };

    bool busy() const { return m_active > 0; }
    int active() const { return m_active; }

    // Runs `call` at once when no run is active; otherwise keeps it until the
    // last active run has ended and runs it from the event loop right after
    // (unless another run has begun by then). A waiting call of the same key
    // is replaced: it runs once.
    void whenIdle(const QString &key, std::function<void()> call);
    int waitingCount() const { return m_waiting.size(); }

signals:
    // The last active run has ended.
    void idle();

private:
    void begin() { ++m_active; }
    void end();
    void runWaiting();

    int m_active = 0;
    QMap<QString, std::function<void()>> m_waiting;
};
