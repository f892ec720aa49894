#pragma once

#include "AddressInfo.h"
#include "ChangeLogRecord.h"
#include "DatabaseSchema.h"
#include "MonitorRecord.h"
#include "PrintCountRecord.h"
#include "PrintHistoryRecord.h"
#include "PrintOrderRow.h"
#include "StatisticsRecords.h"
#include "SyncAddressRecord.h"
#include "OrderRuns.h"
#include "OrderWaybillOperator.h"
#include "UserInfo.h"
#include "HsrRecords.h"
#include "ImportTemplateInfo.h"
#include "PrintTemplateRecord.h"
#include "SysSettingsRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class OrderRecord;
class QThread;
class QTimer;

// The program's one local store: three encrypted SQLite files.
//
//   "System"       SysConfig.db in the application folder
//   "SystemUsers"  UserConfig.db in the application folder
//   "Uers"         data/<md5 of the user name>.db, the logged-in user's file
//
// The connections under these names belong to the thread that created the
// operator (the GUI thread), which opens them. Every other thread that calls
// an operation gets connections of its own to the same files, named after the
// connection and the thread, keyed like the main ones and dropped when the
// thread finishes; the files run in WAL mode with a busy time-out, so the
// threads share them. Use the connection accessors (systemDatabase(),
// userDatabase(), userConfigDatabase()) to get the calling thread's one.
//
// Values are always bound, never pasted into statement texts. Writes of
// several statements run in one transaction that is rolled back on failure.
class DatabaseOperator : public QObject
{
    Q_OBJECT

public:
    using Rows = QList<QList<QVariant>>;

    explicit DatabaseOperator(QObject *parent = nullptr);
    ~DatabaseOperator() override;

    // Opening. Each creates the file's tables when it has none, completes a
    // file that lacks some of its tables, indexes or triggers, and hands the
    // key to the driver. False when the file cannot be opened, read with the
    // key or given its schema.
    bool openSystemDatabase();
    bool openUserConfigDatabase();
    // Only for a user who has a row in user_info_table, or the clerk of the
    // session a login began (whose row the file of users may have refused).
    // The current user name changes only on success.
    bool openUserDatabase(const QString &userName);
    bool ensureSystemDatabaseOpen();
    bool ensureUserConfigDatabaseOpen();
    // The last open above failed on a full disk (an open, a read or a write
    // of the file refused for want of room), not on the file itself.
    bool lastOpenFull() const { return m_lastOpenFull; }
    // Why the last open above failed, in the clerk's words (refusalReason():
    // a full disk, a file another program holds, a read-only file); empty
    // for another failure.
    QString lastOpenRefusal() const;

    // The speed-up indexes (SchemaObject::speedUp) an older user's file
    // lacked when it opened: it opens without them, and they are made on a
    // pool thread of their own connection, one after the other. A build
    // gives way to every other connection of the process that waits for the
    // file's lock (it ends, undone, and goes again a second later), waits
    // only briefly for a lock of another program and is tried again later
    // when refused (the file held, a full disk), at growing intervals; the
    // next file or the end of the operator stops it. The indexes still owed
    // (none once made: owedIndexesMade() is emitted).
    int owedIndexCount() const { return m_owedIndexes.size(); }
    // Tries of the build that ended refused (held, full, given way).
    int indexBuildRefusals() const { return m_indexBuildRefusals; }

    // The calling thread's connection to each file.
    QSqlDatabase systemDatabase();
    QSqlDatabase userDatabase();
    QSqlDatabase userConfigDatabase();

    // Generic access. query() runs on SysConfig.db when systemDb is true, else
    // on the user's file, and returns every result row (values in column
    // order); a failing statement is logged and gives no rows. exec() and
    // execLogged() run on the user's file; exec() logs nothing. A failure is
    // logged with the statement's text and the driver's error, never with the
    // bound values.
    Rows query(const QString &sql, bool systemDb);
    Rows query(const QString &sql, const QVariantList &values, bool systemDb);
    [[nodiscard]] bool exec(const QString &sql);
    [[nodiscard]] bool exec(const QString &sql, const QVariantList &values);
    [[nodiscard]] bool execLogged(const QString &sql);
    [[nodiscard]] bool execLogged(const QString &sql, const QVariantList &values);

    // Runs work in a transaction on db (a savepoint when db is already inside
    // one): kept when work returns true, rolled back otherwise. When SQLite
    // ends the transaction by itself after a failure (a full disk once the
    // pages have spilled into the log), the statements work runs after it
    // fail and nothing of work is kept, whatever work returns.
    [[nodiscard]] static bool inTransaction(const QSqlDatabase &db, const std::function<bool()> &work);

    // A full disk. The one text that tells the clerk a write failed for want
    // of disk space, so that space is freed rather than waited for.
    static QString diskFullText();
    // diskFullText() as stored and logged: its Chinese source.
    static const char *const kDiskFullSource;
    // The last failed write of the calling thread's connection to the user's
    // file (an invalid error when none since the last clear), and whether it
    // failed on a full disk. Clear it before a write whose failure is to be
    // told.
    QSqlError userFileWriteError();
    bool userFileFull();
    // The calling thread's last failed write to the system file met a full
    // disk.
    bool systemFileFull();
    // SQLite has rolled the calling thread's transaction on the user's file
    // back after a failed write, or that write met a full disk: the failure
    // is not the row's own, and nothing of the work is kept.
    bool userFileWriteLost();
    void clearUserFileWriteError();
    // refusalReason() of the calling thread's last failed write to the
    // user's file (a full disk, a busy or read-only file), otherwise
    // otherwise.
    QString writeFailureText(const QString &otherwise);
    // A file another program holds: the write waited its time and was not
    // taken; and a file that cannot be written (read-only). Told like
    // diskFullText(), in the clerk's words.
    static QString busyText();
    static QString readOnlyText();
    // Why the store refused a write, in the clerk's words: diskFullText(),
    // busyText() or readOnlyText() by the store's own answer; empty for any
    // other failure (whose own text, the store's English, is for the log
    // and never for the clerk).
    static QString refusalReason(const QSqlError &error);
    // The same where the clerk's text has a place for the reason: for any
    // other failure a plain "could not be written".
    static QString failureReason(const QSqlError &error);
    // A refusal's text, followed on a line of its own by diskFullText() when
    // the refused write met a full disk: diskFull. With an error, by the
    // reason of refusalReason(error); the one-argument form reads the
    // calling thread's last failed write to the user's file.
    static QString refusalText(const QString &text, bool diskFull);
    static QString refusalText(const QString &text, const QSqlError &error);
    QString refusalText(const QString &text);
    // The same for work that writes thousands of rows: the connection keeps
    // every page the transaction writes in memory until the commit, instead
    // of writing half-filled pages to the log and reading them back.
    [[nodiscard]] static bool inLargeTransaction(const QSqlDatabase &db, const std::function<bool()> &work);
    // While one lives, the commits on db's connection leave copying the
    // write-ahead log into the file (which a commit that fills the log past
    // its limit does) to checkpointUserFileLater(): a large import's result
    // then shows without waiting for the copy, which on a large file takes
    // about as long as the commit.
    class DeferredCheckpoints
    {
    public:
        explicit DeferredCheckpoints(const QSqlDatabase &db);
        ~DeferredCheckpoints();
        DeferredCheckpoints(const DeferredCheckpoints &) = delete;
        DeferredCheckpoints &operator=(const DeferredCheckpoints &) = delete;

    private:
        QSqlDatabase m_db;
        QVariant m_usual; // the connection's own setting, put back at the end
    };
    // Copies the user's file's write-ahead log into the file on a thread of
    // its own, without waiting for readers or holding up writers. A request
    // while one runs makes it run once more. The operator waits for it before
    // it closes or changes the user's file.
    void checkpointUserFileLater();
    // Runs work on a pool thread, with that thread's own connections, for a
    // write no window waits for and that may be left undone (the marks a
    // closed page leaves: the next page takes them off). When the operator
    // closes or changes the user's file, stop is set and it waits for work
    // to return.
    void writeUserFileLater(std::function<void(DatabaseOperator &, const std::atomic<bool> &stop)> work);
    // Waits until no checkpoint of checkpointUserFileLater() and no work of
    // writeUserFileLater() runs.
    void waitForCheckpoint();

    // The operation record (tb_logs of the user's file). A line of the GUI
    // thread waits only briefly for a lock another program holds (as every
    // write of its connections); a line refused is missing from the record,
    // and nothing else depends on it.
    [[nodiscard]] bool appendDbLog(const QString &text);
    QStringList recentDbLogs();

    QString userName() const;
    // application folder + "/data/" + MD5 hex of the name + ".db"
    static QString userDatabasePath(const QString &userName);
    // The key of the three files (config.json, with the installation's default).
    QString databaseKey() const { return m_key; }

    // Schemas (called by the open operations).
    [[nodiscard]] bool createSystemTables();
    [[nodiscard]] bool createUserConfigTables();
    [[nodiscard]] bool createUserDatabase();
    [[nodiscard]] bool upgradeUserDatabase();

    // Users (UserConfig.db).
    // The clerk of the session: once a login began one (beginSession), the
    // user its answer named, held in memory (token, userId, department,
    // login time), whatever the file of users took of its row; a row still
    // marked current there may be an earlier login's. In a process that ran
    // no login (a tool, a test's fixture), the row marked current. False
    // after endSession().
    bool loadCurrentUser(sUserInfo &user);
    // The session of a login the gateway accepted, from its answer; the row
    // is stored apart (saveUser), and a refusal of it changes no session.
    void beginSession(const sUserInfo &user);
    // Logged out: no session until the next login.
    void endSession();
    bool loadUser(const QString &name, sUserInfo &user);
    bool loadUsers(QVector<sUserInfo> &users);
    [[nodiscard]] bool saveUser(const sUserInfo &user);

    // Orders (the user's file).
    OrderWaybillOperator &orderOperator() { return m_orders; }
    // The print runs and submissions working on orders of this store; the
    // hourly purge waits for them.
    OrderRuns &orderRuns() { return m_orderRuns; }
    // Into scan_order_waybill when scan is true, else order_waybill.
    [[nodiscard]] bool saveOrder(OrderRecord *record, bool scan, bool selected);
    [[nodiscard]] bool deleteOrder(int seqId);
    [[nodiscard]] bool deleteOrderByNqpOrderId(const QString &nqpOrderId);
    [[nodiscard]] bool deleteSubmittedOrders();
    // One order_waybill_route row per waybill number of the record, in one
    // transaction. False when the record has no waybill number or a row fails.
    [[nodiscard]] bool saveRouteLabels(const OrderRecord &record);

    // ---- Addresses, print counts, statistics, monitor and change records ----
    // (implemented in DatabaseOperator_Addresses.cpp, _PrintCounts.cpp, _Statistics.cpp, _Monitor.cpp)
    //
    // Writes of several rows run in one transaction that is rolled back when a
    // statement fails. A row that a constraint of the table refuses (an entry
    // that is already present, a waybill number twice in one result, a missing
    // required text) is skipped and does not count as a failure.

    // Address book: user_address and user_address_sync_time of the user's file.
    // The entry with that seq_id, or null when there is none.
    std::unique_ptr<sAddressInfo> loadAddress(int seqId);
    // Appends the entries of one type (false sender, true receiver) whose
    // operate_type is below maxOperateType; street_info is filled, address not.
    void loadAddresses(QList<sAddressInfo> &out, bool addressType, int maxOperateType);
    // The enabled default entry of the type (0 sender, 1 receiver).
    bool loadDefaultAddress(sAddressInfo &out, int addressType);
    // The default sender as the import templates and the batch import take
    // it: the default entry of the senders, whether enabled or not.
    bool loadDefaultSender(sAddressInfo &out);
    // Writes a new entry of the given type (the record's own type is not used)
    // from its `address` field. False, logged, when it fails, for instance
    // because the same name, phone, street address and type exist already.
    [[nodiscard]] bool insertAddress(const sAddressInfo &info, bool addressType);
    // The same for many entries (each of its own address_type) with one
    // prepared statement (a default entry with one of its own), inside the
    // caller's transaction if there is one; an entry refused (unique key, a
    // text with half a surrogate pair) leaves the others stored. written[i]
    // tells whether entry i was stored. False when the statement cannot be
    // prepared, or when SQLite has rolled the caller's transaction back (the
    // entries after the one that met it are not tried).
    [[nodiscard]] bool insertAddresses(const QVector<sAddressInfo> &records, QVector<bool> &written);
    // Changes an entry's texts, flags and operate_type; user_id, address_type
    // and the account columns stay.
    [[nodiscard]] bool updateAddress(int seqId, const sAddressInfo &info);
    // Making an entry the default clears the default of its own type only.
    [[nodiscard]] bool setAddressDefault(int seqId, bool isDefault);
    // Adds the senders and receivers of submitted orders (each record's own
    // address_type); entries already present are left as they are.
    [[nodiscard]] bool saveReceiverAddresses(const QList<sAddressInfo> &addresses);
    // Upserts a page of the server's synchronisation reply by server id
    // (user_id): present entries keep seq_id and is_select, every merged entry
    // gets operate_type 0 and is_enable 1. City columns are not touched.
    [[nodiscard]] bool mergeSyncedAddresses(const QList<SyncAddressRecord> &records);
    [[nodiscard]] bool deleteAddressesByUserIds(const QStringList &userIds);
    // Deletes the entries of a type that the server knows (non-empty user_id).
    [[nodiscard]] bool deleteSyncedAddresses(int addressType);
    // Appends every entry's user_id, empty ones included.
    bool addressUserIds(QStringList &out);
    // Marks the enabled receivers matching (addresser_name, mobile,
    // street_info) triples as selected in the picker.
    [[nodiscard]] bool markReceiversSelected(const QVector<QVector<QString>> &receivers);
    [[nodiscard]] bool clearAddressSelection(const QVector<int> &seqIds);
    // Time stamp of the last server synchronisation; empty on a new file.
    QString addressSyncTime();
    [[nodiscard]] bool setAddressSyncTime(const QString &time);

    // Print counts (tb_job_print_counts), child prints (tb_child_print) and
    // import records (tb_import_records) of the user's file; print history and
    // print checks of SysConfig.db. Callers hold printCountsMutex around
    // incrementPrintCount and deletePrintCounts.
    // Counts one print of a waybill of one kind (waybillType "0", "1", "2");
    // rows of the other kinds are not touched. The first print of a grabbed
    // order ("2") starts at the order's print_status, and its count never
    // falls below that status (it is the order's whole count).
    [[nodiscard]] bool incrementPrintCount(const QString &waybillNo, const QString &printTime,
                             const QString &waybillType, const QString &clientCode,
                             const QString &customerNo);
    // A grabbed order's count reads as at least its order's print_status.
    QList<PrintCountRecord> loadPrintCounts(const PrintCountFilter &filter);
    // Removes what the server acknowledged: each sent record's count is taken
    // off its row (waybill number and kind), and the row goes when nothing is
    // left; a print counted after the rows were read stays for the next upload.
    // A grabbed order's row ("2") holds the order's whole count, which the
    // order service takes as its new count: the row goes when it holds no more
    // than was sent, else it stays whole (a print counted meanwhile), so the
    // next upload never sends the service a count below the order's.
    [[nodiscard]] bool deletePrintCounts(const QList<PrintCountRecord> &sent);
    // Empties tb_child_print and its pieces; the print state of rows whose
    // prints the gateway does not know yet is kept (HeldPrintState).
    [[nodiscard]] bool clearChildPrint();
    // Replaces the tb_child_print rows of the records' ser_seq_id, ticked
    // unless unselected; a record without one is added and replaces none.
    // A row whose jobs are still followed or whose count waits keeps its
    // print state and seq_id (HeldPrintState).
    [[nodiscard]] bool saveChildPrintOrders(const QList<OrderRecord *> &records, bool unselected);
    // The current user's run at printTime, or the latest run when latest is
    // true; no run leaves the record as it was and still gives true.
    bool loadPrintHistory(const QString &printTime, PrintHistoryRecord &record, bool latest);
    // The labels of the current user's run at printTime, nine values each;
    // the sign-back flag as 是/否, in every language (an export writes it).
    bool loadPrintChecks(const QString &printTime, QList<QList<QVariant>> &rows);
    [[nodiscard]] bool recordImport(const QString &fileMd5);
    // "yyyy-MM-dd hh:mm:ss" of the last import of the file, or a null text.
    QString importTime(const QString &fileMd5);

    // Usage statistics (tb_statistical, tb_statistical_export_order). The day
    // is Clock::now() as "yyyy-MM-dd".
    // Counter types 0..8 count one event each; 9 and 10 add an amount.
    [[nodiscard]] bool incrementStatistic(int type);
    [[nodiscard]] bool addStatistic(int type, int amount);
    [[nodiscard]] bool recordPrintBillType(const QString &name);
    [[nodiscard]] bool insertExportStatistic(const OrderExportInfo &info);
    // Appends the days before today, each with its own exports.
    void loadPendingStatistics(QList<StatisticalDayInfo> &out);
    [[nodiscard]] bool deleteStatistics(const QStringList &days);
    // Makes statistical_recorder write its events through the four
    // operations above on this operator (the calling thread's connection);
    // once this operator is gone, the recorder's events are dropped.
    void attachStatisticalRecorder();

    // Monitor result (logistics_monitor) and change records
    // (order_waybill_change_recode) of the user's file.
    [[nodiscard]] bool insertMonitorRecords(const QList<MonitorRecord> &records);
    [[nodiscard]] bool clearLogisticsMonitor();
    // Rows for the monitor export (50 values each), all rows for an empty
    // status text, codes and flags turned into names.
    QList<QList<QVariant>> monitorExportRows(const QString &status);
    [[nodiscard]] bool insertChangeRecords(const QList<ChangeLogRecord> &records);
    // Empties the table and restarts its ids at 1.
    [[nodiscard]] bool clearChangeRecords();
    // Rows for the change-record export (12 values each); false when there
    // are none or the query fails.
    bool loadChangeRecords(QList<QList<QVariant>> &rows);
    // ---- end of addresses, print counts, statistics, monitor ----

    // ---- Templates, display settings, reference data, rail and warm zones, weighing ----
    // (implemented in DatabaseOperator_Templates.cpp, _Reference.cpp, _Rail.cpp, _Weighing.cpp)

    // Print templates (order_print_template, the user's file).
    [[nodiscard]] bool insertPrintTemplate(const PrintTemplateRecord &record);
    // False for a negative seqId or a null record.
    [[nodiscard]] bool updatePrintTemplate(int seqId, const PrintTemplateRecord *record);
    [[nodiscard]] bool setPrintTemplateDefault(const QString &templateId, bool isDefault);
    // seqId -1 deletes every template.
    [[nodiscard]] bool deletePrintTemplate(int seqId);
    Rows printTemplateId(int seqId);
    bool printTemplateNameExists(const QString &name);
    // templet_no, template_name, template_data of one cloud template.
    [[nodiscard]] bool insertCloudPrintTemplate(const QStringList &values);

    // Import templates (order_import_template).
    [[nodiscard]] bool insertImportTemplate(const sImportTemplateInfo &info);
    // Leaves is_sys_template, template_state and template_type as stored.
    [[nodiscard]] bool updateImportTemplate(int seqId, const sImportTemplateInfo &info);
    [[nodiscard]] bool setImportTemplateServerKey(int seqId, const sImportTemplateInfo &info);
    [[nodiscard]] bool deleteImportTemplate(int seqId);
    [[nodiscard]] bool clearImportTemplates();
    // Refills importTemplateList (default template first).
    void loadImportTemplateNames();
    // The stored form of one mapping list: the header text, then per entry
    // seqId, fieldIndex, spare text, columnIndex, columnTitle, defaultField.
    static void serializeColumnMappings(const QString &header, const QList<sColumnMapping *> &rows,
                                        QByteArray &out);

    // Default new-order templates (order_default_settings), keyed by user name.
    [[nodiscard]] bool insertDefaultSettings(const QString &templateName, const QByteArray &data);
    [[nodiscard]] bool updateDefaultSettings(const QString &templateName, const QByteArray &data);

    // Column display settings (order_display_settings, one row). With
    // writeDefaults the default row is written first; then displayColumnFlags
    // and displayColumnMap are reloaded from the row.
    void initDisplaySettings(bool writeDefaults);
    // Binds the four groups built from displayColumnFlags and the display
    // count (its last entry) to statement, runs it and reloads on success.
    [[nodiscard]] bool saveDisplaySettings(const QString &statement);
    static void serializeDisplayGroup(QByteArray &out, const QList<QPair<int, bool>> &pairs);
    // Append the group's flags to displayColumnFlags; readDisplayGroup also
    // sets displayColumnMap.
    static void readDisplayGroup(const QByteArray &data);
    static void readDisplayFlags(const QByteArray &data);
    // route_info: empty when never written, null on failure.
    QString routeDisplaySetting();
    [[nodiscard]] bool setRouteDisplaySetting(const QString &text);

    // Business types (express_business_table, SysConfig.db). The 14 values in
    // column order.
    [[nodiscard]] bool insertBusinessType(const QVariantList &values);
    // Rebuilds orderBusinessTypes, businessUnsupportedPayTypes and
    // grabBusinessTypes (BusinessTypes.h).
    void loadBusinessTypes();
    // Add the Hong Kong/Macao/Taiwan or the cross-border types to the map.
    void hmtBusinessTypes(QMap<int, QString> &types);
    void overseasBusinessTypes(QMap<int, QString> &types);

    // Monthly cards (cards_settings, read side).
    QStringList activeMonthlyCards();
    QString defaultMonthlyCard();

    // System settings, version row, shown announcements (SysConfig.db).
    bool loadSysSettings(SysSettingsRecord &record);
    // Replaces the row; the old row stays when the new one cannot be written.
    [[nodiscard]] bool saveSysSettings(const SysSettingsRecord &record);
    bool loadLatestVersion(VersionRecord &record);
    bool notificationShown(const QString &seqId);
    [[nodiscard]] bool setNotificationShown(const QString &seqId, bool shown);

    // Second-level password switch (tb_pw_l2_flag); no row means on.
    bool secondPasswordFlag(bool &flag);
    [[nodiscard]] bool setSecondPasswordFlag(bool flag);

    // High-speed rail and warm zones (the user's file). A replacement runs in
    // one transaction: on any failure the previous rows stay. An empty list
    // changes nothing.
    [[nodiscard]] bool replaceHsrAuthorizations(const QVector<HsrAuthorizationRecord> &records);
    [[nodiscard]] bool replaceHsrDeadlines(const QVector<HsrDeadlineRecord> &records);
    // Appends the flows under their source city.
    void loadHsrDeadlines(QMap<QString, QVector<HsrDeadlineRecord>> &byCity);
    // Entries "zone name-zone id-business type"; others are skipped.
    [[nodiscard]] bool replaceWarmZones(const QStringList &entries);
    void loadWarmZones(const QString &businessType, QMap<int, QString> &zones);

    // Weighing and identity pictures (the user's file). Value lists in the
    // column order of the tables, starting at ser_seq_id. An update or delete
    // by an empty ser_seq_id changes no row (false).
    [[nodiscard]] bool insertWeightBusiness(const QStringList &values);
    [[nodiscard]] bool updateWeightBusiness(const QStringList &values);
    [[nodiscard]] bool deleteWeightBusiness(const QString &serSeqId);
    [[nodiscard]] bool clearWeightBusinesses();
    void selectedWeightBusinesses(Rows &rows);
    [[nodiscard]] bool insertWeightVolume(const QStringList &values);
    [[nodiscard]] bool updateWeightVolume(const QStringList &values);
    [[nodiscard]] bool deleteWeightVolume(const QString &serSeqId);
    [[nodiscard]] bool clearWeightVolumes();
    void selectedWeightVolumes(Rows &rows);
    // One record per waybill number: replaces the waybill's earlier record;
    // the earlier record stays when the new one cannot be written. A record
    // without a number replaces none.
    [[nodiscard]] bool saveWeightReview(const QStringList &values);
    // row: a whole row of tb_weight_data_review (24 values, seq_id at 1).
    [[nodiscard]] bool updateWeightReview(const QList<QVariant> &row);
    // values: the 22 values of saveWeightReview, written into the waybill's
    // rows; an empty server id (values[0]) leaves theirs.
    [[nodiscard]] bool updateWeightReviewByWaybill(const QStringList &values);
    [[nodiscard]] bool deleteWeightReview(const QString &seqId);
    // Which ticked records the data-review page lists, by submit_status
    // ("0" failed, "1" succeeded, "2" not submitted).
    enum class WeightReviewFilter {
        AllTicked,
        Submitted,            // 1
        NotSubmittedOrFailed, // 2 or 0
        SubmittedOrFailed,    // 1 or 0
        NotSubmitted,         // 2
    };
    void selectedWeightReviews(Rows &rows, WeightReviewFilter filter);
    // One transaction; a list that fails is logged and left out, the others stay.
    [[nodiscard]] bool insertIdPictureUpload(const QList<QStringList> &lists);
    // ser_seq_id, operation_msg, submit_status, submit_time; an empty
    // ser_seq_id changes no row (false).
    [[nodiscard]] bool updateIdPictureUpload(const QStringList &result);
    // ---- end of templates, reference data, rail, weighing ----

    // ---- Address-book pickers ----
    // (implemented in DatabaseOperator_Pickers.cpp)
    //
    // The pickers list the enabled senders (address type 0) or receivers (1)
    // of user_address 20 to a page, optionally narrowed by a keyword search.
    // The search is a typed filter: the column searched (empty for all the
    // columns the pickers search) and the keyword, always bound; quotes, "%"
    // and "_" in the keyword match themselves.
    struct AddressPickFilter
    {
        QString field;   // a searchable column name, or empty for all of them
        QString keyword; // trimmed and simplified; empty means no search
        bool isSearch() const { return !keyword.isEmpty(); }
    };
    static constexpr int kAddressPickPageSize = 20;
    // The filter for a field and the keyword as typed.
    static AddressPickFilter addressPickFilter(const QString &field, const QString &typed);
    // The columns a picker may search by name (the all-columns search covers
    // more, see DatabaseOperator_Pickers.cpp).
    static QStringList addressPickFields(int addressType);
    // One page (0-based) of the enabled entries of the type matching the
    // filter, active and ready for a query model: senders give addresser_name,
    // compant, mobile, street_info, country_name, email, post_code, remark,
    // serial_code; receivers is_select and seq_id in front and id_type,
    // id_number behind. A failure gives an inactive query and is logged.
    QSqlQuery addressPickPage(int addressType, const AddressPickFilter &filter, int pageIndex);
    // How many enabled entries of the type match; -1 when the count fails.
    int addressPickCount(int addressType, const AddressPickFilter &filter);
    // Pages for a count: rounded up, at least 1 (also for a failed count).
    static int addressPickPages(int count);
    // Enabled receivers ticked in the picker; 0 when the count fails.
    int selectedReceiverCount();
    // Ticks (or unticks) one receiver. With single, every other ticked
    // receiver is unticked first, in the same transaction.
    [[nodiscard]] bool setReceiverSelected(int seqId, bool selected, bool single);
    // Ticks or unticks every enabled receiver matching the filter (all of
    // them without a search), in one transaction.
    [[nodiscard]] bool setReceiversSelected(bool selected, const AddressPickFilter &filter);
    // ---- end of address-book pickers ----

    // ---- Address-book pages (implemented in DatabaseOperator_AddressBook.cpp) ----
    // What one address-book list shows: the enabled rows of one type that
    // are not hidden (operate_type < 3), narrowed by a keyword on one field
    // and by an account. Counts, check marks and local deletions cover
    // exactly these rows. Every value is bound.
    struct AddressBookFilter
    {
        enum Field { AllFields = 0, NameField, CompanyField, PhoneField, StreetField };
        enum Account { AnyAccount, OwnRows, OrderUser, Department };
        int addressType = 0;
        int field = AllFields;
        QString keyword; // empty: no keyword
        Account account = AnyAccount;
        QString accountValue; // the order_user_id or dept_relate_code
        bool isActive() const { return !keyword.isEmpty() || account != AnyAccount; }
    };
    // The list's order: one of addressBookColumns(); an unknown column sorts nothing.
    struct AddressBookOrder
    {
        QString column;
        bool descending = false;
    };
    // The 14 columns of a list page, in order (is_select ... is_default).
    static const QStringList &addressBookColumns();
    // The reads of a list that may pass over the whole book (a page far
    // down, a sort, a search, the counts) take at most maxSteps steps of
    // SQLite (< 0: no limit) and end at once when stop says so (ReadLimit);
    // *steps (when given) gets the steps they took. Stopped: ended so, no
    // result and nothing logged.
    struct BookReadLimit
    {
        qint64 maxSteps = -1;
        std::function<bool()> stop;
        qint64 *steps = nullptr;
    };
    enum class BookRead { Done, Stopped, Failed };
    struct AddressBookCounts
    {
        int total = 0;
        int selected = 0;
        bool anyDefault = false; // of the book's shown rows, whatever the filter
    };
    // The seq_ids of one page of 20 in the list's order (the checked rows
    // first when checkedFirst).
    BookRead addressBookPageIds(const AddressBookFilter &filter, const AddressBookOrder &order,
                                int page, bool checkedFirst, QVector<int> &ids,
                                const BookReadLimit &limit);
    // The page's rows of those ids, in the same order: a lookup per id.
    QSqlQuery addressBookRows(const QVector<int> &ids, const AddressBookOrder &order,
                              bool checkedFirst);
    // Rows the filter shows, the checked ones among them and, withDefault,
    // whether a shown row of the type is the default.
    BookRead addressBookCounts(const AddressBookFilter &filter, bool withDefault,
                               AddressBookCounts &counts, const BookReadLimit &limit);
    // *position: the 1-based position of the default entry in the unfiltered
    // list in that order, or the number of rows when none is the default.
    BookRead defaultAddressPosition(int addressType, const AddressBookOrder &order, int *position,
                                    const BookReadLimit &limit);
    [[nodiscard]] bool setAddressSelected(int seqId, bool selected);
    // The check marks of the rows the filter shows, in one statement (under
    // the limit as the reads: a write that passes it is rolled back whole).
    [[nodiscard]] bool setAddressBookSelected(const AddressBookFilter &filter, bool selected);
    [[nodiscard]] BookRead setAddressBookSelected(const AddressBookFilter &filter, bool selected,
                                    const BookReadLimit &limit);
    // Long work on a book, told after each slice how far it got (done of
    // total, in its own units); returning false ends it there.
    using BookProgress = std::function<bool(qint64 done, qint64 total)>;
    // The same marks in the short transactions of SlicedWrite (slices of
    // rowids), on the calling thread's own connection, so that other writers
    // of the file wait for a slice at most: the rows stored when it starts,
    // never those added meanwhile. progress is told after each commit. False
    // when a slice failed (those before it stay written) or progress ended it.
    [[nodiscard]] bool setAddressBookSelectedInSlices(const AddressBookFilter &filter, bool selected,
                                        const BookProgress &progress = {});
    QVector<int> checkedAddressIds(const AddressBookFilter &filter);
    // A checked row of a list, with what its deletion asks about it.
    struct CheckedAddress
    {
        int seqId = 0;
        QString userId;      // the server id; empty when never uploaded
        QString orderUserId; // the owner's user id
    };
    // The checked rows the filter shows, by seq_id.
    BookRead checkedAddresses(const AddressBookFilter &filter, QVector<CheckedAddress> &rows,
                              const BookReadLimit &limit);
    // user_id and order_user_id of an entry; false when there is none.
    bool addressOwner(int seqId, QString &userId, QString &orderUserId);
    // The rows of seqIds; with checkedUnsynced only those still checked that
    // the server never received. In one transaction, under the limit (rolled
    // back when it is passed).
    [[nodiscard]] BookRead deleteAddresses(const QVector<int> &seqIds, bool checkedUnsynced,
                             const BookReadLimit &limit);
    // The same in the short transactions of SlicedWrite (slices of the list).
    [[nodiscard]] bool deleteAddressesInSlices(const QVector<int> &seqIds, bool checkedUnsynced,
                                 const BookProgress &progress = {});
    // What an export of the book writes, twelve values a row (name, company,
    // mobile, country, street, remark, phone, e-mail, post code, tax number,
    // identity type, identity number), by seq_id: the checked rows the filter
    // shows, else every row of the type.
    BookRead addressExportRows(const AddressBookFilter &filter, QList<QVariantList> &rows,
                               const BookReadLimit &limit);
    // Edited entries without a server id wait for the upload again.
    [[nodiscard]] bool requeueUnsentAddressEdits();
    [[nodiscard]] BookRead requeueUnsentAddressEdits(const BookReadLimit &limit);
    // seq_ids of the entries of the type with that name, phone and street.
    QVector<int> findAddressDuplicates(const QString &name, const QString &phone, const QString &street,
                                       int addressType);
    // Entries of the type waiting for the upload (operate_type 1, no server
    // id, not noted as sent in user_address_sent), by seq_id: those after
    // afterSeqId, at most limit of them (no limit when limit is 0 or less).
    QList<sAddressInfo> pendingUploadAddresses(int addressType, int afterSeqId = 0, int limit = 0);
    // How many entries of the type wait for the upload after afterSeqId; -1
    // when the count fails.
    int pendingUploadCount(int addressType, int afterSeqId = 0);

    // ---- Entries sent in an upload page (DatabaseOperator_AddressUpload.cpp) ----
    // user_address_sent notes each entry of a page the upload sent until the
    // page's answer has been written back. An entry noted there is not sent
    // again: the gateway may hold it. States:
    enum UploadSentState {
        UploadNotSent = 0,
        UploadOut = 1,        // in a page out (a session that ended left it so)
        UploadUnanswered = 2, // its page got no answer about it
        UploadChecking = 3,   // ... and a synchronisation run has started since
        // The gateway refused it as present after a complete run had checked
        // it without finding the gateway's copy: held as "at the gateway, id
        // unknown", never sent again (a later run that brings the copy gives
        // it its id).
        UploadAtGateway = 4,
        // Refused as present after a run that asked from the last time had
        // checked it: waits for a run that asks for every entry ...
        UploadPresent = 5,
        UploadCheckingPresent = 6 // ... and that run has started since
    };
    // Reads the next page of waiting entries of the type (after afterSeqId,
    // at most limit) and notes each as out before it is sent; an entry that
    // changed meanwhile is left out. lastRead: the last seq_id read. False
    // (nothing noted) when the file cannot be written.
    [[nodiscard]] bool takeUploadPage(int addressType, int afterSeqId, int limit, QList<sAddressInfo> &page,
                        int &lastRead);
    // What the answer to one page did, for its log and the deletion of the
    // gateway's second copies.
    struct UploadWriteBack
    {
        QStringList duplicates; // server ids to delete at the gateway
        int unanswered = 0;     // entries of the page left as sent without an answer
        int atGateway = 0;      // entries now held as at the gateway, id unknown
    };
    // The next page of a book, read and noted as out in the transaction of
    // the answer before it (see writeUploadAnswer): one commit a page.
    struct UploadPageRead
    {
        int addressType = 0;
        int afterSeqId = 0;
        int limit = 0;
        QList<sAddressInfo> rows; // the entries noted
        int lastRead = 0;         // the last seq_id read
    };
    // The answer to a page whose entries are sent, in one transaction:
    // stored (seq_id -> server id) gives a row its id, unless another row
    // carries that id already; removed rows go while they have no server id;
    // every other entry of the page is left as sent without an answer.
    // The second copies (duplicates) are noted in user_address_dropped with
    // the book's type, to be deleted at the gateway until it confirms.
    [[nodiscard]] bool writeUploadAnswer(int addressType, const QVector<int> &sent,
                           const QMap<int, QString> &stored, const QVector<int> &removed,
                           UploadWriteBack &result);
    // The same; present: the entries the gateway refused as present there.
    // Such an entry no complete run has checked yet waits for one as
    // unanswered; one a run from the last time checked waits for a run that
    // asks for every entry (UploadPresent); one that run checked is held as
    // at the gateway (UploadAtGateway). With next, the book's next page is
    // read and noted as out in the same transaction (takeUploadPage).
    [[nodiscard]] bool writeUploadAnswer(int addressType, const QVector<int> &sent,
                           const QMap<int, QString> &stored, const QVector<int> &removed,
                           const QVector<int> &present, UploadWriteBack &result,
                           UploadPageRead *next = nullptr);
    // The answer to one page, as writeUploadAnswer() takes it.
    struct UploadAnswerPage
    {
        int addressType = 0;
        QVector<int> sent;
        QMap<int, QString> stored;
        QVector<int> removed;
        QVector<int> present;
    };
    // The answers to several pages (and the next pages' notes) in one
    // transaction: one commit for all. results: one a page, in their order;
    // false (nothing written) when any of them cannot be written. next
    // points at nextPages pages of the book, read and noted one after the
    // other: each one after the last entry the one before it read (its
    // afterSeqId is set so).
    [[nodiscard]] bool writeUploadAnswers(const QVector<UploadAnswerPage> &pages,
                            QVector<UploadWriteBack> &results, UploadPageRead *next = nullptr,
                            int nextPages = 1);
    // No answer to the page came: its entries wait for a synchronisation run
    // (the number of them; -1 on failure).
    [[nodiscard]] int markUploadUnanswered(const QVector<int> &sent);
    // The gateway refused the whole page: its entries may be sent again.
    [[nodiscard]] bool clearUploadSent(const QVector<int> &sent);
    // A new session: the pages an earlier one left out are unanswered (the
    // number of entries; -1 on failure).
    [[nodiscard]] int settleUploadsOut();
    // A synchronisation run starts: the unanswered entries are checked by it;
    // by a run that asks for every entry (fullRun), those refused as present
    // after a check as well.
    [[nodiscard]] bool beginUploadCheck();
    [[nodiscard]] bool beginUploadCheck(bool fullRun);
    // Whether an entry waits for a run that asks for every entry.
    bool uploadCheckWantsFullRun();
    // A synchronisation run ended complete: an entry it checked that the
    // gateway did not deliver (and the merge gave no id) may be sent again,
    // noted as checked (by a full run or not); one refused as present that a
    // full run did not find either is held as at the gateway (their number
    // into atGateway). The number of entries released; -1 on failure.
    [[nodiscard]] int endUploadCheck();
    [[nodiscard]] int endUploadCheck(bool fullRun, int *atGateway);
    // Entries of the type held as at the gateway with their id unknown (-1
    // on failure).
    int uploadsAtGateway(int addressType);
    // The state of an entry (UploadNotSent when none is noted).
    int uploadSentState(int seqId);
    // The clerk's change of an entry held as at the gateway: no edit can
    // reach the gateway without the entry's id, so the row takes it (and
    // stays held, not uploaded), and the change is kept as one waiting for
    // the id (AddressPendingEdits): a run that gives the row the gateway's
    // copy after all then sends it as an edit rather than leaving the copy's
    // values. One transaction; false, nothing written, when the entry is
    // held so no longer (*held false) or the file cannot be written. An entry
    // that becomes held takes the change kept for it so too.
    [[nodiscard]] bool writeHeldAddressEdit(const sAddressInfo &entry, bool *held = nullptr);

    // The entry dialog's own add goes like an upload page of one entry: the
    // entry is written (a row of its own, or over its row, which has no
    // server id and is not noted) and noted as out in one transaction before
    // the add goes; its answer is written back as a page's is. undo gets
    // what a refusal puts back.
    struct AddressAddUndo
    {
        int seqId = 0;         // the entry's row; 0: no add out
        bool inserted = false; // the add made the row
        sAddressInfo before;   // else the row as it was
        int formerDefault = 0; // the book's default entry the entry's flag took over
    };
    // False, nothing written, when the row has a server id, is noted, or the
    // file cannot be written; a new row's seq_id goes into entry.
    [[nodiscard]] bool takeAddressAdd(sAddressInfo &entry, AddressAddUndo &undo);
    // The gateway refused the add: the row is put back (a row the add made
    // goes), and its note goes.
    [[nodiscard]] bool undoAddressAdd(const AddressAddUndo &undo);

    // user_address_dropped: copies the gateway holds that the book does not
    // want, each kept (by server id) until the gateway confirms its deletion.
    // An entry the clerk deletes while it is noted as sent leaves its key
    // (name, phone, street, type) there as long as the note lasts. A
    // synchronisation that brings the gateway's copy stores its server id
    // there instead of a row; that copy is deleted at the gateway.
    // Keeps the keys of those of seqIds (checked entries without a server id,
    // about to be deleted) that are noted as sent (one transaction).
    [[nodiscard]] bool keepDroppedAddressKeys(const QVector<int> &seqIds);
    // The server ids to delete at the gateway, each with its address type.
    QList<QPair<int, QString>> droppedAddressIds();
    // Deleted at the gateway: forgotten.
    [[nodiscard]] bool forgetDroppedAddresses(const QStringList &userIds);
    // Inside the merge's transaction: whether a synced entry new to the
    // book is the copy of a dropped one (then taken, and not to be stored).
    [[nodiscard]] bool takeDroppedCopy(const QSqlDatabase &db, const QString &userId, const QVariant &phone,
                         const QString &name, const QString &street, int addressType, bool &taken);
    // Whether any key waits for a copy or a deletion (false on failure).
    bool hasDroppedAddresses(const QSqlDatabase &db);
    // Inside a transaction: these copies are to be deleted at the gateway.
    [[nodiscard]] bool noteGatewayDeletes(const QSqlDatabase &db, int addressType, const QStringList &userIds);
    // Inside writeUploadAnswers()'s transaction: one page's answer.
    [[nodiscard]] bool writeUploadPageAnswer(const QSqlDatabase &db, const UploadAnswerPage &page,
                               UploadWriteBack &result);
    // ---- end of address-book pages ----

    // ---- Label print data and route labels (DatabaseOperator_PrintData.cpp) ----
    // Order tables of the print dialog: order_waybill, scan_order_waybill,
    // grab_order_waybill and tb_child_print; any other name reads nothing.
    static bool isPrintOrderTable(const QString &table);
    // "select *" of the order with that seq_id; false unless exactly one row.
    bool loadPrintOrder(const QString &table, int seqId, PrintOrderRow &row);
    // business_name and print_txt of an express type (SysConfig.db); false when
    // the statement fails. No row leaves both empty and *found false.
    bool loadPrintBusiness(int expressType, QString &businessName, QString &printText,
                           bool *found = nullptr);
    // The 33 columns of a number's order_waybill_route row; empty unless
    // exactly one row.
    QVariantList loadRouteLabel(const QString &waybillNo);
    // Rows of the order with that seq_id / waybill number: the given columns
    // (plain names separated by commas; anything else reads nothing).
    Rows printOrderColumns(const QString &table, const QString &columns, int seqId);
    Rows printOrderColumns(const QString &table, const QString &columns, const QString &waybillNo);
    // Route rows of a number; -1 when the count fails.
    int countRouteLabels(const QString &waybillNo);
    // Replaces route rows (33 values each, in the column order of
    // routeLabelColumns()) in one transaction; nothing changes on failure.
    [[nodiscard]] bool replaceRouteLabels(const QList<QStringList> &rows);
    static QStringList routeLabelColumns();
    // ---- end of label print data and route labels ----

    // ---- Delivery page: the order list under a typed condition, stored server orders ----
    // (implemented in DatabaseOperator_Delivery.cpp)

    // A condition over order_waybill columns: SQL text with one "?" per value,
    // values bound by position. The empty condition selects every row.
    struct ListCondition
    {
        QString sql;
        QVariantList values;

        bool isEmpty() const { return sql.trimmed().isEmpty(); }
        // "(sql)", or "1 = 1" for the empty condition.
        QString clause() const;
        // The conditions of both, joined with " and " (an empty one adds nothing).
        ListCondition operator&(const ListCondition &other) const;
        bool operator==(const ListCondition &o) const { return sql == o.sql && values == o.values; }
    };
    // The rows of the order list: every row of order_waybill but those a
    // 查询 or 搜索 did not bring back that stay only for the print state
    // they hold (order_waybill_kept, replaceSubmittedOrders). The list, its
    // counts and tiles, check-all, the checked rows and the export read
    // these alone (each function below adds it to its condition).
    static ListCondition listedOrders();
    // Listed rows of order_waybill under the condition; -1 when the query
    // fails.
    int countOrders(const ListCondition &condition);
    // select_status of every listed row under the condition, in one statement.
    [[nodiscard]] bool setOrdersSelected(const ListCondition &condition, bool selected);
    // The checked orders, found along the counters index: a read of them
    // under a condition no index serves (a search's LIKE) passes over the
    // checked rows only, not over every order of the file.
    static ListCondition checkedOrders();
    // seq_ids of the checked listed rows under the condition, in table
    // order; the flow of each when flows is given.
    QList<int> selectedOrderSeqIds(const ListCondition &condition, QList<int> *flows = nullptr);
    // order_status of each seq_id ("" for a seq_id without a row).
    QStringList orderStatuses(const QList<int> &seqIds);
    // One transaction: the submitted rows go (deleteSubmittedOrders), then each
    // record becomes a new order_waybill row with its routing-label rows. A
    // record with a waybill number replaces the unsubmitted row that sent it,
    // and only one noted as sent without an answer (markOrdersSent): the row
    // its "temporaryId" names when the gateway kept that key (and the creation
    // times agree), else such a row with its order id created at the same
    // time (an order id alone is no proof: it may come again). A row the
    // search cannot tell keeps its note, so that its next submission asks. A
    // failed order row rolls everything back (false); a routing-label write
    // that fails is rolled back alone and its waybill number is appended to
    // routeFailures. SameNumbersOnly: only the submitted rows with a
    // record's waybill number go, the others stay as they are (a search that
    // left orders out). An order whose jobs are still followed or whose print
    // count waits keeps the print_status and print_time its row had, and its
    // row stays when no record takes its place (HeldPrintState): with
    // AllSubmitted it is no longer listed (listedOrders) and unticked, until
    // a list brings its order back.
    enum SubmittedRows { AllSubmitted, SameNumbersOnly };
    [[nodiscard]] bool replaceSubmittedOrders(const QVector<OrderRecord *> &records, QStringList *routeFailures,
                                SubmittedRows replaced = AllSubmitted);
    // ---- end of delivery page ----

    // ---- Receiver panels of the order form ----
    // (implemented in DatabaseOperator_ReceiverPanels.cpp)
    //
    // The receivers ticked in the receiver picker (enabled, address_type 1,
    // is_select 1) in seq_id order, 11 values each: addresser_name, compant,
    // mobile, street_info, seq_id, country_name, email, post_code,
    // serial_code, id_type, id_number.
    Rows selectedReceivers();
    // Clears the tick of the enabled receivers with that name, mobile and
    // street address.
    [[nodiscard]] bool clearReceiverSelection(const QString &name, const QString &mobile, const QString &street);
    // Clears the tick of every enabled receiver.
    [[nodiscard]] bool clearSelectedReceivers();
    // For each (addresser_name, mobile, street_info) triple: whether an
    // enabled receiver entry has it. Empty when the query fails.
    QVector<bool> receiversInBook(const QVector<QVector<QString>> &receivers);
    // ---- end of receiver panels ----

    // ---- Delivery page tabs: counters and check-all ----
    // (implemented in DatabaseOperator_DeliveryTabs.cpp)
    //
    // The fourteen numbers of the status tiles and the selection line, over
    // the whole order table (no tab, no search). Piece sums over no rows are 0.
    struct OrderCounters
    {
        int total = 0, unsubmitted = 0, unprinted = 0, printed = 0, printedPieces = 0;
        int cancelled = 0, cancelledPieces = 0;
        int selected = 0, selectedUnsubmitted = 0, selectedUnprinted = 0, selectedPrinted = 0;
        int selectedPrintedPieces = 0, selectedCancelled = 0, selectedCancelledPieces = 0;
    };
    // One aggregate query over the listed rows; false (out untouched) when
    // it fails.
    bool orderCounters(OrderCounters &out);
    // select_status of the listed rows under the condition that do not have it yet,
    // in short transactions of a slice of rows each (SlicedWrite), so other
    // writers of the file go on meanwhile. False when a slice is refused (the
    // slices before it stay) or when stop is set before the last slice.
    [[nodiscard]] bool checkOrdersUnder(const ListCondition &condition, bool checked,
                          const std::atomic<bool> *stop = nullptr);
    // ---- end of delivery page tabs ----

    // ---- Order entry window ----
    // (implemented in DatabaseOperator_OrderWindow.cpp)
    //
    // template_data of the first order_default_settings row named
    // templateName; false when there is no such row or the query fails.
    bool loadDefaultTemplate(const QString &templateName, QByteArray *data);
    // ---- end of order entry window ----

    // ---- Print templates in step with the server ----
    // (implemented in DatabaseOperator_PrintTemplateSync.cpp)
    //
    // Replaces every print template by the given records in one transaction.
    // A record that cannot be inserted (a repeated name) is left out and its
    // name added to skipped; false (table unchanged) when the replacement
    // itself fails.
    [[nodiscard]] bool replacePrintTemplates(const QList<PrintTemplateRecord> &records, QStringList *skipped);
    // The enabled templates in seq_id order, 11 values each: seq_id,
    // template_name, template_type, template_remark, template_id, is_default,
    // bill_remark, hide_info, show_phone_actor, print_custom_2nd, print_custom_3rd.
    Rows enabledPrintTemplates();
    // seq_id of the template with that server id; -1 when none.
    int printTemplateSeqId(const QString &templateId);
    // The highest seq_id of the templates; 0 when there is none.
    int maxPrintTemplateSeqId();
    // ---- end of print templates in step with the server ----

    // ---- Delivery page: order export ----
    // (implemented in DatabaseOperator_Export.cpp)
    //
    // seq_ids of the listed rows under the condition (only the checked ones when
    // checkedOnly) in the order of orderBy, the page model's ORDER BY clause
    // made of its own column names (seq_id order when empty); the
    // waybill_order_flow of each when flows is given.
    QList<int> exportOrderSeqIds(const ListCondition &condition, const QString &orderBy,
                                 bool checkedOnly, QList<int> *flows = nullptr);
    // ---- end of order export ----

    // ---- Delivery page: edited, notified, cancelled and deleted orders ----
    // (implemented in DatabaseOperator_OrderEdit.cpp)
    //
    // A row of order_waybill as the gateway knows it.
    struct ServerOrderRef
    {
        int seqId = -1;
        QString serSeqId;
        QString nqpOrderId;
        int flow = 0;
        QString status;
    };
    // The submitted rows (order_status above 0, a waybill number) among the
    // seq_ids, in the order given; rows that are not submitted are left out.
    QVector<ServerOrderRef> submittedOrderRefs(const QList<int> &seqIds);
    // The checked rows that may be deleted: unsubmitted (0) and cancelled (7).
    QVector<ServerOrderRef> checkedDeletableOrders();
    // The rows among seqIds that are still cancelled (order_status 7) with
    // this nqp_order_id: the rows a confirmed delete of that id removes.
    QList<int> cancelledOrderRows(const QString &nqpOrderId, const QList<int> &seqIds);
    // operation_msg of the rows with that ser_seq_id. An empty id names no
    // row: false, nothing changed.
    [[nodiscard]] bool setOperationMessage(const QString &serSeqId, const QString &message);
    // order_status 7 for the rows with that ser_seq_id; *changed tells how
    // many rows that was. An empty id names no row: false, nothing changed.
    [[nodiscard]] bool markOrderCancelled(const QString &serSeqId, int *changed = nullptr);
    // ---- end of edited, notified, cancelled and deleted orders ----

    // ---- Print dialog and print run (DatabaseOperator_PrintRun.cpp) ----
    // Enabled print templates (is_enable = 1) in table order: seq_id,
    // template_name, is_default.
    Rows printDialogTemplates();
    // template_type, hide_info, bill_remark, print_custom_2nd and
    // print_custom_3rd of one template; empty when the row is missing.
    Rows printTemplateSettings(int seqId);
    // print_status + 1 and print_time of the rows with that waybill number in
    // one order table (one of the four print order tables).
    [[nodiscard]] bool raisePrintStatus(const QString &table, const QString &waybillNo, const QString &printTime);
    // The same for the one row with that seq_id.
    [[nodiscard]] bool raisePrintStatus(const QString &table, int seqId, const QString &printTime);
    // ---- end of print dialog and print run ----

    // ---- Order submission (implemented in DatabaseOperator_Submit.cpp) ----
    //
    // The unsubmitted order_waybill row seqId (order_status 0) as column name
    // -> value: 1 read, 0 no such row (gone or submitted already), -1 the
    // query failed (logged).
    int readUnsubmittedOrder(int seqId, QVariantMap &row);
    // operation_msg of the row seqId.
    [[nodiscard]] bool setOrderOperationMessage(int seqId, const QString &message);
    // Enabled print templates; -1 when the count fails.
    int enabledPrintTemplateCount();
    // An order the server accepted: its new row (checked), its routing rows
    // and the removal of the unsubmitted row unsubmittedSeqId, all or nothing
    // (a savepoint inside a running transaction). *newSeqId gets the new
    // row's seq_id.
    [[nodiscard]] bool storeAcceptedOrder(OrderRecord *record, int unsubmittedSeqId, int *newSeqId);
    // Orders sent without an answer about them yet. A batch's orders are noted
    // in order_waybill_sent before it goes out; a refusal or a stored
    // acceptance clears the note. What stays noted after the replies (a lost
    // reply, or a reply that left the order out) may have a waybill at the
    // gateway: a search replaces such a row with the gateway's order
    // (replaceSubmittedOrders), and a new submission asks the clerk first.
    // The unsubmitted rows among seqIds noted as sent at sentTime, one transaction.
    [[nodiscard]] bool markOrdersSent(const QList<int> &seqIds, const QString &sentTime);
    // The notes of seqIds gone (their answer came).
    [[nodiscard]] bool clearOrdersSent(const QList<int> &seqIds);
    // Those of seqIds that are unsubmitted and noted as sent, in list order.
    QList<int> ordersSentUnanswered(const QList<int> &seqIds);
    // de_contact, de_company, de_tel, de_address, re_contact, re_company,
    // re_tel, re_address, de_country, de_postcode, de_mailbox, re_country,
    // re_postcode, re_mailbox of the orders with these waybill numbers.
    Rows submittedOrderContacts(const QStringList &waybillNos);
    // ---- end of order submission ----

    // Connection names of the GUI thread.
    static const char *systemConnectionName() { return "System"; }
    static const char *userConnectionName() { return "Uers"; }
    static const char *userConfigConnectionName() { return "SystemUsers"; }

signals:
    // The speed-up indexes owed by the user's file are made.
    void owedIndexesMade();

private:
    // See owedIndexCount() (DatabaseOperator_Indexes.cpp). The members are
    // the GUI thread's; a build works on a copy of the list.
    struct IndexBuild
    {
        QVector<SchemaObject> remaining;
        QSqlError refusal;  // why the build ended with some remaining
        bool gaveWay = false; // it ended for another connection's wait
    };
    void completeIndexesLater(const QVector<SchemaObject> &indexes);
    void stopIndexBuilds();
    void startIndexBuild();
    IndexBuild buildIndexes(const QVector<SchemaObject> &indexes, const std::atomic<bool> &stop);
    void indexBuildEnded(quint64 generation, const IndexBuild &build);
    QVector<SchemaObject> m_owedIndexes;
    quint64 m_indexGeneration = 0;
    int m_indexRetryMs = 0;
    int m_indexBuildRefusals = 0;
    QString m_indexRefusalLogged;
    QTimer *m_indexTimer = nullptr;
    QSqlError m_lastOpenError; // see lastOpenRefusal()

    enum FileId { SystemFile = 0, UserFile = 1, UserConfigFile = 2, FileCount = 3 };

    QSqlDatabase connection(FileId file);
    QSqlDatabase threadConnection(FileId file);
    void dropThreadConnections(QThread *thread);
    void setOpenPath(FileId file, const QString &path);
    QString openPath(FileId file) const;

    bool openSystemFile(FileId file, const QString &fileName,
                        const QVector<SchemaObject> &objects);
    bool createObjects(const QSqlDatabase &db, const QVector<SchemaObject> &objects);
    bool completeSchema(const QSqlDatabase &db, const QVector<SchemaObject> &objects);
    bool setKey(const QSqlDatabase &db) const;
    bool rekey(const QSqlDatabase &db) const;

    Rows runQuery(FileId file, const QString &sql, const QVariantList &values, bool logFailure);
    bool runStatement(FileId file, const QString &sql, const QVariantList &values,
                      bool logFailure);
    bool readUser(FileId file, const QString &sql, const QVariantList &values,
                  QVector<sUserInfo> &users, bool firstOnly);

    OrderWaybillOperator m_orders;
    OrderRuns m_orderRuns;
    QThread *m_ownerThread;
    QString m_key;
    QString m_userName;
    QString m_openingUserName; // while a new user file is being created
    bool m_lastOpenFull = false; // see lastOpenFull()
    // See loadCurrentUser(); guarded by m_mutex.
    enum class Session { NeverBegun, Running, Ended };
    Session m_session = Session::NeverBegun;
    sUserInfo m_sessionUser;

    mutable QMutex m_mutex; // guards the members below
    QString m_openPaths[FileCount];
    QHash<QThread *, QString> m_threadTags;
    int m_nextThreadTag = 0;
    QWaitCondition m_checkpointDone;
    bool m_checkpointRunning = false;
    bool m_checkpointAgain = false;
    // Stops the works of writeUserFileLater() and waits for them and for a
    // checkpoint: before the user's file closes or changes.
    void endLaterWork();
    int m_laterWrites = 0; // works of writeUserFileLater() not ended yet
    std::atomic<bool> m_stopLaterWrites{false}; // see writeUserFileLater
};

// Logs a statement of the print counts or the print runs that failed: its
// text, never its values.
void logFailedCountsStatement(const QString &sql);

// Every write of the store says whether the file took it, and the build
// refuses a caller that leaves the answer unread (-Werror=unused-result). A
// caller for which a refusal changes nothing (a note the next run makes again,
// a count for the statistics) passes the answer here, and says beside the
// call why nothing is lost.
template <typename Taken>
inline void refusalChangesNothing(const Taken &)
{
}
