// The version decision, the forced update dialog over https against the
// sandbox gateway, and the silent-update result.
#include <QSignalSpy>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "support/LoginFixture.h"
#include "login/UpdateCheck.h"
#include "login/downloadUpdateDialog.h"
#include "platform/DialogAnswers.h"

namespace {
// Checks the path from a version reply to a started installer. decideUpdate classifies a reply,
// downloadUpdateDialog fetches the package, compares its MD5 and launches it, and SilentDownload
// fetches it in the background and leaves the file for SilentUpgradeResult. The fixture serves
// this package as setup.exe and records launches and exit codes, so the tests can inspect both.
// Failure rows also check that no tmp_*.exe stays in the application folder and whether the
// program ends or the button can be used again.
const QByteArray kPackage = QByteArray("installer 3.0.0 ") + QByteArray(70000, 'i');
}

class UpdatesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginFixture> m_fixture;

    // Downloaded installers are named tmp_*.exe, so an empty list means that a failed attempt has
    // left no file behind.
    QStringList appFiles() const
    {
        return QDir(m_fixture->appDir().path()).entryList({"tmp_*.exe"}, QDir::Files);
    }

private slots:
    void init()
    {
        m_fixture.reset(new LoginFixture);
        QVERIFY(m_fixture->isValid());
        m_fixture->gateway().addFile("setup.exe", kPackage);
    }
    void cleanup() { m_fixture.reset(); }

    void decision_data()
    {
        QTest::addColumn<QJsonObject>("obj");
        QTest::addColumn<int>("kind");
        // Builds a complete reply, so that each row changes only the type and the version; the
        // later rows alter or remove one field of it.
        auto reply = [](int type, const QString &version) {
            return QJsonObject{{"updateType", type}, {"versionNo", version},
                               {"md5Code", "0123456789abcdef0123456789abcdef"}, {"url", "https://d/x.exe"}};
        };
        QTest::newRow("same version, forced") << reply(2, "2.5.6") << int(UpdateDecision::None);
        // Version parts are compared as numbers: 10 is greater than 6, whereas a plain text
        // comparison would put "2.5.10" before "2.5.6".
        QTest::newRow("2.5.10 is newer, forced") << reply(2, "2.5.10") << int(UpdateDecision::Forced);
        QTest::newRow("2.5.5 is older") << reply(2, "2.5.5") << int(UpdateDecision::None);
        QTest::newRow("newer, no update") << reply(0, "3.0.0") << int(UpdateDecision::None);
        QTest::newRow("newer, silent") << reply(1, "3.0.0") << int(UpdateDecision::Silent);
        QTest::newRow("newer, forced") << reply(2, "3.0.0") << int(UpdateDecision::Forced);
        QTest::newRow("newer, unknown type") << reply(5, "3.0.0") << int(UpdateDecision::None);
        QJsonObject text = reply(2, "3.0.0");
        // A type sent as text is not converted to a number, so even "2" with a newer version asks
        // for no update.
        text["updateType"] = "2";
        QTest::newRow("type as text") << text << int(UpdateDecision::None);
        QJsonObject noUrl = reply(2, "3.0.0");
        // A forced update without an address is reported as Invalid, which is kept apart from
        // None.
        noUrl.remove("url");
        QTest::newRow("url missing") << noUrl << int(UpdateDecision::Invalid);
    }

    void decision()
    {
        QFETCH(QJsonObject, obj);
        QFETCH(int, kind);
        QCOMPARE(int(decideUpdate(obj).kind), kind);
    }

    // Exactly 32 hexadecimal digits in either case are accepted. The refused texts have 31 digits,
    // contain path characters, or end in "g". The check matters because the MD5 becomes part of
    // the installer's file name.
    void md5Text()
    {
        QVERIFY(isMd5Text("0123456789abcdef0123456789ABCDEF"));
        QVERIFY(!isMd5Text("0123456789abcdef0123456789abcde"));
        QVERIFY(!isMd5Text("../../../../etc/passwd0123456789ab"));
        QVERIFY(!isMd5Text("0123456789abcdef0123456789abcdeg"));
    }

    void forcedPackageIsCheckedAndStarted()
    {
        downloadUpdateDialog dialog;
        dialog.url = m_fixture->url("/files/setup.exe");
        dialog.md5 = SandboxGateway::md5Hex(kPackage);
        dialog.show();
        QTest::mouseClick(dialog.button(), Qt::LeftButton);
        // No waiting is needed: the click returns only after the download, the check and the
        // launch are over.
        QCOMPARE(m_fixture->launched.size(), 1);
        const QStringList launch = m_fixture->launched.first();
        // The first entry of a recorded launch is the program path, and the rest are its
        // arguments.
        QCOMPARE(launch.mid(1), QStringList{"-v"});
        QVERIFY(launch.first().startsWith(m_fixture->appDir().path() + "/tmp_" + dialog.md5 + "_"));
        QCOMPARE(readAll(launch.first()), kPackage);
        QCOMPARE(dialog.button()->text(), QString("下载完成"));
        QCOMPARE(dialog.progressBar()->value(), 100);
        QCOMPARE(m_fixture->exitCodes, QList<int>{0});
        // The session token must not be sent along with a package download.
        QVERIFY(!m_fixture->gateway().lastRequest("/files/setup.exe").hasHeader("token"));
    }

    // "ends" tells whether the program exits afterwards. It does when the downloaded package fails
    // its check, but not when the parameters, the address or the transfer were at fault.
    void refusedDownloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ends");
        const QString right = SandboxGateway::md5Hex(kPackage);
        // The digest is compared with case: the right MD5 in capitals is refused with the same
        // message as a wrong one.
        QTest::newRow("upper-case md5") << "/files/setup.exe" << true << right.toUpper() << "安装文件不合法！" << true;
        QTest::newRow("wrong md5") << "/files/setup.exe" << true << QString(32, 'a') << "安装文件不合法！" << true;
        QTest::newRow("md5 no file name") << "/files/setup.exe" << true << "../x" << "下载参数不合法。" << false;
        QTest::newRow("not found") << "/files/missing.exe" << true << right << "网络错误，下载失败！" << false;
        QTest::newRow("plain http") << "/files/setup.exe" << false << right << "URL无效！" << false;
    }

    void refusedDownloads()
    {
        QFETCH(QString, path);
        QFETCH(bool, https);
        QFETCH(QString, md5);
        QFETCH(QString, message);
        QFETCH(bool, ends);
        downloadUpdateDialog dialog;
        dialog.url = m_fixture->url(path);
        // Only the scheme changes, so the row fails because of http and not because of a different
        // host or path.
        if (!https)
            dialog.url.replace("https://", "http://");
        dialog.md5 = md5;
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(dialog.button(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, message);
        QVERIFY(m_fixture->launched.isEmpty());
        QVERIFY(appFiles().isEmpty());
        QCOMPARE(m_fixture->exitCodes.size(), ends ? 1 : 0);
        if (!ends) // reported, and the button can be pressed again
            QCOMPARE(dialog.button()->text(), QString("马上升级"));
    }

    // The download and the MD5 check succeed here and only the launch fails, yet the finished file
    // must still be deleted.
    void packageThatCannotStartIsRemoved()
    {
        m_fixture->launchSucceeds = false;
        downloadUpdateDialog dialog;
        dialog.url = m_fixture->url("/files/setup.exe");
        dialog.md5 = SandboxGateway::md5Hex(kPackage);
        DialogAnswers::queueMessageBox(0);
        dialog.slot_clicked();
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("启动安装包失败。"));
        QVERIFY(appFiles().isEmpty());
    }

    void stalledDownloadTimesOut()
    {
        m_fixture->gateway().setFault("/files/setup.exe", SandboxFault::delay(5000));
        downloadUpdateDialog dialog;
        // Must be set before the download starts. 300 ms is far below the gateway's delay of 5000
        // ms, so the dialog gives up first and reports it like any other network error.
        dialog.transferTimeoutMs = 300;
        dialog.url = m_fixture->url("/files/setup.exe");
        dialog.md5 = SandboxGateway::md5Hex(kPackage);
        DialogAnswers::queueMessageBox(0);
        dialog.slot_clicked();
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("网络错误，下载失败！"));
        QCOMPARE(dialog.button()->text(), QString("马上升级"));
    }

    void silentResult()
    {
        SilentUpgradeResult *result = SilentUpgradeResult::instance();
        // The result is a single shared instance, so it is cleared here and again at the end to
        // keep tests from seeing each other's files.
        result->reset();
        QString file, md5;
        QVERIFY(!result->get(file, md5));
        SilentDownload download;
        // A status of 200 alone is not enough: without a file name there is nothing to install,
        // and get must go on returning false.
        download.OnDownloadFinished(200, QString()); // finished without a file name
        QVERIFY(!result->get(file, md5));
        // Refused before any file is named.
        QVERIFY(!download.startDownload("../../evil", m_fixture->url("/files/setup.exe")));
        // The MD5 is valid this time, so the refusal is due to the http address.
        QVERIFY(!download.startDownload(SandboxGateway::md5Hex(kPackage),
                                        QString(m_fixture->url("/files/setup.exe")).replace("https:", "http:")));
        // Connected after the refused attempts and before the real one, so the first recorded
        // signal belongs to this download.
        QSignalSpy done(&download, &SilentDownload::done);
        QVERIFY(download.startDownload(SandboxGateway::md5Hex(kPackage), m_fixture->url("/files/setup.exe")));
        // Unlike the dialog, startDownload returns while the transfer is still running, and the
        // result is ready only once done has been emitted.
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().first().toBool());
        QVERIFY(result->get(file, md5));
        QCOMPARE(md5, SandboxGateway::md5Hex(kPackage));
        QCOMPARE(readAll(file), kPackage);
        result->reset();
    }
};

NQP_TEST_MAIN(UpdatesTest)
#include "tst_updates.moc"
