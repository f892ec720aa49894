#include "ImportRowStream.h"

#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

#include "XlsReader.h"
#include "XlsxReader.h"

namespace {

constexpr qint64 kCsvChunk = 1 << 20;

// The records of comma-separated text given a piece at a time: fields apart
// at commas, a record ending at a line break (CR LF, LF or CR); a field that
// starts with a quote runs to the closing quote, over commas and line breaks,
// a doubled quote in it standing for one; characters after the closing quote
// are kept; a quote that opens no field is an ordinary character. An empty
// line is a record of one empty field.
class CsvSplitter
{
public:
    explicit CsvSplitter(const ImportRowStream::RowHandler &onRow) : m_onRow(onRow) {}

    bool stopped = false;

    bool feed(const QString &text, double position)
    {
        const QChar *p = text.constData();
        const QChar *end = p + text.size();
        while (p < end && !stopped) {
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
                    ++p;
                    continue;
                }
                m_state = Unquoted;
                m_afterComma = false;
                continue;
            case Quoted: {
                const QChar *from = p;
                while (p < end && *p != QLatin1Char('"'))
                    ++p;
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
        return !stopped;
    }

    bool finish(double position)
    {
        switch (m_state) {
        case FieldStart:
            if (m_afterComma)
                m_row.append(QString());
            break;
        case AfterCr: break;
        default:
            m_row.append(m_field);
            m_field.clear();
            break;
        }
        if (!m_row.isEmpty())
            hand(position);
        return !stopped;
    }

private:
    enum State { FieldStart, Quoted, QuoteSeen, Unquoted, AfterCr };

    void hand(double position)
    {
        QVariantList row;
        row.swap(m_row);
        if (!m_onRow(row, position))
            stopped = true;
    }

    const ImportRowStream::RowHandler &m_onRow;
    State m_state = FieldStart;
    bool m_afterComma = false;
    QString m_field;
    QVariantList m_row;
};

} // namespace

bool ImportRowStream::read(const QString &path, const RowHandler &onRow)
{
    m_error.clear();
    m_firstRow = 0;
    if (path.endsWith(QLatin1String(".csv")))
        return readCsv(path, onRow);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot);
    if (extension == QLatin1String(".xlsx")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = file.errorString();
            return false;
        }
        XlsxReader reader;
        const bool ok = reader.streamRows(&file, [&](QVariantList &row, double position) {
            m_firstRow = reader.firstStreamedRow();
            return onRow(row, position);
        });
        if (!ok)
            m_error = reader.errorString();
        return ok;
    }
    if (extension == QLatin1String(".xls") || extension == QLatin1String(".et")) {
        // At most 65,536 rows: read whole, then handed over and let go row by row.
        QList<QVariantList> rows;
        if (!readXlsFirstSheet(path, &rows, &m_error))
            return false;
        const int count = rows.size();
        for (int i = 0; i < count; ++i) {
            QVariantList row = rows.takeFirst();
            if (!onRow(row, double(i + 1) / count))
                return true;
        }
        return true;
    }
    m_error = QStringLiteral("not a workbook: %1").arg(path);
    return false;
}

// A file that cannot be opened gives no rows, as libxl_controller's reader.
bool ImportRowStream::readCsv(const QString &path, const RowHandler &onRow)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const qint64 size = qMax<qint64>(file.size(), 1);
    // UTF-8 (a byte-order mark dropped) unless the file is not valid UTF-8:
    // then it comes from a program that saved it in the Chinese ANSI code page.
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    {
        std::unique_ptr<QTextDecoder> check(codec->makeDecoder());
        QByteArray chunk;
        for (;;) {
            chunk = file.read(kCsvChunk);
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
            return true;
    }
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    CsvSplitter splitter(onRow);
    qint64 read = 0;
    for (;;) {
        const QByteArray chunk = file.read(kCsvChunk);
        if (chunk.isEmpty())
            break;
        read += chunk.size();
        if (!splitter.feed(decoder->toUnicode(chunk), qMin(1.0, double(read) / size)))
            return true;
    }
    splitter.finish(1.0);
    return true;
}
