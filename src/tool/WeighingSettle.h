#pragma once

// A weighing whose answer never came, and how it is settled.
//
// The weighing is in the user's file before it goes: its record in state
// "2" and its mark in weighing_out (WeighingsOut). The mark goes once an
// answer names the weighing or the gateway refused it. When neither came
// (the reply lost, late, HTTP 500, unreadable, or naming no weighing), the
// gateway's records of the waybill are asked for (the number search of
// 数据审核): a new record of the same waybill and weighing time is this weighing,
// and is stored in its place. Short of that, while the weighing may still
// arrive at the gateway (kMayArriveSecs after it went), its outcome stays
// unknown and the mark stays, in this session and the next; after that, the
// gateway has not got it, and the record may be submitted again. A marked
// weighing is never sent again before that. A request held on its way may
// still be taken after the wait: the weighing is noted as lapsed, and before
// its record goes again its own record is looked for once more (recheck).
//
// The time a weighing has been out is told by the steady clock from its
// sending in this run (TimeOut), not by the wall clock, which the clerk may
// set forward meanwhile; a weighing of an earlier run by the steady time since
// this run first judged it.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QStringList>

#include "WeighingLogic.h"
#include "database/WeighingsOut.h"

class DatabaseOperator;
class HttpThread;

namespace WeighingSettle {

// How long after it went a weighing may still be taken by the gateway:
// beyond the request's time-out, a request held on its way or queued there.
constexpr int kMayArriveSecs = 10 * 60;

// The page size of the settling search (each search body names 50 waybills).
constexpr int kPageSize = 100;

// The weighings go now (in this run).
void noteSent(const QList<OutWeighing> &weighings);
// The requests of a run that sent the waybills' marked weighings have ended
// without an answer naming them: the last request of a run may have gone
// just now, so their wait counts from now (it only grows by that).
void noteRunEnded(DatabaseOperator *db, const QStringList &waybills);
// The weighing may still be taken by the gateway at now.
bool mayStillArrive(const OutWeighing &weighing, const QDateTime &now);

// Whether a gateway record (an element of f19's or f20's lists) is that
// weighing: its waybill and its weighing time, not the record the waybill
// had before the weighing went, and the values the weighing sent.
bool isRecordOf(const QJsonObject &record, const OutWeighing &weighing);

// What a weighing of the row (a whole row of tb_weight_data_review) sends:
// its weighing object as compact JSON (OutWeighing::sent).
QString sentOf(const QList<QVariant> &row);
// Whether the gateway's record carries the values sent (each the record
// names, read as a number where it is one). True when nothing was kept.
bool carriesSent(const QJsonObject &record, const QString &sent);
// The weighing's own record was found. When the waybill's row no longer
// holds what the weighing sent (the clerk edited it after the wait for the
// answer ended), the record may not take its place: the row keeps the
// clerk's values, unsubmitted, with the reason (keptEditReason), and *kept
// tells it (its waybill empty otherwise: the record settles the row). False
// when the row could not be read or written.
bool keepLaterEdit(DatabaseOperator *db, const OutWeighing &weighing, const QJsonObject &record,
                   Weighing::KeptEdit *kept);
// The reason kept in such a row, and what the clerk is told of such rows:
// the values the gateway holds, and that theirs were not sent; correcting:
// theirs go now as the correction (otherwise their 提交 sends them as such).
QString keptEditReason(const Weighing::KeptEdit &kept);
QString keptEditsText(const QList<Weighing::KeptEdit> &kept, bool correcting);

// The records of a list that carry what an earlier request of their waybill
// sent (WeighingsOut::superseded) while the row holds other values: that
// request reached the gateway after the later one was taken, and the
// gateway holds its values. The row keeps the later values as unsubmitted,
// with the reason (overtakenReason), told in *kept; the list then keeps it.
// False when the notes or rows could not be read or written: the list must
// not be stored then.
bool keepOverLateRecords(DatabaseOperator *db, const QJsonArray &lists,
                         QList<Weighing::KeptEdit> *kept);
// The reason kept in such a row, and what the clerk is told of such rows.
QString overtakenReason(const Weighing::KeptEdit &kept);
QString overtakenText(const QList<Weighing::KeptEdit> &kept);

// What a settling found.
struct Outcome
{
    QList<Weighing::StoredElement> held; // found at the gateway, stored in their records
    // The gateway has not got them: kept as never submitted (state "2", also
    // a failed record sent again), they may be submitted again.
    QStringList notHeld;
    QStringList pending;                 // not found while they may still arrive
    bool failed = false;                 // the gateway's records could not be read
    // Found, their rows edited since they went: kept as the clerk's (keepLaterEdit).
    QList<Weighing::KeptEdit> earlier;
    // Found, but the file did not take what was found (nothing of the
    // settling is in it): what the gateway holds of them, and why the file
    // refused (refusal, in the clerk's words). They stay out, as the
    // weighings not found do (pending).
    QList<Weighing::GatewayAnswer> unstored;
    QString refusal;
    int total() const
    {
        return held.size() + notHeld.size() + pending.size() + earlier.size() + unstored.size();
    }
};

// Settles the weighings by the gateway's records of their waybills.
// complete: the records are every record of those waybills (otherwise one
// not found stays unknown). Stores what was found, the reasons of the
// others, and the marks, in one transaction; refused by the file, nothing
// is settled: the outcome tells what was found (unstored) and why. A
// weighing whose wait ends here unfound is kept as not held and noted as
// lapsed (WeighingsOut::lapse).
// lapsed: the waybills among them whose weighing is such a note, looked for
// once more before their records go again: found, it is stored and the note
// goes; not found in complete records, it is not held (the note stays).
Outcome settle(DatabaseOperator *db, const QList<OutWeighing> &weighings, const QJsonArray &records,
               bool complete, const QDateTime &now, const QStringList &lapsed = {});

// The reason shown in the record of a weighing on its way, one whose answer
// did not come, one still unknown after a settling, one the gateway has not
// got.
QString submittingText();
QString askingText();
QString pendingText();
QString notHeldText();
// Sets the reason of the waybills' records that have not succeeded: those
// never submitted, and failed ones submitted again (of every record:
// setReasonAll). The reason is what the list shows beside a record: a
// refused one leaves the record as it was, and the clerk hears the same
// reason from the page that sets it.
[[nodiscard]] bool setReason(DatabaseOperator *db, const QStringList &waybills, const QString &reason);
[[nodiscard]] bool setReasonAll(DatabaseOperator *db, const QStringList &waybills, const QString &reason);
// The gateway refused the request that sent the waybills' records: they
// keep what the clerk wrote as never submitted (a failed record sent again
// too, which a later list would otherwise replace by the gateway's old
// failure), with the reason, and their marks go; in one transaction.
bool keepRefused(DatabaseOperator *db, const QStringList &waybills, const QString &reason);
// What the clerk is told of that refusal; refusal: why the file did not
// take it (then the weighings stay out, and are settled by the gateway's
// records).
QString refusedText(const QString &reason, const QString &refusal = QString());
// The same for a request turned down while others of the submission were
// taken and answered: of sent weighings, taken were answered, and refused
// were not taken (for reason).
QString partlyRefusedText(const QString &reason, int sent, int taken, int refused,
                          const QString &refusal = QString());

// What the clerk is told of answers the file did not take (refusal: why, in
// the clerk's words): what the gateway said of each weighing, and that they
// stay out until the gateway's records are stored.
QString unstoredText(const QList<Weighing::GatewayAnswer> &answers, const QString &refusal);

// The weighing of the waybill about to go with that time, and the server id
// of the waybill's record now.
OutWeighing outWeighing(DatabaseOperator *db, const QString &waybill, const QString &weightTime);
// Before the weighings go: the records to write (the weighing page's, of
// 22 values), the marks with what each sends (its row as written), and the
// reason "正在提交" in the waybills' records, in one transaction. False when
// it is not all in the file (then nothing may go).
[[nodiscard]] bool markOut(DatabaseOperator *db, const QList<OutWeighing> &weighings,
             const QList<QStringList> &records = {});

// 保存并提交 of a record corrected in 数据审核 (a whole row as the clerk
// wrote it). markOut: stored and marked as out with what it sends, in one
// transaction (then it goes at once). Otherwise stored to go later
// (unsentText), a failed record as never submitted, so that no list or purge
// takes its place. False when nothing of it is in the file: then nothing may go.
[[nodiscard]] bool storeEdit(DatabaseOperator *db, QList<QVariant> row, bool markOut);
// The reason of a corrected record stored to go later.
QString unsentText();

// What the clerk is told of a settling; correcting as for keptEditsText.
QString outcomeText(const Outcome &outcome, bool correcting = false);
// The refusal of a weighing whose earlier weighing is still unsettled.
QString stillOutText(const QString &waybill);
// The refusal of an action when the marks could not be read: a weighing of
// those waybills may be out.
QString unreadText();

} // namespace WeighingSettle

// The settling requests of one page (its own request thread): the number
// search of the out weighings, in bodies of 50 waybills. Waybills asked for
// while a settling runs are asked for by the next, right after it. A
// settling out when the session ends is given up: its replies are neither
// stored nor told (the marks stay for the next session).
class WeighingSettler : public QObject
{
    Q_OBJECT

public:
    explicit WeighingSettler(DatabaseOperator *db, QObject *parent = nullptr);
    ~WeighingSettler() override;

    // Asks for the records of the marked weighings among waybills (every
    // marked one when empty), now or, while a settling runs, right after it.
    // False when none is marked or the marks could not be read.
    bool settle(const QStringList &waybills = {});
    // Asks the same for the lapsed weighings (WeighingsOut::lapsed) among
    // waybills, before their records go again. False when none is lapsed or
    // the notes could not be read.
    bool recheck(const QStringList &waybills);
    // A settling runs, or waits for the one running.
    bool isBusy() const;
    // The session ended: what is out is given up.
    void abandon();
    HttpThread *thread() const { return m_thread; }

signals:
    void settled(const WeighingSettle::Outcome &outcome);

private:
    void start(const QList<OutWeighing> &weighings, const QStringList &lapsed);
    void finished();

    DatabaseOperator *m_db;
    HttpThread *m_thread;
    QList<OutWeighing> m_weighings; // the settling under way
    QStringList m_lapsed;           // its waybills of lapsed weighings
    QStringList m_queued;           // the waybills of the next
    QStringList m_queuedLapsed;     // the lapsed ones of the next
    int m_requests = 0;
    bool m_abandoned = false;
    // The session's window when the settling went: another one (or none)
    // when it ends means the session ended meanwhile.
    const QObject *m_window = nullptr;
};

// An add, edit or delete of business configurations whose answer never came
// (OutBusinessChange), settled by the gateway's whole list: an add is done
// when a configuration with its five texts is listed other than those the
// page's list held with them when the add went, an edit when its
// configuration holds its texts, a delete when none of its ids is listed.
// Short of that, while the change may still arrive (kMayArriveSecs, timed as
// a weighing is), its outcome stays unknown and it stays in the file; after
// that it was not done.
namespace WeighingBusinessSettle {

enum Result { Done, NotDone, Unknown };

// The change goes now (in this run).
void noteSent(const OutBusinessChange &change);
// The server ids of the configurations (server id, name, card, outlet,
// employee, remark) that have the five texts.
QStringList idsWithTexts(const QList<QStringList> &configurations, const QStringList &texts);

// configurations: the gateway's list, each as server id, name, card,
// outlet, employee, remark.
Result resultOf(const OutBusinessChange &change, const QList<QStringList> &configurations,
                const QDateTime &now);

// What the clerk is told: of the changes settled by the list, and of
// changes whose list could not be read.
QString outcomeText(const QList<QPair<OutBusinessChange, Result>> &results);
QString failedText(const QList<OutBusinessChange> &changes);
// The refusal of a change when the changes out could not be read.
QString unreadText();

} // namespace WeighingBusinessSettle
