#pragma once

#include <QString>

// Search keys of contact names: the upper-case initial of each Chinese
// character's pinyin reading, with ASCII letters (upper-cased) and digits
// kept, everything else dropped. "张三" gives "ZS", "李四ab12" "LSAB12".
// Reentrant: it only reads the table.
QString getPinyinInitials(const QString &text);

// The initials table: 20,902 upper-case letters, the one at position k for
// the character U+4E00 + k (up to U+9FA5). "U" marks the few characters that
// have no Mandarin reading.
const QString &pinyinInitialTable();

namespace PinyinData {
constexpr ushort kFirst = 0x4E00;
constexpr int kCount = 0x9FA5 - 0x4E00 + 1;
// Generated from the Unihan readings (PinyinTable.cpp); kCount letters and a
// terminating zero.
extern const char kInitials[kCount + 1];
} // namespace PinyinData
