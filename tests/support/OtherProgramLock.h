#pragma once

#include <QProcess>
#include <QString>

// Another program (a process of its own) holding the write lock of one of
// the client's encrypted files, from hold() until release() or the end of
// the object: a write of the client meanwhile waits for it, or is refused.
class OtherProgramLock
{
public:
    OtherProgramLock() = default;
    ~OtherProgramLock();
    OtherProgramLock(const OtherProgramLock &) = delete;
    OtherProgramLock &operator=(const OtherProgramLock &) = delete;

    // Starts the program on the file (keyed with keyText, the files' key
    // text) and returns once it holds the lock: false, with why(), when it
    // could not take it.
    bool hold(const QString &path, const QString &keyText);
    // Lets the lock go and waits for the program's end. True when it ended
    // having committed.
    bool release();
    QString why() const { return m_why; }

private:
    QProcess m_process;
    QString m_why;
};
