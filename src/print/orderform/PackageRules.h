#pragma once

#include "PanelFault.h"
#include "common/GlobalData.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// The rules of the package panel that need no widget: number formats of the
// saved fields, the order-number filter, the payment methods a business type
// leaves, the recommended-types request and reply, and the input check.
namespace PackageRules {

// The entry that opens the second business-type list (shown text), and its
// item data.
QString moreTypesText();
constexpr int kMoreTypesId = -1;
// The high-speed-rail next-morning business type.
constexpr int kHighSpeedRailType = 151;

// The shown name of a business type: its English name (business_en_name)
// when the interface is English and the type has one, else its name.
QString businessTypeLabel(int id, const QString &name, const QMap<int, QString> &englishNames,
                          bool english);

// Business types that switch the fuel-surcharge indicator of the
// international value-added panel on.
bool isFuelSurchargeType(const QString &typeId);

// "f" with 3 decimals of the text's number; an empty text gives "0.000".
QString weightText(const QString &text);
// The text's number with up to 6 significant digits, empty for an empty text.
QString measureText(const QString &text);
// The volume typed from the dimensions: their product with 3 decimals.
QString typedVolumeText(const QString &length, const QString &width, const QString &height);
// The saved volume: the measured volume, else when all three dimensions are
// given their product with 1 decimal, else empty. Arguments are the texts as
// measureText gives them.
QString savedVolumeText(const QString &volume, const QString &length, const QString &width,
                        const QString &height);

// The order number kept to printable ASCII (U+0020 to U+007E); *dropped
// tells whether characters were removed.
QString filterOrderNumber(const QString &text, bool *dropped);

// The payment methods (id → name, id order) left when the business type
// refuses the methods of refused ("3,4"); every method for an empty text.
QList<QPair<int, QString>> offeredPayMethods(const QMap<int, QString> &names,
                                             const QString &refused);

// The compact JSON body of the recommended-types request.
QByteArray recommendRequestBody(const QString &card);

// A recommended-types reply as the panel reads it.
struct RecommendReply
{
    enum Status {
        NotJson, // "网络异常，获取推荐业务失败！"
        Refused, // "success" not true: errorMessage, or "网络异常！" when empty
        Answered // card and items read (the object may have been empty)
    };
    Status status = NotJson;
    QString errorMessage;
    bool emptyObject = false; // answered with an empty or missing "obj"
    QString card;
    ExpressTypeItems items;
};
RecommendReply parseRecommendReply(const QByteArray &body);

// What the input check reads of the panel.
struct PackageInput
{
    int flow = 0;
    QString pieces;
    QString expressText;
    int payMethod = 0;
    QString card;
    QString length;
    QString width;
    QString height;
    QString volume;
    QString weight;
};
// Focus targets are the object names of the panel's fields; every message
// has the title "错误" and the main window as parent.
PanelFault checkInput(const PackageInput &input);

} // namespace PackageRules
