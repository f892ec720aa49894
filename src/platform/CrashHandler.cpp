#include "CrashHandler.h"

#include <QByteArray>
#include <QDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// How long a crashing thread waits for the callback before the process ends
// anyway: a callback that needs a lock the crashed thread holds never returns.
constexpr int kCallbackWaitMs = 3000;

// Everything the signal handler touches is prepared in advance: a handler may
// only make system calls on memory that already exists.
struct HandlerState
{
    char folder[1024] = {};
    char id[64] = {};
    char path[1200] = {};
    // The dump's first lines for each of kSignals, up to the process id.
    char header[kSignalCount][160] = {};
    CrashHandler::Callback callback = nullptr;
    void *context = nullptr;
    bool installed = false;
};

HandlerState g_state;
struct sigaction g_previous[kSignalCount];
volatile sig_atomic_t g_handling = 0;

// The callback runs on a thread of its own, outside any signal handler: the
// handler asks it to run through one pipe and waits on the other.
int g_requests[2] = {-1, -1};
int g_replies[2] = {-1, -1};
pthread_t g_callbackThread;
bool g_callbackThreadRunning = false;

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
    for (size_t i = 0; i < kSignalCount; ++i)
        copyText(g_state.header[i], sizeof g_state.header[i],
                 "NQPClient crash dump\nsignal: " + QByteArray::number(kSignals[i]) + " ("
                     + QByteArray(strsignal(kSignals[i])) + ")\npid: ");
}

// ---- async-signal-safe helpers: no allocation, no locks ----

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

const char *headerFor(int signo)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signo)
            return g_state.header[i];
    return "NQPClient crash dump\npid: ";
}

bool writeDump(int signo)
{
    const int fd = ::open(g_state.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    writeText(fd, headerFor(signo));
    writeNumber(fd, getpid());
    writeText(fd, "\nbacktrace:\n");
    void *frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    return ::close(fd) == 0;
}

// Hands the outcome to the callback thread and waits, bounded, for it.
void runCallbackOutside(bool written)
{
    if (!g_state.callback || !g_callbackThreadRunning)
        return;
    const char request = written ? 's' : 'f';
    if (::write(g_requests[1], &request, 1) != 1)
        return;
    pollfd reply{g_replies[0], POLLIN, 0};
    while (::poll(&reply, 1, kCallbackWaitMs) < 0 && errno == EINTR) {
    }
}

void endWithDefaultAction(int signo)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    raise(signo);
}

void onSignal(int signo)
{
    if (g_handling) {
        // A crash while another one is handled: give up at once.
        endWithDefaultAction(signo);
        return;
    }
    g_handling = 1;
    runCallbackOutside(writeDump(signo));
    // The signal is blocked while its handler runs: it ends the process with
    // the usual status as soon as the handler returns (a fault re-occurs).
    endWithDefaultAction(signo);
}

// ---- the callback thread ----

void *callbackThreadMain(void *)
{
    // Process-wide signals go to the other threads; this one waits.
    sigset_t crashSignals;
    sigemptyset(&crashSignals);
    for (int signo : kSignals)
        sigaddset(&crashSignals, signo);
    pthread_sigmask(SIG_BLOCK, &crashSignals, nullptr);
    for (;;) {
        char request = 0;
        const ssize_t n = ::read(g_requests[0], &request, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || request == 'q')
            return nullptr;
        if (g_state.callback)
            g_state.callback(g_state.folder, g_state.id, g_state.context, request == 's');
        const char done = 'd';
        ssize_t ignored = ::write(g_replies[1], &done, 1);
        (void)ignored;
    }
}

void closePipe(int fds[2])
{
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            ::close(fds[i]);
        fds[i] = -1;
    }
}

bool startCallbackThread()
{
    if (::pipe2(g_requests, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(g_replies, O_CLOEXEC) != 0) {
        closePipe(g_requests);
        return false;
    }
    if (pthread_create(&g_callbackThread, nullptr, callbackThreadMain, nullptr) != 0) {
        closePipe(g_requests);
        closePipe(g_replies);
        return false;
    }
    return true;
}

void stopCallbackThread()
{
    const char quit = 'q';
    ssize_t ignored = ::write(g_requests[1], &quit, 1);
    (void)ignored;
    pthread_join(g_callbackThread, nullptr);
    closePipe(g_requests);
    closePipe(g_replies);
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
    if (callback)
        g_callbackThreadRunning = startCallbackThread();

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    g_state.installed = true;
}

CrashHandler::~CrashHandler()
{
    if (!g_state.installed)
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    if (g_callbackThreadRunning)
        stopCallbackThread();
    g_callbackThreadRunning = false;
    g_state = HandlerState();
}

QString CrashHandler::nextDumpPath() const
{
    return QString::fromLocal8Bit(g_state.path);
}
