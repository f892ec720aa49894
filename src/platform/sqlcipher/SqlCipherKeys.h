#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// The derived keys of our encrypted files.
//
// SQLCipher turns the key text of a file into the file's 32-byte raw key with
// PBKDF2-HMAC-SHA1 over the random 16-byte salt at the start of the file
// (64,000 rounds with the library we use), and it does so for every
// connection keyed with the text: tens of milliseconds each time. It also
// accepts the raw key itself, written "x'<64 hex digits>'", takes the salt
// from the file then and skips the derivation. The files stay exactly as
// they are; only the way a connection is keyed changes.
//
// This cache derives the raw key of a (key text, salt) pair once per process
// (the two halves of the key at the same time, on two threads) and hands it
// to every later connection. prepare() starts that derivation for a file on a
// worker thread, so that it is ready when the file is opened.
//
// The derivation follows the library's own defaults (rounds and algorithm, as
// the library reports them). When the library derives in a way we do not
// reproduce, raw keys are not offered and connections are keyed with the
// text as before. All functions may be called from any thread.
namespace SqlCipherKeys {

// The raw key of a file with this salt, as the key text SQLCipher accepts
// ("x'<64 hex digits>'"), from the cache or derived now. Waits for a
// derivation of the same pair that runs on another thread. Empty when raw
// keys are not available, for an empty key, a key text that is a raw key
// itself ("x'...'"), or a salt of another size.
QByteArray rawKeyText(const QByteArray &keyText, const QByteArray &salt);

// The salt of an encrypted file: its first 16 bytes. Empty for a missing,
// short or plain SQLite file. Read through SQLite's own handle on the file
// (SqlCipherFileHead), so the locks the connections of the process hold on
// it stay.
QByteArray fileSalt(const QString &path);
// The same for the file a connection has open, through its own handle.
QByteArray fileSalt(sqlite3 *db);

// Derives the raw key of the file at path on a worker thread, when the file
// is encrypted and its key is not cached yet. Returns at once.
void prepare(const QString &path, const QString &keyText);

// Whether raw keys are offered: the library derives with PBKDF2-HMAC-SHA1
// and a raw key has not failed where its key text worked.
bool available();
// Called when a raw key could not read a file that its key text opened: the
// library derives otherwise than we do, and raw keys are no longer offered.
void disable();

// PBKDF2 with HMAC-SHA1 (RFC 8018); length bytes.
QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds,
                          int length);

// How many raw keys this process has derived. For tests.
int derivationCount();

} // namespace SqlCipherKeys
