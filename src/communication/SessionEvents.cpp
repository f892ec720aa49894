/*
 * Passes on an invalid session as a signal, through one shared object created on first use.
 */
#include "SessionEvents.h"

SessionEvents *SessionEvents::instance()
{
    static SessionEvents *events = new SessionEvents;
    return events;
}

bool SessionEvents::reportSessionInvalid()
{
    if (!isSessionActive())
        return false;
    emit sessionInvalid();
    return true;
}
