#include "CsvText.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

namespace CsvText {

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

QString Decoder::feed(const QByteArray &bytes, bool last)
{
    if (m_decoder)
        return m_decoder->toUnicode(bytes);
    QString text;
    if (m_held.isEmpty()) {
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        const int ascii = int(p - bytes.constData());
        text = QString::fromLatin1(bytes.constData(), ascii);
        if (ascii > 0)
            m_atStart = false;
        // A copy: bytes may be a view of the caller's buffer.
        m_held = QByteArray(bytes.constData() + ascii, bytes.size() - ascii);
    } else {
        m_held += bytes;
    }
    if (!m_held.isEmpty() && (last || m_held.size() >= kJudgedBytes)) {
        judge(last);
        text += m_decoder->toUnicode(m_held);
        m_held.clear();
    }
    return text;
}

void Decoder::judge(bool last)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const int judged = qMin(m_held.size(), kJudgedBytes);
    QTextCodec::ConverterState state;
    utf8->toUnicode(m_held.constData(), judged, &state);
    // A character cut where the judged bytes end is whole in the file,
    // unless the bytes end there.
    const bool cutAtEnd = last && judged == m_held.size();
    m_codec = utf8;
    if (state.invalidChars > 0 || (state.remainingChars > 0 && cutAtEnd)) {
        if (QTextCodec *ansi = QTextCodec::codecForName("GB18030"))
            m_codec = ansi;
    }
    // A byte-order mark counts only at the start of the file.
    m_decoder.reset(m_codec->makeDecoder(m_atStart ? QTextCodec::DefaultConversion
                                                   : QTextCodec::IgnoreHeader));
}

QString decode(const QByteArray &data)
{
    Decoder decoder;
    return decoder.feed(data, true);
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

bool streamFile(const QString &path, const RowHandler &onRow, QString *refusal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return streamDevice(file, onRow, refusal);
}

bool streamDevice(QIODevice &device, const RowHandler &onRow, QString *refusal)
{
    constexpr qint64 kChunk = 1 << 20;
    const qint64 start = device.pos();
    const qint64 size = qMax<qint64>(device.size() - start, 1);
    Decoder decoder;
    Splitter splitter(onRow);
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 read = 0;
    for (;;) {
        const qint64 got = device.read(chunk.data(), kChunk);
        if (got < 0)
            return false;
        const bool last = got == 0;
        read += got;
        const QString text = decoder.feed(QByteArray::fromRawData(chunk.constData(), int(got)), last);
        if (!splitter.feed(text, qMin(1.0, double(read) / size)) || last)
            break;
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

bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows, QString *refusal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || data.size() > limit)
        return false;
    QList<QVariantList> read;
    int openQuoteRow = 0;
    if (!split(decode(data), read, &openQuoteRow)) {
        if (refusal)
            *refusal = openQuoteText(openQuoteRow);
        return false;
    }
    rows.append(read);
    return true;
}

} // namespace CsvText
