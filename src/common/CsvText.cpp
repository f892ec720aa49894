#include "CsvText.h"

#include <QFile>
#include <QTextCodec>

namespace CsvText {

QString decode(const QByteArray &data)
{
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
            text = gbk->toUnicode(data);
    }
    return text;
}

void split(const QString &text, QList<QVariantList> &rows)
{
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    QVariantList row;
    QString field;
    while (p < end) {
        // One field.
        field.clear();
        if (*p == QLatin1Char('"')) {
            ++p;
            for (;;) {
                const QChar *from = p;
                while (p < end && *p != QLatin1Char('"'))
                    ++p;
                field.append(from, int(p - from));
                if (p == end)
                    break;
                ++p;
                if (p < end && *p == QLatin1Char('"')) {
                    field.append(QLatin1Char('"'));
                    ++p;
                    continue;
                }
                break;
            }
        }
        const QChar *from = p;
        while (p < end && *p != QLatin1Char(',') && *p != QLatin1Char('\n')
               && *p != QLatin1Char('\r'))
            ++p;
        field.append(from, int(p - from));
        row.append(field);
        if (p == end)
            break;
        if (*p == QLatin1Char(',')) {
            ++p;
            if (p == end)
                row.append(QString()); // a last empty field
            continue;
        }
        // The end of a record.
        if (*p == QLatin1Char('\r') && p + 1 < end && p[1] == QLatin1Char('\n'))
            ++p;
        ++p;
        rows.append(row);
        row.clear();
    }
    if (!row.isEmpty())
        rows.append(row);
}

bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || data.size() > limit)
        return false;
    split(decode(data), rows);
    return true;
}

} // namespace CsvText
