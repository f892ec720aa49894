/*
 * Runs FailingDevice against tables of limits and chunk sizes and compares what each write or read
 * returns, then the device's own counts, content and error text. The same device is then put under
 * QTextStream and QDataStream, to show that a failure below them reaches the stream's status. Test
 * bytes come from one repeating pattern, so lost or shifted bytes show up in a comparison.
 */
#include "FailingDevice.h"
#include "TestSupport.h"

#include <QDataStream>
#include <QTextStream>

namespace {

// Byte i depends only on i, so a shorter pattern is the start of a longer one. The letters repeat
// after 26: byte 26 is 'a' again.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

enum class Writer { Plain, TextStream, DataStream };

// Writes `payload` the way each kind of writer does and says whether the
// writer itself noticed a failure.
bool writeThrough(Writer writer, QIODevice &device, const QByteArray &payload)
{
    switch (writer) {
    case Writer::Plain:
        return device.write(payload) == payload.size();
    case Writer::TextStream: {
        QTextStream stream(&device);
        stream.setCodec("UTF-8");
        stream << QString::fromLatin1(payload);
        // QTextStream keeps text in its own buffer; without the flush the status would be read
        // before the device had refused anything.
        stream.flush();
        return stream.status() == QTextStream::Ok;
    }
    // A QByteArray goes out as a four-byte length and then its bytes, so 500 bytes of payload need
    // 504 on the device.
    case Writer::DataStream: {
        QDataStream stream(&device);
        stream << payload;
        return stream.status() == QDataStream::Ok;
    }
    }
    return false;
}

} // namespace

// Lets QTest carry a Writer in a data column. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Writer)

class FailingDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a slot once for each row that the slot of the same name ending in _data sets up.
    void writes_data();
    void writes();
    void writersSeeTheFailure_data();
    void writersSeeTheFailure();
    void reads_data();
    void reads();
    void dataStreamReadSeesTheFailure();
};

void FailingDeviceTest::writes_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<QList<qint64>>("results");

    QTest::newRow("no limit") << FailingDevice::kUnlimited << QList<int>{3, 5, 4000}
                              << QList<qint64>{3, 5, 4000};
    // Two writes of 4 leave room for 2, so the third returns 2 and only the fourth returns -1.
    QTest::newRow("limit inside a write")
        << qint64(10) << QList<int>{4, 4, 4, 4} << QList<qint64>{4, 4, 2, -1};
    // A write that ends exactly at the limit still succeeds in full; the next byte is the one
    // refused.
    QTest::newRow("limit at the end of a write")
        << qint64(8) << QList<int>{4, 4, 1, 1} << QList<qint64>{4, 4, -1, -1};
    QTest::newRow("no room at all") << qint64(0) << QList<int>{1, 5} << QList<qint64>{-1, -1};
}

// Each write takes what still fits; the first byte past the limit fails, and
// the device keeps exactly the bytes it took.
void FailingDeviceTest::writes()
{
    QFETCH(qint64, limit);
    QFETCH(QList<int>, chunks);
    QFETCH(QList<qint64>, results);

    FailingDevice device(limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QByteArray sent;
    QList<qint64> got;
    for (int size : chunks) {
        // Continues the pattern where the last chunk stopped: after 4 bytes, a chunk of 4 is
        // "efgh".
        const QByteArray chunk = pattern(sent.size() + size).mid(sent.size());
        sent += chunk;
        got << device.write(chunk);
    }
    QCOMPARE(got, results);

    // A refused write returns -1 but takes nothing, so it counts as 0: 4, 4, 2, -1 makes 10.
    qint64 taken = 0;
    for (qint64 r : results)
        taken += qMax<qint64>(r, 0);
    QCOMPARE(device.bytesAccepted(), taken);
    // sent holds the refused bytes too, 16 of them for the limit of 10, so only its start is
    // compared.
    QCOMPARE(device.data(), sent.left(int(taken)));
    QCOMPARE(device.size(), taken);
    QCOMPARE(device.failedWrites(), int(results.count(-1)));
    // "Unknown error" is what QIODevice reports while no error text has been set.
    QCOMPARE(device.errorString(), results.contains(-1) ? QStringLiteral("No space left on device")
                                                        : QStringLiteral("Unknown error"));
}

void FailingDeviceTest::writersSeeTheFailure_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");

    const QList<QPair<const char *, Writer>> writers{{"write()", Writer::Plain},
                                                     {"QTextStream", Writer::TextStream},
                                                     {"QDataStream", Writer::DataStream}};
    // The payload is 500 bytes: 1000 leaves room for it and QDataStream's length prefix, 100 stops
    // each writer part of the way, and 0 refuses the first byte.
    for (const auto &w : writers) {
        QTest::addRow("%s, room for all", w.first) << w.second << qint64(1000) << true;
        QTest::addRow("%s, cut short", w.first) << w.second << qint64(100) << false;
        QTest::addRow("%s, no room", w.first) << w.second << qint64(0) << false;
    }
}

// What a file writer built on QIODevice, QTextStream or QDataStream learns of
// a disk that fills up under it.
void FailingDeviceTest::writersSeeTheFailure()
{
    QFETCH(Writer, writer);
    QFETCH(qint64, limit);
    QFETCH(bool, ok);

    const QByteArray payload = pattern(500);
    FailingDevice device(limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QCOMPARE(writeThrough(writer, device, payload), ok);
    // What reached the device: all of it, or the device filled to the limit.
    if (ok)
        QVERIFY(device.data().contains(payload));
    else
        QCOMPARE(device.bytesAccepted(), limit);
}

void FailingDeviceTest::reads_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<QList<qint64>>("results");

    // The content is 10 bytes long.
    QTest::newRow("no limit") << FailingDevice::kUnlimited << QList<int>{4, 4, 4, 4}
                              << QList<qint64>{4, 4, 2, 0};
    // The second read gets the 2 bytes left before the limit; the third fails because 4 bytes of
    // content remain out of reach.
    QTest::newRow("limit inside the content")
        << qint64(6) << QList<int>{4, 4, 4} << QList<qint64>{4, 2, -1};
    // With the limit at the content's end nothing is left to fail on, so the last read returns 0,
    // the end of the data, and not -1.
    QTest::newRow("content ends at the limit")
        << qint64(10) << QList<int>{4, 4, 4, 4} << QList<qint64>{4, 4, 2, 0};
    QTest::newRow("content ends before the limit")
        << qint64(50) << QList<int>{8, 8} << QList<qint64>{8, 2};
    QTest::newRow("nothing readable") << qint64(0) << QList<int>{1, 1} << QList<qint64>{-1, -1};
}

// Reads hand out the content up to the limit, then fail while content is left.
void FailingDeviceTest::reads()
{
    QFETCH(qint64, limit);
    QFETCH(QList<int>, chunks);
    QFETCH(QList<qint64>, results);

    const QByteArray content = pattern(10);
    // The first argument limits writes, the second reads.
    FailingDevice device(FailingDevice::kUnlimited, limit);
    device.setData(content);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QByteArray received;
    QList<qint64> got;
    for (int size : chunks) {
        QByteArray chunk(size, Qt::Uninitialized);
        const qint64 n = device.read(chunk.data(), size);
        got << n;
        if (n > 0)
            received += chunk.left(int(n));
    }
    QCOMPARE(got, results);
    // Only shows that the bytes are the right ones in the right order; how many arrived is settled
    // by comparing got with results.
    QCOMPARE(received, content.left(received.size()));
    QCOMPARE(device.bytesRead(), qint64(received.size()));
    QCOMPARE(device.failedReads(), int(results.count(-1)));
    if (results.contains(-1))
        QCOMPARE(device.errorString(), QStringLiteral("Input/output error"));
}

void FailingDeviceTest::dataStreamReadSeesTheFailure()
{
    QByteArray stored;
    {
        // Stores 308 bytes: a length of 4, the 300 pattern bytes and a 4-byte number. The read
        // limit of 100 therefore falls inside the byte array.
        QDataStream out(&stored, QIODevice::WriteOnly);
        out << pattern(300) << qint32(7);
    }
    FailingDevice device(FailingDevice::kUnlimited, 100);
    device.setData(stored);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QDataStream in(&device);
    QByteArray bytes;
    qint32 number = 0;
    in >> bytes >> number;
    QVERIFY(in.status() != QDataStream::Ok);
    // The stored 7 lies past the limit, so it must not turn up here, even though the stream was
    // asked for it after the first failure.
    QCOMPARE(number, qint32(0));
    QVERIFY(device.failedReads() > 0);
}

NQP_TEST_MAIN(FailingDeviceTest)
#include "tst_failingdevice.moc"
