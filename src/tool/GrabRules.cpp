/*
 * Reads the grab rules out of a service reply, writes the body of a sync request and turns the
 * panel's plain values into an SQL condition. parse keeps the codes of a rule with a template as
 * one text, "client,template", which syncBody and panelCode split at the first comma.
 * buildGrabFilter and addProvinceGroup append to one ListCondition and must keep its two halves in
 * step: for each "?" added to the SQL, a value is added in the same order.
 */
#include "GrabRules.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "platform/ChinaTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

QString textOf(const QJsonObject &o, const char *key)
{
    return jsonText(o.value(QLatin1String(key)));
}

// The clause of one province group: each part by its name and its first two
// characters, Hong Kong, Macao and Taiwan also by their country code, "海外"
// as the flow (above 1 for the receiver, above 0 for the sender).
void addProvinceGroup(DatabaseOperator::ListCondition &c, const QString &provinces, bool receiver)
{
    const QString province =
        receiver ? QStringLiteral("re_province") : QStringLiteral("de_province");
    const QString country = receiver ? QStringLiteral("re_country") : QStringLiteral("de_country");
    QStringList alternatives;
    // For the receiver, "广东省+海外" becomes " and (re_province like ? or re_province like ? or
    // waybill_order_flow > 1)", bound to "%广东省%" and "%广东%".
    for (const QString &part : provinces.split(QLatin1Char('+'))) {
        if (part.contains(QStringLiteral("海外"))) {
            alternatives << (receiver ? QStringLiteral("waybill_order_flow > 1")
                                      : QStringLiteral("waybill_order_flow > 0"));
            continue;
        }
        alternatives << province + QStringLiteral(" like ?");
        c.values << QStringLiteral("%") + part + QStringLiteral("%");
        // For a name this short, its first two characters would only repeat the condition just
        // added.
        if (part.size() <= 2)
            continue;
        QString code;
        if (part.contains(QStringLiteral("香港")))
            code = QStringLiteral("HK");
        else if (part.contains(QStringLiteral("澳门")) || part.contains(QStringLiteral("澳門")))
            code = QStringLiteral("MO");
        else if (part.contains(QStringLiteral("臺灣")) || part.contains(QStringLiteral("台湾")))
            code = QStringLiteral("TW");
        // The country code replaces the match on two characters: "香港特别行政区" is sought by its full
        // name or by the country "HK".
        if (!code.isEmpty()) {
            alternatives << country + QStringLiteral(" = ?");
            c.values << code;
        } else {
            alternatives << province + QStringLiteral(" like ?");
            c.values << QStringLiteral("%") + part.left(2) + QStringLiteral("%");
        }
    }
    // The parentheses hold the alternatives together; without them an "or" would bypass the other
    // "and" clauses of the filter.
    c.sql +=
        QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

GrabRuleMap GrabRules::parse(const QJsonObject &reply)
{
    GrabRuleMap rules;
    for (const QJsonValue &v : reply.value(QStringLiteral("obj")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = textOf(o, "catchName");
        GrabRule rule;
        rule.code = textOf(o, "clientCode");
        rule.kind = 1;
        if (rule.code.isEmpty()) {
            rule.kind = 0;
            rule.code = textOf(o, "customerCode");
        }
        const QString templ = textOf(o, "templateCode");
        // A template decides the kind whichever code was found before: client "C1" with template
        // "T9" gives kind 2 and the code "C1,T9".
        if (!templ.isEmpty()) {
            rule.kind = 2;
            rule.code += QLatin1Char(',') + templ;
        }
        if (!name.isEmpty() && !rule.code.isEmpty())
            rules.insert(name, rule);
    }
    return rules;
}

QByteArray GrabRules::syncBody(const QDateTime &start, const QDateTime &end,
                               const GrabRuleMap &rules, const QString &ruleName,
                               const QString &code)
{
    // The service reads them as China time.
    QJsonObject body{{"startTime", ChinaTime::text(start, kDateTimeFormat)},
                     {"endTime", ChinaTime::text(end, kDateTimeFormat)}};
    // The map supplies only the kind; the codes sent come from the code argument. For a kind 2
    // rule that must be the full "client,template" text, not the shorter one from panelCode.
    const auto it = rules.constFind(ruleName);
    if (it != rules.constEnd()) {
        switch (it->kind) {
        case 0:
            body.insert(QStringLiteral("customCode"), code);
            break;
        case 1:
            body.insert(QStringLiteral("clientCode"), code);
            break;
        default:
            // "C1,T9" is sent as clientCode "C1" and templateCode "T9"; further commas would stay
            // in the template part.
            body.insert(QStringLiteral("clientCode"), code.section(QLatin1Char(','), 0, 0));
            body.insert(QStringLiteral("templateCode"), code.section(QLatin1Char(','), 1));
            break;
        }
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString GrabRules::panelCode(const GrabRule &rule)
{
    return rule.kind == 2 ? rule.code.section(QLatin1Char(','), 1) : rule.code;
}

DatabaseOperator::ListCondition buildGrabFilter(const GrabFilterInput &in)
{
    DatabaseOperator::ListCondition c;
    // The one clause without a leading "and", so it has to come first. It is added for every input
    // and includes both end times.
    c.sql = QStringLiteral("commit_time between ? and ?");
    c.values << in.from.toString(kDateTimeFormat) << in.to.toString(kDateTimeFormat);
    if (!in.ruleCode.isEmpty()) {
        // The panel's code does not tell which sort of code it is, so it is compared with four
        // columns and bound four times.
        c.sql +=
            QStringLiteral(" and (customer_code = ? or reserved_field1 = ? or template_code = ? "
                           "or third_pay_cust_code = ?)");
        c.values << in.ruleCode << in.ruleCode << in.ruleCode << in.ruleCode;
    }
    static const char *const printed[] = {" and print_status >= 0", " and print_status = 0",
                                          " and print_status > 0"};
    // qBound keeps the index inside the array: 5 counts as 2, and -1 as 0.
    c.sql += QLatin1String(printed[qBound(0, in.printStatus, 2)]);
    if (in.receiverGroup)
        addProvinceGroup(c, in.receiverProvinces, true);
    if (in.senderGroup)
        addProvinceGroup(c, in.senderProvinces, false);
    const std::pair<const char *, const QString *> texts[] = {
        {"de_contact", &in.senderName}, {"re_contact", &in.receiverName},
        {"re_tel", &in.receiverPhone},  {"re_city", &in.receiverCity},
        {"de_city", &in.senderCity},    {"item_name", &in.itemName}};
    for (const auto &text : texts) {
        // simplified() trims the ends and joins inner blanks, so "  a   b " is sought as "%a b%"
        // and a field of blanks adds no clause.
        const QString t = text.second->simplified();
        if (t.isEmpty())
            continue;
        c.sql += QStringLiteral(" and %1 like ?").arg(QLatin1String(text.first));
        c.values << QStringLiteral("%") + t + QStringLiteral("%");
    }
    // Unlike the print status, a number other than 1 or 2 adds nothing here.
    if (in.parcels == 1)
        c.sql += QStringLiteral(" and parcel_quantity = 1");
    else if (in.parcels == 2)
        c.sql += QStringLiteral(" and parcel_quantity > 1");
    if (!in.businessType.isEmpty()) {
        c.sql += QStringLiteral(" and express_type = ?");
        c.values << in.businessType;
    }
    if (!in.payMethod.isEmpty()) {
        c.sql += QStringLiteral(" and pay_method = ?");
        c.values << in.payMethod;
    }
    if (!in.orderStatus.isEmpty()) {
        c.sql += QStringLiteral(" and order_status = ?");
        c.values << in.orderStatus;
    }
    return c;
}
