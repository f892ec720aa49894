#pragma once

#include "database/DatabaseOperator.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class OrderRecord;
class PrintRunTally;

// The rules of the child waybills page that need no widget: the mother
// numbers of the field, the requests, the add reply, the recent client codes,
// the local paging and the statements on tb_child_print. Every mother number
// reaches SQL only bound, and only once it matched [KX0-9]+.
namespace ChildPrintRules {

constexpr int kMaxPieces = 20;
constexpr int kResultPageSize = 20; // orders per reply page of the query
constexpr int kMaxRecentCodes = 3;

extern const char kQueryPath[];  // "/kx_nqp_toolbox/toolBoxService/f36/%1/20"
extern const char kAddPath[];    // "/kx_nqp_toolbox/toolBoxService/f35"
extern const char kRecentPath[]; // "/kx_nqp_authority/login/f81/"

// The field's text cut at "," and "，", empty pieces kept (the empty text is
// one empty piece).
QStringList pieces(const QString &text);
// The pieces that name a waybill: not empty and made of K, X and digits only.
// Any other piece is left out (the field's validator lets none through).
QStringList motherNumbers(const QStringList &pieces);
// " waybill_no in (?, ...)" with the numbers bound; empty without numbers.
DatabaseOperator::ListCondition condition(const QStringList &numbers);

// The request paths below hostUrl and the bodies (indented JSON objects).
QString queryPath(int page);
QByteArray queryBody(const QStringList &numbers, const QString &start, const QString &end,
                     const QString &clientCode);
QByteArray addBody(const QStringList &numbers, int count, const QString &clientCode);
// Each code percent-encoded, the commas between them kept.
QString recentCodesPath(const QString &joined);

// The list of recent client codes after an add with code: code first, then
// the stored codes without it, at most three in all, joined with ",". An
// empty stored code counts as a code. Null when code is already first (then
// nothing is sent).
QString joinRecentCodes(const QString &code, const QStringList &stored);
// The non-empty codes, in order, for the client-code box.
QStringList comboCodes(const QStringList &stored);

// Local paging: one page below the page size, else rows / size rounded up.
int pageCount(int rows, int pageSize);
// The page size of the local list: the display count of the display settings
// (the last entry of displayColumnFlags); never below 1.
int pageSize();

// The children an add reply created and the ones it could not: at most the
// elements the arrays hold.
struct AddReply
{
    int succCount = 0;
    int failCount = 0;
    QList<QJsonObject> created;
    QString errorText; // "[number: remark]\n" per failure, in order
};
AddReply readAddReply(const QJsonObject &obj);
// "提交成功%1条，失败%2条。错误列表：\n\n" + the error text.
QString addFailureText(const AddReply &reply);

// The server key of an order object ("seqId", a text or a number); empty
// for null, "", an object or an array.
QString serverIdOf(const QJsonObject &order);
// The order objects that carry a server key, in order. One without a key
// names no row: it is neither stored nor printed, so that it can never print
// or be counted as another row.
QList<QJsonObject> withServerId(const QList<QJsonObject> &orders);

// Fills a record that has its three parts from one order object of the
// child-waybill service: as a stored server order, masked by the account's
// digits, the order flow from the two countries, a child stored under its
// mother's number.
void parseOrder(OrderRecord *record, const QJsonObject &order);
// The records of the objects, each with its parts; the caller releases them.
QList<OrderRecord *> recordsOf(const QList<QJsonObject> &orders);
void releaseRecords(QList<OrderRecord *> &records);

// ---- the pieces of a shipment ----
// Every row of the page prints one label: its own piece of the shipment,
// numbered within the whole shipment. A child row carries its mother's
// number (the page lists by mother), so its own number and the numbers of
// the shipment are kept beside it, by its server key.
struct ChildPiece
{
    QString serSeqId;
    QString number;       // the row's own waybill number
    QStringList shipment; // every piece, the mother first; "" for a piece whose number is unknown
    int index() const { return shipment.indexOf(number) + 1; } // k of k/n, 1 for the mother
    int count() const { return shipment.size(); }              // n of k/n
};
// The pieces of the orders of one reply. known: the shipments already kept,
// by mother number. An add reply (added true) holds only new children: they
// are the last pieces, after the pieces the shipment had before, which a
// child carries as its "parcelQuantity" (the mother's count it was copied
// from); a number not known for an earlier piece is left empty.
QList<ChildPiece> piecesOf(const QList<QJsonObject> &orders,
                           const QHash<QString, QStringList> &known, bool added);
// The shipments kept for the mother numbers.
QHash<QString, QStringList> knownShipments(DatabaseOperator *db, const QStringList &mothers);
// The mother number of an order object: its parent for a child.
QString motherOf(const QJsonObject &order);
bool savePieces(DatabaseOperator *db, const QList<ChildPiece> &pieces);
// The pieces of the rows, by seq_id (rows without one are left out).
QHash<int, ChildPiece> piecesOfRows(DatabaseOperator *db, const QList<int> &seqIds);
// seq_id of the rows of the server keys, in table order, each once; an
// empty key names no row.
QList<int> seqIdsOf(DatabaseOperator *db, const QStringList &serSeqIds);

// ---- the orders of an add's mothers ----
// A child order ("waybillType" 1, as a number or a text of digits).
bool isChildOrder(const QJsonObject &order);
// Keeps the own number and the shipment of each order of a reply (an add's
// reply when added), with the shipments already kept.
bool storePieces(DatabaseOperator *db, const QList<QJsonObject> &orders, bool added);

// ---- tb_child_print ----
// Rows under the condition; -1 when the count fails.
int countRows(DatabaseOperator *db, const DatabaseOperator::ListCondition &condition);
bool setRowChecked(DatabaseOperator *db, int seqId, bool checked);
// Every row under the condition, in one transaction.
bool setAllChecked(DatabaseOperator *db, const DatabaseOperator::ListCondition &condition,
                   bool checked);
// seq_id of the checked rows under the condition, in table order.
QList<int> checkedSeqIds(DatabaseOperator *db, const DatabaseOperator::ListCondition &condition);
// Enabled print templates; -1 when the count fails.
int enabledTemplateCount(DatabaseOperator *db);

// ---- the result of a print ----
// "打印完成": of the rows selected, those handed to the print dialog (each
// one label of a mother or a child), those the print queue printed, those
// still waiting in it, those whose end could not be learned and those that
// did not print; rich text, its line breaks <br>.
QString printResultText(int selected, int handed, const PrintRunTally *tally);

} // namespace ChildPrintRules
