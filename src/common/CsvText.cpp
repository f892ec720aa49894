#include "CsvText.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

#include <cstring>
#include <memory>

namespace CsvText {

namespace {

constexpr qint64 kChunk = 1 << 20;

QTextCodec *utf8Codec()
{
    return QTextCodec::codecForName("UTF-8");
}

} // namespace

// UTF-8 checked as the codec reads it (no overlong forms, no surrogates,
// nothing above U+10FFFF), without making its text: a scan of a whole file
// costs little more than reading it. A character cut by the bytes carries
// over to the next ones.
class Decoder::Utf8Check
{
public:
    bool fault() const { return m_fault; }
    bool cut() const { return m_need > 0; }

    void feed(const QByteArray &bytes)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        const unsigned char *end = p + bytes.size();
        while (p < end && !m_fault) {
            if (m_need > 0) {
                const unsigned char c = *p++;
                m_fault = c < m_low || c > m_high;
                m_low = 0x80;
                m_high = 0xBF;
                --m_need;
                continue;
            }
            quint64 word;
            while (end - p >= 8) {
                memcpy(&word, p, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80)
                continue;
            m_low = 0x80;
            m_high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                m_need = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_need = 2;
                if (c == 0xE0)
                    m_low = 0xA0; // else overlong
                else if (c == 0xED)
                    m_high = 0x9F; // else a surrogate
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_need = 3;
                if (c == 0xF0)
                    m_low = 0x90;
                else if (c == 0xF4)
                    m_high = 0x8F; // else above U+10FFFF
            } else {
                m_fault = true;
            }
        }
    }

private:
    int m_need = 0; // continuation bytes the character still needs
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF; // the range of the next one
    bool m_fault = false;
};

// The lines of a file read in the code page that are UTF-8 all the same.
// UTF-8 Chinese in runs of an even number of characters happens to be valid
// GB18030 too (张三 is six bytes, three GB18030 characters), so a file of
// UTF-8 lines and lines of the code page reads "whole" in the code page,
// its UTF-8 lines garbled. A line whose bytes are all valid UTF-8 and hold
// Chinese ideographs shows such a file; in the code page that is a chance:
// every byte of the line would have to fall into place, and a line of
// Chinese text of the code page almost never does (a name or an address
// holds UTF-8 sequences here and there, a whole line of them is what
// counts). So a line of three ideographs or more makes the file one of two
// encodings at once; lines of one or two ideographs (a short name alone, as
// a chance hit can be) only when there are two of them at least and they
// are not a chance among many lines of the code page: one in twenty of the
// lines that are not UTF-8, judged once all lines are in. Lines end at LF
// or CR, which neither encoding uses inside a character.
class Decoder::MixedLines
{
public:
    static constexpr int kIdeographsShown = 3;
    static constexpr qint64 kShortLinesShare = 20;

    bool mixed() const { return m_mixed; }

    void feed(const QByteArray &bytes, bool last)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        const unsigned char *end = p + bytes.size();
        while (p < end && !m_mixed) {
            const unsigned char c = *p++;
            if (m_need > 0) {
                if (c >= m_low && c <= m_high) {
                    m_low = 0x80;
                    m_high = 0xBF;
                    if (--m_need == 0 && m_ideograph)
                        ++m_ideographs;
                    continue;
                }
                m_need = 0;
                m_bad = true;
            }
            if (c < 0x80) {
                if (c == '\n' || c == '\r')
                    endLine();
                continue;
            }
            m_nonAscii = true;
            if (m_bad)
                continue; // nothing more to learn before the line ends
            m_low = 0x80;
            m_high = 0xBF;
            m_ideograph = false;
            if (c >= 0xC2 && c <= 0xDF) {
                m_need = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_need = 2;
                m_ideograph = c >= 0xE4 && c <= 0xE9; // U+4000 to U+9FFF
                if (c == 0xE0)
                    m_low = 0xA0;
                else if (c == 0xED)
                    m_high = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_need = 3;
                if (c == 0xF0)
                    m_low = 0x90;
                else if (c == 0xF4)
                    m_high = 0x8F;
            } else {
                m_bad = true;
            }
        }
        if (last && !m_mixed) {
            endLine();
            m_mixed = m_shortLines >= 2 && m_shortLines * kShortLinesShare >= m_otherLines;
        }
    }

private:
    void endLine()
    {
        if (m_need > 0)
            m_bad = true;
        if (m_nonAscii) {
            if (m_bad)
                ++m_otherLines;
            else if (m_ideographs >= kIdeographsShown)
                m_mixed = true;
            else if (m_ideographs > 0)
                ++m_shortLines;
        }
        m_need = 0;
        m_bad = false;
        m_nonAscii = false;
        m_ideographs = 0;
    }

    int m_need = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
    bool m_ideograph = false; // the sequence under way is an ideograph's
    bool m_bad = false;       // the line holds a byte UTF-8 has not
    bool m_nonAscii = false;
    int m_ideographs = 0;      // of the line
    qint64 m_shortLines = 0;   // valid UTF-8 lines of one or two ideographs
    qint64 m_otherLines = 0;   // lines that are not UTF-8
    bool m_mixed = false;
};

// GB18030 a whole character at a time, so that a byte 0x80 on its own is
// known: the code page gives it the euro sign, the GB18030 codec a
// replacement character. A character the bytes cut is held for the next
// ones; a byte that starts no character, or a character cut by the end of
// the bytes, is a fault, and so are lines of UTF-8 among them (MixedLines).
class Decoder::AnsiText
{
public:
    AnsiText()
    {
        m_codec = QTextCodec::codecForName("GB18030");
        if (!m_codec)
            m_codec = utf8Codec();
    }

    bool fault() const { return m_fault || m_lines.mixed(); }

    // textWanted false: only the faults are looked for.
    QString feed(const QByteArray &bytes, bool last, bool textWanted)
    {
        m_lines.feed(bytes, last);
        QByteArray joined;
        const char *data = bytes.constData();
        int size = bytes.size();
        if (!m_pending.isEmpty()) {
            joined = m_pending + bytes;
            m_pending.clear();
            data = joined.constData();
            size = joined.size();
        }
        const auto *b = reinterpret_cast<const unsigned char *>(data);
        auto lead = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
        auto digit = [](unsigned char c) { return c >= 0x30 && c <= 0x39; };
        QString text;
        int from = 0;
        int i = 0;
        while (i < size) {
            const unsigned char c = b[i];
            if (c < 0x80) {
                ++i;
            } else if (c == 0x80) {
                if (textWanted) {
                    text += m_codec->toUnicode(data + from, i - from);
                    text += QChar(0x20AC);
                }
                from = ++i;
            } else if (c == 0xFF) {
                m_fault = true;
                ++i;
            } else if (i + 1 >= size) {
                break;
            } else if (digit(b[i + 1])) {
                // A four-byte character: lead, digit, lead, digit.
                if (i + 3 >= size)
                    break;
                if (!lead(b[i + 2]) || !digit(b[i + 3])) {
                    m_fault = true;
                    ++i;
                } else {
                    i += 4;
                }
            } else if (b[i + 1] >= 0x40 && b[i + 1] != 0x7F && b[i + 1] != 0xFF) {
                i += 2;
            } else {
                m_fault = true; // a lead byte without its second byte
                ++i;
            }
        }
        if (textWanted)
            text += m_codec->toUnicode(data + from, i - from);
        if (i < size) {
            if (last) {
                m_fault = true;
                if (textWanted)
                    text += m_codec->toUnicode(data + i, size - i);
            } else {
                m_pending = QByteArray(data + i, size - i);
            }
        }
        return text;
    }

private:
    QTextCodec *m_codec = nullptr;
    QByteArray m_pending;
    bool m_fault = false;
    MixedLines m_lines;
};

Decoder::Decoder(Encoding encoding) : m_asked(encoding) {}
Decoder::~Decoder() = default;

QString Decoder::feed(const QByteArray &bytes, bool last)
{
    if (m_encoding != Encoding::Judged)
        return text(bytes, last);
    QString out;
    if (m_held.isEmpty()) {
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        const int ascii = int(p - bytes.constData());
        out = QString::fromLatin1(bytes.constData(), ascii);
        if (ascii > 0)
            m_atStart = false;
        // A copy: bytes may be a view of the caller's buffer.
        m_held = QByteArray(bytes.constData() + ascii, bytes.size() - ascii);
    } else {
        m_held += bytes;
    }
    if (m_held.isEmpty())
        return out;
    if (m_asked != Encoding::Judged)
        start(m_asked);
    else if (last || m_held.size() >= kJudgedBytes)
        judge(last);
    else
        return out;
    out += text(m_held, last);
    m_held.clear();
    return out;
}

bool Decoder::fault() const
{
    if (m_ansi)
        return m_ansi->fault();
    return m_utf8 && (m_cutAtEnd || m_utf8->hasFailure() || m_check->fault());
}

bool Decoder::misjudged() const
{
    return m_asked == Encoding::Judged && m_utf8 && !m_byteOrderMark && fault();
}

void Decoder::judge(bool last)
{
    const int judged = qMin(m_held.size(), kJudgedBytes);
    QTextCodec::ConverterState state;
    utf8Codec()->toUnicode(m_held.constData(), judged, &state);
    // A character cut where the judged bytes end is whole in the file,
    // unless the bytes end there.
    const bool cutAtEnd = last && judged == m_held.size();
    start(state.invalidChars > 0 || (state.remainingChars > 0 && cutAtEnd) ? Encoding::Ansi
                                                                           : Encoding::Utf8);
}

void Decoder::start(Encoding encoding)
{
    m_encoding = encoding;
    if (encoding == Encoding::Ansi) {
        m_ansi = std::make_unique<AnsiText>();
        return;
    }
    // A byte-order mark counts only at the start of the file.
    m_byteOrderMark = m_atStart && m_held.startsWith("\xEF\xBB\xBF");
    m_check = std::make_unique<Utf8Check>();
    m_utf8.reset(utf8Codec()->makeDecoder(m_atStart ? QTextCodec::DefaultConversion
                                                    : QTextCodec::IgnoreHeader));
}

void Decoder::check(const QByteArray &bytes, bool last)
{
    m_checking = true;
    feed(bytes, last);
    m_checking = false;
}

QString Decoder::text(const QByteArray &bytes, bool last)
{
    if (m_ansi)
        return m_ansi->feed(bytes, last, !m_checking);
    if (m_checking) {
        m_check->feed(bytes);
        if (last && m_check->cut())
            m_cutAtEnd = true;
        return QString();
    }
    QString text = m_utf8->toUnicode(bytes);
    if (last && m_utf8->needsMoreData())
        m_cutAtEnd = true;
    return text;
}

bool decode(const QByteArray &data, QString *text)
{
    Decoder decoder;
    *text = decoder.feed(data, true);
    if (!decoder.fault())
        return true;
    if (!decoder.misjudged())
        return false;
    Decoder ansi(Encoding::Ansi);
    QString again = ansi.feed(data, true);
    if (ansi.fault())
        return false;
    *text = std::move(again);
    return true;
}

QString decode(const QByteArray &data)
{
    QString text;
    decode(data, &text);
    return text;
}

bool Splitter::feed(const QString &text, double position)
{
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    while (p < end && !m_stopped) {
        const QChar c = *p;
        switch (m_state) {
        case AfterCr:
            m_state = FieldStart;
            m_afterComma = false;
            if (c == QLatin1Char('\n')) {
                ++p;
                continue;
            }
            continue;
        case FieldStart:
            if (c == QLatin1Char('"')) {
                m_state = Quoted;
                m_afterComma = false;
                m_quoteRow = m_records + 1;
                m_quoteCrossedLine = false;
                ++p;
                continue;
            }
            m_state = Unquoted;
            m_afterComma = false;
            continue;
        case Quoted: {
            const QChar *from = p;
            while (p < end && *p != QLatin1Char('"')) {
                if (*p == QLatin1Char('\n') || *p == QLatin1Char('\r'))
                    m_quoteCrossedLine = true;
                ++p;
            }
            m_field.append(from, int(p - from));
            if (p < end) {
                m_state = QuoteSeen;
                ++p;
            }
            continue;
        }
        case QuoteSeen:
            if (c == QLatin1Char('"')) {
                m_field.append(c);
                m_state = Quoted;
                ++p;
                continue;
            }
            if (m_quoteCrossedLine && c != QLatin1Char(',') && c != QLatin1Char('\n')
                && c != QLatin1Char('\r')) {
                // Closed by a quote of a later line: the one that opened
                // it was left open.
                m_openQuoteRow = m_quoteRow;
                m_stopped = true;
                continue;
            }
            m_state = Unquoted;
            continue;
        case Unquoted: {
            const QChar *from = p;
            while (p < end && *p != QLatin1Char(',') && *p != QLatin1Char('\n')
                   && *p != QLatin1Char('\r'))
                ++p;
            m_field.append(from, int(p - from));
            if (p == end)
                continue;
            m_row.append(m_field);
            m_field.clear();
            if (*p == QLatin1Char(',')) {
                m_state = FieldStart;
                m_afterComma = true;
            } else {
                m_state = *p == QLatin1Char('\r') ? AfterCr : FieldStart;
                hand(position);
            }
            ++p;
            continue;
        }
        }
    }
    return !m_stopped;
}

bool Splitter::finish(double position)
{
    if (m_stopped)
        return false;
    switch (m_state) {
    case Quoted:
        m_openQuoteRow = m_quoteRow;
        m_stopped = true;
        return false;
    case FieldStart:
        if (m_afterComma)
            m_row.append(QString());
        break;
    case AfterCr:
        break;
    default:
        m_row.append(m_field);
        m_field.clear();
        break;
    }
    if (!m_row.isEmpty())
        hand(position);
    return !m_stopped;
}

void Splitter::hand(double position)
{
    QVariantList row;
    row.swap(m_row);
    ++m_records;
    if (!m_onRow(row, position))
        m_stopped = true;
}

QString openQuoteText(int row)
{
    return QCoreApplication::translate("CsvText",
                                       "第%1行的引号没有闭合，其后的行无法读取，文件未导入")
        .arg(row);
}

bool split(const QString &text, QList<QVariantList> &rows, int *openQuoteRow)
{
    Splitter splitter([&rows](QVariantList &row, double) {
        rows.append(row);
        return true;
    });
    splitter.feed(text, 1.0);
    splitter.finish(1.0);
    if (openQuoteRow)
        *openQuoteRow = splitter.openQuoteRow();
    return splitter.openQuoteRow() == 0;
}

QString encodingText()
{
    return QCoreApplication::translate(
        "CsvText", "文件的编码无法确定，文件未导入，请将文件另存为UTF-8编码后再导入");
}

namespace {

// Gives decoder the bytes from where device stands to its end, or up to its
// first fault: whether they are all valid (*clean). False when they cannot be
// read.
bool check(QIODevice &device, Decoder &decoder, bool *clean)
{
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(chunk.data(), kChunk);
        if (got < 0)
            return false;
        const bool last = got == 0;
        decoder.check(QByteArray::fromRawData(chunk.constData(), int(got)), last);
        if (decoder.fault() || last) {
            *clean = !decoder.fault();
            return true;
        }
    }
}

// The encoding the bytes from where device stands to its end are read in:
// judged from the head and checked to the end, the code page when a later
// byte shows UTF-8 wrong; *readable false when neither reads them. False when
// the bytes cannot be read or the device not sent back to start.
bool judgeWhole(QIODevice &device, qint64 start, Encoding *encoding, bool *readable)
{
    Decoder judged;
    bool clean = false;
    if (!check(device, judged, &clean))
        return false;
    *encoding = judged.encoding();
    *readable = clean;
    if (clean || !judged.misjudged())
        return device.seek(start);
    Decoder ansi(Encoding::Ansi);
    if (!device.seek(start) || !check(device, ansi, &clean))
        return false;
    *encoding = Encoding::Ansi;
    *readable = clean;
    return device.seek(start);
}

} // namespace

bool streamFile(const QString &path, const RowHandler &onRow, QString *refusal, Use use)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return streamDevice(file, onRow, refusal, use);
}

bool streamDevice(QIODevice &device, const RowHandler &onRow, QString *refusal, Use use)
{
    const qint64 start = device.pos();
    const qint64 size = qMax<qint64>(device.size() - start, 1);
    const bool rewinds = !device.isSequential();
    Encoding encoding = Encoding::Judged;
    if (use == Use::Keep && rewinds) {
        bool readable = false;
        if (!judgeWhole(device, start, &encoding, &readable))
            return false;
        if (!readable) {
            if (refusal)
                *refusal = encodingText();
            return false;
        }
    }
    int handed = 0;
    const RowHandler counted = [&](QVariantList &row, double position) {
        ++handed;
        return onRow(row, position);
    };
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    for (;;) {
        Decoder decoder(encoding);
        Splitter splitter(counted);
        qint64 read = 0;
        bool again = false;
        for (;;) {
            const qint64 got = device.read(chunk.data(), kChunk);
            if (got < 0)
                return false;
            const bool last = got == 0;
            read += got;
            const QString text =
                decoder.feed(QByteArray::fromRawData(chunk.constData(), int(got)), last);
            if (decoder.fault()) {
                // Read wrong from the head on: again in the code page,
                // unless records of the wrong reading are out already.
                again = decoder.misjudged() && handed == 0 && rewinds && device.seek(start);
                if (again)
                    break;
                if (refusal)
                    *refusal = encodingText();
                return false;
            }
            if (!splitter.feed(text, qMin(1.0, double(read) / size)) || last)
                break;
        }
        if (again) {
            encoding = Encoding::Ansi;
            continue;
        }
        if (!splitter.openQuoteRow())
            splitter.finish(1.0);
        if (splitter.openQuoteRow()) {
            if (refusal)
                *refusal = openQuoteText(splitter.openQuoteRow());
            return false;
        }
        return true;
    }
}

bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows, QString *refusal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || data.size() > limit)
        return false;
    QString text;
    if (!decode(data, &text)) {
        if (refusal)
            *refusal = encodingText();
        return false;
    }
    QList<QVariantList> read;
    int openQuoteRow = 0;
    if (!split(text, read, &openQuoteRow)) {
        if (refusal)
            *refusal = openQuoteText(openQuoteRow);
        return false;
    }
    rows.append(read);
    return true;
}

} // namespace CsvText
