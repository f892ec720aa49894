/*
 * Carries one order between an OrderRecord and a row of the order table, in both directions, and
 * stores an edited record. writeRecordToRow and recordFromRow mirror each other column by column,
 * so a column changed in one usually has to change in the other. Goods lines are folded into
 * comma-joined cells, and the order flow decides which switch columns the flag bits stand for.
 * storeRecordInRow wraps the writing in a transaction, takes the edits back on failure and then
 * reads the rows again. The two search functions turn a seq_id or a check mark into a row number.
 */
#include "OrderRowConversion.h"

#include "SqlTableModel.h"

#include "common/ClientLog.h"
#include "database/OrderRecord.h"

#include <QBitArray>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Columns of the service switches of a mainland order, by bit of
// OrderServiceRecord::flags.
const char *const kMainlandFlagColumns[OrderServiceRecord::FlagCount] = {
    "is_cod",
    "is_insure",
    "is_return_receipt",
    "is_timing_delivery",
    "is_self_pickup",
    "is_eleacceptance",
    "is_policy",
    "is_bill",
    "is_photo_verification",
    "is_fragile",
    "is_installation",
    "is_pwd_sign",
    "is_std_fee",
    "is_ind_fee",
    "is_other_fee",
    "is_overweight",
    "is_double_delivery",
};

// Hong Kong/Macao/Taiwan and international orders use four switches.
struct FlagColumn
{
    // Index into OrderServiceRecord::flags.
    int bit;
    const char *column;
};
// The same bit means different things by flow: bit 2 is is_return_receipt for a mainland order but
// is_insure here, and bit 4 is is_self_pickup there but is_return_receipt here. Flags must
// therefore be read and written with the table of the record's own flow.
const FlagColumn kOtherFlagColumns[] = {
    {0, "is_cod"},
    {4, "is_return_receipt"},
    {2, "is_insure"},
    {3, "is_sign_confirm"},
};

// Sets cells of one row by column name, as edits in the model; it submits nothing itself.
class RowWriter
{
public:
    RowWriter(SqlTableModel *model, int row) : m_model(model), m_row(row) {}
    void set(const char *column, const QVariant &value) { set(QLatin1String(column), value); }
    void set(const QByteArray &column, const QVariant &value)
    {
        set(QLatin1String(column.constData()), value);
    }
    void set(QLatin1String column, const QVariant &value)
    {
        // Found by name, so the column order of the table does not matter; a column the model does
        // not have is skipped.
        const int c = m_model->record().indexOf(column);
        if (c >= 0)
            m_model->setData(m_model->index(m_row, c), value, Qt::EditRole);
    }

private:
    SqlTableModel *m_model;
    int m_row;
};

// Reads cells of one row by column name in two ways. The display text may differ from what is
// stored, so switches and values that are calculated with go through stored(). A column that is
// not there reads as empty text or an invalid value, which converts to 0 or false.
class RowReader
{
public:
    RowReader(const SqlTableModel *model, int row) : m_model(model), m_row(row) {}
    // The cell as the list shows it.
    QString shown(const char *column) const
    {
        const int c = m_model->record().indexOf(QLatin1String(column));
        return c < 0 ? QString() : m_model->index(m_row, c).data(Qt::DisplayRole).toString();
    }
    // The stored (or edited) value.
    QVariant stored(const char *column) const
    {
        return m_model->record(m_row).value(QLatin1String(column));
    }

private:
    const SqlTableModel *m_model;
    int m_row;
};

// Empty or non-numeric text gives 0, so the fee columns written through it receive a number in
// every case.
double number(const QString &text)
{
    return text.toDouble();
}

// "12.5" becomes "12.50"; an empty value becomes "0.00", unlike measure(), which leaves it empty.
QString twoDecimals(const QVariant &value)
{
    return QString::number(value.toString().toDouble(), 'f', 2);
}

// "12.5" becomes "12.500". Empty stays empty, so a size that was not entered does not turn into a
// zero.
QString measure(const QVariant &value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QString() : QString::number(text.toDouble(), 'f', 3);
}

QString joined(QStringList parts)
{
    return parts.join(QLatin1Char(','));
}

} // namespace

namespace OrderRowConversion {

// Fills the row's cells from the record without submitting them; storeRecordInRow does that. A
// record lacking sender, receiver or service leaves the row untouched, as all three are
// dereferenced below.
void writeRecordToRow(SqlTableModel *model, int row, const OrderRecord &record)
{
    if (!model || !record.sender || !record.receiver || !record.service)
        return;
    RowWriter w(model, row);
    const OrderServiceRecord &s = *record.service;

    w.set("select_status", record.selectStatus);
    w.set("order_status", record.orderStatus);
    w.set("order_source", record.orderSource);
    w.set("order_id", record.orderId);
    w.set("waybill_order_flow", record.waybillOrderFlow);
    w.set("item_msg", record.itemMsg);
    w.set("nqpRemark", record.nqpRemark);
    w.set("hk_remote_fee_payer", record.hkRemoteFeePayer);

    // Both addresses have the same eleven columns apart from the prefix: "contact" goes to
    // de_contact for the sender and re_contact for the receiver. Tax and certificate numbers have
    // no such pair and go to reserved fields after the two calls.
    const auto address = [&](const OrderAddressRecord &a, const char *prefix) {
        const auto col = [&](const char *name) { return QByteArray(prefix) + name; };
        w.set(col("contact"), a.contact);
        w.set(col("province"), a.province);
        w.set(col("city"), a.city);
        w.set(col("dist"), a.district);
        w.set(col("company"), a.company);
        w.set(col("tel"), a.tel);
        w.set(col("address"), a.address);
        w.set(col("full_address"), a.fullAddress);
        w.set(col("postcode"), a.postCode);
        w.set(col("mailbox"), a.mail);
        w.set(col("country"), a.country);
    };
    address(*record.sender, "de_");
    address(*record.receiver, "re_");
    w.set("reserved_field4", record.sender->taxNo);
    w.set("reserved_field5", record.receiver->taxNo);
    w.set("reserved_field6", record.receiver->certType);
    w.set("reserved_field7", record.receiver->certNo);

    // Parallel lists: entry i of each filled list belongs to the same goods line. Two lines "Cup"
    // with count 2 and "Pen" with count 5 are stored as item_name "Cup,Pen" and item_count "2,5".
    // A null line is skipped for all lists at once, which keeps the positions aligned.
    QStringList names, ids, attrs, counts, prices, numbers, units;
    const bool overseas = record.waybillOrderFlow == 1 || record.waybillOrderFlow == 2;
    for (const auto &line : record.goods) {
        if (!line)
            continue;
        names << line->name;
        ids << line->code;
        attrs << line->attribute;
        counts << line->count;
        prices << line->price;
        // Flows 1 and 2 carry a unit, the others a goods number. The list that stays empty is
        // still written below, so the column not in use is cleared when an existing row is
        // overwritten.
        if (overseas)
            units << line->unit;
        else
            numbers << line->goodsNo;
    }
    w.set("item_name", joined(names));
    w.set("item_id", joined(ids));
    w.set("item_attr", joined(attrs));
    w.set("item_count", joined(counts));
    w.set("item_price", joined(prices));
    w.set("item_no", joined(numbers));
    w.set("item_unit", joined(units));

    w.set("parcel_quantity", s.parcelCount);
    w.set("pay_method", s.payMethod);
    w.set("actual_weight", s.weight);
    w.set("express_type", s.expressType);
    w.set("sender_remark", s.remark);
    w.set("cod_fee", s.codAmount);
    w.set("cod_card_no", s.codCard);
    w.set("insure_fee", s.insuredAmount);
    // The overweight, fragile, packing and other fees are written as numbers; cod_fee and
    // insure_fee are passed on as the record holds them.
    w.set("overweight_fee", number(s.exceedFee));
    w.set("delivery_date", s.timedDate);
    w.set("delivery_time", s.timedTime);
    w.set("fragile_fee", number(s.fragileFee));
    w.set("standard_pack", number(s.stdPackFee));
    w.set("individuality_pack", number(s.indPackFee));
    w.set("other_fee", number(s.otherFee));
    w.set("cargo_length", s.length);
    w.set("cargo_width", s.width);
    w.set("cargo_height", s.height);
    w.set("cargo_volume", s.cargoVolume);
    w.set("cust_field1", s.custField1);
    w.set("cust_field2", s.custField2);
    w.set("cust_field3", s.custField3);
    w.set("cust_field4", s.custField4);
    w.set("reserved_field3", s.custField5);

    // The one payCard field goes to the column its pay method uses, and the other column is
    // blanked so that a card from an earlier choice does not remain. For any other method neither
    // column is written. recordFromRow picks the column by the same two codes.
    if (s.payMethod == QLatin1String("4")) {
        w.set("third_pay_cust_code", s.payCard);
        w.set("customer_code", QString());
    } else if (s.payMethod == QLatin1String("1")) {
        w.set("customer_code", s.payCard);
        w.set("third_pay_cust_code", QString());
    }

    // The size check lets a shorter or empty flags array count as switched off; testBit() must not
    // be given an index beyond the array.
    const auto bit = [&](int i) { return i < s.flags.size() && s.flags.testBit(i) ? 1 : 0; };
    // Flow 0 writes the full set of switches and the five mainland extras. Any other flow writes
    // its four switches and leaves the remaining switch columns as they are in the row.
    if (record.waybillOrderFlow == 0) {
        for (int i = 0; i < OrderServiceRecord::FlagCount; ++i)
            w.set(kMainlandFlagColumns[i], bit(i));
        w.set("is_kej_server", s.kejBasic == QLatin1String("true") ? 1 : 0);
        w.set("is_kej_plus_server", s.kejPlus == QLatin1String("true") ? 1 : 0);
        w.set("is_freshService", s.freshService ? 1 : 0);
        w.set("isTopayPreferential", s.topayPreferential ? 1 : 0);
        w.set("topayPreferentialCustcode", s.topayPreferentialCustcode);
    } else {
        for (const FlagColumn &f : kOtherFlagColumns)
            w.set(f.column, bit(f.bit));
    }

    w.set("warm_zone", s.warmZone);
    w.set("item_origin", s.itemOrigin);
    w.set("reserved_field2", s.currency);
    w.set("tax_pay_type", s.taxPayType);
    w.set("tax_account", s.taxAccount);
    w.set("declaration_batch", s.declarationBatch);
    w.set("reserved_field8", s.podModelAddress);
    w.set("reserved_field9", s.customsService);
}

// Builds a record from a row, the reverse of writeRecordToRow. A missing model or a row out of
// range gives the fresh record from createComplete(), not null. select_status, order_status,
// order_source and item_msg are not read, so those fields keep what createComplete() gave them.
std::unique_ptr<OrderRecord> recordFromRow(const SqlTableModel *model, int row)
{
    auto record = OrderRecord::createComplete();
    if (!model || row < 0 || row >= model->rowCount())
        return record;
    const RowReader r(model, row);

    record->orderId = r.shown("order_id");

    OrderAddressRecord &de = *record->sender;
    de.contact = r.shown("de_contact");
    de.province = r.shown("de_province");
    de.city = r.shown("de_city");
    de.district = r.shown("de_dist");
    de.company = r.shown("de_company");
    de.tel = r.shown("de_tel");
    de.address = r.shown("de_address");
    de.fullAddress = r.shown("de_full_address");
    de.postCode = r.stored("de_postcode").toString();
    de.mail = r.stored("de_mailbox").toString();
    de.country = r.stored("de_country").toString();
    de.taxNo = r.stored("reserved_field4").toString();

    OrderAddressRecord &re = *record->receiver;
    re.contact = r.shown("re_contact");
    re.tel = r.shown("re_tel");
    re.province = r.shown("re_province");
    re.city = r.shown("re_city");
    re.district = r.shown("re_dist");
    re.company = r.shown("re_company");
    re.address = r.shown("re_address");
    re.fullAddress = r.shown("re_full_address");
    re.postCode = r.stored("re_postcode").toString();
    re.mail = r.stored("re_mailbox").toString();
    re.country = r.stored("re_country").toString();
    re.taxNo = r.stored("reserved_field5").toString();
    re.certType = r.stored("reserved_field6").toString();
    re.certNo = r.stored("reserved_field7").toString();

    // Splitting an empty text gives one empty part, so a row without item names still yields one
    // blank goods line.
    const QStringList names = r.shown("item_name").split(QLatin1Char(','));
    const QStringList ids = r.shown("item_id").split(QLatin1Char(','));
    const QStringList attrs = r.shown("item_attr").split(QLatin1Char(','));
    const QStringList counts = r.shown("item_count").split(QLatin1Char(','));
    const QStringList prices = r.shown("item_price").split(QLatin1Char(','));
    const QStringList numbers = r.shown("item_no").split(QLatin1Char(','));
    const QStringList units = r.shown("item_unit").split(QLatin1Char(','));
    // The names decide how many goods lines there are. value(i) gives empty text past the end of a
    // shorter list: names "Cup,Pen" with counts "2" make a second line "Pen" without a count.
    // Entries beyond the last name are dropped.
    for (int i = 0; i < names.size(); ++i) {
        auto line = std::make_unique<OrderGoodsRecord>();
        line->name = names.at(i);
        line->code = ids.value(i);
        line->attribute = attrs.value(i);
        line->count = counts.value(i);
        line->price = prices.value(i);
        line->goodsNo = numbers.value(i);
        line->unit = units.value(i);
        record->goods.push_back(std::move(line));
    }

    OrderServiceRecord &s = *record->service;
    s.parcelCount = r.shown("parcel_quantity");
    s.payMethod = r.stored("pay_method").toString();
    s.weight = r.shown("actual_weight");
    // Passing through int normalises the code; an empty or non-numeric cell becomes "0".
    s.expressType = QString::number(r.stored("express_type").toInt());
    s.remark = r.shown("sender_remark");
    s.codAmount = twoDecimals(r.shown("cod_fee"));
    s.codCard = r.shown("cod_card_no");
    s.insuredAmount = twoDecimals(r.shown("insure_fee"));
    s.exceedFee = twoDecimals(r.stored("overweight_fee"));
    s.timedDate = r.shown("delivery_date");
    s.timedTime = r.shown("delivery_time");
    s.fragileFee = twoDecimals(r.stored("fragile_fee"));
    s.stdPackFee = twoDecimals(r.stored("standard_pack"));
    s.indPackFee = twoDecimals(r.stored("individuality_pack"));
    s.otherFee = twoDecimals(r.stored("other_fee"));
    s.length = measure(r.stored("cargo_length"));
    s.width = measure(r.stored("cargo_width"));
    s.height = measure(r.stored("cargo_height"));
    s.cargoVolume = measure(r.stored("cargo_volume"));
    s.custField1 = r.shown("cust_field1");
    s.custField2 = r.shown("cust_field2");
    s.custField3 = r.shown("cust_field3");
    s.custField4 = r.shown("cust_field4");
    s.custField5 = r.shown("reserved_field3");

    // Must follow the reading of payMethod, which tells the column the card was stored in. For
    // other methods payCard stays as it was created.
    if (s.payMethod == QLatin1String("1"))
        s.payCard = r.shown("customer_code");
    else if (s.payMethod == QLatin1String("4"))
        s.payCard = r.shown("third_pay_cust_code");

    // Has to be known before the flags are read, since it selects the column table. Text that is
    // no number gives 0, the mainland flow.
    record->waybillOrderFlow = r.shown("waybill_order_flow").toInt();
    record->hkRemoteFeePayer = r.shown("hk_remote_fee_payer").toInt();

    // Starts with every bit off. For a flow other than 0 only bits 0, 2, 3 and 4 can be switched
    // on.
    QBitArray flags(OrderServiceRecord::FlagCount);
    if (record->waybillOrderFlow == 0) {
        for (int i = 0; i < OrderServiceRecord::FlagCount; ++i)
            flags.setBit(i, r.stored(kMainlandFlagColumns[i]).toBool());
        s.freshService = r.stored("is_freshService").toBool();
        s.topayPreferential = r.stored("isTopayPreferential").toBool();
        s.topayPreferentialCustcode = r.shown("topayPreferentialCustcode");
    } else {
        for (const FlagColumn &f : kOtherFlagColumns)
            flags.setBit(f.bit, r.stored(f.column).toBool());
    }
    // The stored flags (1 is on), never the 是/否 the list shows for them.
    const auto on = [&](const char *column) {
        // The record holds these two switches as text, and writeRecordToRow stores 1 only for
        // exactly "true".
        return r.stored(column).toInt() == 1 ? QStringLiteral("true")
                                              : QStringLiteral("false");
    };
    s.kejBasic = on("is_kej_server");
    s.kejPlus = on("is_kej_plus_server");
    s.warmZone = r.shown("warm_zone");
    record->nqpRemark = r.shown("nqpRemark");
    s.flags = flags;

    s.itemOrigin = r.stored("item_origin").toString();
    s.currency = r.stored("reserved_field2").toString();
    s.taxPayType = r.stored("tax_pay_type").toString();
    s.taxAccount = r.stored("tax_account").toString();
    s.declarationBatch = r.stored("declaration_batch").toString();
    s.podModelAddress = r.stored("reserved_field8").toString();
    s.customsService = r.stored("reserved_field9").toString();
    return record;
}

// Row of the first match among the rows the model holds, or -1 without a model or a match. Row
// numbers can change with each select, so a seq_id is the lasting way to refer to an order.
int rowOfSeqId(const SqlTableModel *model, int seqId)
{
    if (!model)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->record(row).value(QStringLiteral("seq_id")).toInt() == seqId)
            return row;
    return -1;
}

// The topmost checked row, or -1 when nothing is checked or there is no model.
int firstCheckedRow(const SqlTableModel *model)
{
    if (!model)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->isRowChecked(row))
            return row;
    return -1;
}

// Writes the record into the row and commits it, returning whether the commit succeeded. With no
// model or a row out of range it returns false at once, without a log line and without touching
// *error.
bool storeRecordInRow(SqlTableModel *model, int row, const OrderRecord &record, QString *error)
{
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    writeRecordToRow(model, row, record);
    // A copy of the handle to the same connection, so the transaction begun on it also covers the
    // statements of submitAll().
    QSqlDatabase db = model->database();
    const bool begun = db.transaction();
    // Evaluated left to right: nothing is submitted unless the transaction began, and nothing is
    // committed unless every edit was accepted.
    const bool stored = begun && model->submitAll() && db.commit();
    if (!stored) {
        // Taken before the rollback and revertAll(), which may replace the last error. The model's
        // text comes first; when it is empty, as after a failed begin or commit, the connection's
        // own error is used.
        QString reason = model->lastError().databaseText();
        if (reason.isEmpty())
            reason = db.lastError().text();
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                   QStringLiteral("本地数据更新失败: ") + reason);
        if (begun)
            db.rollback();
        if (error)
            *error = reason;
        // Drops the pending edits; otherwise they would stay in the model and could go out with
        // the next submitAll().
        model->revertAll();
    }
    // The rows the model showed, read again (the page a paged model shows):
    // not the whole table for a page, whose select would keep a read of the
    // file open while the writes that follow run.
    model->select();
    // Decided before the select. After it the order may sit in another row, and rowOfSeqId finds
    // it again.
    return stored;
}

} // namespace OrderRowConversion
