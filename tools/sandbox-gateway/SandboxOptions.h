#pragma once

#include <QString>

class SandboxGateway;

// The program's fault switches, each from one command-line value; false with
// the reason in *error when the value cannot be read (nothing is changed).
//
// "<area>:<switch>" sets the boolean state(area)[switch] to true: the modes
// the routes of that area read (routes/<Area>.cpp lists them).
bool sandboxApplyFaultMode(SandboxGateway &gateway, const QString &value, QString *error);
// "<path>=lost" answers no request of that path (the route acts, then the
// connection closes without a reply); "<path>=hold:<ms>" holds each reply
// that long; "<path>=late:<ms>" acts on each request that long after it came
// (past the client's time-out, the client gone) and answers then.
bool sandboxApplyPathFault(SandboxGateway &gateway, const QString &value, QString *error);
