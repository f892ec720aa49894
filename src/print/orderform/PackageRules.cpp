#include "PackageRules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace PackageRules {

QString moreTypesText()
{
    return QCoreApplication::translate("PackageRules", "更多业务类型");
}

QString businessTypeLabel(int id, const QString &name, const QMap<int, QString> &englishNames,
                          bool english)
{
    if (!english)
        return name;
    // Trimming makes an English name of blanks count as missing, so the ordinary name is shown
    // instead of an empty entry.
    const QString englishName = englishNames.value(id).trimmed();
    return englishName.isEmpty() ? name : englishName;
}

bool isFuelSurchargeType(const QString &typeId)
{
    static const QStringList types = {
        QStringLiteral("23"),  QStringLiteral("24"),  QStringLiteral("25"),  QStringLiteral("99"),
        QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("131"), QStringLiteral("132"),
        QStringLiteral("184"), QStringLiteral("185"), QStringLiteral("186")};
    // The comparison is on the exact text, so "23" matches while "023" or " 23" does not.
    return types.contains(typeId);
}

QString weightText(const QString &text)
{
    return QString::number(text.toDouble(), 'f', 3);
}

QString measureText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // Format 'g' drops trailing zeros ("12.50" gives "12.5") and turns to an exponent from a
    // million up: "1234567" gives "1.23457e+06".
    return QString::number(text.toDouble(), 'g', 6);
}

QString typedVolumeText(const QString &length, const QString &width, const QString &height)
{
    // A missing dimension counts as 0, so the result is "0.000" until the three are filled in.
    return QString::number(length.toDouble() * width.toDouble() * height.toDouble(), 'f', 3);
}

QString savedVolumeText(const QString &volume, const QString &length, const QString &width,
                        const QString &height)
{
    // A measured volume wins over the dimensions and is passed on unchanged, without rounding.
    if (!volume.isEmpty())
        return volume;
    if (length.isEmpty() || width.isEmpty() || height.isEmpty())
        return QString();
    // For example 10, 20 and 30.5 give "6100.0".
    return QString::number(height.toDouble() * (width.toDouble() * length.toDouble()), 'f', 1);
}

QString filterOrderNumber(const QString &text, bool *dropped)
{
    QString kept;
    kept.reserve(text.size());
    // The test runs on UTF-16 units; both halves of a surrogate pair lie above 0x7e, so such a
    // character disappears whole.
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e)
            kept.append(c);
    // Characters are only ever left out, so a difference in length is enough to detect a removal.
    // The pointer may be null when the caller does not need the answer.
    if (dropped)
        *dropped = kept.size() != text.size();
    return kept;
}

QList<QPair<int, QString>> offeredPayMethods(const QMap<int, QString> &names,
                                             const QString &refused)
{
    // The parts are compared as text and untrimmed. With methods 1 to 4 on offer, "3,4" leaves 1
    // and 2.
    const QStringList parts = refused.isEmpty() ? QStringList() : refused.split(QLatin1Char(','));
    QList<QPair<int, QString>> out;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (!parts.contains(QString::number(it.key())))
            out.append(qMakePair(it.key(), it.value()));
    return out;
}

QByteArray recommendRequestBody(const QString &card)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("customerCode"), card}})
        .toJson(QJsonDocument::Compact);
}

RecommendReply parseRecommendReply(const QByteArray &body)
{
    RecommendReply reply;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON whose top level is an array also ends here, because the fields below are read
    // from an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        reply.status = RecommendReply::NotJson;
        return reply;
    }
    const QJsonObject root = doc.object();
    // toBool gives false for a missing value or one that is not a JSON boolean, so the number 1 or
    // the text "true" is refused too.
    if (root.value(QStringLiteral("success")).toBool() != true) {
        reply.status = RecommendReply::Refused;
        reply.errorMessage = root.value(QStringLiteral("errorMessage")).toString();
        return reply;
    }
    reply.status = RecommendReply::Answered;
    // A missing "obj" reads as an empty object: the status stays Answered, with emptyObject true,
    // no card and no items.
    const QJsonObject obj = root.value(QStringLiteral("obj")).toObject();
    reply.emptyObject = obj.isEmpty();
    reply.card = obj.value(QStringLiteral("customerCode")).toString();
    const QJsonArray types = obj.value(QStringLiteral("types")).toArray();
    for (const QJsonValue &value : types) {
        const QJsonObject type = value.toObject();
        reply.items.append(qMakePair(type.value(QStringLiteral("typeId")).toInt(),
                                     type.value(QStringLiteral("name")).toString()));
    }
    return reply;
}

// The first broken rule ends the check, so the order of the tests decides which message the user
// sees.
PanelFault checkInput(const PackageInput &in)
{
    const QString title = QCoreApplication::translate("PackageRules", "错误");
    if (in.pieces.isEmpty())
        return PanelFault::focusOnly(QStringLiteral("piecesEdit"));
    if (in.expressText.isEmpty())
        return PanelFault::fail(title,
                                QCoreApplication::translate("PackageRules", "业务类型不能为空"));
    // Payment methods 1 and 4 need a card number; without one the focus moves to the card field
    // and no message appears.
    if ((in.payMethod == 1 || in.payMethod == 4) && in.card.isEmpty())
        return PanelFault::focusOnly(QStringLiteral("cardCombo"));
    const double length = in.length.toDouble();
    const double width = in.width.toDouble();
    const double height = in.height.toDouble();
    // The limit itself is allowed: 100 + 100 + 100 passes, 100 + 100 + 100.5 does not. Empty
    // dimensions add 0.
    if (length + width + height > 300)
        return PanelFault::fail(
            title, QCoreApplication::translate("PackageRules", "包裹的长+宽+高不能大于300cm"),
            QStringLiteral("lengthEdit"));
    const bool allDims = !in.length.isEmpty() && !in.width.isEmpty() && !in.height.isEmpty();
    const bool noDims = in.length.isEmpty() && in.width.isEmpty() && in.height.isEmpty();
    const QString zero = QStringLiteral("0.0");
    // A given volume decides alone; incomplete dimensions are then not reported. The dimensions
    // are examined only when the volume is empty.
    if (!in.volume.isEmpty()) {
        // Comparing the rounded text refuses whatever would show as zero: "0.04" becomes "0.0" and
        // fails, "0.06" becomes "0.1" and passes.
        if (QString::number(in.volume.toDouble(), 'f', 1) == zero)
            return PanelFault::fail(title,
                                    QCoreApplication::translate("PackageRules", "体积不能为0.0cm3"),
                                    QStringLiteral("volumeEdit"));
    } else if (allDims) {
        if (QString::number(length * width * height, 'f', 1) == zero)
            return PanelFault::fail(title,
                                    QCoreApplication::translate("PackageRules", "体积不能为0.0cm3"),
                                    QStringLiteral("lengthEdit"));
    } else if (!noDims) {
        // Reached when one or two dimensions are filled. With none filled and no volume the
        // package passes, as measuring is optional here.
        return PanelFault::fail(
            title, QCoreApplication::translate("PackageRules", "长，宽，高其中之一为空或者0.0cm"),
            QStringLiteral("lengthEdit"));
    }
    if (in.flow == 2 && in.weight.isEmpty())
        return PanelFault::fail(title,
                                QCoreApplication::translate("PackageRules", "包裹重量不能为空！"));
    return PanelFault::pass();
}

} // namespace PackageRules
