/*
 * Builds the list of requests sent at start-up and stores what some of their replies bring. A
 * fixed table is filtered by the session's features and account type, and the result is turned
 * into parallel lists of URLs and bodies. The reply handlers check the reply first and leave the
 * stored state alone when it was refused; accepted data goes to GlobalData or the database. Error
 * workbooks take a second step: the reply carries only a link, and a self-deleting download object
 * fetches it under a timer and funnels success, failure and time-out into one finished signal.
 */
#include "StartupDownloads.h"

#include "CloudTemplates.h"
#include "ReferenceHandlers.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/WholeFileWrite.h"
#include "communication/NetworkSecurity.h"
#include "database/DatabaseOperator.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace StartupDownloads {

namespace {

// Pairs a task with the session condition under which requestList() keeps it; the row's position
// in kTasks is its place in the queue.
struct TaskRow
{
    InitThread::InitThread_Task task;
    enum Condition { Always, HighSpeedRail, NotPlainAccount } condition;
};

// The order of the start-up requests and when each is sent; the paths are
// InitThread's.
const TaskRow kTasks[] = {
    {InitThread::Task_MonthlyCards, TaskRow::Always},
    {InitThread::Task_HsrDeadlines, TaskRow::HighSpeedRail},
    {InitThread::Task_HsrAuthorizations, TaskRow::HighSpeedRail},
    {InitThread::Task_Departments, TaskRow::NotPlainAccount},
    {InitThread::Task_BusinessTypes, TaskRow::Always},
    {InitThread::Task_ExtraCards, TaskRow::Always},
    {InitThread::Task_CommitErrorTY, TaskRow::Always},
    {InitThread::Task_ImportErrorTY, TaskRow::Always},
    {InitThread::Task_CommitErrorOUT, TaskRow::Always},
    {InitThread::Task_ImportErrorOUT, TaskRow::Always},
    {InitThread::Task_ImportTemplates, TaskRow::Always},
    {InitThread::Task_PrintTemplates, TaskRow::Always},
    {InitThread::Task_AddressBook, TaskRow::Always},
    {InitThread::Task_BusinessConfig, TaskRow::Always},
    {InitThread::Task_WarmZones, TaskRow::Always},
    {InitThread::Task_Countries, TaskRow::Always},
    {InitThread::Task_Currencies, TaskRow::Always},
    {InitThread::Task_DefaultOrderSettings, TaskRow::Always},
};

} // namespace

// Reads the session at the moment of the call, so the feature switches and the account type must
// be known by then. Skipped rows leave no gap: with account type 0 and no high-speed-rail feature,
// 15 of the 18 rows remain, in table order.
QList<Request> requestList()
{
    const GlobalData *data = GlobalData::instance();
    QList<Request> list;
    for (const TaskRow &row : kTasks) {
        if (row.condition == TaskRow::HighSpeedRail && !data->hasFeature(GlobalData::Feature_HighSpeedRail))
            continue;
        if (row.condition == TaskRow::NotPlainAccount && data->accountType == 0)
            continue;
        list.append({row.task, InitThread::pathForTask(row.task)});
    }
    return list;
}

// Appends to both lists in step, so the body of a URL is found at the same index. The lists are
// not cleared first; entries the caller put there stay in front.
void buildRequests(DatabaseOperator *db, QStringList &urls, QList<QByteArray> &bodies)
{
    // ErrorWorkbookDownload writes into this folder later and does not create it itself.
    QDir().mkpath(AppPaths::appDir() + QStringLiteral("/excel"));
    const QString base = GlobalData::hostUrl();
    const QList<Request> list = requestList();
    for (const Request &request : list) {
        urls.append(base + request.path);
        bodies.append(QByteArray());
    }
    if (GlobalData::instance()->printTemplateKeys.contains(
            QLatin1String(CloudTemplates::kMotherBill01)))
        CloudTemplates::request(db, urls, bodies);
}

// These four names are also the whole set that ErrorWorkbookDownload::start() accepts, so a new
// workbook task needs its name both here and in that check.
QString workbookFileName(InitThread::InitThread_Task task)
{
    switch (task) {
    case InitThread::Task_CommitErrorTY:
        return QStringLiteral("commit_error.xls");
    case InitThread::Task_ImportErrorTY:
        return QStringLiteral("import_error.xls");
    case InitThread::Task_CommitErrorOUT:
        return QStringLiteral("commit_seas_error.xls");
    case InitThread::Task_ImportErrorOUT:
        return QStringLiteral("import_seas_error.xls");
    default:
        return QString();
    }
}

void replyExtraCards(const GatewayReply &reply)
{
    if (!reply.accepted())
        return;
    const QString cards = reply.obj.toString();
    if (cards.isEmpty())
        return;
    // Empty parts are kept, and the trimming in the test below does not alter the list: "A,,B" is
    // handed on as three entries, the middle one empty, while " , " is dropped as a whole.
    const QStringList parts = cards.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Separators alone name no card: the list known so far stays.
    if (std::all_of(parts.cbegin(), parts.cend(),
                    [](const QString &part) { return part.trimmed().isEmpty(); }))
        return;
    GlobalData::instance()->setExtraCardNumbers(parts);
    offeredPayMethods.insert(payMethodNames.lastKey(), payMethodNames.last());
}

// Takes the raw body and parses it here, unlike the other handlers, which get a GatewayReply that
// was read already.
void replyBusinessConfig(const QByteArray &body, const PageHooks &hooks)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("[响应] 获取业务配置失败， 错误：") + reply.errorMessage);
        return;
    }
    const QJsonObject config = reply.objObject();
    GlobalData::instance()->setBusinessConfig(QJsonDocument(config).toJson(QJsonDocument::Compact));
    // Called after the new configuration is stored, so a hook that reads it from GlobalData sees
    // the new one.
    PageHooks::call(hooks.reloadProvinceGroups);
}

void replyDefaultOrderSettings(DatabaseOperator *db, const GatewayReply &reply)
{
    // A failed reply never overwrites the stored defaults.
    if (!reply.accepted())
        return;
    const QJsonValue obj = reply.obj;
    // toObject() gives an empty object for a string, number or array, so such an "obj" ends here
    // as well.
    if (obj.isUndefined() || obj.isNull() || obj.toObject().isEmpty() || !db)
        return;
    const QJsonValue templ = obj.toObject().value(QStringLiteral("template"));
    // The template may come as a JSON object or as text: {"a":1} is stored as those compact bytes,
    // a string as its UTF-8. A number or a missing key gives an empty string and is dropped below,
    // whereas an empty object becomes "{}" and is stored.
    const QByteArray data = templ.isObject()
                                ? QJsonDocument(templ.toObject()).toJson(QJsonDocument::Compact)
                                : templ.toString().toUtf8();
    if (data.isEmpty())
        return;
    const QString name = db->userName();
    // The row is keyed by the user name; whether one exists decides between insert and update.
    const DatabaseOperator::Rows rows = db->query(
        QStringLiteral("select template_data from order_default_settings where template_name = ?;"),
        {name}, false);
    if (rows.isEmpty())
        // Refused, the order window keeps the template stored before; the next start downloads it
        // again.
        refusalChangesNothing(db->insertDefaultSettings(name, data));
    else
        refusalChangesNothing(db->updateDefaultSettings(name, data));
}

// ---- ErrorWorkbookDownload ----

ErrorWorkbookDownload::ErrorWorkbookDownload(const QString &link, const QString &fileName,
                                             QObject *parent)
    : QObject(parent), m_link(link), m_fileName(fileName)
{
}

ErrorWorkbookDownload::~ErrorWorkbookDownload()
{
    // abort() emits finished() at once. Without the disconnect, onFinished() would run on an
    // object that is half destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// On a running timer the full time starts anew from this call; what has already passed does not
// count.
void ErrorWorkbookDownload::setTimeout(int ms)
{
    m_timeoutMs = ms;
    if (m_timer && m_timer->isActive())
        m_timer->start(ms);
}

QString ErrorWorkbookDownload::targetPath() const
{
    return AppPaths::appDir() + QStringLiteral("/excel/") + m_fileName;
}

bool ErrorWorkbookDownload::start()
{
    const QUrl url(m_link, QUrl::StrictMode);
    const bool knownName = m_fileName == workbookFileName(InitThread::Task_CommitErrorTY)
                           || m_fileName == workbookFileName(InitThread::Task_ImportErrorTY)
                           || m_fileName == workbookFileName(InitThread::Task_CommitErrorOUT)
                           || m_fileName == workbookFileName(InitThread::Task_ImportErrorOUT);
    if (!knownName || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("[响应] 错误报告模板链接无效：") + ClientLog::loggableUrl(url));
        // Queued, so that a caller who connects to finished() after start() returns still gets the
        // signal. With this object as context, nothing fires once it is deleted.
        QTimer::singleShot(0, this, [this] { finish(false); });
        return false;
    }
    // Child of the download, and parent of the reply it creates, so both go when the download is
    // deleted.
    m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(request);
    connect(m_reply.data(), &QNetworkReply::finished, this, &ErrorWorkbookDownload::onFinished);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ErrorWorkbookDownload::onTimeout);
    m_timer->start(m_timeoutMs);
    return true;
}

// Doesn't call finish() itself: the abort leads through onFinished(), so a time-out leaves two log
// lines, this one and the failure with its error code.
void ErrorWorkbookDownload::onTimeout()
{
    CLIENT_LOG("错误", "窗口主体",
               QStringLiteral("下载错误报告模板超时：") + ClientLog::loggableUrl(QUrl(m_link)));
    if (m_reply)
        m_reply->abort(); // finished() follows with OperationCanceledError
}

void ErrorWorkbookDownload::onFinished()
{
    if (m_timer)
        m_timer->stop();
    QNetworkReply *reply = m_reply.data();
    bool stored = false;
    // An empty body without a network error is not written; it counts as not stored and is logged
    // as a failed save.
    if (reply && reply->error() == QNetworkReply::NoError) {
        const QByteArray content = reply->readAll();
        if (!content.isEmpty()) {
            // A copy cut off by a full disk never takes the old one's place.
            stored = WholeFileWrite(targetPath()).replace(content);
        }
        if (!stored)
            CLIENT_LOG("错误", "窗口主体", QStringLiteral("保存错误报告模板失败：") + m_fileName);
    } else if (reply) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("下载错误报告模板失败：") + ClientLog::loggableUrl(QUrl(m_link))
                       + QStringLiteral(" (") + QString::number(int(reply->error())) + QLatin1Char(')'));
    }
    // Deferred because this slot runs inside the reply's own signal.
    if (reply)
        reply->deleteLater();
    finish(stored);
}

// The single exit of a download. The flag keeps finished() to one emission, and deleteLater()
// leaves the object valid for the slots connected to the signal.
void ErrorWorkbookDownload::finish(bool stored)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(stored);
    deleteLater();
}

// The result of start() is not needed: a refused link also ends in finished(false). The pointer
// stays valid until control returns to the event loop; after that the download may delete itself,
// so don't keep it unguarded.
ErrorWorkbookDownload *replyErrorWorkbook(const GatewayReply &reply, InitThread::InitThread_Task task,
                                          QObject *parent)
{
    const QString fileName = workbookFileName(task);
    const QString link = reply.obj.toString();
    if (link.isEmpty() || fileName.isEmpty())
        return nullptr;
    auto *download = new ErrorWorkbookDownload(link, fileName, parent);
    download->start();
    return download;
}

} // namespace StartupDownloads
