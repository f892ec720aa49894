#pragma once

// The page 证件上传 of the toolbox: the shipments whose receivers' identity
// pictures customs wants (tb_id_picture_upload, refilled from the gateway),
// and the upload of pictures matched to them by file name.

#include <QDateTime>
#include <QDialog>
#include <QFutureWatcher>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "IdPictureRules.h"
#include "WeighingTables.h"

class BaseComboBox;
class CLineEdit;
class DatabaseOperator;
class HttpThread;
class OrderHeaderView;
class PageJumper;
class QDateTimeEdit;
class QLabel;
class QPushButton;

class QKXIDQueryModel : public QKXWeightSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXIDQueryModel(QObject *parent = nullptr) : QKXWeightSqlQueryModel(parent) {}
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Announces "<field> DESC " or "<field> ASC "; sorts nothing itself.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sortChangedSig(const QString &order);
};

// The rules shown before every choice of pictures.
class QKXDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QKXDialog(QWidget *parent = nullptr);
    QPushButton *uploadButton = nullptr;
};

// The counts of an upload run; "继续上传" asks for the next batch. Rows whose
// answer never came and that the list query could not settle are counted
// apart (unconfirmed), neither uploaded nor failed; so are the rows the
// gateway took whose result the user's file refused (unrecorded), with the
// reason the store gave (a full disk, a busy or read-only file) in the
// clerk's words. unconfirmedHeld: the unconfirmed rows whose note the file
// refused (held by the program until it exits, told so, with the reason).
class QKXResultDialog : public QDialog
{
    Q_OBJECT

public:
    QKXResultDialog(int succeeded, int failed, int unconfirmed = 0, int unrecorded = 0,
                    const QString &reason = QString(), int unconfirmedHeld = 0,
                    QWidget *parent = nullptr);
    QLabel *textLabel = nullptr;
    QPushButton *doneButton = nullptr;
    QPushButton *continueButton = nullptr;

signals:
    void continueSig();
};

// The "上传" link of the last column.
class QKXBtnDelegate : public ButtonDelegate
{
    Q_OBJECT

public:
    explicit QKXBtnDelegate(QAbstractItemView *view, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class QKXIDCardUpload : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr int kLinkColumn = 16;
    enum RequestKind { QueryKind = 0, UploadKind = 2, SettleKind = 3 };

    explicit QKXIDCardUpload(DatabaseOperator *db, QWidget *parent = nullptr);
    ~QKXIDCardUpload() override;

    void requestPage(int index);
    void refreshList();
    void updateCountLabel();
    // The order-time range at China's today (the gateway reads it as China
    // time): from three days back to the end of today.
    void resetDateRange();
    // The range's limits moved on to China's today of now; an end at the end
    // of the day that was today follows (before each query).
    void moveRangeOn();
    // Matching and shrinking run on a worker thread; the failures are
    // recorded and the pictures sent when it is done.
    void matchAndUpload(const QList<IdPictures::Candidate> &rows, const QStringList &files);
    void parseUploadReply(const QVector<QByteArray> &bodies);

    // Whether a query or an upload (matching included) is on its way.
    bool isBusy() const { return m_busy; }
    QKXIDQueryModel *model() const { return m_model; }
    HttpThread *requestThread() const { return m_thread; }
    PageJumper *pager() const { return m_pager; }
    QString sortText() const { return m_sort; }
    int requestKind() const { return m_requestKind; }
    // The counts of the last result dialog shown: uploaded and failed rows,
    // and the rows it told as not confirmed.
    QPair<int, int> lastResult() const { return m_lastResult; }
    int lastUnconfirmed() const { return m_lastUnconfirmed; }
    // The rows the last result dialog told as taken by the gateway and not
    // recorded in the user's file.
    int lastUnrecorded() const { return m_lastUnrecorded; }
    // The rows the last result dialog told as not confirmed whose note the
    // file refused (held by the program, IdPictureHolds).
    int lastUnconfirmedHeld() const { return m_lastUnconfirmedHeld; }
    // The rows whose result the user's file refused, held in the process
    // (IdPictureHolds, over a logout) until the file takes them; none of
    // them is sent again meanwhile.
    QStringList heldRows() const;
    // The rows (ser_seq_id) whose upload got no answer and is not settled
    // yet: the rows that keep IdPictures::unconfirmedNote(), also after 查询,
    // a logout or a restart.
    QStringList unconfirmedRows() const;
    // The rows (ser_seq_id) of an earlier page's list that the file kept
    // because it refused to empty it, not uploaded as the file has them and
    // not asked for since: that page may have held what the gateway took of
    // them (a full disk) and lost it with a logout or an exit. None of them
    // is sent before the gateway was asked for it.
    QStringList uncheckedRows() const;

public slots:
    void slotQuery();
    void slotReset();
    void slotBatchUpload();
    void slotRowUpload(const QModelIndex &index);
    void slot_pageJump(uint index);
    void slot_threadFinished();
    void slotDateTimeChanged(const QDateTime &value);
    void slotSortChanged(const QString &order);
    void on_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);

private:
    void setupUi();
    void parseQueryReply(const QByteArray &body);
    // The list's page did not come (or came refused, or without its list):
    // nothing of it is stored, and the clerk hears that the list was not
    // refreshed, after what the gateway said.
    void listNotRefreshed(const QString &said);
    // The stored rows shown again on the page shown, their ticks kept.
    void showListAgain();
    // The files chosen after the rules dialog; false when it was closed.
    bool choosePictures(QStringList *files);
    QList<IdPictures::Candidate> candidates(const QString &sql, const QVariantList &values);
    void recordFailure(const QString &serSeqId, const QString &text);
    void matchingDone();
    void batchUpload();
    void uploadRow(qint64 seqId);
    // Asks the list query for the unconfirmed rows; then runs after (also
    // when nothing could be asked or the query failed).
    void settleUnconfirmed(std::function<void()> after);
    void parseSettleReply(const QVector<QByteArray> &bodies);
    // What the list's values of an unsettled row settle: nothing while the
    // list shows it not uploaded and the upload may still arrive, else the
    // row takes the gateway's state.
    enum class Settled { No, Uploaded, NotUploaded };
    Settled settleListed(const QStringList &values);
    // Empties the table but for the unsettled rows; false when refused.
    [[nodiscard]] bool keepUnsettledOnly();
    // Runs action now, or once the unconfirmed rows were asked for; not at
    // all (the clerk is told) while the file refuses what the page holds.
    void settleBefore(std::function<void()> action);
    // What the list's values of an unchecked row settle: the picture the
    // gateway holds is written (held while the file refuses it); either way
    // the row is checked.
    void settleUnchecked(const QStringList &values);
    // Writes what the process holds for the file; false (nothing sent or
    // emptied then) while some of it is refused.
    bool recordHeld();
    void tellHeldRefused();
    // The run's result: the counts, a refusal, the dialog.
    void finishRun();
    void info(const QString &text);

    DatabaseOperator *m_db;
    int m_serverPage = 0;
    QList<QStringList> m_gatheredRows; // the rows of the query's pages come so far
    int m_requestKind = QueryKind;
    bool m_busy = false;
    bool m_continue = false;
    // Rows of the run on its way that got no usable picture.
    int m_localFailures = 0;
    QList<QStringList> m_uploadKeys; // the row keys of each upload request on its way
    QPair<int, int> m_lastResult{-1, -1};
    int m_lastUnconfirmed = -1;
    int m_lastUnrecorded = -1;
    int m_lastUnconfirmedHeld = -1;
    // What the file refused to record (an upload's result the gateway gave,
    // the note of a row sent without an answer) is held in IdPictureHolds.
    // uncheckedRows(), until the gateway's list named them or a 查询 emptied
    // the table.
    QSet<QString> m_unchecked;
    // When the upload on its way was sent (to the second).
    QDateTime m_sentAt;
    std::function<void()> m_afterSettle;
    // The upload run being told: its counts, the refusal shown, its rows
    // without an answer.
    int m_runSucceeded = 0;
    int m_runFailed = 0;
    QString m_runRefusal;
    QStringList m_runUnanswered;
    int m_runUnrecorded = 0;
    QString m_runUnrecordedReason; // why the file refused them (refusalReason)
    QString m_sort = QStringLiteral("ser_seq_id DESC");
    QString m_listSql;
    HttpThread *m_thread = nullptr;
    QFutureWatcher<QList<IdPictures::Match>> m_matching;

    BaseComboBox *m_fieldBox = nullptr;
    CLineEdit *m_searchEdit = nullptr;
    BaseComboBox *m_statusBox = nullptr;
    QDateTimeEdit *m_startEdit = nullptr;
    QDateTimeEdit *m_endEdit = nullptr;
    QPushButton *m_queryButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_batchButton = nullptr;
    QKXTableView *m_table = nullptr;
    OrderHeaderView *m_header = nullptr;
    QKXIDQueryModel *m_model = nullptr;
    QKXCheckBoxDelegate *m_delegate = nullptr;
    QKXBtnDelegate *m_link = nullptr;
    QLabel *m_countLabel = nullptr;
    PageJumper *m_pager = nullptr;
};
