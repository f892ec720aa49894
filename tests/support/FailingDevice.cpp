#include "FailingDevice.h"

FailingDevice::FailingDevice(qint64 writeLimit, qint64 readLimit, QObject *parent)
    : QBuffer(parent), m_writeLimit(writeLimit), m_readLimit(readLimit)
{
}

qint64 FailingDevice::writeData(const char *data, qint64 len)
{
    qint64 room = len;
    if (m_writeLimit != kUnlimited)
        room = qMin(len, m_writeLimit - m_accepted);
    if (len > 0 && room <= 0) {
        ++m_failedWrites;
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    const qint64 taken = QBuffer::writeData(data, room);
    if (taken > 0)
        m_accepted += taken;
    return taken;
}

qint64 FailingDevice::readData(char *data, qint64 maxSize)
{
    qint64 allowed = maxSize;
    if (m_readLimit != kUnlimited)
        allowed = qMin(maxSize, m_readLimit - m_read);
    // At the limit a read fails where there is content left; at the end of
    // the content it still ends as usual.
    if (maxSize > 0 && allowed <= 0 && pos() < size()) {
        ++m_failedReads;
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    const qint64 got = QBuffer::readData(data, qMax<qint64>(allowed, 0));
    if (got > 0)
        m_read += got;
    return got;
}
