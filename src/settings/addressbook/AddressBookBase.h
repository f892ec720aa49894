#pragma once

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

#include "AddressBookRules.h"
#include "SetCommonBase.h"
#include "database/AddressInfo.h"
#include "database/DatabaseOperator.h"

class QAction;
class AddressBookReader;
class AddressBookStatus;
class AddressUserInfoDlgBase;
class BaseComboBox;
class HttpThread;
class OrderJobRunner;
class QLabel;
class QMenu;
class QNetworkReply;
class QPushButton;
class QThread;
class QTimer;
class SearchLine;
class WaitLoadingWidget;

// One address book of the settings page (0 sender, 1 receiver): the rows of
// user_address of its type, twenty to a page, searchable and sortable, with
// check marks kept in the table; the entry dialogs' saving through the
// gateway, how far the session's background upload of entries waiting for
// it got (and how the last synchronisation ended), the deletion of checked
// entries and the identity check that unmasks phones and addresses. Import
// and deletion run between two pages of the upload.
class AddressBookBase : public SetCommonBase
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 20;
    static constexpr int kDeletePageSize = 500;

    // Kinds of the requests of requestObject; each reply is read by the
    // kind of the request it answers.
    enum RequestKind {
        EditRequest = 7,
        TemplateRequest = 8,
        ErrorWorkbookRequest = 9,
        AddRequest = 10
    };

    AddressBookBase(int addressType, DatabaseOperator *database, QWidget *parent = nullptr);
    ~AddressBookBase() override;

    // ---- list ----
    virtual void loadAddressList(int type);
    // Shows the page and its counts (the status line, the pager's length):
    // read on the GUI thread when that takes at most guiReadSteps, else by
    // reader, the page filling in when they come. While long work of the
    // page runs or waits (jobs), they are read once it has ended.
    void refreshList(int type);
    // The search of a field (0 all, 1 name, 2 company, 3 phone, 4 street)
    // for a keyword; becomes the page's filter (the account part stays).
    DatabaseOperator::AddressBookFilter buildSearchCondition(int field, int type,
                                                             const QString &keyword);
    void search(int type);
    void reload(int type);
    QVector<int> checkedIds();
    // A page or its counts are still being read off the GUI thread, or long
    // work of the page runs or waits.
    bool refreshPending() const;

    // ---- entries ----
    // The entry dialog's save: once no upload page is out (between two
    // pages), an entry with a server id (also one its page gave it
    // meanwhile) goes as an edit, any other as an add; one sent in a page or
    // an add without an answer is not sent (a message says so), and one the
    // gateway holds by its word with its id unknown changes in the book
    // alone (a message says it cannot go to the gateway). The add's
    // entry is written and noted as sent before it goes, as an upload
    // page's are: the answer settles it, and an add without one waits for a
    // synchronisation run instead of going again.
    void saveAddress(sAddressInfo *record);
    // The same between two pages (dialog: the dialog that saves it, if any).
    void saveEntryNow(sAddressInfo entry, AddressUserInfoDlgBase *dialog);
    virtual void addAddress(sAddressInfo *record);
    virtual void editAddress(sAddressInfo *record);
    virtual void postNewAddress(QList<sAddressInfo> &records);
    virtual void postEditAddress(QList<sAddressInfo> &records);
    void handleAddReply(const QByteArray &body);
    void handleEditReply(const QByteArray &body);
    // The default mark: an entry with a server id by an edit (marked once
    // the gateway took it), between two upload pages; one sent without an
    // answer is not marked (a message says so).
    void setDefaultAddress(int row);
    // The changes kept for entries sent without an answer (one at a time,
    // each once its entry has a server id); while some wait, asked again
    // every pendingEditCheckMs and at each answer of the upload, end of its
    // cycle or run of the synchronisation. What the file holds of them is
    // read and settled on pendingEditJobs, never on the GUI thread: the
    // request goes when the answer comes.
    void sendPendingEdits();
    // A synchronisation run ended: a change whose edit got no answer is
    // settled by it or goes again.
    void sendPendingEditsAfterSync();
    int pendingEditTimeoutMs = 30000;
    int pendingEditCheckMs = 5000;
    void requeueUnsentEdits();
    void stopLoading();
    // Whether a sub-account may change the entry (its own, or data permission 11).
    bool mayChange(const sAddressInfo &record, const QString &title, const QString &text);

    // ---- upload, deletion ----
    // Runs work now when no upload runs; else holds the upload, waits
    // (under the busy overlay, the window free) for the page in flight to be
    // answered or its time-out to pass, runs work, and lets the upload go on
    // with what is still unsent. The overlay says what it waits for and
    // offers 取消, which gives the work up. False when work waits.
    bool runBetweenPages(std::function<void()> work);
    // The same for work that ends later: the upload goes on once work has
    // called the function it is given (exactly once).
    bool runBetweenPagesThen(std::function<void(std::function<void()> finished)> work);
    // The wait for an upload page: under way, and the clerk's 取消 of it.
    bool isWaitingForUpload() const;
    void cancelUploadWait();
    // The layer the wait shows on: the open entry dialog's, the main
    // window's, or (without either) one of the page's own.
    WaitLoadingWidget *waitOverlay();
    // Follows the session's upload and synchronisation (once they exist).
    void followBackgroundWork();
    virtual void deleteChecked(const QList<QJsonArray> &pages);
    // The same for the pages' JSON texts (count ids in all).
    void deleteCheckedBodies(const QList<QByteArray> &bodies, int count);
    // What 删除 learnt of the checked rows, read after the marks that came
    // before it.
    struct CheckedRows
    {
        QVector<int> ids;           // every checked row the list shows
        QVector<int> localIds;      // those the server never received
        QMap<int, QString> pending; // seq_id -> server id of the others
        QList<QByteArray> bodies;   // their server ids, 500 to a page (JSON texts)
        bool foreign = false;       // a sub-account's row of another user is among them
    };
    static CheckedRows collectChecked(const QVector<DatabaseOperator::CheckedAddress> &rows,
                                      bool subAccount, const QString &userId);
    // 删除 of the checked entries (between two pages of the upload):
    // finished runs once the question is answered and the rows the server
    // never received are gone (the others go when the server confirms).
    void deleteCheckedItems(std::function<void()> finished = {});
    void deleteSelected(const CheckedRows &rows, std::function<void()> finished = {});
    QVector<int> parseDeleteReply(const QByteArray &body);
    // The seq_ids of pending whose deletion the replies confirm; those are
    // taken out of pending (any thread).
    static QVector<int> confirmedDeletions(const QVector<QByteArray> &replies,
                                           QMap<int, QString> &pending);
    bool threadsRunning() const;
    void stopThreads();

    // ---- identity ----
    // 1 verified, 0 refused or cancelled, -2 the password entry was cancelled.
    int checkIdentity(bool smsOnly);
    void setMaskEnabled(bool on);
    // Replaces the identity check (tests); empty: the export authorisation.
    std::function<int(bool smsOnly)> identityCheck;

    // ---- layout shared by both books ----
    void setupPage();
    void initAccountComboBox(const QString &deptCode);
    void jumpToDefaultPage();

    // ---- Excel export and import, template downloads ----
    // Column positions of an imported workbook, in this order (-1: missing).
    enum ImportColumn {
        ImportContact,
        ImportCompany,
        ImportMobile,
        ImportAddress,
        ImportRemark,
        ImportPhone,
        ImportCountry,
        ImportEmail,
        ImportPostCode,
        ImportSerialCode,
        ImportIdType,
        ImportIdNumber,
        ImportColumnCount
    };
    void exportExcel(bool receiver);
    void recordExport(int rowCount);
    void importExcel(QWidget *page, bool receiver);
    // The import itself, from the file dialog on.
    void importExcelNow(QWidget *page, bool receiver);
    void ensureErrorWorkbook();
    void requestTemplate(const QString &url);
    void saveTemplateAs(QWidget *parent, const QString &url, bool receiver);
    // Starts the download; fileDownloaded() tells how it ended.
    void downloadFile(const QString &url, const QString &path);
    // The error text of an imported record, empty when it may be stored; the
    // record's country and address field keep their normalised values. Reads
    // only the record and GlobalData's country list (any thread).
    // What the page says of a sync run that did not finish: that it did not,
    // why the file refused (when it did) and how many entries had no id,
    // one sentence after the other.
    static QString syncUnfinishedText(const QString &refusal, int withoutId);
    static QString checkAddressRecord(sAddressInfo &record, int book = 0);
    static bool isAllDigits(const QString &text);
    static bool isValidPhone(const QString &text);
    static bool stripChinaPrefix(QString &text);
    // The twelve column positions found in a workbook's title row.
    static QList<int> importColumns(const QVariantList &titles);
    // Whether contact, address, country and mobile or phone were found.
    static bool importColumnsUsable(const QList<int> &columns);
    // The data rows without the title row and without the rows whose contact,
    // address and mobile (phone without a mobile column) cells are all empty;
    // sheetRows (when given) gets the row number (from 1) of each.
    static QList<QVariantList> importDataRows(const QList<QVariantList> &rows,
                                              const QList<int> &columns,
                                              QList<int> *sheetRows = nullptr);
    // The head of a CSV file: its title row, then the rows up to and with the
    // first data row (only the title row when its columns are not usable).
    // False when the file cannot be read or a quote in those rows was left
    // open (*refusal says where).
    static bool readCsvHead(const QString &path, QList<QVariantList> &rows, QString *refusal);
    // Whether a data row is one importDataRows() drops.
    static bool isBlankImportRow(const QVariantList &row, const QList<int> &columns);
    // Writes rows below the title row of a template workbook: into a copy of
    // it for a binary target, else into a new workbook after its title row.
    // A file at path is replaced only by the whole new workbook; *diskFull
    // tells a write refused for want of room.
    static bool writeBelowTemplate(const QString &templatePath, const QString &path,
                                   const QList<QVariantList> &rows, bool *diskFull = nullptr);
    // One export row of an address (twelve cells).
    static QVariantList exportRow(const QVariantList &columns);

    // The paths of the book's requests.
    QString addPath() const;
    QString editPath() const;
    QString deletePath() const;
    QString templatePath() const;

    // The SQLite steps a read of the list may take on the GUI thread (about
    // 20 ms of work); a longer one is left to reader. 0: every read goes to
    // reader.
    static constexpr qint64 kGuiReadSteps = 150000;
    qint64 guiReadSteps = kGuiReadSteps;
    AddressBookReader *reader = nullptr;
    // The page's long work, one job after the other on a pool thread with
    // that thread's own connection to the user's file (check-all over a large
    // book, the rows 删除 reads and removes, an export); the writes in the
    // short transactions of SlicedWrite. Under the busy overlay with its
    // progress while the clerk waits for it. Marks and reads that come
    // meanwhile run after it, in the order they came.
    OrderJobRunner *jobs = nullptr;
    // The file's part of the changes kept for entries sent without an
    // answer (which are ready, which the row shows already, what an edit's
    // answer settles), one after the other on a pool thread with its own
    // connection: a cycle's end or a page's answer never makes the GUI
    // thread wait for a long write of another connection.
    OrderJobRunner *pendingEditJobs = nullptr;
    // Runs on the worker after each slice of a check-all or un-check-all
    // written off the GUI thread (tests write beside it there).
    std::function<void()> betweenMarkSlices;

    int addressType = 0;
    int currentPage = 0;
    int requestType = 2;
    bool shownOnce = false;
    DatabaseOperator::AddressBookFilter filter;
    DatabaseOperator::AddressBookOrder order;
    QMap<int, QString> deleteMap;
    QNetworkAccessManager networkManager;
    HttpThread *deleteThread = nullptr;
    // The entry dialog open over the page; cleared when it goes.
    QPointer<AddressUserInfoDlgBase> openDialog;
    AddressBookStatus *statusLine = nullptr;
    // How far the background upload of this book got ("uploadProgressLabel").
    QLabel *uploadLabel = nullptr;
    // A synchronisation that ended unfinished, and the addresses it left out
    // for want of a server id ("syncNoticeLabel").
    QLabel *syncLabel = nullptr;
    // Entries the gateway holds by its word whose id no synchronisation
    // brought: not uploaded again ("uploadAtGatewayLabel").
    QLabel *atGatewayLabel = nullptr;

    SearchLine *searchLine = nullptr;
    BaseComboBox *searchFieldCombo = nullptr;
    QPushButton *moreButton = nullptr;
    QLabel *accountLabel = nullptr;
    BaseComboBox *accountCombo = nullptr;
    QAction *wholeDataAction = nullptr;

signals:
    void fileDownloaded(const QString &path, bool saved);

public slots:
    void slotJump2Page(int page);
    void slot_checkClicked(const QModelIndex &index);
    void slot_allCheckClicked(bool on);
    void slot_sortClicked(const QString &column, Qt::SortOrder order);
    void slot_batchDeleteFinished();
    void slotUploadProgress(int addressType, int sent, int total, bool running);
    void slotSyncRunEnded(bool complete, int withoutId);
    void slotUploadsAtGateway();
    void slotSort2checked();
    void slotDeleteItem();
    void slotPraseJsonData(int kind, const QByteArray &body);
    void slotSetJsonFailed(int kind, const QString &text);
    void slot_subComboBox(int index);
    void slotSearchUserInfo();
    void slotQuitSearch();
    void slotNewItem();
    void slotEditItem(int row, int column);
    void slotRecvBtnIndex(int button, int row, int column);
    void slotShowWholeData();
    void slotDownTemplate();

protected:
    // Runs step now when no long work runs or waits, else after all of it.
    void afterWork(std::function<void()> step);
    // Queues work on jobs (done runs on the GUI thread after it). The reads
    // under way are dropped: the page is read again once the work has ended.
    // overlay: the clerk waits for it under the busy overlay. writes false:
    // work that changes no row; the reads under way then stay.
    void runLong(std::function<void(const std::function<bool(qint64, qint64)> &progress)> work,
                 std::function<void()> done, bool overlay, bool writes = true);
    // Runs write on the GUI thread within guiReadSteps when small (the
    // caller's judgement: a list the GUI thread counted, a few rows) and no
    // long work runs or waits: true when it ran there (done, or failed and
    // logged); false when it is to run off it (a write the steps ended was
    // rolled back whole).
    bool writeHere(bool small, const std::function<DatabaseOperator::BookRead(
                                   const DatabaseOperator::BookReadLimit &)> &write);
    // Check-all or un-check-all of the rows the list shows now.
    void markAll(bool on, bool overlay);
    // The page's own reasons for the busy overlay.
    enum OverlayHold { OverlayJobs = 1, OverlayServerDelete = 2 };
    void holdOverlay(int hold, bool held);
    // Deletes the rows of ids (checkedUnsynced: only those still checked that
    // the server never received), then runs done.
    void deleteRows(const QVector<int> &ids, bool checkedUnsynced, std::function<void()> done);
    // Once the long work has ended: the list (or the checked rows first) as
    // asked for meanwhile.
    void showRefreshAfterWork();
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Runs the entry dialog for a new (record null) or an edited entry.
    void runEntryDialog(const sAddressInfo *record);
    AddressBookRules::Session session() const;
    void ensureMaskRules();
    void readPage(bool checkedFirst);
    // read: the page's ids were read (else the list is told unread, not
    // shown as empty).
    void showPage(const QVector<int> &ids, bool checkedFirst, bool read = true);
    void readCounts();
    void showCounts(bool counted, const DatabaseOperator::AddressBookCounts &counts);

    // ---- the entry dialog's add (AddressBookEntryAdd.cpp) ----
    enum class AddSettled { Stored, Refused, Waiting };
    // Writes and notes the add's entry; false (said to the clerk) when it
    // cannot be sent.
    bool takeAdd(sAddressInfo *record);
    // What the answer did with the entry; message: what the clerk is told
    // when it is not stored.
    AddSettled settleAddAnswer(const QByteArray &body, QString &message);
    // No answer: the entry waits for a synchronisation run.
    void leaveAddUnanswered();
    void markDefault(int seqId);
    // ---- changes waiting for a server id (AddressBookPendingEdits.cpp) ----
    // Keeps the dialog's change of an entry sent without an answer yet and
    // tells the clerk it goes once the gateway has confirmed the entry.
    void keepPendingEdit(const sAddressInfo &entry);
    // The dialog's change of an entry held as at the gateway (its id
    // unknown): written into the row, and the clerk told it cannot go to the
    // gateway. Saved again when the entry is no longer held so.
    void keepHeldEdit(const sAddressInfo &entry);
    // What the clerk is told of a change of such an entry.
    QString heldEditText() const;
    void settlePendingEdit(QNetworkReply *reply, const sAddressInfo &change);
    bool m_pendingEditOut = false;
    bool m_pendingEditUnanswered = false; // an edit got no answer: a run settles it
    bool m_pendingEditChecking = false;   // the changes ready are being read
    bool m_pendingEditAgain = false;      // ... and were asked for again meanwhile
    // Counts the GUI thread's own writes of kept changes: a reading begun
    // before one is read again.
    quint64 m_pendingEditWrites = 0;
    // What the reading found (on the GUI thread).
    void pendingEditsRead(const QList<sAddressInfo> &toSend, int waiting, quint64 writes);
    QTimer *m_pendingEditTimer = nullptr;
    void deleteGatewayCopy(const QString &serverId);
    // The entry of the add out (seqId 0: none) and what a refusal puts back.
    DatabaseOperator::AddressAddUndo addOut;

private:
    // Shows the wait (its number); endUploadWait(number) ends it, unless a
    // later wait has taken the layer over.
    quint64 beginUploadWait(std::function<void()> cancel);
    void endUploadWait(quint64 id);
    quint64 m_waitId = 0;

    QPointer<WaitLoadingWidget> m_uploadWait; // the layer a wait for the upload shows on
    WaitLoadingWidget *m_ownOverlay = nullptr;
    std::function<void()> m_cancelWait;
    QMetaObject::Connection m_waitCancelled;
    // Per kind of read (AddressBookReader::Kind): its answer is awaited, and
    // the steps its last read took (a book that took more than guiReadSteps
    // is read off the GUI thread at once the next time).
    bool m_waiting[2] = {false, false};
    qint64 m_lastSteps[2] = {0, 0};
    // The page the pager shows (the first while the checked rows are first).
    int m_shownPage = 0;
    // The last page read failed: the status line says so, whatever the counts.
    bool m_pageUnread = false;
    // The rows the shown counts are of (addressType -1: none yet).
    DatabaseOperator::AddressBookFilter m_countedFilter;
    // What to show once the long work has ended: nothing, the list, or the
    // checked rows first (the last asked for wins).
    enum class AfterWork { Nothing, List, CheckedFirst };
    AfterWork m_afterWork = AfterWork::Nothing;
    int m_overlayJobs = 0; // queued or running jobs the clerk waits for
    int m_overlayHolds = 0;
};
