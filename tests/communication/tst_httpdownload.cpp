/*
 * Downloads a file from the test gateway with CHttpDownload and checks what is left on disk and
 * which signal comes. A task names link, folder and expected MD5; the content goes to a temporary
 * file and, once the digest matches, to a final name built from the MD5. The owner then gets
 * signalReplyFinished with 200 and the path, or signalDownloadError with a text. Some outcomes are
 * settled inside OnStartDownload() itself, so the spies must be attached before that call.
 */
#include "support/GatewayFixture.h"

#include <QSignalSpy>
#include <QCryptographicHash>
#include <QDir>

#include "communication/CHttpDownload.h"

namespace {
// Gives 32 lower-case hex digits, the form in which the tests pass the expected value and build
// the final file name.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
} // namespace

class HttpDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    // Gives each run an empty "update" folder and a gateway that offers one file of known content.
    void init()
    {
        m_fixture.reset(new GatewayFixture);
        QVERIFY(m_fixture->isValid());
        m_folder = m_fixture->appDir().file("update");
        QVERIFY(QDir().mkpath(m_folder));
        // 300009 bytes, the figure the last progress signal has to report.
        m_content = QByteArray(300000, 'x') + "installer";
        m_fixture->gateway().addFile("NQPClient_2.5.7.exe", m_content);
    }

    void cleanup() { m_fixture.reset(); }

    void downloadsAndChecksTheFile()
    {
        const DownloadTask task{m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, md5(m_content)};
        CHttpDownload download(task);
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy progress(&download, &CHttpDownload::signalDownloadProcess);
        download.OnStartDownload();
        QVERIFY(finished.wait(10000));
        // The final name comes from the MD5 and not from the link, so the owner has to take the
        // path from the signal.
        const QString path = m_folder + "/" + md5(m_content) + ".download.data";
        QCOMPARE(finished.first().at(0).toInt(), 200);
        QCOMPARE(finished.first().at(1).toString(), path);
        QCOMPARE(readAll(path), m_content);
        // A finished download leaves no temporary file behind.
        QVERIFY(!QFile::exists(download.temporaryPath()));
        QVERIFY(progress.count() >= 1);
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(m_content.size()));
        // No token goes to a download link.
        QVERIFY(!m_fixture->gateway().lastRequest().hasHeader("token"));
    }

    void damagedTransferIsRemoved_data()
    {
        QTest::addColumn<bool>("upperCase");
        QTest::newRow("content differs") << false;
        // The content is intact here, but the comparison heeds upper and lower case, so an
        // upper-case digest ends like a damaged file.
        QTest::newRow("expected MD5 in upper case") << true;
    }

    void damagedTransferIsRemoved()
    {
        QFETCH(bool, upperCase);
        const QString expected = upperCase ? md5(m_content).toUpper() : md5("something else");
        CHttpDownload download({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, expected});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        download.OnStartDownload();
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("静默下载文件损坏, 文件名") + download.temporaryPath());
        // Neither a success signal nor a file under either name may remain, or a later start could
        // take the damaged content for a finished download.
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(download.temporaryPath()));
        QVERIFY(!QFile::exists(download.finalPath()));
    }

    void fileAlreadyPresentNeedsNoTransfer_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("under the link's name") << QStringLiteral("NQPClient_2.5.7.exe") << false;
        // The _data slot runs before init() has filled m_content, so the digest is not known yet;
        // the test puts it in place of "%1". The content "broken" shows that a file under the
        // final name is taken as it is.
        QTest::newRow("earlier download, not checked again") << QStringLiteral("%1.download.data") << true;
    }

    void fileAlreadyPresentNeedsNoTransfer()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, damaged);
        const QString name = fileName.contains("%1") ? fileName.arg(md5(m_content)) : fileName;
        const QString path = m_fixture->appDir().write("update/" + name, damaged ? "broken" : m_content);
        CHttpDownload download({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, md5(m_content)});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        download.OnStartDownload();
        // Checked without a wait: a file already there is reported before OnStartDownload()
        // returns, and no request goes out.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 200);
        QCOMPARE(finished.first().at(1).toString(), path);
        QCOMPARE(m_fixture->gateway().requestCount(), 0);
        QVERIFY(!download.isBusy());
    }

    // Asks for a file the gateway was never given. The error needs some text, the object must be
    // idle again and no final file may appear.
    void networkErrorIsReported()
    {
        CHttpDownload download({m_fixture->url("/files/missing.exe"), m_folder, md5(m_content)});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        download.OnStartDownload();
        QVERIFY(failed.wait(10000));
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(finished.count(), 0);
        QVERIFY(!download.isBusy());
        QVERIFY(!QFile::exists(download.finalPath()));
    }

    void truncatedTransferIsNotAccepted()
    {
        m_fixture->gateway().setFault("/files/NQPClient_2.5.7.exe", SandboxFault::truncated());
        CHttpDownload download({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, md5(m_content)});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        download.OnStartDownload();
        // Either signal ends the wait, so a wrongly accepted file shows up in the next check and
        // not as a time-out. The wording of the error is left open.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count() + finished.count(), 1, 10000);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(download.finalPath()));
    }

    void untrustedServerIsRefused()
    {
        m_fixture.reset();
        GatewayFixture untrusted(false);
        untrusted.gateway().addFile("a.exe", "payload");
        // Taken from the new fixture, because m_folder belongs to the one just dropped.
        const QString folder = untrusted.appDir().path();
        CHttpDownload download({untrusted.url("/files/a.exe"), folder, md5("payload")});
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        download.OnStartDownload();
        QVERIFY(failed.wait(10000));
        // No request recorded means that the TLS handshake failed before the link was asked for.
        QCOMPARE(untrusted.gateway().requestCount(), 0);
    }

    // The expected MD5 becomes part of the file names: a text that is no hex
    // digest never reaches a file outside the folder, and the owner hears of it.
    void md5ThatIsNoDigestIsRefused_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("leads out of the folder") << QStringLiteral("../escape");
        // 31 and 33 digits lie on either side of the valid 32. The last two rows have the right
        // length, 29 + 3 in the case of "/..", so checking the length alone would let them
        // through.
        QTest::newRow("31 hex digits") << QString(31, QLatin1Char('a'));
        QTest::newRow("33 hex digits") << QString(33, QLatin1Char('a'));
        QTest::newRow("32 characters, one no hex digit") << QString(31, QLatin1Char('a')) + "g";
        QTest::newRow("32 characters with a separator") << QString(29, QLatin1Char('a')) + "/..";
    }

    void md5ThatIsNoDigestIsRefused()
    {
        QFETCH(QString, expected);
        // From the "update" folder, "../escape" with ".download.data" added leads to exactly this
        // file. Without the check on the digest it would be taken for an earlier download and
        // reported as finished.
        const QString outside = m_fixture->appDir().write("escape.download.data", "not the installer");
        CHttpDownload download({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, expected});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        LogCapture log;
        download.OnStartDownload();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("下载文件的MD5无效，已忽略"));
        QVERIFY(log.contains(QStringLiteral("下载文件的MD5无效，已忽略")));
        QVERIFY(!download.isBusy());
        QCOMPARE(m_fixture->gateway().requestCount(), 0);
        QVERIFY(QFile::exists(outside));
        // The folder stays empty, so not even a temporary file was created.
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void invalidLinkIsReported_data()
    {
        // Both texts fail to parse as a URL: a host may not contain a space, and the bracket of
        // the IPv6 address is never closed.
        QTest::addColumn<QString>("link");
        QTest::newRow("space in the host") << QStringLiteral("https://gw exa.test/files/a.exe");
        QTest::newRow("open IPv6 bracket") << QStringLiteral("https://[::1/files/a.exe");
    }

    void invalidLinkIsReported()
    {
        QFETCH(QString, link);
        CHttpDownload download({link, m_folder, md5(m_content)});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        LogCapture log;
        download.OnStartDownload();
        QCOMPARE(finished.count(), 0);
        // Reported before OnStartDownload() returns, so no wait is needed.
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("下载链接无效，URL: ")));
        QVERIFY(log.contains(QStringLiteral("下载链接无效，URL: ")));
        QVERIFY(!download.isBusy());
    }

    // A transfer whose file cannot take its final name is no success: the
    // owner would run a file that is not there.
    void failedMoveIsReported()
    {
        const QString done = m_folder + "/" + md5(m_content) + ".download.data";
        QVERIFY(QDir().mkpath(done));
        // A directory with a file in it takes up the final name, so the finished download can
        // neither replace it nor be moved there.
        m_fixture->appDir().write("update/" + md5(m_content) + ".download.data/keep", "x");
        CHttpDownload download({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, md5(m_content)});
        QSignalSpy finished(&download, &CHttpDownload::signalReplyFinished);
        QSignalSpy failed(&download, &CHttpDownload::signalDownloadError);
        download.OnStartDownload();
        QVERIFY(failed.wait(10000));
        // One request shows that the directory was not mistaken for an earlier download: the
        // transfer ran and only the last step failed.
        QCOMPARE(m_fixture->gateway().requestCount(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("静默下载文件保存失败, 文件名") + done);
        QCOMPARE(finished.count(), 0);
        QVERIFY(QFileInfo(done).isDir());
        QVERIFY(!download.isBusy());
    }

    // An empty link or MD5 means there is nothing to fetch: the object stays idle, reports no
    // success and sends no request.
    void nothingHappensWithoutLinkOrMd5()
    {
        CHttpDownload noLink({QString(), m_folder, md5(m_content)});
        CHttpDownload noMd5({m_fixture->url("/files/NQPClient_2.5.7.exe"), m_folder, QString()});
        QSignalSpy a(&noLink, &CHttpDownload::signalReplyFinished);
        QSignalSpy b(&noMd5, &CHttpDownload::signalReplyFinished);
        noLink.OnStartDownload();
        noMd5.OnStartDownload();
        QVERIFY(!noLink.isBusy());
        QVERIFY(!noMd5.isBusy());
        QCOMPARE(a.count() + b.count(), 0);
        QCOMPARE(m_fixture->gateway().requestCount(), 0);
    }

private:
    QScopedPointer<GatewayFixture> m_fixture;
    // Set by init() to a path inside the fixture's directory, so it is of use only while that
    // fixture lives.
    QString m_folder;
    QByteArray m_content;
};

NQP_TEST_MAIN(HttpDownloadTest)
#include "tst_httpdownload.moc"
