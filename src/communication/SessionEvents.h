#pragma once

#include <QObject>
#include <atomic>

// Where the request layer reports that the gateway declared the session
// invalid ("errorCode" "09020102" on a failed reply). The application manager
// connects sessionInvalid() and clears the active flag while it handles the
// loss, so that further such replies change nothing until the next login.
class SessionEvents : public QObject
{
    Q_OBJECT
public:
    static SessionEvents *instance();

    bool isSessionActive() const { return m_active.load(); }
    void setSessionActive(bool active) { m_active.store(active); }

    // Emits sessionInvalid() when the session is active; returns whether it did.
    bool reportSessionInvalid();

signals:
    void sessionInvalid();

private:
    SessionEvents() = default;
    std::atomic_bool m_active{true};
};
