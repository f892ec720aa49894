#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "Version.h"

class CHttpDownload;
class QThread;

// What the version-check reply asks for.
struct UpdateDecision
{
    enum Kind { Invalid, None, Silent, Forced };
    Kind kind = Invalid; // Invalid: obj lacks one of its four keys
    int updateType = 0;
    QString versionNo;
    QString md5;
    QString url;
};

// Reads the "obj" of the version reply. An update is due only when versionNo
// is newer than the client's version (dotted numbers compared as numbers) and
// updateType is 1 (silent) or 2 (forced).
UpdateDecision decideUpdate(const QJsonObject &obj,
                            const QString &currentVersion = QStringLiteral(NQP_CLIENT_VERSION));

// An MD5 text fit to name a file: exactly 32 hex characters.
bool isMd5Text(const QString &md5);

// A download link the client accepts for a package: https with a host.
bool isPackageUrl(const QString &url);

// application folder + "/tmp_" + md5 + "_" + seconds + ".exe"
QString forcedInstallerPath(const QString &md5, qint64 secondsSinceEpoch);

// The finished silent download, read by the application manager at exit.
class SilentUpgradeResult
{
public:
    static SilentUpgradeResult *instance();
    // True (with both copied out) once a download finished with a file name and an MD5.
    bool get(QString &fileName, QString &md5) const;
    void set(const QString &fileName, const QString &md5);
    void reset();

private:
    SilentUpgradeResult() = default;
    bool m_ready = false;
    QString m_fileName;
    QString m_md5;
};

// Downloads the new package in the background on a thread of its own (a
// CHttpDownload) and records the result in SilentUpgradeResult.
class SilentDownload : public QObject
{
    Q_OBJECT
public:
    explicit SilentDownload(QObject *parent = nullptr);
    ~SilentDownload() override;

    // False (nothing started, a log line) when the MD5 is no 32-hex text or the
    // link is no https link.
    bool startDownload(const QString &md5, const QString &url);
    bool isRunning() const;

signals:
    void start();
    // After the result is known (tests).
    void done(bool ok);

public slots:
    void OnDownloadFinished(int status, const QString &fileName);
    void OnDownloadError(const QString &text);

private:
    void stopThread();

    CHttpDownload *m_downloader = nullptr;
    QThread *m_thread = nullptr;
    QString m_md5;
    QString m_url;
};
