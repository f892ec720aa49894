#pragma once

// The rules of the weighing data review that need no widget: the filter body
// of a time-range query, the bodies of a number search and of a submission,
// a stored record as the weighing object, and a record as an export row.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace WeighingReview {

constexpr int kSearchChunk = 50;
constexpr int kSubmitChunk = 20;
constexpr int kServerPageSize = 100;

// What the filters of the page hold. configuration: a configuration is
// chosen; its card and employee then replace the typed ones (empty when it
// has no row).
struct Filters
{
    QString start; // "yyyy-MM-dd hh:mm:ss"
    QString end;
    QString card;
    QString employee;
    bool configuration = false;
    bool configurationFound = false;
    QString configurationCard;
    QString configurationEmployee;
    QString weighWay; // "" for 全部, else "0".."2"
    QString light;    // "" for 全部, "1" or "0"
    QString state;    // "" for 全部, "2" 未提交, "0" or "1"
};

// The body of one time-range query (every value a JSON string). The state
// "2" has no query: the caller sends nothing then.
QJsonObject queryBody(const Filters &filters);

// {"waybillNos": [...]} of 50 numbers at most each, in order, as indented JSON.
QList<QByteArray> searchBodies(const QStringList &numbers);

// A whole row of tb_weight_data_review (24 values) as the weighing object.
QJsonObject recordToJson(const QList<QVariant> &row);
// The rows as JSON arrays of 20 objects at most, compact, in row order.
QList<QByteArray> submitBodies(const QList<QList<QVariant>> &rows);
// The waybill numbers each of those bodies sends, body by body.
QList<QStringList> submitWaybills(const QList<QList<QVariant>> &rows);

// The export row (18 texts) of the 18 values the export reads; names: the
// business-type names by prd_id.
QVariantList exportRow(const QList<QVariant> &values, const QMap<int, QString> &names);

} // namespace WeighingReview

namespace WeighingReview {

// Writes the export rows at path: into a copy of the template (its title row
// kept, the rows from the second row) when the template exists and path is an
// ".xls" name, else into a new workbook (an ".xlsx" name gets the template's
// title row first when it can be read). The workbook is made beside path and
// only once whole replaces a file already there, so a failed write leaves that
// file as it was; *diskFull tells a write refused for want of room.
bool writeWorkbook(const QString &path, const QString &templatePath,
                   const QList<QVariantList> &rows, bool *diskFull = nullptr);

} // namespace WeighingReview
