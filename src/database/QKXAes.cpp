/*
 * Turns password text into hex cipher text and back, with Crypto++ doing the hashing, the cipher
 * and the hex output. Both directions ask cipherKey for the key, which hashes the configured key
 * text on each call, so this class holds no state between calls. A missing key text and a
 * decryption error both reach the caller as a thrown QByteArray, so that is the type to catch.
 */
#include "QKXAes.h"

#include "DatabaseKeys.h"

// Must stand before md5.h: without it the header does not declare the Weak namespace that md5Hex
// uses.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <string>

namespace {

// The size is passed along because cipher bytes may contain zeros, at which a plain C string would
// end.
std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray fromStd(const std::string &text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// Throws, as a cipher error does, when config.json holds no key text.
QByteArray cipherKey()
{
    const QByteArray text = QKXAes::keyText();
    if (text.isEmpty())
        throw QByteArray("password cipher key not configured");
    return QKXAes::md5Hex(text); // 32 ASCII characters: AES-256
}

} // namespace

QByteArray QKXAes::keyText()
{
    return DatabaseKeys::passwordCipherKey().toUtf8();
}

QByteArray QKXAes::md5Hex(const QByteArray &data)
{
    CryptoPP::Weak::MD5 md5;
    std::string digest;
    // The first true pumps all the data through inside the constructor, so digest is complete on
    // the next line. Each filter owns and deletes the object handed to it with new.
    CryptoPP::StringSource source(
        reinterpret_cast<const CryptoPP::byte *>(data.constData()), static_cast<size_t>(data.size()),
        true,
        new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), true)));
    return fromStd(digest);
}

QByteArray QKXAes::encrypt(const QByteArray &plain)
{
    // Returning early keeps an empty text empty; padding would otherwise turn it into a whole
    // block.
    if (plain.isEmpty())
        return QByteArray();
    const QByteArray key = cipherKey();
    const CryptoPP::byte iv[CryptoPP::AES::BLOCKSIZE] = {};
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(
        reinterpret_cast<const CryptoPP::byte *>(key.constData()), static_cast<size_t>(key.size()), iv);
    std::string hex;
    // Padding is always added: 5 bytes become one block, 32 hex characters, and 16 bytes become
    // two blocks, 64 characters.
    CryptoPP::StringSource source(
        toStd(plain), true,
        new CryptoPP::StreamTransformationFilter(
            encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true),
            CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    return fromStd(hex);
}

void QKXAes::hexToBytes(const QByteArray &hex, QByteArray &out)
{
    // Lower case is folded first, so 'b' becomes 'B', code 66, and gives 66 - 55 = 11.
    auto nibble = [](int c) {
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        return c <= '9' ? c - 48 : c - 55;
    };
    const int size = hex.size();
    out.reserve(out.size() + (size + 1) / 2);
    for (int i = 0; i < size; i += 2) {
        const int first = nibble(static_cast<unsigned char>(hex.at(i)));
        // A missing second character counts as code 0 and yields -48, so a lone "4" appends the
        // byte 0xD0.
        const int second = nibble(i + 1 < size ? static_cast<unsigned char>(hex.at(i + 1)) : 0);
        out.append(static_cast<char>(((first << 4) | second) & 0xFF));
    }
}

QByteArray QKXAes::decrypt(const QByteArray &hex)
{
    if (hex.isEmpty())
        return QByteArray();
    QByteArray cipher;
    hexToBytes(hex, cipher);
    const QByteArray key = cipherKey();
    const CryptoPP::byte iv[CryptoPP::AES::BLOCKSIZE] = {};
    std::string plain;
    // cipherKey is called before the try because it already throws the type that callers expect.
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(
            reinterpret_cast<const CryptoPP::byte *>(key.constData()), static_cast<size_t>(key.size()),
            iv);
        CryptoPP::StringSource source(
            toStd(cipher), true,
            new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(plain),
                                                     CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    } catch (const CryptoPP::Exception &error) {
        throw QByteArray::fromStdString(error.what());
    }
    return fromStd(plain);
}
