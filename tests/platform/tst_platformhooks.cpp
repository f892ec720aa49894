#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/SystemHooks.h"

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

NQP_TEST_MAIN(PlatformHooksTest)
#include "tst_platformhooks.moc"
