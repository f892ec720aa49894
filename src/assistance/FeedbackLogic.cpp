/*
 * Packs the chosen pictures into a zip archive, turns the form's fields into the JSON request and
 * sorts the service's reply into a kind the form can act on. A choice passes checkPictureChoice()
 * first, then zipPictureFiles(); the resulting bytes travel in FeedbackFields::archive and become
 * base64 text in buildFeedbackBody(). Trouble is reported through results: empty bytes, a refusal
 * text or a reply kind. What outlasts a call is the archive file on disk and the region table
 * cached in feedbackRegionText().
 */
#include "FeedbackLogic.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstring>

#include <zlib.h>
#include <zip.h>

#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "platform/AppPaths.h"
#include <QCoreApplication>

std::unique_ptr<char[]> toLocal8BitPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    // One byte more than the encoded path, for the terminator: 10 encoded bytes get a buffer of
    // 11.
    std::unique_ptr<char[]> buffer(new char[size_t(encoded.size()) + 1]);
    std::memcpy(buffer.get(), encoded.constData(), size_t(encoded.size()));
    buffer[size_t(encoded.size())] = '\0';
    return buffer;
}

QString feedbackEntryName(const QString &path)
{
    // The folder plays no part in the hash: a/x.png and b/x.png give the same entry name.
    return stringMd5Hex(QFileInfo(path).fileName()) + QStringLiteral(".png");
}

namespace {

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// Copies one file into the entry that is open; a file that cannot be opened
// leaves the entry empty.
void copyIntoEntry(zipFile zip, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The buffer is as large as the limit on a whole choice, so a picture that passed the check
    // normally fits in one read; the next read returns 0 and ends the loop.
    QByteArray buffer(int(kFeedbackMaxPictureBytes), '\0');
    for (;;) {
        buffer.fill('\0');
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read <= 0)
            break;
        // Passes on just the bytes read; the zero filling behind them stays out of the archive.
        if (zipWriteInFileInZip(zip, buffer.constData(), unsigned(read)) != ZIP_OK)
            break;
    }
}

} // namespace

QByteArray zipPictureFilesTo(const QString &archivePath, const QStringList &paths)
{
    // Returns before zipOpen64(), so an empty list leaves an earlier archive file untouched.
    if (paths.isEmpty())
        return {};
    const auto archiveName = toLocal8BitPath(archivePath);
    if (!archiveName)
        return {};
    zipFile zip = zipOpen64(archiveName.get(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const QString &path : paths) {
        // The same test as in checkPictureChoice(), so the entries match the names shown there.
        if (!isRegularFile(path))
            continue;
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info); // DOS date 0x0020, time 0
        const auto entryName = toLocal8BitPath(feedbackEntryName(path));
        if (zipOpenNewFileInZip(zip, entryName.get(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9)
            != ZIP_OK)
            continue;
        copyIntoEntry(zip, path);
        zipCloseFileInZip(zip);
    }
    // The handle is gone after this call, whatever it returns. With every path skipped the archive
    // still has its end record, so the bytes returned are not empty.
    if (zipClose(zip, nullptr) != ZIP_OK)
        return {};
    // zipClose() has written the central directory: the file is complete.
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return {};
    return archive.readAll();
}

QByteArray zipPictureFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    return zipPictureFilesTo(AppPaths::appDir() + QStringLiteral("/~tmp.zip"), paths);
}

PictureChoice checkPictureChoice(const QStringList &paths)
{
    PictureChoice choice;
    // Counts the paths as given, before missing files are left out; names stays empty on this
    // refusal.
    if (paths.size() > kFeedbackMaxPictures) {
        choice.refusal = QCoreApplication::translate("FeedbackLogic", "图片不超过15张!");
        return choice;
    }
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            continue;
        choice.names.append(info.fileName());
        choice.totalBytes += info.size();
    }
    // The limit is on the sum and is inclusive: 1048576 bytes pass, two files of 600000 bytes are
    // refused.
    if (choice.totalBytes > kFeedbackMaxPictureBytes)
        choice.refusal = QCoreApplication::translate("FeedbackLogic", "图片大小不能大于1M!");
    return choice;
}

QString feedbackRegionText(const QString &name)
{
    const int language = GlobalData::instance()->language;
    if (language != GlobalData::Language_TraditionalChinese && language != GlobalData::Language_English)
        return name;
    // Read once per application folder (tests change it) and language, on the GUI thread.
    static QString readFrom;
    // The path contains the language, so a language change reloads the table. A file that cannot
    // be opened leaves it empty and is not tried again until the path changes.
    static QHash<QString, QString> shown;
    const QString path = AppPaths::appDir()
                         + (language == GlobalData::Language_English ? QStringLiteral("/regions_en_us.tsv")
                                                                     : QStringLiteral("/regions_zh_ch.tsv"));
    if (path != readFrom) {
        readFrom = path;
        shown.clear();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                // Trimming removes the '\r' of a Windows line end. It also strips a trailing tab,
                // so a line without a translation has one field and is skipped.
                const QList<QByteArray> pair = line.trimmed().split('\t');
                if (pair.size() == 2 && !line.startsWith('#') && !pair.at(1).isEmpty())
                    shown.insert(QString::fromUtf8(pair.at(0)), QString::fromUtf8(pair.at(1)));
            }
        }
    }
    return shown.value(name, name);
}

QByteArray buildFeedbackBody(const FeedbackFields &fields)
{
    // QJsonObject keeps its keys sorted, which is the order the service expects.
    const QJsonObject body{
        {QStringLiteral("city"), fields.city},
        {QStringLiteral("contacts"), fields.contacts},
        {QStringLiteral("contactsPhone"), fields.contactsPhone},
        {QStringLiteral("creator"), fields.creator},
        {QStringLiteral("email"), fields.email},
        {QStringLiteral("exceptionType"), fields.exceptionType},
        {QStringLiteral("pictures"),
         fields.archive.isEmpty() ? QString() : QString::fromLatin1(fields.archive.toBase64())},
        {QStringLiteral("province"), fields.province},
        {QStringLiteral("question"), fields.question}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

FeedbackReply readFeedbackReply(const QByteArray &body)
{
    // Starts as Malformed, so the early returns below need to set just the log text.
    FeedbackReply reply;
    if (body.isEmpty()) {
        reply.text = QStringLiteral("数据异常，服务器返回数据为空!");
        return reply;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        reply.text = QStringLiteral("JSON数据格式错误，") + error.errorString();
        return reply;
    }
    if (!document.isObject()) {
        reply.text = QStringLiteral("JSON数据格式错误！");
        return reply;
    }
    const QJsonObject object = document.object();
    if (!object.contains(QStringLiteral("status"))) {
        reply.text = QStringLiteral("[响应] 服务器数据异常， 找不到status信息");
        return reply;
    }
    // The match is exact, and toString() gives "" for a value that is not a string: "success" or
    // true counts as a failure, not as malformed.
    if (object.value(QStringLiteral("status")).toString() == QLatin1String("SUCCESS")) {
        reply.kind = FeedbackReply::Success;
        return reply;
    }
    reply.text = object.value(QStringLiteral("message")).toString();
    reply.kind = reply.text.isEmpty() ? FeedbackReply::FailureDialog : FeedbackReply::FailureMessage;
    return reply;
}
