/*
 * Uploads the stored daily counters one request at a time on a thread of its own. startThread()
 * moves a statistical_work to the new thread and emits start(), which runs doWork() there;
 * sendCurrentDay() and slot_replyFinished() then take turns while m_index walks through m_pending.
 * Accepted days gather in m_acknowledged, and finishRun() deletes them in one call. Days whose
 * deletion fails go into a list shared by the process, so that a later run skips them.
 */
#include "statistical_commit.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

const char *const kPath = "/kx_nqp_toolbox/toolBoxService/f100";

// A JSON object written in the indented layout, keeping the order in which
// its members are added (the service reads them in this order).
class OrderedJson
{
public:
    // The depth is the nesting level of this object, at four spaces a level: its members stand one
    // level deeper, array items two. In dayBody() the outer object has depth 0, so array items
    // start at 8 spaces, and each item is built with depth 2 so that its closing brace lands in
    // that same column.
    explicit OrderedJson(int depth) : m_depth(depth) {}

    void add(const char *key, int value) { member(key, QByteArray::number(value)); }
    void add(const char *key, const QString &value) { member(key, quoted(value)); }
    void addArray(const char *key, const QList<QByteArray> &items)
    {
        QByteArray text = "[\n";
        for (int i = 0; i < items.size(); ++i) {
            text += indent(m_depth + 2) + items.at(i);
            text += i + 1 < items.size() ? ",\n" : "\n";
        }
        text += indent(m_depth + 1) + ']';
        member(key, text);
    }

    QByteArray text() const
    {
        // The opening brace gets no indent, because addArray() has already indented the place
        // where an item's text goes.
        QByteArray out = "{\n";
        for (int i = 0; i < m_members.size(); ++i) {
            out += indent(m_depth + 1) + m_members.at(i);
            out += i + 1 < m_members.size() ? ",\n" : "\n";
        }
        return out + indent(m_depth) + '}';
    }

private:
    static QByteArray indent(int depth) { return QByteArray(4 * depth, ' '); }
    // A JSON string literal, escaped by Qt's writer.
    static QByteArray quoted(const QString &value)
    {
        // Writing an array of one element leaves the escaping to Qt, and cutting off the brackets
        // leaves the literal: ["a"] has 5 bytes, of which the middle 3 remain.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    void member(const char *key, const QByteArray &value)
    {
        m_members << quoted(QString::fromLatin1(key)) + ": " + value;
    }

    int m_depth;
    QList<QByteArray> m_members;
};

} // namespace

// ---- statistical_work ----

statistical_work::statistical_work(DatabaseOperator *database, int timeoutMs)
    : m_database(database), m_timeoutMs(timeoutMs),
      m_sslConfiguration(NetworkSecurity::sslConfiguration())
{
}

statistical_work::~statistical_work()
{
    // Deleted while a request is in flight (the thread ended): the reply is
    // dropped without counting as an answer, and nothing is deleted.
    m_stopped = true;
    // abort() emits finished before it returns, so the connection is cut first to keep the slot
    // from running on an object that is being destroyed.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    if (m_reply)
        m_reply->abort();
}

QByteArray statistical_work::dayBody(const StatisticalDayInfo &day)
{
    OrderedJson json(0);
    json.add("createOrderSave", day.create_order_save);
    json.add("createOrderCancel", day.create_order_cancel);
    json.add("batchImportOrder", day.batch_import_order);
    json.add("modelDownload", day.model_download);
    json.add("createImportModel", day.create_import_model);
    json.add("hkTipWindowSave", day.hk_tip_window_save);
    json.add("hkTipWindowCancel", day.hk_tip_window_cancel);
    json.add("hkTipWindowHelp", day.hk_tip_window_help);
    json.add("printBillType", day.print_bill_type);
    json.add("grapOrderTimes", day.grap_order_times);
    json.add("grapOrderTotal", day.grap_order_total);
    json.add("grapPrintTimes", day.grap_print_times);
    json.add("ipAddr", day.ip_addr);
    json.add("macAddr", day.mac_addr);
    json.add("createTime", day.create_time);
    QList<QByteArray> exports;
    for (const OrderExportInfo &info : day.orderExportInfo) {
        OrderedJson item(2);
        item.add("exportConditions", info.exportConditions);
        item.add("orderRecords", info.orderRecords);
        item.add("exportTime", info.exportTime);
        item.add("exportType", info.exportType);
        exports << item.text();
    }
    json.addArray("orderExportInfo", exports);
    return json.text() + '\n';
}

void statistical_work::doWork()
{
    // m_stopped is never reset, so a stopped worker ignores later starts. m_busy keeps a second
    // start from clearing the lists while a reply is awaited.
    if (m_stopped || m_busy)
        return;
    m_pending.clear();
    m_acknowledged.clear();
    m_index = 0;
    if (m_database) {
        // Days the gateway took whose rows the file would not let go are
        // held here and taken off again: never sent a second time.
        if (!heldSentDays().isEmpty() && m_database->deleteStatistics(heldSentDays()))
            heldSentDays().clear();
        m_database->loadPendingStatistics(m_pending);
        // Going backwards keeps the indexes still to be visited valid: removing index 1 of three
        // days moves only index 2, which has been checked already.
        for (int i = m_pending.size() - 1; i >= 0; --i)
            if (heldSentDays().contains(m_pending.at(i).create_time))
                m_pending.removeAt(i);
    }
    if (m_pending.isEmpty()) {
        emit finished();
        return;
    }

    delete m_manager;
    // Created here and not in the constructor, which runs on the starting thread: the manager and
    // the timer must belong to the thread that uses them.
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &statistical_work::slot_replyFinished);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        // A day without an answer in time ends as a failed one.
        connect(m_timer, &QTimer::timeout, this, [this] {
            // Aborting makes the manager emit finished, so a time-out goes through
            // slot_replyFinished() like other failures and the run moves on to the next day.
            if (m_reply)
                m_reply->abort();
        });
    }
    m_url = GlobalData::hostUrl() + QLatin1String(kPath);
    sendCurrentDay();
}

void statistical_work::sendCurrentDay()
{
    // m_index must lie within m_pending; doWork() and slot_replyFinished() make sure of it before
    // they call.
    const QByteArray body = dayBody(m_pending.at(m_index));
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    request.setSslConfiguration(m_sslConfiguration);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    CLIENT_LOG("运行", LogModule::kMainWindow,
               QStringLiteral("[响应] statistical_work::dowork") + QString::fromUtf8(body));
    m_busy = true;
    m_reply = SendOnce::post(m_manager, request, body);
    // Started anew for each day, so the time-out limits a single request and not the whole run.
    m_timer->start(m_timeoutMs);
}

void statistical_work::slot_replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer the current one is only scheduled for deletion; it must not
    // advance m_index.
    if (m_stopped || reply != m_reply)
        return;
    m_timer->stop();
    m_reply = nullptr;
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    const StatisticalDayInfo &day = m_pending.at(m_index);

    // Tested before the error, so a timed-out day, whose reply is closed, ends here. An HTTP error
    // that came with a body is logged by the next branch.
    if (body.isEmpty()) {
        // Nothing to read: the day stays, without a log line.
    } else if (reply->error() != QNetworkReply::NoError) {
        CLIENT_LOG("错误", LogModule::kMainWindow,
                   QStringLiteral("[响应] 网络异常") + NetworkSecurity::replyErrorText(reply));
    } else {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || doc.isNull()) {
            CLIENT_LOG("错误", LogModule::kMainWindow,
                       QStringLiteral("[响应] 服务器数据格式异常， ") + error.errorString());
        } else if (doc.object().value(QStringLiteral("success")).toBool(false)) {
            // Needs a JSON true: for a missing "success", or for the text "true", toBool() returns
            // its default false.
            m_acknowledged << day.create_time;
        } else {
            CLIENT_LOG("错误", LogModule::kMainWindow,
                       QStringLiteral("[响应] 埋点数据提交失败，错误 ")
                           + doc.object().value(QStringLiteral("errorMessage")).toString());
        }
    }

    m_busy = false;
    // The run moves on whatever the outcome. If the second of three days fails, the first and
    // third can still be acknowledged and reach finishRun().
    ++m_index;
    if (m_index < m_pending.size())
        sendCurrentDay();
    else
        finishRun();
}

// The days the gateway took that the user's file kept (for the process).
QStringList &statistical_work::heldSentDays()
{
    // The list outlasts a worker but not the process. It has no lock: doWork() and finishRun() use
    // it, and both run on the upload thread.
    static QStringList days;
    return days;
}

void statistical_work::finishRun()
{
    // After a failed deletion the sent rows may still be in the file, so their days are
    // remembered, each once, and the next doWork() tries the deletion again.
    if (!m_acknowledged.isEmpty() && m_database && !m_database->deleteStatistics(m_acknowledged))
        for (const QString &day : qAsConst(m_acknowledged))
            if (!heldSentDays().contains(day))
                heldSentDays() << day;
    emit finished();
}

void statistical_work::stopWork()
{
    m_stopped = true;
    if (m_timer)
        m_timer->stop();
    if (m_reply) {
        // m_reply is emptied before abort(), because abort() runs slot_replyFinished() before it
        // returns, and the slot then finds that the reply is not the current one.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->abort();
    }
    m_busy = false;
    thread()->quit();
}

// ---- statistical_commit ----

statistical_commit::statistical_commit(DatabaseOperator *database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

statistical_commit::~statistical_commit()
{
    // The signal is queued to the worker's thread and handled once its event loop is free, so the
    // wait below also has to cover a database call in progress.
    emit stop();
    if (!m_thread)
        return;
    // stopWork aborts the pending request and ends the thread's event loop.
    if (!m_thread->wait(kStopWaitMs)) {
        CLIENT_LOG("错误", LogModule::kMainWindow, QStringLiteral("埋点数据上传线程未能按时结束"));
        return; // left running rather than destroyed under its own feet
    }
    // Reached only when the thread has ended, as a running QThread must not be deleted. The worker
    // is deleted by the deleteLater tied to the thread's finished signal.
    delete m_thread;
}

void statistical_commit::startThread()
{
    // m_thread is never cleared, so one object starts at most one thread.
    if (m_thread)
        return;
    m_thread = new QThread;
    // Created without a parent, since an object that has one can't be moved to another thread.
    auto *worker = new statistical_work(m_database, m_timeoutMs);
    m_worker = worker;
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &statistical_commit::start, worker, &statistical_work::doWork);
    connect(this, &statistical_commit::stop, worker, &statistical_work::stopWork);
    connect(worker, &statistical_work::finished, this, &statistical_commit::runFinished);
    m_thread->start(QThread::InheritPriority);
    // The call waits in the worker's event queue until the thread's loop runs, so it isn't lost
    // while the thread is still starting. The loop goes on after the run, until stop().
    emit start();
}
