#pragma once

#include <QString>

// The interface language stored in the system file (sys_language of
// sys_settings_table), read without writing anything: no lock, no log and
// no shared-memory file are made. A start that cannot open its files (a full
// disk) still tells the clerk why in the clerk's language. What only the
// file's log holds (a change of a session that ended without closing its
// files) is not seen.
namespace StoredLanguage {

// 0 中文简体, 1 中文繁体, 2 English; -1 when the file does not exist or
// cannot be read with the key, or names no language.
int read(const QString &systemFilePath, const QString &key);

} // namespace StoredLanguage
