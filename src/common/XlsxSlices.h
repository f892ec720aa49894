#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QXmlStreamReader>

#include <unzip.h>

#include "XlsxReader.h"

// The pieces XlsxReader's files share: the open package, its entries as
// devices, and the cutting of a part's bytes between elements, so that a
// part is read a slice at a time.

struct XlsxReader::Zip
{
    unzFile handle = nullptr;
    ~Zip()
    {
        if (handle)
            unzClose(handle);
    }
};

namespace XlsxSlices {

// Unzipped bytes read at a time; the first slice is smaller, so that the
// first rows come soon.
constexpr int kSlice = 2 << 20;
constexpr int kFirstSlice = 256 << 10;

// The open entry of a zip as a sequential device, cut off at a byte limit
// whatever size the entry declares.
class ZipEntryDevice : public QIODevice
{
public:
    ZipEntryDevice(unzFile zip, qint64 limit) : m_zip(zip), m_limit(limit) {}

    bool isSequential() const override { return true; }
    bool overLimit() const { return m_overLimit; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_overLimit || m_failed)
            return -1;
        const unsigned chunk = unsigned(qMin<qint64>(maxSize, 1 << 20));
        const int got = unzReadCurrentFile(m_zip, data, chunk);
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        m_total += got;
        if (m_total > m_limit) {
            m_overLimit = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_overLimit = false;
    bool m_failed = false;
};

// The text of a shared string item or an inline string: its <t> elements,
// those inside phonetic runs (<rPh>) left out, escapes decoded. Reads up to
// the end of the element that is current.
QString readRichText(QXmlStreamReader &xml);

bool isTagNameChar(char c);
// Whether the byte at at ends a tag's name.
bool endsTagName(const QByteArray &xml, int at);
// The offset just past the end of the tag that starts at at, over quoted
// attribute values; -1 when the bytes hold no end.
int endOfStartTag(const QByteArray &xml, int at);
// The start tag of the element with local name local: the offset just past
// it, its qualified name, whether it is empty (<x/>) and where it starts.
// -1 when the bytes hold no complete such tag.
int findStartTag(const QByteArray &xml, const QByteArray &local, QByteArray *name, bool *empty,
                 int *start);
// The name of the root element: the first start tag after the declaration.
QByteArray rootName(const QByteArray &xml);
// The row number (1-based) in the row tag xml starts with; 0 when it has none.
int rowNumberAt(const QByteArray &xml, const QByteArray &rowTag);

// The start tags of one name (a row's, a shared text's) in the bytes of a
// part as they come: each byte is looked at once, however long an element is.
class TagStarts
{
public:
    explicit TagStarts(const QByteArray &tag) : m_tag(tag) {}

    // Looks through the bytes of xml not yet seen for the tags after its
    // first byte.
    void search(const QByteArray &xml);

    // The start of the last tag found; -1 when there is none.
    int last() const { return m_last; }

    // The first count bytes are gone.
    void dropped(int count)
    {
        m_last = m_last > count ? m_last - count : -1;
        m_from = qMax(1, m_from - count);
    }

private:
    const QByteArray m_tag;
    int m_from = 1;
    int m_last = -1;
};

} // namespace XlsxSlices
