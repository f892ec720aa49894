/*
 * Tokenizes an XML document held in memory as UTF-8 bytes and hands its rows and cells, or its
 * rich texts, to callbacks. Both entry points first pass the document through checkDocument(),
 * then pull tokens from next(), which keeps the stack of open elements and the prefixes in force;
 * the helpers for text, rich text and skipping pull from the same next(), so each consumes its
 * element up to the end tag. Names, attributes and text runs are pointers into the caller's bytes,
 * which must stay unchanged until the scan returns. XML outside the handled subset gives
 * Unsupported, possibly after callbacks have already run, so what they gathered counts only once
 * the result is known.
 */
#include "XlsxSheetScan.h"

#include <cstring>

namespace {

inline bool isSpace(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Any byte from 0x80 up passes, so names with non-ASCII characters are cut byte by byte without
// decoding. This is looser than XML's own name rules.
inline bool isNameStart(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

inline bool isNameChar(uchar c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Well-formed UTF-8 of characters XML allows.
bool isXmlUtf8(const uchar *p, const uchar *end)
{
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        // The lead byte gives the number of bytes to follow and the top bits of the character;
        // each further byte adds six bits. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        int more;
        uint code;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is refused here, before the loop below would
        // read past it.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0 but takes two bytes), surrogates, values past
        // 0x10FFFF and the two noncharacters XML leaves out.
        if ((more == 1 && code < 0x80) || (more == 2 && code < 0x800)
            || (more == 3 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            return false;
        p += more + 1;
    }
    return true;
}

// Compares the names byte for byte as written, prefix included. The lengths come first, so memcmp
// stays inside both.
bool sameName(const uchar *a, int aLength, const uchar *b, int bLength)
{
    return aLength == bLength && std::memcmp(a, b, size_t(aLength)) == 0;
}

// Applied to character references, whose numbers the UTF-8 check of the raw bytes cannot see: &#0;
// is plain ASCII in the file yet names a character XML forbids.
bool isXmlChar(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

XlsxSheetScan::Result XlsxSheetScan::scan(const QByteArray &xml,
                                          const std::function<bool(QStringView)> &onRow,
                                          const std::function<bool(const Cell &)> &onCell)
{
    if (!checkDocument(xml))
        return Unsupported;

    // These buffers are refilled for each row or cell. The views made by attribute() point into
    // them, so a handler has to copy what it wants to keep beyond its call.
    QString rowRef, ref, type, value, inlineText;
    for (;;) {
        const Token token = next();
        if (token == Finished)
            return Done;
        if (token == Bad)
            return Unsupported;
        if (token != Start)
            continue;
        // Rows and cells come as one flat sequence: onRow is called at a row's start tag, before
        // its cells, and nothing is reported at its end.
        if (isLocalName(m_current, "row")) {
            if (!onRow(attribute("r", &rowRef)))
                return Stopped;
            continue;
        }
        if (!isLocalName(m_current, "c"))
            continue;
        Cell cell;
        // The attributes have to be read before the next call of next(), since a child's start tag
        // clears m_attributes.
        cell.ref = attribute("r", &ref);
        cell.type = attribute("t", &type);
        value.resize(0);
        inlineText.resize(0);
        if (!m_pendingEnd) {
            // Each branch below consumes its child through the end tag, so an End seen here is the
            // cell's own.
            for (;;) {
                const Token child = next();
                if (child == End)
                    break;
                if (child == Text)
                    continue;
                if (child != Start)
                    return Unsupported;
                bool ok;
                if (isLocalName(m_current, "v")) {
                    // A repeated element replaces the earlier value instead of adding to it. An
                    // empty one still sets hasValue, with an empty text.
                    value.resize(0);
                    ok = collectText(&value);
                    cell.hasValue = true;
                } else if (isLocalName(m_current, "is")) {
                    inlineText.resize(0);
                    ok = readRichText(&inlineText);
                    cell.hasValue = true;
                } else {
                    // Other children, such as a formula, are passed over, but their markup is
                    // still checked on the way.
                    ok = skipElement();
                }
                if (!ok)
                    return Unsupported;
            }
        } else if (next() != End) {
            return Unsupported;
        }
        cell.value = value;
        cell.inlineText = inlineText;
        if (!onCell(cell))
            return Stopped;
    }
}

// Calls onText once for each element named item, in document order. An item without text gives an
// empty string, so a handler that numbers the texts keeps the right positions.
XlsxSheetScan::Result XlsxSheetScan::scanTexts(const QByteArray &xml, const char *item,
                                               const std::function<bool(const QString &)> &onText)
{
    if (!checkDocument(xml))
        return Unsupported;
    for (;;) {
        const Token token = next();
        if (token == Finished)
            return Done;
        if (token == Bad)
            return Unsupported;
        if (token != Start || !isLocalName(m_current, item))
            continue;
        QString text; // a new one each time: the handler may keep it
        if (!readRichText(&text))
            return Unsupported;
        if (!onText(text))
            return Stopped;
    }
}

// A byte-order mark, then UTF-8 throughout, and an XML declaration that says
// nothing else.
bool XlsxSheetScan::checkDocument(const QByteArray &xml)
{
    // A new document: nothing of the last one's scan is left.
    m_pendingEnd = false;
    m_rootSeen = false;
    m_open.clear();
    m_prefixes.clear();
    const uchar *p = reinterpret_cast<const uchar *>(xml.constData());
    const uchar *end = p + xml.size();
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    // The whole document is checked up front; later steps rely on it when they cut text at
    // character boundaries and convert it without looking for errors.
    if (!isXmlUtf8(p, end))
        return false;
    // The white space after the name tells the declaration from an instruction whose name merely
    // begins with xml; that one is left in place and next() refuses it.
    if (end - p >= 6 && std::memcmp(p, "<?xml", 5) == 0 && isSpace(p[5])) {
        const uchar *close = p;
        while (close + 1 < end && !(close[0] == '?' && close[1] == '>'))
            ++close;
        if (close + 1 >= end)
            return false;
        // Lower case lets encoding="UTF-8" and encoding="utf-8" pass the same test.
        const QByteArray declaration =
            QByteArray(reinterpret_cast<const char *>(p), int(close - p)).toLower();
        for (const char c : declaration) {
            if (!(isNameChar(uchar(c)) || isSpace(uchar(c)) || c == '=' || c == '"' || c == '\''
                  || c == '?' || c == '<'))
                return false;
        }
        if (!declaration.contains("version=\"1.0\"") && !declaration.contains("version='1.0'"))
            return false;
        // A declaration without an encoding is accepted, as XML then takes UTF-8 for granted; one
        // that names another encoding is refused even if the bytes are valid UTF-8.
        if (declaration.contains("encoding") && !declaration.contains("\"utf-8\"")
            && !declaration.contains("'utf-8'"))
            return false;
        p = close + 2;
    }
    m_p = p;
    m_end = end;
    return true;
}

// Reads a name at m_p and leaves m_p just behind it. The result points into the document and is
// not terminated, so its length has to travel with it.
bool XlsxSheetScan::readName(const uchar **name, int *length)
{
    const uchar *from = m_p;
    if (m_p >= m_end || !isNameStart(*m_p))
        return false;
    ++m_p;
    while (m_p < m_end && isNameChar(*m_p))
        ++m_p;
    *name = from;
    *length = int(m_p - from);
    // At most one colon, not at either end.
    const void *colon = std::memchr(from, ':', size_t(*length));
    // x:c passes; :c, x: and a:b:c are refused.
    if (colon) {
        const uchar *c = static_cast<const uchar *>(colon);
        if (c == from || c == m_p - 1 || std::memchr(c + 1, ':', size_t(m_p - c - 1)))
            return false;
    }
    return true;
}

// Expects m_p just behind the opening bracket. On success the element is on m_open and its
// attributes stay in m_attributes until the next start tag.
bool XlsxSheetScan::readStartTag()
{
    Name name;
    if (!readName(&name.at, &name.length))
        return false;
    m_attributes.clear();
    // The depth this element will have once it is on the stack; the root has 1. Prefixes declared
    // here carry it, so that they can be dropped when the element ends.
    const int depth = m_open.size() + 1;
    for (;;) {
        const uchar *before = m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end)
            return false;
        if (*m_p == '>') {
            ++m_p;
            break;
        }
        if (*m_p == '/') {
            if (m_p + 1 >= m_end || m_p[1] != '>')
                return false;
            m_p += 2;
            // A self-closing tag is reported as a Start; this flag makes the following next()
            // supply the matching End, so callers need no separate case for it.
            m_pendingEnd = true;
            break;
        }
        if (m_p == before)
            return false; // attributes are set apart by white space
        Attribute attribute;
        if (!readName(&attribute.name.at, &attribute.name.length))
            return false;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end || *m_p != '=')
            return false;
        ++m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const uchar quote = *m_p++;
        const void *close = std::memchr(m_p, quote, size_t(m_end - m_p));
        if (!close)
            return false;
        attribute.value = m_p;
        attribute.valueLength = int(static_cast<const uchar *>(close) - m_p);
        for (const uchar *v = m_p; v < close; ++v) {
            // Entities and the white space a reader would normalise are left to
            // the full reader.
            if (*v == '<' || *v == '&' || *v == '\t' || *v == '\n' || *v == '\r')
                return false;
        }
        m_p = static_cast<const uchar *>(close) + 1;
        // XML forbids an attribute given twice in one tag, and attribute() would quietly take the
        // first.
        for (const Attribute &seen : qAsConst(m_attributes)) {
            if (sameName(seen.name.at, seen.name.length, attribute.name.at, attribute.name.length))
                return false;
        }
        if (attribute.name.length > 6 && std::memcmp(attribute.name.at, "xmlns:", 6) == 0) {
            // Namespaces in XML 1.0 do not allow a prefix to be bound to an empty name.
            if (attribute.valueLength == 0)
                return false;
            m_prefixes.append({{attribute.name.at + 6, attribute.name.length - 6}, depth});
        }
        m_attributes.append(attribute);
    }

    // Every prefix used is declared here or further out.
    const auto declared = [this](const uchar *at, int length, bool isAttribute) {
        // Runs after all attributes are read, because a tag may use a prefix that it declares
        // itself, even in its own name or in an earlier attribute.
        const void *colon = std::memchr(at, ':', size_t(length));
        if (!colon)
            return true;
        const int prefixLength = int(static_cast<const uchar *>(colon) - at);
        if (sameName(at, prefixLength, reinterpret_cast<const uchar *>("xml"), 3))
            return true;
        // xmlns may stand as a prefix on attributes, where it makes the declarations; on an
        // element name it is refused unless found in the list.
        if (isAttribute && sameName(at, prefixLength, reinterpret_cast<const uchar *>("xmlns"), 5))
            return true;
        for (const Prefix &prefix : qAsConst(m_prefixes)) {
            if (sameName(prefix.name.at, prefix.name.length, at, prefixLength))
                return true;
        }
        return false;
    };
    if (!declared(name.at, name.length, false))
        return false;
    for (const Attribute &attribute : qAsConst(m_attributes)) {
        if (!declared(attribute.name.at, attribute.name.length, true))
            return false;
    }
    m_open.append(name);
    m_current = name;
    return true;
}

// Moves to the next token and checks nesting as it goes. For Start and End m_current holds the
// element's name; for Text m_textFrom and m_textTo mark the raw, still undecoded run.
XlsxSheetScan::Token XlsxSheetScan::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_current = m_open.takeLast();
        // The element is off the stack by now, so prefixes with a greater depth than the stack's
        // size were its own. One declared on the root has depth 1 and goes when the size falls to
        // 0.
        while (!m_prefixes.isEmpty() && m_prefixes.last().depth > m_open.size())
            m_prefixes.removeLast();
        return End;
    }
    for (;;) {
        // The end of the data is a proper end only after a root element that has been closed; an
        // empty document or an unclosed element is Bad.
        if (m_p >= m_end)
            return m_open.isEmpty() && m_rootSeen ? Finished : Bad;
        if (*m_p != '<') {
            const void *lt = std::memchr(m_p, '<', size_t(m_end - m_p));
            m_textFrom = m_p;
            m_textTo = lt ? static_cast<const uchar *>(lt) : m_end;
            m_p = m_textTo;
            if (m_open.isEmpty()) {
                // Outside the root element only white space.
                for (const uchar *t = m_textFrom; t < m_textTo; ++t) {
                    if (!isSpace(*t))
                        return Bad;
                }
                continue;
            }
            bool entity = false;
            // XML does not allow the sequence ]]> in plain text.
            for (const uchar *t = m_textFrom; t < m_textTo; ++t) {
                if (*t == '&')
                    entity = true;
                else if (*t == ']' && m_textTo - t >= 3 && t[1] == ']' && t[2] == '>')
                    return Bad;
            }
            // Entities are checked even in text that nobody collects, so a malformed one is not
            // passed over. Text without an ampersand skips this, so carriage returns between tags
            // do not stop the scan.
            if (entity && !appendText(m_textFrom, m_textTo, nullptr))
                return Bad;
            return Text;
        }
        if (m_end - m_p < 2)
            return Bad;
        const uchar c = m_p[1];
        if (c == '/') {
            m_p += 2;
            Name name;
            if (!readName(&name.at, &name.length))
                return Bad;
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end || *m_p != '>' || m_open.isEmpty())
                return Bad;
            ++m_p;
            // The end tag has to match the innermost open element as written, prefix included.
            const Name open = m_open.takeLast();
            if (!sameName(open.at, open.length, name.at, name.length))
                return Bad;
            while (!m_prefixes.isEmpty() && m_prefixes.last().depth > m_open.size())
                m_prefixes.removeLast();
            m_current = name;
            return End;
        }
        if (c == '!' || c == '?' || (m_open.isEmpty() && m_rootSeen))
            return Bad; // comments, CDATA, DTDs, instructions, a second root
        ++m_p;
        if (!readStartTag())
            return Bad;
        m_rootSeen = true;
        return Start;
    }
}

// Text as a reader gives it: entities and character references decoded. A
// carriage return, which a reader would turn into a line feed, is left to the
// full reader. Once out holds more than limit characters the rest is checked
// but not kept; without out the text is only checked.
bool XlsxSheetScan::appendText(const uchar *from, const uchar *to, QString *out, int limit) const
{
    // The test looks at the size before appending, so a text over the limit ends up longer than
    // limit instead of being cut to fit, and the excess can be told from the size.
    const auto keep = [&] { return out && out->size() <= limit; };
    while (from < to) {
        const uchar *stop = from;
        bool ascii = true;
        while (stop < to && *stop != '&' && *stop != '\r') {
            ascii &= *stop < 0x80;
            ++stop;
        }
        // A piece at a time, so that a text far past the limit is not kept.
        constexpr int kPiece = 64 << 10;
        while (from < stop && keep()) {
            const uchar *end = stop;
            if (end - from > kPiece) {
                end = from + kPiece;
                // Continuation bytes have the form 10xxxxxx. If a three-byte character begins at
                // byte 65535 of the piece, the cut at 65536 falls on its second byte and moves
                // back by one. Valid UTF-8 keeps this to three steps at most.
                while (end > from && (*end & 0xC0) == 0x80)
                    --end; // not inside a character
            }
            const char *chars = reinterpret_cast<const char *>(from);
            if (ascii)
                out->append(QLatin1String(chars, int(end - from)));
            else
                out->append(QString::fromUtf8(chars, int(end - from)));
            from = end;
        }
        if (stop == to)
            return true;
        if (*stop == '\r')
            return false;
        const void *semicolon = std::memchr(stop, ';', size_t(to - stop));
        if (!semicolon)
            return false;
        const uchar *close = static_cast<const uchar *>(semicolon);
        // Wraps the bytes between & and ; without copying them. A stray ampersand with a semicolon
        // further on gives a name that matches none below and is refused.
        const QByteArray entity = QByteArray::fromRawData(reinterpret_cast<const char *>(stop + 1),
                                                          int(close - stop - 1));
        QChar named;
        if (entity == "lt") {
            named = QLatin1Char('<');
        } else if (entity == "gt") {
            named = QLatin1Char('>');
        } else if (entity == "amp") {
            named = QLatin1Char('&');
        } else if (entity == "quot") {
            named = QLatin1Char('"');
        } else if (entity == "apos") {
            named = QLatin1Char('\'');
        } else if (entity.startsWith('#') && entity.size() > 1) {
            const bool hex = entity.at(1) == 'x';
            const QByteArray digits = entity.mid(hex ? 2 : 1);
            // Eight digits fit a uint in either base, so the conversion cannot overflow. A
            // reference padded with zeros beyond that is refused.
            if (digits.isEmpty() || digits.size() > 8)
                return false;
            // toUInt() by itself would also accept a leading plus sign or blanks. For &#x41; the
            // digits are 41, read in base 16 as 65, the letter A.
            for (const char d : digits) {
                if (!(d >= '0' && d <= '9')
                    && !(hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))))
                    return false;
            }
            bool ok = false;
            const uint code = digits.toUInt(&ok, hex ? 16 : 10);
            if (!ok || !isXmlChar(code))
                return false;
            const char32_t wide = char32_t(code);
            // A character above 0xFFFF is appended as a surrogate pair and counts as two towards
            // the limit.
            if (keep())
                out->append(QString::fromUcs4(&wide, 1));
        } else {
            return false;
        }
        // named is still null after a character reference, which has already been appended above.
        if (!named.isNull() && keep())
            out->append(named);
        from = close + 1;
    }
    return true;
}

// The text of the element just started, up to its end; false when it holds an
// element.
bool XlsxSheetScan::collectText(QString *out)
{
    for (;;) {
        const Token token = next();
        if (token == End)
            return true;
        if (token != Text)
            return false;
        if (!appendText(m_textFrom, m_textTo, out, m_textLimit))
            return false;
    }
}

// Counts open elements from 1 for the one just started: in <f><x/></f> the count goes 1, 2, 1, 0.
// Text tokens leave it alone.
bool XlsxSheetScan::skipElement()
{
    int depth = 1;
    for (;;) {
        const Token token = next();
        if (token == Start)
            ++depth;
        else if (token == End && --depth == 0)
            return true;
        else if (token == Finished || token == Bad)
            return false;
    }
}

// The <t> texts of a rich text up to the end of the element just started,
// those in phonetic runs left out.
bool XlsxSheetScan::readRichText(QString *out)
{
    // depth counts the open elements including the one just started. The t elements are not
    // counted, because collectText() consumes their end tags.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0) {
        const Token token = next();
        if (token == Finished || token == Bad)
            return false;
        if (token == Start) {
            if (isLocalName(m_current, "rPh")) {
                ++depth;
                ++phonetic;
            } else if (isLocalName(m_current, "t")) {
                // The first text goes straight into out, which spares a copy in the common case of
                // a single text.
                if (phonetic == 0 && out->isEmpty()) {
                    if (!collectText(out))
                        return false;
                    continue;
                }
                // Further texts, and those inside phonetic runs, are read into a piece so that
                // they are checked even when dropped. Runs with ab and cd around a phonetic x give
                // abcd.
                QString piece;
                if (!collectText(&piece))
                    return false;
                if (phonetic == 0 && out->size() <= m_textLimit)
                    out->append(piece);
            } else {
                ++depth;
            }
        } else if (token == End) {
            --depth;
            if (isLocalName(m_current, "rPh"))
                --phonetic;
        }
    }
    return true;
}

// Ignores the prefix, so row and x:row both match row, whichever prefix the document binds.
bool XlsxSheetScan::isLocalName(const Name &name, const char *local)
{
    const uchar *at = name.at;
    int length = name.length;
    const void *colon = std::memchr(at, ':', size_t(length));
    if (colon) {
        const uchar *c = static_cast<const uchar *>(colon) + 1;
        length -= int(c - at);
        at = c;
    }
    return sameName(at, length, reinterpret_cast<const uchar *>(local), int(std::strlen(local)));
}

// Looks up an attribute of the latest start tag by its full written name, so r does not match x:r.
// The view points into buffer and holds until that is changed; a missing attribute gives a null
// view.
QStringView XlsxSheetScan::attribute(const char *name, QString *buffer) const
{
    const int length = int(std::strlen(name));
    buffer->resize(0);
    for (const Attribute &attribute : m_attributes) {
        if (sameName(attribute.name.at, attribute.name.length,
                     reinterpret_cast<const uchar *>(name), length)) {
            // The result needs no check: readStartTag() has already refused values with an
            // ampersand or a carriage return, the two characters that can make this fail.
            appendText(attribute.value, attribute.value + attribute.valueLength, buffer);
            return *buffer;
        }
    }
    return QStringView();
}
