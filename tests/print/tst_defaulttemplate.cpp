// The default-template codec: every key of the three sets lands in its own
// record field and comes back unchanged, the goods text splits as it always
// did, and only the exact flag texts switch a flag on.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSupport.h"

#include "database/OrderRecord.h"
#include "print/orderform/DefaultTemplate.h"

using namespace DefaultTemplate;

namespace {

// The record field a key carries, named "s.<field>", "r.<field>", "v.<field>"
// (service) or "bit<N>"; written out here from the template's description so
// that a swapped pair of keys in the codec shows.
QString fieldText(const OrderRecord &rec, const QString &name)
{
    // All three parts are dereferenced unchecked, so the record must be complete, as one from
    // createComplete or a successful readTemplate is expected to be.
    const OrderAddressRecord &s = *rec.sender;
    const OrderAddressRecord &r = *rec.receiver;
    const OrderServiceRecord &v = *rec.service;
    // The digits after "bit" are the index: "bit16" gives testBit(16). Flags are returned as "on"
    // or "off" so that they compare as text like the other fields.
    if (name.startsWith("bit"))
        return v.flags.testBit(name.mid(3).toInt()) ? "on" : "off";
    const QHash<QString, QString> all{
        {"s.contact", s.contact}, {"s.address", s.address}, {"s.tel", s.tel},
        {"s.company", s.company}, {"s.countryText", s.countryText}, {"s.taxNo", s.taxNo},
        {"s.postCode", s.postCode}, {"s.mail", s.mail},
        {"r.contact", r.contact}, {"r.address", r.address}, {"r.tel", r.tel},
        {"r.company", r.company}, {"r.countryText", r.countryText}, {"r.taxNo", r.taxNo},
        {"r.certType", r.certType}, {"r.certNo", r.certNo}, {"r.postCode", r.postCode},
        {"r.mail", r.mail},
        {"v.remark", v.remark}, {"v.parcelCount", v.parcelCount}, {"v.expressType", v.expressType},
        {"v.payMethod", v.payMethod}, {"v.payCard", v.payCard}, {"v.length", v.length},
        {"v.width", v.width}, {"v.height", v.height}, {"v.cargoVolume", v.cargoVolume},
        {"v.weight", v.weight}, {"v.orderNo", v.orderNo}, {"v.kejBasic", v.kejBasic},
        {"v.kejPlus", v.kejPlus}, {"v.codAmount", v.codAmount}, {"v.codCard", v.codCard},
        {"v.insuredAmount", v.insuredAmount}, {"v.exceedFee", v.exceedFee},
        {"v.timedDate", v.timedDate}, {"v.timedTime", v.timedTime},
        {"v.fragileFee", v.fragileFee}, {"v.stdPackFee", v.stdPackFee},
        {"v.indPackFee", v.indPackFee}, {"v.custField1", v.custField1},
        {"v.custField2", v.custField2}, {"v.custField3", v.custField3},
        {"v.custField4", v.custField4}, {"v.custField5", v.custField5},
        {"v.warmZone", v.warmZone}, {"v.freshService", v.freshService ? "on" : "off"},
        {"v.topayPreferential", v.topayPreferential ? "on" : "off"},
        {"v.topayPreferentialCustcode", v.topayPreferentialCustcode},
        {"v.itemOrigin", v.itemOrigin}, {"v.currency", v.currency},
        {"v.taxPayType", v.taxPayType}, {"v.taxAccount", v.taxAccount},
        {"v.declarationBatch", v.declarationBatch}, {"v.customsService", v.customsService},
    };
    // An unknown name returns a text that matches no expected value, so a misspelt entry in the
    // tables fails visibly. An empty string would pass wherever an empty field is expected.
    return all.value(name, QStringLiteral("<unknown field %1>").arg(name));
}

// The keys are the stored format and must be spelt exactly so, including "payMothed" and the mixed
// capitals of "kejplus" and "DeliveryAmount". Correcting one here would make the test look for a
// key that the templates do not have.
const QList<QPair<QString, QString>> kDomesticMap{
    {"senderName", "s.contact"}, {"senderAddress", "s.address"}, {"senderTel", "s.tel"},
    {"senderCompany", "s.company"}, {"senderContent", "v.remark"},
    {"receiverName", "r.contact"}, {"receiverAddress", "r.address"}, {"receiverTel", "r.tel"},
    {"receiverCompany", "r.company"}, {"count", "v.parcelCount"}, {"express", "v.expressType"},
    {"payMothed", "v.payMethod"}, {"payCard", "v.payCard"}, {"length", "v.length"},
    {"width", "v.width"}, {"height", "v.height"}, {"cargoVolume", "v.cargoVolume"},
    {"weight", "v.weight"}, {"orderNo", "v.orderNo"}, {"kej", "v.kejBasic"},
    {"kejplus", "v.kejPlus"}, {"DeliveryAmount", "v.codAmount"}, {"DeliveryCard", "v.codCard"},
    {"InsuredAmount", "v.insuredAmount"}, {"ExceedFee", "v.exceedFee"},
    {"TimerSendDate", "v.timedDate"}, {"TimerSendTime", "v.timedTime"},
    {"FragileFee", "v.fragileFee"}, {"StdPackFee", "v.stdPackFee"},
    {"IndPackFee", "v.indPackFee"}, {"field1", "v.custField1"}, {"field2", "v.custField2"},
    {"field3", "v.custField3"}, {"field4", "v.custField4"}, {"field5", "v.custField5"},
    {"warmZone", "v.warmZone"}, {"topayPreferentialCustcode", "v.topayPreferentialCustcode"},
};

// The position in this list is the bit number: isDelivery is 0, isSignBack 2 and
// specialDeliveryTypeCode 16. An entry inserted in the middle would shift all those after it, so
// the order must follow the record's flags.
const QStringList kDomesticFlags{"isDelivery",     "isInsured",  "isSignBack",     "isTimerSend",
                                 "isSelfPick",     "isElecCheck", "isPolicySend",  "isBillTransfer",
                                 "isPhotoCheck",   "isFragile",  "isInstallation", "isPwdSign",
                                 "isStdPack",      "isIndPack",  "isOtherFee",     "isExceed",
                                 "specialDeliveryTypeCode"};

// Hmt and international text keys without prefix (post codes and mailboxes apart).
const QList<QPair<QString, QString>> kAbroadMap{
    {"senderName", "s.contact"}, {"senderAddress", "s.address"}, {"senderTel", "s.tel"},
    {"senderCompany", "s.company"}, {"senderCountry", "s.countryText"},
    {"senderCommonCode", "s.taxNo"}, {"receiverName", "r.contact"},
    {"receiverAddress", "r.address"}, {"receiverTel", "r.tel"}, {"receiverCompany", "r.company"},
    {"receiverCountry", "r.countryText"}, {"receiverCommonCode", "r.taxNo"},
    {"receiverIdType", "r.certType"}, {"receiverPersonalID", "r.certNo"},
    {"count", "v.parcelCount"}, {"express", "v.expressType"}, {"payMothed", "v.payMethod"},
    {"payCard", "v.payCard"}, {"length", "v.length"}, {"width", "v.width"},
    {"height", "v.height"}, {"cargoVolume", "v.cargoVolume"}, {"weight", "v.weight"},
    {"orderNo", "v.orderNo"}, {"goodsOrigin", "v.itemOrigin"}, {"goodsCurrency", "v.currency"},
    {"taxPayType", "v.taxPayType"}, {"taxAccount", "v.taxAccount"},
    {"pgBatchNo", "v.declarationBatch"}, {"insuredAmount", "v.insuredAmount"},
    {"deliveryCard", "v.codCard"}, {"cashOnDelivery", "v.codAmount"}, {"content", "v.remark"},
    {"warmZone", "v.warmZone"},
};

// The bits are written out because they follow no order and bit 1 has no key. They also differ
// from the mainland's: signBack is bit 4 here, while isSignBack is bit 2 there.
const QList<QPair<QString, int>> kAbroadFlags{
    {"collectionMoney", 0}, {"signBack", 4}, {"insurancePrice", 2}, {"signCofirm", 3}};

// Every (key, field) of a set: text keys, flag keys as "bit<N>".
QList<QPair<QString, QString>> mapOf(Set set)
{
    // The goods text and the two "1"/"0" flags are left out, since they do not compare as plain
    // text or as "true"/"false". keySets adds their names to the expected keys, and roundTrip
    // checks the two flags separately.
    QList<QPair<QString, QString>> out;
    if (set == Domestic) {
        out = kDomesticMap;
        for (int i = 0; i < kDomesticFlags.size(); ++i)
            out << qMakePair(kDomesticFlags.at(i), QStringLiteral("bit%1").arg(i));
        return out;
    }
    // Both sets share one table, and the prefix alone tells their keys apart: "count" becomes
    // "Hmt_count" or "Overseas_count".
    const QString prefix = set == Hmt ? "Hmt_" : "Overseas_";
    for (const auto &k : kAbroadMap)
        out << qMakePair(prefix + k.first, k.second);
    for (const auto &k : kAbroadFlags)
        out << qMakePair(prefix + k.first, QStringLiteral("bit%1").arg(k.second));
    if (set == Hmt) {
        // The spelling differs between the sets, "PostCode" here and "Postcode" for the
        // international one, and the readers tell them apart by case. That is why these keys are
        // not in the shared table; the mailboxes exist only in the international set.
        out << qMakePair(QString("Hmt_senderPostCode"), QString("s.postCode"))
            << qMakePair(QString("Hmt_receiverPostCode"), QString("r.postCode"));
    } else {
        out << qMakePair(QString("Overseas_senderPostcode"), QString("s.postCode"))
            << qMakePair(QString("Overseas_receiverPostcode"), QString("r.postCode"))
            << qMakePair(QString("Overseas_senderMailbox"), QString("s.mail"))
            << qMakePair(QString("Overseas_receiverMailbox"), QString("r.mail"));
    }
    return out;
}

// Takes the full key. Mainland flags must match exactly, the others by their ending, so
// "Hmt_signBack" is found through "_signBack". No mainland key contains an underscore, so none can
// match the second test by accident.
bool isFlagKey(const QString &key)
{
    if (kDomesticFlags.contains(key))
        return true;
    for (const auto &k : kAbroadFlags)
        if (key.endsWith("_" + k.first))
            return true;
    return false;
}

// A full template of one set whose texts come from valueOf(i) (i the key's
// index), flags alternating on and off.
QJsonObject fullTemplate(Set set, const std::function<QString(int)> &valueOf,
                         const QString &goods)
{
    QJsonObject t;
    int i = 0;
    // The keys come from the codec and not from the tables above, so i is the position in the
    // codec's own order. It advances for goods and flags as well, which gives each key its own
    // number.
    for (const QString &key : keys(set)) {
        // Tested by ending to catch "goods", "Hmt_goods" and "Overseas_goods" at once;
        // "Hmt_goodsOrigin" and "Hmt_goodsCurrency" do not end that way and stay ordinary texts.
        if (key.endsWith("goods"))
            t.insert(key, goods);
        else if (key == "freshService" || key == "topayPreferentialService")
            t.insert(key, i % 2 ? "1" : "0");
        else if (isFlagKey(key))
            t.insert(key, i % 2 ? "true" : "false");
        else
            t.insert(key, valueOf(i));
        ++i;
    }
    return t;
}

// Each record gives one line of seven fields and so six bars, even when empty. A blank record is
// therefore "||||||", which differs from the empty string an empty list gives.
QString goodsDump(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods)
{
    QStringList lines;
    for (const auto &g : goods)
        lines << QStringList{g->name, g->code, g->attribute, g->count, g->price, g->goodsNo, g->unit}
                     .join('|');
    return lines.join('\n');
}

} // namespace

// The enum can be used as a test data column only once it is known to the meta-type system. The
// macro has to stand at global scope and before the first addColumn<Set>.
Q_DECLARE_METATYPE(DefaultTemplate::Set)

class TestDefaultTemplate : public QObject
{
    Q_OBJECT

private slots:
    void keySets_data()
    {
        QTest::addColumn<Set>("set");
        QTest::addColumn<int>("count");
        // The totals follow from the tables. Mainland: 37 texts, 17 flags, goods and two "1"/"0"
        // flags make 57. Hmt: 34 texts, 4 flags, 2 post codes and goods make 41. International: 34
        // texts, 4 flags, 2 post codes, 2 mailboxes and goods make 43.
        QTest::newRow("mainland") << Domestic << 57;
        QTest::newRow("hmt") << Hmt << 41;
        QTest::newRow("overseas") << Overseas << 43;
    }

    // The writer writes exactly the keys of its set: the described fields,
    // the goods text and, on the mainland, the two "1"/"0" flags.
    void keySets()
    {
        QFETCH(Set, set);
        QFETCH(int, count);
        QJsonObject t;
        writeTemplate(set, t, *OrderRecord::createComplete());
        QCOMPARE(t.size(), count);
        QCOMPARE(keys(set).size(), count);
        // The expected names are built from the tables in this file, so a key that both keys() and
        // the writer lack would still show. Both lists are sorted, as only the names matter and
        // not their order.
        QStringList expected;
        for (const auto &k : mapOf(set))
            expected << k.first;
        expected << (set == Domestic ? QString("goods")
                                     : (set == Hmt ? "Hmt_goods" : "Overseas_goods"));
        if (set == Domestic)
            expected << "freshService" << "topayPreferentialService";
        expected.sort();
        QStringList written = t.keys();
        written.sort();
        QCOMPARE(written, expected);
        // Even flags and counts have to be JSON strings, because the reader takes a JSON number or
        // JSON true for an absent text, as readingRules shows.
        for (auto it = t.begin(); it != t.end(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Set>("set");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("goods");
        const QList<QPair<const char *, Set>> sets{
            {"mainland", Domestic}, {"hmt", Hmt}, {"overseas", Overseas}};
        for (const auto &s : sets) {
            // These goods texts already have exactly six fields in each piece. One with fewer or
            // more would be rewritten to six and could not equal the original.
            QTest::addRow("%s distinct", s.first) << s.second << "distinct" << "a,b,c,1,2.5,x";
            QTest::addRow("%s empty", s.first) << s.second << "empty" << "";
            QTest::addRow("%s odd", s.first)
                << s.second << "odd" << "手机,,,,,##  ,c,,3,,台";
        }
    }

    // Read then written again, a template comes back key for key; every key
    // lands in the field its description names.
    void roundTrip()
    {
        QFETCH(Set, set);
        QFETCH(QString, style);
        QFETCH(QString, goods);
        // The index makes each value differ, so exchanged keys show: in the odd style i = 10 picks
        // entry 10 % 7 = 3, "0", and gives "010". The empty style cannot show an exchange, but
        // proves that empty texts stay empty and are not replaced by defaults such as count "1".
        auto valueOf = [style](int i) -> QString {
            if (style == "empty")
                return QString();
            if (style == "odd")
                return QStringList{" 前后空格 ", "\"q\"\\", "a\nb", "0", "-1.50", "😀",
                                   "true"}
                    .at(i % 7) + QString::number(i);
            return QStringLiteral("v%1").arg(i);
        };
        const QJsonObject original = fullTemplate(set, valueOf, goods);

        std::unique_ptr<OrderRecord> rec = readTemplate(set, original);
        // The readers return null for an empty object, so the pointer is checked before it is
        // used.
        QVERIFY(rec);
        for (const auto &k : mapOf(set)) {
            QString expected = original.value(k.first).toString();
            if (k.second.startsWith("bit"))
                expected = expected == "true" ? "on" : "off";
            // The key is appended to both sides so that a failure message names it; the comparison
            // itself is unaffected.
            QCOMPARE(fieldText(*rec, k.second) + " <- " + k.first, expected + " <- " + k.first);
        }
        // These two flags are on for "1" and not for "true", so mapOf does not list them and the
        // loop above has not covered them.
        if (set == Domestic) {
            QCOMPARE(fieldText(*rec, "v.freshService"),
                     original.value("freshService").toString() == "1" ? "on" : "off");
            QCOMPARE(fieldText(*rec, "v.topayPreferential"),
                     original.value("topayPreferentialService").toString() == "1" ? "on"
                                                                                  : "off");
        }

        QJsonObject written;
        writeTemplate(set, written, *rec);
        // Whole objects are compared, so an extra or missing key fails as well as a changed value.
        QCOMPARE(written, original);
        // The object also survives as stored text, indented or compact.
        for (auto format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
            QJsonObject parsed;
            // The odd style matters most here: quotes, a backslash, a line break and an emoji have
            // to pass through JSON escaping and back.
            QVERIFY(parseTemplateText(QJsonDocument(written).toJson(format), &parsed));
            QCOMPARE(parsed, original);
        }
    }

    // Writers add to the object: a later set keeps the earlier keys, and a
    // key of the same name is overwritten.
    void writersShareOneObject()
    {
        QJsonObject t{{"senderName", "old"}, {"unrelated", "kept"}};
        auto rec = OrderRecord::createComplete();
        rec->sender->contact = "new";
        writeDomesticTemplate(t, *rec);
        writeHmtTemplate(t, *rec);
        writeOverseasTemplate(t, *rec);
        // senderName was already there and is replaced, so "unrelated" is the only key beyond the
        // three sets: 57 + 41 + 43 + 1 = 142. The sum also holds only if the sets have no key in
        // common.
        QCOMPARE(t.size(), 57 + 41 + 43 + 1);
        QCOMPARE(t.value("senderName").toString(), QString("new"));
        QCOMPARE(t.value("Hmt_senderName").toString(), QString("new"));
        QCOMPARE(t.value("unrelated").toString(), QString("kept"));
        // The Hmt reader accepts customsService, yet none of the three writers puts it out, so it
        // is not part of the counted keys.
        QVERIFY(!t.contains("customsService"));
    }

    // A freshly made record writes the parts' defaults, flags as "false"
    // and the "1"/"0" flags as "0"; a record without parts writes the same.
    void writesFreshRecord()
    {
        QJsonObject full;
        writeDomesticTemplate(full, *OrderRecord::createComplete());
        // These are the defaults of a new record. Reading behaves differently: a template without
        // these keys gives empty texts, not "1" and "1.0".
        QCOMPARE(full.value("count").toString(), QString("1"));
        QCOMPARE(full.value("weight").toString(), QString("1.0"));
        QCOMPARE(full.value("isDelivery").toString(), QString("false"));
        QCOMPARE(full.value("specialDeliveryTypeCode").toString(), QString("false"));
        QCOMPARE(full.value("freshService").toString(), QString("0"));
        QCOMPARE(full.value("goods").toString(), QString());

        // This record has no sender, receiver or service, so the writer has to supply the defaults
        // itself instead of following the missing parts.
        OrderRecord bare;
        QJsonObject fromBare;
        writeDomesticTemplate(fromBare, bare);
        QCOMPARE(fromBare, full);

        auto rec = OrderRecord::createComplete();
        // Bit 16 is the last of the 17 mainland flags, so a codec that stops one short would show
        // here.
        rec->service->flags.setBit(16);
        rec->service->freshService = true;
        rec->service->topayPreferential = true;
        QJsonObject on;
        writeDomesticTemplate(on, *rec);
        QCOMPARE(on.value("specialDeliveryTypeCode").toString(), QString("true"));
        QCOMPARE(on.value("freshService").toString(), QString("1"));
        QCOMPARE(on.value("topayPreferentialService").toString(), QString("1"));
    }

    void goodsText_data()
    {
        QTest::addColumn<Set>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines"); // name|code|attr|count|price|goodsNo|unit per line
        QTest::addColumn<QString>("rewritten");
        QTest::newRow("none") << Domestic << "" << "" << "";
        // Text of blanks alone gives no record at all, while the last row shows that blanks around
        // real fields are kept. Trimming may decide only whether there is any text, not change
        // what is stored.
        QTest::newRow("blank") << Domestic << "  \t " << "" << "";
        // "##" separates the lines and commas the fields. The first piece has seven fields; the
        // seventh, empty one is dropped, so it is rewritten with five commas instead of six. The
        // second already has six and stays as it is.
        QTest::newRow("two lines")
            << Domestic << "手机,A1,,2,99.5,,##衣服,,,3,,"
            << "手机|A1||2|99.5||\n衣服|||3|||" << "手机,A1,,2,99.5,##衣服,,,3,,";
        // The sixth field depends on the set: the goods number on the mainland, the unit in the
        // other two. The next rows feed texts of the same shape and expect the value in the last
        // column.
        QTest::newRow("goodsNo on the mainland")
            << Domestic << "n,c,a,1,2,G7" << "n|c|a|1|2|G7|" << "n,c,a,1,2,G7";
        QTest::newRow("unit on hmt") << Hmt << "n,c,a,1,2,台" << "n|c|a|1|2||台" << "n,c,a,1,2,台";
        QTest::newRow("unit overseas")
            << Overseas << "n,c,a,1,2,pcs" << "n|c|a|1|2||pcs" << "n,c,a,1,2,pcs";
        // Commas are not escaped, so fields are taken strictly by position: "d" becomes the count,
        // "1" the price, "2" the goods number, and the seventh field "3" is lost in the rewriting.
        QTest::newRow("comma in a name shifts")
            << Domestic << "a,b,c,d,1,2,3" << "a|b|c|d|1|2|" << "a,b,c,d,1,2";
        // Missing fields are read as empty and written out, so "only" comes back as "only,,,,,".
        QTest::newRow("short piece completed")
            << Hmt << "only##x,y" << "only||||||\nx|y|||||" << "only,,,,,##x,y,,,,";
        // The empty piece after the last "##" counts as a line of its own. It gives a blank record
        // and is written back as five commas.
        QTest::newRow("trailing separator keeps an empty line")
            << Domestic << "a,,,1,,##" << "a|||1|||\n||||||" << "a,,,1,,##,,,,,";
        QTest::newRow("untrimmed text kept")
            << Domestic << " a ,,,1,, " << " a |||1|| |" << " a ,,,1,, ";
    }

    void goodsText()
    {
        QFETCH(Set, set);
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QFETCH(QString, rewritten);
        const auto goods = parseGoodsText(text, set);
        QCOMPARE(goodsDump(goods), lines);
        // The namespace has to be named here, because the test function of the same name hides the
        // codec's goodsText inside this class.
        QCOMPARE(DefaultTemplate::goodsText(goods, set), rewritten);

        // The same through a whole template.
        const QString key = set == Domestic ? "goods" : (set == Hmt ? "Hmt_goods" : "Overseas_goods");
        // An object with only the goods key is not empty, so a record is returned even in the rows
        // whose text is empty.
        auto rec = readTemplate(set, QJsonObject{{key, text}});
        QVERIFY(rec);
        QCOMPARE(goodsDump(rec->goods), lines);
    }

    void readingRules_data()
    {
        QTest::addColumn<Set>("set");
        QTest::addColumn<QJsonObject>("tpl");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // An absent key has to overwrite the default of a new record: count is "1" after
        // createComplete but empty after reading a template without it.
        QTest::newRow("missing count is empty, not 1")
            << Domestic << QJsonObject{{"senderName", "x"}} << "v.parcelCount" << "";
        QTest::newRow("missing weight is empty")
            << Domestic << QJsonObject{{"senderName", "x"}} << "v.weight" << "";
        QTest::newRow("missing country text is empty")
            << Hmt << QJsonObject{{"senderName", "x"}} << "s.countryText" << "";
        // The value is not converted: a JSON 3 leaves the field empty, where the string "3" would
        // fill it.
        QTest::newRow("number is not text")
            << Domestic << QJsonObject{{"count", 3}} << "v.parcelCount" << "";
        // Only the exact string "true" switches such a flag on; capitals and a JSON true both
        // leave it off.
        QTest::newRow("true in capitals")
            << Domestic << QJsonObject{{"isDelivery", "TRUE"}} << "bit0" << "off";
        QTest::newRow("JSON true flag")
            << Domestic << QJsonObject{{"isDelivery", true}} << "bit0" << "off";
        QTest::newRow("text true flag")
            << Domestic << QJsonObject{{"isDelivery", "true"}} << "bit0" << "on";
        // This flag has a rule of its own: "1" switches it on, while "true" as text or as JSON
        // does not.
        QTest::newRow("fresh 1") << Domestic << QJsonObject{{"freshService", "1"}}
                                 << "v.freshService" << "on";
        QTest::newRow("fresh JSON true") << Domestic << QJsonObject{{"freshService", true}}
                                         << "v.freshService" << "off";
        QTest::newRow("fresh true text") << Domestic << QJsonObject{{"freshService", "true"}}
                                         << "v.freshService" << "off";
        QTest::newRow("to-pay 1") << Domestic << QJsonObject{{"topayPreferentialService", "1"}}
                                  << "v.topayPreferential" << "on";
        QTest::newRow("hmt sign-back bit 4")
            << Hmt << QJsonObject{{"Hmt_signBack", "true"}} << "bit4" << "on";
        QTest::newRow("hmt sign confirm bit 3")
            << Hmt << QJsonObject{{"Hmt_signCofirm", "true"}} << "bit3" << "on";
        QTest::newRow("hmt PostCode read")
            << Hmt << QJsonObject{{"Hmt_senderPostCode", "999077"}} << "s.postCode" << "999077";
        QTest::newRow("hmt Postcode not read")
            << Hmt << QJsonObject{{"Hmt_senderPostcode", "999077"}} << "s.postCode" << "";
        QTest::newRow("overseas Postcode read")
            << Overseas << QJsonObject{{"Overseas_receiverPostcode", "10001"}} << "r.postCode"
            << "10001";
        QTest::newRow("overseas PostCode not read")
            << Overseas << QJsonObject{{"Overseas_receiverPostCode", "10001"}} << "r.postCode"
            << "";
        // This key is read without a prefix and by the Hmt reader but not the international one,
        // as the next two rows confirm.
        QTest::newRow("hmt reads customsService")
            << Hmt << QJsonObject{{"customsService", "2"}} << "v.customsService" << "2";
        QTest::newRow("overseas ignores customsService")
            << Overseas << QJsonObject{{"customsService", "2"}} << "v.customsService" << "";
        QTest::newRow("prefixed customsService not read")
            << Hmt << QJsonObject{{"Hmt_customsService", "2"}} << "v.customsService" << "";
        // An object with keys of another set only is still not empty, so the reader returns a
        // record with empty fields and not null. "count" is ignored because this set looks for
        // "Hmt_count".
        QTest::newRow("mainland only empties hmt")
            << Hmt << QJsonObject{{"senderName", "x"}, {"count", "5"}} << "v.parcelCount" << "";
        QTest::newRow("mainland only empties overseas")
            << Overseas << QJsonObject{{"senderName", "x"}} << "s.contact" << "";
        QTest::newRow("hmt key not read on mainland")
            << Domestic << QJsonObject{{"Hmt_senderName", "x"}} << "s.contact" << "";
    }

    void readingRules()
    {
        QFETCH(Set, set);
        QFETCH(QJsonObject, tpl);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        auto rec = readTemplate(set, tpl);
        QVERIFY(rec);
        // Checked before fieldText, because testBit needs an index inside the array; a record from
        // any set has to carry the full number of flags.
        QCOMPARE(rec->service->flags.size(), int(OrderServiceRecord::FlagCount));
        QCOMPARE(fieldText(*rec, field), expected);
    }

    // An empty object fills nothing; text that is not an object is refused.
    void emptyAndInvalid()
    {
        // Null tells a caller that there is no template to apply, as distinct from a template
        // whose fields are all empty.
        QVERIFY(!readDomesticTemplate(QJsonObject()));
        QVERIFY(!readHmtTemplate(QJsonObject()));
        QVERIFY(!readOverseasTemplate(QJsonObject()));

        // The object starts with a key in it to prove that a failed parse empties it, so no
        // earlier content can be mistaken for a result.
        QJsonObject out{{"stale", "x"}};
        QVERIFY(!parseTemplateText("not json", &out));
        QVERIFY(out.isEmpty());
        QVERIFY(!parseTemplateText("[1,2]", &out));
        // The braces are inside a JSON string, so this is a text and not an object, however much
        // it looks like one.
        QVERIFY(!parseTemplateText("\"{}\"", &out));
        QVERIFY(!parseTemplateText("", &out));
        QVERIFY(parseTemplateText("{\"senderName\":\"张三\"}", &out));
        QCOMPARE(out.value("senderName").toString(), QString("张三"));
    }
};

NQP_TEST_MAIN(TestDefaultTemplate)
#include "tst_defaulttemplate.moc"
