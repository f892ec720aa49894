// Section 5 of a label's print data: payment, weights, fees and their total.

#include "LabelPrintDataBuilder.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"

#include <QMap>

namespace labeldata {

namespace {

// An amount in a text: 0 when empty or no number.
double amount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// True for empty text, for text that is no number and for "0.00" alike. A masked "**" reads as
// zero too, so this test has to see an amount before its mask goes in.
bool readsAsZero(const QString &text)
{
    return amount(text) == 0.0;
}

} // namespace

QString twoDecimals(double value)
{
    // Fixed notation with two digits after a point, whatever the locale: 5 gives "5.00".
    return QString::number(value, 'f', 2);
}

FeeItems parseFeeList(const QString &feeList)
{
    // The list holds comma-separated "name-amount" items:
    // "freightFee-12.00,insureFee-1.00,xcod-3.00" gives freight "12.00", insurance "1.00" and
    // codService "3.00". The amounts stay text, and an item that is absent leaves an empty string.
    FeeItems fees;
    const QStringList items = feeList.split(QLatin1Char(','));
    fees.hasXcod = feeList.contains(QLatin1String("xcod"), Qt::CaseInsensitive);
    // The first item containing the prefix wins, in any case and at any place in the item. The
    // result is what follows the item's first '-', not what follows the prefix.
    auto pick = [&items](const QString &prefix) {
        for (const QString &item : items) {
            if (item.contains(prefix, Qt::CaseInsensitive))
                return item.mid(item.indexOf(QLatin1Char('-')) + 1);
        }
        return QString();
    };
    fees.freight = pick(QStringLiteral("freightFee-"));
    fees.insurance = pick(QStringLiteral("insureFee-"));
    // "xcod-" itself contains "cod-", so the longer name is looked up when the list has it.
    // Otherwise no item contains "xcod", and "cod-" cannot hit one by accident.
    fees.codService = pick(fees.hasXcod ? QStringLiteral("xcod-") : QStringLiteral("cod-"));
    fees.in07 = pick(QStringLiteral("IN07-"));
    fees.in41 = pick(QStringLiteral("IN41-"));
    fees.in109 = pick(QStringLiteral("IN109-"));
    fees.in87 = pick(QStringLiteral("IN87-"));
    return fees;
}

QVariantList paymentSection(DatabaseOperator *database, const PrintOrderRow &row,
                            const QBitArray &bits, int expressType, bool signBackLabel)
{
    const FeeItems fees = parseFeeList(row.text(QStringLiteral("freight_fee")));
    const bool topayPreferential = row.flag(QStringLiteral("isTopayPreferential"));
    const bool isFragile = row.flag(QStringLiteral("is_fragile"));
    const bool isOverweight = row.flag(QStringLiteral("is_overweight"));
    const QString fragileFee = row.text(QStringLiteral("fragile_fee"));
    const QString overweightFee = row.text(QStringLiteral("overweight_fee"));
    const QString standardPack = row.text(QStringLiteral("standard_pack"));
    const QString individualityPack = row.text(QStringLiteral("individuality_pack"));

    // Amounts.
    QString insureFee = fees.insurance;
    // The fee is dropped when it reads as zero or when the order is not insured. An emptied fee is
    // also left out of the total below and gets no mask.
    if (readsAsZero(insureFee) || !row.flag(QStringLiteral("is_insure")))
        insureFee.clear();
    QString serviceFee = fees.codService;
    if (readsAsZero(serviceFee))
        serviceFee.clear();
    // The two pack prices are added in single precision and widened afterwards, so the printed
    // figure is the rounded float sum. The total below works from the row's own texts in double
    // precision, which is why masking packingFee here does not affect it.
    QString packingFee =
        twoDecimals(double(float(amount(standardPack)) + float(amount(individualityPack))));
    if (readsAsZero(packingFee))
        packingFee.clear();
    if (!packingFee.isEmpty() && bits.testBit(28))
        packingFee = QStringLiteral("**");

    // The total counts every amount, masked or not.
    double total = amount(fees.freight);
    if (!fees.in07.isEmpty())
        total += amount(fees.in07);
    if (!insureFee.isEmpty())
        total += amount(insureFee);
    if (!serviceFee.isEmpty())
        total += amount(serviceFee);
    // The fragile, overweight and pack amounts count only when their own flag is set on the row.
    // The packing text above is formed from both pack prices without looking at those flags.
    if (isFragile)
        total += amount(fragileFee);
    if (row.flag(QStringLiteral("is_std_fee")))
        total += amount(standardPack);
    if (row.flag(QStringLiteral("is_ind_fee")))
        total += amount(individualityPack);
    if (isOverweight)
        total += amount(overweightFee);
    // Added without a test: an empty text counts as 0.
    total += amount(fees.in41);
    if (topayPreferential) {
        total += amount(fees.in109);
        CLIENT_LOG(QStringLiteral("运行"), QStringLiteral("打印发货"),
                   QStringLiteral("到付优惠价格[") + fees.in109 + QLatin1Char(']'));
    }
    if (!fees.in87.isEmpty())
        total += amount(fees.in87);

    // These masks must come after the sum, because amount("**") is 0 and the fee would vanish from
    // the total.
    if (!insureFee.isEmpty() && bits.testBit(27))
        insureFee = QStringLiteral("**");
    if (!serviceFee.isEmpty() && bits.testBit(22))
        serviceFee = QStringLiteral("*");
    QString fragileText;
    if (isFragile)
        fragileText = bits.testBit(29) ? QStringLiteral("**") : twoDecimals(amount(fragileFee));
    QString overweightText;
    if (isOverweight)
        overweightText =
            bits.testBit(30) ? QStringLiteral("**") : twoDecimals(amount(overweightFee));

    QString totalText =
        (bits.testBit(15) ? QStringLiteral("**") : twoDecimals(total)) + QStringLiteral("元");
    QString freight = fees.freight;
    // A sign-back label shows fixed charges in place of the order's: freight 5.0 and a total of
    // 5.00, or 10.00 when reserved_field8 is filled. Its total is hidden by bit 23, so this block
    // overrides the text that bit 15 chose above.
    if (signBackLabel) {
        freight = QStringLiteral("5.0");
        if (bits.testBit(23))
            totalText = QStringLiteral("***元");
        else if (!row.text(QStringLiteral("reserved_field8")).isEmpty())
            totalText = QStringLiteral("10.00元");
        else
            totalText = QStringLiteral("5.00元");
    }
    // Tested after the sign-back block, so that the mask covers the fixed freight as well.
    if (bits.testBit(14))
        freight = QStringLiteral("**");

    // Payment and card.
    const int payMethod = row.number(QStringLiteral("pay_method"));
    QString payText;
    // A sign-back label is worded as method 2 whatever the order says. payMethod itself stays
    // unchanged, and the card choice and the returned list use the order's real method.
    switch (signBackLabel ? 2 : payMethod) {
    case 1:
        payText = QStringLiteral("寄付月结");
        break;
    case 2:
        payText = QStringLiteral("寄付现结");
        break;
    case 3:
        payText = QStringLiteral("到付");
        break;
    case 4:
        payText = QStringLiteral("第三方付");
        break;
    default:
        payText = QStringLiteral("付款类型未知");
        break;
    }
    if (bits.testBit(20))
        payText = QStringLiteral("****");
    QString monthlyCard = row.text(QStringLiteral("customer_code"));
    if (!monthlyCard.isEmpty() && bits.testBit(9))
        monthlyCard = QStringLiteral("***");
    // With method 4 the card of the third party replaces the sender's, but only if customer_code
    // was filled. Bit 9 is asked again because this assignment overwrites the mask set just
    // before.
    if (payMethod == 4 && !monthlyCard.isEmpty())
        monthlyCard = bits.testBit(9) ? QStringLiteral("***")
                                      : row.text(QStringLiteral("third_pay_cust_code"));

    // Weights and declared value.
    QString actualWeight = row.text(QStringLiteral("actual_weight"));
    // A zero weight is shown as empty, yet bit 6 puts "**" even there. The chargeable weight
    // differs: it is masked only when it has text.
    if (readsAsZero(actualWeight))
        actualWeight.clear();
    if (bits.testBit(6))
        actualWeight = QStringLiteral("**");
    QString chargeableWeight = row.text(QStringLiteral("chargeable_weight"));
    if (!chargeableWeight.isEmpty() && bits.testBit(21))
        chargeableWeight = QStringLiteral("**");
    // The column insure_fee supplies the declared value here, while the insurance fee came from
    // the fee list. An empty column prints as "0.00".
    QString declaredValue = twoDecimals(amount(row.text(QStringLiteral("insure_fee"))));
    if (bits.testBit(10))
        declaredValue = QStringLiteral("***");

    // Without a database the map stays empty, and value() then yields an empty zone text, as it
    // does for a zone number that was not loaded.
    QMap<int, QString> zones;
    if (database)
        database->loadWarmZones(QString::number(expressType), zones);
    const QString warmZone = zones.value(row.number(QStringLiteral("warm_zone")));

    QString timed;
    if (row.flag(QStringLiteral("is_timing_delivery")))
        timed = row.text(QStringLiteral("delivery_date")) + QLatin1Char(' ')
                + row.text(QStringLiteral("delivery_time"));

    // The values have no keys, only positions, so inserting or removing one shifts all that
    // follow.
    return QVariantList{
        payText,
        monthlyCard,
        QStringLiteral("010D"),
        actualWeight,
        chargeableWeight,
        declaredValue,
        insureFee,
        packingFee,
        freight,
        totalText,
        timed,
        false,
        fees.hasXcod,
        serviceFee,
        payMethod,
        fragileText,
        overweightText,
        warmZone,
        row.value(QStringLiteral("print_status")),
        row.number(QStringLiteral("is_double_delivery")) == 1 ? QStringLiteral("2")
                                                              : QStringLiteral("0"),
        row.number(QStringLiteral("is_cod")) != 0,
        fees.in07,
        row.text(QStringLiteral("is_kej_server")),
        row.text(QStringLiteral("is_kej_plus_server")),
        fees.in41,
        topayPreferential,
        fees.in109,
        fees.in87,
    };
}

} // namespace labeldata
