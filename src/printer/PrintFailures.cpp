#include "PrintFailures.h"

#include "platform/PrinterStatus.h"

#include <QCoreApplication>

#include <cstring>

namespace PrintFailures {

namespace {

// The texts keep the translation contexts of the classes that once said
// them: the print system's report in CPrinter's, the watch's own in
// PrintJobWatch's.
const char *const kPrinter = "CPrinter";
const char *const kWatch = "PrintJobWatch";

struct Text
{
    const char *context;
    const char *source;
};

// The reasons a clerk can act on, in the clerk's words; the print system's
// own steps (processing-to-stop-point, job-completed-successfully, none)
// and what the state already says are left out.
struct ClerkReason
{
    const char *reason;
    const char *text;
};
const ClerkReason kClerkReasons[] = {
    {"job-canceled-by-user", QT_TRANSLATE_NOOP("CPrinter", "由用户取消")},
    {"job-canceled-by-operator", QT_TRANSLATE_NOOP("CPrinter", "由打印服务器管理员取消")},
    {"job-canceled-at-device", QT_TRANSLATE_NOOP("CPrinter", "在打印机上取消")},
    {"job-completed-with-errors", QT_TRANSLATE_NOOP("CPrinter", "打印时出错")},
    {"printer-stopped", QT_TRANSLATE_NOOP("CPrinter", "打印机已停止")},
    {"printer-stopped-partly", QT_TRANSLATE_NOOP("CPrinter", "打印机已停止")},
    {"document-format-error", QT_TRANSLATE_NOOP("CPrinter", "打印内容格式有误")},
    {"unsupported-document-format", QT_TRANSLATE_NOOP("CPrinter", "打印机不支持该打印内容格式")},
    {"document-unprintable-error", QT_TRANSLATE_NOOP("CPrinter", "打印内容无法打印")},
    {"document-access-error", QT_TRANSLATE_NOOP("CPrinter", "打印机无法读取打印内容")},
    {"job-data-insufficient", QT_TRANSLATE_NOOP("CPrinter", "打印内容不完整")},
    {"submission-interrupted", QT_TRANSLATE_NOOP("CPrinter", "打印内容传送中断")},
};
// "（reason、reason）"
const char *const kReasons = QT_TRANSLATE_NOOP("CPrinter", "（%1）");
const char *const kReasonJoin = QT_TRANSLATE_NOOP("CPrinter", "、");

// The sentences of a job's end; %1: the reasons (or nothing). Who
// cancelled a job is said in the sentence itself ("cancelled by a user",
// not "cancelled (cancelled by a user)").
const char *const kAborted = QT_TRANSLATE_NOOP("CPrinter", "打印任务被打印系统中止%1。");
const char *const kCancelled = QT_TRANSLATE_NOOP("CPrinter", "打印任务已被取消%1。");
const char *const kNothingReceived = QT_TRANSLATE_NOOP("CPrinter", "打印机未收到打印内容%1。");
const char *const kDocumentRefused = QT_TRANSLATE_NOOP("CPrinter", "打印机未能处理打印内容%1。");
const ClerkReason kCancelledBy[] = {
    {"job-canceled-by-user", QT_TRANSLATE_NOOP("CPrinter", "打印任务已被用户取消%1。")},
    {"job-canceled-by-operator",
     QT_TRANSLATE_NOOP("CPrinter", "打印任务已被打印服务器管理员取消%1。")},
    {"job-canceled-at-device", QT_TRANSLATE_NOOP("CPrinter", "打印任务已在打印机上取消%1。")},
};
const char *const kEnds[] = {kAborted,
                             kCancelled,
                             kNothingReceived,
                             kDocumentRefused,
                             kCancelledBy[0].text,
                             kCancelledBy[1].text,
                             kCancelledBy[2].text};

// What the watch itself saw of a job.
const char *const kNotCreated =
    QT_TRANSLATE_NOOP("PrintJobWatch", "打印服务器未应答，打印任务未能建立。");
const char *const kWithoutDocument =
    QT_TRANSLATE_NOOP("PrintJobWatch", "打印服务器未收到完整的打印内容，打印任务已取消。");
const char *const kPrinterDeleted = QT_TRANSLATE_NOOP(
    "PrintJobWatch", "打印机已被删除，其队列中的打印任务随之删除，打印服务器无法告知其结束状态。");
const char *const kEndNotKept =
    QT_TRANSLATE_NOOP("PrintJobWatch", "打印任务已不在打印队列中，打印服务器未保留其结束状态。");
// The program ended before the order's labels had all gone: the label
// whose job was on its way then may have been taken (and printed) before
// the program could write it down. (What earlier versions kept, saying the
// rest did not go, is still read.)
const char *const kBrokenOff = QT_TRANSLATE_NOOP(
    "PrintJobWatch", "打印途中程序已退出，订单未完整打出，其余面单是否已交给打印服务器无法得知。");
const char *const kBrokenOffBefore = QT_TRANSLATE_NOOP(
    "PrintJobWatch", "打印途中程序已退出，其余面单未交给打印服务器，订单未完整打出。");
// The same of an order whose jobs were written down as each began to go:
// its labels' parts tell what became of each.
const char *const kBrokenOffTraced =
    QT_TRANSLATE_NOOP("PrintJobWatch", "打印途中程序已退出，订单未完整打出。");
const char *const kSeen[] = {kNotCreated, kWithoutDocument, kPrinterDeleted, kEndNotKept,
                             kBrokenOff,  kBrokenOffBefore, kBrokenOffTraced};

// An order's: why, then which of its labels came out: "%1（%2）", the
// parts joined by "；", the labels of a part by "、".
const char *const kWithLabels = QT_TRANSLATE_NOOP("PrintJobWatch", "%1（%2）");
const char *const kPartJoin = QT_TRANSLATE_NOOP("PrintJobWatch", "；");
const char *const kLabelJoin = QT_TRANSLATE_NOOP("PrintJobWatch", "、");
const char *const kOut = QT_TRANSLATE_NOOP("PrintJobWatch", "已打出：%1");
const char *const kUnknown = QT_TRANSLATE_NOOP("PrintJobWatch", "是否打出无法得知：%1");
const char *const kNotOut = QT_TRANSLATE_NOOP("PrintJobWatch", "未打出：%1");
const char *const kParts[] = {kOut, kUnknown, kNotOut};

QString chinese(const char *source)
{
    return QString::fromUtf8(source);
}

QString shownText(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

// "（reason、reason）" of the job's reasons, each once, without `told` (a
// reason the sentence already says); empty when none of the reasons means
// anything to a clerk.
QString clerkReasons(const SpoolerJobInfo &info, const char *told = nullptr)
{
    QStringList texts;
    for (const ClerkReason &known : kClerkReasons) {
        if (!info.reasons.contains(QLatin1String(known.reason))
            || (told && std::strcmp(told, known.reason) == 0))
            continue;
        const QString text = chinese(known.text);
        if (!texts.contains(text))
            texts << text;
    }
    if (texts.isEmpty())
        return {};
    return chinese(kReasons).arg(texts.join(chinese(kReasonJoin)));
}

// The text before and after a source's one "%1".
bool around(const QString &text, const char *source, QString *inner)
{
    const QString whole = chinese(source);
    const int at = whole.indexOf(QLatin1String("%1"));
    const QString before = whole.left(at);
    const QString after = whole.mid(at + 2);
    if (text.size() < before.size() + after.size() || !text.startsWith(before)
        || !text.endsWith(after))
        return false;
    *inner = text.mid(before.size(), text.size() - before.size() - after.size());
    return true;
}

// Stored reasons ("" or "（reason、reason）") in the clerk's language.
bool shownReasons(const QString &stored, QString *shown)
{
    if (stored.isEmpty()) {
        shown->clear();
        return true;
    }
    QString inner;
    if (!around(stored, kReasons, &inner) || inner.isEmpty())
        return false;
    QStringList texts;
    for (const QString &one : inner.split(chinese(kReasonJoin))) {
        const ClerkReason *found = nullptr;
        for (const ClerkReason &known : kClerkReasons)
            if (one == chinese(known.text))
                found = &known;
        if (!found)
            return false;
        texts << shownText(kPrinter, found->text);
    }
    *shown = shownText(kPrinter, kReasons)
                 .arg(texts.join(shownText(kPrinter, kReasonJoin)));
    return true;
}

// A job's stored reason in the clerk's language; false: none of ours.
bool shownWhy(const QString &stored, QString *shown)
{
    for (const char *seen : kSeen) {
        if (stored == chinese(seen)) {
            *shown = shownText(kWatch, seen);
            return true;
        }
    }
    for (const char *end : kEnds) {
        QString reasons;
        QString reasonsShown;
        if (around(stored, end, &reasons) && shownReasons(reasons, &reasonsShown)) {
            *shown = shownText(kPrinter, end).arg(reasonsShown);
            return true;
        }
    }
    return false;
}

// Stored parts ("已打出：KX1、KX2；未打出：KX3") in the clerk's language.
bool shownParts(const QString &stored, QString *shown)
{
    QStringList parts;
    for (const QString &part : stored.split(chinese(kPartJoin))) {
        const char *found = nullptr;
        QString labels;
        for (const char *kind : kParts)
            if (around(part, kind, &labels) && !labels.isEmpty()) {
                found = kind;
                break;
            }
        if (!found)
            return false;
        parts << shownText(kWatch, found)
                     .arg(labels.split(chinese(kLabelJoin)).join(shownText(kWatch, kLabelJoin)));
    }
    *shown = parts.join(shownText(kWatch, kPartJoin));
    return true;
}

// The parts of a stored order's reason: the text in its last "（…）", split
// into its parts; false when it has none of ours.
bool storedParts(const QString &stored, QStringList *parts)
{
    const QString form = chinese(kWithLabels);
    const int second = form.indexOf(QLatin1String("%2"));
    const QString open = form.mid(2, second - 2);
    const QString close = form.mid(second + 2);
    if (!stored.endsWith(close))
        return false;
    const int at = stored.lastIndexOf(open);
    if (at < 0)
        return false;
    *parts = stored.mid(at + open.size(), stored.size() - at - open.size() - close.size())
                 .split(chinese(kPartJoin));
    return true;
}

} // namespace

QString ofJob(const SpoolerJobInfo &info)
{
    using State = SpoolerJobInfo::State;
    if (info.state == State::Aborted)
        return chinese(kAborted).arg(clerkReasons(info));
    if (info.state == State::Canceled) {
        for (const ClerkReason &by : kCancelledBy) {
            if (info.reasons.contains(QLatin1String(by.reason)))
                return chinese(by.text).arg(clerkReasons(info, by.reason));
        }
        return chinese(kCancelled).arg(clerkReasons(info));
    }
    // The queue counts what it received in whole KiB, rounded up: 0 is nothing.
    if (info.kOctets == 0)
        return chinese(kNothingReceived).arg(clerkReasons(info));
    static const char *const refusedDocument[] = {
        "document-format-error", "document-unprintable-error", "document-access-error",
        "job-data-insufficient", "submission-interrupted",     "unsupported-document-format"};
    for (const char *reason : refusedDocument) {
        if (info.reasons.contains(QLatin1String(reason)))
            return chinese(kDocumentRefused).arg(clerkReasons(info));
    }
    return {};
}

QString notCreated()
{
    return chinese(kNotCreated);
}

QString withoutDocument()
{
    return chinese(kWithoutDocument);
}

QString printerDeleted()
{
    return chinese(kPrinterDeleted);
}

QString endNotKept()
{
    return chinese(kEndNotKept);
}

QString brokenOff()
{
    return chinese(kBrokenOff);
}

QString brokenOffTraced()
{
    return chinese(kBrokenOffTraced);
}

QString ofOrder(const QString &why, const QStringList &out, const QStringList &unknown,
                const QStringList &notOut)
{
    if (out.isEmpty() && unknown.isEmpty())
        return why;
    const QString separator = chinese(kLabelJoin);
    QStringList parts;
    if (!out.isEmpty())
        parts << chinese(kOut).arg(out.join(separator));
    if (!unknown.isEmpty())
        parts << chinese(kUnknown).arg(unknown.join(separator));
    if (!notOut.isEmpty())
        parts << chinese(kNotOut).arg(notOut.join(separator));
    return chinese(kWithLabels).arg(why, parts.join(chinese(kPartJoin))).trimmed();
}

namespace {

// The labels of one kind of part (kOut, kUnknown, kNotOut) a stored reason names.
QStringList labelsOf(const QString &stored, const char *kind)
{
    QStringList parts;
    if (!storedParts(stored, &parts))
        return {};
    for (const QString &part : qAsConst(parts)) {
        QString labels;
        if (around(part, kind, &labels) && !labels.isEmpty())
            return labels.split(chinese(kLabelJoin));
    }
    return {};
}

} // namespace

QStringList labelsOut(const QString &stored)
{
    return labelsOf(stored, kOut);
}

QString outOrPerhaps(const QString &stored)
{
    return ofOrder({}, labelsOf(stored, kOut), labelsOf(stored, kUnknown), {});
}

QString onPaper(const QString &stored)
{
    const QStringList out = labelsOut(stored);
    return out.isEmpty() ? QString() : ofOrder({}, out, {}, {});
}

QString shown(const QString &stored)
{
    QString why;
    if (shownWhy(stored, &why))
        return why;
    // Why, and which labels came out: "%1（%2）" (why may be empty). A why
    // that is none of ours (a job's of an earlier version) stays as it is.
    const QString form = chinese(kWithLabels);
    const int second = form.indexOf(QLatin1String("%2"));
    const QString open = form.mid(2, second - 2);
    const QString close = form.mid(second + 2);
    if (!stored.endsWith(close))
        return stored;
    const int at = stored.lastIndexOf(open);
    QString parts;
    if (at < 0
        || !shownParts(stored.mid(at + open.size(), stored.size() - at - open.size() - close.size()),
                       &parts))
        return stored;
    const QString head = stored.left(at);
    if (!shownWhy(head, &why))
        why = head;
    return shownText(kWatch, kWithLabels).arg(why, parts).trimmed();
}

} // namespace PrintFailures
