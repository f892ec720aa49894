#pragma once

#include <QBitArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

struct OrderServiceRecord;

// The rules of the value-added panels of the order form, apart from their
// widgets: what a panel's check refuses, how its values become the service
// part of an order, and the item lists of its combo boxes. The panels gather
// their controls into the value structs below and hand them over.
namespace ValueAdded {

// Where the box of a refused input is shown.
enum class FaultParent { Panel, MainWindow };

// The first rule a panel's input breaks; an empty message means none.
struct Fault
{
    QString message;
    QString title;
    FaultParent parent = FaultParent::MainWindow;
    int field = -1; // the panel's field enum; -1: no input takes the focus

    bool isNull() const { return message.isEmpty(); }
};

// An amount counts only when its trimmed text reads as a number above zero;
// an empty text or one that is no number reads as 0.
bool isAboveZero(const QString &text);

// The text read as a number in fixed notation with the given decimals
// ("12.5", 2 -> "12.50"); a text that is no number gives 0.
QString fixedAmount(const QString &text, int decimals);

// The file name of a picture path: the text after the last "\" or "/".
QString pictureFileName(const QString &path);

// Sign-back pictures: images maps the full path of a sample picture to its key.
// The keys of the pictures whose file names are among the comma-separated
// names, in path order, joined by ",".
QString pictureKeysForNames(const QString &names, const QMap<QString, QString> &images);
// The file names of the pictures whose keys are among the comma-separated
// keys, in path order; a key no picture has is skipped.
QStringList pictureNamesForKeys(const QString &keys, const QMap<QString, QString> &images);

// ---- domestic panel ----

enum DomesticField {
    DomesticCodAmount,
    DomesticCodCard,
    DomesticInsuredAmount,
    DomesticDeliveryDate,
    DomesticStandardPackingFee,
    DomesticPackingFee,
    DomesticTopayCard,
};

struct DomesticValues
{
    bool cod = false;
    QString codAmount;
    QString codCard;
    bool insured = false;
    QString insuredAmount;
    bool timed = false;
    QDate deliveryDate;
    QString deliveryTime;
    bool standardPacking = false;
    QString standardPackingFee;
    bool packing = false;
    QString packingFee;
    bool overLength = false;
    bool selfPickup = false;
    bool installation = false;
    bool policyDelivery = false;
    bool billDelivery = false;
    bool signConfirm = false;
    bool paperSignBack = false;
    bool twoPerson = false;
    bool kejBasic = false;
    bool kejPremium = false;
    bool fresh = false;
    bool topayDiscount = false;
    QString topayCard;
    QStringList extFields; // five texts
    QString pictureNames;  // the chosen sign-back pictures, "," between
};

// Rules 1-7 of the domestic panel, in order; today is the date a delivery
// may not come before.
Fault checkDomestic(const DomesticValues &values, const QDate &today);

// Writes the domestic services into the record. The sign-back picture keys
// are written only with picturesOn (feature switch 1), the paper sign-back
// chosen and at least one picture named; otherwise podModelAddress stays.
void saveDomestic(const DomesticValues &values, OrderServiceRecord &record, bool picturesOn,
                  const QMap<QString, QString> &images);

// The domestic flags: 17 bits, 5, 8, 9 and 14 always clear.
QBitArray domesticFlags(const DomesticValues &values);

// ---- overseas and Hmt panels ----

enum CustomsField {
    CustomsOrigin,
    CustomsCurrency,
    CustomsCodAmount,
    CustomsCodCard,
    CustomsInsuredAmount,
    CustomsTaxAccount,
    CustomsBatch,
};

struct CustomsValues
{
    QString originText; // the combo's edit text
    QString originCode; // the current item's data
    QString currencyText;
    QString currencyCode;
    QString taxPayType; // "1", "2" ("到方付": the receiver pays) or "3"
    QString taxAccount;
    QString batch;
    bool cod = false;
    QString codAmount;
    QString codCard;
    bool insured = false;
    QString insuredAmount;
    bool signConfirm = false;
    bool signBack = false;
    bool customsService = false;
    QString customsMode;
    QString remark;
};

// The rules of the overseas (checkBatch true) and Hmt panels, in order.
// countries: name -> code; currencies: name -> code.
Fault checkCustoms(const CustomsValues &values, const QMap<QString, QString> &countries,
                   const QMap<QString, QString> &currencies, bool checkBatch);

// Writes the services into the record; flags are resized to flagCount
// (16 overseas, 17 Hmt), bits 0, 2, 3 and 4 written, the others kept.
void saveCustoms(const CustomsValues &values, OrderServiceRecord &record, int flagCount);

// Items (text, code) of the goods-currency list: "name" + "code" for each
// entry, in code order, the one with firstCode on top.
QList<QPair<QString, QString>> currencyItems(const QMap<QString, QString> &currencies,
                                             const QString &firstCode);
// Items (text, code) of the origin list, in name order; the English
// interface shows "name(code)".
QList<QPair<QString, QString>> countryItems(const QMap<QString, QString> &countries, bool english);

} // namespace ValueAdded
