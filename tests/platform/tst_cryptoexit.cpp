#include "TestSupport.h"

#include "platform/sqlcipher/CryptoLibrary.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <pthread.h>
#include <semaphore.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

// A thread that used the crypto library and is still ending when main()
// returns, as Qt's pool threads may be at the client's exit: its thread-local
// clean-ups run after the process's exit handlers. The child holds it in its
// ending with a thread-local clean-up of its own that runs before the
// library's (its key is made first) until the exit handlers have run; one
// made after the library's uses the library once more and says when the
// thread is done.
namespace {

sem_t g_used;
sem_t g_ending;
sem_t g_handlersRan;
sem_t g_threadDone;
pthread_key_t g_beforeLibrary;
pthread_key_t g_afterLibrary;
int g_lateRand = -2;

void holdTheEnding(void *)
{
    sem_post(&g_ending);
    sem_wait(&g_handlersRan);
}

// Called again in the next round of thread-local clean-ups, after the
// library's own has freed what the late use made: the thread is then done.
void useTheLibraryLate(void *)
{
    static int round = 0;
    if (++round == 1) {
        unsigned char bytes[16];
        g_lateRand = RAND_bytes(bytes, sizeof bytes);
        pthread_setspecific(g_afterLibrary, &g_afterLibrary);
        return;
    }
    sem_post(&g_threadDone);
}

// Registered before the library is set up: it runs after any handler the
// library registers.
void afterEveryExitHandler()
{
    const int alive = OPENSSL_init_crypto(0, nullptr);
    sem_post(&g_handlersRan);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 30;
    const int ended = sem_timedwait(&g_threadDone, &deadline) == 0 ? 1 : 0;
    std::printf("ALIVE %d ENDED %d RAND %d\n", alive, ended, g_lateRand);
    std::fflush(stdout);
}

int endingThreadChild()
{
    for (sem_t *sem : {&g_used, &g_ending, &g_handlersRan, &g_threadDone})
        sem_init(sem, 0, 0);
    pthread_key_create(&g_beforeLibrary, holdTheEnding);
    std::atexit(afterEveryExitHandler);
    // What the client's start does first.
    if (!CryptoLibrary::keepUntilTheProcessEnds())
        return 3;
    pthread_key_create(&g_afterLibrary, useTheLibraryLate);
    std::thread([] {
        pthread_setspecific(g_beforeLibrary, &g_beforeLibrary);
        pthread_setspecific(g_afterLibrary, &g_afterLibrary);
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1) // the thread's own state in the library
            std::abort();
        sem_post(&g_used);
    }).detach();
    sem_wait(&g_used);
    sem_wait(&g_ending);
    return 0;
}

} // namespace

class CryptoExitTest : public QObject
{
    Q_OBJECT

private slots:
    // The library stays whole through the exit: the ending thread frees its
    // state once (a double free before, which AddressSanitizer stops) and
    // can still use it.
    void threadEndingAfterMain()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ending-thread")});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError().right(3000);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 (output + errors).constData());
        QCOMPARE(output.trimmed(), QByteArray("ALIVE 1 ENDED 1 RAND 1"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--ending-thread") == 0)
        return endingThreadChild();
    QCoreApplication app(argc, argv);
    nqpPrepareTestEnvironment();
    CryptoExitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cryptoexit.moc"
