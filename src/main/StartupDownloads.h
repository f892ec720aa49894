#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "PageHooks.h"
#include "communication/GatewayReply.h"
#include "communication/InitThread.h"

class DatabaseOperator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The start-up downloads of the main window: which requests are queued, and
// the handlers of the replies that store settings and files.
namespace StartupDownloads {

// One queued start-up request.
struct Request
{
    InitThread::InitThread_Task task;
    QString path;
};

// The fixed request list for the current session, in queue order, without the
// cloud print templates: the high-speed-rail flows and rights only with
// feature switch 7, the departments only for an account type other than 0.
QList<Request> requestList();

// Makes appDir/excel, then appends the URL (gateway base + path) and an empty
// body of every request, then the cloud-template request when the session has
// the customised 210 template and its cache is incomplete.
void buildRequests(DatabaseOperator *db, QStringList &urls, QList<QByteArray> &bodies);

// The workbook file of an error-report task (3, 4, 19, 20); "" for others.
QString workbookFileName(InitThread::InitThread_Task task);

// Task 2: other payers' monthly cards; a list that names at least one card
// replaces the known list and offers "第三方月结", any other keeps both.
void replyExtraCards(const GatewayReply &reply);
// Task 12: the business configuration, stored as compact JSON of "obj".
void replyBusinessConfig(const QByteArray &body, const PageHooks &hooks);
// Task 22: the account's default order template into order_default_settings;
// a failed reply stores nothing.
void replyDefaultOrderSettings(DatabaseOperator *db, const GatewayReply &reply);

// Downloads one error-report workbook template into appDir/excel/<fileName>
// over verified TLS with a time-out. The file is replaced only by a complete,
// non-empty download; otherwise the old one stays. Deletes itself when done.
class ErrorWorkbookDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    // fileName must come from workbookFileName(); link must be https.
    ErrorWorkbookDownload(const QString &link, const QString &fileName, QObject *parent = nullptr);
    ~ErrorWorkbookDownload() override;

    // Starts the download; false (and finished(false) queued) when the link
    // or the file name is refused.
    bool start();
    // Takes effect at once when the download runs already.
    void setTimeout(int ms);
    QString targetPath() const;

signals:
    void finished(bool stored);

private:
    void onFinished();
    void onTimeout();
    void finish(bool stored);

    QString m_link;
    QString m_fileName;
    int m_timeoutMs = kTimeoutMs;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    bool m_done = false;
};

// Task 3, 4, 19, 20: starts the download of the workbook named in the reply's
// "obj"; null when there is nothing to fetch.
ErrorWorkbookDownload *replyErrorWorkbook(const GatewayReply &reply, InitThread::InitThread_Task task,
                                          QObject *parent);

} // namespace StartupDownloads
