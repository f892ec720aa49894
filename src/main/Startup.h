#pragma once

// The process entry: crash handler, application object, configuration, codec,
// base translation, single-instance check, log handler, font, manager, event loop.
int runClient(int argc, char *argv[]);

// Called by the crash handler after it tried to write a dump: logs
// "Create dump file success" or "Create dump file failed" and returns the flag.
bool dumpCallback(const char *dumpFolder, const char *dumpId, void *context, bool succeeded);

// Name of the named mutex that keeps the client to one instance.
extern const char *const kSingleInstanceName;

class SingleInstance;

// How long past the end it noted a client that is ending may take to let the
// single-instance name go (its application object, its threads).
constexpr int kEndingGraceMs = 10000;
// How often a start that waits for an ending client looks at the lock.
constexpr int kEndingPollMs = 200;

// A start whose single-instance name another client holds: when that client
// noted that it is ending (SingleInstance::noteEnding), waits for it with a
// small window that says so and a 取消 button, the event loop running, until
// this process owns the name. Started: it does now. Running: the holder is a
// client that runs (no note), or did not let go by the end it noted (with
// kEndingGraceMs): the start refuses as before. Cancelled: the clerk gave up
// the wait.
enum class EndingClientWait { Started, Running, Cancelled };
EndingClientWait waitForEndingClient(SingleInstance &instance);
