#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

#include "DepartmentRecord.h"
#include "PrintTemplateItem.h"

class QComboBox;
class QObject;
class QWidget;
class AddressBookSender;
class AddressBookReceiver;
class template_import;
class TemplatePrintBill;
class CSyncDataAddressBook;
class AddressBookUploader;
class Controller;

// The session token of the logged-in user, sent as the "token" header to the
// gateway. Set by the login and by the main window on the GUI thread and read
// by the request threads, so every read and write goes through a lock; it
// reads like a QString. Not cleared on session loss (the next login
// overwrites it).
class SessionToken
{
public:
    SessionToken() = default;
    SessionToken(const SessionToken &) = delete;
    SessionToken &operator=(const SessionToken &) = delete;

    SessionToken &operator=(const QString &token);
    QString value() const;
    operator QString() const { return value(); }

    void clear();
    bool isEmpty() const;
    QByteArray toUtf8() const;
    bool startsWith(const QString &text) const;

private:
    mutable QMutex m_lock;
    QString m_value;
};

inline bool operator==(const SessionToken &token, const QString &text) { return token.value() == text; }
inline bool operator==(const QString &text, const SessionToken &token) { return token.value() == text; }
inline bool operator!=(const SessionToken &token, const QString &text) { return !(token == text); }
inline bool operator!=(const QString &text, const SessionToken &token) { return !(token == text); }

extern SessionToken g_sessionToken;

// One express type offered for a key (a monthly card): (type id, type name).
using ExpressTypeItem = QPair<int, QString>;
using ExpressTypeItems = QList<ExpressTypeItem>;

// Calls from this object into pages and workers that live in libraries built
// after this one. Each page sets its hook when it is created; an unset hook
// makes the call a no-op (false for the questions).
struct GlobalDataHooks
{
    // TemplatePrintBill::saveServerTemplates with the start-up reply.
    std::function<void(TemplatePrintBill *, const QJsonObject &)> savePrintTemplates;
    // template_import: set the pending request kind to 1 and run onNetworkFinished.
    std::function<void(template_import *, const QByteArray &)> importTemplatesReply;
    // Whether the address-book synchronisation worker is busy.
    std::function<bool(CSyncDataAddressBook *)> syncWorkerBusy;
    // Whether the page's request thread (an HttpThread) is running, and stopping it.
    std::function<bool(AddressBookSender *)> senderRequestThreadRunning;
    std::function<bool(AddressBookReceiver *)> receiverRequestThreadRunning;
    std::function<void(AddressBookSender *)> stopSenderRequestThread;
    std::function<void(AddressBookReceiver *)> stopReceiverRequestThread;
};

// The application-wide session and reference data, reached through
// GlobalData::instance(). It is written on the GUI thread. What request
// threads read has its own guard: the gateway address (JsonConfig), the
// grey-release flag (atomic) and the sign-back picture map (its lock); the
// session token is g_sessionToken above.
class GlobalData
{
public:
    static constexpr int kFeatureCount = 11;
    static constexpr int kDataPermissionLength = 12;
    static constexpr int kButtonPermissionLength = 4;

    // The feature switches (indexes into features) and the login-reply keys
    // that set them.
    enum Feature {
        Feature_CoupleSend = 0,      // "isCoupleSend": two-person delivery
        Feature_SignBack = 1,        // "isSignBack": sign-back pictures
        Feature_Weighing = 2,        // "isWeighing"
        Feature_ReprintChild = 3,    // "isReprintChild": child waybills
        Feature_TraceableQrcode = 4, // "isTraceableQrcode": traceability QR code
        Feature_HmtOverseas = 5,     // no key, on at every login: Hong Kong/Macao/Taiwan and abroad
        Feature_CatchOrder = 6,      // "isCatchOrder": order grabbing
        Feature_HighSpeedRail = 7,   // "isHighSpeedRail"
        Feature_WaybillNo = 8,       // "isWaybillNo"
        Feature_Merge = 9,           // "isMerge": merging orders
        Feature_Quorvia = 10,        // "isQuorvia"
    };

    // Values of language (as stored in the system settings).
    enum Language {
        Language_SimplifiedChinese = 0,  // "中文简体"
        Language_TraditionalChinese = 1, // "中文繁体"
        Language_English = 2,            // "English"
    };

    static GlobalData *instance();

    // Gateway base URL: config.json "public"/"host", read on every call.
    static QString hostUrl();

    // ---- pointers (not owned) ----
    // The main window; target of "slot_startLoading", "slot_stopLoading",
    // "slot_setProgressBarValue" and "close" by name. A QObject, so that this
    // library needs no widgets; dialogs take dialogParent().
    QObject *mainWindow = nullptr;
    AddressBookSender *senderBookPage = nullptr;
    AddressBookReceiver *receiverBookPage = nullptr;
    template_import *importTemplatePage = nullptr;
    TemplatePrintBill *printTemplatePage = nullptr;
    CSyncDataAddressBook *addressSyncWorker = nullptr;
    // The background upload of the address books' new entries (the
    // session's Controller sets it); it never holds the exit.
    AddressBookUploader *addressUploader = nullptr;
    // The owner of both (the session's; on the GUI thread): how the last
    // synchronisation ended.
    Controller *addressBookController = nullptr;

    GlobalDataHooks hooks;

    // ---- session data read and written directly ----
    bool senderBookLoaded = true;
    bool receiverBookLoaded = true;
    bool senderBookCommitted = true;
    bool receiverBookCommitted = true;
    int accountType = 0; // 2: sub-account
    QString buttonPermissions = QStringLiteral("0000");
    QString dataPermissions = QStringLiteral("000000000000");
    QMap<QString, QString> countries;  // country name -> short name
    QMap<QString, QString> currencies; // currency name -> code
    QMap<int, QString> internationalBusinessTypes; // prd_id -> business name
    QMap<QString, QString> cloudTemplateImages;    // image type -> content
    QStringList printTemplateKeys;
    QVector<bool> features = QVector<bool>(kFeatureCount, false);
    // Interface language: 0 "中文简体", 1 "中文繁体", 2 "English".
    int language = 0;
    bool isEnglish() const { return language == Language_English; }
    std::atomic_bool grayFlag{false}; // read by the request threads for "x-gray-flag"
    bool showPrintHistory = false;
    bool showPrintResult = true;
    // Shown columns of the monitoring page's route list: "1"/"0" per column, as
    // the route display settings last stored them.
    QString routeDisplayFlags;
    bool cardDeleteMode = false;
    bool accountUpgraded = false;
    QList<QPair<QString, ExpressTypeItems>> expressTypeCache;
    bool printerCheckEnabled = true;
    bool taiwanNoticeShown = false;

    // ---- switches and permissions ----
    bool hasFeature(int index) const;
    void setFeature(int index, bool on);
    bool hasDataPermission(int index) const;
    bool hasButtonPermission(int index) const;
    void setDataPermissions(const QString &text);
    void setButtonPermissions(const QString &text);

    // ---- lists and caches ----
    void setPrintTemplateKeys(const QString &text);
    void setLastClientCodes(const QString &text);
    QStringList lastClientCodes() const { return m_lastClientCodes; }
    void setHigherExpressTypes(const QVector<int> &ids) { m_higherExpressTypes = ids; }
    QVector<int> higherExpressTypes() const { return m_higherExpressTypes; }
    void setDepartments(const QVector<DepartmentRecord> &records);
    QVector<DepartmentRecord> &departments() { return m_departments; }
    void setAddressBookReply(const QByteArray &body) { m_addressBookReply = body; }
    QByteArray addressBookReply() const { return m_addressBookReply; }
    void setBusinessConfig(const QByteArray &body) { m_businessConfig = body; }
    QByteArray businessConfig() const { return m_businessConfig; }
    void setMonthlyCards(const QStringList &cards) { m_monthlyCards = cards; }
    QStringList monthlyCards() const { return m_monthlyCards; }
    void setExtraCardNumbers(const QStringList &cards) { m_extraCardNumbers = cards; }
    QStringList extraCardNumbers() const { return m_extraCardNumbers; }
    // Replaced as a whole; safe to call from a worker thread.
    void setSignBackImages(const QMap<QString, QString> &images);
    QMap<QString, QString> signBackImages() const;
    void setRoutePhotoFiles(const QMap<QString, QString> &files) { m_routePhotoFiles = files; }
    QMap<QString, QString> routePhotoFiles() const { return m_routePhotoFiles; }
    // Copies the elements of one cloud template into out when the key is known.
    void cloudTemplateElements(const QString &key, QMap<QString, PrintTemplateItem> &out) const;
    void setCloudTemplateElements(const QString &key, const QMap<QString, PrintTemplateItem> &items);

    // ---- texts ----
    QString userName() const { return m_userName; }
    void setUserName(const QString &v) { m_userName = v; }
    QString childEncrypt() const { return m_childEncrypt; }
    void setChildEncrypt(const QString &v) { m_childEncrypt = v; }
    // The folder file dialogs start in: the last one used, else the user's
    // home folder (never the root folder, where a clerk cannot write).
    QString lastDirectory() const;
    void setLastDirectory(const QString &v) { m_lastDirectory = v; }
    QString latestVersion() const { return m_latestVersion; }
    void setLatestVersion(const QString &v) { m_latestVersion = v; }
    QString installerUrl() const { return m_installerUrl; }
    void setInstallerUrl(const QString &v) { m_installerUrl = v; }
    QString installerMd5() const { return m_installerMd5; }
    void setInstallerMd5(const QString &v) { m_installerMd5 = v; }
    QString clientBits() const { return m_clientBits; }
    void setClientBits(const QString &v) { m_clientBits = v; }
    QString phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString &v) { m_phoneNumber = v; }
    QString boundPhone() const { return m_boundPhone; }
    void setBoundPhone(const QString &v) { m_boundPhone = v; }
    QString bindPhoneFlag() const { return m_bindPhoneFlag; }
    void setBindPhoneFlag(const QString &v) { m_bindPhoneFlag = v; }
    QString resetPwdFlag() const { return m_resetPwdFlag; }
    void setResetPwdFlag(const QString &v) { m_resetPwdFlag = v; }

    // ---- lookups ----
    bool hasCachedItems(const QString &key) const;
    bool cachedItems(const QString &key, ExpressTypeItems &out) const;
    void setCachedItems(const QString &key, const ExpressTypeItems &items);
    QString signbackKeysFromFiles(const QString &fileNames) const;
    QString signbackFilesFromKeys(const QString &keys) const;
    // Defined in GlobalData_Gui.cpp (widget library).
    void markHigherExpressItems(QComboBox *box) const;
    QWidget *dialogParent() const; // mainWindow as a widget, else null
    void forwardPrintTemplates(const QJsonObject &reply);
    void forwardImportTemplates(const QByteArray &body);
    void setAddressBookLoaded(bool receiver);
    void setAddressBookCommitted(bool receiver);
    bool isBackgroundSyncRunning() const;
    bool isAddressBookThreadRunning() const;
    void stopAddressBookThreads();

    // Clears the session part when the session is lost.
    void resetSession();

    // Back to the state at program start (tests).
    void resetForTest();

private:
    GlobalData() = default;
    // The main window when it is one (class name "MainWindow"), else null.
    QObject *mainWindowIfReady() const;

    QStringList m_monthlyCards;
    QStringList m_extraCardNumbers;
    QByteArray m_addressBookReply;
    QByteArray m_businessConfig;
    QString m_lastDirectory = QStringLiteral("");
    QVector<DepartmentRecord> m_departments;
    mutable QMutex m_signBackLock;
    QMap<QString, QString> m_signBackImages;
    QMap<QString, QMap<QString, PrintTemplateItem>> m_cloudTemplateElements;
    QString m_userName;
    QStringList m_lastClientCodes;
    QString m_clientBits;
    QString m_phoneNumber;
    QString m_latestVersion;
    QString m_installerUrl;
    QString m_installerMd5;
    QString m_childEncrypt;
    QMap<QString, QString> m_routePhotoFiles;
    QString m_resetPwdFlag;
    QString m_boundPhone;
    QString m_bindPhoneFlag;
    QVector<int> m_higherExpressTypes;
};
