#pragma once

#include <QString>

// The two secrets of the local store, read from config.json (section
// "database"). The program holds no key of its own: the values below are only
// the defaults that installations without these settings have always used,
// so that their files stay readable.
//
//   "database": {
//       "key": "...",             the key of the three encrypted SQLite files
//       "password_cipher_key": "..."   the key text of the stored-password cipher
//   }
//
// A missing, empty or non-text value reads as the default: an empty key would
// leave the files unencrypted.
namespace DatabaseKeys {

QString databaseKey();
QString passwordCipherKey();

// Section and keys in config.json.
inline const char *section() { return "database"; }
inline const char *databaseKeyName() { return "key"; }
inline const char *passwordCipherKeyName() { return "password_cipher_key"; }

} // namespace DatabaseKeys
