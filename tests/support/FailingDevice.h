#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>

// An in-memory file that runs out of room: it takes the first writeLimit bytes
// written and fails every write after them, the way a full disk or a lost
// network share does. A write that crosses the limit is cut short (it returns
// how many bytes were taken); the next one returns -1 with "No space left on
// device". Reads of the content placed with setData() break the same way after
// readLimit bytes ("Input/output error"), unless the content ends first.
// Opened, it behaves as an unbuffered QBuffer: seek(), size() and data() show
// what a writer left behind. The limits count from construction.
class FailingDevice : public QBuffer
{
public:
    static constexpr qint64 kUnlimited = -1;

    explicit FailingDevice(qint64 writeLimit, qint64 readLimit = kUnlimited,
                           QObject *parent = nullptr);

    qint64 writeLimit() const { return m_writeLimit; }
    qint64 readLimit() const { return m_readLimit; }

    // Bytes taken by writes and handed out by reads so far.
    qint64 bytesAccepted() const { return m_accepted; }
    qint64 bytesRead() const { return m_read; }

    // Writes and reads that were refused (returned -1).
    int failedWrites() const { return m_failedWrites; }
    int failedReads() const { return m_failedReads; }

protected:
    qint64 writeData(const char *data, qint64 len) override;
    qint64 readData(char *data, qint64 maxSize) override;

private:
    qint64 m_writeLimit;
    qint64 m_readLimit;
    qint64 m_accepted = 0;
    qint64 m_read = 0;
    int m_failedWrites = 0;
    int m_failedReads = 0;
};
