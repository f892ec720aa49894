#include "ChildAddSettler.h"

#include "ChildPrintRules.h"
#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"

#include <QSqlError>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace {

// The server keys of the rows the file holds ticked, among keys.
QSet<QString> tickedKeys(const QSqlDatabase &db, const QStringList &keys)
{
    QSet<QString> out;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "select 1 from tb_child_print where ser_seq_id = ? and select_status = 1 limit 1")))
        return out;
    for (const QString &key : keys) {
        q.bindValue(0, key);
        if (q.exec() && q.next())
            out.insert(key);
    }
    return out;
}

bool tickKeys(const QSqlDatabase &db, const QStringList &keys)
{
    QSqlQuery q(db);
    if (!q.prepare(
            QStringLiteral("update tb_child_print set select_status = 1 where ser_seq_id = ?")))
        return false;
    for (const QString &key : keys) {
        q.bindValue(0, key);
        if (!q.exec())
            return false;
    }
    return true;
}

QStringList keysOf(const QList<QJsonObject> &orders)
{
    QStringList out;
    for (const QJsonObject &o : orders) {
        const QString key = ChildPrintRules::serverIdOf(o);
        if (!key.isEmpty())
            out << key;
    }
    return out;
}

QString stampKey(const UnsettledChildAdd &add)
{
    return QStringLiteral("child|") + add.mother + QLatin1Char('|')
           + QString::number(add.sentAt.toMSecsSinceEpoch());
}

// How long the add has been out, as far as this run can tell (TimeOut).
qint64 timeOut(const UnsettledChildAdd &add)
{
    return TimeOut::msecs(stampKey(add));
}

constexpr qint64 kDayMs = 24 * 3600 * 1000LL;

// The list before an add covers this many days back from the gateway's time
// it is asked at, and a day ahead.
constexpr int kBeforeDays = 6;

// How far before the gateway's time of the list before the settling looks
// for the add's children: the gateway's clock that stamps them need not be
// the one that tells the time of its answers.
constexpr qint64 kStampSlackMs = kDayMs;

// A list's range must reach past the gateway's time of its answer by this
// much, so that every child made before it is in the list.
constexpr qint64 kPastAnswerMs = 60 * 1000;

// The gateway's time when it answered the list before (this computer's clock
// for a record that kept none).
QDateTime gatewayAtOf(const UnsettledChildAdd &add)
{
    return add.gatewayAt.isValid() ? add.gatewayAt : ChinaTime::at(add.sentAt);
}

// Where the list before began, by the gateway's clock: a child older than
// that is not on it and would pass for one the add made.
QDateTime listFromOf(const UnsettledChildAdd &add)
{
    return add.listFrom.isValid() ? add.listFrom : ChinaTime::at(add.sentAt.addDays(-kBeforeDays));
}

// The add went now, in this run: its time out is told by the steady clock.
void noteSent(const QList<UnsettledChildAdd> &adds)
{
    for (const UnsettledChildAdd &add : adds)
        TimeOut::noteSent(stampKey(add));
}

// The add may still be made at the gateway.
bool mayStillArrive(const UnsettledChildAdd &add)
{
    return timeOut(add) < qint64(ChildAddSettle::kMayArriveSecs) * 1000;
}

// The gateway's time now, as well as it can be told before it answers: its
// time at the list before, plus the longer of the steady time the add has
// been out and the wall clock's time since it went. A short guess is
// corrected by the answer's own time (ChildAddSettler::fetched).
QDateTime gatewayNowOf(const UnsettledChildAdd &add, const QDateTime &now)
{
    return gatewayAtOf(add).addMSecs(qMax<qint64>(0, qMax(timeOut(add), add.sentAt.msecsTo(now))));
}

// The range of the query before an add, around the gateway's time at.
QPair<QDateTime, QDateTime> beforeRange(const QDateTime &at)
{
    const QDateTime t = ChinaTime::at(at);
    return qMakePair(t.addDays(-kBeforeDays), t.addDays(1));
}

// Whether a list of range, answered by the gateway at answeredAt, holds every
// child the gateway had made by then; the list before must also reach back a
// day (the settling's slack).
bool coversAnswer(const QPair<QDateTime, QDateTime> &range, const QDateTime &answeredAt,
                  bool before)
{
    if (range.second < answeredAt.addMSecs(kPastAnswerMs))
        return false;
    return !before || range.first <= answeredAt.addMSecs(-kStampSlackMs);
}

// The range of the query that settles the add: from the gateway's time of
// the list before (less the slack), never before that list began, to a day
// past the gateway's time now. Neither clock of this computer bounds it.
QPair<QDateTime, QDateTime> settleRange(const UnsettledChildAdd &add, const QDateTime &now)
{
    const QDateTime start = qMax(listFromOf(add), gatewayAtOf(add).addMSecs(-kStampSlackMs));
    const QDateTime end = qMax(gatewayNowOf(add, now), gatewayAtOf(add)).addDays(1);
    return qMakePair(start, end);
}

// A list of mothers as the texts name them (the first three, then their count).
QString mothersText(const QStringList &mothers)
{
    constexpr int kShown = 3;
    QString text = mothers.mid(0, kShown).join(QStringLiteral("、"));
    if (mothers.size() > kShown)
        text += QCoreApplication::translate("ChildPrintWidget", "等%1张").arg(mothers.size());
    return text;
}

} // namespace

namespace ChildAddSettle {

QString childId(const QJsonObject &order)
{
    const QString number = jsonText(order.value(QStringLiteral("waybillNo"))).trimmed();
    if (!number.isEmpty())
        return number;
    const QString key = ChildPrintRules::serverIdOf(order);
    return key.isEmpty() ? QString() : QLatin1Char('#') + key;
}

QList<UnsettledChildAdd> recordsBefore(const QStringList &mothers, const QString &clientCode,
                                       int count, const QDateTime &sentAt,
                                       const QList<QJsonObject> &orders)
{
    QHash<QString, QStringList> children;
    for (const QJsonObject &o : orders) {
        if (!ChildPrintRules::isChildOrder(o))
            continue;
        const QString id = childId(o);
        QStringList &list = children[ChildPrintRules::motherOf(o)];
        if (!id.isEmpty() && !list.contains(id))
            list << id;
    }
    QList<UnsettledChildAdd> out;
    for (const QString &mother : mothers) {
        UnsettledChildAdd add;
        add.mother = mother;
        add.clientCode = clientCode;
        add.count = count;
        add.sentAt = sentAt;
        add.before = children.value(mother);
        out << add;
    }
    return out;
}

Outcome settle(const QList<QJsonObject> &orders, const QList<UnsettledChildAdd> &adds,
               const QDateTime & /*now*/)
{
    Outcome out;
    QHash<QString, int> byMother;
    for (int i = 0; i < adds.size(); ++i)
        byMother.insert(adds.at(i).mother, i);
    // The new children by mother first: whether they are the add's depends
    // on how many there are.
    struct Child
    {
        QJsonObject order;
        QString key;
        QString id;
        bool before = false;
    };
    QHash<QString, QList<Child>> children;
    QHash<QString, QSet<QString>> madeIds;
    QSet<QString> seenKeys;
    QSet<QString> seenIds;
    for (const QJsonObject &o : orders) {
        const QString mother = ChildPrintRules::motherOf(o);
        if (!byMother.contains(mother))
            continue; // not asked for
        out.named << o;
        const QString key = ChildPrintRules::serverIdOf(o);
        if (!key.isEmpty()) {
            if (seenKeys.contains(key))
                continue;
            seenKeys.insert(key);
        }
        if (!ChildPrintRules::isChildOrder(o)) {
            if (key.isEmpty())
                ++out.withoutId;
            else
                out.others << o;
            continue;
        }
        const QString id = childId(o);
        if (!id.isEmpty()) {
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
        }
        ++out.children;
        const UnsettledChildAdd &add = adds.at(byMother.value(mother));
        // A child the gateway held before the add is not the add's, whatever
        // its time or the list the page shows.
        const bool before = !id.isEmpty() && add.before.contains(id);
        if (!before && !id.isEmpty())
            madeIds[mother].insert(id);
        children[mother].append(Child{o, key, id, before});
    }
    for (const UnsettledChildAdd &add : adds) {
        QSet<QString> made = madeIds.value(add.mother);
        for (const QString &id : add.found)
            made.insert(id);
        // More new children than asked: another add (another account or
        // workstation) made some, and nothing in a child tells whose it is.
        const bool unclear = made.size() > add.count;
        for (const Child &c : children.value(add.mother)) {
            if (c.key.isEmpty())
                ++out.withoutId; // at the gateway all the same: it counts as made
            else if (c.before || add.found.contains(c.id) || unclear)
                out.others << c.order; // the tick is the clerk's
            else
                out.made << c.order;
        }
        if (unclear) {
            // Whether this add is among them is unknown: while it may still
            // arrive, its mother stays held.
            out.unclear << add.mother;
            out.unclearChildren += made.size();
            if (mayStillArrive(add))
                out.keep << add;
            else
                out.drop << add.mother;
            continue;
        }
        out.madeTotal += made.size();
        if (made.size() >= add.count) {
            out.settled << add.mother;
            out.drop << add.mother;
        } else if (mayStillArrive(add)) {
            out.pending << add.mother;
            UnsettledChildAdd kept = add;
            kept.found = made.values();
            kept.found.sort();
            out.keep << kept;
        } else {
            out.givenUp << add.mother;
            out.drop << add.mother;
        }
    }
    return out;
}

bool store(DatabaseOperator *db, const Outcome &outcome, bool rowsStored)
{
    if (!db)
        return false;
    const QSqlDatabase userDb = db->userDatabase();
    return DatabaseOperator::inTransaction(userDb, [&] {
        if (!rowsStored) {
            const QStringList otherKeys = keysOf(outcome.others);
            const QSet<QString> ticked = tickedKeys(userDb, otherKeys);
            QList<OrderRecord *> others = ChildPrintRules::recordsOf(outcome.others);
            QList<OrderRecord *> made = ChildPrintRules::recordsOf(outcome.made);
            const bool saved = db->saveChildPrintOrders(others, true)
                               && db->saveChildPrintOrders(made, false)
                               && tickKeys(userDb, ticked.values())
                               && ChildPrintRules::storePieces(db, outcome.named, false);
            ChildPrintRules::releaseRecords(others);
            ChildPrintRules::releaseRecords(made);
            if (!saved)
                return false;
        } else if (!tickKeys(userDb, keysOf(outcome.made))) {
            return false;
        }
        return UnsettledChildAdds::write(userDb, outcome.keep)
               && UnsettledChildAdds::remove(userDb, outcome.drop);
    });
}

bool covers(const UnsettledChildAdd &add, const QStringList &numbers, const QString &clientCode,
            const QDateTime &start, const QDateTime &end, const QDateTime &now,
            const QList<QJsonObject> &orders, const QDateTime &answeredAt)
{
    if (!numbers.isEmpty() && !numbers.contains(add.mother))
        return false;
    if (!clientCode.isEmpty()) {
        // Under one code the query lists the mother's children only when
        // that is the mother's own code.
        if (clientCode != add.clientCode)
            return false;
        const bool motherListed = std::any_of(orders.begin(), orders.end(), [&](const QJsonObject &o) {
            return !ChildPrintRules::isChildOrder(o)
                   && jsonText(o.value(QStringLiteral("waybillNo"))).trimmed() == add.mother;
        });
        if (!motherListed)
            return false;
    }
    // The range is shown to the second, by the gateway's clock. It starts no
    // earlier than the list before the add (a child older than that list
    // would pass for new) and no later than the gateway's time of that list,
    // and ends no earlier than the gateway's time of this answer.
    const auto toSecond = [](const QDateTime &t) {
        return t.toMSecsSinceEpoch() - t.toMSecsSinceEpoch() % 1000;
    };
    const QDateTime answered = answeredAt.isValid() ? answeredAt : gatewayNowOf(add, now);
    return toSecond(start) <= toSecond(gatewayAtOf(add))
           && toSecond(start) >= toSecond(listFromOf(add))
           && toSecond(end) >= toSecond(answered);
}

QString outcomeText(const Outcome &o)
{
    QString text;
    const bool onlyUnclear = o.settled.isEmpty() && o.pending.isEmpty() && o.givenUp.isEmpty();
    if (!o.unclear.isEmpty() && onlyUnclear) {
        text = QCoreApplication::translate(
                   "ChildPrintWidget",
                   "增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单"
                   "%1条，已显示在列表中。母单%2新增的子单共%3条，多于这次要增加的数量，可能"
                   "有其他账号或电脑同时为其增加了子单，无法分辨哪些是这次增加的，均未勾选。\n"
                   "请核对后勾选需要打印的子单，不要再次增加，以免重复生成子单。")
                   .arg(o.children)
                   .arg(mothersText(o.unclear))
                   .arg(o.unclearChildren);
    } else if (!o.pending.isEmpty()) {
        text = (o.madeTotal > 0
                    ? QCoreApplication::translate(
                          "ChildPrintWidget",
                          "增加子单没有收到服务器的结果，已向服务器查询母单的子单：这次增加"
                          "的子单还没有全部生成（已找到%1条，已勾选），服务器可能仍在处理，"
                          "母单%2的结果未知。\n请稍后点击“查询”核对母单的子单，不要重新"
                          "提交，以免重复生成子单。")
                          .arg(o.madeTotal)
                    : QCoreApplication::translate(
                        "ChildPrintWidget",
                        "增加子单没有收到服务器的结果，已向服务器查询母单的子单：暂未"
                        "找到这次增加的子单，服务器可能仍在处理，母单%1的结果未知。\n"
                        "请稍后点击“查询”核对母单的子单，不要重新提交，以免重复生成"
                        "子单。"))
                   .arg(mothersText(o.pending));
    } else if (o.madeTotal == 0) {
        text = QCoreApplication::translate(
                   "ChildPrintWidget",
                   "增加子单没有收到服务器的结果，已向服务器查询母单的子单：没有新生成的子单"
                   "（服务器上共有子单%1条，已显示在列表中）。\n如仍需增加子单，请重新提交。")
                   .arg(o.children);
    } else if (!o.givenUp.isEmpty()) {
        text = QCoreApplication::translate(
                   "ChildPrintWidget",
                   "增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单"
                   "%1条，已显示在列表中，其中%2条是这次增加的子单，已勾选；母单%3没有"
                   "生成所要增加的子单。\n请核对后点击“打印”；如仍需为母单%3增加子单，"
                   "请重新提交。")
                   .arg(o.children)
                   .arg(o.madeTotal)
                   .arg(mothersText(o.givenUp));
    } else {
        text = QCoreApplication::translate(
                   "ChildPrintWidget",
                   "增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单"
                   "%1条，已显示在列表中，其中%2条是这次增加的子单，已勾选。\n请核对后点击"
                   "“打印”，不要再次增加，以免重复生成子单。")
                   .arg(o.children)
                   .arg(o.madeTotal);
    }
    if (!o.unclear.isEmpty() && !onlyUnclear)
        text += QLatin1Char('\n')
                + QCoreApplication::translate(
                      "ChildPrintWidget",
                      "母单%1新增的子单共%2条，多于这次要增加的数量，可能有其他账号或电脑同时"
                      "为其增加了子单，无法分辨哪些是这次增加的，均未勾选，请核对后再打印。")
                      .arg(mothersText(o.unclear))
                      .arg(o.unclearChildren);
    if (o.withoutId > 0)
        text += QLatin1Char('\n') + listRowsWithoutKeyText(o.withoutId);
    return text;
}

QString heldText(const QStringList &pending, const QStringList &mothers)
{
    return QCoreApplication::translate(
               "ChildPrintWidget",
               "母单%1上次增加子单的结果未知，已先向服务器查询（结果见上）；这次为母单%2增加"
               "子单的请求没有提交。\n请核对后，只为仍需增加子单的母单重新提交。")
        .arg(mothersText(pending), mothersText(mothers));
}

QString unreadText()
{
    return QCoreApplication::translate(
        "ChildPrintWidget",
        "读取上次增加子单的记录失败，无法确认母单上次增加子单的结果，这次增加子单没有提交。"
        "\n请稍后再试。");
}

QString failedText()
{
    return QCoreApplication::translate(
        "ChildPrintWidget",
        "增加子单没有收到服务器的结果，查询母单的子单也没有成功，子单是否已生成未知。\n"
        "请稍后点击“查询”核对母单的子单后再增加，以免重复生成子单。");
}

QString pendingNote(const QStringList &mothers)
{
    return QCoreApplication::translate(
               "ChildPrintWidget",
               "母单%1上次增加子单的结果未知：请稍后点击“查询”核对，不要重新提交")
        .arg(mothersText(mothers));
}

} // namespace ChildAddSettle

// ---- the requests ----

ChildAddSettler::ChildAddSettler(DatabaseOperator *db, int beforeKind, int settleKind, Send send,
                                 QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_beforeKind(beforeKind)
    , m_settleKind(settleKind)
    , m_send(std::move(send))
{
}

QList<UnsettledChildAdd> ChildAddSettler::unsettled(const QStringList &mothers, bool *ok) const
{
    if (!m_db) {
        if (ok)
            *ok = false;
        return {};
    }
    return UnsettledChildAdds::load(m_db->userDatabase(), mothers, ok);
}

QStringList ChildAddSettler::unsettledMothers(bool *ok) const
{
    QStringList out;
    for (const UnsettledChildAdd &add : unsettled({}, ok))
        out << add.mother;
    return out;
}

void ChildAddSettler::prepareAdd(const QStringList &mothers, const QString &clientCode, int count)
{
    m_count = count;
    m_clientCode = clientCode;
    // The gateway's time as its last answer told it, moved on by the steady
    // clock: once known, the list is asked for once, also with this
    // computer's clock days off.
    const QDateTime guess =
        m_gatewayTime.isValid()
            ? m_gatewayTime.addMSecs(SteadyClock::msecs() - m_gatewayTimeSteady)
            : Clock::now();
    fetch(m_beforeKind, mothers, beforeRange(guess));
}

bool ChildAddSettler::addAnswered(const QStringList &mothers)
{
    return m_db && UnsettledChildAdds::remove(m_db->userDatabase(), mothers);
}

void ChildAddSettler::settle(const QStringList &mothers)
{
    // Read once: the page changes no record while the settling is out.
    bool read = false;
    m_settleAdds = unsettled(mothers, &read);
    m_settleQueries.clear();
    m_settleOrders.clear();
    m_outcome = {};
    m_settleFailed = false;
    m_settleFailure = QSqlError();
    if (!read) {
        // What is unsettled is not known: neither is the outcome.
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("增加子单：读取未收到结果的增加记录失败"));
        m_settleFailed = true;
        settleDone();
        return;
    }
    if (m_settleAdds.isEmpty()) {
        emit settleFinished(QString()); // settled meanwhile: nothing to ask
        return;
    }
    // One query (of every client code) per range: the mothers of one add
    // share it. The adds of other times get their own, so that none is asked
    // for over more than its list before covered.
    const QDateTime now = Clock::now();
    for (const UnsettledChildAdd &add : qAsConst(m_settleAdds)) {
        const QPair<QDateTime, QDateTime> range = settleRange(add, now);
        auto query = std::find_if(m_settleQueries.begin(), m_settleQueries.end(),
                                  [&](const SettleQuery &q) { return q.range == range; });
        if (query == m_settleQueries.end())
            m_settleQueries.append(SettleQuery{{add.mother}, range});
        else
            query->mothers << add.mother;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("增加子单没有收到结果，查询母单的子单，运单号:[")
                   + mothers.join(QLatin1Char(',')) + QLatin1Char(']'));
    fetchNextSettleQuery();
}

void ChildAddSettler::fetchNextSettleQuery()
{
    const SettleQuery query = m_settleQueries.takeFirst();
    fetch(m_settleKind, query.mothers, query.range);
}

void ChildAddSettler::settleDone()
{
    m_kind = -1;
    m_settleAdds.clear();
    m_settleQueries.clear();
    m_settleOrders.clear();
    emit settleFinished(m_settleFailed ? DatabaseOperator::refusalText(ChildAddSettle::failedText(),
                                                                       m_settleFailure)
                                       : ChildAddSettle::outcomeText(m_outcome));
}

void ChildAddSettler::fetch(int kind, const QStringList &mothers,
                            const QPair<QDateTime, QDateTime> &range, bool again)
{
    m_kind = kind;
    m_again = again;
    m_answeredAt = QDateTime();
    m_mothers = mothers;
    m_orders.clear();
    m_range = range;
    requestPage(1);
}

void ChildAddSettler::requestPage(int page)
{
    m_page = page;
    if (!m_send(m_kind, ChildPrintRules::queryPath(page),
                ChildPrintRules::queryBody(m_mothers, ChinaTime::text(m_range.first),
                                           ChinaTime::text(m_range.second), QString())))
        fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                    QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
}

void ChildAddSettler::onReply(int kind, const QByteArray &body, const QDateTime &answeredAt)
{
    if (kind != m_kind)
        return;
    if (answeredAt.isValid()) {
        m_answeredAt = qMax(m_answeredAt, answeredAt);
        m_gatewayTime = answeredAt;
        m_gatewayTimeSteady = SteadyClock::msecs();
    }
    const GatewayReply reply = GatewayReply::read(body);
    const QJsonObject obj = reply.objObject();
    if (reply.saysNothing() || !reply.accepted() || obj.isEmpty()) {
        CLIENT_LOG(
            QStringLiteral("错误"), LogModule::kToolbox,
            QStringLiteral("[响应] 查询母单的子单失败：")
                + (reply.saysNothing() ? QStringLiteral("服务器数据异常") : reply.errorMessage));
        if (reply.kind == GatewayReply::Refused)
            fetchFailed(QCoreApplication::translate("ChildPrintWidget", "查询失败"),
                        reply.errorMessage);
        else
            fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                        QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
        return;
    }
    const QJsonArray lists = obj.value(QStringLiteral("lists")).toArray();
    for (const QJsonValue &v : lists)
        m_orders << v.toObject();
    // The pages are counted here: a reply naming another page number does
    // not ask for the same page again.
    const int pages = replyNumber(obj, QStringLiteral("pages"));
    if (lists.isEmpty() && m_page <= pages && (m_page > 1 || pages > 1)) {
        // An empty page of several: what the mothers hold is not known whole.
        CLIENT_LOG(
            QStringLiteral("错误"), LogModule::kToolbox,
            QStringLiteral("[响应] 查询母单的子单失败：第%1页为空，共%2页").arg(m_page).arg(pages));
        fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                    QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
        return;
    }
    if (m_page < pages) {
        requestPage(m_page + 1);
        return;
    }
    fetched();
}

void ChildAddSettler::onFailed(int kind, const QString &text)
{
    if (kind != m_kind)
        return;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("网络异常,") + text);
    fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
}

void ChildAddSettler::abandon()
{
    m_kind = -1;
    m_orders.clear();
    m_settleAdds.clear();
    m_settleQueries.clear();
    m_settleOrders.clear();
}

void ChildAddSettler::fetchFailed(const QString &title, const QString &text)
{
    const int kind = m_kind;
    m_orders.clear();
    if (kind == m_beforeKind) {
        // Nothing was added: the add does not go without the list before it.
        m_kind = -1;
        emit addNotSent(title, text);
        return;
    }
    // The records stay.
    m_settleFailed = true;
    settleDone();
}

void ChildAddSettler::fetched()
{
    // The list holds what the gateway had made by the time it answered only
    // when its range reached past that time (and, before an add, a day
    // before it): else it is asked again around the gateway's time.
    const QDateTime answeredAt = m_answeredAt.isValid() ? m_answeredAt : ChinaTime::now();
    const bool before = m_kind == m_beforeKind;
    if (!coversAnswer(m_range, answeredAt, before)) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                   QStringLiteral("查询母单的子单：服务器时间%1不在查询范围%2至%3内，按服务器时间"
                                  "重新查询")
                       .arg(ChinaTime::text(answeredAt), ChinaTime::text(m_range.first),
                            ChinaTime::text(m_range.second)));
        m_orders.clear();
        if (!m_again) {
            const QPair<QDateTime, QDateTime> range =
                before ? beforeRange(answeredAt) : qMakePair(m_range.first, answeredAt.addDays(1));
            fetch(m_kind, m_mothers, range, true);
            return;
        }
        fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                    QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
        return;
    }
    const QList<QJsonObject> orders = std::exchange(m_orders, {});
    if (before) {
        m_kind = -1;
        QList<UnsettledChildAdd> records =
            ChildAddSettle::recordsBefore(m_mothers, m_clientCode, m_count, Clock::now(), orders);
        for (UnsettledChildAdd &add : records) {
            add.listFrom = m_range.first;
            add.listTo = m_range.second;
            add.gatewayAt = answeredAt;
        }
        // In the file before the add goes: a session that ends meanwhile
        // (a kill, a crash) leaves the next one to settle it. A record of
        // an earlier add still unsettled is never replaced.
        if (m_db)
            m_db->clearUserFileWriteError();
        if (!m_db || !UnsettledChildAdds::writeNew(m_db->userDatabase(), records)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("增加子单：保存增加记录失败，未提交"));
            emit addNotSent(
                QCoreApplication::translate("ChildPrintWidget", "提示"),
                DatabaseOperator::refusalText(
                    QCoreApplication::translate("ChildPrintWidget", "保存数据失败，请稍后再试！"),
                    m_db ? m_db->userFileWriteError() : QSqlError()));
            return;
        }
        noteSent(records);
        emit readyToAdd();
        return;
    }
    m_settleOrders += orders;
    if (!m_settleQueries.isEmpty()) {
        fetchNextSettleQuery();
        return;
    }
    QStringList mothers;
    for (const UnsettledChildAdd &add : qAsConst(m_settleAdds))
        mothers << add.mother;
    const ChildAddSettle::Outcome outcome =
        ChildAddSettle::settle(m_settleOrders, m_settleAdds, Clock::now());
    if (m_db)
        m_db->clearUserFileWriteError();
    if (!ChildAddSettle::store(m_db, outcome, false)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        m_settleFailed = true;
        m_settleFailure = m_db ? m_db->userFileWriteError() : QSqlError();
    } else {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                   QStringLiteral("增加子单的结果已查询：母单[%1]共有子单%2条，这次增加的%3条，"
                                  "已定%4张，未知%5张，未生成%6张，缺少编号%7条")
                       .arg(mothers.join(QLatin1Char(',')))
                       .arg(outcome.children)
                       .arg(outcome.madeTotal)
                       .arg(outcome.settled.size())
                       .arg(outcome.pending.size())
                       .arg(outcome.givenUp.size())
                       .arg(outcome.withoutId));
        m_outcome = outcome;
    }
    settleDone();
}

QString ChildAddSettler::settleByQuery(const QList<QJsonObject> &orders, const QStringList &numbers,
                                       const QString &clientCode, const QDateTime &start,
                                       const QDateTime &end, const QDateTime &answeredAt)
{
    const QDateTime now = Clock::now();
    QList<UnsettledChildAdd> covered;
    for (const UnsettledChildAdd &add : unsettled(numbers))
        if (ChildAddSettle::covers(add, numbers, clientCode, start, end, now, orders, answeredAt))
            covered << add;
    if (covered.isEmpty())
        return QString();
    ChildAddSettle::Outcome outcome = ChildAddSettle::settle(orders, covered, now);
    outcome.withoutId = 0; // the query tells of its orders without a key itself
    if (m_db)
        m_db->clearUserFileWriteError();
    if (!ChildAddSettle::store(m_db, outcome, true)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        return DatabaseOperator::refusalText(ChildAddSettle::failedText(),
                                             m_db ? m_db->userFileWriteError() : QSqlError());
    }
    CLIENT_LOG(
        QStringLiteral("运行"), LogModule::kToolbox,
        QStringLiteral("查询子单已列出未收到结果的增加子单的母单：已定%1张，未知%2张，未生成%3张")
            .arg(outcome.settled.size())
            .arg(outcome.pending.size())
            .arg(outcome.givenUp.size()));
    return ChildAddSettle::outcomeText(outcome);
}
