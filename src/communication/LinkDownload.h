#pragma once

#include <QString>
#include <functional>

#include "HttpCommObject.h"

class QNetworkAccessManager;
class QObject;

// Downloads of files whose links come in gateway replies (blank templates,
// error workbooks): a plain GET without the session token, over verified TLS
// for https, with the request layer's time-out. The target file changes only
// when a complete 2xx reply is in, and then only by the whole body
// (WholeFileWrite); a failure, a time-out, a cut-off body or a write the disk
// refuses leaves an existing file as it was.
namespace LinkDownload {

enum class Result {
    Saved,
    NotHttp,    // the link is not http or https: nothing was requested
    Failed,     // network error, time-out, a status other than 2xx, a cut-off body
    NotWritten, // the file could not be written
    DiskFull    // the file could not be written: the disk has no room
};

using Done = std::function<void(Result result, const QString &errorText)>;

// Starts the download and returns at once; done runs on the context's thread
// when it has ended (not at all when the context is gone first).
void fetch(QNetworkAccessManager *manager, const QString &url, const QString &path,
           QObject *context, Done done, int timeoutMs = HttpCommObject::kDefaultTimeoutMs);

} // namespace LinkDownload
