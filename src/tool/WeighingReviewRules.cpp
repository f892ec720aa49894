/*
 * Turns the review page's filters, waybill numbers and stored rows into request bodies, and rows
 * read for an export into a workbook. It touches no widget or database: callers pass in values
 * already read, and the results depend on these alone, except in the workbook step, which works on
 * files. Rows are addressed by column position, so each function relies on the order in which its
 * caller selected the columns. Requests are cut into chunks, and the waybill lists are cut like
 * the submission bodies so that both can be matched by index.
 */
#include "WeighingReviewRules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace WeighingReview {

// A chosen configuration shuts out the typed card and employee altogether, even when it was not
// found. Its own values go in as they are, empty ones too, while empty typed values are left out.
QJsonObject queryBody(const Filters &f)
{
    QJsonObject body{{"inputStartTime", f.start}, {"inputEndTime", f.end}};
    if (f.configuration) {
        // An unknown configuration sends neither key.
        if (f.configurationFound) {
            body.insert(QStringLiteral("custCode"), f.configurationCard);
            body.insert(QStringLiteral("employee"), f.configurationEmployee);
        }
    } else {
        if (!f.card.isEmpty())
            body.insert(QStringLiteral("custCode"), f.card);
        if (!f.employee.isEmpty())
            body.insert(QStringLiteral("employee"), f.employee);
    }
    if (!f.weighWay.isEmpty())
        body.insert(QStringLiteral("weightType"), f.weighWay);
    if (!f.light.isEmpty())
        body.insert(QStringLiteral("isVolumnWeight"), f.light);
    // Both the empty state and "2" leave opResult out, so the body alone does not tell them apart;
    // requestPage() returns before building one for "2".
    if (f.state == QLatin1String("0") || f.state == QLatin1String("1"))
        body.insert(QStringLiteral("opResult"), f.state);
    return body;
}

// 120 numbers give three bodies of 50, 50 and 20; no numbers give no body. slotSearch() makes one
// URL per body, each asking for a single page of 50, so a larger chunk could bring more records
// than that page holds.
QList<QByteArray> searchBodies(const QStringList &numbers)
{
    QList<QByteArray> bodies;
    for (int i = 0; i < numbers.size(); i += kSearchChunk) {
        QJsonArray chunk;
        for (const QString &n : numbers.mid(i, kSearchChunk))
            chunk.append(n);
        bodies << QJsonDocument(QJsonObject{{"waybillNos", chunk}}).toJson(QJsonDocument::Indented);
    }
    return bodies;
}

QJsonObject recordToJson(const QList<QVariant> &row)
{
    // value() gives an invalid QVariant past the row's end, so a short row yields empty texts
    // instead of an out-of-range access.
    auto text = [&row](int column) { return row.value(column).toString(); };
    QJsonObject o;
    o.insert(QStringLiteral("waybillNo"), text(5));
    if (!text(6).isEmpty())
        o.insert(QStringLiteral("allChildWbNo"), text(6));
    o.insert(QStringLiteral("actualWeight"), text(13));
    o.insert(QStringLiteral("custCode"), text(8));
    o.insert(QStringLiteral("employee"), text(10));
    o.insert(QStringLiteral("sourceZoneCode"), text(9));
    o.insert(QStringLiteral("weightType"), text(23));
    // Volume weight and measurements go only with a row flagged "1"; for others the flag itself is
    // left out too.
    if (text(14) == QLatin1String("1")) {
        o.insert(QStringLiteral("isVolumnWeight"), text(14));
        o.insert(QStringLiteral("volumnWeight"), text(15));
        o.insert(QStringLiteral("cargoLength"), text(16));
        o.insert(QStringLiteral("cargoWidth"), text(17));
        o.insert(QStringLiteral("cargoHeight"), text(18));
        o.insert(QStringLiteral("cargoVolume"), text(19));
    }
    o.insert(QStringLiteral("inputOpDate"), text(20));
    o.insert(QStringLiteral("parcelQuantity"), text(12));
    if (!text(22).isEmpty())
        o.insert(QStringLiteral("expressType"), text(22));
    return o;
}

QList<QByteArray> submitBodies(const QList<QList<QVariant>> &rows)
{
    QList<QByteArray> bodies;
    for (int i = 0; i < rows.size(); i += kSubmitChunk) {
        QJsonArray chunk;
        for (const QList<QVariant> &row : rows.mid(i, kSubmitChunk))
            chunk.append(recordToJson(row));
        bodies << QJsonDocument(chunk).toJson(QJsonDocument::Compact);
    }
    return bodies;
}

// Must step through the rows exactly as submitBodies() does: 45 rows give 20, 20 and 5 in both, so
// list n names the waybills of body n.
QList<QStringList> submitWaybills(const QList<QList<QVariant>> &rows)
{
    QList<QStringList> waybills;
    for (int i = 0; i < rows.size(); i += kSubmitChunk) {
        QStringList chunk;
        for (const QList<QVariant> &row : rows.mid(i, kSubmitChunk))
            chunk << row.value(5).toString();
        waybills << chunk;
    }
    return waybills;
}

// Positions here follow the export's own select, not the whole table row of recordToJson(): column
// 16 is the weighing way here but the cargo length there.
QVariantList exportRow(const QList<QVariant> &v, const QMap<int, QString> &names)
{
    auto text = [&v](int column) { return v.value(column).toString(); };
    const QString state = text(0);
    const QString way = text(16);
    const QString express = text(17);
    QVariantList row;
    row << (state == QLatin1String("0")   ? QStringLiteral("称重失败")
            : state == QLatin1String("1") ? QStringLiteral("称重成功")
                                          : QStringLiteral("未提交"));
    for (int i = 1; i <= 9; ++i)
        row << text(i);
    row << (text(10) == QLatin1String("0") ? QStringLiteral("否") : QStringLiteral("是"));
    for (int i = 11; i <= 15; ++i)
        row << text(i);
    row << (way == QLatin1String("0")   ? QStringLiteral("电子秤称重")
            : way == QLatin1String("1") ? QStringLiteral("默认重量")
                                        : QStringLiteral("手工录入"));
    // An express type that is not a number, or an id without a name, leaves the cell empty.
    bool ok = false;
    const int id = express.toInt(&ok);
    row << (ok ? names.value(id) : QString());
    return row;
}

} // namespace WeighingReview

#include <QFile>

#include "common/libxl_controller.h"

namespace WeighingReview {

bool writeWorkbook(const QString &path, const QString &templatePath,
                   const QList<QVariantList> &rows, bool *diskFull)
{
    // The workbook library makes the new file beside path and lets it replace
    // a file there only once it is whole.
    const bool binary = path.endsWith(QLatin1String(".xls"));
    const bool haveTemplate = QFile::exists(templatePath);
    if (binary && haveTemplate)
        return libxl_controller::exportIntoCopy(templatePath, path, 1, 0, rows, diskFull);
    QList<QVariantList> table;
    if (haveTemplate) {
        QList<QVariantList> titles;
        // A template that cannot be read does not stop the export: the table then starts with the
        // records, without titles.
        if (libxl_controller::importRows(templatePath, titles))
            table = titles.mid(0, 1);
    }
    table += rows;
    return libxl_controller::exportRows(path, 0, 0, table, true, diskFull);
}

} // namespace WeighingReview
