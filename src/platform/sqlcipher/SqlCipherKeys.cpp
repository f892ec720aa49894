/*
 * Turns a key text and a file's salt into the raw key text that spares a connection the library's
 * derivation, and caches it for the rest of the process. rawKeyText() looks in the shared cache
 * first and otherwise runs pbkdf2HmacSha1() with the rounds the library reports. prepare() does
 * the same ahead of time on a pool thread, so that a later call finds the key or waits for the one
 * being derived. When the library reports another algorithm, or after disable(), rawKeyText()
 * gives an empty text and the caller has to key with the text itself.
 */
#include "platform/sqlcipher/SqlCipherKeys.h"

#include "platform/sqlcipher/SqlCipherFileHead.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <cryptopp/sha.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Word = CryptoPP::word32;

constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;    // AES-256
constexpr int kDigestSize = 20; // SHA-1
constexpr int kBlockSize = 64;
const char kSupportedAlgorithm[] = "PBKDF2_HMAC_SHA1";

// How the library derives keys, as it reports it: rounds, and whether the
// algorithm is the one we reproduce (a library that has no algorithm setting
// only knows PBKDF2-HMAC-SHA1).
struct LibraryDerivation
{
    int rounds = 0;
    bool supported = false;
};

// Asks a throwaway in-memory connection for the defaults, so no database file is touched. A failed
// open, a missing rounds value or one that is not a positive number leaves supported false, which
// switches the raw keys off.
LibraryDerivation readLibraryDerivation()
{
    LibraryDerivation result;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return result;
    }
    auto firstValue = [db](const char *sql, QByteArray *value) {
        sqlite3_stmt *stmt = nullptr;
        bool row = false;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && stmt
            && sqlite3_step(stmt) == SQLITE_ROW) {
            row = true;
            *value = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return row;
    };
    QByteArray rounds;
    QByteArray algorithm;
    const bool hasRounds = firstValue("PRAGMA cipher_default_kdf_iter", &rounds);
    const bool hasAlgorithm = firstValue("PRAGMA cipher_default_kdf_algorithm", &algorithm);
    sqlite3_close(db);
    bool ok = false;
    result.rounds = rounds.trimmed().toInt(&ok);
    result.supported = hasRounds && ok && result.rounds > 0
                       && (!hasAlgorithm || algorithm.trimmed() == kSupportedAlgorithm);
    return result;
}

const LibraryDerivation &libraryDerivation()
{
    // Asked once, at the first use; threads that arrive meanwhile wait for the static to be set.
    static const LibraryDerivation derivation = readLibraryDerivation();
    return derivation;
}

// The mutex guards keys and running together; the two atomics are read without it.
struct Cache
{
    QMutex mutex;
    QWaitCondition finished;
    QHash<QByteArray, QByteArray> keys; // salt + key text -> raw key text
    // The ids being derived right now. A second caller for one of them waits on finished instead
    // of deriving the same key again.
    QSet<QByteArray> running;
    std::atomic<int> derivations{0};
    std::atomic<bool> disabled{false};
};

// Never destroyed: worker threads of the pool may still use it while the
// process ends.
Cache &cache()
{
    static Cache *instance = new Cache;
    return *instance;
}

// ---------------------------------------------------------------------------
// PBKDF2-HMAC-SHA1. The HMAC key's inner and outer pads are hashed once; each
// round then costs two compressions of a single padded block.

struct HmacStates
{
    // SHA-1 states that have each taken one 64-byte pad. They are copied for every HMAC and not
    // changed after hmacStates() has filled them.
    Word inner[5];
    Word outer[5];
};

const Word kSha1Start[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

Word readBigEndian(const unsigned char *p)
{
    return (Word(p[0]) << 24) | (Word(p[1]) << 16) | (Word(p[2]) << 8) | Word(p[3]);
}

void writeBigEndian(Word value, unsigned char *p)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

void compress(Word state[5], const unsigned char *block)
{
    Word words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = readBigEndian(block + 4 * i);
    // Transform() takes the block as words in the machine's own order, hence the big-endian reads
    // above.
    CryptoPP::SHA1::Transform(state, words);
}

// Hashes data to the end, continuing a state that has already taken
// prefixBytes (a multiple of the block size).
void finish(Word state[5], const unsigned char *data, size_t size, quint64 prefixBytes)
{
    // The length in the padding covers the pad block hashed earlier too: 20 bytes after a 64-byte
    // pad give (64 + 20) * 8 = 672 bits.
    const quint64 bits = (prefixBytes + size) * 8;
    while (size >= size_t(kBlockSize)) {
        compress(state, data);
        data += kBlockSize;
        size -= kBlockSize;
    }
    unsigned char tail[2 * kBlockSize] = {};
    std::memcpy(tail, data, size);
    tail[size] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes after the data: 55 left-over bytes still
    // fit one block, 56 take two.
    const size_t tailSize = size + 9 <= size_t(kBlockSize) ? kBlockSize : 2 * kBlockSize;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, tail);
    if (tailSize > size_t(kBlockSize))
        compress(state, tail + kBlockSize);
}

HmacStates hmacStates(const QByteArray &password)
{
    // HMAC wants a key of exactly one block: up to 64 bytes are padded with zeros, a longer
    // password is replaced by its 20-byte digest, padded likewise.
    unsigned char key[kBlockSize] = {};
    if (password.size() > kBlockSize) {
        CryptoPP::SHA1().CalculateDigest(
            key, reinterpret_cast<const CryptoPP::byte *>(password.constData()),
            size_t(password.size()));
    } else {
        std::memcpy(key, password.constData(), size_t(password.size()));
    }
    HmacStates states;
    std::memcpy(states.inner, kSha1Start, sizeof kSha1Start);
    std::memcpy(states.outer, kSha1Start, sizeof kSha1Start);
    unsigned char pad[kBlockSize];
    for (int i = 0; i < kBlockSize; ++i)
        pad[i] = key[i] ^ 0x36;
    compress(states.inner, pad);
    for (int i = 0; i < kBlockSize; ++i)
        pad[i] = key[i] ^ 0x5c;
    compress(states.outer, pad);
    std::memset(key, 0, sizeof key);
    std::memset(pad, 0, sizeof pad);
    return states;
}

// Block `index` (from 1) of the derived key: 20 bytes into out.
void deriveBlock(const HmacStates &states, const QByteArray &salt, quint32 index, int rounds,
                 unsigned char *out)
{
    // The first HMAC runs over the salt and the block number in big-endian order, so block 1
    // appends 00 00 00 01.
    QByteArray first = salt;
    first.append(char(index >> 24))
        .append(char(index >> 16))
        .append(char(index >> 8))
        .append(char(index));

    Word inner[5];
    std::memcpy(inner, states.inner, sizeof inner);
    finish(inner, reinterpret_cast<const unsigned char *>(first.constData()), size_t(first.size()),
           kBlockSize);
    unsigned char innerDigest[kDigestSize];
    for (int i = 0; i < 5; ++i)
        writeBigEndian(inner[i], innerDigest + 4 * i);
    Word u[5];
    std::memcpy(u, states.outer, sizeof u);
    finish(u, innerDigest, kDigestSize, kBlockSize);

    Word sum[5];
    // The first HMAC above is round one, so the loop adds rounds - 1 more; with rounds = 1 it does
    // not run.
    std::memcpy(sum, u, sizeof sum);
    // A 20-byte message after a 64-byte pad, padded to one block.
    Word block[16] = {};
    // Words 0 to 4 take the digest of each round; the end marker in word 5, the zeros after it and
    // the bit length in word 15 stay the same throughout. The digests remain words here, which
    // saves the byte conversions of finish().
    block[5] = 0x80000000u;
    block[15] = (kBlockSize + kDigestSize) * 8;
    for (int round = 1; round < rounds; ++round) {
        std::memcpy(inner, states.inner, sizeof inner);
        std::memcpy(block, u, sizeof u);
        CryptoPP::SHA1::Transform(inner, block);
        std::memcpy(u, states.outer, sizeof u);
        std::memcpy(block, inner, sizeof inner);
        CryptoPP::SHA1::Transform(u, block);
        for (int i = 0; i < 5; ++i)
            sum[i] ^= u[i];
    }
    for (int i = 0; i < 5; ++i)
        writeBigEndian(sum[i], out + 4 * i);
}

// The salt in the first bytes of a file, when they are one.
QByteArray saltOf(const QByteArray &head)
{
    // A file shorter than 16 bytes has no salt yet, and a plain file starts with SQLite's fixed
    // header instead of one.
    if (head.size() != kSaltSize || head == QByteArray("SQLite format 3\0", kSaltSize))
        return QByteArray();
    return head;
}

// The library's notation for a raw key: 32 bytes become 64 hex digits, 67 characters with the x
// and the quotes.
QByteArray hexKeyText(const QByteArray &rawKey)
{
    return QByteArrayLiteral("x'") + rawKey.toHex() + QByteArrayLiteral("'");
}

} // namespace

namespace SqlCipherKeys {

QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds,
                          int length)
{
    if (rounds < 1 || length < 1)
        return QByteArray();
    const HmacStates states = hmacStates(password);
    // Rounded up: 32 bytes take (32 + 19) / 20 = 2 blocks, and the 40 bytes derived are cut to 32
    // at the end.
    const int blocks = (length + kDigestSize - 1) / kDigestSize;
    QByteArray derived(blocks * kDigestSize, Qt::Uninitialized);
    // Taken once, before the threads start: each writes only its own 20 bytes through this
    // pointer, so they need no lock.
    auto *out = reinterpret_cast<unsigned char *>(derived.data());
    // The blocks do not depend on one another: all but the first run on
    // threads of their own while this one computes the first.
    std::vector<std::thread> helpers;
    int block = 2;
    try {
        for (; block <= blocks; ++block)
            helpers.emplace_back(deriveBlock, std::cref(states), std::cref(salt), quint32(block),
                                 rounds, out + (block - 1) * kDigestSize);
    } catch (const std::system_error &) {
        // No thread to be had: the rest here.
    }
    // The first block that got no thread. If the start of block 2 throws, this is 2 and the loop
    // below computes it; if all started, it is blocks + 1 and the loop does nothing.
    const int firstSerial = block;
    deriveBlock(states, salt, 1, rounds, out);
    for (int rest = firstSerial; rest <= blocks; ++rest)
        deriveBlock(states, salt, quint32(rest), rounds, out + (rest - 1) * kDigestSize);
    // The helpers hold references to states and salt and write into derived, so they must end
    // before it is cut and returned.
    for (std::thread &helper : helpers)
        helper.join();
    derived.truncate(length);
    return derived;
}

bool available()
{
    return !cache().disabled.load() && libraryDerivation().supported;
}

void disable()
{
    // Holds for the whole process. rawKeyText() checks it before it looks into the cache, so keys
    // already cached are no longer handed out either.
    cache().disabled.store(true);
}

int derivationCount()
{
    // Counts finished derivations, not answers from the cache.
    return cache().derivations.load();
}

QByteArray fileSalt(const QString &path)
{
    QByteArray head;
    return SqlCipherFileHead::read(path, kSaltSize, &head) ? saltOf(head) : QByteArray();
}

QByteArray fileSalt(sqlite3 *db)
{
    QByteArray head;
    return SqlCipherFileHead::read(db, kSaltSize, &head) ? saltOf(head) : QByteArray();
}

QByteArray rawKeyText(const QByteArray &keyText, const QByteArray &salt)
{
    // A key text that is itself a raw key ("x'...'") is the library's to read.
    if (keyText.isEmpty() || keyText.startsWith("x'") || keyText.startsWith("X'")
        || salt.size() != kSaltSize || !available())
        return QByteArray();
    Cache &c = cache();
    // The salt has a fixed length of 16 bytes, so two different pairs cannot join to the same id.
    const QByteArray id = salt + keyText;
    {
        QMutexLocker lock(&c.mutex);
        for (;;) {
            const auto found = c.keys.constFind(id);
            if (found != c.keys.cend())
                return *found;
            if (!c.running.contains(id))
                break;
            // The wake-up goes to the waiters of every id, so each looks again for its own key and
            // may go back to waiting.
            c.finished.wait(&c.mutex);
        }
        c.running.insert(id);
    }
    // Derived without the mutex, so that callers with other ids are not held up meanwhile.
    const QByteArray key =
        hexKeyText(pbkdf2HmacSha1(keyText, salt, libraryDerivation().rounds, kKeySize));
    c.derivations.fetch_add(1);
    QMutexLocker lock(&c.mutex);
    // Stored and taken off running under one lock: a waiter that wakes finds the key and does not
    // start a derivation of its own.
    c.keys.insert(id, key);
    c.running.remove(id);
    c.finished.wakeAll();
    return key;
}

void prepare(const QString &path, const QString &keyText)
{
    if (path.isEmpty() || keyText.isEmpty() || !available())
        return;
    const QByteArray key = keyText.toUtf8();
    // The task works on copies of path and key, as the caller may be gone by then. It drops the
    // returned key, since filling the cache is its purpose; a missing or plain file has no salt
    // and ends it early.
    QThreadPool::globalInstance()->start([path, key] {
        const QByteArray salt = fileSalt(path);
        if (!salt.isEmpty())
            rawKeyText(key, salt);
    });
}

} // namespace SqlCipherKeys
