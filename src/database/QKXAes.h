#pragma once

#include <QByteArray>

// The cipher of the passwords stored in user_info_table: AES-256-CBC with
// PKCS #7 padding and a zero initialisation vector, written as upper-case hex.
// The 32 key bytes are the upper-case hex MD5 of the password cipher's key
// text (DatabaseKeys::passwordCipherKey) taken as ASCII. The same text always
// gives the same stored form, so existing files stay readable.
class QKXAes
{
public:
    // Upper-case hex of the cipher text; "" for "". Without a key text in
    // config.json it throws a QByteArray with a message, as decrypt does.
    static QByteArray encrypt(const QByteArray &plain);

    // The plain bytes; "" for "". A cipher error (length not a multiple of the
    // block size, bad padding) is thrown as a QByteArray with the library's
    // message; so is a missing key text.
    static QByteArray decrypt(const QByteArray &hex);

    // Appends the bytes of a hex text to out, two characters a byte; "ab" and
    // "AB" read alike. No validation: every character maps by its code, and an
    // odd last character is paired with a character of code 0.
    static void hexToBytes(const QByteArray &hex, QByteArray &out);

    // MD5 of the bytes as 32 upper-case hex characters.
    static QByteArray md5Hex(const QByteArray &data);

    // The key text in use: config.json "database"/"password_cipher_key", "" when unset.
    static QByteArray keyText();
};
