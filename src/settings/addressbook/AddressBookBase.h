#pragma once

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QNetworkAccessManager>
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
class QLabel;
class QMenu;
class QPushButton;
class QThread;
class QTimer;
class SearchLine;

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
    // reader, the page filling in when they come.
    void refreshList(int type);
    // The search of a field (0 all, 1 name, 2 company, 3 phone, 4 street)
    // for a keyword; becomes the page's filter (the account part stays).
    DatabaseOperator::AddressBookFilter buildSearchCondition(int field, int type,
                                                             const QString &keyword);
    void search(int type);
    void reload(int type);
    QVector<int> checkedIds();
    // A page or its counts are still being read off the GUI thread.
    bool refreshPending() const { return m_waiting[0] || m_waiting[1]; }

    // ---- entries ----
    // The entry dialog's save: once no upload page is out (between two
    // pages), an entry with a server id (also one its page gave it
    // meanwhile) goes as an edit, any other as an add; one sent in a page or
    // an add without an answer is not sent (a message says so). The add's
    // entry is written and noted as sent before it goes, as an upload
    // page's are: the answer settles it, and an add without one waits for a
    // synchronisation run instead of going again.
    void saveAddress(sAddressInfo *record);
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
    void requeueUnsentEdits();
    void stopLoading();
    // Whether a sub-account may change the entry (its own, or data permission 11).
    bool mayChange(const sAddressInfo &record, const QString &title, const QString &text);

    // ---- upload, deletion ----
    // Runs work now when no upload runs; else holds the upload, waits
    // (under the busy overlay, the window free) for the page in flight to be
    // answered, runs work, and lets the upload go on with what is still
    // unsent. False when work waits.
    bool runBetweenPages(std::function<void()> work);
    // Follows the session's upload and synchronisation (once they exist).
    void followBackgroundWork();
    virtual void deleteChecked(const QList<QJsonArray> &pages);
    // 删除 of the checked entries (between two pages of the upload).
    void deleteCheckedItems();
    void deleteSelected(const QVector<int> &ids);
    QVector<int> parseDeleteReply(const QByteArray &body);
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
    static bool writeBelowTemplate(const QString &templatePath, const QString &path,
                                   const QList<QVariantList> &rows);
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

    int addressType = 0;
    int currentPage = 0;
    int requestType = 2;
    bool shownOnce = false;
    DatabaseOperator::AddressBookFilter filter;
    DatabaseOperator::AddressBookOrder order;
    QMap<int, QString> deleteMap;
    QNetworkAccessManager networkManager;
    HttpThread *deleteThread = nullptr;
    AddressUserInfoDlgBase *openDialog = nullptr;
    AddressBookStatus *statusLine = nullptr;
    // How far the background upload of this book got ("uploadProgressLabel").
    QLabel *uploadLabel = nullptr;
    // A synchronisation that ended unfinished, and the addresses it left out
    // for want of a server id ("syncNoticeLabel").
    QLabel *syncLabel = nullptr;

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
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Runs the entry dialog for a new (record null) or an edited entry.
    void runEntryDialog(const sAddressInfo *record);
    AddressBookRules::Session session() const;
    void ensureMaskRules();
    void readPage(bool checkedFirst);
    void showPage(const QVector<int> &ids, bool checkedFirst);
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
    void deleteGatewayCopy(const QString &serverId);
    // The entry of the add out (seqId 0: none) and what a refusal puts back.
    DatabaseOperator::AddressAddUndo addOut;

private:
    // Per kind of read (AddressBookReader::Kind): its answer is awaited, and
    // the steps its last read took (a book that took more than guiReadSteps
    // is read off the GUI thread at once the next time).
    bool m_waiting[2] = {false, false};
    qint64 m_lastSteps[2] = {0, 0};
    // The page the pager shows (the first while the checked rows are first).
    int m_shownPage = 0;
    // The rows the shown counts are of (addressType -1: none yet).
    DatabaseOperator::AddressBookFilter m_countedFilter;
};
