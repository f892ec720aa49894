#include "GatewayTestSupport.h"
#include "support/GatewayFixture.h"

#include "communication/HttpCommObject.h"
#include "communication/NetworkSecurity.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

namespace {
// A path the gateway answers without a session.
const QString kPublicGet = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12");

// A blocking GET through the client's request object: 1 when the gateway
// answered.
int requestThrough(GatewayFixture &fixture)
{
    HttpCommObject http;
    return http.sendRequestSync(fixture.url(kPublicGet), QByteArray(), false);
}
} // namespace

// Which certificates a request of the client trusts.
class NetworkSecurityTest : public QObject
{
    Q_OBJECT

private slots:
    // Trust follows the configured list as it is now: a certificate that was
    // trusted earlier in the process is refused once the configuration no
    // longer names it, and trusted again when it does.
    void trustFollowsTheConfiguredCertificates()
    {
        for (const bool trusted : {true, false, true, false}) {
            GatewayFixture fixture(trusted);
            QVERIFY(fixture.isValid());
            QCOMPARE(requestThrough(fixture), trusted ? 1 : 0);
            QCOMPARE(fixture.gateway().requestCount(), trusted ? 1 : 0);
        }
    }

    // Preparing at start (worker thread) changes nothing of what is trusted.
    void preparedTrustIsTheSame()
    {
        GatewayFixture fixture(true);
        QVERIFY(fixture.isValid());
        NetworkSecurity::prepare();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(requestThrough(fixture), 1);

        GatewayFixture untrusted(false);
        QVERIFY(untrusted.isValid());
        NetworkSecurity::prepare();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(requestThrough(untrusted), 0);
        QCOMPARE(untrusted.gateway().requestCount(), 0);
    }

    // Every configuration verifies the peer over TLS 1.2 or later and keeps
    // the system's CAs beside the configured ones: either it lists the whole
    // system store, or it is Qt's default configuration, which looks system
    // CAs up in the system's certificate folders.
    void systemCertificatesStayTrusted_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("configured certificate") << true;
        QTest::newRow("none configured") << false;
    }

    void systemCertificatesStayTrusted()
    {
        QFETCH(bool, configured);
        GatewayFixture fixture(configured);
        QVERIFY(fixture.isValid());
        const QSslConfiguration config = NetworkSecurity::sslConfiguration();
        QCOMPARE(config.peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(config.protocol(), QSsl::TlsV1_2OrLater);

        const QList<QSslCertificate> mine = NetworkSecurity::configuredCertificates();
        QCOMPARE(mine.size(), configured ? 1 : 0);
        const QList<QSslCertificate> trusted = config.caCertificates();
        for (const QSslCertificate &certificate : mine)
            QVERIFY(trusted.contains(certificate));

        QSslConfiguration lookup = QSslConfiguration::defaultConfiguration();
        lookup.setProtocol(QSsl::TlsV1_2OrLater);
        lookup.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (config == lookup)
            return;
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        QVERIFY(!system.isEmpty());
        for (const QSslCertificate &certificate : system)
            QVERIFY(trusted.contains(certificate));
    }
};

NQP_TEST_MAIN(NetworkSecurityTest)
#include "tst_networksecurity.moc"
