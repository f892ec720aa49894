/*
 * Composes the notes stored beside a weighing record and translates them back for display. The
 * note functions return Chinese source texts, which are also the translation keys; differences()
 * lists changed fields as name and value pairs for keptEdit() and overtaken() to embed. shown()
 * works the other way: it recognises a stored text by its wording, takes embedded details apart
 * and rebuilds them in the clerk's language. Both directions share the same constants, so changing
 * a wording leaves notes already stored in the old wording unrecognised.
 */
#include "WeighingNotes.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

#include "WeighingLogic.h"

namespace WeighingNotes {

namespace {

// Must equal the context given to the QT_TRANSLATE_NOOP marks; otherwise the lookup finds no entry
// and translate() returns the Chinese source.
const char *const kContext = "Weighing";

const char *const kSubmitting = QT_TRANSLATE_NOOP("Weighing", "正在提交");
const char *const kAsking = QT_TRANSLATE_NOOP("Weighing", "未收到服务器答复，正在向服务器查询");
const char *const kPending = QT_TRANSLATE_NOOP("Weighing", "提交结果未知，请稍后查询，勿重复提交");
const char *const kNotHeld = QT_TRANSLATE_NOOP("Weighing", "服务器没有收到此称重，可重新提交");
const char *const kUnsent = QT_TRANSLATE_NOOP("Weighing", "修改已保存，尚未提交");
const char *const kRefusedWithoutReason = QT_TRANSLATE_NOOP("Weighing", "服务器数据异常。");
const char *const kKeptEdit = QT_TRANSLATE_NOOP(
    "Weighing", "服务器收到的是修改前的数据（%1），修改后的数据没有发送，请提交以更正");
const char *const kOvertaken = QT_TRANSLATE_NOOP(
    "Weighing", "较早的一次提交后到达服务器，服务器现在保存的是较早的数据（%1），请提交以更正");

// shown() recognises only the notes listed in these two tables; a note left out would appear in
// Chinese under every language.
const char *const kFixed[] = {kSubmitting, kAsking, kPending,
                              kNotHeld,    kUnsent, kRefusedWithoutReason};
// Each needs exactly one "%1", where shown() splits the text into the parts before and after the
// details.
const char *const kWithDetails[] = {kKeptEdit, kOvertaken};

// The pieces of the details: "%1：%2" joined by "，".
const char *const kPair = QT_TRANSLATE_NOOP("Weighing", "%1：%2");
const char *const kJoin = QT_TRANSLATE_NOOP("Weighing", "，");
const char *const kYes = QT_TRANSLATE_NOOP("Weighing", "是");
const char *const kNo = QT_TRANSLATE_NOOP("Weighing", "否");
const char *const kEmpty = QT_TRANSLATE_NOOP("Weighing", "空");

// The fields compared, by their index among a record's 22 values.
struct Field
{
    int index;
    const char *name;
    bool number;
};
// The order here is the order of the pairs in the details.
const Field kFields[] = {
    {4, QT_TRANSLATE_NOOP("Weighing", "子单号"), false},
    {6, QT_TRANSLATE_NOOP("Weighing", "月结卡号"), false},
    {7, QT_TRANSLATE_NOOP("Weighing", "原寄件网点"), false},
    {8, QT_TRANSLATE_NOOP("Weighing", "收派员工号"), false},
    {10, QT_TRANSLATE_NOOP("Weighing", "包裹件数"), true},
    {11, QT_TRANSLATE_NOOP("Weighing", "实际重量"), true},
    {12, QT_TRANSLATE_NOOP("Weighing", "轻抛称重"), true},
    {13, QT_TRANSLATE_NOOP("Weighing", "轻抛重量"), true},
    {14, QT_TRANSLATE_NOOP("Weighing", "长(cm)"), true},
    {15, QT_TRANSLATE_NOOP("Weighing", "宽(cm)"), true},
    {16, QT_TRANSLATE_NOOP("Weighing", "高(cm)"), true},
    {17, QT_TRANSLATE_NOOP("Weighing", "体积(cm3)"), true},
    {20, QT_TRANSLATE_NOOP("Weighing", "业务类型"), false},
};
constexpr int kLightIndex = 12;
constexpr int kTypeIndex = 20;

QString chinese(const char *text)
{
    return QString::fromUtf8(text);
}

QString inLanguage(const char *text, bool stored)
{
    return stored ? chinese(text) : QCoreApplication::translate(kContext, text);
}

// A value as the details name it: the light flag as yes or no, an empty
// value as "空", a business type by its name.
QString valueText(const Field &f, const QString &value, bool stored,
                  const QHash<QString, QString> &typeNames)
{
    // The value may be a record's flag or a word read back from stored details. "是" and "否" are
    // tested by text since number() reads both as 0; anything else is yes when its number is not
    // 0.
    if (f.index == kLightIndex)
        return inLanguage(
            value == chinese(kYes) || (value != chinese(kNo) && Weighing::number(value) != 0) ? kYes
                                                                                              : kNo,
            stored);
    if (value.isEmpty() || value == chinese(kEmpty))
        return inLanguage(kEmpty, stored);
    if (f.index == kTypeIndex && !stored)
        return typeNames.value(value, value);
    return value;
}

QString pairText(const Field &f, const QString &value, bool stored,
                 const QHash<QString, QString> &typeNames)
{
    return inLanguage(kPair, stored)
        .arg(inLanguage(f.name, stored), valueText(f, value, stored, typeNames));
}

// Stored details in the clerk's language; details that are not made of the
// fields' pairs as they stand.
QString shownDetails(const QString &details, const QHash<QString, QString> &typeNames)
{
    // Built once, from the Chinese names only, so a later change of language does not affect it.
    // Names are escaped because some, such as "长(cm)", contain parentheses.
    static const QRegularExpression start = [] {
        QStringList names;
        for (const Field &f : kFields)
            names << QRegularExpression::escape(chinese(f.name));
        // A field's name after the start or a separator, and its colon.
        return QRegularExpression(
            QStringLiteral("(?:^|%1)(%2)：")
                .arg(QRegularExpression::escape(chinese(kJoin)), names.join(QLatin1Char('|'))));
    }();
    struct Piece
    {
        int from;
        int valueFrom;
        QString name;
    };
    QList<Piece> pieces;
    QRegularExpressionMatchIterator it = start.globalMatch(details);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        pieces.append({m.capturedStart(), m.capturedEnd(), m.captured(1)});
    }
    // Details must begin with a known field; anything else is returned untouched instead of losing
    // the text ahead of the first match.
    if (pieces.isEmpty() || pieces.first().from != 0)
        return details;
    QStringList parts;
    for (int i = 0; i < pieces.size(); ++i) {
        // A value runs up to the separator of the next recognised field, so a "，" inside a value
        // does not cut it. In "月结卡号：7551，实际重量：2.5" the second piece starts at 9, which leaves
        // positions 5 to 8, "7551", to the first value.
        const int end = i + 1 < pieces.size() ? pieces.at(i + 1).from : details.size();
        const QString value = details.mid(pieces.at(i).valueFrom, end - pieces.at(i).valueFrom);
        for (const Field &f : kFields)
            if (chinese(f.name) == pieces.at(i).name)
                parts << pairText(f, value, false, typeNames);
    }
    return parts.join(QCoreApplication::translate(kContext, kJoin));
}

} // namespace

QString submitting()
{
    return chinese(kSubmitting);
}

QString asking()
{
    return chinese(kAsking);
}

QString pending()
{
    return chinese(kPending);
}

QString notHeld()
{
    return chinese(kNotHeld);
}

QString unsent()
{
    return chinese(kUnsent);
}

QString refusedWithoutReason()
{
    return chinese(kRefusedWithoutReason);
}

QString differences(const QStringList &values, const QStringList &other, bool stored,
                    const QHash<QString, QString> &typeNames)
{
    // One light version is enough to compare the volume fields; when neither is light they are
    // skipped, whatever they hold.
    const bool light = Weighing::number(values.value(kLightIndex)) != 0
                       || Weighing::number(other.value(kLightIndex)) != 0;
    QStringList parts;
    for (const Field &f : kFields) {
        if (f.index >= 13 && f.index <= 17 && !light)
            continue;
        const QString a = values.value(f.index).trimmed();
        const QString b = other.value(f.index).trimmed();
        // Numeric fields ignore formatting: "2.5" equals "2.500", and an empty text equals "0.00".
        // A difference of 0.001 still counts, being above the limit.
        if (f.number ? std::fabs(Weighing::number(a) - Weighing::number(b)) < 0.0005 : a == b)
            continue;
        // The value named is the one from values; other serves only for the comparison.
        parts << pairText(f, a, stored, typeNames);
    }
    return parts.join(inLanguage(kJoin, stored));
}

QString keptEdit(const QString &details)
{
    return chinese(kKeptEdit).arg(details);
}

QString overtaken(const QString &details)
{
    return chinese(kOvertaken).arg(details);
}

QString shown(const QString &stored, const QHash<QString, QString> &typeNames)
{
    for (const char *note : kFixed)
        if (stored == chinese(note))
            return QCoreApplication::translate(kContext, note);
    for (const char *note : kWithDetails) {
        const QString source = chinese(note);
        const int at = source.indexOf(QLatin1String("%1"));
        const QString before = source.left(at);
        const QString after = source.mid(at + 2);
        // The strict length test demands at least one character of details and keeps the prefix
        // and suffix from overlapping in a short text.
        if (stored.size() > before.size() + after.size() && stored.startsWith(before)
            && stored.endsWith(after)) {
            const QString details =
                stored.mid(before.size(), stored.size() - before.size() - after.size());
            return QCoreApplication::translate(kContext, note)
                .arg(shownDetails(details, typeNames));
        }
    }
    return stored;
}

} // namespace WeighingNotes
