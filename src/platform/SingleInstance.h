#pragma once

#include <QString>
#include <memory>

class QLockFile;

// A named, system-wide "only one of me" token. The first process that acquires
// a name holds it until it ends; a lock left behind by a process that died is
// recovered by the next one.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();

    // True when this process now owns the name; false when another live
    // process holds it or the lock file cannot be written.
    bool tryAcquire();
    bool isOwner() const;
    QString lockFilePath() const { return m_path; }

    // Folder of the lock files; tests may point it elsewhere.
    static QString lockFolder();
    static void setLockFolder(const QString &folder);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_owner = false;
};
