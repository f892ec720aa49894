#pragma once

// For tests that link the sandbox gateway and the request object: the run
// hears the gateway's time, as its login does.

#include "SandboxGateway.h"
#include "communication/GatewayClock.h"
#include "communication/HttpCommObject.h"

// One answer of the gateway heard, as at the login: the client knows the
// gateway's time (GatewayClock) by its Date header. False when the request
// failed.
inline bool hearTestGateway(SandboxGateway &gateway)
{
    HttpCommObject login;
    return login.sendRequestSync(gateway.url(QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12")),
                                 QByteArray(), false)
               == HttpCommObject::Done
           && GatewayClock::isKnown();
}
