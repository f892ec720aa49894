#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/ClockStamp.h"
#include "platform/CrashHandler.h"
#include "platform/SingleInstance.h"
#include "platform/SystemHooks.h"

#include <QProcess>

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

// The crash children: a callback that notes its call in the dump folder, and
// a lock it takes first.
std::mutex g_callbackLock;
int g_callbackContext = 42;

bool recordingCallback(const char *folder, const char *id, void *context, bool succeeded)
{
    std::lock_guard<std::mutex> hold(g_callbackLock);
    QFile note(QString::fromLocal8Bit(folder) + QStringLiteral("/callback.txt"));
    if (note.open(QIODevice::WriteOnly))
        note.write(QByteArray(id) + ' ' + (succeeded ? '1' : '0') + ' '
                   + QByteArray::number(*static_cast<int *>(context)));
    return succeeded;
}

// "segv" and "abort" crash as such; "lock-held" crashes while holding the
// lock the callback needs, as a crash inside the log writer would.
// A real invalid write: the undefined-behaviour checker of a sanitizer build
// must let it through to the signal handler.
[[noreturn]] __attribute__((no_sanitize("undefined"))) void crashChild(const char *folder, const char *mode)
{
    CrashHandler handler(QString::fromLocal8Bit(folder), recordingCallback, &g_callbackContext);
    if (qstrcmp(mode, "abort") == 0)
        std::abort();
    if (qstrcmp(mode, "lock-held") == 0)
        g_callbackLock.lock();
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    _exit(4);
}

struct CrashOutcome
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString dumpId;
    QByteArray dump;
    QByteArray callbackNote;
};

CrashOutcome runCrashChild(const QString &folder, const char *mode)
{
    CrashOutcome outcome;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-child"), folder, QString::fromLatin1(mode)});
    outcome.finished = child.waitForFinished(30000);
    if (!outcome.finished) {
        child.kill();
        child.waitForFinished(5000);
        return outcome;
    }
    outcome.status = child.exitStatus();
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    if (dumps.size() == 1) {
        outcome.dumpId = QFileInfo(dumps.first()).completeBaseName();
        outcome.dump = readAll(QDir(folder).filePath(dumps.first()));
    }
    outcome.callbackNote = readAll(QDir(folder).filePath(QStringLiteral("callback.txt")));
    return outcome;
}

} // namespace

class PlatformHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void clockFollowsInstalledClock()
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 30));
        ManualClock clock(start);
        Clock::install(&clock);
        QCOMPARE(Clock::now(), start);
        clock.advanceSecs(45);
        QCOMPARE(Clock::now(), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 15)));
        Clock::install(nullptr);
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    // The stamp of many records: the installed clock's time as it stands in
    // its own kind of time; the system clock's local time, read through the
    // second it falls in, never before the call nor after it.
    void stampTextFollowsTheClock()
    {
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 7), Qt::UTC));
        Clock::install(&clock);
        QCOMPARE(clockStampText(), QStringLiteral("2026-03-01 23:59:59.007"));
        clock.advanceMSecs(993);
        QCOMPARE(clockStampText(), QStringLiteral("2026-03-02 00:00:00.000"));
        Clock::install(nullptr);

        QString last;
        for (int i = 0; i < 20000; ++i) {
            const QDateTime before = QDateTime::currentDateTime();
            const QString stamp = clockStampText();
            const QDateTime after = QDateTime::currentDateTime();
            QCOMPARE(stamp.size(), 23);
            const QDateTime read = QDateTime::fromString(stamp, format);
            QVERIFY2(read.isValid(), qPrintable(stamp));
            QVERIFY2(before <= read && read <= after, qPrintable(stamp));
            QCOMPARE(read.toString(format), stamp);
            QVERIFY2(last <= stamp, qPrintable(last + QStringLiteral(" > ") + stamp));
            last = stamp;
        }
    }

    void secondOwnerIsRefusedUntilFirstEnds()
    {
        QTemporaryDir dir;
        SingleInstance::setLockFolder(dir.path());
        {
            SingleInstance first(QStringLiteral("nqp_test_owner"));
            QVERIFY(first.tryAcquire());
            SingleInstance second(QStringLiteral("nqp_test_owner"));
            QVERIFY(!second.tryAcquire());
            SingleInstance other(QStringLiteral("nqp_other_owner"));
            QVERIFY(other.tryAcquire());
        }
        SingleInstance again(QStringLiteral("nqp_test_owner"));
        QVERIFY(again.tryAcquire());
        SingleInstance::setLockFolder(QString());
    }

    void staleLockOfDeadProcessIsRecovered()
    {
        QTemporaryDir dir;
        SingleInstance::setLockFolder(dir.path());
        // A lock file left by a process that no longer exists (pid far beyond pid_max).
        QFile stale(dir.filePath(QStringLiteral("nqp_stale_owner.lock")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\nNQPClient\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        SingleInstance owner(QStringLiteral("nqp_stale_owner"));
        QVERIFY(owner.tryAcquire());
        SingleInstance::setLockFolder(QString());
    }

    // An owner that is ending notes by when it lets the name go; another
    // start reads that of the process that holds the lock only: a note of
    // another process (one that ended without a later owner dropping it)
    // means nothing, and the next owner drops it.
    void endingNoteNamesItsHolder()
    {
        QTemporaryDir dir;
        SingleInstance::setLockFolder(dir.path());
        const QDateTime until = QDateTime::fromMSecsSinceEpoch(1796000000123);
        {
            SingleInstance owner(QStringLiteral("nqp_ending_owner"));
            SingleInstance start(QStringLiteral("nqp_ending_owner"));
            QCOMPARE(start.holder().pid, qint64(0));
            QVERIFY(!start.noteEnding(until)); // only the owner notes
            QVERIFY(owner.tryAcquire());
            QVERIFY(!start.tryAcquire());
            QCOMPARE(start.holder().pid, QCoreApplication::applicationPid());
            QVERIFY(!start.holder().isEnding()); // a client that runs

            QVERIFY(owner.noteEnding(until));
            QVERIFY(start.holder().isEnding());
            QCOMPARE(start.holder().endsBy, until);

            // A note of another process.
            QFile note(owner.endingNotePath());
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("999999999\n1796000000123\n");
            note.close();
            QVERIFY(!start.holder().isEnding());
            QVERIFY(owner.noteEnding(until));
        }
        // The owner has gone; its note is left behind and means nothing.
        SingleInstance next(QStringLiteral("nqp_ending_owner"));
        QVERIFY(QFile::exists(next.endingNotePath()));
        QCOMPARE(next.holder().pid, qint64(0));
        QVERIFY(next.tryAcquire());
        QVERIFY(!QFile::exists(next.endingNotePath()));
        SingleInstance::setLockFolder(QString());
    }

    void hooksAreReplaceable()
    {
        QList<QUrl> opened;
        SystemHooks::setOpenUrl([&](const QUrl &url) { opened << url; return true; });
        QVERIFY(SystemHooks::openUrl(QUrl(QStringLiteral("https://example.test/a"))));
        QCOMPARE(opened.size(), 1);
        int code = -1;
        SystemHooks::setTerminate([&](int c) { code = c; });
        SystemHooks::terminate(3);
        QCOMPARE(code, 3);
        SystemHooks::setOpenUrl({});
        SystemHooks::setTerminate({});
    }

    // A crash leaves a dump with its signal and backtrace, then the callback
    // learns the dump's folder and id, the context and that it was written;
    // the process still ends by its signal.
    void crashWritesDumpThenCallsBack_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("signalLine");
        QTest::newRow("segmentation fault") << QByteArray("segv") << QByteArray("signal: 11 (");
        QTest::newRow("abort") << QByteArray("abort") << QByteArray("signal: 6 (");
    }
    void crashWritesDumpThenCallsBack()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, signalLine);
        QTemporaryDir dir;
        const CrashOutcome outcome = runCrashChild(dir.path(), mode.constData());
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.status, QProcess::CrashExit);
        QVERIFY(!outcome.dumpId.isEmpty());
        QVERIFY(outcome.dump.startsWith("NQPClient crash dump\n" + signalLine));
        QVERIFY(outcome.dump.contains("\npid: "));
        QVERIFY(outcome.dump.contains("\nbacktrace:\n"));
        QCOMPARE(outcome.callbackNote, outcome.dumpId.toLatin1() + " 1 42");
    }

    // The callback may need a lock that the crashed thread holds (the log's,
    // when the crash happens while logging). It never runs inside the signal
    // handler, so the dump is written and the process ends all the same.
    void callbackBlockedByTheCrashedThreadCannotHangTheProcess()
    {
        QTemporaryDir dir;
        const CrashOutcome outcome = runCrashChild(dir.path(), "lock-held");
        QVERIFY2(outcome.finished, "the crashed process hung in its signal handler");
        QCOMPARE(outcome.status, QProcess::CrashExit);
        QVERIFY(outcome.dump.contains("\nbacktrace:\n"));
        QVERIFY(outcome.callbackNote.isEmpty());
    }

    void scriptedMessageBoxesTakeQueuedAnswers()
    {
        TestAppDir dir;
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueMessageBox(0);
        int answer = -1;
        QVERIFY(DialogAnswers::answerMessageBox(QStringLiteral("提示"), QStringLiteral("a"), &answer));
        QCOMPARE(answer, 1);
        QVERIFY(DialogAnswers::answerMessageBox(QStringLiteral("错误"), QStringLiteral("b"), &answer));
        QCOMPARE(answer, 0);
        const auto shown = DialogAnswers::shownBoxes();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).title, QStringLiteral("错误"));
        DialogAnswers::queueFileName(QStringLiteral("/tmp/x.xlsx"));
        DialogAnswers::queueFileName(QString());
        QCOMPARE(FileDialogs::getOpenFileName(nullptr, QStringLiteral("open")), QStringLiteral("/tmp/x.xlsx"));
        QCOMPARE(FileDialogs::getSaveFileName(nullptr, QStringLiteral("save")), QString());
        DialogAnswers::queueFileNames({QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.csv")});
        QCOMPARE(FileDialogs::getOpenFileNames(nullptr, QStringLiteral("open many")),
                 QStringList({QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.csv")}));
        DialogAnswers::queueDirectory(QStringLiteral("/tmp/out"));
        QCOMPARE(FileDialogs::getExistingDirectory(nullptr, QStringLiteral("folder")), QStringLiteral("/tmp/out"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--crash-child") == 0)
        crashChild(argv[2], argv[3]);
    QApplication app(argc, argv);
    nqpPrepareTestEnvironment();
    PlatformHooksTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platformhooks.moc"
