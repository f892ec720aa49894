#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

// One file to download: the link, the folder that receives it (no trailing
// "/") and its expected MD5 as 32 lower-case hex characters.
struct DownloadTask
{
    QString url;
    QString folder;
    QString md5;
};

// Downloads one file into a folder and accepts it only when its MD5 matches.
// A file already present with the right content is reported at once. An
// expected MD5 that is not 32 hex digits, an invalid link, a failed transfer,
// a damaged file and a failed move are reported by signalDownloadError; only
// an empty link or MD5 is ignored without a signal. The object is used from
// the thread it was moved to; start it with OnStartDownload.
class CHttpDownload : public QObject
{
    Q_OBJECT
public:
    explicit CHttpDownload(const DownloadTask &task, QObject *parent = nullptr);
    ~CHttpDownload() override;

    bool isBusy() const { return m_busy; }
    QString temporaryPath() const;
    QString finalPath() const;

signals:
    void signalReplyFinished(int status, const QString &file);
    void signalDownloadError(const QString &text);
    void signalDownloadProcess(qint64 received, qint64 total);

public slots:
    void OnStartDownload();
    void OnFinished();
    void OnDownloadProgress(qint64 received, qint64 total);
    void OnReadyRead();
    void OnError(QNetworkReply::NetworkError code);

private:
    void stopTransfer();

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    qint64 m_received = 0;
    qint64 m_total = 0;
    bool m_busy = false;
    QString m_tempPath;
    QString m_finalPath;
    DownloadTask m_task;
};
