/*
 * Stateless conversions: bytes and text to MD5, network data to one address, and outside numbers
 * and JSON values to bounded C++ values. Bad input yields an empty result, zero or the caller's
 * default instead of an error. The two address lookups only collect system data and leave the
 * choice to functions that work on any list. jsonInt() builds on jsonNumber(), and fileMd5Hex() on
 * deviceMd5Hex().
 */
#include "HelperFunctions.h"
#include "ReplyValues.h"

#include <cmath>
#include <limits>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QJsonValue>
#include <QNetworkInterface>

namespace {
constexpr qint64 kMd5ChunkSize = 4096;
}

QByteArray deviceMd5Hex(QIODevice &device, qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(int(kMd5ChunkSize), Qt::Uninitialized);
    qint64 done = 0;
    // Short reads are fine, since done grows by what really arrived. With full reads, 10000 bytes
    // come as 4096, 4096 and 1808. A size of 0 skips the loop and gives the MD5 of no data, not an
    // empty result.
    while (done < size) {
        const qint64 want = qMin(kMd5ChunkSize, size - done);
        const qint64 got = device.read(chunk.data(), want);
        // A device that ends early (a file that shrank while it was read)
        // has no digest of the size we were asked for.
        if (got <= 0)
            return QByteArray();
        hash.addData(chunk.constData(), int(got));
        done += got;
    }
    return hash.result().toHex();
}

QByteArray fileMd5Hex(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    // The size is taken once here, so bytes appended during the reading are not hashed.
    const QByteArray digest = deviceMd5Hex(file, file.size());
    file.close();
    return digest;
}

QString stringMd5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString chooseLocalIPv4Address(const QList<QHostAddress> &addresses)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const QHostAddress &address : addresses) {
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (address == loopback)
            continue;
        return address.toString();
    }
    return QString();
}

QString localIPv4Address()
{
    return chooseLocalIPv4Address(QNetworkInterface::allAddresses());
}

QString chooseMacAddress(const QList<NetworkInterfaceSummary> &interfaces)
{
    for (const NetworkInterfaceSummary &iface : interfaces) {
        if (iface.valid)
            return iface.hardwareAddress.toUpper();
    }
    return QString();
}

QString localMacAddress()
{
    QList<NetworkInterfaceSummary> summaries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces)
        summaries.append({iface.isValid(), iface.hardwareAddress()});
    return chooseMacAddress(summaries);
}

QString removeControlChars(const QString &text)
{
    QString result = text.trimmed();
    // Runs from the end because remove() shifts the later characters; going forward would skip the
    // one after each removal.
    for (int i = result.size() - 1; i >= 0; --i) {
        switch (result.at(i).category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            result.remove(i, 1);
            break;
        default:
            break;
        }
    }
    return result;
}

int saturatedInt(double value)
{
    // NaN fails the range comparisons, so without this test it would reach the cast below.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

qint64 saturatedInt64(double value)
{
    // 2^63 is exact as a double; every double below it in magnitude converts.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    // kLimit itself is one more than the largest qint64, so it has to be caught here too.
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

QString millisToLocalText(qint64 ms)
{
    constexpr qint64 kLastMs = 253402300799999LL; // 9999-12-31 23:59:59.999 UTC
    // The division rounds towards zero: 1999 ms gives 1 second and -1999 gives -1.
    const qint64 seconds = (ms > kLastMs || ms < -kLastMs) ? 0 : ms / 1000;
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString jsonNumberOrText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly, so 12.0 prints as "12". 1e16 goes to
        // the line below and prints as "1e+16".
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return QString();
}

QString jsonText(const QJsonValue &value)
{
    return jsonNumberOrText(value);
}

double jsonNumber(const QJsonValue &value, bool *ok)
{
    double d = 0.0;
    bool read = false;
    if (value.isDouble()) {
        d = value.toDouble();
        read = true;
    } else if (value.isString()) {
        d = value.toString().trimmed().toDouble(&read);
    }
    if (!read || !std::isfinite(d)) {
        d = 0.0;
        read = false;
    }
    if (ok)
        *ok = read;
    return d;
}

int jsonInt(const QJsonValue &value, int defaultValue)
{
    bool ok = false;
    const double d = jsonNumber(value, &ok);
    // Nothing is rounded or clamped: 12.5 and 2147483648 give the default, while the text "12.0"
    // gives 12. The range test must come before the cast, which is undefined outside it.
    if (!ok || std::floor(d) != d || d > 2147483647.0 || d < -2147483648.0)
        return defaultValue;
    return int(d);
}
