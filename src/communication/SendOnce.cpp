#include "SendOnce.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

#include <atomic>
#include <cstring>

namespace {

// A random-access device over the body that only moves forward. Qt buffers a
// sequential device in a buffer of its own that rewinds, and treats a QBuffer
// as a plain byte array; a device of its own kind that is random access is read
// where it is, so its refusal to seek back reaches the HTTP layer.
class ForwardOnlyBody : public QIODevice
{
public:
    explicit ForwardOnlyBody(const QByteArray &body) : m_body(body)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_body.size(); }
    bool atEnd() const override { return pos() >= m_body.size(); }

    // Rewinding is what a second send needs: refused.
    bool reset() override { return false; }
    bool seek(qint64 position) override
    {
        if (position < pos() || position > m_body.size())
            return false;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = qMin(maxSize, qint64(m_body.size()) - at);
        if (n <= 0)
            return 0;
        memcpy(data, m_body.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_body;
};

} // namespace

namespace SendOnce {

QNetworkReply *post(QNetworkAccessManager *manager, const QNetworkRequest &request,
                    const QByteArray &body)
{
    QNetworkRequest sized(request);
    sized.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new ForwardOnlyBody(body);
    QNetworkReply *reply = manager->post(sized, device);
    device->setParent(reply);
    return reply;
}

} // namespace SendOnce

namespace {
std::atomic<qint64> g_maxReplyBytes{ReplyLimit::kDefaultMaxBytes};
const char kExceededProperty[] = "nqpReplyTooLong";
} // namespace

namespace ReplyLimit {

qint64 maxBytes()
{
    return g_maxReplyBytes.load();
}

void setMaxBytes(qint64 bytes)
{
    g_maxReplyBytes.store(bytes > 0 ? bytes : kDefaultMaxBytes);
}

void watch(QNetworkReply *reply)
{
    if (!reply)
        return;
    const qint64 cap = maxBytes();
    auto refuse = [reply] {
        if (reply->property(kExceededProperty).toBool())
            return;
        reply->setProperty(kExceededProperty, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [cap, refuse](qint64 received, qint64) {
                         if (received > cap)
                             refuse();
                     });
}

bool exceeded(const QNetworkReply *reply)
{
    return reply && reply->property(kExceededProperty).toBool();
}

} // namespace ReplyLimit
