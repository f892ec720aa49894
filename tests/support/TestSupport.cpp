/*
 * Sets up the surroundings of a test: process-wide crypto, codec and dialog settings, an
 * application folder with its config, file readers and a message capture.
 * nqpPrepareTestEnvironment() runs in main() before the test object is made and stores the source
 * folder that testDataPath() builds on. TestAppDir, ClientLogCapture and ClientFontScope change
 * process-wide state in their constructors and restore or clear it in their destructors. The
 * capture keeps its lines in globals because a Qt message handler is a plain function with no
 * object behind it.
 */
#include "TestSupport.h"

#include "DiskWaits.h"
#include "KeyRounds.h"

#include "common/JsonConfig.h"
#include "platform/sqlcipher/CryptoLibrary.h"
#include "platform/sqlcipher/SqlCipherFileHead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>

namespace {
// The folder of the source that holds the running test's main.
QString g_testSourceDir;
} // namespace

TestAppDir::TestAppDir()
{
    AppPaths::setAppDir(m_dir.path());
    DialogAnswers::setScripted(true);
    DialogAnswers::clear();
}

// m_dir outlives this body, so AppPaths::reset() runs before the folder is deleted.
TestAppDir::~TestAppDir()
{
    DialogAnswers::clear();
    AppPaths::reset();
}

QString TestAppDir::write(const QString &relative, const QByteArray &content) const
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QString writeTestConfig(const QString &appDir, const QJsonObject &overrides)
{
    QJsonObject root =
        QJsonDocument::fromJson(readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/config.json")))
            .object();
    for (auto section = overrides.begin(); section != overrides.end(); ++section) {
        // Merging goes one level deep: {"a":{"x":1}} over {"a":{"x":0,"y":2}} gives
        // {"a":{"x":1,"y":2}}. If either side is not an object, the override replaces the whole
        // value.
        if (!section.value().isObject() || !root.value(section.key()).isObject()) {
            root.insert(section.key(), section.value());
            continue;
        }
        QJsonObject merged = root.value(section.key()).toObject();
        const QJsonObject keys = section.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key)
            merged.insert(key.key(), key.value());
        root.insert(section.key(), merged);
    }
    const QString path = QDir(appDir).filePath(QStringLiteral("config.json"));
    QDir().mkpath(appDir);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(root).toJson()) < 0)
        return QString();
    // Closing flushes QFile's buffer, so load() below finds the text on the disk.
    file.close();
    return JsonConfig::instance()->load(path) ? path : QString();
}

QString testDataPath(const QString &name)
{
    // An empty folder would turn the result into a path under /data at the file system's root, so
    // the process stops instead.
    if (g_testSourceDir.isEmpty())
        qFatal("testDataPath: the test's main did not name its source (NQP_TEST_MAIN does)");
    return g_testSourceDir + QStringLiteral("/data/") + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray databaseFileBytes(const QString &path, int size)
{
    QByteArray bytes;
    if (!SqlCipherFileHead::read(path, size, &bytes))
        return {};
    return bytes;
}

void nqpPrepareTestEnvironment(const char *mainSourceFile, bool fewKeyRounds)
{
    // As the client's start does, before any encrypted file or TLS.
    if (!CryptoLibrary::keepUntilTheProcessEnds())
        qFatal("the crypto library could not be set up");
    if (fewKeyRounds)
        KeyRounds::useFewRounds();
    // Before the test opens any file: the stall checks time the disk's waits.
    DiskWaits::installIfWanted();
    if (mainSourceFile) {
        // A source named relative to the build folder (ccache's base folder
        // does that) is found from there, as the compiler ran in it.
        g_testSourceDir = QFileInfo(QDir(QStringLiteral(NQP_BINARY_DIR))
                                        .absoluteFilePath(QString::fromLocal8Bit(mainSourceFile)))
                              .absolutePath();
    }
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DialogAnswers::setScripted(true);
}

namespace {
QMutex g_captureLock;
QStringList g_captured;
QtMessageHandler g_previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends with this block: the previous handler may itself log a message, which
        // would come back here and wait on a mutex its own thread holds.
        QMutexLocker lock(&g_captureLock);
        g_captured.append(message);
    }
    if (type != QtDebugMsg && g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

ClientLogCapture::ClientLogCapture()
{
    QMutexLocker lock(&g_captureLock);
    // A capture starts empty, and only one may live at a time: a second would save captureHandler
    // as its previous handler and then call itself without end.
    g_captured.clear();
    g_previousHandler = qInstallMessageHandler(captureHandler);
}

ClientLogCapture::~ClientLogCapture()
{
    qInstallMessageHandler(g_previousHandler);
}

QStringList ClientLogCapture::lines() const
{
    QMutexLocker lock(&g_captureLock);
    return g_captured;
}

bool ClientLogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int ClientLogCapture::count(const QString &text) const
{
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int n = 0;
    const QStringList all = lines();
    for (const QString &line : all)
        if (line.contains(text))
            ++n;
    return n;
}

ClientFontScope::ClientFontScope() : m_previous(QApplication::font())
{
    // Starting from the previous font keeps its weight and other attributes; only size and family
    // change.
    QFont font = m_previous;
    font.setPixelSize(14);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);
}

ClientFontScope::~ClientFontScope()
{
    QApplication::setFont(m_previous);
}
