/*
 * Builds the URLs and JSON bodies for forwarding or returning a waybill, for its change records
 * and for its photos, and reads the data that comes back. The functions send nothing and keep no
 * state between calls: callers pass values in and get bodies, records, texts or result codes back.
 * A check returns an enum value, which a second function turns into a message. Change records also
 * depend on the masks in GlobalData, which parseChangeRecords() reads on each call.
 */
#include "MonitorActions.h"

#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "platform/ChinaTime.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace MonitorActions {

namespace {

const QString kBase = QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord");

QByteArray compact(const QJsonObject &object)
{
    // QJsonObject sorts its keys, so members are written by name and not in the order the callers
    // list them: checkBody() puts serviceCode before waybillNo.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonObject &object, const char *key)
{
    // A number, a null or a missing key gives a null string here. A field that may also arrive as
    // a number needs handling of its own, as dealStatus has in parseChangeRecords().
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Milliseconds since 1970 as a JSON number or numeric text, written as local
// time; empty when the value is neither.
QString timeOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    qint64 ms = 0;
    if (value.isDouble()) {
        ms = qint64(value.toDouble());
    } else if (value.isString()) {
        bool ok = false;
        ms = value.toString().trimmed().toLongLong(&ok);
        // Text that isn't a whole number, the empty text included, gives no time at all instead of
        // one in 1970.
        if (!ok)
            return QString();
    } else {
        return QString();
    }
    // The division drops the milliseconds: 1700000000999 and 1700000000000 give the same text.
    return QDateTime::fromSecsSinceEpoch(ms / 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The texts below are source texts; pages show them through shownText().
QString source(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

QString shownText(const QString &sourceText)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks of this file; otherwise the
    // lookup finds nothing and the source text comes back unchanged.
    return QCoreApplication::translate("MonitorActions", sourceText.toUtf8().constData());
}

QString transportationUrl(const QString &path)
{
    return GlobalData::hostUrl() + kBase + path;
}

QString serviceCode(int mode)
{
    return mode == Return ? QStringLiteral("2") : QStringLiteral("1");
}

PreCheck preCheck(const QList<QList<QVariant>> &rows)
{
    // The count is tested first, because the columns below are read from a single row.
    if (rows.size() >= 2)
        return PreCheck::SeveralRows;
    if (rows.isEmpty())
        return PreCheck::NoRow;
    const QList<QVariant> &row = rows.first();
    // For a row that is too short, value() returns an invalid QVariant, which reads as 0 or as
    // empty text and so passes both tests.
    const int payMethod = row.value(0).toInt();
    // Comes before the status, so a signed row with pay method 2 is reported as PayMethod and not
    // as Signed.
    if (payMethod == 2 || payMethod == 3)
        return PreCheck::PayMethod;
    if (row.value(2).toString() == QStringLiteral("已签收"))
        return PreCheck::Signed;
    return PreCheck::Passed;
}

QString preCheckMessage(PreCheck result, int mode)
{
    // The mode matters only for the pay method's message. As there is no default label, a compiler
    // can warn when a new PreCheck value has no case.
    switch (result) {
    case PreCheck::SeveralRows:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "无法对多条订单同时操作！"));
    case PreCheck::NoRow:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "未选择任何一条订单！"));
    case PreCheck::PayMethod:
        if (mode == Return)
            return source(
                QT_TRANSLATE_NOOP("MonitorActions", "退回现只支持寄付月结或第三方月结！"));
        return source(QT_TRANSLATE_NOOP("MonitorActions", "转寄现只支持寄付月结或第三方月结！"));
    case PreCheck::Signed:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "已签收状态不支持转寄或退回！"));
    case PreCheck::Passed:
        break;
    }
    return QString();
}

QByteArray checkBody(const QString &waybillNo, int mode)
{
    return compact(QJsonObject{{QStringLiteral("waybillNo"), waybillNo},
                               {QStringLiteral("serviceCode"), serviceCode(mode)}});
}

InputProblem checkInput(int mode, const QString &name, const QString &phone, const QString &address)
{
    // The first problem found is returned, in the order name, phone, address. simplified() makes a
    // name or phone of mere white space count as missing.
    if (name.simplified().isEmpty())
        return InputProblem::Name;
    if (phone.simplified().isEmpty())
        return InputProblem::Phone;
    // Returning asks for no address, so an empty one is a problem only in Forwarding.
    if (mode == Forwarding && address.isEmpty())
        return InputProblem::Address;
    return InputProblem::None;
}

QString inputMessage(InputProblem problem)
{
    switch (problem) {
    case InputProblem::Name:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "请输入收件人姓名！"));
    case InputProblem::Phone:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "请输入收件人联系电话！"));
    case InputProblem::Address:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "请输入收件人地址！"));
    case InputProblem::None:
        break;
    }
    return QString();
}

QByteArray feeBody(const FeeRequest &request)
{
    return compact(QJsonObject{{QStringLiteral("waybillNo"), request.waybillNo},
                               {QStringLiteral("serviceCode"), serviceCode(request.mode)},
                               {QStringLiteral("cusId"), request.cusId},
                               {QStringLiteral("reContact"), request.reContact},
                               {QStringLiteral("reTel"), request.reTel},
                               {QStringLiteral("reAddress"), request.reAddress}});
}

FeeReply readFeeReply(const QJsonValue &obj)
{
    // A value that isn't an object becomes an empty object, which leads to fee 0 and empty texts.
    const QJsonObject object = obj.toObject();
    FeeReply reply;
    const QJsonValue fee = object.value(QLatin1String("fee"));
    // The fee may arrive as a number or as text; text that can't be read as a number gives 0.
    reply.fee = fee.isString() ? fee.toString().toDouble() : fee.toDouble();
    reply.currency = textOf(object, "currency");
    reply.standardNewDestAddress = textOf(object, "standardNewDestAddress");
    return reply;
}

QByteArray submitBody(const QString &waybillNo, int mode, const QString &cusId, double fee,
                      const QString &reAddress, const QString &standardNewDestAddress)
{
    // The fee goes out as a JSON number, even when readFeeReply() received it as text.
    return compact(QJsonObject{{QStringLiteral("waybillNo"), waybillNo},
                               {QStringLiteral("serviceCode"), serviceCode(mode)},
                               {QStringLiteral("cusId"), cusId},
                               {QStringLiteral("fee"), fee},
                               {QStringLiteral("reAddress"), reAddress},
                               {QStringLiteral("standardNewDestAddress"), standardNewDestAddress}});
}

QString feeText(double fee)
{
    QString text = QString::number(fee, 'f', 2);
    // Zeros are cut only behind a decimal point: 12.50 becomes 12.5, while 100.00 loses its two
    // decimals and then the point. The loop stops at the point, so the zeros of 100 stay.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative fee such as -0.001 is rounded to -0.00 and trimmed to -0, which is then
    // shown as plain 0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return QStringLiteral("￥") + text;
}

QString addressBlock(const QString &contact, const QString &phone, const QString &address)
{
    return contact + QStringLiteral("     ") + phone + QLatin1Char('\n') + address;
}

// ---- change records ----

QString changePagePath(int page)
{
    // Holds neither the host nor kBase; transportationUrl() puts both in front of a path.
    return QStringLiteral("/f220/%1/%2").arg(page).arg(kChangePageSize);
}

// Covers four calendar days, today included: for 10 May the window runs from 7 May 00:00:00 to 10
// May 23:59:59. Both pointers are written without a check, so neither may be null.
void recentChangeWindow(const QDate &today, QString *start, QString *end)
{
    *start = today.addDays(-3).toString(QStringLiteral("yyyy-MM-dd ")) + QStringLiteral("00:00:00");
    *end = today.toString(QStringLiteral("yyyy-MM-dd ")) + QStringLiteral("23:59:59");
}

QByteArray changeRangeBody(const QString &start, const QString &end)
{
    // The texts are passed on unchanged. recentChangeWindow() and the overload below both supply
    // them down to the second.
    return compact(QJsonObject{{QStringLiteral("inputTimeStart"), start},
                               {QStringLiteral("inputTimeEnd"), end}});
}

QByteArray changeRangeBody(const QDateTime &start, const QDateTime &end)
{
    // The gateway reads them as China time.
    const QString minutes = QStringLiteral("yyyy-MM-dd hh:mm");
    // The seconds are replaced so that the first and last minute are covered in full: in China
    // time, a start of 08:30:45 becomes 08:30:00 and an end of 09:15:10 becomes 09:15:59.
    return changeRangeBody(ChinaTime::text(start, minutes) + QStringLiteral(":00"),
                           ChinaTime::text(end, minutes) + QStringLiteral(":59"));
}

QByteArray changeNumbersBody(const QStringList &numbers)
{
    return compact(
        QJsonObject{{QStringLiteral("waybillNos"), QJsonArray::fromStringList(numbers)}});
}

QByteArray cancelBody(const QString &waybillNo, const QString &cusId)
{
    return compact(
        QJsonObject{{QStringLiteral("waybillNo"), waybillNo}, {QStringLiteral("cusId"), cusId}});
}

QStringList splitSearchNumbers(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return {};
    // Full-width commas, line breaks and commas all end up as spaces, so a single split is enough:
    // "A1，A2,,A3" gives A1, A2 and A3. Order and duplicates are kept.
    rest.replace(QStringLiteral("，"), QStringLiteral(","));
    rest.replace(QLatin1Char('\n'), QLatin1Char(','));
    rest.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList numbers;
    for (const QString &part : rest.split(QLatin1Char(' '))) {
        // Trimming takes off a carriage return or tab left at the edge of a part; the empty parts
        // between neighbouring separators are then dropped.
        const QString number = part.trimmed();
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers;
}

void parseChangeRecords(const QJsonArray &lists, QList<ChangeLogRecord> &out)
{
    // Records are appended and out is not cleared, so a caller that wants only this reply has to
    // pass an empty list.
    const QString masks = GlobalData::instance()->childEncrypt();
    const QString hiddenAddress = QStringLiteral("***省***市***区***街***号");
    // A field of the former receiver is hidden by its own digit or by the receiver's: with masks
    // "2" only the former phone is hidden, with "5" both the former and the new one.
    const auto masked = [&masks](char digit, char receiverDigit) {
        return masks.contains(QLatin1Char(digit)) || masks.contains(QLatin1Char(receiverDigit));
    };
    for (const QJsonValue &element : lists) {
        const QJsonObject o = element.toObject();
        ChangeLogRecord r;
        // A number as text or as a number; a record that names none ("" too)
        // has a null number, which the table refuses.
        r.waybillNo = jsonText(o.value(QLatin1String("waybillNo")));
        if (r.waybillNo.isEmpty())
            r.waybillNo = QString();
        r.expressType = textOf(o, "expressType");
        r.serviceCode = textOf(o, "serviceCode");
        // The former receiver is the receiver the monitoring page lists: what
        // that page masks of the receiver ("4", "5", "6") is masked here too.
        r.sourceReContact = masked('1', '4') ? QStringLiteral("***") : textOf(o, "sourceReContact");
        r.sourceReTel =
            masked('2', '5') ? QStringLiteral("***********") : textOf(o, "sourceReTel");
        r.sourceReAddress = masked('3', '6') ? hiddenAddress : textOf(o, "sourceReAddress");
        // The fields of the new receiver depend on the digits 4 to 6 alone.
        r.newReContact =
            masks.contains(QLatin1Char('4')) ? QStringLiteral("***") : textOf(o, "newReContact");
        r.newReTel =
            masks.contains(QLatin1Char('5')) ? QStringLiteral("**********") : textOf(o, "newReTel");
        r.newReAddress =
            masks.contains(QLatin1Char('6')) ? hiddenAddress : textOf(o, "newReAddress");
        // holdsOpenChange() compares this field with the address of a new request, so it has to
        // stay as it was received.
        r.standardAddress = textOf(o, "standardAddress");
        const QJsonValue fee = o.value(QLatin1String("fee"));
        r.fee = fee.isString() ? fee.toString().toDouble() : fee.toDouble();
        r.dealStatus = textOf(o, "dealStatus");
        // A status sent as a number becomes its text, 10 to "10", because isOpenDealStatus()
        // compares texts.
        if (r.dealStatus.isEmpty() && o.value(QLatin1String("dealStatus")).isDouble())
            r.dealStatus = QString::number(o.value(QLatin1String("dealStatus")).toInt());
        r.createTime = timeOf(o, "createTime");
        r.updateTime = timeOf(o, "updateTime");
        r.cusId = textOf(o, "cusId");
        out << r;
    }
}

bool isOpenDealStatus(const QString &status)
{
    // These are the two states that dealStatusText() names as waiting and in progress; a finished
    // or withdrawn change isn't open.
    return status == QLatin1String("10") || status == QLatin1String("20");
}

bool holdsOpenChange(const QJsonArray &lists, const QString &waybillNo, int mode,
                     const QString &standardNewDestAddress)
{
    QList<ChangeLogRecord> records;
    // Parsing first brings a waybill number or status to text whether it came as text or as a
    // number. None of the fields compared below is masked.
    parseChangeRecords(lists, records);
    // All of the conditions must hold for the same record: an open change in the other mode, or to
    // another address, doesn't count.
    for (const ChangeLogRecord &r : qAsConst(records))
        if (r.waybillNo == waybillNo && isOpenDealStatus(r.dealStatus)
            && r.serviceCode == serviceCode(mode) && r.standardAddress == standardNewDestAddress)
            return true;
    return false;
}

QString dealStatusText(int code)
{
    // A code without a case gets the text for an unknown state, so the result is never empty.
    switch (code) {
    case 0:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "未发起"));
    case 10:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "待处理"));
    case 20:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "处理中"));
    case 30:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "已完成"));
    case 40:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "撤销"));
    default:
        return source(QT_TRANSLATE_NOOP("MonitorActions", "未知状态"));
    }
}

QString serviceText(int code)
{
    // Reads back the two codes serviceCode() writes; a code other than 1 is shown as a return.
    return code == 1 ? source(QT_TRANSLATE_NOOP("MonitorActions", "转寄"))
                     : source(QT_TRANSLATE_NOOP("MonitorActions", "退回"));
}

// ---- route photos ----

bool isPlainWaybillNo(const QString &number)
{
    // Built once and kept, since pictureMap() tests each entry that has files. The pattern needs
    // at least one character, so an empty number fails.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+$"));
    return plain.match(number).hasMatch();
}

QMap<QString, QString> pictureMap(const QJsonValue &obj, const QString &asked,
                                  QStringList *skipped, QStringList *unasked)
{
    QMap<QString, QString> map;
    for (const QJsonValue &element : obj.toArray()) {
        const QJsonObject o = element.toObject();
        const QString number = jsonText(o.value(QLatin1String("waybillNo")));
        const QJsonArray files = o.value(QLatin1String("fileBases")).toArray();
        // Entries without files are passed over first, so they appear in neither skipped nor
        // unasked.
        if (files.isEmpty())
            continue;
        // Tested before the comparison with asked, so a number with other characters lands in
        // skipped even if it is the one asked for. Either list may be null when the caller doesn't
        // need it.
        if (!isPlainWaybillNo(number)) {
            if (skipped)
                *skipped << number;
            continue;
        }
        if (number != asked) {
            if (unasked)
                *unasked << number;
            continue;
        }
        // Files count from 1: two files of A1 get the keys A1_1 and A1_2. QMap sorts keys as text,
        // which puts A1_10 before A1_2. If the number occurs in a second entry, its files replace
        // those with the same keys.
        for (int n = 0; n < files.size(); ++n)
            map.insert(number + QLatin1Char('_') + QString::number(n + 1), files.at(n).toString());
    }
    return map;
}

QByteArray photosBody(const QString &waybillNo)
{
    // One number still goes out as an array, under the same key that changeNumbersBody() uses for
    // several.
    return compact(QJsonObject{{QStringLiteral("waybillNos"), QJsonArray{waybillNo}}});
}

} // namespace MonitorActions
