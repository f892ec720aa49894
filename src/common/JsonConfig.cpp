/*
 * Keeps one JSON object of sections in memory and answers settings from it. load() swaps in a
 * parsed file; the named readers go through text() or number() to value(), which falls back to the
 * default each reader passes. setValue() changes memory first and then rewrites the file from a
 * snapshot. m_lock guards the object in memory and is held only briefly, never during file access;
 * m_fileLock is taken before it and keeps whole rewrites in sequence.
 */
#include "JsonConfig.h"

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/WholeFileWrite.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QReadLocker>
#include <QWriteLocker>

namespace {
// The printer-driver downloads: the courier's document-download host or its
// public web site, and the file's path there.
const char kDriverDownloadHost[] = "https://download.lingtu.example.com";
// path starts with a slash and is appended directly to the host, so neither host may end in one.
struct DriverLink
{
    bool onDownloadHost;
    const char *path;
};
// The position is the printer kind, and the matching key in the file is numbered one higher, so
// reordering entries changes which driver a kind gets. A new entry also needs a larger
// kPrinterDriverCount.
const DriverLink kDriverLinks[JsonConfig::kPrinterDriverCount] = {
    {true, "/doc/download/SNBC_BTP_V540L.rar"},
    {false, "/cn/sc/download/QR-668E_Printer_driver.zip"},
    {false, "/cn/sc/download/HPRT_HLP106S-UE_Printer_driver.zip"},
    {true, "/doc/download/Beta_Setup_BTP-L540H(BPLZ)%20V1.029.rar"},
    {false, "/cn/sc/download/Zebra_Printer_driver.zip"},
};
} // namespace

JsonConfig *JsonConfig::instance()
{
    // Built on the first call; C++ guarantees that threads calling at once get one fully
    // constructed object.
    static JsonConfig config;
    return &config;
}

// object() reads under the other's lock. Only the content is copied: the new object has locks of
// its own.
JsonConfig::JsonConfig(const JsonConfig &other) : m_root(other.object()) {}

JsonConfig &JsonConfig::operator=(const JsonConfig &other)
{
    if (this != &other) {
        // The copy is taken before the own lock, so two locks are never held together and two
        // objects assigned to each other from two threads cannot deadlock.
        QJsonObject root = other.object();
        QWriteLocker lock(&m_lock);
        m_root.swap(root);
    }
    return *this;
}

QString JsonConfig::filePath()
{
    return AppPaths::file(QStringLiteral("config.json"));
}

bool JsonConfig::load(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        CLIENT_LOG("错误", "窗口主体", path + QStringLiteral(" 文件不存在！"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("打开文件失败， 文件名： ") + path);
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();
    // readAll() also returns nothing when reading fails, so a read error ends here too.
    if (content.isEmpty()) {
        CLIENT_LOG("错误", "窗口主体", path + QStringLiteral(" 是一个空文件!"));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        CLIENT_LOG("错误", "窗口主体", path + QStringLiteral(" 不是一个json文件!"));
        return false;
    }
    if (document.isNull()) {
        CLIENT_LOG("错误", "窗口主体", path + QStringLiteral(" 是一个空的json文件！"));
        return false;
    }
    // A top-level array or an empty object keeps the previous configuration.
    if (!document.isObject() || document.object().isEmpty())
        return false;
    QJsonObject root = document.object();
    // Parsing is finished by now, so readers wait only for the swap. The lock is declared after
    // root and thus released first; the old configuration is freed after that.
    QWriteLocker lock(&m_lock);
    m_root.swap(root);
    return true;
}

QJsonObject JsonConfig::object() const
{
    QReadLocker lock(&m_lock);
    return m_root;
}

QJsonValue JsonConfig::value(const QString &section, const QString &key,
                             const QJsonValue &defaultValue) const
{
    if (section.isEmpty() || key.isEmpty())
        return defaultValue;
    QJsonValue sectionValue;
    {
        // The lock covers only taking the section out; the search below works on that copy, which
        // a concurrent setValue() cannot change.
        QReadLocker lock(&m_lock);
        if (m_root.isEmpty())
            return defaultValue;
        sectionValue = m_root.value(section);
    }
    // An absent section comes back as an undefined value and is caught here as well.
    if (!sectionValue.isObject())
        return defaultValue;
    const QJsonObject sectionObject = sectionValue.toObject();
    // Searching by iterator tells an absent key from one holding null: the null is returned as it
    // stands, not replaced by the default.
    const auto it = sectionObject.constFind(key);
    if (it == sectionObject.constEnd())
        return defaultValue;
    return it.value();
}

bool JsonConfig::setValue(const QString &section, const QString &key, const QJsonValue &value,
                          const QString &path)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    // Held until the file is written. Without it, two callers could write their snapshots in the
    // opposite order of their changes, and the older one would stay on disk.
    QMutexLocker fileLock(&m_fileLock);
    QJsonObject root;
    {
        QWriteLocker lock(&m_lock);
        if (m_root.isEmpty())
            return false;
        const QJsonValue sectionValue = m_root.value(section);
        if (!sectionValue.isObject())
            return false;
        QJsonObject sectionObject = sectionValue.toObject();
        if (!sectionObject.contains(key))
            return false;
        sectionObject.insert(key, value);
        // sectionObject is a copy, so the changed section has to be put back into the root.
        m_root.insert(section, sectionObject);
        // The snapshot lets the write lock go before the slow file work, so readers are not held
        // up by the disk.
        root = m_root;
    }

    // Memory already holds the new value here; a false from this point on concerns the file only.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Saving replaces an existing file and never creates one.
    if (!info.exists() || !info.isFile()) {
        CLIENT_LOG("错误", "窗口主体", path + QStringLiteral(" 文件不存在!"));
        return false;
    }
    // The new content goes to a temporary file that replaces the old one only
    // when it was written completely: a failed write (a full disk) never
    // leaves a cut-off configuration behind.
    WholeFileWrite file(path);
    if (!file.replace(QJsonDocument(root).toJson(QJsonDocument::Indented))) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("写入文件失败，文件名：") + path + QStringLiteral("，")
                       + file.errorString());
        return false;
    }
    return true;
}

QString JsonConfig::toText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int JsonConfig::toNumber(const QJsonValue &value)
{
    // A number written as text is not converted: "5000" in quotes gives 0.
    if (!value.isDouble())
        return 0;
    return saturatedInt(value.toDouble());
}

QString JsonConfig::text(const char *section, const char *key, const QString &defaultValue) const
{
    return toText(value(QLatin1String(section), QLatin1String(key), defaultValue));
}

int JsonConfig::number(const char *section, const char *key, int defaultValue) const
{
    return toNumber(value(QLatin1String(section), QLatin1String(key), defaultValue));
}

QString JsonConfig::defaultGatewayUrl()
{
    return QStringLiteral("https://gateway.lingtu.example.com");
}

QString JsonConfig::defaultTraceabilityUrl()
{
    return QStringLiteral("https://trace.lingtu.example.com");
}

QString JsonConfig::defaultWebSiteUrl()
{
    return QStringLiteral("https://www.lingtu.example.com");
}

QString JsonConfig::defaultProblemMoreUrl()
{
    return defaultWebSiteUrl() + QStringLiteral("/helpcenter/normalQuestion");
}

QString JsonConfig::defaultMonitorHostUrl()
{
    return defaultGatewayUrl() + QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord");
}

QString JsonConfig::defaultPrinterDriverUrl(int kind)
{
    if (kind < 0 || kind >= kPrinterDriverCount)
        return QString();
    // Kind 0 joins the download host with its path, kind 1 the public web site with its own.
    const DriverLink &link = kDriverLinks[kind];
    return (link.onDownloadHost ? QLatin1String(kDriverDownloadHost) : defaultWebSiteUrl())
           + QLatin1String(link.path);
}

QString JsonConfig::host() const
{
    return text("public", "host", defaultGatewayUrl());
}

QString JsonConfig::traceability() const
{
    return text("public", "traceability", defaultTraceabilityUrl());
}

QString JsonConfig::feedbackHostUrl() const
{
    return text("assistance", "feedback_host_url", defaultGatewayUrl());
}

int JsonConfig::feedbackTimeout() const
{
    return number("assistance", "feedback_timeout", kDefaultFeedbackTimeout);
}

QString JsonConfig::problemHostUrl() const
{
    return text("assistance", "problem_host_url", defaultGatewayUrl());
}

int JsonConfig::problemTimeout() const
{
    return number("assistance", "problem_timeout", kDefaultProblemTimeout);
}

QString JsonConfig::problemMoreUrl() const
{
    return text("assistance", "problem_more_url", defaultProblemMoreUrl());
}

QString JsonConfig::newProbleHost() const
{
    return text("assistance", "newProbleHost", defaultWebSiteUrl());
}

QJsonObject JsonConfig::videos() const
{
    // toObject() turns a value of another type into an empty object.
    return value(QStringLiteral("assistance"), QStringLiteral("videos"), QJsonObject()).toObject();
}

QString JsonConfig::modifyL2Passwd() const
{
    return text("settings", "modify_l2_passwd", QString());
}

QString JsonConfig::monitorHostUrl() const
{
    return text("monitor", "host_url", defaultMonitorHostUrl());
}

int JsonConfig::monitorPageSize() const
{
    const int size = number("monitor", "pageSize", kDefaultMonitorPageSize);
    // A page size stored as the text "20" reads as 0, falls below 10 and so gives 50; 10 and 100
    // themselves are accepted.
    return (size < 10 || size > 100) ? kDefaultMonitorPageSize : size;
}

int JsonConfig::monitorTimeout() const
{
    return number("monitor", "timeout", kDefaultMonitorTimeout);
}

QString JsonConfig::printerDriverUrl(int kind) const
{
    if (kind < 0 || kind >= kPrinterDriverCount)
        return QString();
    // Keys count from 1: kind 0 reads "printer_1_url", kind 4 "printer_5_url".
    const QByteArray key = "printer_" + QByteArray::number(kind + 1) + "_url";
    return text("tool", key.constData(), defaultPrinterDriverUrl(kind));
}

QString JsonConfig::cloudTemplateVersion() const
{
    // The version is kept as text; a bare JSON number 2 in the file would read as "".
    return text("cloudPrint", "templateVersion", QStringLiteral("1"));
}
