/*
 * Holds the fixed table of toolbox tiles, decides which of them an account sees, and builds and
 * checks portal addresses. visibleTiles() gives the tiles in display order, and spec() supplies
 * the picture and texts for each. For a portal link, portalUrl() makes the address to request and
 * portalAddress() reads the web address out of a reply body. Nothing here keeps state beyond the
 * constant table.
 */
#include "ToolTiles.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "common/GlobalData.h"

namespace ToolTiles {

// The texts are only marked for translation and come back as source strings; the caller translates
// them in the context "ToolWidget". The reference stays valid for the whole run.
const TileSpec &spec(Tile tile)
{
    // Rows are found by position, so they must stand in the order of the Tile values. The tile
    // named first in a row is not consulted by the lookup. TileCount itself is no valid argument.
    static const TileSpec kSpecs[TileCount] = {
        {ScanPrint, ":/images/tools/print.png", QT_TRANSLATE_NOOP("ToolWidget", "扫描打印"),
         QT_TRANSLATE_NOOP("ToolWidget", "扫描订单，打印运单")},
        {Skyview, ":/images/tools/skyview.png", QT_TRANSLATE_NOOP("ToolWidget", "天眺看板"),
         QT_TRANSLATE_NOOP("ToolWidget",
                           "快递实时动态、快件及\n时预警、全面的数据分\n析、物流可视化大屏")},
        {PrinterDriver, ":/images/tools/driver.png", QT_TRANSLATE_NOOP("ToolWidget", "打印驱动"),
         QT_TRANSLATE_NOOP("ToolWidget", "下载打印驱动")},
        {Billing, ":/images/tools/bill.png", QT_TRANSLATE_NOOP("ToolWidget", "账单查询"),
         QT_TRANSLATE_NOOP("ToolWidget", "使用凌途账期通账号\n查询账单，下载账单")},
        {PickArea, ":/images/tools/range.png", QT_TRANSLATE_NOOP("ToolWidget", "收派范围查询"),
         QT_TRANSLATE_NOOP("ToolWidget", "查询凌途收派范围")},
        {Freight, ":/images/tools/freight.png", QT_TRANSLATE_NOOP("ToolWidget", "运费查询"),
         QT_TRANSLATE_NOOP("ToolWidget", "查询凌途运费")},
        {IdCardUpload, ":/images/tools/idCard.png", QT_TRANSLATE_NOOP("ToolWidget", "证件上传"),
         QT_TRANSLATE_NOOP("ToolWidget",
                           "支持批量上传港澳台至\n中国内地个人物品\n收件人身份证图片")},
        {GroupManagement, ":/images/tools/group.png", QT_TRANSLATE_NOOP("ToolWidget", "部门管理"),
         QT_TRANSLATE_NOOP("ToolWidget", "管理子账号及权限")},
        {WaybillsGrab, ":/images/tools/grab.png", QT_TRANSLATE_NOOP("ToolWidget", "运单抓取"),
         QT_TRANSLATE_NOOP("ToolWidget", "抓单，支持抓取凌途内地件\n和港澳台件")},
        {SignBack, ":/images/tools/signback.png", QT_TRANSLATE_NOOP("ToolWidget", "签单返还"),
         QT_TRANSLATE_NOOP("ToolWidget", "取件时图片验证服务")},
        {Weighing, ":/images/tools/weight.png", QT_TRANSLATE_NOOP("ToolWidget", "称重"),
         QT_TRANSLATE_NOOP("ToolWidget", "提供称重订单接口确认")},
        {ChildPrint, ":/images/tools/OrderPrint.png", QT_TRANSLATE_NOOP("ToolWidget", "补打子单"),
         QT_TRANSLATE_NOOP("ToolWidget", "可增加并打印子单，\n支持内地件和港澳台件")},
    };
    return kSpecs[tile];
}

// Seven tiles are always there; the others are appended in a fixed order. Account type 1 with only
// the sign-back feature gets 7 + 1 + 1 = 9 tiles.
QList<Tile> visibleTiles(int accountType, const std::function<bool(int feature)> &hasFeature)
{
    // Calling an empty std::function throws, so it is tested first; without a function all
    // features count as off.
    const auto on = [&](int feature) { return hasFeature && hasFeature(feature); };
    QList<Tile> tiles{ScanPrint, Skyview, PrinterDriver, Billing, PickArea, Freight, IdCardUpload};
    if (accountType == 1)
        tiles << GroupManagement;
    if (on(GlobalData::Feature_CatchOrder))
        tiles << WaybillsGrab;
    if (on(GlobalData::Feature_SignBack))
        tiles << SignBack;
    if (on(GlobalData::Feature_Weighing))
        tiles << Weighing;
    if (on(GlobalData::Feature_ReprintChild))
        tiles << ChildPrint;
    return tiles;
}

// The host must come without a trailing slash, since the path begins with one. Link 1 in English
// ends in "/f100/1/en_US", while link 2 ends in "/f100/2" in any language.
QString portalUrl(const QString &host, int link, int language)
{
    QString url =
        host + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f100/") + QString::number(link);
    // Only links 0 and 1 take a language suffix; a language other than the two below adds nothing.
    if (link == 0 || link == 1) {
        if (language == GlobalData::Language_TraditionalChinese)
            url += QStringLiteral("/zh-TW");
        else if (language == GlobalData::Language_English)
            url += QStringLiteral("/en_US");
    }
    return url;
}

// Returns an empty QUrl for anything but a successful reply with a usable web address, so the
// caller has to test the result before opening it.
QUrl portalAddress(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QUrl();
    const QJsonObject reply = doc.object();
    if (!reply.value(QStringLiteral("success")).toBool())
        return QUrl();
    // StrictMode refuses a malformed address where the default mode would try to repair it. A
    // missing "obj" reads as an empty text and fails the host test below.
    const QUrl url(reply.value(QStringLiteral("obj")).toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace ToolTiles
