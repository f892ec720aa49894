/*
 * Keeps the customised waybill's layouts in two places, the user's database table and GlobalData's
 * in-memory maps, and refills both from the gateway. At start-up request() either parses a
 * complete cache straight into memory or empties the table and queues a download; handleReply()
 * later stores and parses what that download brings. Both routes end in parseCloudTemplate(), so a
 * cached layout and a fresh one give the same elements. The order matters: handleReply() inserts
 * without clearing old rows and relies on request() having emptied the table.
 */
#include "CloudTemplates.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/PrintTemplateItem.h"
#include "communication/GatewayReply.h"
#include "database/DatabaseOperator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace CloudTemplates {

// These strings are compared with both the templet_no column and the reply's templetNo. Changing
// one here makes rows already cached under the old key stop counting, so the next start downloads
// again.
const char *const kMotherBill01 = "wmz_210_mother_bill_01";
const char *const kMotherBill02 = "wmz_210_mother_bill_02";
const char *const kSonBill01 = "wmz_210_son_bill_bill_01";

namespace {

QString text(const QJsonObject &object, const char *key)
{
    // Only a JSON string comes through: a missing key or a number such as 12 yields a null string,
    // not "12".
    return object.value(QLatin1String(key)).toString(QString());
}

PrintTemplateItem itemFromElement(const QJsonObject &element)
{
    // Position, size and content sit on the element itself, the styling in its nested "describe"
    // object. Without that object the styling fields come out null and the item is still built.
    const QJsonObject describe = element.value(QStringLiteral("describe")).toObject();
    PrintTemplateItem item;
    item.itemId = text(element, "itemId");
    item.type = text(element, "type");
    item.top = text(element, "top");
    item.left = text(element, "left");
    item.width = text(element, "width");
    item.height = text(element, "height");
    item.content = text(element, "content");
    item.fontSize = text(describe, "fontSize");
    item.fontName = text(describe, "fontName");
    item.bold = text(describe, "bold");
    item.italic = text(describe, "italic");
    item.underLine = text(describe, "underLine");
    item.alignment = text(describe, "alignment");
    item.fontColor = text(describe, "fontColor");
    item.angle = text(describe, "angle");
    item.topTwo = text(describe, "topTwo");
    item.leftTwo = text(describe, "leftTwo");
    item.intLineStyle = text(describe, "intLineStyle");
    item.intLineWidth = text(describe, "intLineWidth");
    item.codeType = text(describe, "codeType");
    item.stretch = text(describe, "stretch");
    item.lineSpacing = text(describe, "lineSpacing");
    item.showBarText = text(describe, "showBarText");
    return item;
}

void addElements(const QJsonArray &fixedArea, QMap<QString, PrintTemplateItem> &elements)
{
    for (const QJsonValue &value : fixedArea) {
        const PrintTemplateItem item = itemFromElement(value.toObject());
        // The itemId is the map key, so a later element with the same id replaces the earlier one,
        // also across the sheets of one layout.
        elements.insert(item.itemId, item);
    }
}

void addImages(const QJsonArray &images)
{
    GlobalData *data = GlobalData::instance();
    for (const QJsonValue &value : images) {
        const QJsonObject image = value.toObject();
        // Pictures are filed by their type alone, not under a template key, so all layouts share
        // one set.
        data->cloudTemplateImages.insert(text(image, "type"), text(image, "content"));
    }
}

bool isCloudKey(const QString &key)
{
    return key == QLatin1String(kMotherBill01) || key == QLatin1String(kMotherBill02)
           || key == QLatin1String(kSonBill01);
}

} // namespace

QString requestPath()
{
    return QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f50");
}

QByteArray requestBody()
{
    const QJsonValue version = JsonConfig::instance()->value(
        QStringLiteral("cloudPrint"), QStringLiteral("templateVersion"), QStringLiteral("1"));
    QJsonObject body;
    body.insert(QStringLiteral("templetNo"), QString());
    // A templateVersion configured as a JSON number goes out as an empty string, since toString()
    // does not convert numbers.
    body.insert(QStringLiteral("version"), version.toString(QString()));
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

bool request(DatabaseOperator *db, QStringList &urls, QList<QByteArray> &bodies)
{
    if (!db)
        return false;
    const DatabaseOperator::Rows rows = db->query(
        QStringLiteral("select templet_no, template_data from tb_cloud_print_template;"), false);
    if (!rows.isEmpty()) {
        // Complete means each of the three keys exactly once: a key stored
        // twice must not stand in for a missing one, or that layout would
        // never be fetched again.
        int matching = 0;
        QSet<QString> keys;
        for (const auto &row : rows) {
            if (row.size() >= 2 && isCloudKey(row.at(0).toString())) {
                ++matching;
                keys.insert(row.at(0).toString());
            }
        }
        // Both counts are needed. Rows 01, 01, 02 give matching 3 but two distinct keys; all three
        // keys with one stored twice give three distinct keys but matching 4. Either case
        // downloads again. Rows with other keys are not counted and do not spoil a complete cache.
        if (matching == 3 && keys.size() == 3) {
            for (const auto &row : rows)
                if (row.size() >= 2)
                    parseCloudTemplate(row.at(0).toString(), row.at(1).toString());
            return false;
        }
        // Refused, the rows stay beside the ones downloaded now: the next start finds more than
        // the three and asks again.
        refusalChangesNothing(db->exec(QStringLiteral("delete from tb_cloud_print_template;")));
    }
    // URL and body are appended together, so that each body keeps the same index as its URL.
    urls.append(GlobalData::hostUrl() + requestPath());
    bodies.append(requestBody());
    CLIENT_LOG("运行", "窗口主体", QStringLiteral("请求云打印模板数据"));
    return true;
}

void handleReply(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("云打印面单数据:") + reply.errorMessage);
        return;
    }
    // A user without this key in printTemplateKeys gets the first mother bill neither stored nor
    // parsed. The cache then holds at most two of the three keys, so request() asks the gateway
    // again at each start.
    const bool entitled =
        GlobalData::instance()->printTemplateKeys.contains(QLatin1String(kMotherBill01));
    // A payload that is not an array becomes an empty one, and the loop does nothing.
    const QJsonArray templates = reply.obj.toArray();
    for (const QJsonValue &value : templates) {
        const QJsonObject object = value.toObject();
        const QString key = text(object, "templetNo");
        const QString name = text(object, "name");
        const QString layout = text(object, "infoFull");
        if (key == QLatin1String(kMotherBill01) && !entitled)
            continue;
        if (db)
            // The templates parsed into memory serve this run; a start that does not find exactly
            // the three stored asks the gateway again and replaces them.
            refusalChangesNothing(db->insertCloudPrintTemplate(QStringList{key, name, layout}));
        // Runs even without a database or after a refused insert, so the layouts still work for
        // this run.
        parseCloudTemplate(key, layout);
    }
}

void parseCloudTemplate(const QString &key, const QString &text)
{
    // Text that is not a JSON object gives an empty root: no branch below applies and GlobalData
    // stays unchanged.
    const QJsonObject root = QJsonDocument::fromJson(text.toLocal8Bit()).object();
    QMap<QString, PrintTemplateItem> elements;
    // Two layout shapes are accepted. With "sheets", the elements of all sheets are merged and
    // stored once under the key, and any top-level "fixedArea" or "images" is ignored; without it,
    // those top-level arrays are read instead.
    if (root.contains(QStringLiteral("sheets"))) {
        const QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
        for (const QJsonValue &value : sheets) {
            const QJsonObject sheet = value.toObject();
            if (sheet.contains(QStringLiteral("fixedArea")))
                addElements(sheet.value(QStringLiteral("fixedArea")).toArray(), elements);
            if (sheet.contains(QStringLiteral("images")))
                addImages(sheet.value(QStringLiteral("images")).toArray());
        }
        if (!elements.isEmpty())
            GlobalData::instance()->setCloudTemplateElements(key, elements);
        return;
    }
    if (root.contains(QStringLiteral("fixedArea"))) {
        addElements(root.value(QStringLiteral("fixedArea")).toArray(), elements);
        if (!elements.isEmpty())
            GlobalData::instance()->setCloudTemplateElements(key, elements);
    }
    if (root.contains(QStringLiteral("images")))
        addImages(root.value(QStringLiteral("images")).toArray());
}

} // namespace CloudTemplates
