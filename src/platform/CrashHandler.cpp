#include "CrashHandler.h"

#include <QByteArray>
#include <QDir>
#include <QUuid>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the signal handler touches is prepared in advance: a handler may
// not allocate.
struct HandlerState
{
    char folder[1024] = {};
    char id[64] = {};
    char path[1200] = {};
    CrashHandler::Callback callback = nullptr;
    void *context = nullptr;
    bool installed = false;
};

HandlerState g_state;
const int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
volatile sig_atomic_t g_handling = 0;

void copyText(char *to, size_t size, const QByteArray &from)
{
    const size_t n = std::min(size - 1, size_t(from.size()));
    std::memcpy(to, from.constData(), n);
    to[n] = '\0';
}

void prepareNextDump()
{
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    copyText(g_state.id, sizeof g_state.id, id);
    copyText(g_state.path, sizeof g_state.path,
             QByteArray(g_state.folder) + '/' + id + ".dmp");
}

void writeText(int fd, const char *text)
{
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

void writeNumber(int fd, long value)
{
    char digits[24];
    int pos = sizeof digits;
    digits[--pos] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        digits[--pos] = char('0' + v % 10);
        v /= 10;
    } while (v && pos > 1);
    if (negative)
        digits[--pos] = '-';
    writeText(fd, digits + pos);
}

void onSignal(int signo)
{
    if (g_handling) {
        // A crash inside the handler: give up at once.
        signal(signo, SIG_DFL);
        raise(signo);
        return;
    }
    g_handling = 1;

    bool written = false;
    const int fd = ::open(g_state.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        writeText(fd, "NQPClient crash dump\nsignal: ");
        writeNumber(fd, signo);
        writeText(fd, " (");
        writeText(fd, strsignal(signo));
        writeText(fd, ")\npid: ");
        writeNumber(fd, getpid());
        writeText(fd, "\nbacktrace:\n");
        void *frames[128];
        const int count = backtrace(frames, 128);
        backtrace_symbols_fd(frames, count, fd);
        written = ::close(fd) == 0;
    }
    if (g_state.callback)
        g_state.callback(g_state.folder, g_state.id, g_state.context, written);

    // Let the default action end the process with the usual status.
    signal(signo, SIG_DFL);
    raise(signo);
}

} // namespace

CrashHandler::CrashHandler(const QString &dumpFolder, Callback callback, void *context)
{
    copyText(g_state.folder, sizeof g_state.folder, QDir(dumpFolder).absolutePath().toLocal8Bit());
    g_state.callback = callback;
    g_state.context = context;
    prepareNextDump();
    // backtrace() loads libgcc on first use; do it now, not inside a handler.
    void *warmUp[1];
    backtrace(warmUp, 1);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    g_state.installed = true;
}

CrashHandler::~CrashHandler()
{
    if (!g_state.installed)
        return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_state = HandlerState();
}

QString CrashHandler::nextDumpPath() const
{
    return QString::fromLocal8Bit(g_state.path);
}
