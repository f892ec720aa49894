/*
 * Shapes the gateway requests that list and add child waybills, reads the replies, and keeps in
 * the user's database which pieces belong to which shipment. Typed text is cut into mother
 * numbers, which feed both the request bodies and the condition that filters tb_child_print.
 * Orders from a reply are grouped under their mother, turned into pieces that carry the shipment's
 * whole number list, and merged with the lists stored before; the printing side reads them back by
 * row. The rows must already be in tb_child_print for earlier lists to be found and for sibling
 * rows to be brought up to date. The remaining functions handle ticks, counts, paging and the text
 * shown after a print run.
 */
#include "ChildPrintRules.h"

#include "printer/PrintRunTally.h"

#include <QCoreApplication>

#include <algorithm>

#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "print/DeliveryTabs.h"
#include "print/ServerOrderJson.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>

namespace ChildPrintRules {

const char kQueryPath[] = "/kx_nqp_toolbox/toolBoxService/f36/%1/20";
const char kAddPath[] = "/kx_nqp_toolbox/toolBoxService/f35";
const char kRecentPath[] = "/kx_nqp_authority/login/f81/";

// The full-width comma of Chinese input counts as a separator too. Empty parts are kept and
// nothing is trimmed, so "K1,,K2" gives three entries with an empty one in the middle.
QStringList pieces(const QString &text)
{
    QString t = text;
    t.replace(QChar(0xFF0C), QLatin1Char(','));
    return t.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// Entries with any character other than K, X or a digit are dropped without notice, which includes
// empty ones and those with a leading blank. Order and duplicates stay as typed.
QStringList motherNumbers(const QStringList &pieces)
{
    static const QRegularExpression number(QStringLiteral("^[KX0-9]+$"));
    QStringList out;
    for (const QString &p : pieces) {
        if (number.match(p).hasMatch())
            out << p;
    }
    return out;
}

DatabaseOperator::ListCondition condition(const QStringList &numbers)
{
    DatabaseOperator::ListCondition c;
    if (numbers.isEmpty())
        return c;
    QStringList marks;
    for (const QString &n : numbers) {
        marks << QStringLiteral("?");
        c.values << n;
    }
    c.sql =
        QStringLiteral(" waybill_no in (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ");
    return c;
}

QString queryPath(int page)
{
    return QString::fromLatin1(kQueryPath).arg(page);
}

QByteArray queryBody(const QStringList &numbers, const QString &start, const QString &end,
                     const QString &clientCode)
{
    const QJsonObject body{{QStringLiteral("waybillNos"), QJsonArray::fromStringList(numbers)},
                           {QStringLiteral("startTime"), start},
                           {QStringLiteral("endTime"), end},
                           {QStringLiteral("clientCode"), clientCode}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QByteArray addBody(const QStringList &numbers, int count, const QString &clientCode)
{
    const QJsonObject body{{QStringLiteral("waybillNos"), QJsonArray::fromStringList(numbers)},
                           {QStringLiteral("parcelQuantity"), count},
                           {QStringLiteral("clientCode"), clientCode}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

// The codes are encoded one by one and joined afterwards, because encoding the joined text would
// turn the separating commas into %2C. For example "a b,c/d" becomes "a%20b,c%2Fd" at the end of
// the path.
QString recentCodesPath(const QString &joined)
{
    QStringList encoded;
    for (const QString &code : joined.split(QLatin1Char(','), Qt::KeepEmptyParts))
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(code));
    return QLatin1String(kRecentPath) + encoded.join(QLatin1Char(','));
}

// Moves the code to the front and removes its older place: "C" with stored A, C, B gives "C,A,B",
// cut off at kMaxRecentCodes. A null string means the code already leads the list and nothing has
// to be saved.
QString joinRecentCodes(const QString &code, const QStringList &stored)
{
    if (!stored.isEmpty() && stored.first() == code)
        return QString();
    QStringList codes{code};
    for (const QString &s : stored) {
        if (codes.size() >= kMaxRecentCodes)
            break;
        if (s != code)
            codes << s;
    }
    return codes.join(QLatin1Char(','));
}

QStringList comboCodes(const QStringList &stored)
{
    QStringList out;
    for (const QString &s : stored) {
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// Rounds up, with at least one page: 41 rows at 20 a page give (41 + 19) / 20 = 3, 40 rows give 2,
// and 0 rows give 1. The -1 that countRows returns on failure also ends as 1. Raising size to at
// least 1 keeps the division from hitting zero.
int pageCount(int rows, int size)
{
    size = qMax(1, size);
    return rows < size ? 1 : (rows + size - 1) / size;
}

int pageSize()
{
    return DeliveryTabs::pageSize(displayColumnFlags);
}

// The arrays are read up to the smaller of the stated count and their real length, so entries
// beyond the count are ignored and a count larger than the array does no harm. Each failure
// becomes one line of the form "[number: remark]".
AddReply readAddReply(const QJsonObject &obj)
{
    AddReply r;
    r.succCount = replyNumber(obj, QStringLiteral("succCount"));
    r.failCount = replyNumber(obj, QStringLiteral("failCount"));
    const QJsonArray created = obj.value(QStringLiteral("succGenerate")).toArray();
    const QJsonArray failed = obj.value(QStringLiteral("failGenerate")).toArray();
    for (int i = 0; i < r.succCount && i < created.size(); ++i)
        r.created << created.at(i).toObject();
    for (int i = 0; i < r.failCount && i < failed.size(); ++i) {
        const QJsonObject f = failed.at(i).toObject();
        r.errorText += QLatin1Char('[') + jsonText(f.value(QStringLiteral("waybillNo")))
                       + QStringLiteral(": ") + f.value(QStringLiteral("opRemark")).toString()
                       + QStringLiteral("]\n");
    }
    return r;
}

// The error lines are appended after both arg() calls, so a "%1" inside a gateway remark is shown
// as it is and not filled in as a placeholder.
QString addFailureText(const AddReply &reply)
{
    return QCoreApplication::translate("ChildPrintWidget", "提交成功%1条，失败%2条。错误列表：")
               .arg(reply.succCount)
               .arg(reply.failCount)
           + QStringLiteral("\n\n") + reply.errorText;
}

// This is the gateway's key, stored as ser_seq_id. It is not the local seq_id of tb_child_print,
// although the JSON field is called seqId.
QString serverIdOf(const QJsonObject &order)
{
    return jsonText(order.value(QStringLiteral("seqId")));
}

QList<QJsonObject> withServerId(const QList<QJsonObject> &orders)
{
    QList<QJsonObject> out;
    for (const QJsonObject &o : orders)
        if (!serverIdOf(o).isEmpty())
            out << o;
    return out;
}

// Leaves the record untouched when it is null or lacks its sender, receiver or service part; the
// caller gets no sign of it. Which fields are masked follows from the childEncrypt digits at the
// time of the call.
void parseOrder(OrderRecord *record, const QJsonObject &order)
{
    if (!record || !record->sender || !record->receiver || !record->service)
        return;
    const OrderMaskFlags mask =
        OrderMaskFlags::fromDigits(GlobalData::instance()->childEncrypt(), true);
    orderFromServerJson(*record, order, mask, ServerOrderOptions::childWaybills());
}

// Gives one record per order at the same index. The caller owns the raw pointers and hands the
// list to releaseRecords when done.
QList<OrderRecord *> recordsOf(const QList<QJsonObject> &orders)
{
    QList<OrderRecord *> records;
    for (const QJsonObject &o : orders) {
        OrderRecord *r = OrderRecord::createComplete().release();
        parseOrder(r, o);
        records << r;
    }
    return records;
}

// Accepts null entries. Clearing the list leaves no dangling pointers behind, so a second call on
// it does nothing.
void releaseRecords(QList<OrderRecord *> &records)
{
    for (OrderRecord *r : records) {
        if (r)
            r->releaseParts();
        delete r;
    }
    records.clear();
}

namespace {

// A count sent as a number or as a text of digits; 0 otherwise.
int countOf(const QJsonValue &value)
{
    // A number with a fraction yields 0, as toInt() takes whole numbers only. A text may have
    // blanks around it, so " 3 " gives 3, while "3.5", null and a missing field give 0.
    if (value.isDouble())
        return value.toInt();
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Any order whose type is not 1, including one without a type, is treated as a mother.
bool isChild(const QJsonObject &order)
{
    return countOf(order.value(QStringLiteral("waybillType"))) == 1;
}

} // namespace

// Gives a mother and her children the same grouping key: a child K2 with parentWaybill K1 yields
// K1, and so does the order of K1 itself.
QString motherOf(const QJsonObject &order)
{
    // Numbers and ids as text or as numbers (jsonText); null, "", an object
    // name none.
    return isChild(order) ? jsonText(order.value(QStringLiteral("parentWaybill"))).trimmed()
                          : jsonText(order.value(QStringLiteral("waybillNo"))).trimmed();
}

namespace {

// The numbers of an "allWaybillNo" text, without blanks and empty entries.
QStringList numbersIn(const QString &all)
{
    QStringList out;
    for (const QString &piece : all.split(QLatin1Char(','))) {
        const QString n = piece.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// Keeps the first position of a number and refuses empty ones. Blank places in a shipment
// therefore have to be appended directly, not through here.
void appendNew(QStringList &list, const QString &number)
{
    if (!number.isEmpty() && !list.contains(number))
        list << number;
}

} // namespace

// A piece's place in its shipment list is its number within the shipment, so unknown pieces must
// hold a blank place. With added set, known K1,K2, a parcelQuantity of 4 and a new child K9, the
// list becomes K1, K2, blank, blank, K9, and K9 is the fifth piece. Without added, a mother K1
// with quantity 4 and listed children K2, K3 gives K1, K2, K3, blank.
QList<ChildPiece> piecesOf(const QList<QJsonObject> &orders,
                           const QHash<QString, QStringList> &known, bool added)
{
    // Mothers in the order the reply names them, with their orders.
    QStringList mothers;
    QHash<QString, QList<QJsonObject>> byMother;
    for (const QJsonObject &o : orders) {
        const QString mother = motherOf(o);
        if (mother.isEmpty())
            continue;
        if (!byMother.contains(mother))
            mothers << mother;
        byMother[mother] << o;
    }
    QHash<QString, QStringList> shipments;
    for (const QString &mother : qAsConst(mothers)) {
        const QList<QJsonObject> &group = byMother[mother];
        QStringList created; // the children of this reply, in its order
        for (const QJsonObject &o : group)
            if (isChild(o))
                appendNew(created, jsonText(o.value(QStringLiteral("waybillNo"))).trimmed());
        // The pieces known before: the mother, what is kept, what the
        // reply's "allWaybillNo" texts name besides this reply's children.
        QStringList before{mother};
        // For an add, children of this reply are left out of the earlier pieces even if they are
        // already kept. They are appended below without a duplicate check, so storing the same
        // reply twice would otherwise list them twice and put them ahead of the blank places.
        for (const QString &n : known.value(mother))
            if (!added || !created.contains(n))
                appendNew(before, n);
        int parcels = 0;
        // A listed mother names the shipment in its order: it goes first.
        QList<QJsonObject> ordered;
        for (const QJsonObject &o : group)
            if (!isChild(o))
                ordered << o;
        for (const QJsonObject &o : group)
            if (isChild(o))
                ordered << o;
        // The first mention of a number fixes its place. The largest usable quantity wins; 0 or 1
        // adds no blanks, since the mother already fills the first place.
        for (const QJsonObject &o : qAsConst(ordered)) {
            for (const QString &n : numbersIn(jsonText(o.value(QStringLiteral("allWaybillNo")))))
                if (!added || !created.contains(n))
                    appendNew(before, n);
            const int quantity = countOf(o.value(QStringLiteral("parcelQuantity")));
            // An added child was copied from its mother as the mother stood
            // before; a listed mother gives the count of the whole shipment.
            if (added || !isChild(o))
                parcels = qMax(parcels, quantity);
        }
        QStringList shipment = before;
        // After an add the blanks go before the new children, which must come behind every earlier
        // piece. For a plain query the children may already stand in the list through
        // "allWaybillNo", hence appendNew, and the blanks go last because the place of the missing
        // pieces is unknown.
        if (added) {
            while (shipment.size() < parcels)
                shipment << QString(); // an earlier piece whose number is not known here
            for (const QString &n : qAsConst(created))
                shipment << n;
        } else {
            for (const QString &n : qAsConst(created))
                appendNew(shipment, n);
            while (shipment.size() < parcels)
                shipment << QString();
        }
        shipments.insert(mother, shipment);
    }
    QList<ChildPiece> pieces;
    // Runs over the orders again to return the pieces in the reply's order. Every piece of a
    // mother gets the same complete list, which savePieces relies on when it handles a mother
    // once.
    for (const QJsonObject &o : orders) {
        const QString mother = motherOf(o);
        if (mother.isEmpty())
            continue;
        ChildPiece piece;
        piece.serSeqId = serverIdOf(o);
        piece.number = jsonText(o.value(QStringLiteral("waybillNo"))).trimmed();
        piece.shipment = shipments.value(mother);
        // Without a server key a piece could not be joined to its row, so it is left out.
        if (!piece.serSeqId.isEmpty() && piece.index() > 0)
            pieces << piece;
    }
    return pieces;
}

// ---- the range of a query that lists every child an add can have made ----

bool isChildOrder(const QJsonObject &order)
{
    return isChild(order);
}

// The kept lists are read before the new ones are written, because savePieces replaces them. The
// added flag must be true for the reply to an add and false for a query, as it decides where
// blanks and children go.
bool storePieces(DatabaseOperator *db, const QList<QJsonObject> &orders, bool added)
{
    QStringList mothers;
    for (const QJsonObject &o : orders) {
        const QString mother = motherOf(o);
        if (!mother.isEmpty() && !mothers.contains(mother))
            mothers << mother;
    }
    // The shipments already kept count: the pieces of an earlier add, or of
    // an earlier page of this query.
    return savePieces(db, piecesOf(orders, knownShipments(db, mothers), added));
}

namespace {

// Binds the values by position, so they must be in the order of the placeholders. True means the
// statement ran, not that it changed a row.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

// Returns -1 on failure, so that 0 stays reserved for a list without rows.
int countRows(DatabaseOperator *db, const DatabaseOperator::ListCondition &c)
{
    if (!db)
        return -1;
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select count(seq_id) from tb_child_print where ") + c.clause()))
        return -1;
    for (const QVariant &v : c.values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool setRowChecked(DatabaseOperator *db, int seqId, bool checked)
{
    return db
           && run(db->userDatabase(),
                  QStringLiteral("update tb_child_print set select_status = ? where seq_id = ?"),
                  {checked ? 1 : 0, seqId});
}

bool setAllChecked(DatabaseOperator *db, const DatabaseOperator::ListCondition &c, bool checked)
{
    if (!db)
        return false;
    const QSqlDatabase userDb = db->userDatabase();
    // The flag is bound twice: once as the new tick and once to skip rows that already have it.
    // The values of the condition follow because its placeholders come last in the statement.
    QVariantList values{checked ? 1 : 0, checked ? 1 : 0};
    values += c.values;
    return DatabaseOperator::inTransaction(userDb, [&] {
        return run(userDb,
                   QStringLiteral("update tb_child_print set select_status = ? where "
                                  "select_status != ? and ")
                       + c.clause(),
                   values);
    });
}

// Returns ids in ascending order. A failed query gives an empty list as well, so the result does
// not tell failure from nothing ticked.
QList<int> checkedSeqIds(DatabaseOperator *db, const DatabaseOperator::ListCondition &c)
{
    QList<int> ids;
    if (!db)
        return ids;
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select seq_id from tb_child_print where select_status = 1 and ")
                   + c.clause() + QStringLiteral(" order by seq_id")))
        return ids;
    for (const QVariant &v : c.values)
        q.addBindValue(v);
    if (!q.exec())
        return ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// Merges the lists of all rows of a mother in seq_id order: rows holding "K1,K2" and "K1,K3" give
// K1, K2, K3. Blank places are lost here, and piecesOf adds them anew from the parcel count. A
// mother with no kept pieces, or whose query failed, is missing from the result.
QHash<QString, QStringList> knownShipments(DatabaseOperator *db, const QStringList &mothers)
{
    QHash<QString, QStringList> out;
    if (!db || mothers.isEmpty())
        return out;
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select c.waybill_no, p.shipment from tb_child_print c join "
                                  "tb_child_print_piece p on p.ser_seq_id = c.ser_seq_id where "
                                  "c.waybill_no = ? order by c.seq_id")))
        return out;
    for (const QString &mother : mothers) {
        q.bindValue(0, mother);
        if (!q.exec())
            continue;
        QStringList numbers;
        while (q.next())
            for (const QString &n : numbersIn(q.value(1).toString()))
                appendNew(numbers, n);
        if (!numbers.isEmpty())
            out.insert(mother, numbers);
    }
    return out;
}

// Writes the given pieces and then the other rows of the same shipments in one transaction, so
// that rows of one shipment do not disagree about its size. When K1,K2 grows to K1,K2,K3, the
// stored rows of K1 and K2 get the three-number list too.
bool savePieces(DatabaseOperator *db, const QList<ChildPiece> &pieces)
{
    if (!db)
        return false;
    const QSqlDatabase userDb = db->userDatabase();
    return DatabaseOperator::inTransaction(userDb, [&] {
        QSqlQuery q(userDb);
        if (!q.prepare(QStringLiteral("replace into tb_child_print_piece (ser_seq_id, piece_no, "
                                      "shipment) values (?, ?, ?)")))
            return false;
        for (const ChildPiece &piece : pieces) {
            q.bindValue(0, piece.serSeqId);
            q.bindValue(1, piece.number);
            q.bindValue(2, piece.shipment.join(QLatin1Char(',')));
            if (!q.exec())
                return false;
        }
        // The other rows of a shipment that grew count its new pieces too.
        QSqlQuery others(userDb);
        if (!others.prepare(QStringLiteral(
                "select p.ser_seq_id, p.piece_no from tb_child_print c join tb_child_print_piece "
                "p on p.ser_seq_id = c.ser_seq_id where c.waybill_no = ?")))
            return false;
        QSet<QString> done;
        for (const ChildPiece &piece : pieces) {
            // The mother leads the shipment list, and the first piece of each mother stands for
            // the others, so a caller must pass the same list on every piece of one mother.
            const QString mother = piece.shipment.value(0);
            if (mother.isEmpty() || done.contains(mother))
                continue;
            done.insert(mother);
            others.bindValue(0, mother);
            if (!others.exec())
                return false;
            // The rows are collected before any is written, so the select is no longer being read
            // while the replace changes the table it reads from.
            QList<QPair<QString, QString>> rows;
            while (others.next())
                rows << qMakePair(others.value(0).toString(), others.value(1).toString());
            for (const auto &row : qAsConst(rows)) {
                // A row whose own number is not in the new list keeps its old one; overwriting it
                // would leave the piece without a place in its shipment.
                if (!piece.shipment.contains(row.second))
                    continue;
                q.bindValue(0, row.first);
                q.bindValue(1, row.second);
                q.bindValue(2, piece.shipment.join(QLatin1Char(',')));
                if (!q.exec())
                    return false;
            }
        }
        return true;
    });
}

// Rows that are missing, have no kept piece or fail the check below are absent from the result, so
// callers must look ids up and not assume an entry for each.
QHash<int, ChildPiece> piecesOfRows(DatabaseOperator *db, const QList<int> &seqIds)
{
    QHash<int, ChildPiece> out;
    if (!db)
        return out;
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select c.ser_seq_id, p.piece_no, p.shipment, c.waybill_no from "
                                  "tb_child_print c join tb_child_print_piece p on p.ser_seq_id = "
                                  "c.ser_seq_id where c.seq_id = ?")))
        return out;
    for (int id : seqIds) {
        q.bindValue(0, id);
        if (!q.exec() || !q.next())
            continue;
        ChildPiece piece;
        piece.serSeqId = q.value(0).toString();
        piece.number = q.value(1).toString();
        // Empty parts must survive the split: in "K1,,K3" the blank keeps K3 as the third piece,
        // where skipping it would make K3 the second.
        piece.shipment = q.value(2).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
        // A piece belongs to the row's shipment: its mother leads it.
        if (piece.index() > 0 && piece.shipment.first() == q.value(3).toString())
            out.insert(id, piece);
    }
    return out;
}

// Translates gateway keys into local row ids. Keys without a row add nothing, and the ids come
// back in ascending order, not in the order of the keys.
QList<int> seqIdsOf(DatabaseOperator *db, const QStringList &serSeqIds)
{
    QList<int> ids;
    if (!db)
        return ids;
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("select seq_id from tb_child_print where ser_seq_id = ?")))
        return ids;
    for (const QString &key : serSeqIds) {
        if (key.isEmpty())
            continue; // no id names no row, not even a row without one
        q.bindValue(0, key);
        if (q.exec())
            while (q.next())
                ids << q.value(0).toInt();
    }
    // Sorting has to come first, as std::unique removes only equal neighbours: 7, 3, 7 becomes 3,
    // 7, 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    // A key the reply names twice prints its row once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Returns -1 when the count could not be read, which differs from 0, no template enabled.
int enabledTemplateCount(DatabaseOperator *db)
{
    if (!db)
        return -1;
    QSqlQuery q(db->userDatabase());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM order_print_template WHERE is_enable = 1"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

// With 10 selected, 8 handed over, 5 printed and 1 waiting, the text reports 2 failed to fetch and
// 8 - 5 - 1 = 2 unprinted. Without a tally every handed order counts as unprinted. The differences
// are held at 0 or above, so counts that exceed handed show no negative number.
QString printResultText(int selected, int handed, const PrintRunTally *tally)
{
    using Outcome = PrintRunTally::Outcome;
    const int printed = tally ? tally->count(Outcome::Printed) : 0;
    const int waiting = tally ? tally->count(Outcome::Waiting) : 0;
    const int unconfirmed = tally ? tally->count(Outcome::Unconfirmed) : 0;
    const int unprinted = std::max(0, handed - printed - waiting - unconfirmed);
    // The handed count fills both the second and the third place of this text. The waiting,
    // unconfirmed and unprinted lines below appear only when their count is above zero.
    QString text =
        QCoreApplication::translate(
            "ChildPrintWidget",
            "获取失败单数:<font color='red'>%1</font>条<br>提交打印单数:%2条(包含子母件:%3条<br>)"
            "打印成功单数:<font color='green'>%4</font>条<br>")
            .arg(std::max(0, selected - handed))
            .arg(handed)
            .arg(handed)
            .arg(printed);
    if (waiting > 0)
        text += QCoreApplication::translate(
                    "ChildPrintWidget", "打印队列中等待单数:<font color='#e67e00'>%1</font>条<br>")
                    .arg(waiting);
    if (unconfirmed > 0)
        text +=
            QCoreApplication::translate(
                "ChildPrintWidget", "未能确认是否打印单数:<font color='#e67e00'>%1</font>条<br>")
                .arg(unconfirmed);
    if (unprinted > 0)
        text += QCoreApplication::translate("ChildPrintWidget",
                                            "未打印单数:<font color='red'>%1</font>条")
                    .arg(unprinted);
    return text;
}

} // namespace ChildPrintRules
