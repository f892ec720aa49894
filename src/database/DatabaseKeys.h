#pragma once

#include <QString>

// The two secrets of the local store, read from config.json (section
// "database"). The program holds no key of its own:
//
//   "database": {
//       "key": "...",             the key of the three encrypted SQLite files
//       "password_cipher_key": "..."   the key text of the stored-password cipher
//   }
//
// A missing, empty or non-text value reads as "": DatabaseOperator then opens
// no file and QKXAes refuses to work, so nothing is ever written unencrypted.
namespace DatabaseKeys {

QString databaseKey();
QString passwordCipherKey();

// Section and keys in config.json.
inline const char *section() { return "database"; }
inline const char *databaseKeyName() { return "key"; }
inline const char *passwordCipherKeyName() { return "password_cipher_key"; }

} // namespace DatabaseKeys
