/*
 * Checks the password cipher in QKXAes from three sides: fixed ciphertexts, the key text it takes
 * from the JSON configuration, and its behaviour on empty or damaged input. Each _data function
 * fills a table, and Qt Test runs the function of the same name once per row. Around every such
 * run, init writes a configuration into a new directory and cleanup resets the shared JsonConfig
 * object, so a test may rewrite the configuration without affecting the next one.
 */
#include "TestSupport.h"

#include "common/JsonConfig.h"
#include "database/QKXAes.h"

// Known answers computed independently with
//   openssl enc -aes-256-cbc -K <hex of the 32 ASCII key bytes> -iv 000...0
// where the key bytes are the upper-case hex MD5 of the key text.
class TestAes : public QObject
{
    Q_OBJECT

private slots:
    // The shipped configuration holds the key text.
    void init()
    {
        m_app.reset(new TestAppDir);
        QVERIFY(!writeTestConfig(m_app->path()).isEmpty());
    }
    // The JsonConfig instance is shared by the whole process and outlives the directory, so it is
    // put back to its default-constructed state here.
    void cleanup()
    {
        *JsonConfig::instance() = JsonConfig();
        m_app.reset();
    }

    void knownAnswers_data();
    void knownAnswers();
    void keyFromConfiguredKeyText();
    void keyTextFromConfig();
    void noKeyTextFails_data();
    void noKeyTextFails();
    void emptyTexts();
    void storedLengthFollowsBlockCount_data();
    void storedLengthFollowsBlockCount();
    void hexToBytes_data();
    void hexToBytes();
    void decryptErrorsThrowLibraryMessage_data();
    void decryptErrorsThrowLibraryMessage();

private:
    // Set only between init and cleanup; tests that need another configuration write it again
    // under this path.
    QScopedPointer<TestAppDir> m_app;
};

void TestAes::knownAnswers_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("one byte") << QStringLiteral("a") << QByteArray("EAE35E8A1974501DC27CF79845C408A4");
    QTest::newRow("15 bytes") << QStringLiteral("123456789012345")
                              << QByteArray("FF343CAD06D508690D30743DE3C6AEFD");
    // Padding always adds at least one byte, so 16 bytes of text grow to 32 and are stored as 64
    // hex digits.
    QTest::newRow("16 bytes: full padding block")
        << QStringLiteral("1234567890123456")
        << QByteArray("D44F0C39EB63242ABE5964359FCF14E54C4E6011364311A21A88ABE39687D4DC");
    QTest::newRow("punctuation") << QStringLiteral("Passw0rd!")
                                 << QByteArray("5B7753BCB4634B912387791AAA2747F7");
    // Two characters of three bytes each plus "abc" make 9 UTF-8 bytes, which still fit one block.
    QTest::newRow("UTF-8") << QStringLiteral("密码abc") << QByteArray("EAF6E4F4FF3DB0116D4DCC5A6617B23D");
}

void TestAes::knownAnswers()
{
    QFETCH(QString, plain);
    QFETCH(QByteArray, stored);
    QCOMPARE(QKXAes::encrypt(plain.toUtf8()), stored);
    QCOMPARE(QString::fromUtf8(QKXAes::decrypt(stored)), plain);
    // Lower-case hex decodes alike.
    QCOMPARE(QString::fromUtf8(QKXAes::decrypt(stored.toLower())), plain);
}

void TestAes::keyFromConfiguredKeyText()
{
    QCOMPARE(QKXAes::keyText(), QByteArray("QZV-MOTHRA-dune_pike_wobbly_ash"));
    QCOMPARE(QKXAes::md5Hex(QKXAes::keyText()), QByteArray("4B32BD67CE94C29DD2F0EDD71FE9AD7F"));
    QCOMPARE(QKXAes::md5Hex("tqz947"), QByteArray("198D3662A5C7945F2ED3D7FC142E6ADE"));
}

void TestAes::keyTextFromConfig()
{
    QVERIFY(!writeTestConfig(m_app->path(),
                             QJsonObject{{"database", QJsonObject{{"password_cipher_key", "other-key"}}}})
                 .isEmpty());
    QCOMPARE(QKXAes::keyText(), QByteArray("other-key"));
    // Under the key text written by init the same "a" gives EAE35E8A..., so the key must follow
    // the current configuration and not be kept from an earlier call.
    QCOMPARE(QKXAes::encrypt("a"), QByteArray("658ED03D4C2B10702BE70FF5F3AAAC6C"));
}

void TestAes::noKeyTextFails_data()
{
    QTest::addColumn<QJsonValue>("setting"); // null: no configuration at all
    QTest::newRow("no configuration") << QJsonValue();
    // A QJsonValue built from a null QString is still of string type, so isNull() is false and
    // this row does write a configuration.
    QTest::newRow("empty") << QJsonValue(QString());
    // The number must not be converted to the key text "5".
    QTest::newRow("not a text") << QJsonValue(5);
}

void TestAes::noKeyTextFails()
{
    QFETCH(QJsonValue, setting);
    if (setting.isNull())
        *JsonConfig::instance() = JsonConfig();
    else
        QVERIFY(!writeTestConfig(m_app->path(),
                                 QJsonObject{{"database", QJsonObject{{"password_cipher_key", setting}}}})
                     .isEmpty());
    QCOMPARE(QKXAes::keyText(), QByteArray());
    // No built-in key takes over: both directions fail as a cipher error does.
    QVERIFY_EXCEPTION_THROWN(QKXAes::encrypt("a"), QByteArray);
    // This is the valid ciphertext of "a" from knownAnswers, so the missing key is what makes it
    // fail.
    QVERIFY_EXCEPTION_THROWN(QKXAes::decrypt("EAE35E8A1974501DC27CF79845C408A4"), QByteArray);
    // Empty texts need no key.
    QCOMPARE(QKXAes::encrypt(QByteArray()), QByteArray());
    QCOMPARE(QKXAes::decrypt(QByteArray()), QByteArray());
}

void TestAes::emptyTexts()
{
    // Empty text skips the cipher: padding alone would otherwise yield one block, 32 hex digits.
    QCOMPARE(QKXAes::encrypt(QByteArray()), QByteArray());
    QCOMPARE(QKXAes::decrypt(QByteArray()), QByteArray());
}

void TestAes::storedLengthFollowsBlockCount_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("hexLength");
    // Expected length is (bytes / 16 + 1) * 32, with integer division: 15 gives 32, 16 gives 64
    // and 32 gives 96.
    QTest::newRow("1") << 1 << 32;
    QTest::newRow("15") << 15 << 32;
    QTest::newRow("16") << 16 << 64;
    QTest::newRow("31") << 31 << 64;
    QTest::newRow("32") << 32 << 96;
}

void TestAes::storedLengthFollowsBlockCount()
{
    QFETCH(int, bytes);
    QFETCH(int, hexLength);
    const QByteArray plain(bytes, 'x');
    const QByteArray stored = QKXAes::encrypt(plain);
    QCOMPARE(stored.size(), hexLength);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(QString::fromLatin1(stored)).hasMatch());
    QCOMPARE(QKXAes::encrypt(plain), stored); // the same text always gives the same form
    QCOMPARE(QKXAes::decrypt(stored), plain);
}

void TestAes::hexToBytes_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("upper") << QByteArray("AB01") << QByteArray("\xab\x01", 2);
    QTest::newRow("lower") << QByteArray("ab01") << QByteArray("\xab\x01", 2);
    QTest::newRow("mixed") << QByteArray("aBfF") << QByteArray("\xab\xff", 2);
    // No validation: 'G' maps to 16, which spills into the high nibble.
    QTest::newRow("G") << QByteArray("0G") << QByteArray("\x10", 1);
    // An odd last character is paired with code 0: (1 << 4 | -48) & 0xFF.
    QTest::newRow("odd") << QByteArray("1") << QByteArray("\xd0", 1);
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestAes::hexToBytes()
{
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, bytes);
    // The prefix shows that hexToBytes appends to the output and leaves its existing content
    // alone.
    QByteArray out("pre");
    QKXAes::hexToBytes(hex, out);
    QCOMPARE(out, QByteArray("pre") + bytes);
}

void TestAes::decryptErrorsThrowLibraryMessage_data()
{
    QTest::addColumn<QByteArray>("stored");
    // Six characters decode to 3 bytes, less than one block.
    QTest::newRow("plain short password") << QByteArray("secret");
    // Decodes to 15 bytes, one short of a block.
    QTest::newRow("30 characters") << QByteArray(30, '1');
    // A valid block followed by one extra byte, 17 in all.
    QTest::newRow("not a block multiple") << QByteArray("EAE35E8A1974501DC27CF79845C408A4AA");
    // One full block that decrypts to bad padding.
    QTest::newRow("bad padding") << QByteArray("00000000000000000000000000000000");
}

void TestAes::decryptErrorsThrowLibraryMessage()
{
    QFETCH(QByteArray, stored);
    // The flag catches a normal return, which would otherwise pass unnoticed; the explicit catch
    // also lets the message be inspected.
    bool thrown = false;
    try {
        QKXAes::decrypt(stored);
    } catch (const QByteArray &message) {
        thrown = true;
        QVERIFY(!message.isEmpty());
    }
    QVERIFY(thrown);
}

NQP_TEST_MAIN(TestAes)
#include "tst_aes.moc"
