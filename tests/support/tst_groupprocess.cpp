#include "GroupProcess.h"
#include "TestSupport.h"
#include "WaitBounds.h"

#include <QFile>
#include <QScopeGuard>

#include <csignal>
#include <memory>

// A program that starts another and goes on (or ends) leaves nothing
// running once the test is done with it: the whole process group goes.
class GroupProcessTest : public QObject
{
    Q_OBJECT

    // Running: the process exists and is not a zombie waiting for its parent.
    static bool running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const int after = line.lastIndexOf(')');
        return after > 0 && line.mid(after + 2, 1) != "Z";
    }

private slots:
    void nothingStaysBehind_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("launcherEnds");
        // The launcher waits for what it started, as soffice while it converts.
        QTest::newRow("launcher waits") << "sleep 100000 & echo $!; wait" << false;
        // The launcher ends at once and what it started runs on.
        QTest::newRow("launcher gone") << "sleep 100000 >/dev/null 2>&1 & echo $!" << true;
    }
    void nothingStaysBehind()
    {
        QFETCH(QString, script);
        QFETCH(bool, launcherEnds);
        auto launcher = std::make_unique<GroupProcess>();
        launcher->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(launcher->waitForStarted(-1));
        while (!launcher->canReadLine() && launcher->state() == QProcess::Running)
            launcher->waitForReadyRead(100);
        const qint64 started = launcher->readLine().trimmed().toLongLong();
        QVERIFY(started > 0);
        if (launcherEnds)
            QVERIFY(launcher->waitForFinished(-1));
        QVERIFY(running(started));
        const auto stray = qScopeGuard([started] { ::kill(pid_t(started), SIGKILL); });
        launcher.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!running(started), int(WaitBounds::kHeldBackMs));
    }

    void profileFolderAsEscapedUrl()
    {
        QCOMPARE(officeProfileOption(QStringLiteral("/tmp/t 空 格/profile")),
                 QStringLiteral("-env:UserInstallation=file:///tmp/t%20%E7%A9%BA%20%E6%A0%BC/profile"));
    }
};

NQP_TEST_MAIN(GroupProcessTest)
#include "tst_groupprocess.moc"
