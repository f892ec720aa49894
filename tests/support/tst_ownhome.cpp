#include "OwnHomeFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

// Every test program runs with a home folder of its own and none of the
// user's own settings, so that what the person running the suite set up
// for themselves (a default printer, a language, their folders) changes no
// result.
class OwnHomeTest : public QObject
{
    Q_OBJECT

    static QString usersHome()
    {
        const passwd *user = getpwuid(getuid());
        return user ? QString::fromLocal8Bit(user->pw_dir) : QString();
    }

    // Whether a folder lies below another, each compared as a folder.
    static bool isBelow(const QString &path, const QString &folder)
    {
        for (QDir up(path); up.cdUp();) {
            if (sameFolder(up.path(), folder))
                return true;
            if (up.isRoot())
                break;
        }
        return false;
    }

private slots:
    void homeIsTheProcesssOwn()
    {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        QCOMPARE(home, QString::fromLocal8Bit(nqpTestHome()));
        // Written as Qt writes a folder (no "//", no "/" at the end), however
        // TMPDIR was written: QDir::homePath() names it with the same text.
        QCOMPARE(QDir::cleanPath(home), home);
        QCOMPARE(QDir::homePath(), home);
        QVERIFY(QFileInfo(home).isDir());
        QVERIFY(!sameFolder(home, usersHome()));
        // Made under the temporary folder, as the test's other files are (a
        // test's child, inside the test's home).
        QVERIFY2(isBelow(home, QDir::tempPath()), qPrintable(home));
        // The folders Qt keeps settings and caches in are below it.
        for (const auto location :
             {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation}) {
            const QString folder = QStandardPaths::writableLocation(location);
            QVERIFY2(sameFolder(QFileInfo(folder).path(), home), qPrintable(folder));
        }
        QVERIFY(nqpTestHomeInEffect());
        QCOMPARE(ownHomeFilePath(QStringLiteral("a")), QDir(home).filePath(QStringLiteral("a")));
        // Printed for homeGoesWithTheProcess, which runs this case alone:
        // the home to the line's end (it may hold spaces), and what the test
        // machinery set for the tests on purpose.
        qInfo("home: %s", nqpTestHome());
        qInfo("pause: %s", qgetenv("NQP_FAKE_QUEUE_PAUSE_MS").constData());
    }

    // What the user running the suite set in the environment for
    // themselves is not seen by the test nor by what it starts.
    void usersSettingsAreNotSeen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // empty: not set
        for (const char *name : {"PRINTER", "LPDEST", "CUPS_SERVER", "LANGUAGE", "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_SCALE_FACTOR",
                                 "QT_FONT_DPI", "LC_MESSAGES",
                                 // The project's own: a fault for the sandbox,
                                 // answers for the client's dialogs.
                                 "NQP_GATEWAY_ARGS", "NQP_DIALOG_ANSWERS", "NQP_LOCK_DIR"})
            QTest::newRow(name) << QString::fromLatin1(name) << QString();
        QTest::newRow("LANG") << "LANG" << "C.UTF-8";
        QTest::newRow("LC_ALL") << "LC_ALL" << "C.UTF-8";
    }
    void usersSettingsAreNotSeen()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString home = QString::fromLocal8Bit(nqpTestHome());
        // A child started by the test sees what the test runs with.
        QProcess child;
        child.start(QStringLiteral("/usr/bin/env"), QStringList());
        QVERIFY(child.waitForFinished(30000));
        const QStringList seen = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
        QVERIFY(seen.contains(QStringLiteral("HOME=") + home));
        if (value.isEmpty()) {
            QVERIFY(!qEnvironmentVariableIsSet(name.toLatin1().constData()));
            QVERIFY(seen.filter(QRegularExpression(QLatin1Char('^') + name + QLatin1Char('='))).isEmpty());
        } else {
            QCOMPARE(qEnvironmentVariable(name.toLatin1().constData()), value);
            QVERIFY(seen.contains(name + QLatin1Char('=') + value));
        }
    }

    // Another run of the program, with the user's own settings in its
    // environment, gets a home of its own as well, and leaves none behind.
    void homeGoesWithTheProcess()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString usersOwn = QDir::temp().filePath(QStringLiteral("somebodys-home"));
        environment.insert(QStringLiteral("HOME"), usersOwn);
        environment.insert(QStringLiteral("PRINTER"), QStringLiteral("Somebodys-Printer"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        environment.insert(QStringLiteral("NQP_GATEWAY_ARGS"),
                           QStringLiteral("--fault-mode login:wrongPassword"));
        environment.insert(QStringLiteral("NQP_DIALOG_ANSWERS"), QStringLiteral("1,0"));
        environment.insert(QStringLiteral("NQP_LOCK_DIR"), usersOwn);
        environment.insert(QStringLiteral("NQP_FAKE_QUEUE_PAUSE_MS"), QStringLiteral("7"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("homeIsTheProcesssOwn"), QStringLiteral("usersSettingsAreNotSeen")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output));
        const QRegularExpressionMatch told =
            QRegularExpression(QStringLiteral("home: ([^\\n]+)")).match(output);
        QVERIFY2(told.hasMatch(), qPrintable(output));
        const QString childsHome = told.captured(1).trimmed();
        // The whole path, inside this process's home: a child killed, which
        // cannot remove its own, leaves nothing once this process ends.
        QVERIFY2(QFileInfo(childsHome).fileName().startsWith(QStringLiteral("nqp-home-"))
                     && sameFolder(QFileInfo(childsHome).path(),
                                   QString::fromLocal8Bit(nqpTestHome())),
                 qPrintable(childsHome));
        QVERIFY(childsHome != QString::fromLocal8Bit(nqpTestHome()));
        QVERIFY(childsHome != usersOwn);
        QVERIFY2(!QFileInfo::exists(childsHome), qPrintable(childsHome));
        // The fake print queue's pause, which ctest's paused runs set, stays.
        QVERIFY2(output.contains(QStringLiteral("pause: 7")), qPrintable(output));
    }

    // A temporary folder written in any of the ways systems and CI runners
    // write it (a "/" at the end, "//", "." and "..", spaces and Chinese):
    // the program's home is made under it and named as Qt names it, and a
    // file of that home is found. Run as another process, which makes its
    // home under the TMPDIR it is given.
    void homeUnderATemporaryFolderWrittenAnyWay_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("written"); // after the folder's path
        QTest::newRow("a / at the end") << "tmp" << "/";
        QTest::newRow("two at the end") << "tmp" << "//";
        QTest::newRow("dot and dot-dot") << "tmp" << "/./sub/../";
        QTest::newRow("spaces and Chinese") << "临时 文件夹" << "/";
    }
    void homeUnderATemporaryFolderWrittenAnyWay()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, written);
        QTemporaryDir scratch(QDir::temp().filePath(folderName + QStringLiteral("-XXXXXX")));
        QVERIFY(scratch.isValid());
        QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("sub")));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), scratch.path() + written);
        // Started on its own, not as this test's child (whose home goes inside this one's).
        environment.remove(QStringLiteral("NQP_TEST_HOME"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("homeIsTheProcesssOwn"), QStringLiteral("writesOnlyIntoItsOwnHome")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output));
        const QRegularExpressionMatch told =
            QRegularExpression(QStringLiteral("home: ([^\\n]+)")).match(output);
        QVERIFY2(told.hasMatch(), qPrintable(output));
        const QString childsHome = told.captured(1).trimmed();
        QCOMPARE(childsHome, QDir::cleanPath(childsHome));
        QVERIFY2(sameFolder(QFileInfo(childsHome).path(), scratch.path()), qPrintable(childsHome));
        QVERIFY2(!QFileInfo::exists(childsHome), qPrintable(childsHome));
    }

    // A file of the home is named only while the home in effect is the one
    // the process made, however HOME writes it: under another, a test has
    // nowhere to write.
    void writesOnlyIntoItsOwnHome()
    {
        const QString own = QString::fromLocal8Bit(nqpTestHome());
        QCOMPARE(ownHomeFilePath(QStringLiteral(".cups/lpoptions")),
                 own + QStringLiteral("/.cups/lpoptions"));
        const QByteArray before = qgetenv("HOME");
        const auto back = qScopeGuard([&] { qputenv("HOME", before); });
        // The same folder written otherwise.
        const QString parent = QFileInfo(own).path();
        const QString name = QFileInfo(own).fileName();
        for (const QString &same : {own + QStringLiteral("/"), own + QStringLiteral("//."),
                                    parent + QStringLiteral("//") + name,
                                    parent + QStringLiteral("/./") + name + QStringLiteral("/")}) {
            qputenv("HOME", same.toLocal8Bit());
            QVERIFY2(nqpTestHomeInEffect(), qPrintable(same));
            QCOMPARE(ownHomeFilePath(QStringLiteral(".cups/lpoptions")),
                     own + QStringLiteral("/.cups/lpoptions"));
        }
        // Another folder, and one that is not there.
        for (const QString &other : {QDir::tempPath(), own + QStringLiteral("/nowhere"),
                                     own + QStringLiteral("-not")}) {
            qputenv("HOME", other.toLocal8Bit());
            QVERIFY2(!nqpTestHomeInEffect(), qPrintable(other));
            QCOMPARE(ownHomeFilePath(QStringLiteral(".cups/lpoptions")), QString());
        }
        qputenv("HOME", before);
        QVERIFY(nqpTestHomeInEffect());
    }
};

NQP_TEST_MAIN(OwnHomeTest)
#include "tst_ownhome.moc"
