#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database/ChangeLogRecord.h"

// What the monitoring page's actions send and how they read what comes back:
// forwarding and return, change records and route photos. No widgets: the
// dialogs hand in what they show and read, and tests call these directly.
namespace MonitorActions {

// The transportation service below the gateway's host.
QString transportationUrl(const QString &path);

// ---- forwarding and return ----

// What the page's second request object is asked for; the kind comes back
// with the reply.
enum ActionKind { ForwardCheck = 0, ReturnCheck = 1, ChangeFirstPage = 2, ChangeLaterPage = 3 };

enum Mode { Forwarding = 0, Return = 1 };
// The texts below come back untranslated (source texts); a page shows one
// through shownText(), in the "MonitorActions" context.
QString shownText(const QString &sourceText);
// "1" for forwarding, "2" for a return.
QString serviceCode(int mode);

// The checked rows of logistics_monitor as the page reads them:
// pay_method, waybill_no, waybill_status, ...
enum class PreCheck { Passed, SeveralRows, NoRow, PayMethod, Signed };
PreCheck preCheck(const QList<QList<QVariant>> &rows);
// The refusal text (untranslated); empty for Passed.
QString preCheckMessage(PreCheck result, int mode);

QByteArray checkBody(const QString &waybillNo, int mode);

// The entry dialog's input: name and phone count as empty when they hold
// blanks only; the address is asked for in forwarding mode only.
enum class InputProblem { None, Name, Phone, Address };
InputProblem checkInput(int mode, const QString &name, const QString &phone,
                        const QString &address);
QString inputMessage(InputProblem problem);

struct FeeRequest
{
    QString waybillNo;
    int mode = Forwarding;
    QString cusId;
    QString reContact;
    QString reTel;
    QString reAddress;
};
QByteArray feeBody(const FeeRequest &request);

struct FeeReply
{
    double fee = 0.0;
    QString currency;
    QString standardNewDestAddress;
};
FeeReply readFeeReply(const QJsonValue &obj);

QByteArray submitBody(const QString &waybillNo, int mode, const QString &cusId, double fee,
                      const QString &reAddress, const QString &standardNewDestAddress);

// "￥" and the fee in fixed notation with at most two decimals and no
// trailing zeros: 30 -> "￥30", 12.5 -> "￥12.5".
QString feeText(double fee);
// Contact, five blanks, phone, a line feed and the address.
QString addressBlock(const QString &contact, const QString &phone, const QString &address);

// ---- change records ----

constexpr int kChangePageSize = 20;
constexpr int kMaxSearchNumbers = 20;

// ".../f220/<page>/20"
QString changePagePath(int page);
// From three days before today 00:00:00 to today 23:59:59, today being
// China's date (the gateway's day).
void recentChangeWindow(const QDate &today, QString *start, QString *end);
QByteArray changeRangeBody(const QString &start, const QString &end);
// The dialog's fields: minutes of their instants in China time, ":00" and
// ":59" appended.
QByteArray changeRangeBody(const QDateTime &start, const QDateTime &end);
QByteArray changeNumbersBody(const QStringList &numbers);
QByteArray cancelBody(const QString &waybillNo, const QString &cusId);

// The numbers of a search text: "，", line feeds and blanks separate them.
QStringList splitSearchNumbers(const QString &text);

// Appends one record per element; masks as the session's masking digits say.
// The waybill number is read as text or as a number; without one it is null
// (the table refuses such a record).
void parseChangeRecords(const QJsonArray &lists, QList<ChangeLogRecord> &out);
// Whether the records of a change-record reply ("lists") hold a change of the
// waybill that is still open (deal status 10 or 20) with the service code of
// mode and the standardised new destination a submission sent: the
// submission the gateway took in. An open change blocks another one of the
// waybill, so no older change can be taken for it.
bool holdsOpenChange(const QJsonArray &lists, const QString &waybillNo, int mode,
                     const QString &standardNewDestAddress);
// Whether a deal status is an open one (10 待处理, 20 处理中).
bool isOpenDealStatus(const QString &status);
// Deal status as the table shows it (30 "已完成").
QString dealStatusText(int code);
// "转寄" for service code 1, else "退回".
QString serviceText(int code);

// ---- route photos ----

// A plain waybill number: letters, digits and "-" only.
bool isPlainWaybillNo(const QString &number);
// The pictures of an f23 reply's "obj", keyed "<waybillNo>_<n>" (n from 1;
// the number as text or as a number).
// Entries whose number is not plain are left out and their numbers listed in
// skipped. Only the waybill asked for has pictures: an entry of another one
// is left out and its number listed in unasked.
QMap<QString, QString> pictureMap(const QJsonValue &obj, const QString &asked,
                                  QStringList *skipped = nullptr, QStringList *unasked = nullptr);
QByteArray photosBody(const QString &waybillNo);

} // namespace MonitorActions
