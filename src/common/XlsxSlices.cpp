#include "XlsxSlices.h"

#include <memory>

#include <QStringList>
#include <QXmlStreamReader>

#include "XlsxSheetScan.h"
#include "XlsxText.h"

namespace XlsxSlices {

// The text of a shared string item or an inline string: its <t> elements,
// those inside phonetic runs (<rPh>) left out. Reads up to the end of the
// element that is current.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    int phoneticDepth = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                ++phoneticDepth;
            } else if (xml.name() == QLatin1String("t")) {
                const QString piece = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (phoneticDepth == 0)
                    text += piece;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    return unescapeXlsxText(text);
}

bool isTagNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '-' || c == '.' || c == ':' || uchar(c) >= 0x80;
}

bool endsTagName(const QByteArray &xml, int at)
{
    if (at >= xml.size())
        return false;
    const char c = xml.at(at);
    return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r';
}

// The offset just past the end of the tag that starts at at, over quoted
// attribute values; -1 when the bytes hold no end.
int endOfStartTag(const QByteArray &xml, int at)
{
    if (at < 0)
        return -1;
    char quote = 0;
    for (int i = at; i < xml.size(); ++i) {
        const char c = xml.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return -1;
}

// The start tag of the element with local name local: the offset just past
// it, its qualified name, whether it is empty (<x/>) and where it starts.
// -1 when the bytes hold no complete such tag.
int findStartTag(const QByteArray &xml, const QByteArray &local, QByteArray *name, bool *empty,
                 int *start)
{
    int from = 0;
    for (;;) {
        const int at = xml.indexOf(local, from);
        if (at < 0)
            return -1;
        from = at + 1;
        if (!endsTagName(xml, at + local.size()))
            continue;
        int open = at - 1;
        if (open >= 0 && xml.at(open) == ':') {
            while (open > 0 && isTagNameChar(xml.at(open - 1)))
                --open;
            --open;
        }
        if (open < 0 || xml.at(open) != '<')
            continue;
        const int end = endOfStartTag(xml, at + local.size());
        if (end < 0)
            return -1;
        *name = xml.mid(open + 1, at + local.size() - open - 1);
        *empty = xml.at(end - 2) == '/';
        *start = open;
        return end;
    }
}

// The name of the root element: the first start tag after the declaration.
QByteArray rootName(const QByteArray &xml)
{
    int at = 0;
    for (;;) {
        at = xml.indexOf('<', at);
        if (at < 0 || at + 1 >= xml.size())
            return QByteArray();
        const char c = xml.at(at + 1);
        if (c != '?' && c != '!')
            break;
        ++at;
    }
    int end = at + 1;
    while (end < xml.size() && isTagNameChar(xml.at(end)))
        ++end;
    return xml.mid(at + 1, end - at - 1);
}

// The row number (1-based) in the row tag xml starts with; 0 when it has none.
int rowNumberAt(const QByteArray &xml, const QByteArray &rowTag)
{
    if (!xml.startsWith(rowTag))
        return 0;
    const int close = xml.indexOf('>');
    const QByteArray tag = xml.left(close < 0 ? qMin(xml.size(), 512) : close);
    const int r = tag.indexOf(" r=");
    if (r < 0 || r + 4 >= tag.size())
        return 0;
    const char quote = tag.at(r + 3);
    const int end = tag.indexOf(quote, r + 4);
    bool ok = false;
    const int number = end < 0 ? 0 : tag.mid(r + 4, end - r - 4).toInt(&ok);
    return ok ? number : 0;
}

void TagStarts::search(const QByteArray &xml)
{
    int at = qMax(m_from, 1);
    for (;;) {
        at = xml.indexOf(m_tag, at);
        if (at < 0) {
            m_from = qMax(1, xml.size() - m_tag.size() + 1);
            return;
        }
        if (at + m_tag.size() >= xml.size()) {
            m_from = at; // its end is still to come
            return;
        }
        if (endsTagName(xml, at + m_tag.size()))
            m_last = at;
        ++at;
    }
}

} // namespace XlsxSlices

// The shared texts a slice at a time, cut between two <si>: the quick
// scanner reads each slice, the full XML reader a slice that holds more than
// the scanner reads. The room taken follows the texts, not the part.
bool XlsxReader::readSharedStrings(Zip &zip, const QString &name, QStringList *texts)
{
    using namespace XlsxSlices;
    const qint64 limit = qMin(m_partLimit, WorkbookLimits::kSharedStringsBytes);
    const qint64 most = qMin(m_cellLimit, WorkbookLimits::kSharedTexts);
    bool found = false;
    if (!openPart(zip, name, true, &found, nullptr, limit))
        return false;
    ZipEntryDevice entry(zip.handle, limit);
    entry.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    WorkbookLimitHit hit;
    hit.part = name;
    const auto tooLong = [&](int number) {
        hit.kind = WorkbookLimitHit::Cell;
        hit.cell = QStringLiteral("#%1").arg(number);
        hit.limit = WorkbookLimits::kCellCharacters;
        return failOnLimit(hit, QStringLiteral("shared text %1 holds more than %2 characters")
                                    .arg(number)
                                    .arg(hit.limit));
    };
    const auto add = [&](const QString &text) {
        if (texts->size() >= most) {
            hit.kind = WorkbookLimitHit::Count;
            hit.limit = most;
            return failOnLimit(
                hit, QStringLiteral("the workbook holds more than %1 shared texts").arg(most));
        }
        texts->append(text);
        return text.size() <= WorkbookLimits::kCellCharacters || tooLong(texts->size());
    };
    XlsxSheetScan scanner;
    // The stored form of a text is at most seven times as long as the text.
    scanner.setTextLimit(7 * WorkbookLimits::kCellCharacters);
    const auto readDocument = [&](const QByteArray &bytes) {
        const int before = texts->size();
        const XlsxSheetScan::Result scanned = scanner.scanTexts(
            bytes, "si", [&](const QString &stored) { return add(unescapeXlsxText(stored)); });
        if (scanned != XlsxSheetScan::Unsupported)
            return scanned == XlsxSheetScan::Done;
        texts->erase(texts->begin() + before, texts->end());
        QXmlStreamReader xml(bytes);
        bool ok = true;
        while (ok && !xml.atEnd()) {
            xml.readNext();
            // A DTD has no place in a workbook part (and could expand entities).
            if (xml.tokenType() == QXmlStreamReader::DTD)
                ok = fail(QStringLiteral("part %1 carries a DTD").arg(name));
            else if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                ok = add(readRichText(xml));
        }
        if (ok && xml.hasError())
            return fail(QStringLiteral("part %1: %2 at line %3")
                            .arg(name, xml.errorString())
                            .arg(xml.lineNumber()));
        return ok;
    };

    // Each slice a document of its own: what comes before the root's start
    // tag ends in front, the root's end tag behind.
    QByteArray pending;
    QByteArray head;
    QByteArray tail;
    std::unique_ptr<TagStarts> starts;
    bool whole = false; // an empty root: the part is read whole
    bool ended = false;
    int slice = kFirstSlice;
    while (!ended) {
        const int had = pending.size();
        pending.resize(had + slice);
        const qint64 got = entry.read(pending.data() + had, slice);
        pending.resize(had + int(qMax<qint64>(got, 0)));
        if (got <= 0) {
            ended = true;
            if (entry.overLimit())
                return failOnPartSize(
                    name, limit,
                    QStringLiteral("part %1 unzips beyond %2 bytes").arg(name).arg(limit));
            if (entry.failed())
                return fail(QStringLiteral("part %1 is damaged").arg(name));
        }
        slice = kSlice;
        if (!starts && !whole && !ended) {
            const QByteArray root = rootName(pending);
            const int rootEnd =
                root.isEmpty() ? -1 : endOfStartTag(pending, pending.indexOf("<" + root));
            if (rootEnd > 0 && pending.at(rootEnd - 2) == '/') {
                whole = true;
            } else if (rootEnd > 0) {
                head = pending.left(rootEnd);
                pending.remove(0, rootEnd);
                tail = "</" + root + ">";
                const int colon = root.indexOf(':');
                starts.reset(
                    new TagStarts("<" + (colon < 0 ? QByteArray() : root.left(colon + 1)) + "si"));
            }
        }
        if (ended) {
            if (!readDocument(head + pending))
                return false;
            break;
        }
        int cut = -1;
        if (starts) {
            starts->search(pending);
            cut = starts->last();
        }
        if (cut <= 0) {
            // One text, or what comes before the first or after the last,
            // longer than a slice: read on, up to the limit of a row.
            if (pending.size() > WorkbookLimits::kRowBytes)
                return tooLong(texts->size() + 1);
            continue;
        }
        if (!readDocument(head + pending.left(cut) + tail))
            return false;
        pending.remove(0, cut);
        starts->dropped(cut);
    }
    if (unzCloseCurrentFile(zip.handle) != UNZ_OK)
        return fail(QStringLiteral("part %1 is damaged").arg(name));
    return true;
}
