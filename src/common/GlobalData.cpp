/*
 * Holds the application's shared state: the token, permissions, switches, caches and pointers to
 * open pages, reached through GlobalData::instance() and g_sessionToken. The token and the
 * sign-back pictures are copied in and out under a lock, so a caller works on its own copy; the
 * lists and caches have no lock of their own. Calls to pages and workers run only when both the
 * pointer and its hook are set. resetSession() empties the user's data, and resetForTest() builds
 * on it.
 */
#include "GlobalData.h"

#include <QDir>

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QSet>

#include "JsonConfig.h"

SessionToken g_sessionToken;

SessionToken &SessionToken::operator=(const QString &token)
{
    QMutexLocker lock(&m_lock);
    m_value = token;
    return *this;
}

QString SessionToken::value() const
{
    QMutexLocker lock(&m_lock);
    return m_value;
}

void SessionToken::clear()
{
    QMutexLocker lock(&m_lock);
    m_value.clear();
}

bool SessionToken::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_value.isEmpty();
}

QByteArray SessionToken::toUtf8() const
{
    // value() takes the lock itself and QMutex is not recursive by default, so this method must
    // not hold m_lock when it calls it. The conversion runs on the copy, after the lock is
    // released.
    return value().toUtf8();
}

bool SessionToken::startsWith(const QString &text) const
{
    return value().startsWith(text);
}

GlobalData *GlobalData::instance()
{
    static GlobalData data;
    return &data;
}

QString GlobalData::hostUrl()
{
    return JsonConfig::instance()->host();
}

bool GlobalData::hasFeature(int index) const
{
    // features is public and can be replaced by a shorter vector, so its real size is tested
    // beside kFeatureCount. Index 10 is the last valid one; 11 reads as off.
    return index >= 0 && index < kFeatureCount && index < features.size() && features.at(index);
}

void GlobalData::setFeature(int index, bool on)
{
    if (index < 0 || index >= kFeatureCount)
        return;
    if (features.size() < kFeatureCount)
        features.resize(kFeatureCount);
    features[index] = on;
}

// Only the character '1' grants a right. An index past the fixed length or past the actual text is
// refused, so "0100" grants index 1 and refuses 0, 2, 3 and 4.
static bool permissionAt(const QString &text, int index, int length)
{
    if (index < 0 || index >= length || index >= text.size())
        return false;
    return text.at(index) == QLatin1Char('1');
}

bool GlobalData::hasDataPermission(int index) const
{
    return permissionAt(dataPermissions, index, kDataPermissionLength);
}

bool GlobalData::hasButtonPermission(int index) const
{
    return permissionAt(buttonPermissions, index, kButtonPermissionLength);
}

void GlobalData::setDataPermissions(const QString &text)
{
    // A text shorter than 12 characters changes nothing and the previous rights stay in force; a
    // longer one is cut, so 14 characters keep their first 12.
    if (text.size() >= kDataPermissionLength)
        dataPermissions = text.left(kDataPermissionLength);
}

void GlobalData::setButtonPermissions(const QString &text)
{
    if (text.size() >= kButtonPermissionLength)
        buttonPermissions = text.left(kButtonPermissionLength);
}

void GlobalData::setPrintTemplateKeys(const QString &text)
{
    // An empty text keeps the old keys, so this cannot clear them; resetSession() empties the list
    // directly. Empty parts stay, so "a,,b" gives three entries.
    if (!text.isEmpty())
        printTemplateKeys = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void GlobalData::setLastClientCodes(const QString &text)
{
    m_lastClientCodes.clear();
    // Unlike the print template keys, an empty text does replace the list: splitting it with
    // KeepEmptyParts gives one empty entry, not an empty list.
    m_lastClientCodes = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void GlobalData::setDepartments(const QVector<DepartmentRecord> &records)
{
    m_departments.clear();
    m_departments += records;
}

void GlobalData::setSignBackImages(const QMap<QString, QString> &images)
{
    QMutexLocker lock(&m_signBackLock);
    m_signBackImages = images;
}

QMap<QString, QString> GlobalData::signBackImages() const
{
    QMutexLocker lock(&m_signBackLock);
    return m_signBackImages;
}

void GlobalData::cloudTemplateElements(const QString &key,
                                       QMap<QString, PrintTemplateItem> &out) const
{
    // An unknown key leaves out as the caller passed it, so content in it is no sign of a hit.
    auto it = m_cloudTemplateElements.constFind(key);
    if (it != m_cloudTemplateElements.constEnd())
        out = it.value();
}

void GlobalData::setCloudTemplateElements(const QString &key,
                                          const QMap<QString, PrintTemplateItem> &items)
{
    m_cloudTemplateElements.insert(key, items);
}

bool GlobalData::hasCachedItems(const QString &key) const
{
    for (const auto &entry : expressTypeCache)
        if (entry.first == key)
            return true;
    return false;
}

bool GlobalData::cachedItems(const QString &key, ExpressTypeItems &out) const
{
    for (const auto &entry : expressTypeCache) {
        if (entry.first == key) {
            out = entry.second;
            return true;
        }
    }
    return false;
}

// The first list stored for a key wins; a later call with the same key is dropped until the cache
// is cleared, as resetSession() does.
void GlobalData::setCachedItems(const QString &key, const ExpressTypeItems &items)
{
    if (!hasCachedItems(key))
        expressTypeCache.append(qMakePair(key, items));
}

// The picture name of a path: what follows its last separator of either kind
// (the pulled pictures carry the platform's own separators).
static QString afterLastBackslash(const QString &path)
{
    // lastIndexOf gives -1 for an absent separator, so a bare name starts at 0 and comes back
    // whole. In "C:\a/b.png" the separators are at 2 and 4, and the name starts at 5.
    return path.mid(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
}

// Looks for each distinct name in the picture paths (the map's keys) and joins the values found;
// names without a match are left out. The QSet drops duplicates but also the input's order, so
// callers must not rely on the order of the result.
QString GlobalData::signbackKeysFromFiles(const QString &fileNames) const
{
    if (fileNames.isEmpty())
        return QString();
    QString text = fileNames.simplified().trimmed();
    text.replace(QStringLiteral("，"), QStringLiteral(","));
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QSet<QString> names(parts.begin(), parts.end());
    const QMap<QString, QString> images = signBackImages();
    QString result;
    for (const QString &entry : names) {
        const QString name = afterLastBackslash(entry);
        // An empty part (",," or a trailing comma) names no picture; every
        // path would "contain" it.
        if (name.isEmpty())
            continue;
        for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
            if (it.key().contains(name)) {
                result += it.value() + QLatin1Char(',');
                break;
            }
        }
    }
    result.chop(1);
    return result;
}

// The reverse lookup: the map's value must equal the key exactly, and the file name without its
// folder is returned. When several paths hold the same value, the first in path order is used.
QString GlobalData::signbackFilesFromKeys(const QString &keys) const
{
    if (keys.isEmpty())
        return QString();
    const QStringList parts = keys.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QSet<QString> keySet(parts.begin(), parts.end());
    const QMap<QString, QString> images = signBackImages();
    QString result;
    for (const QString &key : keySet) {
        for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
            if (it.value() == key) {
                result += afterLastBackslash(it.key()) + QLatin1Char(',');
                break;
            }
        }
    }
    result.chop(1);
    return result;
}

void GlobalData::forwardPrintTemplates(const QJsonObject &reply)
{
    // Calling an empty std::function throws, so the hook is tested as well as the page; the reply
    // is dropped when either is missing.
    if (printTemplatePage && hooks.savePrintTemplates)
        hooks.savePrintTemplates(printTemplatePage, reply);
}

void GlobalData::forwardImportTemplates(const QByteArray &body)
{
    if (importTemplatePage && hooks.importTemplatesReply)
        hooks.importTemplatesReply(importTemplatePage, body);
}

QObject *GlobalData::mainWindowIfReady() const
{
    // The exact class name is compared, so a window of another class counts as not ready.
    if (mainWindow && qstrcmp(mainWindow->metaObject()->className(), "MainWindow") == 0)
        return mainWindow;
    return nullptr;
}

void GlobalData::setAddressBookLoaded(bool receiver)
{
    (receiver ? receiverBookLoaded : senderBookLoaded) = true;
    // Both flags start as true, so whoever begins a load has to set them to false first; otherwise
    // the first book to finish already calls the slot.
    if (senderBookLoaded && receiverBookLoaded) {
        if (QObject *window = mainWindowIfReady())
            QMetaObject::invokeMethod(window, "slot_stopLoading", Qt::DirectConnection);
    }
}

void GlobalData::setAddressBookCommitted(bool receiver)
{
    (receiver ? receiverBookCommitted : senderBookCommitted) = true;
    if (senderBookCommitted && receiverBookCommitted) {
        if (QObject *window = mainWindowIfReady()) {
            // A direct connection runs the slot before invokeMethod returns, so slot_stopLoading
            // has finished when the window is asked to close.
            QMetaObject::invokeMethod(window, "slot_stopLoading", Qt::DirectConnection);
            QMetaObject::invokeMethod(window, "close", Qt::DirectConnection);
        }
    }
}

bool GlobalData::isBackgroundSyncRunning() const
{
    if (addressSyncWorker && hooks.syncWorkerBusy && hooks.syncWorkerBusy(addressSyncWorker))
        return true;
    return false;
}

bool GlobalData::isAddressBookThreadRunning() const
{
    if (senderBookPage && hooks.senderRequestThreadRunning
        && hooks.senderRequestThreadRunning(senderBookPage))
        return true;
    if (receiverBookPage && hooks.receiverRequestThreadRunning
        && hooks.receiverRequestThreadRunning(receiverBookPage))
        return true;
    return false;
}

void GlobalData::stopAddressBookThreads()
{
    // The two books are handled separately, and a stop is sent only while that page's thread runs.
    if (senderBookPage && hooks.senderRequestThreadRunning && hooks.stopSenderRequestThread
        && hooks.senderRequestThreadRunning(senderBookPage))
        hooks.stopSenderRequestThread(senderBookPage);
    if (receiverBookPage && hooks.receiverRequestThreadRunning && hooks.stopReceiverRequestThread
        && hooks.receiverRequestThreadRunning(receiverBookPage))
        hooks.stopReceiverRequestThread(receiverBookPage);
}

void GlobalData::resetSession()
{
    // These objects are not owned, so the pointers are dropped without deleting anything.
    // printTemplatePage and the synchronisation objects are kept.
    mainWindow = nullptr;
    senderBookPage = nullptr;
    receiverBookPage = nullptr;
    importTemplatePage = nullptr;
    printTemplateKeys.clear();
    m_monthlyCards.clear();
    m_extraCardNumbers.clear();
    m_businessConfig.clear();
    m_addressBookReply.clear();
    m_departments.clear();
    countries.clear();
    currencies.clear();
    // The setter is used for its lock, since request threads may be reading the map.
    setSignBackImages(QMap<QString, QString>());
    cloudTemplateImages.clear();
    m_cloudTemplateElements = QMap<QString, QMap<QString, PrintTemplateItem>>();
    buttonPermissions = QString(kButtonPermissionLength, QLatin1Char('0'));
    dataPermissions = QString(kDataPermissionLength, QLatin1Char('0'));
    features = QVector<bool>(kFeatureCount, false);
    expressTypeCache.clear();
    m_resetPwdFlag = QStringLiteral("0");
    m_bindPhoneFlag = QStringLiteral("0");
    m_boundPhone = QStringLiteral("");
    accountUpgraded = false;
    // Route photos fetched for the last user are not shown to the next.
    m_routePhotoFiles.clear();
}

void GlobalData::resetForTest()
{
    // Has to come first: it sets the password and phone flags to "0", while a new object has them
    // empty, which the clear() calls below restore.
    resetSession();
    printTemplatePage = nullptr;
    addressSyncWorker = nullptr;
    addressUploader = nullptr;
    addressBookController = nullptr;
    hooks = GlobalDataHooks();
    senderBookLoaded = receiverBookLoaded = senderBookCommitted = receiverBookCommitted = true;
    accountType = 0;
    internationalBusinessTypes.clear();
    language = 0;
    grayFlag = false;
    showPrintHistory = false;
    showPrintResult = true;
    routeDisplayFlags.clear();
    cardDeleteMode = false;
    printerCheckEnabled = true;
    taiwanNoticeShown = false;
    m_lastDirectory = QStringLiteral("");
    m_userName.clear();
    m_lastClientCodes.clear();
    m_clientBits.clear();
    m_phoneNumber.clear();
    m_latestVersion.clear();
    m_installerUrl.clear();
    m_installerMd5.clear();
    m_childEncrypt.clear();
    m_routePhotoFiles.clear();
    m_resetPwdFlag.clear();
    m_bindPhoneFlag.clear();
    m_boundPhone.clear();
    m_higherExpressTypes.clear();
}

QString GlobalData::lastDirectory() const
{
    return m_lastDirectory.isEmpty() ? QDir::homePath() : m_lastDirectory;
}
