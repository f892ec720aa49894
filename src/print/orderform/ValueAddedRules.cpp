/*
 * Checks the values gathered from a value-added panel, writes them into an order record and builds
 * the lists for its combo boxes. A check returns the first broken rule, or a null Fault when
 * nothing is wrong. The save functions do not check again, so an unreadable amount would be stored
 * as a zero where it is formatted; run the matching check beforehand. The domestic save rebuilds
 * the flags from nothing, while the customs save changes four bits of those already in the record.
 */
#include "ValueAddedRules.h"

#include "database/OrderRecord.h"
#include "widgets/contact/ContactRules.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ValueAdded {

namespace {

QString noticeTitle()
{
    return QCoreApplication::translate("ValueAdded", "提示");
}

// An empty title is the title "错误".
Fault fault(const QString &message, int field, const QString &title = QString(),
            FaultParent parent = FaultParent::MainWindow)
{
    Fault f;
    f.message = message;
    f.title = title.isEmpty() ? QCoreApplication::translate("ValueAdded", "错误") : title;
    f.parent = parent;
    f.field = field;
    return f;
}

// A card number of the COD and discount rules: ten characters, blanks aside.
bool isTenCharacterCard(const QString &text)
{
    // The trimmed text only rules out ten blanks; the length is that of the text as typed.
    return !text.trimmed().isEmpty() && text.length() == 10;
}

QSet<QString> splitSet(const QString &text)
{
    // Empty parts are skipped, so an empty text or a doubled comma cannot match a picture whose
    // key or name is empty. Duplicates collapse in the set.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(parts.begin(), parts.end());
}

} // namespace

bool isAboveZero(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    return trimmed.toDouble() > 0;
}

QString fixedAmount(const QString &text, int decimals)
{
    return QString::number(text.toDouble(), 'f', decimals);
}

QString pictureFileName(const QString &path)
{
    // The later of the two separators counts, which handles mixed paths such as "a\b/c.png". With
    // neither present both searches give -1, and mid(0) returns the whole text.
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString pictureKeysForNames(const QString &names, const QMap<QString, QString> &images)
{
    const QSet<QString> chosen = splitSet(names);
    QStringList keys;
    // Matching is by file name alone, so pictures of the same name in two folders both count:
    // "a/x.png" with key k1 and "b/x.png" with key k2 turn "x.png" into "k1,k2".
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        if (chosen.contains(pictureFileName(it.key())))
            keys.append(it.value());
    }
    return keys.join(QLatin1Char(','));
}

QStringList pictureNamesForKeys(const QString &keys, const QMap<QString, QString> &images)
{
    const QSet<QString> chosen = splitSet(keys);
    QStringList names;
    // The loop follows the map, not the order of the keys: "k2,k1" still gives the names in path
    // order.
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        if (chosen.contains(it.value()))
            names.append(pictureFileName(it.key()));
    }
    return names;
}

// An input is tested only while its service is chosen, so leftover text behind an unchecked box
// cannot block the order.
Fault checkDomestic(const DomesticValues &v, const QDate &today)
{
    if (v.cod && !isAboveZero(v.codAmount))
        return fault(QCoreApplication::translate("ValueAdded", "代收货款金额必须大于0.00元。"),
                     DomesticCodAmount);
    if (v.cod && !isTenCharacterCard(v.codCard))
        return fault(QCoreApplication::translate("ValueAdded", "代收卡号必须为十位数字!"),
                     DomesticCodCard);
    if (v.insured && !isAboveZero(v.insuredAmount))
        return fault(QCoreApplication::translate("ValueAdded", "保价金额必须大于0.00元。"),
                     DomesticInsuredAmount);
    // Today itself is accepted; only an earlier date is refused.
    if (v.timed && v.deliveryDate < today)
        return fault(QCoreApplication::translate("ValueAdded", "派送日期不能早于当前日期。"),
                     DomesticDeliveryDate);
    if (v.standardPacking && !isAboveZero(v.standardPackingFee))
        return fault(QCoreApplication::translate("ValueAdded", "包装服务费必须大于0.00元。"),
                     DomesticStandardPackingFee);
    if (v.packing && !isAboveZero(v.packingFee))
        return fault(QCoreApplication::translate("ValueAdded", "包装服务费必须大于0.00元。"),
                     DomesticPackingFee);
    if (v.topayDiscount && !isTenCharacterCard(v.topayCard))
        return fault(QCoreApplication::translate("ValueAdded", "优惠月结卡号必须为十位数字!"),
                     DomesticTopayCard);
    return Fault();
}

QBitArray domesticFlags(const DomesticValues &v)
{
    using F = OrderServiceRecord;
    // The array starts with its bits clear, so a service that is not set below reads as off.
    QBitArray flags(F::FlagCount);
    flags.setBit(F::CashOnDelivery, v.cod);
    flags.setBit(F::Insured, v.insured);
    flags.setBit(F::SignBack, v.paperSignBack);
    flags.setBit(F::TimedDelivery, v.timed);
    flags.setBit(F::SelfPickup, v.selfPickup);
    flags.setBit(F::PolicyDelivery, v.policyDelivery);
    flags.setBit(F::BillDelivery, v.billDelivery);
    flags.setBit(F::Installation, v.installation);
    flags.setBit(F::PassPhraseSigning, v.signConfirm);
    flags.setBit(F::StandardPacking, v.standardPacking);
    flags.setBit(F::IndividualPacking, v.packing);
    flags.setBit(F::Overweight, v.overLength);
    flags.setBit(F::TwoPersonDelivery, v.twoPerson);
    // EleAcceptance, PhotoVerification, Fragile and OtherFee have no control
    // on the panel and stay clear.
    return flags;
}

void saveDomestic(const DomesticValues &v, OrderServiceRecord &r, bool picturesOn,
                  const QMap<QString, QString> &images)
{
    // A service that is off writes an empty text, which removes the value an earlier save may have
    // left in the record. When on, "12.5" is stored as "12.50".
    r.codAmount = v.cod ? fixedAmount(v.codAmount, 2) : QString();
    r.codCard = v.cod ? v.codCard : QString();
    r.insuredAmount = v.insured ? fixedAmount(v.insuredAmount, 2) : QString();
    QString *const ext[] = {&r.custField1, &r.custField2, &r.custField3, &r.custField4,
                            &r.custField5};
    // value(i) gives an empty text past the end of the list, so fewer than five extFields clear
    // the remaining custom fields instead of reading out of range.
    for (int i = 0; i < 5; ++i)
        *ext[i] = v.extFields.value(i);
    r.timedDate = v.timed ? v.deliveryDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    r.timedTime = v.timed ? v.deliveryTime : QString();
    // The panel has no fragile control, so a fee already in the record is dropped to agree with
    // the clear Fragile flag.
    r.fragileFee.clear();
    r.stdPackFee = v.standardPacking ? fixedAmount(v.standardPackingFee, 2) : QString();
    r.indPackFee = v.packing ? fixedAmount(v.packingFee, 2) : QString();
    // This replaces the whole array; bits the record held before are lost, unlike in saveCustoms.
    r.flags = domesticFlags(v);
    r.kejBasic = v.kejBasic ? QStringLiteral("true") : QStringLiteral("false");
    r.kejPlus = v.kejPremium ? QStringLiteral("true") : QStringLiteral("false");
    r.freshService = v.fresh;
    r.topayPreferential = v.topayDiscount;
    // The discount card is written whether or not the discount is chosen, unlike codCard above.
    r.topayPreferentialCustcode = v.topayCard;
    // Once these conditions hold the old value is overwritten, even with an empty text when none
    // of the names matches a picture in images.
    if (picturesOn && v.paperSignBack && !v.pictureNames.isEmpty())
        r.podModelAddress = pictureKeysForNames(v.pictureNames, images);
}

Fault checkCustoms(const CustomsValues &v, const QMap<QString, QString> &countries,
                   const QMap<QString, QString> &currencies, bool checkBatch)
{
    // An empty origin is allowed. Text that has been entered must come with an item code found
    // among the map's values, since the code is what gets saved. Field -1 leaves the focus where
    // it is.
    if (!v.originText.isEmpty()
        && (v.originCode.isEmpty() || !countries.values().contains(v.originCode)))
        return fault(QCoreApplication::translate("ValueAdded", "商品原产地不合法"), -1,
                     noticeTitle(), FaultParent::Panel);
    // The same rule as for the origin: empty passes, but free text without a known code does not.
    if (!v.currencyText.isEmpty()
        && (v.currencyCode.isEmpty() || !currencies.values().contains(v.currencyCode)))
        return fault(QCoreApplication::translate("ValueAdded", "商品币别不合法"), -1, noticeTitle(),
                     FaultParent::Panel);
    if (v.cod && !isAboveZero(v.codAmount))
        return fault(QCoreApplication::translate("ValueAdded", "代收货款金额必须大于0.00元。"),
                     CustomsCodAmount);
    if (v.cod && !isTenCharacterCard(v.codCard))
        return fault(QCoreApplication::translate("ValueAdded", "代收卡号必须为十位数字!"),
                     CustomsCodCard);
    if (v.insured && !isAboveZero(v.insuredAmount))
        return fault(QCoreApplication::translate("ValueAdded", "保价金额必须大于0.00元。"),
                     CustomsInsuredAmount);
    // Type "2" needs no account because the receiver pays. Other values need one, an empty type
    // included, and an account of blanks counts as missing.
    if (v.taxPayType != QLatin1String("2") && v.taxAccount.trimmed().isEmpty())
        return fault(QCoreApplication::translate(
                         "ValueAdded", "税金付款方式为寄方或者第三方，税金账号不能为空。"),
                     CustomsTaxAccount);
    if (checkBatch) {
        // The anchors make the whole text match, so "12a", " 12" and "12" with a line break fail,
        // while an empty batch and "-12" pass. The expression is static and built once.
        static const QRegularExpression batch(QStringLiteral("\\A(?:-?[0-9]*)\\z"));
        if (!batch.match(v.batch).hasMatch())
            return fault(QCoreApplication::translate("ValueAdded", "报关批次只能填写数字！"),
                         CustomsBatch);
    }
    return Fault();
}

void saveCustoms(const CustomsValues &v, OrderServiceRecord &r, int flagCount)
{
    r.itemOrigin = v.originCode;
    r.currency = v.currencyCode;
    r.taxPayType = v.taxPayType;
    // With type "2" the record keeps the taxAccount it already had; the line does not clear it.
    if (v.taxPayType != QLatin1String("2"))
        r.taxAccount = v.taxAccount.trimmed();
    r.declarationBatch = v.batch.trimmed();
    r.signConfirm = v.signConfirm ? QStringLiteral("1") : QStringLiteral("0");
    // The insured amount is stored as typed, whereas the COD amount below is formatted.
    r.insuredAmount = v.insured ? v.insuredAmount : QString();
    r.codCard = v.cod ? v.codCard : QString();
    // The resize must come before setBit, which needs an index inside the array. Bits added by it
    // start clear, and flagCount has to be at least 5 for bit 4 to exist.
    r.flags.resize(flagCount);
    r.flags.setBit(0, v.cod);
    r.flags.setBit(2, v.insured);
    r.flags.setBit(3, v.signConfirm);
    r.flags.setBit(4, v.signBack);
    // Three decimals here against two in saveDomestic: "12.5" becomes "12.500".
    r.codAmount = v.cod ? fixedAmount(v.codAmount, 3) : QString();
    r.remark = v.remark;
    r.customsService = v.customsService ? v.customsMode : QString();
}

QList<QPair<QString, QString>> currencyItems(const QMap<QString, QString> &currencies,
                                             const QString &firstCode)
{
    QList<QPair<QString, QString>> byCode; // (code, name)
    for (auto it = currencies.constBegin(); it != currencies.constEnd(); ++it)
        byCode.append({it.value(), it.key()});
    // The map iterates by name, so the entries need sorting by code. The stable sort keeps name
    // order among entries that share a code.
    std::stable_sort(byCode.begin(), byCode.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QPair<QString, QString>> items;
    for (const auto &entry : byCode) {
        const QPair<QString, QString> item(entry.second + entry.first, entry.first);
        // Prepending lifts the preferred currency out of the code order: with USD first, CNY, EUR,
        // USD becomes USD, CNY, EUR. A firstCode that matches nothing leaves the sorted order as
        // it is.
        if (entry.first == firstCode)
            items.prepend(item);
        else
            items.append(item);
    }
    return items;
}

QList<QPair<QString, QString>> countryItems(const QMap<QString, QString> &countries, bool english)
{
    // Order and wording come from ContactRules::countryItems; this loop only repacks its items as
    // (text, code) pairs.
    QList<QPair<QString, QString>> items;
    for (const ContactRules::CountryItem &item :
         ContactRules::countryItems(countries, false, english))
        items.append({item.text, item.code});
    return items;
}

} // namespace ValueAdded
