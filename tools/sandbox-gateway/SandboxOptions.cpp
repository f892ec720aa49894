/*
 * Turns command-line fault values into gateway settings: a switch in an area's state, or a
 * SandboxFault set for a path. Each function checks the whole value before it touches the gateway.
 */
#include "SandboxOptions.h"

#include "SandboxGateway.h"

bool sandboxApplyFaultMode(SandboxGateway &gateway, const QString &value, QString *error)
{
    const int colon = value.indexOf(QLatin1Char(':'));
    // Without a colon, left(-1) returns the whole value; the empty name then causes the refusal.
    const QString area = value.left(colon).trimmed();
    const QString name = colon < 0 ? QString() : value.mid(colon + 1).trimmed();
    if (area.isEmpty() || name.isEmpty()) {
        *error = QStringLiteral("--fault-mode wants <area>:<switch>, not \"%1\"").arg(value);
        return false;
    }
    gateway.state(area)[name] = true;
    return true;
}

bool sandboxApplyPathFault(SandboxGateway &gateway, const QString &value, QString *error)
{
    // The last "=" divides, so a path may contain one: "/a=b=lost" means path "/a=b".
    const int eq = value.lastIndexOf(QLatin1Char('='));
    const QString path = value.left(eq).trimmed();
    const QString what = eq < 0 ? QString() : value.mid(eq + 1).trimmed();
    SandboxFault fault;
    bool ok = false;
    if (what == QLatin1String("lost")) {
        fault = SandboxFault::dropConnection();
        ok = true;
    } else if (what.startsWith(QLatin1String("hold:"))) {
        const int ms = what.mid(5).toInt(&ok);
        // Zero and negative times are refused like text that is no number.
        ok = ok && ms > 0;
        fault = SandboxFault::delay(ms);
    } else if (what.startsWith(QLatin1String("late:"))) {
        const int ms = what.mid(5).toInt(&ok);
        ok = ok && ms > 0;
        fault = SandboxFault::actLate(ms);
    }
    if (!ok || !path.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral(
                     "--fault wants <path>=lost, <path>=hold:<ms> or <path>=late:<ms>, not \"%1\"")
                     .arg(value);
        return false;
    }
    // times() was not called, so remaining is -1 and the fault applies until cleared.
    gateway.setFault(path, fault);
    return true;
}
