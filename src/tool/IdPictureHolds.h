#pragma once

// What 证件上传 learnt of identity pictures and the user's file refused to
// record (a full disk), held in the process by user file, so that a page
// made after a logout holds to it as the page that learnt it did: the
// results the gateway gave of pictures it took (never sent again), and the
// rows whose upload got no answer (asked of the gateway, and waited for
// while a late request may still be taken, before anything of them goes
// again). Each is written into the file as soon as it takes it; what the
// file never took is lost with the process (the exit tells it:
// unconfirmedAtExitMessage). Lives on the GUI thread.

#include <QMap>
#include <QString>
#include <QStringList>

class DatabaseOperator;

class IdPictureHolds
{
public:
    static IdPictureHolds &instance();

    // A result of updateIdPictureUpload (ser_seq_id first) the file refused.
    void holdResult(DatabaseOperator *db, const QStringList &result);
    // A row sent without an answer whose note the file refused; sentAt: the
    // upload's sending time as stored ("yyyy-MM-dd hh:mm:ss").
    void holdSent(DatabaseOperator *db, const QString &serSeqId, const QString &sentAt);
    // Writes what is held for db's user file; true when nothing of it is
    // held any more.
    [[nodiscard]] bool write(DatabaseOperator *db);
    // The rows (ser_seq_id, sorted) held for db's user file.
    QStringList results(DatabaseOperator *db) const;
    QStringList sent(DatabaseOperator *db) const;
    int count(DatabaseOperator *db) const { return results(db).size() + sent(db).size(); }
    // The rows sent without an answer held for any user file (what an exit
    // leaves unrecorded).
    int allSent() const;
    // What the exit tells of those rows.
    static QString unconfirmedAtExitMessage(int rows);
    // Forgets everything (tests).
    void clear();

private:
    IdPictureHolds() = default;
    // By user file, then by ser_seq_id.
    QMap<QString, QMap<QString, QStringList>> m_results;
    QMap<QString, QMap<QString, QString>> m_sent;
};
