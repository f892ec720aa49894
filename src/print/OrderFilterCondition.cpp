/*
 * Turns the values of the order filter panel into one filter in two parallel forms: an SQL
 * condition over order_waybill with its bound values, and a JSON object of query keys. The fields
 * are taken one after another, and one that is set extends both forms, while an unset one leaves
 * both alone. The creation range is the exception, being added unconditionally. Fragments and
 * values are appended together, so the order of the values follows the order of the question marks
 * in the text.
 */
#include "OrderFilterCondition.h"

#include "platform/ChinaTime.h"

#include <QJsonArray>
#include <QStringList>

// Six significant digits turn 1234.5678 into "1234.57". The decimal sign is a point whatever the
// locale, so the text can stand in SQL as a number.
QString filterNumber(double value)
{
    return QString::number(value, 'g', 6);
}

namespace {

// Year first and fixed width, so comparing two such texts orders them by time; the between
// conditions on create_time and print_time depend on that.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The condition grows fragment by fragment, " and " between them.
struct Builder
{
    // The text and its values must stay in step: the n-th question mark takes the n-th value.
    DatabaseOperator::ListCondition c;

    // A fragment that contains "or" must bring its own parentheses, because "and" binds tighter
    // and would otherwise split it.
    void add(const QString &fragment, const QVariantList &values = {})
    {
        if (!c.sql.isEmpty())
            c.sql += QStringLiteral(" and ");
        c.sql += fragment;
        c.values += values;
    }

    // A condition on the receiver's contact data. Under masking the submitted
    // rows hold masked texts (the gateway's search decides for them), but
    // unsubmitted rows are stored as typed: they must still match.
    void addContact(bool masked, const QString &fragment, const QVariantList &values)
    {
        if (masked)
            add(QStringLiteral("(order_status > '0' or ") + fragment + QLatin1Char(')'), values);
        else
            add(fragment, values);
    }
};

// Follows a column name and takes exactly one bound value; the percent signs are joined on in SQL,
// so the value is bound as typed.
const QString kContains = QStringLiteral(" like '%' || ? || '%'");

// The address texts a province stands for: itself, and the spellings under
// which Hong Kong, Macao and Taiwan addresses are written.
QStringList provinceSpellings(const QString &province, const QString &city)
{
    QStringList out{province + city};
    // A name of at most two characters has no shorter form, so only the text itself is searched.
    if (province.size() <= 2)
        return out;
    QStringList names;
    if (province.contains(QStringLiteral("香港")))
        names = QStringList{QStringLiteral("香港特別行政區"), QStringLiteral("香港特別行政区"),
                            QStringLiteral("香港")};
    else if (province.contains(QStringLiteral("澳门")) || province.contains(QStringLiteral("澳門")))
        names = QStringList{QStringLiteral("澳門特別行政區"), QStringLiteral("澳门特別行政区"),
                            QStringLiteral("澳门"), QStringLiteral("澳門")};
    else if (province.contains(QStringLiteral("臺灣")) || province.contains(QStringLiteral("台湾")))
        names = QStringList{QStringLiteral("臺灣省"), QStringLiteral("台湾省"),
                            QStringLiteral("臺灣"), QStringLiteral("台湾")};
    else
        names = QStringList{province.left(2)};
    // With 广东省 and the city 深圳 the result is 广东省深圳 and 广东深圳, so addresses with and without the
    // suffix are found. A spelling equal to the first entry merely repeats an alternative.
    for (const QString &name : names)
        out << name + city;
    return out;
}

} // namespace

OrderFilter buildOrderFilter(const OrderFilterInput &in)
{
    Builder s;
    QJsonObject j;
    // Decides for the receiver, phone and region conditions alike whether submitted rows pass them
    // unchecked.
    const bool masked = !in.childEncrypt.isEmpty();

    if (!in.waybillNo.isEmpty()) {
        // Part of a sub-number is enough, but waybill_no must match whole. The fragment has two
        // question marks, hence the number is given twice.
        s.add(QStringLiteral(" (waybill_sub_no") + kContains
                  + QStringLiteral(" or waybill_no = ?) "),
              {in.waybillNo, in.waybillNo});
        j[QStringLiteral("waybillNos")] = QJsonArray{in.waybillNo};
    }
    if (!in.orderId.isEmpty()) {
        s.add(QStringLiteral("order_id = ?"), {in.orderId});
        j[QStringLiteral("orderIds")] = QJsonArray{in.orderId};
    }
    if (!in.receiver.isEmpty()) {
        s.addContact(masked, QStringLiteral("re_contact") + kContains, {in.receiver});
        j[QStringLiteral("reContacts")] = QJsonArray{in.receiver};
    }
    // There is no test for an unset range here: the caller must fill both ends, since an invalid
    // time formats as an empty text and would select no dated row.
    const QString from = in.createFrom.toString(kTimeFormat);
    const QString to = in.createTo.toString(kTimeFormat);
    // The gateway reads them as China time.
    j[QStringLiteral("createTime1")] = ChinaTime::text(in.createFrom);
    j[QStringLiteral("createTime2")] = ChinaTime::text(in.createTo);
    s.add(QStringLiteral("(create_time between ? and ?) "), {from, to});
    if (!in.phone.isEmpty()) {
        // Without a percent sign after the value the match is tied to the end of the number, as
        // the last digits require.
        s.addContact(masked, QStringLiteral("re_tel like '%' || ?"), {in.phone});
        j[QStringLiteral("reTels")] = QJsonArray{in.phone};
    }
    if (!in.itemName.isEmpty()) {
        s.add(QStringLiteral("item_name") + kContains, {in.itemName});
        j[QStringLiteral("itemNames")] = QJsonArray{in.itemName};
    }
    // The status is text, so "0" is a real choice and only the empty text means all.
    if (!in.orderStatus.isEmpty()) {
        j[QStringLiteral("orderStatus")] = in.orderStatus;
        s.add(QStringLiteral("order_status =? "), {in.orderStatus});
    }
    // Index 0 meets neither branch and leaves the print state open in both forms.
    if (in.printStatus == 1) {
        j[QStringLiteral("printStatus")] = QStringLiteral("0");
        s.add(QStringLiteral("print_status = 0 "));
    } else if (in.printStatus == 2) {
        j[QStringLiteral("printStatus")] = QStringLiteral("999");
        s.add(QStringLiteral("print_status > 0 "));
    }
    if (!in.orderSource.isEmpty()) {
        j[QStringLiteral("orderSource")] = in.orderSource;
        s.add(QStringLiteral("order_source =? "), {in.orderSource});
    }
    // The print range counts only when printed orders are asked for; otherwise the two times are
    // ignored.
    if (in.printStatus == 2) {
        const QString pf = in.printFrom.toString(kTimeFormat);
        const QString pt = in.printTo.toString(kTimeFormat);
        // Kept here as this machine's times; the gateway reads China time.
        j[QStringLiteral("printTime1")] = ChinaTime::text(in.printFrom);
        j[QStringLiteral("printTime2")] = ChinaTime::text(in.printTo);
        s.add(QStringLiteral("print_time between ? and ?"), {pf, pt});
    }
    // The item "2" stands for more than one parcel and becomes "parcel_quantity >1", while "1"
    // becomes "parcel_quantity = 1". The toInt() lets nothing but a number into the text.
    if (!in.parcelCount.isEmpty()) {
        j[QStringLiteral("parcelQuantity")] = in.parcelCount;
        if (in.parcelCount == QLatin1String("2"))
            s.add(QStringLiteral("parcel_quantity %1 ").arg(QStringLiteral(">1")));
        else
            s.add(QStringLiteral("parcel_quantity = %1 ").arg(in.parcelCount.toInt()));
    }
    if (!in.service.isEmpty()) {
        if (in.service == QLatin1String("1")) {
            j[QStringLiteral("isInsure")] = QStringLiteral("1");
            s.add(QStringLiteral("is_insure = %1 ").arg(1));
        } else if (in.service == QLatin1String("2")) {
            j[QStringLiteral("isCod")] = QStringLiteral("1");
            s.add(QStringLiteral("is_cod = %1 ").arg(1));
        } else if (in.service == QLatin1String("3")) {
            j[QStringLiteral("isReturnReceipt")] = QStringLiteral("1");
            s.add(QStringLiteral("is_return_receipt = %1 ").arg(1));
        }
    }
    // Two zeros mean no weight filter; 0 and 2.5 give "between 0 and 2.5". The cast makes the
    // stored weight compare as a number, since as text "10.000" would sort before "9.000".
    if (in.weightFrom != 0 || in.weightTo != 0) {
        j[QStringLiteral("actualWeightBegin")] = in.weightFrom;
        j[QStringLiteral("actualWeightEnd")] = in.weightTo;
        s.add(QStringLiteral("cast(actual_weight as decimal(10,3)) between ")
              + filterNumber(in.weightFrom) + QStringLiteral(" and ") + filterNumber(in.weightTo));
    }
    if (in.regionGroup || !in.city.isEmpty()) {
        QStringList alternatives;
        QVariantList values;
        QJsonArray addresses;
        if (in.regionGroup) {
            // Splitting an empty text still yields one empty entry, so the list of alternatives
            // cannot end up empty and first() or the join has something to work on.
            const QStringList provinces = in.regionProvinces.split(QLatin1Char('+'));
            for (const QString &province : provinces) {
                // Overseas orders are recognised by their flow, not by address text. This
                // alternative has no question mark, so no value may be appended for it.
                if (province.contains(QStringLiteral("海外"))) {
                    alternatives << QStringLiteral("waybill_order_flow > 1");
                    j[QStringLiteral("orderType")] = 2;
                    continue;
                }
                for (const QString &text : provinceSpellings(province, in.city)) {
                    alternatives << QStringLiteral("re_address") + kContains;
                    values << text;
                    addresses.append(text);
                }
            }
        } else {
            alternatives << QStringLiteral("re_address") + kContains;
            values << in.city;
            addresses.append(in.city);
        }
        // The group's alternatives are joined with "or" and need the parentheses; a city alone is
        // a single comparison and does not.
        if (in.regionGroup)
            s.addContact(masked,
                         QLatin1Char('(') + alternatives.join(QStringLiteral(" or "))
                             + QLatin1Char(')'),
                         values);
        else
            s.addContact(masked, alternatives.first(), values);
        // A group of overseas alone collects no address text, and the key is then left out.
        if (!addresses.isEmpty())
            j[QStringLiteral("reAddresss")] = addresses;
    }
    return OrderFilter{s.c, j};
}
