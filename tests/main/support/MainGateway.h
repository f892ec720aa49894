#pragma once

#include "MainFixtures.h"
#include "GatewayTestSupport.h"

// A TLS sandbox gateway on a free port; config.json of the application folder
// names it as the gateway and trusts its certificate.
inline bool startGateway(SandboxGateway &gateway, TestAppDir &app, bool trust = true)
{
    return startTestGateway(gateway, app.path(), true, trust);
}
