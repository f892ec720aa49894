#include "XlsxText.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// "_x" and four hex digits at i, then the character at i + 6 still to check.
bool escapeLikeAt(const QString &text, int i)
{
    return i + 6 < text.size() && text.at(i) == QLatin1Char('_')
           && text.at(i + 1) == QLatin1Char('x') && isHexDigit(text.at(i + 2))
           && isHexDigit(text.at(i + 3)) && isHexDigit(text.at(i + 4))
           && isHexDigit(text.at(i + 5));
}

// The character at i needs "_xHHHH_": a control character other than tab and
// line feed (a carriage return would come back as a line feed), half of a
// surrogate pair without its other half, U+FFFE and U+FFFF.
bool needsEscape(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.unicode() < 0x20)
        return c != QLatin1Char('\t') && c != QLatin1Char('\n');
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return c.unicode() >= 0xFFFE;
}

bool isDecoded(ushort code)
{
    return code < 0x20 || code == 0x5F || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE;
}

} // namespace

QString escapeXlsxText(const QString &text, bool keepControls)
{
    QString out;
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const ushort code = text.at(i).unicode();
        if (keepControls && code > 0 && code < 0x20) {
            out += text.at(i);
        } else if (needsEscape(text, i)) {
            const QString code = QString::number(text.at(i).unicode(), 16).toUpper();
            out +=
                QStringLiteral("_x") + code.rightJustified(4, QLatin1Char('0')) + QLatin1Char('_');
        } else if (escapeLikeAt(text, i)
                   && (text.at(i + 6) == QLatin1Char('_') || needsEscape(text, i + 6))) {
            // The text's own "_xHHHH" closed by "_" or by the next escape.
            out += QStringLiteral("_x005F_");
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString unescapeXlsxText(const QString &stored)
{
    if (!stored.contains(QLatin1String("_x")))
        return stored;
    QString out;
    out.reserve(stored.size());
    int i = 0;
    while (i < stored.size()) {
        if (escapeLikeAt(stored, i) && stored.at(i + 6) == QLatin1Char('_')) {
            const ushort code = stored.mid(i + 2, 4).toUShort(nullptr, 16);
            if (isDecoded(code)) {
                out += QChar(code);
                i += 7;
                continue;
            }
        }
        out += stored.at(i);
        ++i;
    }
    return out;
}
