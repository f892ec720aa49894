// The lists of the weighing data review: the time-range query (page after
// page of the gateway's records) and the number search, each stored in the
// user's file as the gateway's picture of what was submitted. A list of
// several pages (or search replies) is gathered whole and stored in one
// transaction once its last page came: a list the file refuses leaves the
// records as they were, and is told.
#include "WeighingReview.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>

#include <utility>

#include "WeighingLogic.h"
#include "WeighingReviewRules.h"
#include "WeighingSettle.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/message_box.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "monitor/MonitorSearchWidget.h"

namespace {

const QString kQueryPath = QStringLiteral("/kx_nqp_toolbox/weightService/f20");

} // namespace

// ---- time-range query ----

void QKXDataReview::slotQuery()
{
    // One list at a time: a query started while another list runs would
    // mix its replies with that list's; nor while records wait for their
    // look at the gateway before they go (their submission takes the thread).
    if (runOnItsWay() || m_busy || !m_checking.isEmpty())
        return;
    m_serverPage = 1;
    m_gathered = {};
    // Today is China's today now, also on a page made the day before: the
    // weighings made since its midnight are asked for too.
    moveRangeOn();
    if (m_stateBox->currentData().toString() == QLatin1String(Weighing::kNotSubmitted)) {
        // Nothing is asked: the list holds the records never submitted (and
        // those out, until their own records settle them).
        // The purge of submitted records is made again at the next opening; nothing the clerk
        // keeps depends on it.
        refusalChangesNothing(WeighingsOut::deleteSubmitted(m_db->userDatabase()));
    } else {
        // The submitted records go when the list that replaces them has come whole.
        m_purgePending = true;
    }
    requestPage(1);
}

void QKXDataReview::requestPage(int page)
{
    WeighingReview::Filters f;
    f.start = ChinaRange::text(m_startEdit->dateTime());
    f.end = ChinaRange::text(m_endEdit->dateTime());
    f.card = m_cardEdit->text();
    f.employee = m_employeeEdit->text();
    f.configuration = m_configBox->currentIndex() > 0;
    if (f.configuration) {
        const DatabaseOperator::Rows rows =
            m_db->query(QStringLiteral("select customer_code,orignDeptCode,employeeCode from "
                                       "tb_weight_bussiness where bussiness_name = ?;"),
                        {m_configBox->currentText()}, false);
        if (!rows.isEmpty()) {
            f.configurationFound = true;
            f.configurationCard = rows.first().value(0).toString();
            f.configurationEmployee = rows.first().value(2).toString();
        }
    }
    f.weighWay = m_wayBox->currentData().toString();
    f.light = m_lightBox->currentData().toString();
    f.state = m_stateBox->currentData().toString();
    if (f.state == QLatin1String("2")) {
        refreshList();
        updateCountLabel();
        endQuery();
        return;
    }
    if (!m_busy) {
        m_busy = true;
        slot_startBackground();
        slot_startLoading();
    }
    m_requestKind = QueryKind;
    m_thread->wait();
    m_thread->addRequests(
        {GlobalData::hostUrl() + kQueryPath
         + QStringLiteral("/%1/%2").arg(page).arg(WeighingReview::kServerPageSize)},
        {QJsonDocument(WeighingReview::queryBody(f)).toJson(QJsonDocument::Indented)});
    m_runOnItsWay = true;
    m_thread->start();
}

void QKXDataReview::ask(const QString &text)
{
    message_box::question(this, tr("提示"), text, tr("取消"), tr("确定"));
}

PageReply QKXDataReview::readPage(const QByteArray &body, const PageReply::Asked &asked)
{
    const PageReply page = PageReply::judge(GatewayReply::read(body), asked);
    switch (page.kind) {
    case PageReply::Came:
        break;
    case PageReply::Unreadable:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("[响应] 数据异常: ") + GatewayReply::read(body).parseError);
        ask(tr("服务器数据异常。") + QLatin1Char('\n') + listNotRefreshedText());
        break;
    case PageReply::Refused:
        // A list's page refused: nothing of the list is stored.
        ask((page.errorMessage.isEmpty() ? tr("服务器数据异常。") : page.errorMessage)
            + QLatin1Char('\n') + listNotRefreshedText());
        break;
    default:
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("数据审核：第%1个列表回复%2").arg(asked.page).arg(page.logText()));
        break;
    }
    return page;
}

bool QKXDataReview::toldAlready(const PageReply &page)
{
    return page.kind == PageReply::Unreadable || page.kind == PageReply::Refused;
}

void QKXDataReview::parseQueryReply(const QByteArray &body)
{
    PageReply::Asked asked;
    asked.page = m_serverPage;
    asked.pageSize = WeighingReview::kServerPageSize;
    asked.later = m_serverPage > 1;
    const PageReply page = readPage(body, asked);
    if (!page.came()) {
        // A page that did not come leaves the whole list unstored.
        m_purgePending = false;
        m_gathered = {};
        endQuery();
        tellKeptEdits();
        // A refusal told the gateway's words; a page without its records
        // is told here.
        if (!toldAlready(page))
            tellNotRefreshed();
        return;
    }
    gather(page.page.lists);
    const int pages = page.page.lastPage(WeighingReview::kServerPageSize);
    slot_setProgressBarValue(pages, m_serverPage);
    if (m_serverPage < pages) {
        ++m_serverPage;
        requestPage(m_serverPage);
        return;
    }
    // The last page came: the list takes the place of the submitted records
    // whole, or (refused) nothing of it is stored.
    const bool stored = storeList(std::exchange(m_gathered, {}), m_purgePending);
    m_purgePending = false;
    refreshList();
    updateCountLabel();
    endQuery();
    tellKeptEdits();
    if (!stored)
        tellListRefused();
}

void QKXDataReview::gather(const QJsonArray &lists)
{
    for (const QJsonValue &v : lists)
        m_gathered.append(v);
}

bool QKXDataReview::storeList(const QJsonArray &lists, bool purgeSubmitted)
{
    m_db->clearUserFileWriteError();
    // One transaction: a refusal anywhere leaves the rows as they were,
    // those an earlier request overtook too.
    QList<Weighing::KeptEdit> overtaken;
    QList<Weighing::KeptEdit> kept;
    bool overtakenRead = true;
    const bool ok = DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        overtaken.clear();
        kept.clear();
        // A record an earlier request brought over the clerk's later values
        // takes no row's place: the row keeps them, told.
        overtakenRead = WeighingSettle::keepOverLateRecords(m_db, lists, &overtaken);
        if (!overtakenRead)
            return false;
        return Weighing::storeFetchedRecords(m_db, lists, purgeSubmitted, nullptr, &kept);
    });
    if (!ok) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   overtakenRead ? QStringLiteral("数据审核：服务器的%1条称重记录保存失败，列表未保存")
                                       .arg(lists.size())
                                 : QStringLiteral("数据审核：读取或保存较早提交的记录失败，列表未保存"));
        m_listRefusal = m_db->refusalText(tr("服务器的称重记录没能保存到本机，列表仍是本机原有的记录。"));
        return false;
    }
    m_overtaken << overtaken;
    m_keptEdits << kept;
    return true;
}

void QKXDataReview::tellListRefused()
{
    const QString refusal = std::exchange(m_listRefusal, {});
    if (refusal.isEmpty())
        return;
    message_box::information(
        this, tr("提示"),
        refusal + QLatin1Char('\n')
            + tr("本机可以写入后，再次查询或搜索，服务器上的记录会保存到本机。"),
        tr("确定"));
}

void QKXDataReview::tellKeptEdits()
{
    const QList<Weighing::KeptEdit> kept = std::exchange(m_keptEdits, {});
    const QList<Weighing::KeptEdit> overtaken = std::exchange(m_overtaken, {});
    QStringList texts;
    if (!overtaken.isEmpty())
        texts << WeighingSettle::overtakenText(overtaken);
    if (!kept.isEmpty())
        texts << WeighingSettle::keptEditsText(kept, false);
    if (!texts.isEmpty())
        message_box::information(this, tr("提示"), texts.join(QLatin1Char('\n')), tr("确定"));
}

// ---- number search ----

void QKXDataReview::slotSearch(const QStringList &numbers)
{
    if (numbers.isEmpty()) {
        m_search->slotSearchFinished();
        message_box::information(this, tr("提示"), tr("请输入运单号进行查询！"), tr("确定"));
        return;
    }
    // Refused while a list runs (or a submission waits for its look):
    // nothing is deleted and no overlay shown.
    if (runOnItsWay() || m_busy || !m_checking.isEmpty()) {
        m_search->slotSearchFinished();
        return;
    }
    // The submitted records go when the first reply comes.
    m_purgePending = true;
    const QList<QByteArray> bodies = WeighingReview::searchBodies(numbers);
    QStringList urls;
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kQueryPath + QStringLiteral("/1/50");
    m_searchSent = bodies.size();
    MainWindowCalls::startLoading();
    m_requestKind = SearchKind;
    m_thread->wait();
    m_thread->addRequests(urls, bodies);
    m_runOnItsWay = true;
    m_thread->start();
}

void QKXDataReview::parseSearchReplies(const QVector<QByteArray> &bodies)
{
    // The replies are one list: stored whole once every one came with its
    // records, or none (a request without an answer brings no body). An
    // empty or listless reply is one that did not come, as a page of 查询.
    m_gathered = {};
    PageReply missing;
    missing.kind = bodies.size() == m_searchSent ? PageReply::Came : PageReply::Unanswered;
    for (int i = 0; i < bodies.size() && missing.came(); ++i) {
        PageReply::Asked asked;
        asked.pageSize = WeighingReview::kSearchChunk;
        asked.later = i > 0;
        const PageReply page = readPage(bodies.at(i), asked);
        if (page.came())
            gather(page.page.lists);
        else
            missing = page;
    }
    bool stored = true;
    if (missing.came())
        stored = storeList(std::exchange(m_gathered, {}), m_purgePending);
    m_gathered = {};
    m_purgePending = false;
    refreshList();
    updateCountLabel();
    tellKeptEdits();
    if (!stored)
        tellListRefused();
    // A reply that never came or came without its records (a refused one
    // told the gateway's words).
    if (!missing.came() && !toldAlready(missing))
        tellNotRefreshed();
}

void QKXDataReview::tellNotRefreshed()
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("数据审核：服务器的列表没有全部收到，列表未刷新"));
    message_box::information(this, tr("提示"), listNotRefreshedText(), tr("确定"));
}
