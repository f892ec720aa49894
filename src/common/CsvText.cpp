#include "CsvText.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

namespace CsvText {

QString decode(const QByteArray &data)
{
    QTextCodec::ConverterState state;
    QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
            text = gbk->toUnicode(data);
    }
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

bool streamFile(const QString &path, const RowHandler &onRow, QString *refusal)
{
    constexpr qint64 kChunk = 1 << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = qMax<qint64>(file.size(), 1);
    // decode()'s rule over the whole file, a slice at a time.
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    {
        std::unique_ptr<QTextDecoder> check(codec->makeDecoder());
        for (;;) {
            const QByteArray chunk = file.read(kChunk);
            if (chunk.isEmpty())
                break;
            check->toUnicode(chunk);
            if (check->hasFailure())
                break;
        }
        if (check->hasFailure() || check->needsMoreData()) {
            if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
                codec = gbk;
        }
        if (file.error() != QFileDevice::NoError || !file.seek(0))
            return false;
    }
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    Splitter splitter(onRow);
    qint64 read = 0;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        read += chunk.size();
        if (!splitter.feed(decoder->toUnicode(chunk), qMin(1.0, double(read) / size)))
            break;
    }
    if (!splitter.openQuoteRow()) {
        if (file.error() != QFileDevice::NoError)
            return false;
        splitter.finish(1.0);
    }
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
