#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

// The installation-wide settings of "config.json" in the application folder:
// one JSON object of sections, each section an object of keys.
//
// main() loads the file once; every reader passes its own default, so a
// missing or broken file leaves the program on defaults. The only writer is
// setValue(), which changes a key that the file already holds and rewrites the
// whole file. Written on the GUI thread and read by request threads too: the
// configuration in memory is guarded by a read-write lock.
class JsonConfig
{
public:
    // The process-wide configuration, empty until load() succeeds.
    static JsonConfig *instance();

    // application folder + "/config.json"
    static QString filePath();

    JsonConfig() = default;
    // Copies the configuration in memory (a reset assigns an empty one).
    JsonConfig(const JsonConfig &other);
    JsonConfig &operator=(const JsonConfig &other);

    // Replaces the configuration with the file's top-level object. False (and
    // the configuration unchanged) for a missing, unreadable, empty or invalid
    // file, a top-level array or an empty object.
    bool load(const QString &path);

    // The key's value of whatever JSON type, or defaultValue when the section
    // or key is empty or absent, or the section is not an object.
    QJsonValue value(const QString &section, const QString &key,
                     const QJsonValue &defaultValue) const;

    // Changes one key that is already present, in memory, then rewrites the
    // file at path as indented JSON (members sorted). A key is never added.
    bool setValue(const QString &section, const QString &key, const QJsonValue &value,
                  const QString &path);

    // The whole configuration (tests and diagnostics).
    QJsonObject object() const;

    // Typed readers. Text readers read any other JSON type as ""; number
    // readers read any other JSON type as 0. A present value of the wrong type
    // does not fall back to the default.
    QString host() const;                 // public/host
    QString traceability() const;         // public/traceability
    QString feedbackHostUrl() const;      // assistance/feedback_host_url
    int feedbackTimeout() const;          // assistance/feedback_timeout (ms)
    QString problemHostUrl() const;       // assistance/problem_host_url
    int problemTimeout() const;           // assistance/problem_timeout (ms)
    QString problemMoreUrl() const;       // assistance/problem_more_url
    QString newProbleHost() const;        // assistance/newProbleHost
    QJsonObject videos() const;           // assistance/videos (title -> link); non-object: {}
    QString modifyL2Passwd() const;       // settings/modify_l2_passwd
    QString monitorHostUrl() const;       // monitor/host_url
    int monitorPageSize() const;          // monitor/pageSize; outside 10..100: 50
    int monitorTimeout() const;           // monitor/timeout (ms)
    QString printerDriverUrl(int kind) const; // tool/printer_<kind+1>_url, kind 0..4; else ""
    QString printerName() const;          // printer/printer_name; absent or empty: the system's default printer (JsonConfig_Gui.cpp)
    QString cloudTemplateVersion() const; // cloudPrint/templateVersion

    // Default values of the installation.
    static QString defaultGatewayUrl();
    static QString defaultTraceabilityUrl();
    static QString defaultWebSiteUrl();
    static QString defaultProblemMoreUrl();
    static QString defaultMonitorHostUrl();
    static QString defaultPrinterDriverUrl(int kind);
    static constexpr int kDefaultFeedbackTimeout = 20000;
    static constexpr int kDefaultProblemTimeout = 20000;
    static constexpr int kDefaultMonitorPageSize = 50;
    static constexpr int kDefaultMonitorTimeout = 10000;
    static constexpr int kPrinterDriverCount = 5;

    // JSON conversions of the readers.
    static QString toText(const QJsonValue &value);
    static int toNumber(const QJsonValue &value);

private:
    QString text(const char *section, const char *key, const QString &defaultValue) const;
    int number(const char *section, const char *key, int defaultValue) const;

    mutable QReadWriteLock m_lock; // guards m_root
    QMutex m_fileLock;             // one rewrite of the file at a time
    QJsonObject m_root;
};
