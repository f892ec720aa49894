/*
 * Merges checked, unsubmitted orders that share sender, receiver and terms into one new order per
 * group, and copies checked, submitted orders as new unsubmitted ones. Both jobs read what is
 * checked first and then write inside a single transaction. Within it they remember the last
 * seq_id before inserting, so that the gateway's time can be noted for the rows added after it. A
 * merge keeps the outcome of its groups aside until the transaction has ended and only then turns
 * them into result lines, which text() numbers for display.
 */
#include "OrderMerge.h"

#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "database/OrderGatewayTime.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QMap>

namespace {

// Used both for a group whose insert was refused and for groups undone by a rollback.
QString saveFailedText()
{
    return QCoreApplication::translate("OrderMerge", "合单失败，保存数据异常！");
}

// One line of the result: the consignee (escaped) and what became of the group.
QString receiverLine(const QString &receiver, const QString &outcome)
{
    // Both texts go in with one arg() call, so a "%2" inside a receiver's name is not taken for a
    // place marker.
    return QCoreApplication::translate("OrderMerge", "收件人%1%2").arg(receiver, outcome);
}

// The text rows of one group must share. A column without a value counts as
// '' (countries as 'CN', the flow as 0), so one empty column neither joins
// unrelated orders nor keeps equal ones apart. The flow comes last.
const char *const kGroupingQuery =
    "select seq_id, ifnull(de_country,'CN')||ifnull(de_company,'')||ifnull(de_contact,'')"
    "||ifnull(de_tel,'')||ifnull(de_address,'')||ifnull(de_postcode,'')||ifnull(de_mailbox,'')"
    "||ifnull(re_country,'CN')||ifnull(re_company,'')||ifnull(re_contact,'')||ifnull(re_tel,'')"
    "||ifnull(re_address,'')||ifnull(re_postcode,'')||ifnull(re_mailbox,'')"
    "||ifnull(pay_method,'')||ifnull(customer_code,'')||ifnull(third_pay_cust_code,'')"
    "||ifnull(express_type,'')||ifnull(item_origin,'')||ifnull(reserved_field2,'')"
    "||ifnull(tax_pay_type,'')||ifnull(tax_account,'')||ifnull(reserved_field4,'')"
    "||ifnull(reserved_field5,'')||ifnull(waybill_order_flow,0) as merger_info "
    "from order_waybill where select_status = 1 and order_status = 0 order by seq_id";

// The goods lists join one entry per row, '' for a row without a value, so
// the n-th entry of every list belongs to the same row.
const char *const kGroupSums =
    "select ifnull(sum(parcel_quantity),0), group_concat(ifnull(item_id,'')), "
    "group_concat(ifnull(item_name,'')), group_concat(ifnull(item_count,'')), "
    "group_concat(ifnull(item_price,'')), group_concat(ifnull(item_attr,'')), "
    "group_concat(ifnull(item_msg,'')), group_concat(ifnull(item_no,'')), "
    "group_concat(ifnull(item_unit,'')), total(cargo_volume), total(actual_weight), "
    "group_concat(ifnull(warm_zone,'')), group_concat(ifnull(order_id,'')) "
    "from (select * from order_waybill where seq_id in(%1) order by seq_id)";

// Takes 17 values: nine for the pieces and goods lists, the creation time, six from volume to
// remote fee, and last the seq_id of the row that supplies everything else. The shared columns are
// equal throughout the group, but the two full addresses are not part of the grouping text, so the
// merged order gets those of the source row.
const char *const kMergedInsert =
    "insert into order_waybill(de_country, de_company, de_contact, de_tel, de_address, "
    "de_full_address, de_postcode, de_mailbox, re_country, re_company, re_contact, re_tel, "
    "re_address, re_full_address, re_postcode, re_mailbox, pay_method, customer_code, "
    "third_pay_cust_code, express_type, item_origin, reserved_field2, tax_pay_type, tax_account, "
    "reserved_field4, reserved_field5, waybill_order_flow, parcel_quantity, item_id, item_name, "
    "item_count, item_price, item_attr, item_msg, item_no, item_unit, order_status, create_time, "
    "order_source, cargo_volume, actual_weight, warm_zone, reserved_field10, is_return_receipt, "
    "hk_remote_fee_payer) select de_country, de_company, de_contact, de_tel, de_address, "
    "de_full_address, de_postcode, de_mailbox, re_country, re_company, re_contact, re_tel, "
    "re_address, re_full_address, re_postcode, re_mailbox, pay_method, customer_code, "
    "third_pay_cust_code, express_type, item_origin, reserved_field2, tax_pay_type, tax_account, "
    "reserved_field4, reserved_field5, waybill_order_flow, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, "
    "?, ?, ?, ?, ?, ? from order_waybill where seq_id = ?";

// Holds only the where clause; the caller puts the table in front. A checked row that has a
// waybill number but order_status 0 meets neither this condition nor the next one.
const char *const kCheckedUnsubmitted =
    " where select_status = 1 and (waybill_no is null or waybill_no = '' ) and order_status = 0;";
// Starts at "from" because it completes both the count and the insert ... select of copy().
// Sharing it keeps the number reported and the rows copied under one condition.
const char *const kCheckedSubmitted =
    " from order_waybill where select_status = 1 and waybill_no is not null and order_status > 0;";

// For 3 this gives "?,?,?". The number must equal the size of the list bound with it, so callers
// take both from the same ids.
QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// One value per id in list order, the counterpart of placeholders().
QVariantList boundIds(const QList<int> &ids)
{
    QVariantList values;
    for (int id : ids)
        values << id;
    return values;
}

// The first value of the first row, or an invalid value.
QVariant firstValue(const DatabaseOperator::Rows &rows)
{
    // An invalid value converts to 0 or to an empty text, so callers can convert the result
    // without checking for rows.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

// The same layout the order filter compares create_time with; another one would drop new rows out
// of its ranges.
QString now()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Reads just the last character, which is why the flow must stay the last part of the grouping
// text: one ending in "0" allows 307 pieces, one ending in "1" allows 200.
int OrderMerge::pieceLimit(const QString &groupingText)
{
    return groupingText.endsWith(QLatin1Char('0')) ? 307 : 200;
}

// Gives the zone only if the rows agree: "2,2,2" returns "2", while "2,3" returns an empty text.
QString OrderMerge::commonWarmZone(const QString &zones)
{
    if (zones.isEmpty())
        return QString();
    QString remembered;
    QString result;
    for (const QString &part : zones.split(QLatin1Char(','))) {
        // The first zone met is only remembered; the result is set when a later entry equals it.
        if (remembered.isEmpty() && part != remembered) {
            remembered = part;
        } else if (part == remembered) {
            result = part;
        } else {
            // Clearing is needed because equal entries may already have set the result, as in
            // "2,2,3".
            result.clear();
            break;
        }
    }
    return result;
}

// Joining n empty entries leaves exactly n - 1 commas, so three rows without a value give ",," and
// become an empty text. A list such as "A,," is returned whole, because its commas tell which row
// the value belongs to.
QString OrderMerge::emptyWhenCommasOnly(const QString &list, int rows)
{
    if (rows > 0 && list.size() == rows - 1 && list.count(QLatin1Char(',')) == rows - 1)
        return QString();
    return list;
}

// Expects lines whose receiver names are already escaped, as merge() builds them, because the
// heading is rich text and nothing is escaped here.
QString OrderMerge::MergeResult::text() const
{
    QString out = QCoreApplication::translate(
                      "OrderMerge", "<h4>成功合单 %n "
                                    "个收件人，合单信息已排列在最前。合单前如有选择增值服务，"
                                    "合单后请重新配置!</h4></br>",
                      nullptr, mergedGroups);
    // The number runs on across both lists: two successes and one failure are numbered 1 to 3.
    int number = 0;
    for (const QStringList *lines : {&successLines, &failureLines}) {
        for (const QString &line : *lines)
            out += QCoreApplication::translate("OrderMerge", "%1、%2")
                       .arg(QString::number(++number), line)
                   + QLatin1Char('\n');
    }
    if (!reason.isEmpty())
        out += reason + QLatin1Char('\n');
    return out;
}

// Works in three stages: group the checked rows, write inside the transaction, then report. A
// group that cannot be merged keeps its rows and does not stop the others, whereas a failure after
// the inserts undoes the whole run.
OrderMerge::MergeResult OrderMerge::merge(bool boxNumbers)
{
    MergeResult result;
    const DatabaseOperator::Rows checked = m_db->query(QLatin1String(kGroupingQuery), false);
    // A single row has nothing to be joined with, so the result goes back as constructed and
    // nothing is written.
    if (checked.size() < 2)
        return result;

    // The query delivers rows by seq_id, so the ids within a group ascend and the first is the
    // oldest row. The groups themselves come in the order of their text.
    QMap<QString, QList<int>> groups;
    for (const QList<QVariant> &row : checked)
        groups[row.value(1).toString()] << row.value(0).toInt();

    // What happened to one group inside the transaction. It is not yet final, since a group marked
    // as merged can still be rolled back.
    struct GroupOutcome
    {
        QString receiver; // the contact, escaped for the rich text
        bool merged = false;
        QString failure;
        int pieces = 0;
    };
    QList<GroupOutcome> outcomes;
    // Groups of one row; they produce no outcome and are only counted, to recognise a run in which
    // no order had a partner.
    int singles = 0;
    // Source rows of the groups inserted so far. They are deleted together at the end, and an
    // empty list means that no insert succeeded.
    QList<int> mergedIds;

    // Drops an error left from earlier work, so that the one read after the transaction belongs to
    // this run.
    m_db->clearUserFileWriteError();
    const QSqlDatabase connection = m_db->userDatabase();
    const bool committed = DatabaseOperator::inTransaction(connection, [&] {
        // The rows after it are the merged orders: the gateway's time goes
        // beside them.
        const qint64 before = OrderGatewayTime::lastSeqId(connection);
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const QList<int> &ids = it.value();
            const QString contact =
                firstValue(m_db->query(QStringLiteral("select re_contact from order_waybill "
                                                      "where seq_id = ?"),
                                       {ids.first()}, false))
                    .toString();
            if (ids.size() == 1) {
                ++singles;
                continue;
            }
            // The marks and the values are built once and serve the queries over this group, so
            // these read the same rows.
            const QString in = placeholders(ids.size());
            const QVariantList idValues = boundIds(ids);
            const DatabaseOperator::Rows sums =
                m_db->query(QString::fromLatin1(kGroupSums).arg(in), idValues, false);
            if (sums.isEmpty())
                continue;
            const QList<QVariant> &s = sums.first();
            const int pieces = s.value(0).toInt();
            const int flowSum =
                firstValue(m_db->query(QStringLiteral("select ifnull(sum(ifnull(waybill_order_"
                                                      "flow,0)),0) from order_waybill where "
                                                      "seq_id in(%1)")
                                           .arg(in),
                                       idValues, false))
                    .toInt();
            int signBack = 0;
            // The sign-back mark is carried over only with box numbers and a flow of 0. One row
            // asking for it is enough: receipts of 0, 1 and 0 sum to 1 and set the mark.
            if (boxNumbers && flowSum == 0) {
                const int receipts =
                    firstValue(m_db->query(QStringLiteral("select ifnull(sum(is_return_receipt),"
                                                          "0) from order_waybill where seq_id "
                                                          "in(%1)")
                                               .arg(in),
                                           idValues, false))
                        .toInt();
                signBack = receipts != 0 ? 1 : 0;
            }
            // Only whether the sum reaches 1 matters; the merged order then stores 2, otherwise 0.
            const int remoteFee =
                firstValue(m_db->query(QStringLiteral("select ifnull(sum(hk_remote_fee_payer),0) "
                                                      "from order_waybill where seq_id in(%1)")
                                           .arg(in),
                                       idValues, false))
                    .toInt();

            GroupOutcome outcome;
            outcome.receiver = contact.toHtmlEscaped();
            outcome.pieces = pieces;
            const int limit = pieceLimit(it.key());
            // The limit itself is still allowed: with a flow of 0, 307 pieces are merged and 308
            // are refused. The ids of a refused group do not enter mergedIds, so its orders stay
            // as they were.
            if (pieces > limit) {
                outcome.failure = QCoreApplication::translate(
                    "OrderMerge", "合并订单失败，超过最大下单件数%n件", nullptr, limit);
                outcomes << outcome;
                continue;
            }
            const int n = ids.size();
            // The order must follow the question marks of kMergedInsert. The lists for name,
            // count, price, message and unit keep their commas even when empty, while item_id,
            // item_attr and item_no shrink to an empty text. Volume and weight are written with
            // three decimals, so 1.5 and 0.25 become "1.750". The last value picks the oldest
            // order as the source of the shared columns.
            const QVariantList values{
                pieces,
                emptyWhenCommasOnly(s.value(1).toString(), n), // item_id
                s.value(2).toString(),                         // item_name
                s.value(3).toString(),                         // item_count
                s.value(4).toString(),                         // item_price
                emptyWhenCommasOnly(s.value(5).toString(), n), // item_attr
                s.value(6).toString(),                         // item_msg
                emptyWhenCommasOnly(s.value(7).toString(), n), // item_no
                s.value(8).toString(),                         // item_unit
                now(),
                QString::number(s.value(9).toDouble(), 'f', 3),  // cargo_volume
                QString::number(s.value(10).toDouble(), 'f', 3), // actual_weight
                commonWarmZone(s.value(11).toString()),
                boxNumbers ? s.value(12).toString() : QString(), // reserved_field10
                signBack,
                remoteFee >= 1 ? 2 : 0,
                ids.first(),
            };
            // Only after a successful insert are the group's rows marked for deletion; after a
            // refused one they remain, and the loop goes on with the next group.
            if (m_db->execLogged(QLatin1String(kMergedInsert), values)) {
                outcome.merged = true;
                outcome.failure.clear();
                mergedIds += ids;
            } else {
                outcome.failure = saveFailedText();
            }
            outcomes << outcome;
        }
        // Without any insert there is nothing to delete or note; the empty list later tells this
        // case apart from a real rollback.
        if (mergedIds.isEmpty())
            return false;
        // The deletion has to come after the inserts, which read their shared columns from the
        // source rows. If it or the noting of the time fails, the false result takes the inserts
        // back too, so goods do not end up both in a merged order and in their old ones.
        return m_db->execLogged(QStringLiteral("delete from order_waybill where seq_id in(%1)")
                                    .arg(placeholders(mergedIds.size())),
                                boundIds(mergedIds))
               && OrderGatewayTime::note(connection, before, GatewayClock::now());
    });

    // Every group consisted of one row, so this is reported as nothing to merge and not as a
    // failed save.
    if (outcomes.isEmpty() && singles == groups.size()) {
        result.status = MergeResult::NothingToMerge;
        return result;
    }
    result.status = MergeResult::Done;
    result.saved = committed;
    const QSqlError failure = m_db->userFileWriteError();
    result.diskFull = isDiskFull(failure);
    result.reason = DatabaseOperator::refusalReason(failure);
    // Runs after the transaction because only now is it known whether an inserted group was really
    // stored.
    for (const GroupOutcome &outcome : outcomes) {
        // After a rollback this also replaces the message of a group refused for its piece count.
        // With no insert at all, the groups keep their own messages.
        if (!committed && !mergedIds.isEmpty()) {
            // The run was rolled back: no group of it was stored.
            result.failureLines << receiverLine(outcome.receiver, saveFailedText());
        } else if (outcome.merged) {
            // Counted here and not at the insert, so the heading never includes groups that were
            // undone.
            ++result.mergedGroups;
            result.successLines << QCoreApplication::translate("OrderMerge",
                                                               "收件人%1合单为1票%n件", nullptr,
                                                               outcome.pieces)
                                       .arg(outcome.receiver);
        } else {
            result.failureLines << receiverLine(outcome.receiver, outcome.failure);
        }
    }
    return result;
}

// One list serves as both the target and the source columns of the copy, which keeps them in the
// same order. The text is split at a comma and a space, so each piece of the literal except the
// last must end with both. Columns not named, such as waybill_no, select_status and print_status,
// get the table's defaults in the copy.
QStringList OrderMerge::copyColumns()
{
    return QStringLiteral(
               "order_status, order_source, order_id, origin_code, dest_code, customer_code, "
               "create_time, de_province, de_city, de_dist, de_company, de_contact, de_tel, "
               "de_address, de_full_address, re_province, re_city, re_dist, re_company, "
               "re_contact, re_tel, re_address, re_full_address, model_id, model_name, item_id, "
               "item_name, item_count, item_price, item_attr, item_type, item_msg, item_no, "
               "employee, sender_sign, send_time, sender_remark, is_pickup, is_receipted, cargo, "
               "cargo_sku, parcel_quantity, insure_fee, is_cod, pay_method, third_pay_cust_code, "
               "actual_weight, chargeable_weight, express_type, is_insure, cod_fee, cod_card_no, "
               "standard_pack, individuality_pack, fragile_fee, other_fee, is_self_pickup, "
               "is_return_receipt, is_eleacceptance, is_policy, photo_type, "
               "is_photo_verification, is_fresh, is_fragile, is_bill, is_overweight, "
               "overweight_fee, cargo_length, cargo_width, cargo_height, cargo_volume, "
               "is_installation, installation_type, cust_field1, cust_field2, cust_field3, "
               "cust_field4, is_delete, is_shield, is_msg, is_sms, is_pwd_sign, is_std_fee, "
               "is_ind_fee, is_other_fee, warm_zone, is_double_delivery, waybill_order_flow, "
               "reserved_field2, de_country, de_postcode, de_mailbox, re_country, re_postcode, "
               "re_mailbox, tax_pay_type, tax_account, declaration_batch, item_origin, "
               "is_sign_confirm, is_declare_service, item_unit, reserved_field3, "
               "reserved_field8, reserved_field4, reserved_field5, reserved_field9, "
               "hk_remote_fee_payer, delivery_date, delivery_time, is_kej_server, "
               "is_kej_plus_server, is_freshService, isTopayPreferential, "
               "topayPreferentialCustcode")
        .split(QStringLiteral(", "));
}

// The condition of kCheckedUnsubmitted without the check mark, and with no values to bind. The
// parentheses keep the "or" together when more conditions are joined on.
DatabaseOperator::ListCondition OrderMerge::unsubmittedRows()
{
    return {QStringLiteral("(waybill_no is null or waybill_no = '') and order_status = 0"), {}};
}

// Copies all checked submitted orders with one statement or none of them. Checked unsubmitted
// orders are looked for first, and a single one refuses the whole request.
OrderMerge::CopyResult OrderMerge::copy()
{
    CopyResult result;
    const int unsubmitted =
        firstValue(m_db->query(QStringLiteral("select count(*) from order_waybill")
                                   + QLatin1String(kCheckedUnsubmitted),
                               false))
            .toInt();
    // The count handed back here is the number of orders in the way, not the number copied.
    if (unsubmitted > 0) {
        result.status = CopyResult::UnsubmittedRefused;
        result.count = unsubmitted;
        return result;
    }
    const int n =
        firstValue(m_db->query(QStringLiteral("select count(*)") + QLatin1String(kCheckedSubmitted),
                               false))
            .toInt();
    // Nothing suitable is checked: the result is returned as constructed and no transaction is
    // opened.
    if (n == 0)
        return result;

    // What a copy does not take over from its source.
    const QMap<QString, QString> replaced{
        {QStringLiteral("order_status"), QStringLiteral("0")},
        {QStringLiteral("order_id"), QStringLiteral("''")},
        {QStringLiteral("origin_code"), QStringLiteral("NULL")},
        {QStringLiteral("dest_code"), QStringLiteral("NULL")},
        {QStringLiteral("create_time"), QStringLiteral("?")},
        {QStringLiteral("de_full_address"), QStringLiteral("de_address")},
        {QStringLiteral("re_full_address"), QStringLiteral("re_address")},
        {QStringLiteral("cod_fee"), QStringLiteral("ifnull(cod_fee,'')")},
        {QStringLiteral("delivery_date"), QStringLiteral("''")},
        {QStringLiteral("delivery_time"), QStringLiteral("''")},
    };
    const QStringList columns = copyColumns();
    // A column without a replacement selects itself, so order_source stays order_source while
    // order_id becomes ''. The lookup goes through the same column list, so each expression lands
    // in its own column.
    QStringList selected;
    for (const QString &column : columns)
        selected << replaced.value(column, column);
    // The only question mark is the one for create_time, so one value is bound and all copies of a
    // run share the same creation time.
    const QString statement = QStringLiteral("insert into order_waybill(") + columns.join(QStringLiteral(", "))
                              + QStringLiteral(") select ") + selected.join(QStringLiteral(", "))
                              + QLatin1String(kCheckedSubmitted);
    // Set before writing, so a failed copy also tells how many orders it was about.
    result.count = n;
    const QSqlDatabase connection = m_db->userDatabase();
    // The copies and the gateway's time beside them are stored together; if the note fails, the
    // copies are taken back.
    const bool copied = DatabaseOperator::inTransaction(connection, [&] {
        const qint64 before = OrderGatewayTime::lastSeqId(connection);
        return m_db->execLogged(statement, {now()})
               && OrderGatewayTime::note(connection, before, GatewayClock::now());
    });
    result.status = copied ? CopyResult::Copied : CopyResult::Failed;
    return result;
}
