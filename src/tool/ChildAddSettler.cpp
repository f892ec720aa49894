#include "ChildAddSettler.h"

#include "ChildPrintRules.h"
#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>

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

void Outcome::add(const Outcome &o)
{
    made += o.made;
    others += o.others;
    named += o.named;
    children += o.children;
    madeTotal += o.madeTotal;
    withoutId += o.withoutId;
    settled += o.settled;
    pending += o.pending;
    givenUp += o.givenUp;
    keep += o.keep;
    drop += o.drop;
}

Outcome settle(const QList<QJsonObject> &orders, const QList<UnsettledChildAdd> &adds,
               const QDateTime &now)
{
    Outcome out;
    QHash<QString, int> byMother;
    for (int i = 0; i < adds.size(); ++i)
        byMother.insert(adds.at(i).mother, i);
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
        if (key.isEmpty()) {
            ++out.withoutId; // at the gateway all the same: it counts as made
            continue;
        }
        if (before || add.found.contains(id))
            out.others << o; // the tick is the clerk's
        else
            out.made << o;
    }
    for (const UnsettledChildAdd &add : adds) {
        QSet<QString> made = madeIds.value(add.mother);
        for (const QString &id : add.found)
            made.insert(id);
        out.madeTotal += made.size();
        if (made.size() >= add.count) {
            out.settled << add.mother;
            out.drop << add.mother;
        } else if (now < add.sentAt.addSecs(kMayArriveSecs)) {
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
            const QDateTime &start, const QDateTime &end, const QDateTime &now)
{
    if (clientCode != add.clientCode)
        return false;
    if (!numbers.isEmpty() && !numbers.contains(add.mother))
        return false;
    // The range is shown to the second.
    const QDateTime sent = add.sentAt.addMSecs(-add.sentAt.time().msec());
    return start <= sent && end >= now.addMSecs(-now.time().msec());
}

QString outcomeText(const Outcome &o)
{
    QString text;
    if (!o.pending.isEmpty()) {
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
    if (o.withoutId > 0)
        text += QLatin1Char('\n') + listRowsWithoutKeyText(o.withoutId);
    return text;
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

QList<UnsettledChildAdd> ChildAddSettler::unsettled(const QStringList &mothers) const
{
    if (!m_db)
        return {};
    return UnsettledChildAdds::load(m_db->userDatabase(), mothers);
}

QStringList ChildAddSettler::unsettledMothers() const
{
    QStringList out;
    for (const UnsettledChildAdd &add : unsettled())
        out << add.mother;
    return out;
}

void ChildAddSettler::prepareAdd(const QStringList &mothers, const QString &clientCode, int count)
{
    m_count = count;
    fetch(m_beforeKind, mothers, clientCode);
}

bool ChildAddSettler::addAnswered(const QStringList &mothers)
{
    return m_db && UnsettledChildAdds::remove(m_db->userDatabase(), mothers);
}

void ChildAddSettler::settle(const QStringList &mothers)
{
    // One query per client code: a query lists the orders of one code.
    m_groups.clear();
    for (const UnsettledChildAdd &add : unsettled(mothers)) {
        auto it = std::find_if(m_groups.begin(), m_groups.end(),
                               [&](const auto &g) { return g.first == add.clientCode; });
        if (it == m_groups.end())
            m_groups.append(qMakePair(add.clientCode, QStringList{add.mother}));
        else
            it->second << add.mother;
    }
    m_outcome = {};
    m_settleFailed = false;
    if (m_groups.isEmpty()) {
        emit settleFinished(QString()); // settled meanwhile: nothing to ask
        return;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
               QStringLiteral("增加子单没有收到结果，查询母单的子单，运单号:[")
                   + mothers.join(QLatin1Char(',')) + QLatin1Char(']'));
    settleNext();
}

void ChildAddSettler::settleNext()
{
    if (m_groups.isEmpty()) {
        m_kind = -1;
        emit settleFinished(m_settleFailed ? ChildAddSettle::failedText()
                                           : ChildAddSettle::outcomeText(m_outcome));
        return;
    }
    const QPair<QString, QStringList> group = m_groups.takeFirst();
    fetch(m_settleKind, group.second, group.first);
}

void ChildAddSettler::fetch(int kind, const QStringList &mothers, const QString &clientCode)
{
    m_kind = kind;
    m_mothers = mothers;
    m_clientCode = clientCode;
    m_orders.clear();
    m_range = ChildPrintRules::settleRange(Clock::now());
    requestPage(1);
}

void ChildAddSettler::requestPage(int page)
{
    m_page = page;
    if (!m_send(m_kind, ChildPrintRules::queryPath(page),
                ChildPrintRules::queryBody(m_mothers, m_range.first, m_range.second, m_clientCode)))
        fetchFailed(QCoreApplication::translate("ChildPrintWidget", "网络错误"),
                    QCoreApplication::translate("ChildPrintWidget", "网络异常，请稍后再试！"));
}

void ChildAddSettler::onReply(int kind, const QByteArray &body)
{
    if (kind != m_kind)
        return;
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
    m_groups.clear();
    m_orders.clear();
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
    // The records of this code stay; the other codes are still asked.
    m_settleFailed = true;
    settleNext();
}

void ChildAddSettler::fetched()
{
    const QList<QJsonObject> orders = std::exchange(m_orders, {});
    if (m_kind == m_beforeKind) {
        m_kind = -1;
        const QList<UnsettledChildAdd> records =
            ChildAddSettle::recordsBefore(m_mothers, m_clientCode, m_count, Clock::now(), orders);
        // In the file before the add goes: a session that ends meanwhile
        // (a kill, a crash) leaves the next one to settle it.
        if (!m_db || !UnsettledChildAdds::write(m_db->userDatabase(), records)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                       QStringLiteral("增加子单：保存增加记录失败，未提交"));
            emit addNotSent(
                QCoreApplication::translate("ChildPrintWidget", "提示"),
                QCoreApplication::translate("ChildPrintWidget", "保存数据失败，请稍后再试！"));
            return;
        }
        emit readyToAdd();
        return;
    }
    const ChildAddSettle::Outcome outcome =
        ChildAddSettle::settle(orders, unsettled(m_mothers), Clock::now());
    if (!ChildAddSettle::store(m_db, outcome, false)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        m_settleFailed = true;
    } else {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kToolbox,
                   QStringLiteral("增加子单的结果已查询：母单[%1]共有子单%2条，这次增加的%3条，"
                                  "已定%4张，未知%5张，未生成%6张，缺少编号%7条")
                       .arg(m_mothers.join(QLatin1Char(',')))
                       .arg(outcome.children)
                       .arg(outcome.madeTotal)
                       .arg(outcome.settled.size())
                       .arg(outcome.pending.size())
                       .arg(outcome.givenUp.size())
                       .arg(outcome.withoutId));
        m_outcome.add(outcome);
    }
    settleNext();
}

QString ChildAddSettler::settleByQuery(const QList<QJsonObject> &orders, const QStringList &numbers,
                                       const QString &clientCode, const QDateTime &start,
                                       const QDateTime &end)
{
    const QDateTime now = Clock::now();
    QList<UnsettledChildAdd> covered;
    for (const UnsettledChildAdd &add : unsettled(numbers))
        if (ChildAddSettle::covers(add, numbers, clientCode, start, end, now))
            covered << add;
    if (covered.isEmpty())
        return QString();
    ChildAddSettle::Outcome outcome = ChildAddSettle::settle(orders, covered, now);
    outcome.withoutId = 0; // the query tells of its orders without a key itself
    if (!ChildAddSettle::store(m_db, outcome, true)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox, QStringLiteral("保存子单数据失败"));
        return ChildAddSettle::failedText();
    }
    CLIENT_LOG(
        QStringLiteral("运行"), LogModule::kToolbox,
        QStringLiteral("查询子单已列出未收到结果的增加子单的母单：已定%1张，未知%2张，未生成%3张")
            .arg(outcome.settled.size())
            .arg(outcome.pending.size())
            .arg(outcome.givenUp.size()));
    return ChildAddSettle::outcomeText(outcome);
}
