#include "LabelDigest.h"

#include <QByteArray>
#include <QTextCodec>

#include <array>

namespace {

std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = makeTable();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace

QString labelDigest(const QString &a, const QString &b, const QString &c, const QString &d,
                    const QString &e, const QString &f)
{
    const QString joined = a + b + c + d + e + f;
    if (joined.isEmpty())
        return QString();
    // The courier's other clients take the digest on Windows, over the bytes
    // of the Chinese code page: the same bytes here, whatever the locale.
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    const QByteArray bytes = gbk ? gbk->fromUnicode(joined) : joined.toUtf8();
    return QString::number(crc32(bytes), 16);
}
