#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct GatewayReply;

// The checks and request bodies of the sign-back picture page, without
// widgets.
namespace SignbackRules {

constexpr int kMaxPictures = 22;
// A picture must be smaller than this (the message says 300KB).
constexpr qint64 kMaxFileBytes = 307200;

// The name of a picture: what follows the last separator of either kind.
QString pictureName(const QString &path);

enum class Check {
    Ok,
    DuplicateName, // two chosen files, or a chosen file and a kept picture, share a name
    TooLarge,      // a chosen file of kMaxFileBytes or more (or unreadable)
    TooMany        // more than kMaxPictures in all
};

// Checks chosen files (in the dialog's order) against the pictures kept
// (their paths): names first and sizes in the order of the files, then the
// names of the kept pictures, then the count. Names compare exactly.
Check checkChosen(const QStringList &chosenPaths, const QStringList &keptPaths);

// The picture's upload format: "JPG" when the path ends in ".jpg" exactly,
// else "PNG".
const char *uploadFormat(const QString &path);

// {"imgName", "fileBase"} in the indented form.
QByteArray addBody(const QString &name, const QByteArray &base64);
// {"imgNames": names joined by ","}.
QByteArray deleteBody(const QStringList &paths);

// How many pictures a page of the gateway's picture list (f32) asks for.
constexpr int kListPageSize = 5;

// The path of page `page` (from 1) of the picture list, kListPageSize a page.
QString listPath(int page);

// A picture of the gateway's list.
struct ListedPicture
{
    QString name;     // "imgName" as sent (may be empty or unsafe as a file name)
    QString url;      // "url"
    QString fileBase; // "fileBase": the picture in base64
};

// One page of the gateway's picture list: its pictures appended to
// pictures, in the list's order, and its page count ("pages", as a
// number or a text; 0 when absent). False, and pictures untouched, for a
// reply that is not accepted or has no list.
bool readListPage(const GatewayReply &reply, QList<ListedPicture> *pictures, int *pages);

// The counter text.
QString counterText(int pictures, int selected);

} // namespace SignbackRules
