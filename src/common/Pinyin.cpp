/*
 * Builds search keys by looking up each character's initial at its distance from U+4E00.
 */
#include "Pinyin.h"

const QString &pinyinInitialTable()
{
    static const QString table = QString::fromLatin1(PinyinData::kInitials, PinyinData::kCount);
    return table;
}

QString getPinyinInitials(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString initials;
    initials.reserve(text.size());
    // Characters beyond U+FFFF arrive as two surrogates, which match no range and are dropped.
    // U+4E01 reads position 1 of the table.
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            initials += QChar(c & ~0x20); // ASCII upper case
        else if (c >= '0' && c <= '9')
            initials += ch;
        else if (c >= PinyinData::kFirst && c - PinyinData::kFirst < PinyinData::kCount)
            initials += QLatin1Char(PinyinData::kInitials[c - PinyinData::kFirst]);
    }
    return initials;
}
