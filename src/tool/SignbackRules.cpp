/*
 * Turns chosen files, kept pictures and gateway replies into plain values for the sign-back page:
 * a verdict, a request body, a path, a text. The functions hold no state; checkChosen() reads file
 * sizes from disk and the rest work on their arguments alone. pictureName() is the base of the
 * duplicate check and of deleteBody(), so both see a picture by its name without the folder.
 */
#include "SignbackRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "communication/GatewayReply.h"

namespace SignbackRules {

QString pictureName(const QString &path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// One counter runs over both lists, so a name seen twice is caught whichever list it came from.
Check checkChosen(const QStringList &chosenPaths, const QStringList &keptPaths)
{
    QHash<QString, int> seen;
    for (const QString &path : chosenPaths) {
        if (++seen[pictureName(path)] > 1)
            return Check::DuplicateName;
        const QFileInfo info(path);
        // isFile() is also false for a missing path or a folder. A file of exactly 307200 bytes is
        // refused.
        if (!info.isFile() || info.size() >= kMaxFileBytes)
            return Check::TooLarge;
    }
    for (const QString &path : keptPaths)
        if (++seen[pictureName(path)] > 1)
            return Check::DuplicateName;
    QStringList all = keptPaths;
    for (const QString &path : chosenPaths)
        if (!all.contains(path))
            all << path;
    // With 20 kept, 2 chosen files make 22 and pass; 3 make 23 and give TooMany.
    if (all.size() > kMaxPictures)
        return Check::TooMany;
    return Check::Ok;
}

const char *uploadFormat(const QString &path)
{
    return path.endsWith(QStringLiteral(".jpg")) ? "JPG" : "PNG";
}

QByteArray addBody(const QString &name, const QByteArray &base64)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("imgName"), name},
                                     {QStringLiteral("fileBase"), QString::fromLatin1(base64)}})
        .toJson(QJsonDocument::Indented);
}

QByteArray deleteBody(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << pictureName(path);
    return QJsonDocument(QJsonObject{{QStringLiteral("imgNames"), names.join(QLatin1Char(','))}})
        .toJson(QJsonDocument::Compact);
}

QString counterText(int pictures, int selected)
{
    return QCoreApplication::translate("SignbackWidget", "当前图片数量: %1, 已选择 %2 项")
        .arg(pictures)
        .arg(selected);
}

QString listPath(int page)
{
    return QStringLiteral("/kx_nqp_toolbox/toolBoxService/f32/%1/%2").arg(page).arg(kListPageSize);
}

bool readListPage(const GatewayReply &reply, QList<ListedPicture> *pictures, int *pages)
{
    const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
    // Checked before anything is appended, so a caller collecting several pages into one list
    // keeps the earlier ones intact.
    if (!reply.accepted() || !lists.isArray())
        return false;
    for (const QJsonValue &value : lists.toArray()) {
        const QJsonObject item = value.toObject();
        ListedPicture picture;
        picture.name = item.value(QStringLiteral("imgName")).toString();
        picture.url = item.value(QStringLiteral("url")).toString();
        picture.fileBase = item.value(QStringLiteral("fileBase")).toString();
        pictures->append(picture);
    }
    *pages = replyNumber(reply.objObject(), QStringLiteral("pages"), 0);
    return true;
}

} // namespace SignbackRules
