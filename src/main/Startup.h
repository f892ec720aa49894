#pragma once

// The process entry: crash handler, application object, configuration, codec,
// base translation, single-instance check, log handler, font, manager, event loop.
int runClient(int argc, char *argv[]);

// Called by the crash handler after it tried to write a dump: logs
// "Create dump file success" or "Create dump file failed" and returns the flag.
bool dumpCallback(const char *dumpFolder, const char *dumpId, void *context, bool succeeded);

// Name of the named mutex that keeps the client to one instance.
extern const char *const kSingleInstanceName;
