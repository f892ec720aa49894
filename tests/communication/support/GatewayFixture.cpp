/*
 * Resets the global data and session token around each fixture's life, and in between marks the
 * session active and starts the gateway.
 */
#include "GatewayFixture.h"
#include "GatewayTestSupport.h"

#include <QMutex>
#include <QMutexLocker>

#include "communication/SessionEvents.h"

GatewayFixture::GatewayFixture(bool trustCertificate, bool tls)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    // Stored, not asserted: a test checks isValid() first.
    m_valid = startTestGateway(m_gateway, m_appDir.path(), tls, trustCertificate);
}

GatewayFixture::~GatewayFixture()
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    forgetTestGateway(m_appDir);
}

