#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class QLockFile;

// A named, system-wide "only one of me" token. The first process that acquires
// a name holds it until it ends; a lock left behind by a process that died is
// recovered by the next one.
//
// An owner that is ending (its windows are gone, it still waits for replies
// out) notes so beside the lock, with the time by which it lets the name go
// at the latest: a start meanwhile can tell it from a client that runs, and
// wait for it instead of refusing.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();

    // True when this process now owns the name; false when another live
    // process holds it or the lock file cannot be written. A new owner drops
    // the ending note of an earlier one.
    bool tryAcquire();
    bool isOwner() const;
    QString lockFilePath() const { return m_path; }
    QString endingNotePath() const;

    // The owner notes that it is ending and lets the name go by `until` at
    // the latest (a later note replaces it). False when this process is no
    // owner or the note cannot be written.
    bool noteEnding(const QDateTime &until);

    // Who holds the name now, as another process sees it.
    struct Holder
    {
        qint64 pid = 0;     // 0: nobody holds it (or the lock cannot be read)
        QDateTime endsBy;   // valid when the holder noted that it is ending
        bool isEnding() const { return pid != 0 && endsBy.isValid(); }
    };
    Holder holder() const;

    // Folder of the lock files; tests may point it elsewhere.
    static QString lockFolder();
    static void setLockFolder(const QString &folder);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_owner = false;
};
