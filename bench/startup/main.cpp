// Time from process start to the main window on the screen (offscreen
// platform), against a bare QMainWindow program measured in the same run.
//
// The parent starts an in-process TLS sandbox gateway and runs this program
// as a child process in three modes: "--bare" shows an empty QMainWindow and
// ends at its first paint; "--client <folder>" runs the client's whole start
// (single instance, databases, login dialog, login against the gateway, user
// file, region table, main window) and ends once the main window is shown.
// The first client run logs a user in for the first time (its file is made);
// the runs after it are the usual start of a returning user.
#include "CManager.h"
#include "SandboxGateway.h"
#include "Startup.h"
#include "common/widgets/InputWidgets.h"
#include "login/LoginWidget.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 7;
constexpr int kRunLimitMs = 60000;

class PaintOnce : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
};

int runBare(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PaintOnce window;
    window.resize(1024, 680);
    window.show();
    return app.exec();
}

// The client's own start with a login typed into its dialog; the event loop
// ends once the main window has been shown and painted.
int runClientOnce(int argc, char *argv[], const QString &folder)
{
    AppPaths::setAppDir(folder);
    CManager::instance()->setLoginRunner([](LoginWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->userCombo->setEditText(QStringLiteral("demo"));
            dialog->passwordEdit->setText(QStringLiteral("demo123"));
            dialog->loginButton->click();
        });
        const int result = dialog->exec();
        if (result == 1)
            QTimer::singleShot(0, qApp, [] {
                QWidget *window = CManager::instance()->mainWindow();
                if (window)
                    window->repaint();
                QCoreApplication::exit(window && window->isVisible() ? 0 : 3);
            });
        return result;
    });
    return runClient(argc, argv);
}

double runChild(const QStringList &arguments, bool *ok)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(kRunLimitMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    loop.exec(); // the gateway answers on this thread meanwhile
    const double ms = timer.nsecsElapsed() / 1e6;
    *ok = child.state() == QProcess::NotRunning && child.exitStatus() == QProcess::NormalExit
          && child.exitCode() == 0;
    if (!*ok)
        QTextStream(stderr) << "bench_startup: " << arguments.join(QLatin1Char(' '))
                            << (child.state() != QProcess::NotRunning
                                    ? QStringLiteral(" did not end in time")
                                    : QStringLiteral(" ended with code %1").arg(child.exitCode()))
                            << '\n';
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    return ms;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

int runParent(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    SandboxGateway gateway;
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !gateway.listen()) {
        out << "bench_startup: the sandbox gateway did not start\n";
        return 1;
    }

    QTemporaryDir folder;
    const QString appDir = folder.path();
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../../app");
    QFile shippedConfig(shipped + QStringLiteral("/config.json"));
    if (!shippedConfig.open(QIODevice::ReadOnly)) {
        out << "bench_startup: build the client first (no " << shippedConfig.fileName() << ")\n";
        return 1;
    }
    QJsonObject config = QJsonDocument::fromJson(shippedConfig.readAll()).object();
    QJsonObject pub = config.value(QStringLiteral("public")).toObject();
    pub.insert(QStringLiteral("host"), gateway.baseUrl());
    pub.insert(QStringLiteral("caCertificates"), QJsonArray{SandboxGateway::testCertificateFile()});
    config.insert(QStringLiteral("public"), pub);
    QFile configFile(appDir + QStringLiteral("/config.json"));
    if (!configFile.open(QIODevice::WriteOnly)
        || configFile.write(QJsonDocument(config).toJson()) < 0) {
        out << "bench_startup: cannot write the configuration\n";
        return 1;
    }
    configFile.close();
    for (const char *name : {"pcd.csv", "citybasedata_v3.config"})
        QFile::copy(shipped + QLatin1Char('/') + QLatin1String(name),
                    appDir + QLatin1Char('/') + QLatin1String(name));
    qputenv("NQP_LOCK_DIR", appDir.toLocal8Bit());

    QVector<double> bare;
    QVector<double> client;
    double firstLogin = 0;
    bool allOk = true;
    for (int round = 0; round <= kRounds; ++round) {
        bool ok = false;
        const double b = runChild({QStringLiteral("--bare")}, &ok);
        allOk = allOk && ok;
        const double c = runChild({QStringLiteral("--client"), appDir}, &ok);
        allOk = allOk && ok;
        if (round == 0) {
            firstLogin = c; // the user's file is made now
            continue;
        }
        bare << b;
        client << c;
    }
    if (!allOk) {
        out << "bench_startup: a run failed (see the messages above)\n";
        return 1;
    }

    const double bareMs = median(bare);
    const double clientMs = median(client);
    out << QStringLiteral("start to main window shown, median of %1 runs (offscreen)\n").arg(kRounds);
    out << QStringLiteral("  bare QMainWindow program : %1 ms\n").arg(bareMs, 0, 'f', 1);
    out << QStringLiteral("  client, returning user   : %1 ms\n").arg(clientMs, 0, 'f', 1);
    out << QStringLiteral("  client, first login      : %1 ms (one run)\n").arg(firstLogin, 0, 'f', 1);
    out << QStringLiteral("  ratio client / bare      : %1\n").arg(clientMs / bareMs, 0, 'f', 2);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--client") == 0)
        return runClientOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    return runParent(argc, argv);
}
