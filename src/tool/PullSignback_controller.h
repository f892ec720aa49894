#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class DatabaseOperator;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

// Pulls the account's sign-back sample pictures page by page, writes them into
// <application folder>/images and replaces the shared sign-back picture map.
// Lives in the controller's thread; one run per worker.
class PullSignbackWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit PullSignbackWorker(DatabaseOperator *database, QObject *parent = nullptr);
    ~PullSignbackWorker() override;

    // Time-out of each page request (tests shorten it).
    static void setRequestTimeout(int ms);

    // Whether a picture name may become a file of the images folder: not
    // empty, no separator of either kind, no "..".
    static bool isSafePictureName(const QString &name);

signals:
    // The run has ended (pictures written and the map replaced, or nothing to
    // write).
    void finished();

public slots:
    void do_work();
    void stop();
    void slot_replyFinished(QNetworkReply *reply);

private:
    void requestNextPage();
    void savePictures();
    void endRun();
    void onTimeout();

    DatabaseOperator *m_database = nullptr; // kept, not used
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    int m_failures = 0;
    int m_page = 1;
    bool m_lastPage = false;
    bool m_stopped = false;
    bool m_running = false;
    // picture name -> ("fileBase", "url")
    QMap<QString, QPair<QString, QString>> m_pictures;
};

// Owner of the background puller of sign-back pictures, created after a login
// when the account has the sign-back feature and deleted with the session.
// The worker runs in a thread of its own; deleting the controller aborts a
// pending request and ends the thread.
class PullSignback_controller : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStopWaitMs = 3000;

    explicit PullSignback_controller(DatabaseOperator *database, QObject *parent = nullptr);
    ~PullSignback_controller() override;

    bool isStarted() const { return m_started; }
    PullSignbackWorker *worker() const { return m_worker; }
    QThread *thread() const { return m_thread; }

signals:
    void start();
    void stop();

private:
    QThread *m_thread = nullptr;
    PullSignbackWorker *m_worker = nullptr;
    bool m_started = false;
};
