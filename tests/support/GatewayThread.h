#pragma once

// For tests that link the sandbox gateway: the gateway on a thread of its
// own. Where the client blocks its GUI thread while a worker waits for a
// request out (the end of a session waits briefly for the replies of the
// uploads out), a gateway on the test's thread could not answer meanwhile;
// this one does, as the real gateway would.

#include <QObject>
#include <QThread>
#include <memory>
#include <type_traits>
#include <utility>

#include "SandboxGateway.h"

class GatewayThread
{
public:
    GatewayThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        call([](SandboxGateway &) {});
    }

    ~GatewayThread()
    {
        QThread *home = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_context,
            [this, home] {
                m_gateway.reset();
                m_context.moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    GatewayThread(const GatewayThread &) = delete;
    GatewayThread &operator=(const GatewayThread &) = delete;

    // Runs f(gateway) on the gateway's thread and returns what it returns;
    // the only way a test touches the gateway.
    template <typename F>
    auto call(F f) -> decltype(f(std::declval<SandboxGateway &>()))
    {
        using Result = decltype(f(std::declval<SandboxGateway &>()));
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                &m_context, [this, &f] { f(gateway()); }, Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(
                &m_context, [this, &f, &result] { result = f(gateway()); },
                Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    // Made on the gateway's thread, at the first call.
    SandboxGateway &gateway()
    {
        if (!m_gateway)
            m_gateway = std::make_unique<SandboxGateway>();
        return *m_gateway;
    }

    QThread m_thread;
    QObject m_context; // lives on m_thread: the calls run there
    std::unique_ptr<SandboxGateway> m_gateway;
};
