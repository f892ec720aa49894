#include "ChildPrintRules.h"

#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "print/DeliveryTabs.h"
#include "print/ServerOrderStyle.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

namespace ChildPrintRules {

const char kQueryPath[] = "/kx_nqp_toolbox/toolBoxService/f36/%1/20";
const char kAddPath[] = "/kx_nqp_toolbox/toolBoxService/f35";
const char kRecentPath[] = "/kx_nqp_authority/login/f81/";

QStringList pieces(const QString &text)
{
    QString t = text;
    t.replace(QChar(0xFF0C), QLatin1Char(','));
    return t.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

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

QString recentCodesPath(const QString &joined)
{
    QStringList encoded;
    for (const QString &code : joined.split(QLatin1Char(','), Qt::KeepEmptyParts))
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(code));
    return QLatin1String(kRecentPath) + encoded.join(QLatin1Char(','));
}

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

int pageCount(int rows, int size)
{
    size = qMax(1, size);
    return rows < size ? 1 : (rows + size - 1) / size;
}

int pageSize()
{
    return DeliveryTabs::pageSize(displayColumnFlags);
}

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
        r.errorText += QLatin1Char('[') + f.value(QStringLiteral("waybillNo")).toString()
                       + QStringLiteral(": ") + f.value(QStringLiteral("opRemark")).toString()
                       + QStringLiteral("]\n");
    }
    return r;
}

QString addFailureText(const AddReply &reply)
{
    return QStringLiteral("提交成功%1条，失败%2条。错误列表：")
               .arg(reply.succCount)
               .arg(reply.failCount)
           + QStringLiteral("\n\n") + reply.errorText;
}

void parseOrder(OrderRecord *record, const QJsonObject &order)
{
    if (!record || !record->sender || !record->receiver || !record->service)
        return;
    const OrderMaskFlags mask =
        OrderMaskFlags::fromDigits(GlobalData::instance()->childEncrypt(), true);
    orderFromServerJson(*record, order, mask, ServerOrderStyle::childWaybills());
}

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

} // namespace ChildPrintRules
