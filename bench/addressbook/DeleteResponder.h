/*
 * Runs a small HTTP server on the loopback address that confirms every id posted to it. The
 * constructor starts the thread and returns once the port is known, so baseUrl() can be used at
 * once. From then on the server thread collects bytes per socket, cuts out whole requests and
 * replies, while other threads read only the port and the count of replies.
 */
#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A plain-HTTP stand-in for the gateway's batch delete of address-book
// entries, on a thread of its own (its work is no stall of the GUI thread):
// every POST gets the reply envelope with one {"seqId", "isSucceed": "1"}
// per id of its JSON array, as the gateway answers ids it knows.
class DeleteResponder
{
public:
    DeleteResponder()
    {
        m_thread.start();
        m_server = new QTcpServer;
        m_server->moveToThread(&m_thread);
        // Listening runs on the server's own thread, where its socket events are handled. The
        // blocking call also makes sure m_port is set before the constructor ends.
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                m_server->listen(QHostAddress::LocalHost);
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        QObject::connect(socket, &QTcpSocket::readyRead, m_server,
                                         [this, socket] { read(socket); });
                });
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~DeleteResponder()
    {
        // The server must be deleted on its own thread while that event loop still runs; after
        // quit() this blocking call would never return.
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int answered() const { return m_answered.loadAcquire(); }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One readyRead may bring part of a request or several at once. An incomplete one stays in
        // the buffer for the next signal.
        for (;;) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            int length = 0;
            for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toInt();
            }
            // With the blank line at 120 and a length of 42, the request is complete at 166 bytes.
            if (buffer.size() < headEnd + 4 + length)
                return;
            const QByteArray body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            QJsonArray results;
            for (const QJsonValue &id : QJsonDocument::fromJson(body).array())
                results.append(QJsonObject{{"seqId", id.toString()}, {"isSucceed", "1"}});
            const QByteArray reply =
                QJsonDocument(QJsonObject{{"success", true},
                                          {"errorCode", ""},
                                          {"errorMessage", ""},
                                          {"obj", results}})
                    .toJson(QJsonDocument::Compact);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
            // Counts requests, not ids.
            m_answered.fetchAndAddRelease(1);
        }
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    quint16 m_port = 0;
    QAtomicInt m_answered;
};
