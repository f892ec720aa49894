#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The feedback form's work that needs no widget: the picture archive, the
// request body and the reading of the reply.

// Limits of one picture choice.
constexpr int kFeedbackMaxPictures = 15;
constexpr qint64 kFeedbackMaxPictureBytes = 1048576;

// The path as a zero-terminated byte string in the file-system encoding, for
// the C file functions of the archive writer. Paths of any length convert;
// the process locale is never touched. An empty path gives no buffer.
std::unique_ptr<char[]> toLocal8BitPath(const QString &path);

// The entry name of a picture in the archive: md5 hex of its file name
// (without folder) and ".png".
QString feedbackEntryName(const QString &path);

// Writes the existing regular files among `paths`, in order, into
// application folder + "/~tmp.zip" (deflate level 9, all-zero entry
// information, no comments), then reads the complete archive back. Empty bytes
// for an empty list or when the archive cannot be written or read back. The
// file is left in place.
QByteArray zipPictureFiles(const QStringList &paths);
// The same into the given archive file.
QByteArray zipPictureFilesTo(const QString &archivePath, const QStringList &paths);

// The outcome of checking a picture choice before packing.
struct PictureChoice
{
    QStringList names;   // file names (without folder) of the regular files
    qint64 totalBytes = 0;
    QString refusal;     // empty when the choice may be packed
};
PictureChoice checkPictureChoice(const QStringList &paths);

struct FeedbackFields
{
    QString city;
    QString contacts;
    QString contactsPhone;
    QString creator;
    QString email;
    QString exceptionType;
    QString province;
    QString question;
    QByteArray archive; // empty: "pictures" is sent as ""
};

// A province or city of the region table as the form shows it: under 中文繁体
// (language 1) its Traditional form from application folder +
// "/regions_zh_ch.tsv" ("简体<TAB>繁體" lines, made by scripts/update-translations
// from pcd.csv), under English (2) its English name from "/regions_en_us.tsv"
// (the same lines, kept by hand), else the name itself. The form sends the
// name itself.
QString feedbackRegionText(const QString &name);

// The submission body: one indented JSON object, keys in alphabetical order.
QByteArray buildFeedbackBody(const FeedbackFields &fields);

// How a reply of the feedback service is answered.
struct FeedbackReply
{
    enum Kind { Malformed, Success, FailureMessage, FailureDialog };
    Kind kind = Malformed;
    QString text; // the failure message, or the log text of a malformed reply
};
FeedbackReply readFeedbackReply(const QByteArray &body);
