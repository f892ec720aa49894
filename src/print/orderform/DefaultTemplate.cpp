/*
 * Converts an order record to a flat JSON object and back by walking one fixed list of keys per
 * set. visitSet decides which keys a set has and their order; writeTemplate, readTemplate and
 * keys() each send their own visitor through it. The key tables pair a name with a function
 * returning a reference into Parts, so the same entry is the source when writing and the target
 * when reading. Goods lines travel outside Parts as one joined text, built before the writing walk
 * and parsed after the reading walk. No state is kept between calls.
 */
#include "DefaultTemplate.h"

#include "database/OrderRecord.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace DefaultTemplate {

namespace {

// The three parts a key can address.
struct Parts
{
    // References rather than copies, because the Reader assigns through them. The three records
    // must outlive the Parts object and every text reference taken from it.
    OrderAddressRecord &sender;
    OrderAddressRecord &receiver;
    OrderServiceRecord &service;
};

using Field = QString &(*)(Parts &);

struct TextKey
{
    // The name without the set's prefix, which is added during the walk. It is read as Latin-1, so
    // it must not hold characters outside that range.
    const char *key;
    // A plain function pointer, so the tables need no captured state and can be shared by all
    // walks.
    Field field;
};

struct FlagKey
{
    const char *key;
    // Index into the service part's flag array. The same index can carry another key in the other
    // flag table.
    int bit;
};

// The lambda captures nothing, which is what lets it convert to the plain pointer type Field. The
// expression has to reach its field through the parameter p.
#define NQP_FIELD(expr) [](Parts & p) -> QString & { return expr; }

// Text keys of the mainland set, in writing order around the goods and flags.
const TextKey kDomesticAddressKeys[] = {
    {"senderName", NQP_FIELD(p.sender.contact)},
    {"senderAddress", NQP_FIELD(p.sender.address)},
    {"senderTel", NQP_FIELD(p.sender.tel)},
    {"senderCompany", NQP_FIELD(p.sender.company)},
    {"senderContent", NQP_FIELD(p.service.remark)},
    {"receiverName", NQP_FIELD(p.receiver.contact)},
    {"receiverAddress", NQP_FIELD(p.receiver.address)},
    {"receiverTel", NQP_FIELD(p.receiver.tel)},
    {"receiverCompany", NQP_FIELD(p.receiver.company)},
};

// The package panel's keys; the Hmt and international sets use them with
// their prefix.
const TextKey kPackageKeys[] = {
    {"count", NQP_FIELD(p.service.parcelCount)},
    {"express", NQP_FIELD(p.service.expressType)},
    {"payMothed", NQP_FIELD(p.service.payMethod)},
    {"payCard", NQP_FIELD(p.service.payCard)},
    {"length", NQP_FIELD(p.service.length)},
    {"width", NQP_FIELD(p.service.width)},
    {"height", NQP_FIELD(p.service.height)},
    {"cargoVolume", NQP_FIELD(p.service.cargoVolume)},
    {"weight", NQP_FIELD(p.service.weight)},
    {"orderNo", NQP_FIELD(p.service.orderNo)},
};

// Uses bits 0 to 16 without a gap, so the flag array needs 17 entries to hold the whole table. The
// last key is handled as an ordinary flag and written as "true" or "false" like the others.
const FlagKey kDomesticFlagKeys[] = {
    {"isDelivery", 0},     {"isInsured", 1},       {"isSignBack", 2},
    {"isTimerSend", 3},    {"isSelfPick", 4},      {"isElecCheck", 5},
    {"isPolicySend", 6},   {"isBillTransfer", 7},  {"isPhotoCheck", 8},
    {"isFragile", 9},      {"isInstallation", 10}, {"isPwdSign", 11},
    {"isStdPack", 12},     {"isIndPack", 13},      {"isOtherFee", 14},
    {"isExceed", 15},      {"specialDeliveryTypeCode", 16},
};

// These texts do not depend on the flags: DeliveryAmount is written even while isDelivery is
// "false". A reader gets both back independently.
const TextKey kDomesticServiceKeys[] = {
    {"kej", NQP_FIELD(p.service.kejBasic)},
    {"kejplus", NQP_FIELD(p.service.kejPlus)},
    {"DeliveryAmount", NQP_FIELD(p.service.codAmount)},
    {"DeliveryCard", NQP_FIELD(p.service.codCard)},
    {"InsuredAmount", NQP_FIELD(p.service.insuredAmount)},
    {"ExceedFee", NQP_FIELD(p.service.exceedFee)},
    {"TimerSendDate", NQP_FIELD(p.service.timedDate)},
    {"TimerSendTime", NQP_FIELD(p.service.timedTime)},
    {"FragileFee", NQP_FIELD(p.service.fragileFee)},
    {"StdPackFee", NQP_FIELD(p.service.stdPackFee)},
    {"IndPackFee", NQP_FIELD(p.service.indPackFee)},
    {"field1", NQP_FIELD(p.service.custField1)},
    {"field2", NQP_FIELD(p.service.custField2)},
    {"field3", NQP_FIELD(p.service.custField3)},
    {"field4", NQP_FIELD(p.service.custField4)},
    {"field5", NQP_FIELD(p.service.custField5)},
    {"warmZone", NQP_FIELD(p.service.warmZone)},
};

// A table of its own because the two "1"/"0" flags come before this key in the writing order.
const TextKey kDomesticTailKeys[] = {
    {"topayPreferentialCustcode", NQP_FIELD(p.service.topayPreferentialCustcode)},
};

// Hmt and international address keys without prefix; the post code keys are
// spelled per set below.
const TextKey kAbroadSenderKeys[] = {
    {"senderName", NQP_FIELD(p.sender.contact)},
    {"senderAddress", NQP_FIELD(p.sender.address)},
    {"senderTel", NQP_FIELD(p.sender.tel)},
    {"senderCompany", NQP_FIELD(p.sender.company)},
    {"senderCountry", NQP_FIELD(p.sender.countryText)},
    {"senderCommonCode", NQP_FIELD(p.sender.taxNo)},
};

// Not a mirror of the sender table: the certificate type and number exist for the receiver only.
const TextKey kAbroadReceiverKeys[] = {
    {"receiverName", NQP_FIELD(p.receiver.contact)},
    {"receiverAddress", NQP_FIELD(p.receiver.address)},
    {"receiverTel", NQP_FIELD(p.receiver.tel)},
    {"receiverCompany", NQP_FIELD(p.receiver.company)},
    {"receiverCountry", NQP_FIELD(p.receiver.countryText)},
    {"receiverCommonCode", NQP_FIELD(p.receiver.taxNo)},
    {"receiverIdType", NQP_FIELD(p.receiver.certType)},
    {"receiverPersonalID", NQP_FIELD(p.receiver.certNo)},
};

// JSON keys are case-sensitive, so insuredAmount and deliveryCard here are different names from
// the mainland InsuredAmount and DeliveryCard, although they reach the same fields.
const TextKey kAbroadServiceKeys[] = {
    {"goodsOrigin", NQP_FIELD(p.service.itemOrigin)},
    {"goodsCurrency", NQP_FIELD(p.service.currency)},
    {"taxPayType", NQP_FIELD(p.service.taxPayType)},
    {"taxAccount", NQP_FIELD(p.service.taxAccount)},
    {"pgBatchNo", NQP_FIELD(p.service.declarationBatch)},
    {"insuredAmount", NQP_FIELD(p.service.insuredAmount)},
    {"deliveryCard", NQP_FIELD(p.service.codCard)},
};

// The bits do not match the mainland meaning: bit 2 is insurancePrice here but isSignBack there,
// and bit 4 is signBack here but isSelfPick there. A flag array filled for one set must not be
// written with the other. Bits missing from this table are not stored.
const FlagKey kAbroadFlagKeys[] = {
    {"collectionMoney", 0},
    {"signBack", 4},
    {"insurancePrice", 2},
    {"signCofirm", 3},
};

// cashOnDelivery holds the amount as text; the matching on/off state is the collectionMoney flag.
const TextKey kAbroadTailKeys[] = {
    {"cashOnDelivery", NQP_FIELD(p.service.codAmount)},
    {"content", NQP_FIELD(p.service.remark)},
    {"warmZone", NQP_FIELD(p.service.warmZone)},
};

#undef NQP_FIELD

// The mainland set ends in the default branch and gets an empty prefix, so its keys stay as the
// tables spell them.
QString prefixOf(Set set)
{
    switch (set) {
    case Hmt:
        return QStringLiteral("Hmt_");
    case Overseas:
        return QStringLiteral("Overseas_");
    default:
        return QString();
    }
}

// The post code keys: "PostCode" on the Hmt tab, "Postcode" on the
// international tab; the server and older templates spell them so.
QString senderPostKey(Set set)
{
    return set == Overseas ? QStringLiteral("senderPostcode") : QStringLiteral("senderPostCode");
}

QString receiverPostKey(Set set)
{
    return set == Overseas ? QStringLiteral("receiverPostcode")
                           : QStringLiteral("receiverPostCode");
}

// One visitor for writing and reading so the two can never disagree on a key.
struct Visitor
{
    virtual ~Visitor() = default;
    // The field is passed as a mutable reference because the Reader stores into it; the other
    // visitors must leave it alone.
    virtual void text(const QString &key, QString &field) = 0;
    // Takes the array and an index, since a single bit of a QBitArray cannot be handed out as a
    // bool reference.
    virtual void flag(const QString &key, QBitArray &flags, int bit) = 0;
    // "1"/"0" flags.
    virtual void digitFlag(const QString &key, bool &value) = 0;
    // Gets no field because goods are not in Parts; the visitor holds the joined text itself.
    virtual void goods(const QString &key) = 0;
};

// Table is deduced as an array with its length, which the range loop needs. A table passed as a
// bare pointer would not compile.
template <typename Table>
void visitTexts(Visitor &v, const QString &prefix, const Table &table, Parts &parts)
{
    for (const TextKey &k : table)
        v.text(prefix + QLatin1String(k.key), k.field(parts));
}

template <typename Table>
void visitFlags(Visitor &v, const QString &prefix, const Table &table, QBitArray &flags)
{
    for (const FlagKey &k : table)
        v.flag(prefix + QLatin1String(k.key), flags, k.bit);
}

// The single place that ties keys to a set. A key added here is written, read and listed at once,
// while one handled elsewhere is seen by just the code that handles it. The order shows in the
// result of keys(); QJsonObject sorts its keys itself.
void visitSet(Set set, Visitor &v, Parts &parts)
{
    if (set == Domestic) {
        visitTexts(v, QString(), kDomesticAddressKeys, parts);
        v.goods(QStringLiteral("goods"));
        visitTexts(v, QString(), kPackageKeys, parts);
        visitFlags(v, QString(), kDomesticFlagKeys, parts.service.flags);
        visitTexts(v, QString(), kDomesticServiceKeys, parts);
        v.digitFlag(QStringLiteral("freshService"), parts.service.freshService);
        v.digitFlag(QStringLiteral("topayPreferentialService"), parts.service.topayPreferential);
        visitTexts(v, QString(), kDomesticTailKeys, parts);
        return;
    }
    // Applied to every key below, goods included: senderTel becomes "Hmt_senderTel" and goods
    // becomes "Hmt_goods".
    const QString prefix = prefixOf(set);
    visitTexts(v, prefix, kAbroadSenderKeys, parts);
    v.text(prefix + senderPostKey(set), parts.sender.postCode);
    // The Hmt set has no mailbox keys, so reading it leaves the mail fields as the new record had
    // them.
    if (set == Overseas)
        v.text(prefix + QStringLiteral("senderMailbox"), parts.sender.mail);
    visitTexts(v, prefix, kAbroadReceiverKeys, parts);
    v.text(prefix + receiverPostKey(set), parts.receiver.postCode);
    if (set == Overseas)
        v.text(prefix + QStringLiteral("receiverMailbox"), parts.receiver.mail);
    v.goods(prefix + QStringLiteral("goods"));
    visitTexts(v, prefix, kPackageKeys, parts);
    visitTexts(v, prefix, kAbroadServiceKeys, parts);
    visitFlags(v, prefix, kAbroadFlagKeys, parts.service.flags);
    visitTexts(v, prefix, kAbroadTailKeys, parts);
}

struct Writer : Visitor
{
    // Keeps a reference to the caller's object, which must outlive the writer. The goods text has
    // to be complete at this point, as the walk only copies it.
    Writer(QJsonObject &tpl, QString goodsText) : tpl(tpl), goodsValue(std::move(goodsText)) {}
    void text(const QString &key, QString &field) override { tpl.insert(key, field); }
    void flag(const QString &key, QBitArray &flags, int bit) override
    {
        // The size test comes first because testBit requires a valid index; a bit beyond the array
        // counts as off.
        const bool on = bit < flags.size() && flags.testBit(bit);
        tpl.insert(key, on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void digitFlag(const QString &key, bool &value) override
    {
        tpl.insert(key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void goods(const QString &key) override { tpl.insert(key, goodsValue); }

    QJsonObject &tpl;
    QString goodsValue;
};

struct Reader : Visitor
{
    explicit Reader(const QJsonObject &tpl) : tpl(tpl) {}
    // A value of any other JSON type counts as missing.
    QString read(const QString &key) const
    {
        const QJsonValue value = tpl.value(key);
        // A missing key gives an undefined value, which is not a string either, so both cases end
        // in the empty text.
        return value.isString() ? value.toString() : QString();
    }
    void text(const QString &key, QString &field) override { field = read(key); }
    void flag(const QString &key, QBitArray &flags, int bit) override
    {
        // A bit beyond the array is skipped, not added, so the record must arrive with its flags
        // already sized. The comparison is exact: "True" and "1" both read as off.
        if (bit < flags.size())
            flags.setBit(bit, read(key) == QLatin1String("true"));
    }
    void digitFlag(const QString &key, bool &value) override
    {
        // Only "1" turns it on, so "true" reads as off. Moving a key between flag and digitFlag
        // would therefore misread templates already stored.
        value = read(key) == QLatin1String("1");
    }
    // Just remembered here; readTemplate splits it after the walk, when it also knows the set.
    void goods(const QString &key) override { goodsValue = read(key); }

    const QJsonObject &tpl;
    QString goodsValue;
};

// Never touches the fields it is offered, so blank records are enough to run it.
struct KeyLister : Visitor
{
    void text(const QString &key, QString &) override { list << key; }
    void flag(const QString &key, QBitArray &, int) override { list << key; }
    void digitFlag(const QString &key, bool &) override { list << key; }
    void goods(const QString &key) override { list << key; }
    QStringList list;
};

} // namespace

void writeTemplate(Set set, QJsonObject &tpl, const OrderRecord &record)
{
    // Work on copies so a record without some part writes a fresh part's
    // values; the parts are implicitly shared texts, so this is cheap.
    OrderAddressRecord sender = record.sender ? *record.sender : OrderAddressRecord();
    OrderAddressRecord receiver = record.receiver ? *record.receiver : OrderAddressRecord();
    OrderServiceRecord service = record.service ? *record.service : OrderServiceRecord();
    // Added bits start as off, so a shorter array writes "false" for the flags it lacks.
    if (service.flags.size() < OrderServiceRecord::FlagCount)
        service.flags.resize(OrderServiceRecord::FlagCount);
    // The record is const but the visitor interface wants mutable fields; the local copies satisfy
    // that without changing the caller's data.
    Parts parts{sender, receiver, service};
    Writer writer(tpl, goodsText(record.goods, set));
    visitSet(set, writer, parts);
}

void writeDomesticTemplate(QJsonObject &tpl, const OrderRecord &record)
{
    writeTemplate(Domestic, tpl, record);
}

void writeHmtTemplate(QJsonObject &tpl, const OrderRecord &record)
{
    writeTemplate(Hmt, tpl, record);
}

void writeOverseasTemplate(QJsonObject &tpl, const OrderRecord &record)
{
    writeTemplate(Overseas, tpl, record);
}

std::unique_ptr<OrderRecord> readTemplate(Set set, const QJsonObject &tpl)
{
    // Only a wholly empty object gives null, so callers must test for it. An object holding
    // nothing but "Hmt_" keys, read as mainland, still gives a complete record with empty texts
    // and no goods.
    if (tpl.isEmpty())
        return nullptr;
    std::unique_ptr<OrderRecord> record = OrderRecord::createComplete();
    // The parts are dereferenced unchecked and rely on createComplete making all three.
    Parts parts{*record->sender, *record->receiver, *record->service};
    Reader reader(tpl);
    visitSet(set, reader, parts);
    // Read outside visitSet, so this key is neither written by writeTemplate nor listed by keys().
    if (set == Hmt)
        record->service->customsService = reader.read(QStringLiteral("customsService"));
    record->goods = parseGoodsText(reader.goodsValue, set);
    return record;
}

std::unique_ptr<OrderRecord> readDomesticTemplate(const QJsonObject &tpl)
{
    return readTemplate(Domestic, tpl);
}

std::unique_ptr<OrderRecord> readHmtTemplate(const QJsonObject &tpl)
{
    return readTemplate(Hmt, tpl);
}

std::unique_ptr<OrderRecord> readOverseasTemplate(const QJsonObject &tpl)
{
    return readTemplate(Overseas, tpl);
}

QString goodsText(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods, Set set)
{
    QStringList pieces;
    for (const auto &line : goods) {
        // A null entry leaves no trace in the text, not even a separator.
        if (!line)
            continue;
        const QString &sixth = set == Domestic ? line->goodsNo : line->unit;
        pieces << QStringList{line->name, line->code, line->attribute,
                              line->count, line->price, sixth}
                      .join(QLatin1Char(','));
    }
    // A single line with all fields empty becomes five commas, which parseGoodsText turns back
    // into one empty line. No lines at all give the empty text, which parses back to no lines.
    return pieces.join(QStringLiteral("##"));
}

std::vector<std::unique_ptr<OrderGoodsRecord>> parseGoodsText(const QString &text, Set set)
{
    std::vector<std::unique_ptr<OrderGoodsRecord>> lines;
    // Without this return, splitting an empty text would yield one empty piece and so a goods line
    // nobody entered.
    if (text.trimmed().isEmpty())
        return lines;
    const QStringList pieces = text.split(QStringLiteral("##"), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        QStringList fields = piece.split(QLatin1Char(','), Qt::KeepEmptyParts);
        // Makes the six at() calls below valid. "pen,,,2" has four fields and gets two more: name
        // pen, count 2, and an empty price and sixth field.
        while (fields.size() < 6)
            fields << QString();
        auto line = std::make_unique<OrderGoodsRecord>();
        line->name = fields.at(0);
        line->code = fields.at(1);
        line->attribute = fields.at(2);
        line->count = fields.at(3);
        line->price = fields.at(4);
        (set == Domestic ? line->goodsNo : line->unit) = fields.at(5);
        lines.push_back(std::move(line));
    }
    return lines;
}

QStringList keys(Set set)
{
    OrderAddressRecord sender;
    OrderAddressRecord receiver;
    OrderServiceRecord service;
    service.flags.resize(OrderServiceRecord::FlagCount);
    Parts parts{sender, receiver, service};
    KeyLister lister;
    visitSet(set, lister, parts);
    // Mainland: 9 address, 1 goods, 10 package, 17 flags, 17 service, 2 digit flags and 1 tail key
    // make 57. Hmt: 7 sender, 9 receiver, 1 goods, 10 package, 7 service, 4 flags and 3 tail keys
    // make 41; the two mailbox keys bring the international set to 43.
    return lister.list;
}

bool parseTemplateText(const QByteArray &text, QJsonObject *out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Valid JSON whose top level is an array fails too. The text "{}" succeeds with an empty
    // object, for which readTemplate then returns null.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Cleared on failure so that the caller cannot go on with an earlier template. A null out
        // is allowed when only the verdict matters.
        if (out)
            *out = QJsonObject();
        return false;
    }
    if (out)
        *out = doc.object();
    return true;
}

} // namespace DefaultTemplate
